// The campaign screens' rules apart from their pages: name words, mission bits, story voices,
// staff-roll captions and end line, monster frames, spare items and the soldier CSV.
#include <gtest/gtest.h>

#include <cstring>

#include "army/game_tables.h"
#include "campaign_test_env.h"
#include "screens/campaign/name_entry.h"
#include "screens/campaign/records.h"
#include "screens/campaign/staff_roll.h"
#include "screens/campaign/story_events.h"
#include "screens/campaign/system_menu.h"
#include "screens/campaign/treasure_missions.h"

namespace {

// Every test starts from camptest::ResetCampaign(), so tables and bits set by one test are gone in
// the next.
class CampaignRules : public testing::Test {
  protected:
    void SetUp() override { camptest::ResetCampaign(); }
};

TEST_F(CampaignRules, NameWordsAreSingleWords) {
    // Texts 675 to 697 are the words SpecialNameAppearance looks for inside names.
    for (int t = 675; t <= 697; ++t) {
        const char* w = langText.Get(t);
        SCOPED_TRACE(t);
        EXPECT_GT(std::strlen(w), 0u);
        EXPECT_EQ(std::strchr(w, ' '), nullptr) << "a space would match every name with one";
    }
}

// A name counts if the word appears anywhere in it, at level 10 or above. Type 3 with text 675
// gives 1 and with text 686 gives 2, type 4 with text 689 gives 3, and type 5 with text 697 gives
// 4. Level 9, another type's word, types 1 and 6, and a plain name all give 0.
TEST_F(CampaignRules, SpecialAppearanceFromNameWords) {
    const std::string w1 = langText.Get(675), w2 = langText.Get(686), v = langText.Get(689),
                      s = langText.Get(697);
    struct Row {
        int type, level;
        std::string name;
        int appearance;
    } rows[] = {
        {3, 10, "x" + w1, 1}, {3, 9, w1, 0},   {3, 10, w2 + w1, 1}, // both lists: the first wins
        {3, 10, "a" + w2, 2}, {3, 255, w2, 2}, {4, 10, v + "y", 3},
        {4, 9, v, 0},         {5, 12, s, 4},   {5, 12, w1, 0}, // another job's word
        {6, 20, w1, 0},       {1, 20, w1, 0},  {3, 10, "Plain", 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name + " type " + std::to_string(r.type) + " level " + std::to_string(r.level));
        EXPECT_EQ(SpecialNameAppearance(r.type, r.level, r.name.c_str()), r.appearance);
    }
}

// Mission m sits at bit 7 - m%8 of byte m/8 in its set. Sent mission 15 is 0x01 in byte 1, and
// adding mission 9 makes it 0x41. The done set starts at byte 4.
TEST_F(CampaignRules, MissionBitsAreMostSignificantFirst) {
    SetMissionBit(kMissionSetDone, 0);
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(gameState.missionBits);
    EXPECT_EQ(bytes[4], 0x80) << "mission 0 is bit 7 of byte 0 of the second set";
    EXPECT_EQ(bytes[0], 0x00);
    SetMissionBit(kMissionSetSent, 15);
    EXPECT_EQ(bytes[1], 0x01);
    SetMissionBit(kMissionSetSent, 9);
    EXPECT_EQ(bytes[1], 0x41);
    EXPECT_TRUE(MissionDone(0));
    EXPECT_FALSE(MissionDone(15));
    EXPECT_TRUE(MissionBit(kMissionSetSent, 9));
    // Indexes 16 and -1 are ignored: byte 6, where done mission 16 would fall, stays 0, and so
    // does byte 3.
    SetMissionBit(kMissionSetDone, 16); // outside: nothing
    SetMissionBit(kMissionSetDone, -1);
    EXPECT_EQ(bytes[6], 0);
    EXPECT_EQ(bytes[3], 0);
}

// Pages 220 to 230 play voices 83 to 93, one page per voice. Page 231 keeps voice 93, while page
// 219 and lower get 0.
TEST_F(CampaignRules, StoryPagesTitlesAndVoices) {
    EXPECT_EQ(StoryPageVoice(220), 83);
    EXPECT_EQ(StoryPageVoice(225), 88);
    EXPECT_EQ(StoryPageVoice(230), 93);
    EXPECT_EQ(StoryPageVoice(231), 93);
    EXPECT_EQ(StoryPageVoice(219), 0);
    EXPECT_EQ(StoryPageVoice(41), 0);
    // soundNameTable is indexed by voice minus kFirstVoice, so each voice number maps to its file
    // name.
    EXPECT_STREQ(soundNameTable[83 - kFirstVoice], "DATA\\v_kami02.ogg");
    EXPECT_STREQ(soundNameTable[88 - kFirstVoice], "DATA\\muon.ogg");
    EXPECT_STREQ(soundNameTable[93 - kFirstVoice], "DATA\\v_kami12.ogg");
    for (const char* t : storyTitleTable)
        EXPECT_GT(std::strlen(t), 0u);
}

// The caption shown from staffCaptionTimes[i] on is i + 1. In the 10000 before each time only the
// band shows. From the last time onward no caption shows, even at 2^40.
TEST_F(CampaignRules, StaffRollCaptions) {
    const int64_t t0 = staffCaptionTimes[0], t1 = staffCaptionTimes[1];
    const int64_t last = staffCaptionTimes[kStaffCaptionCount - 1];
    struct Row {
        int64_t position;
        int caption;
    } rows[] = {
        {0, 0},
        {t0 - 10001, 0},
        {t0 - 10000, kCaptionBandOnly},
        {t0 - 1, kCaptionBandOnly},
        {t0, 1},
        {t1 - 10000, kCaptionBandOnly},
        {t1, 2},
        {last - 1, kCaptionBandOnly},
        {last, kCaptionNone},
        {int64_t(1) << 40, kCaptionNone},
    };
    for (const Row& r : rows)
        EXPECT_EQ(StaffRollCaptionAt(r.position), r.caption) << "position " << r.position;
}

// The end line is the index of the first "#" line: A is 0, B is 1, "#" is 2. With 1200 lines and
// no "#", the end is kStaffRollMaxLines.
TEST_F(CampaignRules, StaffRollEndsAtTheHashLineOrTheLimit) {
    CTextLines withEnd;
    const char text[] = "A\r\nB\r\n#\r\nC";
    ASSERT_EQ(withEnd.SplitLines(text, sizeof text - 1), 0);
    EXPECT_EQ(StaffRollEndLine(withEnd), 2);
    std::string many;
    for (int i = 0; i < 1200; ++i)
        many += "line\r\n";
    CTextLines noEnd;
    ASSERT_EQ(noEnd.SplitLines(many.data(), many.size()), 0);
    EXPECT_EQ(StaffRollEndLine(noEnd), kStaffRollMaxLines);
}

TEST_F(CampaignRules, StaffRollScrollsAndWaitsAtTheEnd) {
    CTextLines lines;
    const char text[] = "A\r\nB\r\n#";
    ASSERT_EQ(lines.SplitLines(text, sizeof text - 1), 0);
    StaffRollState roll;
    roll.lines = &lines;
    roll.endLine = StaffRollEndLine(lines);
    // The '#' line starts at 540 - 74 + 44 = 510 and rises a pixel a frame.
    EXPECT_EQ(DrawStaffRollFrame(roll, 0), 0);
    // At normal speed the first frame leaves scroll at 75. A held Space then adds eight, giving
    // 83.
    EXPECT_EQ(roll.scroll, 75);
    inputState.heldInput = kInSpace;
    EXPECT_EQ(DrawStaffRollFrame(roll, 1), 0);
    EXPECT_EQ(roll.scroll, 83) << "eight a frame while a button is held";
    inputState.heldInput = 0;
    // 540 - 269 + 44 = 315 puts the end line at y 269, where scrolling stops and the frame waits
    // for a press.
    roll.scroll = 540 - 269 + 44; // the end line at y 269: the roll waits
    const int before = roll.scroll;
    EXPECT_EQ(DrawStaffRollFrame(roll, 2), 0);
    EXPECT_EQ(roll.scroll, before);
    inputState.pressedInput = kInEnter;
    // A return of 1 means the roll is over. It comes only once the end line has stopped and Enter
    // is pressed.
    EXPECT_EQ(DrawStaffRollFrame(roll, 3), 1);
}

TEST_F(CampaignRules, DormantMonstersCycleTheirStatueFrames) {
    int type = -1;
    // The test picks the first type that is dormant without kTypeLoopAnim. The frames checked
    // below belong to that type.
    for (int t = 1; t < kChrTypeCount && type < 0; ++t)
        if ((chrTypeTable[t].flags & kTypeDormant) && !(chrTypeTable[t].flags & kTypeLoopAnim)) type = t;
    ASSERT_GE(type, 0);
    EXPECT_EQ(MonsterInfoFrame(type, 0), 64);
    EXPECT_EQ(MonsterInfoFrame(type, 15), 64);
    EXPECT_EQ(MonsterInfoFrame(type, 20), 66);
    // 0xa0 + 7 is frame 167. Frame 76 shows 64 again, so the same frames repeat every 76 counts.
    EXPECT_EQ(MonsterInfoFrame(type, 40), 0xa0 + 7);
    EXPECT_EQ(MonsterInfoFrame(type, 70), 67);
    EXPECT_EQ(MonsterInfoFrame(type, 76), 64) << "the cycle is 76 frames";
    for (uint32_t f = 0; f < 76; ++f) {
        const int frame = MonsterInfoFrame(type, f);
        EXPECT_TRUE((frame >= 64 && frame <= 72) || (frame >= 160 && frame <= 167)) << f;
    }
}

// Of the four slots marked in use, only slot 5 counts: slot 6 has an owner, slot 701 is past the
// first 700, and slot 0 is left out.
TEST_F(CampaignRules, SpareItemsAreUnownedItemsOfTheFirst700Slots) {
    EXPECT_EQ(CountSpareItems(), 0);
    gameState.itemTable[5].flags = kItemInUse;
    gameState.itemTable[6].flags = kItemInUse;
    gameState.itemTable[6].owner = 3;
    gameState.itemTable[701].flags = kItemInUse;
    gameState.itemTable[0].flags = kItemInUse;
    EXPECT_EQ(CountSpareItems(), 1);
}

// A hero with a +3 weapon, a soldier without items, a volunteer, and kill counters at -1.
void MakeCsvArmy() {
    // Slot 0's name is what the CSV writes for an empty weapon slot, as hero[19] and soldier[18]
    // show.
    std::memcpy(gameState.itemTable[0].name, "None", 5);
    CItem& sword = gameState.itemTable[7];
    sword.kind = 1;
    sword.flags = kItemInUse;
    sword.upgrade = 3;
    sword.owner = 1;
    std::memcpy(sword.name, "Long Sword", 11);

    CChr& hero = gameState.chrTable[1];
    hero.index = 1;
    hero.type = 1;
    hero.level = 5;
    hero.flags = kChrHeroType;
    // The name carries a comma and quotes to test quoting. Its 16 bytes include the terminator.
    std::memcpy(hero.name, "Ald, \"the\" Bold", 16);
    hero.maxHp = 120;
    hero.maxSp = 40;
    hero.wp = 30;
    hero.atk = 20;
    hero.def = 15;
    hero.tec = 10;
    hero.equAtk = 35;
    hero.equDef = 16;
    hero.equHit = 11;
    hero.equEva = 12;
    hero.weapon = 7;
    hero.monsterKills = 12;
    // A kill counter of -1 prints as an unsigned number. Arena kills give 65535 and monster kills
    // give 4294967295, as the CSV checks show.
    hero.arenaKills = -1;

    CChr& soldier = gameState.chrTable[3];
    soldier.index = 3;
    soldier.type = 3;
    soldier.level = 2;
    soldier.spiritBits = 2 | (1 << 2); // spirit 2, formation row 1
    std::memcpy(soldier.name, "Bren", 5);
    soldier.maxHp = 60;
    soldier.monsterKills = -1;
    soldier.arenaKills = 7;

    CChr& volunteer = gameState.chrTable[4];
    volunteer.index = 4;
    volunteer.type = 4;
    // The volunteer flag keeps this character out of the CSV, leaving two lines.
    volunteer.flags = kChrVolunteer;
    std::memcpy(volunteer.name, "Cara", 5);
}

TEST_F(CampaignRules, SoldierCsvLines) {
    MakeCsvArmy();
    const std::string csv = BuildSoldierCsv();
    const std::string header =
        "Name,Job,Growth "
        "(%),Force,Equ.Force,HP,SP,WP,Atk,Def,Tec,Equ.Atk,Equ.Def,Hit,Eva,Skill1,Skill2,Skill3,"
        "Weapon,Magic Weapon,Platoon,Formation,Spirit,Mon.Kill,Arena.Kill,\r\n";
    ASSERT_EQ(csv.compare(0, header.size(), header), 0) << csv;
    std::vector<std::string> lines;
    // After the header the text is split on CR LF. A tail without CR LF fails the ASSERT.
    for (size_t at = header.size(); at < csv.size();) {
        const size_t end = csv.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << "every line ends with CR LF";
        lines.push_back(csv.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(lines.size(), 2u) << "the volunteer is left out";
    // This reader handles just what the checks need. Inside quotes, a doubled quote gives one
    // quote. Outside quotes, a comma ends a field.
    auto fields = [](const std::string& line) {
        std::vector<std::string> out;
        std::string cur;
        bool quoted = false;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (quoted) {
                if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
                    cur += '"';
                    ++i;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    cur += c;
                }
            } else if (c == '"') {
                quoted = true;
            } else if (c == ',') {
                out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        EXPECT_TRUE(cur.empty()) << "every field ends with a comma";
        return out;
    };
    const auto hero = fields(lines[0]);
    // 25 fields match the header's 25 columns. HP is at index 5, Equ.Atk at 11, Weapon at 18 and
    // Arena.Kill at 24.
    ASSERT_EQ(hero.size(), 25u);
    EXPECT_EQ(hero[0], "Ald, \"the\" Bold") << "a comma or quote in a name is quoted";
    EXPECT_EQ(hero[1], GetChrType(1).name);
    EXPECT_EQ(hero[5], "120");
    EXPECT_EQ(hero[7], "30");
    EXPECT_EQ(hero[11], "35");
    EXPECT_EQ(hero[14], "12");
    // The weapon's name is followed by its upgrade: Long Sword with upgrade 3 gives "Long
    // Sword+3".
    EXPECT_EQ(hero[18], "Long Sword+3");
    EXPECT_EQ(hero[19], "None") << "an empty slot names item slot 0";
    EXPECT_EQ(hero[20], langText.Get(86));
    EXPECT_EQ(hero[21], langText.Get(89));
    EXPECT_EQ(hero[22], langText.Get(93));
    EXPECT_EQ(hero[23], "12");
    EXPECT_EQ(hero[24], "65535") << "arena kills of -1";

    const auto soldier = fields(lines[1]);
    ASSERT_EQ(soldier.size(), 25u);
    EXPECT_EQ(soldier[0], "Bren");
    EXPECT_EQ(soldier[1], GetChrType(3).name);
    EXPECT_EQ(soldier[18], "None");
    EXPECT_EQ(soldier[19], "None");
    // spiritBits 2 | (1 << 2) gives formation text 91 and spirit text 96. The hero's spiritBits of
    // 0 give 89 and 93.
    EXPECT_EQ(soldier[21], langText.Get(91)) << "formation row 1";
    EXPECT_EQ(soldier[22], langText.Get(96)) << "spirit 2";
    EXPECT_EQ(soldier[23], "4294967295") << "monster kills of -1";
    EXPECT_EQ(soldier[24], "7");
}

} // namespace

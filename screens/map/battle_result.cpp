/*
 * The battle result scene: after a battle it loads the result pictures and then takes the player
 * through a fixed order of pages, which are new skill slots, experience panels for the heroes and
 * each squad that fought, found items or a ladder reward, and for versus battles the rank change
 * and the online ranking list. Each page is built in workSurface from the clean result picture and
 * sceneVha frames, then dissolved or cross-faded onto screenView, and WaitClick holds it as the
 * backdrop. A -1 from any frame loop, fade or message box is passed straight back up through
 * RunBattleResult. foundItemCursor is shared between the found-item pages and is reset when the
 * scene opens.
 */
#include "screens/map/battle_result.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "army/field/battle.h"
#include "army/field/field_state.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/skills.h"
#include "army/unit_rules.h"
#include "engine/app/clocks.h"
#include "engine/app/frame.h"
#include "engine/app/game_loop.h"
#include "engine/app/image_globals.h"
#include "engine/app/input.h"
#include "engine/app/mouse_cursor.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/app/runtime.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/codepage.h"
#include "engine/platform/platform.h"
#include "engine/render/alpha_font.h"
#include "engine/render/gauges.h"
#include "engine/render/pf_font.h"
#include "engine/render/rect_draw.h"
#include "engine/render/render_tables.h"
#include "engine/render/screen_image.h"
#include "engine/render/sheet_archive.h"
#include "engine/render/surface.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/boxes.h"
#include "engine/ui/message_box.h"
#include "engine/ui/transitions.h"
#include "engine/ui/ui_draw.h"
#include "screens/army/item_rows.h"
#include "screens/army/soldier_rows.h"
#include "screens/army/squad_rows.h"
#include "screens/army/status_rows.h"
#include "screens/base/base_phase.h"
#include "online/reply_parsers.h"
#include "screens/online/ranked_entry.h"
#include "screens/scene_redraw.h"
#include "screens/title.h"

// Id of the unit marked as best on the experience rows; RunBattleResult sets it from FindBestUnit
// before any panel is drawn, and 0 marks no unit.
int resultBestUnit = 0;

// Item kinds given for reaching a ladder row: the first index is the ladder (1 when two platoons
// fight per side), the second the row reached; a kind of 0 gives nothing.
const uint16_t arenaLadderRewards[2][20] = {
    {120, 179, 171, 180, 63, 139, 168, 138, 139, 139, 44, 43, 12, 133, 142, 137, 140, 75, 40, 119},
    {0, 186, 153, 169, 171, 167, 139, 138, 139, 138, 139, 153, 138, 139, 138, 129, 138, 119, 70, 127},
};

namespace {

constexpr int kSceneResult = 5;
// Bit in gameState.flags that is set once the statistics hint has been shown, so the hint appears
// only once per game state.
constexpr uint32_t kFlagStatsHint = 0x40000000;
constexpr uint32_t kVersusNewLadderRow = 0x4;
// The last item slot the found-item walk scans; slot 0 is never scanned.
constexpr int kLastFoundSlot = 700;
constexpr int kPlatesPerPage = 10;
constexpr int kVersusLadder = 1;
constexpr int kVersusOnline = 3;

// The slot the found-item pages go on from; reset each time the result opens.
int foundItemCursor = 1;

// The result picture into workSurface, which becomes the pages' backdrop.
SurfaceView ResultPage() {
    // An empty view when workSurface has no pixels; every caller checks page.pixels and returns
    // -1.
    if (!workSurface.pixels) return SurfaceView{};
    const SurfaceView page = workSurface.GetView();
    // The picture is copied in fresh on every call, so each page starts from the clean picture and
    // whatever the previous page drew is wiped.
    if (sceneSurfaces[1].pixels) sceneSurfaces[1].CopyToView(page);
    return page;
}

// Waits for a click with the work surface as the backdrop; any result other than -1 becomes 0.
int WaitClick() {
    backdropView = workSurface.GetView();
    return RunFrameLoop(WaitClickFrame, 30) == -1 ? -1 : 0;
}

int DissolveResultIn(int sound) {
    const SurfaceView page = ResultPage();
    if (!page.pixels) return -1;
    PlayUiSound(sound);
    return DissolveIn(screenView, page, 25);
}

// Four levels per count in the low four bits of sealCount on top of 16, so the cap runs from 16 to
// 76; for example sealCount 0x23 gives 3 * 4 + 16 = 28.
int LevelCap() {
    return (gameState.sealCount & 0x0F) * 4 + 16;
}

// The members of a squad node, heroes skipped, up to the first empty member.
int SquadMembers(const CPlaNode& squad, CChr** out, int room) {
    // Collects members until the first empty child or until out is full; missing units, units with
    // index 0 and ids 1 and 2 are skipped without using room.
    int n = 0;
    for (int i = 0; i < kNodeMaxChildren && n < room; ++i) {
        const int id = squad.children[i];
        if (id == 0) break;
        CChr* c = GetChr(id);
        if (!c || c->index == 0 || id == 1 || id == 2) continue;
        out[n++] = c;
    }
    return n;
}

// The rank label of a place: "$01st$-", "$02nd$-", "$03rd$-", then "%dth".
void RankLabel(char* out, size_t cap, int place) {
    // Places 1 to 3 take their label from the table, and every other place is written with its
    // number followed by "th".
    static const char* const kLabels[3] = {"$01st$-", "$02nd$-", "$03rd$-"};
    if (place >= 1 && place <= 3)
        std::snprintf(out, cap, "%s", kLabels[place - 1]);
    else
        std::snprintf(out, cap, "%dth", place);
}

} // namespace

// The share of part in whole in tenths of a percent, capped at 1000; for example 45 hits of 60
// attacks gives 45000 / 60 = 750, shown as 75.0. The product is taken in 64 bits so large counts
// cannot overflow, and a zero or negative part or whole gives 0.
int RateInTenths(int part, int whole) {
    if (whole <= 0 || part <= 0) return 0;
    return static_cast<int>(std::min<int64_t>(int64_t(part) * 1000 / whole, 1000));
}

// Skill 0 and ids outside the table get cap 0, and hero types get the skill's maximum. Other units
// draw from half the maximum up to the maximum: with a maximum of 6 the draw runs from 3 to 6, and
// a draw of 3 is lifted to 4. With a maximum of 3 the floor of 4 is cut back to 3.
int NewSkillCap(int skill, bool heroType) {
    if (skill <= 0 || skill >= kSkillCount) return 0;
    const int maximum = skillTable[skill].maxLevel;
    if (heroType) return maximum;
    const int drawn = RandRange(maximum / 2, maximum);
    // The floor of 4 never lifts the cap past the skill's maximum: the level climbs to the cap,
    // and a level above the maximum is one the skill does not have.
    return std::min(std::max(drawn, 4), maximum);
}

// Reseeds randState from the unit and slot, for example id 40 and slot 2 give w = 40 + 4 + 1 = 45.
// This replaces the generator's whole state, so later draws go on from this seed. The new skill
// starts at level 0 with no uses. Clearing kChrSlotWaiting keeps ShowNewSkillSlots from offering
// the slot again.
int DrawNewSkill(CChr& unit, int slot) {
    if (slot < 0 || slot > 3) return 0;
    // The same unit opening the same slot always draws the same skill.
    uint32_t w = unit.id + uint32_t(slot) * uint32_t(slot) + 1;
    // The sum wraps to 0 only when the id is near the top of its range; a seed of 0 is replaced by
    // 1.
    if (w == 0) w = 1;
    randState = RandState{};
    randState.w = w;
    const int skill = std::clamp(PickRandomSkill(unit, slot, false), 0, kSkillCount - 1);
    unit.skillId[slot] = static_cast<uint8_t>(skill);
    unit.skillLevel[slot] = 0;
    unit.skillUse[slot] = 0;
    unit.skillCap[slot] = static_cast<uint8_t>(NewSkillCap(skill, (unit.flags & kChrHeroType) != 0));
    unit.flags &= ~kChrSlotWaiting;
    return skill;
}

// Adds the battle experience to exp, held at 65535, and turns each full 10000 into a level; for
// example 8500 + 3200 = 11700 gives one level and leaves 1700. Because of the hold, at most six
// levels come from one call. battleExp is always cleared.
int ApplyBattleExperience(CChr& unit) {
    const uint32_t sum = uint32_t(unit.exp) + unit.battleExp;
    unit.exp = static_cast<uint16_t>(std::min<uint32_t>(sum, 0xFFFF));
    unit.battleExp = 0;
    const int levels = unit.exp / 10000;
    if (levels > 0) {
        unit.exp = static_cast<uint16_t>(unit.exp - levels * 10000);
        ChrLevelUp(unit, levels);
    }
    return levels;
}

// Looks at the first four squads under the player's platoon and returns the id of the non-hero
// member with the most damage dealt, ties going to more kills. A unit tying on both keeps the
// earlier find. The best == 0 test lets the first eligible unit win even when it dealt nothing; no
// eligible unit returns 0.
int FindBestUnit() {
    const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
    if (!platoon) return 0;
    int best = 0;
    uint32_t bestDealt = 0;
    int bestKills = -1;
    for (int i = 0; i < 4; ++i) {
        const CPlaNode* squad = LiveNodeAt(platoon->children[i]);
        if (!squad) continue;
        for (int m = 0; m < kNodeMaxChildren; ++m) {
            const int id = squad->children[m];
            if (id == 0) break;
            if (id == 1 || id == 2) continue;
            const CChr* c = GetChr(id);
            // A unit without a statistics slot has no numbers of its own.
            if (!c || c->index == 0 || c->statsSlot >= kDamageStatSlots) continue;
            const uint32_t dealt = gameState.damageStats[c->statsSlot].dealt;
            if (best == 0 || dealt > bestDealt || (dealt == bestDealt && c->kills > bestKills)) {
                best = id;
                bestDealt = dealt;
                bestKills = c->kills;
            }
        }
    }
    return best;
}

// Walks the node tree from node. At a level-6 node it halves the battleExp of each member, for
// example 301 becomes 150; at other nodes it recurses into each child, skipping a child that is
// the node itself so the walk cannot loop on it. RunBattleResult calls it after a defeat, before
// the experience pages apply battleExp.
void HalveUnitFieldInSquad(int node) {
    const CPlaNode* n = LiveNodeAt(node);
    if (!n) return;
    if (NodeLevel(*n) == 6) {
        for (int i = 0; i < kNodeMaxChildren; ++i) {
            CChr* c = GetChr(n->children[i]);
            if (c && c->index != 0) c->battleExp = static_cast<uint16_t>(c->battleExp >> 1);
        }
        return;
    }
    for (int i = 0; i < kNodeMaxChildren; ++i)
        if (n->children[i] != 0 && n->children[i] != node) HalveUnitFieldInSquad(n->children[i]);
}

// Called when the result opens, so the first found-item page starts from slot 1.
void ResetFoundItemWalk() {
    foundItemCursor = 1;
}

// Takes each in-use item flagged new this stage, from slot max(from, 1) up to kLastFoundSlot. Each
// taken item loses the new flag and gains kItemFoundQuietly, so it is handed out only once. next
// gets the slot after the last one scanned: when out fills at slot 57, next is 58, and when the
// scan ends it is kLastFoundSlot + 1.
int TakeFoundItems(int from, int* out, int room, int* next) {
    int n = 0;
    int slot = std::max(from, 1);
    for (; slot <= kLastFoundSlot && n < room; ++slot) {
        CItem& item = gameState.itemTable[slot];
        if (!(item.flags & kItemInUse) || !(item.flags & kItemNewThisStage)) continue;
        item.flags = static_cast<uint8_t>((item.flags & ~kItemNewThisStage) | kItemFoundQuietly);
        out[n++] = slot;
    }
    if (next) *next = slot;
    return n;
}

// Reads at most 2048 bytes of the reply, stopping at the first NUL. It returns -1 for a null reply
// or a reply ParseRankList rejects, and otherwise copies at most 10 entries, bounded by room, with
// ownRank taken from the list.
int ParseRankingReply(const char* reply, size_t size, int* ownRank, RankingEntry* out, int room) {
    if (!reply) return -1;
    // The online client's reader: names come out as plain text (no mark-up from the server).
    const std::string text(reply, strnlen(reply, std::min<size_t>(size, 2048)));
    RankList list;
    if (ParseRankList(text.c_str(), &list) != 0) return -1;
    if (ownRank) *ownRank = list.ownRank;
    const int n = std::min({list.count, room, 10});
    for (int i = 0; i < n; ++i) {
        // Names have the same size on both sides, so the memcpy copies a whole name and no more.
        static_assert(sizeof out[i].name == sizeof list.entries[i].name);
        std::memcpy(out[i].name, list.entries[i].name, sizeof out[i].name);
        out[i].force = list.entries[i].force;
    }
    return n;
}

// Builds a header from text 35 with the platoon count, then one line per entry, wrapping the
// player's own entry in the $0 and $- marks. When the own rank is past the top ten, a last line
// gives that rank with the first hero's name. The text is then cut to fit out.
void FormatRankingList(char* out, size_t cap, int ownRank, const RankingEntry* entries, int count) {
    if (!out || cap == 0) return;
    std::string text;
    char line[256];
    FormatText(line, langText.Get(35), {int(versusState.platoonsPerSide)});
    text += line;
    for (int i = 0; i < count; ++i) {
        char label[32];
        RankLabel(label, sizeof label, i + 1);
        char force[16];
        std::snprintf(force, sizeof force, "%d", entries[i].force);
        if (i + 1 == ownRank)
            std::snprintf(line, sizeof line, "%s [ $0%s$- ] Force %s\n", label, entries[i].name, force);
        else
            std::snprintf(line, sizeof line, "%s [ %s ] Force %s\n", label, entries[i].name, force);
        text += line;
    }
    if (ownRank > 10) {
        char label[32];
        RankLabel(label, sizeof label, ownRank);
        std::snprintf(line, sizeof line, ":\n%s [ $0%s$- ]", label, gameState.chrTable[1].name);
        text += line;
    }
    // Cut to the buffer without splitting a two-byte character.
    size_t cut = 0;
    while (cut < text.size()) {
        const unsigned char ch = static_cast<unsigned char>(text[cut]);
        const size_t w = ((ch >= 0x81 && ch <= 0x9F) || (ch >= 0xE0 && ch <= 0xFC)) ? 2 : 1;
        // Also stops before a lead byte that ends the text, so no half character is copied.
        if (cut + w > cap - 1 || cut + w > text.size()) break;
        cut += w;
    }
    std::memcpy(out, text.data(), cut);
    out[cut] = '\0';
}

// Row r sits at y = 114 + 64 * r, so row 2 is at 242. All drawing is clipped to a 58-pixel band so
// a row cannot spill into its neighbours. From turn 6, phase 1 uses addMainVha's frame when it has
// one and moves the numbers up from y + 20 to y + 11 to leave room for the statistics line. A null
// unit draws only the background, and dim shades the row.
void DrawExperienceRow(const SurfaceView& view, int phase, int row, const CChr* unit, bool dim) {
    const int y = 114 + 64 * row;
    SurfaceView clip = view;
    SurfaceView band{nullptr, 0, y, 960, 58, 0};
    ClipRectToRect(view, band);
    clip.x = band.x;
    clip.y = band.y;
    clip.width = std::max(0, band.width);
    clip.height = std::max(0, band.height);
    const bool late = gameState.turnNumber >= 6;
    if (late && phase == 1 && addMainVha.FrameCount() > 0)
        addMainVha.Draw(view, clip, 0, y, 0);
    else
        sceneVha.Draw(view, clip, 0, y, phase);
    if (unit) {
        mainImage.Draw(view, clip, 144, y + 19, unit->type + 62);
        char name[64];
        ChrFitName(*unit, name, sizeof name, 212, CurrentLanguageFont());
        CPfFont& font = pfFonts[CurrentLanguageFont()];
        font.SelectPalette(7);
        font.DrawText(view, clip, 172, y + 21, name);
        font.SelectPalette(-1);
        font.DrawText(view, clip, 172, y + 20, name);
        if (phase == 1) {
            const int L = late ? y + 11 : y + 20;
            DrawNumber(view, clip, 473, L - 1, unit->hp, 15, 2);
            DrawGaugeLoss(view, clip, GaugeRect{429, L + 15, 48, 3}, unit->hp, unit->maxHp, 0x0822);
            DrawNumber(view, clip, 567, L - 2, unit->kills, 15, 2);
            // Below the level cap the old and new experience are shown in hundreds, for example
            // 8500 with 3200 gained shows 85 and 117; at the cap both columns read "Max".
            if (unit->level < LevelCap()) {
                // Only shown here: the sum is held at 65535 when the next phase adds it.
                const int after = unit->exp + unit->battleExp;
                DrawNumber(view, clip, 702, L, unit->exp / 100, 15, 1);
                // The second number changes colour once the sum reaches 10000, the point where
                // ApplyBattleExperience gives a level.
                DrawNumber(view, clip, 781, L, after / 100, after < 10000 ? 15 : 14, 2);
            } else {
                DrawAlphaText(view, clip, 703 - MeasureAlphaText("Max", 11) / 2, L, "Max", 11);
                DrawAlphaText(view, clip, 781, L, "Max", 11, 2);
            }
            if (late && unit->statsSlot < kDamageStatSlots) {
                const DamageStats& st = gameState.damageStats[unit->statsSlot];
                const int hit = RateInTenths(st.hits, st.attacks);
                const int eva = RateInTenths(st.evaded, st.attacked);
                auto box = [&](int bx, int bw, bool high) {
                    BlendRectClipped15(view, clip, bx + 1, y + 24, bw, 18, 1056, 0.9f);
                    BlendRectClipped15(view, clip, bx, y + 23, bw, 18, high ? 32707 : 32322, 0.9f);
                };
                // The hit rate is highlighted above 79.9% and brightly at 100%; the evade rate
                // above 49.9% and brightly from 70.0%.
                if (hit > 799) box(520, 88, hit >= 1000);
                if (eva > 499) box(699, 105, eva >= 700);
                if (unit->index == resultBestUnit && resultBestUnit != 0) {
                    BlendRectClipped15(view, clip, 398, y + 23, 120, 18, 32707, 0.9f);
                    mainImage.Draw(view, clip, 834, y - 2, 72);
                    DrawAlphaText(view, clip, 830, y + 23, "MVS", 1);
                }
                // Dealt damage is held at the largest int so DrawNumber gets a non-negative value.
                DrawNumber(view, clip, 513, y + 26,
                           static_cast<int>(std::min<uint32_t>(st.dealt, 0x7FFFFFFF)), 15, 2);
                // The rate is split into whole and tenth digits, for example 753 gives 75 and 3.
                DrawDecimal(view, clip, 574, y + 26, hit / 10, hit % 10);
                DrawNumber(view, clip, 692, y + 26, st.taken, 15, 2);
                DrawDecimal(view, clip, 770, y + 26, eva / 10, eva % 10);
            }
        }
    }
    if (dim) RemapRectClipped(view, clip, 138, y + 3, 684, 52, shadeTables[3]);
}

namespace {

// A null squad marks the heroes' panel, which gets a title in place of the squad card.
void DrawPanelHeader(const SurfaceView& page, const CPlaNode* squad) {
    sceneVha.Draw(page, page, 0, 0, 0);
    if (squad)
        DrawSquadCard(page, 135, 85, squad->index);
    else
        DrawAlphaText(page, page, 129, 89, "Dragon Slayer & Shrine Maiden", 1);
}

// Phase 1 of a panel; the kill counts are reset once drawn.
void DrawPanelPhase1(const SurfaceView& page, CChr* const* units, int count, const CPlaNode* squad) {
    DrawPanelHeader(page, squad);
    for (int i = 0; i < count; ++i) {
        DrawExperienceRow(page, 1, i, units[i], false);
        units[i]->kills = 0;
    }
}

// Gains of one unit that levelled: old and new force, and the stat gains.
void DrawLevelGains(const SurfaceView& page, int row, const CChr& before, const CChr& after, int oldForce) {
    // Gains sit 64 pixels apart per row, starting at 150, with the old and new force 27 pixels
    // above them. Each gain is the stat after levelling minus the copy taken before.
    const int y = 150 + 64 * row;
    DrawNumber(page, page, 615, y - 27, oldForce, 15, 1);
    DrawNumber(page, page, 671, y - 27, ChrComputeForce(after, 0), 14);
    const int gains[6] = {after.maxHp - before.maxHp, after.maxSp - before.maxSp, after.atk - before.atk,
                          after.def - before.def,     after.tec - before.tec,     after.wp - before.wp};
    const int xs[6] = {459, 527, 595, 663, 731, 799};
    for (int i = 0; i < 6; ++i)
        DrawNumber(page, page, xs[i], y, gains[i], 7, 2);
}

int ShowStatsHint(const SurfaceView& page, CChr* const* units, int count, const CPlaNode* squad) {
    // The flag is set before anything can fail, so even an interrupted hint is not shown again.
    gameState.flags |= kFlagStatsHint;
    PlayUiSound(25);
    if (!savedScreen.pixels) return -1;
    const SurfaceView hint = savedScreen.GetView();
    // The hint is built on a shaded copy of the panel in savedScreen, with the text boxed at the
    // top.
    std::memcpy(hint.pixels, page.pixels, size_t(page.width) * page.height * sizeof(uint16_t));
    ApplyShadeTable(hint, 4);
    const char* text = langText.Get(674);
    const TextBlockSize size = MeasureTextBlock(text, CurrentLanguageFont());
    DrawFramedTextBox(hint, 0, 14, size.width + 28, 21 * std::max(size.lines, 1) + 10, text,
                      CurrentLanguageFont(), 0x7FC2, 0x1041);
    if (DissolveIn(screenView, hint, 30) == -1) return -1;
    // After the pause, input gathered so far is dropped, so a click made during the dissolve or
    // the pause cannot dismiss the hint.
    Sleep(800);
    if (DrainInput(true) == -1) return -1;
    if (PumpFrame(0) == -1) return -1;
    backdropView = hint;
    if (RunFrameLoop(WaitClickFrame, 30) == -1) return -1;
    (void)ResultPage();
    DrawPanelPhase1(page, units, count, squad);
    return DissolveIn(screenView, page, 30);
}

} // namespace

// Shows at most five units in two steps. First comes their standing before the battle's
// experience. After a click the experience is applied: rows that gained no level are dimmed, and
// levelled rows show their gains. The second page is shown only when someone levelled, though the
// experience is applied either way. Kill counts are cleared.
int ShowExperiencePanel(CChr* const* units, int count, const CPlaNode* squad) {
    count = std::clamp(count, 0, 5);
    SurfaceView page = ResultPage();
    if (!page.pixels) return -1;
    DrawPanelPhase1(page, units, count, squad);
    PlayUiSound(9);
    if (CrossFadeBands(screenView, page, 0.25f, 25) == -1) return -1;
    if (gameState.turnNumber >= 6 && !(gameState.flags & kFlagStatsHint)) {
        if (ShowStatsHint(page, units, count, squad) == -1) return -1;
    }
    if (WaitClick() == -1) return -1;

    page = ResultPage();
    DrawPanelHeader(page, squad);
    bool levelled = false;
    for (int i = 0; i < count; ++i) {
        CChr& unit = *units[i];
        const int oldForce = ChrComputeForce(unit, 0);
        // A full copy taken before levelling, so DrawLevelGains can subtract the old stats.
        const CChr before = unit;
        const uint32_t sum = uint32_t(unit.exp) + unit.battleExp;
        // The test uses ApplyBattleExperience's 10000 threshold and is made before the call,
        // because that call clears battleExp.
        if (sum < 10000) {
            ApplyBattleExperience(unit);
            DrawExperienceRow(page, 1, i, &unit, true);
        } else {
            ApplyBattleExperience(unit);
            DrawExperienceRow(page, 2, i, &unit, false);
            DrawLevelGains(page, i, before, unit, oldForce);
            levelled = true;
        }
        unit.kills = 0;
    }
    if (!levelled) return 0;
    PlayUiSound(71);
    PlayUiSound(9);
    if (CrossFadeBands(screenView, page, 0.25f, 25) == -1) return -1;
    return WaitClick();
}

// Heroes get their own panel outside versus battles. Each of the first four squads flagged as
// fought then gets panels of five members, for example seven members give panels of 5 and 2.
// Clearing the flag keeps a squad from being shown again.
int ShowBattleExperience() {
    if (DissolveResultIn(9) == -1) return -1;
    if (!IsVersusBattle()) {
        CChr* heroes[2] = {&gameState.chrTable[1], &gameState.chrTable[2]};
        if (ShowExperiencePanel(heroes, 2, nullptr) == -1) return -1;
    }
    const CPlaNode* platoon = NodeAt(GetPlayerSquadParent());
    for (int i = 0; platoon && i < 4; ++i) {
        CPlaNode* squad = LiveNodeAt(platoon->children[i]);
        if (!squad || !(squad->order & kNodeOrderFought)) continue;
        squad->order &= ~kNodeOrderFought;
        CChr* members[kNodeMaxChildren];
        const int n = SquadMembers(*squad, members, kNodeMaxChildren);
        for (int first = 0; first < n; first += 5)
            if (ShowExperiencePanel(members + first, std::min(5, n - first), squad) == -1) return -1;
    }
    return 0;
}

// Goes through player units 1 to kLastPlayerUnit that wait for a skill slot and whose open slot is
// 0 to 3. Each one draws its skill and gets a page with its portrait, the skill row and tooltip,
// and a message from text 217. The result picture dissolves in only before the first such unit,
// and none is shown when no unit waits.
int ShowNewSkillSlots() {
    bool shown = false;
    for (int id = 1; id <= kLastPlayerUnit; ++id) {
        CChr& unit = gameState.chrTable[id];
        if (unit.index == 0 || !(unit.flags & kChrSlotWaiting)) continue;
        const int slot = ChrOpenSkillSlot(unit);
        if (slot < 0 || slot > 3) continue;
        if (!shown) {
            shown = true;
            if (DissolveResultIn(9) == -1) return -1;
        }
        DrawNewSkill(unit, slot);

        const SurfaceView page = ResultPage();
        if (!page.pixels) return -1;
        std::memcpy(screenView.pixels, page.pixels, size_t(kScreenWidth) * kScreenHeight * sizeof(uint16_t));
        PlayUiSound(71);
        chrGrpVha.Draw(screenView, screenView, 401, 28, 13);
        // Units with an appearance use frame appearance + 8; the others use type - 1.
        const int portrait = unit.appearance ? unit.appearance + 8 : unit.type - 1;
        chrGrpVha.Draw(screenView, screenView, 401, 28, portrait);
        const SheetFrame* frame = mainImage.Frame(33);
        // Centres the skill row by the width of frame 33, and at x 0 when the frame is missing.
        const int x = (kScreenWidth - (frame ? frame->width : 0)) / 2;
        DrawSkillRow(screenView, screenView, unit, slot, x, 345, true);
        DrawSkillTooltip(screenView, 220, 390, unit, slot);
        char squadName[128];
        FormatSquadName(squadName, LiveNodeAt(unit.node));
        char name[64];
        ChrFitName(unit, name, sizeof name, 260, CurrentLanguageFont());
        const char* skillName = skillTable[unit.skillId[slot]].name;
        char text[512];
        FormatText(text, langText.Get(217), {squadName, name, skillName});
        if (ShowMessageBox(screenView, text, 0, 15, CurrentLanguageFont(), 0) == -1) return -1;
    }
    return 0;
}

// Hands out found items in pages of up to kPlatesPerPage, resuming from foundItemCursor. The first
// page is always shown, and when it is empty it carries the "nothing found" message; later pages
// stop the loop as soon as a take returns 0. Each page animates its plates in, pastes them onto
// the page where they land, then waits for a click.
int ShowFoundItems() {
    bool firstPage = true;
    for (;;) {
        int slots[kPlatesPerPage];
        int next = foundItemCursor;
        const int count = TakeFoundItems(foundItemCursor, slots, kPlatesPerPage, &next);
        foundItemCursor = next;
        if (count == 0 && !firstPage) return 0;
        const SurfaceView page = ResultPage();
        if (!page.pixels) return -1;
        sceneVha.Draw(page, page, 0, 0, 3);
        if (firstPage) {
            // The found-items page comes in first, so "nothing found" is said over it and not
            // over the experience panel before.
            backdropView = page;
            PlayUiSound(9);
            if (DissolveIn(screenView, page, 25) == -1) return -1;
        }
        if (count == 0) {
            PlayUiSound(1);
            return ShowMessageBox(screenView, langText.Get(32), 0, -40, CurrentLanguageFont(), 0) == -1 ? -1
                                                                                                        : 0;
        }
        firstPage = false;
        const SheetFrame* plateFrame = dgImage.Frame(23);
        // When frame 23 is missing, a 320 by 30 plate is assumed.
        const int pw = plateFrame ? plateFrame->width : 320, ph = plateFrame ? plateFrame->height : 30;
        // The plates, drawn once into a strip of their own.
        CSurface plates;
        if (plates.Alloc(std::max(pw, 1), std::max(ph, 1) * count) != 0) return -1;
        for (int i = 0; i < count; ++i) {
            const SurfaceView all = plates.GetView();
            // Plate i is the ph-row band of the strip starting i * ph rows down.
            SurfaceView plate{all.pixels + size_t(i) * ph * all.width, 0, 0, all.width, ph, all.pitch};
            dgImage.Draw(plate, plate, 0, 0, 23);
            DrawItemClassIcon(plate, plate, 8, 7, slots[i]);
            char name[64];
            FormatItemNameBySlot(name, sizeof name, slots[i], 230);
            CPfFont& font = pfFonts[CurrentLanguageFont()];
            font.SelectPalette(7);
            font.DrawText(plate, plate, 35, 9, name);
            font.SelectPalette(-1);
            font.DrawText(plate, plate, 35, 8, name);
            const int grade = GetItemKind(ItemAt(slots[i]).kind).grade;
            if (grade == 0) {
                DrawAlphaText(plate, plate, 277, 13, "--", 1);
            } else {
                // A grade above 6 still shows six marks, spaced 21 pixels apart.
                for (int g = 0; g < std::min(grade, 6); ++g)
                    mainImage.Draw(plate, plate, 275 + 21 * g, 5, 72);
            }
        }
        PlayUiSound(9);
        PlayUiSound(20);
        {
            FramePeriodGuard period;
            framePeriodUs = FramePeriodForRate(51 - 2 * count);
            bool arrived[kPlatesPerPage] = {};
            const int r = RunFrames(
                51 - 2 * count,
                [&](int k) {
                    std::memcpy(screenView.pixels, page.pixels,
                                size_t(kScreenWidth) * kScreenHeight * sizeof(uint16_t));
                    for (int i = 0; i < count; ++i) {
                        // Plate i is at step e = count + k - i, between 0 and 15, so later plates
                        // start later. With three plates, plate 2 is at step 1 when plate 0 is at
                        // step 3. Every plate reaches step 15 well within the 51 - 2 * count
                        // frames, which is 31 frames or more.
                        const int e = std::clamp(count + k - i, 0, 15);
                        if (e == 0) continue;
                        if (e == 15 && !arrived[i]) {
                            arrived[i] = true;
                            PlayUiSound(12);
                        }
                        const SurfaceView all = plates.GetView();
                        const uint16_t* src = all.pixels + size_t(i) * ph * all.width;
                        // Each step moves the plate 12 pixels right and 4 down, and at step 15 it
                        // rests at x 456 - 180 = 276 and y 186 - 60 + i * ph = 126 + i * ph.
                        const int x0 = 456 - 12 * e, y0 = 186 + i * ph - 4 * e;
                        for (int yy = 0; yy < ph; ++yy) {
                            const int sy = y0 + yy;
                            if (sy < 0 || sy >= kScreenHeight) continue;
                            for (int xx = 0; xx < pw; ++xx) {
                                const int sx = x0 + xx;
                                if (sx < 0 || sx >= kScreenWidth) continue;
                                const uint16_t p = src[size_t(yy) * all.width + xx];
                                // Pixel value 0 counts as transparent and is skipped.
                                if (p == 0) continue;
                                uint16_t& d = screenView.pixels[size_t(sy) * kScreenWidth + sx];
                                // Before landing, a plate blends in by e / 15 of its colour; at
                                // step 15 it is drawn solid.
                                d = e >= 15 ? p : MixColor15(d, p, e / 15.0f);
                            }
                        }
                    }
                    return 0;
                },
                // Not cut short: every plate lands, each with its sound.
                15, false);
            if (r == -1) return -1;
        }
        // The plates are pasted where the animation left them, at x 276 and y 126 + i * ph, so the
        // page WaitClick shows as its backdrop matches the screen.
        for (int i = 0; i < count; ++i) {
            const SurfaceView all = plates.GetView();
            const uint16_t* src = all.pixels + size_t(i) * ph * all.width;
            for (int yy = 0; yy < ph; ++yy) {
                const int sy = 126 + i * ph + yy;
                if (sy < 0 || sy >= page.height) continue;
                for (int xx = 0; xx < pw && 276 + xx < page.width; ++xx) {
                    const uint16_t p = src[size_t(yy) * all.width + xx];
                    if (p != 0) page.pixels[size_t(sy) * page.width + 276 + xx] = p;
                }
            }
        }
        if (WaitClick() == -1) return -1;
    }
}

int ShowRankChange(const char* text, int rank) {
    const SurfaceView page = ResultPage();
    if (!page.pixels) return -1;
    PlayUiSound(9);
    if (DissolveIn(screenView, page, 25) == -1) return -1;
    // Rank 1 stops the music and gets its own sound.
    if (rank == 1) {
        StopMusic();
        PlayUiSound(111);
    } else {
        PlayUiSound(71);
    }
    DrawCaptionBand(page, 0, 100, text, CurrentLanguageFont());
    if (CrossFadeBands(screenView, page, 0.25f, 15) == -1) return -1;
    return WaitClick();
}

// Quietly returns 0 when there is no reply or it cannot be parsed. Otherwise it stores the
// player's rank in onlineBestRank for the ladder, index 1 with two platoons per side, held within
// 0 to 65535, and shows the list over a blurred, shaded page.
int ShowRankingList() {
    const CBuffer& reply = battleObject.onlineReply;
    if (!reply.data || reply.size == 0) return 0;
    RankingEntry entries[10];
    int own = 0;
    const int n = ParseRankingReply(reinterpret_cast<const char*>(reply.data), reply.size, &own, entries, 10);
    if (n < 0) return 0;
    char text[2048];
    FormatRankingList(text, sizeof text, own, entries, n);
    gameState.onlineBestRank[versusState.platoonsPerSide == 2 ? 1 : 0] =
        static_cast<uint16_t>(std::clamp(own, 0, 0xFFFF));
    PlayUiSound(20);
    const SurfaceView page = ResultPage();
    if (!page.pixels) return -1;
    BlurRect(page, 2, 0, 0, page.width, page.height);
    ApplyShadeTable(page, 3);
    DrawCaptionBand(page, 0, 340, text, CurrentLanguageFont());
    if (CrossFadeBands(screenView, page, 0.25f, 15) == -1) return -1;
    return WaitClick();
}

int LoadResultPictures() {
    // The archive is closed whether or not the loads succeed, and -1 comes back unless both
    // pictures loaded.
    if (OpenArchive(kArchiveData, false) != 0) return -1;
    const bool loaded = LoadVhFromArchive(sceneSurfaces[1], "DATA\\RESULT.VH", kArchiveData) == 0 &&
                        LoadVhaFromArchive(sceneVha, "DATA\\RESULT.VHA", kArchiveData) == 0;
    CloseArchive();
    return loaded ? 0 : -1;
}

// Resets the scene's state, handles a defeat outside versus, then loads the pictures and music and
// runs the pages in order. Experience is halved before the experience pages apply it, and a ladder
// reward item is created before the found-item pages so they show it. Battles outside versus end
// after the items; versus battles go on to the rank pages.
int RunBattleResult() {
    cursorShape = 2;
    gameState.sceneMode = kSceneResult;
    battleLog.Clear();
    resultBestUnit = 0;
    ResetFoundItemWalk();
    // Music that is still playing is stopped here; the result music starts once the pictures are
    // loaded.
    if (musicState & kMusicPlaying) StopMusic();
    const bool versus = IsVersusBattle();
    if (!versus) {
        // A defeat outside versus is both heroes at 0 hp: the screen is copied, tinted and
        // dissolved in, the squads' battle experience is halved, and message 31 is shown.
        if (gameState.chrTable[1].hp > 0 || gameState.chrTable[2].hp > 0) {
            PlayUiSound(110);
            Sleep(100);
        } else {
            if (!savedScreen.pixels) return -1;
            const SurfaceView saved = savedScreen.GetView();
            std::memcpy(saved.pixels, screenView.pixels,
                        size_t(kScreenWidth) * kScreenHeight * sizeof(uint16_t));
            BlendRect(saved, 0, 0, kScreenWidth, kScreenHeight, 232, 8, 24, 0.5f);
            ResetInputState(inputState);
            if (DissolveIn(screenView, saved, 15) == -1) return -1;
            HalveUnitFieldInSquad(GetPlayerSquadParent());
            PlayUiSound(109);
            if (ShowMessageBox(screenView, langText.Get(31), 0, -20, CurrentLanguageFont(), 200) == -1)
                return -1;
            PlayUiSound(3);
        }
    }
    if (LoadResultPictures() == -1 || PlayMusic(17, 1) == -1) return -1;

    resultBestUnit = FindBestUnit();
    if (ShowNewSkillSlots() == -1 || ShowBattleExperience() == -1) return -1;

    if (!versus || versusState.kind == kVersusOnline) {
        if (ShowFoundItems() == -1) return -1;
    } else if (versusState.kind == kVersusLadder && !(versusState.flags & kVersusSide1Won)) {
        const int ladder = versusState.platoonsPerSide == 2 ? 1 : 0;
        const int row = versusState.selection[6];
        if (row >= 0 && row < kArenaLadderRows && gameState.arenaPlace[ladder] > row) {
            gameState.arenaPlace[ladder] = static_cast<uint8_t>(row);
            versusState.flags |= kVersusNewLadderRow;
            const int kind = arenaLadderRewards[ladder][row];
            if (kind != 0) {
                const int item = CreateItem(kind);
                // Flagging the created item as new this stage lets ShowFoundItems below pick it
                // up; a CreateItem result of 0 or less is skipped.
                if (item > 0) gameState.itemTable[item].flags |= kItemNewThisStage;
            }
        } else {
            versusState.flags &= ~kVersusNewLadderRow;
        }
        if ((versusState.flags & kVersusNewLadderRow) && ShowFoundItems() == -1) return -1;
    }
    if (!versus) return 0;

    char text[512];
    if (versusState.kind == kVersusOnline) {
        const bool won = !(versusState.flags & kVersusSide1Won);
        // The report runs on onlineWorker: its reply and the new rank are read only once it has
        // ended (after a loss the ranking list is waited for too, though it is usually there).
        if (RunConnectingScreen(battleObject.onlineWorker) == -1) return -1;
        // After a win, a status of -1 shows message 750 and skips the rank pages.
        if (won && battleObject.onlineWorker.Status() == -1) {
            PlayUiSound(18);
            if (ShowMessageBox(screenView, langText.Get(750), 0, 0, 0, 0) == -1) return -1;
            PlayUiSound(3);
            return 0;
        }
        // The rank change is shown when selection[7] is above selection[8]; selection[8] is the
        // rank passed to ShowRankChange, so 1 gets its own sound there.
        if (won && versusState.selection[7] > versusState.selection[8]) {
            FormatText(
                text, langText.Get(34),
                {int(versusState.platoonsPerSide), versusState.selection[7], versusState.selection[8]});
            if (ShowRankChange(text, versusState.selection[8]) == -1) return -1;
            PlayUiSound(17);
            if (DissolveIn(screenView, ResultPage(), 25) == -1) return -1;
        }
        return ShowRankingList() == -1 ? -1 : 0;
    }
    // The flag set above is cleared here once read, and the message takes the platoon count, row +
    // 1 and row.
    if (versusState.flags & kVersusNewLadderRow) {
        versusState.flags &= ~kVersusNewLadderRow;
        const int row = versusState.selection[6];
        FormatText(text, langText.Get(33), {int(versusState.platoonsPerSide), row + 1, row});
        if (ShowRankChange(text, row) == -1) return -1;
    }
    return 0;
}

// The soldier stat card that the field, the line-up comparison and the army screens share: when
// it shows at all, the two looks of its background, and where its values stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "army/field/field_hud.h"
#include "army/skills.h"
#include "army/terrain/area_colours.h"
#include "engine/app/game_loop.h"
#include "engine/render/render_tables.h"
#include "field_fixture.h"

namespace stat_card_test {

constexpr uint16_t kFill = 0x4210;

// Where the gauges hook was asked to draw, and how often.
int gaugeCalls = 0;
int gaugeX = 0, gaugeY = 0;

class StatCard : public FieldTest {
  protected:
    void SetUp() override {
        FieldTest::SetUp();
        uitest::LoadUiData();
        savedHooks_ = fieldHudHooks;
        fieldHudHooks = FieldHudHooks{};
        fieldHudHooks.getSpiritName = [](const CChr&) { return ""; };
        fieldHudHooks.drawHpSpGauges = [](const SurfaceView&, const SurfaceView&, int x, int y, const CChr&) {
            ++gaugeCalls;
            gaugeX = x;
            gaugeY = y;
        };
        gaugeCalls = gaugeX = gaugeY = 0;
        savedGround_ = groundColourSet;
        groundColourSet = 0;
        gameState.sceneMode = static_cast<uint8_t>(kSceneField);
        squad_ = AllocNode(0, 0, kSquadLevel);
        ASSERT_NE(squad_, 0);
        leader_ = &MakeUnit(3);
        unit_ = &MakeUnit(4);
        ASSERT_GE(AttachUnitToNode(squad_, leader_), 0);
        ASSERT_GE(AttachUnitToNode(squad_, unit_), 0);
        unit_->batAtk = 11;
        unit_->batDef = 22;
        unit_->batHit = 33;
        unit_->batEva = 44;
        unit_->batFourth = 5;
    }
    void TearDown() override {
        fieldHudHooks = savedHooks_;
        groundColourSet = savedGround_;
        FieldTest::TearDown();
    }
    // The card of the unit on a picture of one colour.
    std::vector<uint16_t> Card(const CChr* unit, int x, int y, int size = 1, int full = 0) {
        std::vector<uint16_t> px(960 * 540, kFill);
        const SurfaceView view{px.data(), 0, 0, 960, 540, 1920};
        DrawSoldierStatCard(view, view, unit, x, y, size, full);
        return px;
    }
    static uint16_t At(const std::vector<uint16_t>& px, int x, int y) { return px[y * 960 + x]; }
    static bool Untouched(const std::vector<uint16_t>& px) {
        return std::all_of(px.begin(), px.end(), [](uint16_t p) { return p == kFill; });
    }

    int squad_ = 0;
    CChr* leader_ = nullptr;
    CChr* unit_ = nullptr;

  private:
    FieldHudHooks savedHooks_;
    int savedGround_ = 0;
};

// No card for an empty slot or a unit without HP; on the field outside versus none either for a
// member whose squad leader has fallen, while the army screens and a versus battle still show it.
TEST_F(StatCard, ShownForLivingUnitsUnlessTheirLeaderFellOnTheField) {
    struct Case {
        const char* name;
        int scene;
        bool versus;
        int leaderHp, unitHp;
        bool emptySlot;
        bool shown;
    } const cases[] = {
        {"on the field", kSceneField, false, 30, 30, false, true},
        {"on the field, its leader fallen", kSceneField, false, 0, 30, false, false},
        {"in a versus battle, its leader fallen", kSceneField, true, 0, 30, false, true},
        {"on an army screen, its leader fallen", kSceneBasePhase, false, 0, 30, false, true},
        {"in the hub, its leader fallen", kSceneHub, false, 0, 30, false, true},
        {"without HP", kSceneBasePhase, false, 30, 0, false, false},
        {"without HP on the field", kSceneField, false, 30, 0, false, false},
        {"an empty slot", kSceneBasePhase, false, 30, 30, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameState.sceneMode = static_cast<uint8_t>(c.scene);
        versusState.flags = c.versus ? static_cast<decltype(versusState.flags)>(kVersusBattle) : 0;
        leader_->hp = static_cast<int16_t>(c.leaderHp);
        unit_->hp = static_cast<int16_t>(c.unitHp);
        const uint16_t index = unit_->index;
        if (c.emptySlot) unit_->index = 0;
        EXPECT_EQ(!Untouched(Card(unit_, 300, 200)), c.shown);
        unit_->index = index;
    }
}

// On the battle field the card's area is darkened through shade table 2 (1 on ground set 16)
// with no outer outlines, wherever the card stands, above the field window too (a slot-0
// member's HUD card); anywhere else it has two outer outlines over shade table 0, wherever it
// stands, inside the rectangle of the field window too. The two inner outlines are always drawn.
TEST_F(StatCard, BackgroundFollowsTheSceneNotThePlace) {
    struct Case {
        const char* name;
        int scene;
        int groundSet;
        int x, y;
        int shade; // the table the card's inside goes through; 0 with the outer outlines
    } const cases[] = {
        {"field, inside the window", kSceneField, 3, 300, 151, 2},
        {"field, ground set 16", kSceneField, 16, 300, 151, 1},
        {"field, above the window", kSceneField, 3, 494, 87, 2},
        {"field, line-up hero card", kSceneField, 3, 194, 99, 2},
        {"army screen, popup of row 0", kSceneBasePhase, 3, 258, 82, 0},
        {"army screen, popup of row 1", kSceneBasePhase, 3, 258, 156, 0},
        {"army screen, ground set 16", kSceneBasePhase, 16, 258, 156, 0},
        {"hub, inside the window's rectangle", kSceneHub, 3, 300, 151, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gameState.sceneMode = static_cast<uint8_t>(c.scene);
        groundColourSet = c.groundSet;
        const auto px = Card(unit_, c.x, c.y);
        const int midY = c.y + 12;
        const bool outlined = c.shade == 0;
        EXPECT_EQ(At(px, c.x - 2, midY), outlined ? 30498 : kFill);
        EXPECT_EQ(At(px, c.x - 1, midY), outlined ? 1092 : kFill);
        EXPECT_EQ(At(px, c.x, midY), 4432);
        EXPECT_EQ(At(px, c.x + 1, midY), 1092);
        // Inside, right of the last value: only the background.
        EXPECT_EQ(At(px, c.x + 355, c.y + 10), shadeTables[c.shade][kFill]);
    }
}

// Atk, Def, Hit, Eva and the fourth stat with the unit's passive skills stand in columns 54
// pixels apart from x + 24, 4 pixels below the top of the values' line; a full card puts its
// name line above and everything else 21 pixels lower. The small card's HP and SP gauges end it.
TEST_F(StatCard, ValuesStandInTheirColumns) {
    constexpr int x = 240, y = 150;
    for (const int size : {0, 1}) {
        for (const int full : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "size " << size << (full ? ", full" : ""));
            const int top = y + 4 + 21 * full;
            const auto base = Card(unit_, x, y, size, full);
            for (int column = 0; column < 5; ++column) {
                SCOPED_TRACE(testing::Message() << "column " << column);
                CChr changed = *unit_;
                int16_t* values[5] = {&changed.batAtk, &changed.batDef, &changed.batHit, &changed.batEva,
                                      &changed.batFourth};
                *values[column] = static_cast<int16_t>(*values[column] + 100);
                const auto px = Card(&changed, x, y, size, full);
                int minX = 960, maxX = -1, minY = 540;
                for (int yy = 0; yy < 540; ++yy)
                    for (int xx = 0; xx < 960; ++xx)
                        if (At(px, xx, yy) != At(base, xx, yy)) {
                            minX = std::min(minX, xx);
                            maxX = std::max(maxX, xx);
                            minY = std::min(minY, yy);
                        }
                ASSERT_GE(maxX, 0) << "the value shows";
                EXPECT_GE(minX, x + 24 + 54 * column);
                EXPECT_LT(maxX, x + 24 + 54 * (column + 1));
                EXPECT_GE(minY, top);
                EXPECT_LT(minY, top + 4);
            }
            EXPECT_EQ(gaugeCalls, size == 0 ? 6 : 0);
            if (size == 0) {
                EXPECT_EQ(gaugeX, x + 184);
                EXPECT_EQ(gaugeY, y + 22 + 21 * full);
            }
            gaugeCalls = 0;
        }
    }
    // The fourth column adds the passive skills' values to the fourth stat.
    GiveSkill(*unit_, 0, 32, 2); // "REIKEN"
    const int passive = SumPassiveValue(*unit_);
    ASSERT_GT(passive, 0);
    CChr plain = *unit_;
    plain.skillId[0] = 0;
    plain.batFourth = static_cast<int16_t>(unit_->batFourth + passive);
    EXPECT_TRUE(Card(unit_, x, y) == Card(&plain, x, y));
    plain.batFourth = unit_->batFourth;
    EXPECT_FALSE(Card(unit_, x, y) == Card(&plain, x, y));
}

} // namespace stat_card_test

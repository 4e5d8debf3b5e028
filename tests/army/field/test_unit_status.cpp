/*
 * Checks the unit status rules through a shared field fixture: how each inflict function sets a
 * unit's status and timer, which guards and skills block or shorten it, how area status picks its
 * targets, what a status tick returns, and how active skill states count down. Each test builds
 * fresh units with MakeUnit or Place and reads back the fields the calls changed. Played sounds
 * are checked with HasSound after ClearSounds.
 */
#include <algorithm>

#include "army/field/ability_phases.h"
#include "army/field/effects.h"
#include "army/field/unit_status.h"
#include "field_fixture.h"

namespace {

using UnitStatus = FieldTest;

// One row per inflict function, giving the status it sets, the guard skill that blocks it, its
// timer at level 2, whether it clears the unit's movement, and the sound bit it plays.
struct StatusCase {
    void (*inflict)(CChr&, int);
    int status;
    int guard;
    int duration; // at level 2
    bool stops;
    uint32_t sound;
};

TEST_F(UnitStatus, StatusRules) {
    CChr& c = MakeUnit(110, 10, true);
    // Poison restarts: a second poisoning sets the new timer.
    ChrInflictPoison(c, 1);
    EXPECT_EQ(c.status, kStatusPoison);
    // Poison at level 1 is 60 plus 154. At level 2 it is 120 plus 154, which is 274, the same
    // value the table below expects.
    EXPECT_EQ(c.statusTimer, 60 + 154);
    c.statusTimer = 3;
    ChrInflictPoison(c, 2);
    EXPECT_EQ(c.statusTimer, 120 + 154);
    // Freeze does not apply again.
    c.status = 0;
    ChrInflictFreeze(c, 1);
    EXPECT_EQ(c.status, kStatusFreeze);
    EXPECT_EQ(c.statusTimer, 120);
    c.statusTimer = 7;
    // Level 3 is passed here, yet the timer stays at 7 because a unit that is already frozen keeps
    // its old timer.
    ChrInflictFreeze(c, 3);
    EXPECT_EQ(c.statusTimer, 7);
    // Rage blocks every status, with the guarded icon and sound.
    ChrStartRage(c, 180);
    ClearSounds();
    for (auto inflict : {ChrInflictPoison, ChrInflictBurn, ChrInflictFreeze, ChrInflictConfusion,
                         ChrInflictDarkness, ChrInflictSleep, ChrInflictShock}) {
        inflict(c, 3);
        EXPECT_EQ(c.status, kStatusRage);
        EXPECT_EQ(c.statusTimer, 180);
    }
    EXPECT_TRUE(HasSound(0, 0x2000000));
    // ... but not damage over time.
    EXPECT_EQ(AddDamageOverTime(nullptr, c, 5, 3), 5);
    EXPECT_EQ(c.dotTicks, 3);
}

TEST_F(UnitStatus, EachStatusHasItsGuardDurationAndSound) {
    const StatusCase cases[] = {
        {ChrInflictPoison, kStatusPoison, 57, 274, false, 0x80000},
        {ChrInflictBurn, kStatusBurn, 58, 134, false, 0x10000},
        {ChrInflictFreeze, kStatusFreeze, 59, 150, true, 0x20000},
        {ChrInflictSleep, kStatusSleep, 56, 210, true, 0x100000},
        {ChrInflictDarkness, kStatusDarkness, 54, 210, true, 0x200000},
        {ChrInflictShock, kStatusShock, 55, 150, true, 0x40000},
        {ChrInflictConfusion, kStatusConfusion, 53, 180, true, 0x400000},
    };
    for (const StatusCase& sc : cases) {
        SCOPED_TRACE(sc.status);
        ClearSounds();
        // A fresh unit is made for each case, so earlier cases leave nothing behind.
        CChr& c = MakeUnit(3);
        c.targetX = 5;
        c.routeLeft = 9;
        sc.inflict(c, 2);
        EXPECT_EQ(c.status, sc.status);
        EXPECT_EQ(c.statusTimer, sc.duration);
        EXPECT_TRUE(HasSound(0, sc.sound));
        // Stopping is judged by whether both movement fields, set to nonzero just above, are
        // cleared.
        EXPECT_EQ(c.targetX == 0 && c.routeLeft == 0, sc.stops);
        // A sure guard (level 10: value 100, no SP cost) keeps the status off.
        CChr& g = MakeUnit(4);
        GiveSkill(g, 0, sc.guard, 10);
        sc.inflict(g, 2);
        EXPECT_EQ(g.status, 0);
        // "Chris Herb" shortens what does land.
        CChr& h = MakeUnit(5);
        GiveSkill(h, 0, 7, 2);
        sc.inflict(h, 2);
        // The 45 is taken off the level-2 duration, with a floor of 1. Burn, for example, goes
        // from 134 to 89.
        EXPECT_EQ(h.statusTimer, std::max(1, sc.duration - 45));
    }
}

TEST_F(UnitStatus, AreaStatusReachesLivingAlliesOfTheSource) {
    // The source's side within the square: itself and a living mate; not a fallen mate, not a
    // foe beside it, not a mate standing far off.
    CChr& src = Place(110, 10, 10, true, 0.0f, 10);
    CChr& ally = Place(111, 11, 10, true, 0.0f, 10);
    CChr& fallen = Place(112, 10, 11, true, 0.0f, 10);
    fallen.hp = 0;
    CChr& far = Place(113, 20, 10, true, 0.0f, 10);
    CChr& foe = Place(3, 11, 11);
    // The count of 2 is the source and the one living mate close beside it.
    EXPECT_EQ(ApplyAreaStatus(src, 1, 34, 36), 2);
    EXPECT_EQ(src.status, kStatusFreeze);
    EXPECT_EQ(ally.status, kStatusFreeze);
    EXPECT_EQ(fallen.status, 0);
    EXPECT_EQ(far.status, 0);
    EXPECT_EQ(foe.status, 0);
    EXPECT_TRUE(HasSound(1, 0x20));
    EXPECT_TRUE(HasEffect(kEffectAreaFreeze));
    // With 40 in place of 34 and everything else unchanged, the call reaches no unit.
    EXPECT_EQ(ApplyAreaStatus(src, 1, 40, 36), 0);
}

TEST_F(UnitStatus, StatusTicks) {
    struct Case {
        int status, timer, hp;
        int result, timerAfter, statusAfter, hpAfter;
    };
    // In the poison rows, damage and a flinch come when the decremented timer is 15 or 30, and not
    // when it is 16. At 1 HP the flinch still happens but no HP is lost.
    const Case cases[] = {
        {kStatusPoison, 16, 10, kStatusTickFlinch, 15, kStatusPoison, 9},
        {kStatusPoison, 17, 10, 0, 16, kStatusPoison, 10},
        {kStatusPoison, 31, 1, kStatusTickFlinch, 30, kStatusPoison, 1}, // never the last HP
        {kStatusBurn, 7, 10, kStatusTickFlinch, 6, kStatusBurn, 9},
        {kStatusShock, 4, 10, kStatusTickStop, 3, kStatusShock, 10},
        {kStatusFreeze, 1, 10, kStatusTickEnded, 0, kStatusNone, 10},
        {kStatusNone, 0, 10, 0, 0, kStatusNone, 10},
    };
    for (const Case& k : cases) {
        // The key joins status and timer into one trace number, so each row shows up apart from
        // the others.
        SCOPED_TRACE(k.status * 100 + k.timer);
        CChr& c = MakeUnit(3);
        c.status = static_cast<uint8_t>(k.status);
        c.statusTimer = static_cast<uint16_t>(k.timer);
        c.hp = static_cast<int16_t>(k.hp);
        EXPECT_EQ(ChrTickStatus(c), k.result);
        EXPECT_EQ(c.statusTimer, k.timerAfter);
        EXPECT_EQ(c.status, k.statusAfter);
        EXPECT_EQ(c.hp, k.hpAfter);
    }
}

TEST_F(UnitStatus, ActiveStatesRunDownOnAlternateTicks) {
    // The counter does not move on tick 2 and drops once on each of ticks 3 and 5.
    CChr& c = MakeUnit(4); // even index: counts on odd ticks
    GiveSkill(c, 0, 10, 1);
    c.skillActive[0] = 2;
    TickActiveStates(c, 2);
    EXPECT_EQ(c.skillActive[0], 2);
    TickActiveStates(c, 3);
    EXPECT_EQ(c.skillActive[0], 1);
    TickActiveStates(c, 5);
    EXPECT_EQ(c.skillActive[0], 0);
    // 255 is held as a value that never counts down.
    c.skillActive[0] = 255; // on until dispelled
    TickActiveStates(c, 7);
    EXPECT_EQ(c.skillActive[0], 255);
}

} // namespace

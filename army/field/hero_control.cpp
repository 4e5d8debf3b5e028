/*
 * Turns the player's input into the controlled hero's movement each tick, and handles the switch
 * between the two heroes and the hold order of their squads. UpdateHeroControl runs the hero's own
 * tick first. It then keeps a route going, or reads a heading through HeroHeadingFromInput and
 * moves, sliding with SlideAlongWall when blocked, or else stands the hero still and lets it
 * attack. The low bit of gameState.fieldControl picks which side's hero is steered, and SwitchHero
 * flips it. Between ticks a pointer drag keeps its start in fieldState.steerStartX/Y, which is -1
 * while no drag is being steered.
 */
#include "army/field/hero_control.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/field/unit_ai.h"
#include "army/field/unit_movement.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "engine/app/mouse_cursor.h"
#include "engine/render/geometry.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/scene_behind.h"

float lastHeroHeading = 0.0f;
bool heroDashLatch = false;

namespace {

// Bit of gameState.flags recording that message kDefeatMessage has already been queued into
// pendingMessage.
constexpr uint32_t kFlagDefeatMessage = 1u << 20;
constexpr int kDefeatMessage = 655;
constexpr uint32_t kArrowKeys = kInUp | kInDown | kInLeft | kInRight;
constexpr uint8_t kDoubleClickBits = 0x0E; // latch and its state

// 0 or 1, taken from the low bit of fieldControl.
int ControlledSide() {
    return static_cast<int>(gameState.fieldControl & 1);
}

bool StickActive(const InputState& in) {
    return in.analogX != 0 || in.analogY != 0;
}

// Speed, route, move target and straight-move counter cleared.
void Stop(CChr& unit) {
    SetChrStraightMoves(unit, 0);
    unit.speed = 0;
    unit.routeLeft = 0;
    unit.targetX = unit.targetY = 0;
}

void ClearSquadTarget(const CChr& unit) {
    if (CPlaNode* node = LiveNodeAt(unit.node)) node->targetX = node->targetY = 0;
}

// The steering rectangle: below the HUD's top row, which grows once the area results are shown.
bool InSteeringRect(int x, int y) {
    // Both rectangles end at y 470 (99 + 371 and 123 + 347), so only the top edge moves down, by
    // 24, once results are shown. x runs from 4 to 955.
    const int top = (fieldState.flags & kFieldResultsShown) ? 123 : 99;
    const int height = (fieldState.flags & kFieldResultsShown) ? 347 : 371;
    return x >= 4 && x < 4 + 952 && y >= top && y < top + height;
}

// The fall of the controlled hero while the other one is down too.
int BothHeroesDown() {
    DrawSceneBehind(screenView, 0);
    StopMusic();
    // The dead flag 1 halves the score; a closing window (-1) ends here before any defeat is
    // counted.
    if (ShowScoreAttackResult(1) < 0) return -1;
    if (!IsVersusBattle()) {
        // defeatCount stops at the largest uint32_t instead of wrapping to 0.
        if (gameState.defeatCount != std::numeric_limits<uint32_t>::max()) ++gameState.defeatCount;
        // Turns 2 to 10 queue the message on every defeat; after turn 10 it is queued only while
        // the flag is clear, so once.
        if (gameState.turnNumber >= 2 &&
            (gameState.turnNumber <= 10 || !(gameState.flags & kFlagDefeatMessage))) {
            gameState.flags |= kFlagDefeatMessage;
            pendingMessage = kDefeatMessage;
        }
    }
    // 2 tells the field loop that the field must end.
    return 2;
}

} // namespace

int HeroHeadingFromInput(const InputState& in, float heroScreenX, float heroScreenY, float* heading) {
    const bool held = (in.heldInput & kInClick) != 0;
    if (held || in.dragStartX >= 0) {
        // The first tick of a press records the start, from the drag start if there is one, else
        // from the pointer; later ticks keep it.
        if (fieldState.steerStartX < 0) {
            fieldState.steerStartX = in.dragStartX >= 0 ? in.dragStartX : in.pointerX;
            fieldState.steerStartY = in.dragStartX >= 0 ? in.dragStartY : in.pointerY;
        }
        // A press that began outside the rectangle, e.g. on the HUD's top row, never steers. The
        // start is dropped, so each later tick of that press records and rejects it again.
        if (!InSteeringRect(fieldState.steerStartX, fieldState.steerStartY)) {
            fieldState.steerStartX = -1;
            return 0;
        }
        *heading = AngleBetween(heroScreenX, heroScreenY, static_cast<float>(in.pointerX),
                                static_cast<float>(in.pointerY));
        return 1;
    }
    // Releasing clears the start, so the next press records a fresh one.
    fieldState.steerStartX = -1;
    if (StickActive(in)) return AngleOfVector(in.analogX, in.analogY, heading);
    const uint32_t k = in.heldInput;
    const bool up = k & kInUp, down = k & kInDown, left = k & kInLeft, right = k & kInRight;
    // Screen y grows downward, so up is 3π/2 and down-right is π/4. Up wins over down, and right
    // over left, when both are held.
    if (up) {
        *heading = right ? 7 * kPi / 4 : left ? 5 * kPi / 4 : 3 * kPi / 2;
        return 1;
    }
    if (down) {
        *heading = right ? kPi / 4 : left ? 3 * kPi / 4 : kPi / 2;
        return 1;
    }
    if (right) {
        *heading = 0;
        return 1;
    }
    if (left) {
        *heading = kPi;
        return 1;
    }
    return 0;
}

int SlideAlongWall(CChr& hero, float heading) {
    int hx = 0, hy = 0;
    ChrGridCell(hero, &hx, &hy);
    // The heading in hundredths of a radian, e.g. 1.5708 gives 157.
    const int base = static_cast<int>(std::lround(heading * 100.0f));
    // i = -1 tries the heading itself before any of the eight turns.
    for (int i = -1; i < 8; ++i) {
        // Turned in whole hundredths and wrapped around the circle, so a heading just above 0
        // can turn both ways.
        const int step = (((base + (i < 0 ? 0 : kSlideTurns[i])) % 628) + 628) % 628;
        // Example: base 10 with the turn -20 gives -10, which wraps to 618, i.e. 6.18 rad.
        const float a = static_cast<float>(step) / 100.0f;
        const int tx = hx + static_cast<int>(std::lround(std::cos(a) * 16.0f));
        const int ty = hy + static_cast<int>(std::lround(std::sin(a) * 16.0f));
        int ox = 0, oy = 0;
        if (!FindOpenCellOnLine(hx, hy, tx, ty, &ox, &oy)) continue;
        ChrStepToward(hero, hx, hy, ox, oy, kAnySide);
        // Capped at 3 steps, so the player's steering takes over again soon.
        if (hero.routeLeft > 3) hero.routeLeft = 3;
        return 1;
    }
    return 0;
}

int UpdateHeroControl() {
    const int side = ControlledSide();
    CentreCameraOnHero(side);
    // The camera follows even in a versus battle, but no hero is steered there.
    if (IsVersusBattle()) return 0;
    CChr* hero = GetSideHero(side);
    if (!hero) return 0;

    // A nonzero ChrTick ends control this tick. The end sequence runs only when ChrKnockOut has
    // set the both-heroes-down outcome.
    if (ChrTick(*hero) != 0) return areaOutcome == kAreaOutcomeBothHeroesDown ? BothHeroesDown() : 0;
    if (areaOutcome != 0) return 2;
    // A confused hero wanders instead of obeying the input; a nonzero ChrWander gives 2.
    if (hero->status == kStatusConfusion) return ChrWander(*hero) ? 2 : 1;

    const InputState& in = inputState;
    // A route, such as the short one from SlideAlongWall, is followed only while the player keeps
    // giving input. Letting go drops it and the hero stops.
    if (hero->routeLeft > 0) {
        if ((in.heldInput & (kInClick | kArrowKeys)) || StickActive(in)) {
            ChrFollowPath(*hero);
            return 1;
        }
        SetChrStraightMoves(*hero, 0);
        hero->routeLeft = 0;
        hero->targetX = hero->targetY = 0;
    }

    // World position turned into screen coordinates, the same space as the pointer's.
    const float screenX = hero->x - static_cast<float>(fieldCamera.x) + static_cast<float>(kFieldViewX);
    const float screenY = hero->y - static_cast<float>(fieldCamera.y) + static_cast<float>(kFieldViewY);
    float heading = 0;
    if (HeroHeadingFromInput(in, screenX, screenY, &heading)) {
        hero->angle = heading;
        lastHeroHeading = heading;
        hero->octant = static_cast<uint8_t>(AngleToOctant(heading));
        cursorShape = static_cast<int16_t>(16 + hero->octant);
        // Starting from standing plays sound 4 and clears the dash latch. A double click then sets
        // it and plays 44 once, until the hero stands again.
        if (hero->speed == 0.0f) {
            PlaySoundSlot(4);
            heroDashLatch = false;
        }
        if ((in.inputFlags & kDoubleClick) && !heroDashLatch) {
            heroDashLatch = true;
            PlaySoundSlot(44);
        }
        const int moved = ChrMove(*hero);
        if (hero->speed > 0.0f) fieldState.flags |= kFieldHeroMoved;
        // A blocked move tries a slide; the tick counts as acted on either way.
        if (moved) return 1;
        SlideAlongWall(*hero, heading);
        return 1;
    }

    // Without a heading the hero stops and attacks a live target if ChrFindTarget names one.
    // Otherwise 0 lets the HUD take the pointer.
    cursorShape = 2;
    Stop(*hero);
    if (const int target = ChrFindTarget(*hero)) {
        if (CChr* t = LiveUnitAt(target)) {
            ChrBeginAttack(*hero, *t, false, false);
            return 1;
        }
    }
    return 0;
}

void SwitchHero() {
    const bool versus = IsVersusBattle();
    // The outgoing hero is stopped and engaged state cleared before the incoming hero is checked,
    // so this also happens when the switch is refused.
    if (CChr* current = GetSideHero(ControlledSide())) {
        if (!versus) {
            Stop(*current);
            current->actionDelay = std::max<uint8_t>(current->actionDelay, 2);
        }
        current->flags &= ~kChrEngaged;
        ClearSquadTarget(*current);
    }
    gameState.fieldControl ^= 1;
    CChr* next = GetSideHero(ControlledSide());
    // A missing or fallen hero refuses the switch: sound 18 plays and control flips back.
    if (!next || next->hp <= 0) {
        PlaySoundSlot(18);
        gameState.fieldControl ^= 1;
        return;
    }
    if (!versus) {
        Stop(*next);
        next->actionDelay = std::max<uint8_t>(next->actionDelay, 4);
        PlaySoundSlot(10);
    } else {
        PlaySoundSlot(3);
    }
    next->flags &= ~kChrEngaged;
    ClearSquadTarget(*next);
    PickHeroContactObject(true);
    CentreCameraOnHero(ControlledSide());
    // Clearing the double-click bits and the click counter keeps a click sequence begun for the
    // old hero from starting a dash for the new one.
    inputState.inputFlags &= static_cast<uint8_t>(~kDoubleClickBits);
    inputState.clickCounter = 0;
    ChrSpawnWarpEffect(*next);
    // Fog is revealed only outside versus battles and maps already revealed.
    if (!IsVersusOrMapRevealed()) RevealFogAroundHero();
}

void ToggleSquadOrder(int unit) {
    if (IsVersusBattle()) {
        PlaySoundSlot(2);
        return;
    }
    CChr* hero = LiveUnitAt(unit);
    if (!hero || hero->hp <= 0) {
        PlaySoundSlot(1);
        return;
    }
    PlaySoundSlot(3);
    CPlaNode* squad = LiveNodeAt(hero->node);
    if (!squad) return;
    // The squad holds when its order bits are 0, and any other order returns to 0. Bits outside
    // kSquadOrderMask are kept.
    const bool hold = (squad->order & kSquadOrderMask) == 0;
    squad->order = (squad->order & ~kSquadOrderMask) | (hold ? kSquadOrderHold : 0u);
    if (!hold) return;
    // Holding: every living member stops where it stands.
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* m = LiveUnitAt(squad->children[i]);
        if (!m || m->hp <= 0) continue;
        m->routeLeft = 0;
        SetChrStraightMoves(*m, 0);
        m->targetX = m->targetY = 0;
    }
}

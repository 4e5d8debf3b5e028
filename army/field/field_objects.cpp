/*
 * Keeps the table of field objects (exits, gates, treasures, item boxes and shrines) and
 * everything that touches it. PopulateMap places the objects of a new area from the stage row
 * through PlaceFieldObject, which also marks each object's cell as a wall and points the cell back
 * at the slot. Each tick, UpdateHeroObjectContact tracks which object the controlled hero stands
 * by and acts on it. A unit's blow goes through ChrBeginObjectAttack and lands in HitFieldObject,
 * which wears the object down and, once it breaks, applies its effect and frees the slot. The
 * contact slot, the object count and the flags in fieldState are shared by all of these.
 */
#include "army/field/field_objects.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "army/field/combat.h"
#include "army/field/field_ambient.h"
#include "army/field/field_hud.h"
#include "army/field/deployment.h"
#include "army/field/effects.h"
#include "army/field/enemy_squads.h"
#include "army/field/field_loop.h"
#include "army/field/field_reset.h"
#include "army/field/field_state.h"
#include "army/field/field_tick.h"
#include "army/field/unit_movement.h"
#include "army/field/area_setup.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/game_tables.h"
#include "army/items.h"
#include "army/stage_grid.h"
#include "army/field/unit_status.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/clocks.h"
#include "engine/app/input.h"
#include "engine/app/options.h"
#include "engine/app/random.h"
#include "engine/data/text_format.h"
#include "engine/render/geometry.h"
#include "engine/render/screen_image.h"
#include "engine/sound/sound.h"
#include "engine/ui/battle_log.h"
#include "engine/ui/message_box.h"
#include "engine/ui/scene_behind.h"

// Slot 0 stays empty, so 0 can mean "no object" in a cell's object field, in the contact slot and
// in a unit's object target.
FieldObject fieldObjects[kFieldObjectSlots];

namespace {

// The highest usable slot; PlaceFieldObject searches slots 1 through this one.
constexpr int kLastSlot = kFieldObjectSlots - 1;
// The distance tests use "less than", so 1601 admits squared distances up to 1600, which is 40
// pixels or less.
constexpr int kContactRange2 = 1601; // within 40 pixels
// FindObjectNear compares against 110 * 110 + 1 = 12101, so 110 pixels itself still counts as
// near.
constexpr int kNearRange = 110;
constexpr int kNoBannerSound = -1;
constexpr int kBannerSound = 19;
// The ambientKind value that stands for no ambient layer; the burst of motes in HitFieldObject is
// skipped when it is set.
constexpr uint8_t kNoAmbientKind = 255;

// Set the first time a monster splits, so the split line goes to the battle log only once while
// the flag stays set.
constexpr uint32_t kFieldSplitShown = 0x400;
constexpr int kTreasureSparkle = 352;
constexpr int kBoxHitFlash = 508;
constexpr int kObjectHitFlash = 498;
constexpr uint32_t kAppearSoundBit = 0x40; // word 1: the warp-in sound
constexpr uint32_t kSplitSoundBit = 0x800; // word 0

// Rejects slot 0 and out-of-range slots, so values read from cells or units can be passed in
// unchecked.
bool InUse(int slot) {
    return slot > 0 && slot < kFieldObjectSlots && fieldObjects[slot].type != 0;
}

// objectCount is one past the highest slot ever handed out, and freed slots do not lower it.
// Clamping to at least 1 keeps the 1..count-1 scans empty rather than negative.
int ObjectCount() {
    return std::clamp<int>(fieldState.objectCount, 1, kFieldObjectSlots);
}

CChr* ControlledHero() {
    // The low bit of fieldControl picks which side's hero the player controls.
    return GetSideHero(static_cast<int>(gameState.fieldControl & 1));
}

bool IsHero(const CChr& unit) {
    return unit.index == 1 || unit.index == 2;
}

float FloatDistance2(const FieldObject& o, float x, float y) {
    const float dx = x - o.x, dy = y - o.y;
    return dx * dx + dy * dy;
}

void Banner(int text, int sound) {
    if (fieldHooks.banner) fieldHooks.banner(RulesLangText(text), sound);
}

// A banner of language text `text` formatted with the squad's name.
void SquadBanner(int text, int squad, int sound) {
    // The name stays empty when the HUD hook is missing, so the banner is still shown without it.
    char name[96] = "";
    if (fieldHudHooks.formatSquadName) fieldHudHooks.formatSquadName(name, sizeof name, LiveNodeAt(squad));
    char line[256];
    FormatText(line, RulesLangText(text), {name});
    if (fieldHooks.banner) fieldHooks.banner(line, sound);
}

void LogLine(const char* text) {
    if (fieldHooks.logLine) fieldHooks.logLine(text);
}

const StageRow& CurrentRow() {
    return GetStage(gameState.currentStage);
}

uint16_t StageFlags() {
    const int s = gameState.currentStage;
    return s < kStageSlots ? gameState.stageProgress[s].flags : 0;
}

// The mound a shrine stands on: four rounds of ridged rows and a hill over a square of side
// 80 + i centred on the object.
void RaiseShrineMound(int x, int y) {
    // Does nothing when no height map is loaded.
    if (!terrain.Heights()) return;
    TerrainRng rng(randState2);
    // Four rounds with squares of side 80 to 83. Each row adds a ridge whose half-width grows to
    // the middle row and then shrinks, which gives a diamond. For side 80, row 0 spans x-1..x+1
    // and row 40 spans x-40..x+40, clipped to the terrain.
    for (int i = 0; i < 4; ++i) {
        const int side = 80 + i;
        const int top = y - side / 2;
        const int mid = x;
        const int half = side / 2;
        for (int r = 0; r < side; ++r) {
            const int row = top + r;
            if (row < 0 || row >= terrain.height) continue;
            const int spread = r < half ? r : side - 1 - r;
            const int x0 = std::max(mid - 1 - spread, 0);
            const int x1 = std::min(mid + 1 + spread, terrain.width - 1);
            if (x0 <= x1) terrain.AddRidgeRow(x0, row, x1, 1, 2);
        }
        terrain.RaiseHill(rng, x, y, 53 + i, 48 + i, 1, 2);
        // The second round raises one extra, slightly flatter hill.
        if (i == 1) terrain.RaiseHill(rng, x, y, 51, 49, 1, 2);
    }
}

// The unit comes onto the field at cell (cx, cy) outside any squad deployment.
void StandAtCell(CChr& unit, int cx, int cy) {
    // Units stand at the cell centre, 8 pixels in from the cell corner, which is the same point
    // PlaceFieldObject uses for objects.
    unit.x = static_cast<float>(cx * kFieldCellPixels + 8);
    unit.y = static_cast<float>(cy * kFieldCellPixels + 8);
    // A random formation offset between -3 and 3 on each axis.
    unit.formX = static_cast<int8_t>(RandRange(-3, 3));
    unit.formY = static_cast<int8_t>(RandRange(-3, 3));
    unit.speed = 0;
    unit.targetX = unit.targetY = 0;
    unit.routeLeft = 0;
    unit.objectTarget = 0;
    unit.flags |= kChrDeployed;
    PlaceUnitInCell(&FieldCellAt(cx, cy), &unit);
}

// The ambush of a box: an empty enemy squad filled from record 2 and deployed at the box.
bool SpringAmbush(const FieldObject& box) {
    // Uses only a squad that is still empty; a partly filled squad is left alone and the ambush
    // fails.
    const int squad = FindChildWithRoom(GetEnemySquadParent(), 0);
    CPlaNode* node = LiveNodeAt(squad);
    if (!node || NodeChildCount(*node) != 0) return false;
    SpawnSquadUnits(stageEnemyList[2], stageEnemyList[3], stageEnemyList[4], squad, false);
    // A random facing in radians from 0.00 to 6.27, in hundredths.
    const float angle = static_cast<float>(RandNext(randState) % 628) / 100.0f;
    if (DeploySquad(squad, box.cellX, box.cellY, angle) != 0 || !(node->lineFlags & kNodeDeployed)) {
        // Nobody could stand there: the squad is emptied again.
        for (int i = kNodeMaxChildren - 1; i >= 0; --i)
            if (CChr* c = LiveUnitAt(node->children[i])) ReleaseChr(c);
        return false;
    }
    // New units join the field, so the order is rebuilt and the army totals are recounted.
    fieldState.flags |= kFieldRebuildOrder;
    RecountArmy();
    if (CChr* first = LiveUnitAt(node->children[0])) {
        QueueSoundIfVisible(*first, 0, kAppearSoundBit);
        // The first member carries the box's item, so it drops when that unit falls.
        first->carriedItemKind = box.param;
    }
    LogLine(RulesLangText(599));
    return true;
}

// A strong monster of record 2 guarding the box's item.
bool WakeGuardian(const FieldObject& box) {
    // Returns false when no enemy squad has a free member slot, when record 2 has no type, or when
    // the unit cannot be made or attached. OpenItemBox then gives the item directly.
    int squad = 0, slot = 0;
    if (!FindFreeEnemySquad(&squad, &slot)) return false;
    const EnemyEntry& e = stageEnemyList[2];
    if (e.type == 0) return false;
    // Three levels above the record, capped at 255.
    CChr* c = LiveUnitAt(CreateChr(true, e.type, 0, std::min(e.level + 3, 255), false, 0, 0));
    if (!c) return false;
    if (AttachUnitToNode(squad, c) < 0) {
        ReleaseChr(c);
        return false;
    }
    // Four times the HP, capped at the int16 maximum: 500 becomes 2000, and 9000 stays at 32767.
    c->maxHp = static_cast<int16_t>(std::min(c->maxHp * 4, 32767));
    c->hp = c->maxHp;
    if (IsSpecialStage())
        c->barrier = static_cast<int16_t>(std::min(c->barrier + gameState.areaNumber / 2 + 1, 255));
    ChrStartRage(*c, 150);
    StandAtCell(*c, box.cellX, box.cellY);
    c->carriedItemKind = box.param;
    fieldState.flags |= kFieldRebuildOrder;
    RecountArmy();
    LogLine(RulesLangText(600));
    return true;
}

// Adapter with the terrain hook's signature; InstallFieldObjects installs it.
bool LiveObjectNear(int x, int y, int radius) {
    return IsObjectNear(x, y, radius);
}

} // namespace

void ClearFieldObjects() {
    std::fill(std::begin(fieldObjects), std::end(fieldObjects), FieldObject{});
    fieldState.objectCount = 1;
    fieldState.contactObject = 0;
    fieldState.contactDistance = 0;
}

void InstallFieldObjects() {
    // Registered as a field reset step, so every field reset empties the table.
    AddFieldResetStep(ClearFieldObjects);
    liveObjectNearHook = LiveObjectNear;
}

int PlaceFieldObject(int type, int param, int cx, int cy) {
    // The type must fit the uint8 field, and 0 would mean a free slot.
    if (!IsFieldCell(cx, cy) || type <= 0 || type > 255) return 0;
    int slot = 0;
    const int count = ObjectCount();
    // Appends when the slot at objectCount is free and raises the count. For example, with count 5
    // and slot 5 free, the object goes to slot 5 and the count becomes 6. Otherwise the first free
    // slot from 1 up is reused and the count stays.
    if (count <= kLastSlot && fieldObjects[count].type == 0) {
        slot = count;
        fieldState.objectCount = static_cast<int16_t>(count + 1);
    } else {
        for (int i = 1; i <= kLastSlot && slot == 0; ++i)
            if (fieldObjects[i].type == 0) slot = i;
        if (slot == 0) return 0;
    }
    FieldObject& o = fieldObjects[slot];
    o = FieldObject{};
    o.type = static_cast<uint8_t>(type);
    // Only the low 8 bits of the param are stored, so item kinds above 255 wrap.
    o.param = static_cast<uint16_t>(param & 0xFF);
    o.cellX = static_cast<uint8_t>(cx);
    o.cellY = static_cast<uint8_t>(cy);
    o.x = static_cast<float>(cx * kFieldCellPixels + 8);
    o.y = static_cast<float>(cy * kFieldCellPixels + 8);
    if (type == kObjectExit || type == kObjectGate) o.flags |= kObjectBobs | kObjectLit | kObjectShadow;
    if (type == kObjectTreasure) o.flags |= kObjectLit;
    if (type == kObjectClosedGate) o.flags |= kObjectShadow;
    // Only types from treasure up (treasures, boxes, shrines) can be broken and get a strength.
    // Exits and gates keep 0 and are never worn down.
    if (type >= kObjectTreasure) {
        if (type == kObjectItemBox) {
            // Item boxes take 2 blows with a 20% chance and 3 otherwise. Other types take
            // Rand2Range(3, 5), and treasures add Rand2Range(3, 4) to that, so a draw of 4 and 3
            // gives 7.
            o.strength = RandNext(randState2) % 100 < 20 ? 2 : 3;
        } else {
            o.strength = static_cast<uint8_t>(Rand2Range(3, 5));
            if (type == kObjectTreasure) o.strength = static_cast<uint8_t>(o.strength + Rand2Range(3, 4));
        }
        if (type == kObjectHealShrine || type == kObjectSpShrine)
            RaiseShrineMound(static_cast<int>(o.x), static_cast<int>(o.y));
        o.maxStrength = o.strength;
    }
    // The draw lift is height / 6, capped at 254. 255 is kept for negative heights, which the draw
    // and hit code turn into a lift of -1; a height of 90 gives 15.
    const int h = terrain.Heights() ? terrain.HeightAt(static_cast<int>(o.x), static_cast<int>(o.y)) : 0;
    o.height = h < 0 ? 255 : static_cast<uint8_t>(std::min(h / 6, 254));
    FieldCell& cell = FieldCellAt(cx, cy);
    // The wall flag keeps units out of the object's cell, and the cell records the slot for
    // FindAdjacentTreasure and RemoveFieldObject.
    cell.flags |= kCellWall;
    cell.object = static_cast<uint8_t>(slot);
    return slot;
}

void RemoveFieldObject(int slot) {
    if (slot <= 0 || slot >= kFieldObjectSlots) return;
    FieldObject& o = fieldObjects[slot];
    // The slot is freed before the cell check, so an object with bad cell coordinates is still
    // removed from the table.
    o.type = 0;
    o.param = 0;
    if (!IsFieldCell(o.cellX, o.cellY)) return;
    FieldCell& cell = FieldCellAt(o.cellX, o.cellY);
    // The cell is cleared only when it still points at this slot, so an object placed there later
    // keeps its wall.
    if (cell.object == slot) {
        cell.flags &= static_cast<uint16_t>(~kCellWall);
        cell.object = 0;
    }
    // The wall edges around the cell are recomputed once its wall flag is gone.
    ComputeCellWallEdges(o.cellX, o.cellY);
}

int FindAdjacentTreasure(int cx, int cy) {
    for (int d = 0; d < 8; ++d) {
        // The neighbour tables are read at entries 1..8; the returned direction is the loop index
        // 0..7.
        const int x = cx + kNeighbourX[d + 1], y = cy + kNeighbourY[d + 1];
        if (!IsFieldCell(x, y)) continue;
        const int slot = FieldCellAt(x, y).object;
        if (InUse(slot) && fieldObjects[slot].type == kObjectTreasure) return d;
    }
    return -1;
}

int ObjectDistance2(const FieldObject& o, int x, int y) {
    const int dx = x - static_cast<int>(o.x);
    // The y offset of 6 measures from a point above the centre. An object centred at (100, 200) is
    // at distance 0 from (100, 194).
    const int dy = y - (static_cast<int>(o.y) - 6);
    return dx * dx + dy * dy;
}

bool IsObjectNear(int x, int y, int radius) {
    // The +1 makes the test inclusive: with radius 20, a squared distance of 400 still counts.
    const int limit = radius * radius + 1;
    for (int i = 1; i < ObjectCount(); ++i)
        if (fieldObjects[i].type != 0 && ObjectDistance2(fieldObjects[i], x, y) < limit) return true;
    return false;
}

int FindObjectNear(int x, int y) {
    for (int i = 1; i < ObjectCount(); ++i)
        if (fieldObjects[i].type != 0 && ObjectDistance2(fieldObjects[i], x, y) < kNearRange * kNearRange + 1)
            return i;
    return 0;
}

int FindTreasureNear(int x, int y, int radius) {
    for (int i = 1; i < ObjectCount(); ++i)
        if (fieldObjects[i].type == kObjectTreasure &&
            ObjectDistance2(fieldObjects[i], x, y) < radius * radius + 1)
            return i;
    return 0;
}

// Takes the first object in slot order within range, not the nearest one. The float distance is
// stored so later ticks can tell whether the hero moved closer.
void PickHeroContactObject(bool pick) {
    fieldState.contactObject = 0;
    fieldState.contactDistance = 0;
    if (!pick) return;
    const CChr* hero = ControlledHero();
    if (!hero) return;
    for (int i = 1; i < ObjectCount(); ++i) {
        const FieldObject& o = fieldObjects[i];
        if (o.type == 0 ||
            ObjectDistance2(o, static_cast<int>(hero->x), static_cast<int>(hero->y)) >= kContactRange2)
            continue;
        fieldState.contactObject = static_cast<uint16_t>(i);
        fieldState.contactDistance = FloatDistance2(o, hero->x, hero->y);
        return;
    }
}

int UpdateHeroObjectContact() {
    CChr* hero = ControlledHero();
    if (!hero) return 0;
    const int hx = static_cast<int>(hero->x), hy = static_cast<int>(hero->y);
    // Each tick checks only every other slot, picked by the tick's parity. Odd ticks scan slots 2,
    // 4, 6 and even ticks scan 1, 3, 5, so every object is checked every second tick.
    for (int slot = static_cast<int>(fieldTickCount & 1) + 1; slot < ObjectCount(); slot += 2) {
        FieldObject& o = fieldObjects[slot];
        if (o.type == 0) continue;
        const bool near = ObjectDistance2(o, hx, hy) < kContactRange2;
        const bool isContact = fieldState.contactObject == slot;
        // While the hero walks, nothing triggers. The contact is dropped only when the hero is out
        // of range, not merely moving.
        if (hero->speed != 0.0f || !near) {
            if (isContact && !near) fieldState.contactObject = 0;
            continue;
        }
        const float e = FloatDistance2(o, hero->x, hero->y);
        // Standing still at the same or a greater distance only updates the stored distance. A
        // contact triggers again only when the hero has come closer than before.
        if (isContact && e >= fieldState.contactDistance) {
            fieldState.contactDistance = e;
            continue;
        }
        // The hero must be free to act, alive, and not holding the click.
        if (hero->actionDelay != 0 || hero->hp <= 0 || (inputState.heldInput & kInClick)) continue;
        fieldState.contactObject = static_cast<uint16_t>(slot);
        fieldState.contactDistance = e;
        // An action needs kFieldHeroMoved, which is cleared here. Each setting of that flag allows
        // one action, and HitFieldObject sets it again after each hero blow.
        if (!(fieldState.flags & kFieldHeroMoved)) continue;
        fieldState.flags &= ~kFieldHeroMoved;
        switch (o.type) {
        case kObjectExit: {
            DrawSceneBehind(screenView, 0);
            PlaySoundSlot(20);
            if (ShowMessageBox(screenView, RulesLangText(595), 0, 0, IsJapanese() ? 1 : 0, 200) < 0)
                return -1;
            const int r = LeaveFieldPrompt(0);
            if (r < 0) return -1;
            if (r == 1) return 1;
            // When the player stays, a short action delay and a restarted fps meter keep the
            // prompt's time from counting against the next frames.
            hero->actionDelay = 2;
            ResetFpsMeter();
            return 0;
        }
        case kObjectClosedGate:
            PlaySoundSlot(96);
            // The gate's banner replaces whatever the banners showed.
            battleLog.ClearBanners();
            battleLog.AddBanner(RulesLangText(588), kNoBannerSound, true);
            return 0;
        case kObjectGate: {
            const CChr* h1 = GetSideHero(0);
            const CChr* h2 = GetSideHero(1);
            // With both heroes alive, the route prompt decides: its 1 becomes 2 (the next area).
            // Otherwise the result is 1 when kFieldHubLeave is set, else 0. With a hero down, only
            // the leave prompt is offered.
            if (h1 && h2 && h1->hp > 0 && h2->hp > 0) {
                const int r = AskNextAreaRoute(1);
                if (r < 0) return -1;
                if (r == 1) return 2;
                return (fieldState.flags & kFieldHubLeave) ? 1 : 0;
            }
            const int r = LeaveFieldPrompt(1);
            return r < 0 ? -1 : r == 1 ? 1 : 0;
        }
        default:
            ChrBeginObjectAttack(*hero, slot);
            // A treasure stays the contact, so standing next to it keeps the hero's hold on it
            // across the blow.
            if (o.type != kObjectTreasure) fieldState.contactObject = 0;
            return 0;
        }
    }
    return 0;
}

void ChrBeginObjectAttack(CChr& unit, int slot) {
    // Busy units and units in darkness ignore the request.
    if (!InUse(slot) || unit.actionDelay != 0 || unit.status == kStatusDarkness) return;
    const FieldObject& o = fieldObjects[slot];
    unit.objectTarget = static_cast<uint8_t>(slot);
    unit.attackTarget = 0; // the blow lands on the object
    // Both the unit and the object are lifted by their terrain heights before the angle is taken,
    // so the unit faces the object as drawn. A hole's 255 becomes -1.
    const float lift = o.height == 255 ? -1.0f : static_cast<float>(o.height);
    unit.angle =
        AngleBetween(unit.x, unit.y - static_cast<float>(GetTerrainLift(unit.x, unit.y)), o.x, o.y - lift);
    unit.octant = static_cast<uint8_t>(AngleToOctant(unit.angle));
    unit.speed = 0;
    unit.routeLeft = 0;
    unit.actionDelay = kMeleeActionDelay;
    unit.attackRecovery = kRecoveryBase;
    // Raises the ranged cooldown to at least 16 and clears the shooting and throwing flags, so the
    // action is a melee blow.
    unit.rangedCooldown = std::max<uint8_t>(unit.rangedCooldown, 16);
    unit.animCounter = 0;
    unit.flags = (unit.flags | kChrAttacking) & ~(kChrShooting | kChrThrowing);
}

void HitFieldObject(CChr& unit, int slot) {
    // The target is cleared first, so a blow on a slot freed in the meantime just ends.
    unit.objectTarget = 0;
    if (!InUse(slot)) return;
    FieldObject& o = fieldObjects[slot];
    const bool hero = IsHero(unit);
    // A hero's blow never breaks a treasure: it only sparkles, shows the banner and sets
    // kFieldTreasureSought. Treasures are worn down only by other units.
    if (hero && o.type == kObjectTreasure) {
        PlaySoundSlot(96);
        Banner(598, kBannerSound);
        fieldState.flags |= kFieldTreasureSought;
        SpawnEffectAtCell(o.cellX, o.cellY, kTreasureSparkle);
        return;
    }
    const float lift = o.height == 255 ? -1.0f : static_cast<float>(o.height);
    SpawnEffect(o.x, o.y - lift - 10.0f, o.type == kObjectItemBox ? kBoxHitFlash : kObjectHitFlash,
                kEffectDrawAdd, 10, 100, 100, 100, false);
    if (hero) fieldState.flags |= kFieldHeroMoved;

    int damage = 1;
    const CItem* weapon = unit.weapon <= kLastItemSlot ? &gameState.itemTable[unit.weapon] : nullptr;
    // An orb-break weapon deals abilityLevel + 1, so level 2 deals 3, and it clears the sought
    // flag. A hero of level 16 or more deals 2, and everyone else deals 1.
    if (unit.weapon != 0 && weapon && weapon->ability == kAbilityOrbBreak) {
        damage = weapon->abilityLevel + 1;
        fieldState.flags &= ~kFieldTreasureSought;
    } else if (hero && unit.level >= 16) {
        damage = 2;
    }
    // The object survives while the damage is below its strength. Strength 3 hit for 2 leaves 1,
    // and the next blow breaks it.
    if (damage < o.strength) {
        o.strength = static_cast<uint8_t>(o.strength - damage);
        PlaySoundSlot(97);
        PlaySoundSlot(73);
        return;
    }

    // The wall flag goes before the effects are applied, so units spawned by a box can use the
    // cell. RemoveFieldObject at the end clears the rest.
    if (IsFieldCell(o.cellX, o.cellY))
        FieldCellAt(o.cellX, o.cellY).flags &= static_cast<uint16_t>(~kCellWall);
    // Shrines serve the controlled hero's squad and scale with that hero's level, whoever struck
    // the blow. Without a controlled hero they use squad 0 and level 1.
    const CChr* controlled = ControlledHero();
    const int squad = controlled ? controlled->node : 0;
    const int level = controlled ? controlled->level : 1;
    switch (o.type) {
    case kObjectTreasure:
        PlaySoundSlot(98);
        GiveItem(o.param, true);
        fieldState.flags |= kFieldMission6Pending;
        break;
    case kObjectItemBox:
        OpenItemBox(slot);
        break;
    case kObjectHealShrine:
        PlaySoundSlot(101);
        PlaySoundSlot(24);
        // The heal is drawn between 3 and level/2 + 4, so at level 10 the bounds are 3 and 9.
        HealSquad(squad, RandRange(3, level / 2 + 4), 1);
        SquadBanner(602, squad, kBannerSound);
        break;
    case kObjectSpShrine: {
        PlaySoundSlot(101);
        PlaySoundSlot(24);
        const int d = RandRange(2, level / 2 + 3);
        const CPlaNode* node = LiveNodeAt(squad);
        for (int i = 0; node && i < kNodeMaxChildren; ++i) {
            CChr* m = LiveUnitAt(node->children[i]);
            if (!m || m->hp <= 0 || !(m->flags & kChrDeployed)) continue;
            if (m->sp < m->maxSp)
                m->sp = static_cast<int16_t>(
                    std::min<int>(m->maxSp, m->sp + d + static_cast<int>(RandNext(randState) & 1)));
            ChrHalt(*m);
            m->actionDelay = std::max<uint8_t>(m->actionDelay, 1);
            ChrSpawnRecoveryEffect(*m);
        }
        SquadBanner(603, squad, kBannerSound);
        break;
    }
    default:
        break;
    }
    if (fieldState.ambientKind != kNoAmbientKind) {
        // A burst of motes where the object stood, in the layer's pixels on the field window.
        const int count = RandRange(70, 100) + 100;
        AmbientParticle burst{};
        burst.dx = static_cast<int8_t>(RandRange(-100, 100));
        burst.dy = static_cast<int8_t>(RandRange(-120, 120));
        burst.light = static_cast<uint8_t>(RandRange(200, 255));
        // A 16-pixel square centred on the object, moved from field pixels into the layer's window
        // coordinates and raised by the terrain lift.
        const AmbientRect rect{static_cast<int>(o.x) - fieldCamera.x - ambientSettings.offsetX - 8,
                               static_cast<int>(o.y) - fieldCamera.y - ambientSettings.offsetY - 8 -
                                   GetTerrainLift(o.x, o.y),
                               16, 16};
        ambientLayer.SpawnInRect(count, rect, burst);
    }
    RemoveFieldObject(slot);
}

void OpenItemBox(int slot) {
    if (!InUse(slot)) return;
    // A copy of the object, so its cell and item stay readable after the ambush or guardian
    // changes the field.
    const FieldObject box = fieldObjects[slot];
    PlaySoundSlot(101);
    const uint32_t a = RandNext(randState);
    const bool areaOver = (fieldState.flags & kFieldAreaOver) != 0;
    int e = 0;
    // After the area is over and on stage 2, e stays 0 and the item is always handed over
    // directly.
    if (!areaOver && gameState.currentStage != 2) {
        if (IsScoreAttackStage()) {
            // In score attack the choice repeats for a given seed and area. An odd sum springs an
            // ambush. An even sum wakes a guardian, or springs an ambush when record 2's type has
            // flag 0x100.
            const int s = static_cast<int>(box.param + gameState.areaSeed + gameState.areaNumber);
            if (s % 2 == 1)
                e = 2;
            else if (s % 2 == -1)
                e = 0;
            else
                e = (GetChrType(stageEnemyList[2].type).flags & 0x100) ? 2 : 1;
        } else {
            // Otherwise a third each for 0, 1 and 2: a draw of 1234 gives 34 / 100 = 0.
            e = static_cast<int>((a % 300) / 100);
        }
    }
    bool given = false;
    // An ambush that cannot be placed falls back to a guardian.
    if (e == 2 && SpringAmbush(box)) given = true;
    if (!given && e >= 1 && WakeGuardian(box)) given = true;
    if (!given) {
        // Nothing could carry the item: it is given, never lost.
        PlaySoundSlot(98);
        GiveItem(box.param, true);
    }
    // Score attack pays 50 per area number plus 50, so area 3 gives 200.
    if (!areaOver && IsScoreAttackStage()) AddScore(gameState.areaNumber * 50 + 50);
}

void AddScore(int points) {
    // The score is unsigned, and the points are cast to unsigned before they are added.
    gameState.score += static_cast<uint32_t>(points);
    char line[64];
    std::snprintf(line, sizeof line, "Score $0+%d$-", points);
    LogLine(line);
}

int SplitOffMonster(CChr& monster, int type, int level, int hp) {
    int squad = 0, member = 0;
    // Returns 0 when no enemy squad has a free member slot or the unit cannot be made or attached.
    if (!FindFreeEnemySquad(&squad, &member)) return 0;
    CChr* c = LiveUnitAt(CreateChr(true, type, 0, std::max(level, 1), false, 0, 0));
    if (!c) return 0;
    if (AttachUnitToNode(squad, c) < 0) {
        ReleaseChr(c);
        return 0;
    }
    // The new monster takes the enemy flag of its source, so it fights for the same side.
    c->flags = (c->flags & ~kChrEnemy) | (monster.flags & kChrEnemy);
    const int hpMax = std::max<int>(c->maxHp, 1);
    // The max HP and HP both become the requested HP, limited to 1..the type's max. With hp 40 and
    // a max of 120, both become 40.
    c->maxHp = c->hp = static_cast<int16_t>(std::clamp(hp, 1, hpMax));

    int mx = 0, my = 0;
    ChrGridCell(monster, &mx, &my);
    const int d = RandRange(0, 7);
    // The start is a random neighbour of the source's cell, clamped to the field.
    int cx = std::clamp(mx + kNeighbourX[d + 1], 0, kFieldCells - 1);
    int cy = std::clamp(my + kNeighbourY[d + 1], 0, kFieldCells - 1);
    // Three searches are tried in turn: a free cell near that start, the nearest free cell, then a
    // random free cell. The new unit is released only when all three fail; a nonzero return counts
    // as a failure for the last two.
    if (!FindFreeCellNear(*c, &cx, &cy) && FindNearestFreeCell(cx, cy, &cx, &cy) != 0 &&
        PickRandomFreeCell(&cx, &cy) != 0) {
        ReleaseChr(c);
        return 0;
    }
    StandAtCell(*c, cx, cy);
    fieldState.flags |= kFieldRebuildOrder;
    RecountArmy();
    QueueSoundIfVisible(*c, kSplitSoundBit, 0);
    if (!(fieldState.flags & kFieldSplitShown)) {
        fieldState.flags |= kFieldSplitShown;
        char line[160];
        FormatText(line, RulesLangText(612), {monster.name});
        LogLine(line);
    }
    return 1;
}

void FormatStageName(char* out, size_t size, int stage) {
    if (!out || size == 0) return;
    const StageRow& row = GetStage(stage);
    if (IsVersusBattle())
        std::snprintf(out, size, "%s", AreaName(row.areaCode));
    else
        std::snprintf(out, size, "%s%d", AreaName(row.areaCode), gameState.areaNumber);
}

void PopulateMap() {
    if (IsVersusBattle()) return;
    const StageRow& row = CurrentRow();
    const uint16_t progress = StageFlags();
    const bool firstStageUncleared = gameState.currentStage == 1 && !(progress & kStageCleared);
    const GridPoint* points = terrain.grid.points;
    auto point = [&](int p, int* x, int* y) {
        *x = 3 * points[p].x;
        *y = 3 * points[p].y;
    };
    int x = 0, y = 0;
    // Stage 1 has no exit until it has been cleared.
    if (!firstStageUncleared) {
        point(0, &x, &y);
        PlaceFieldObject(kObjectExit, 0, x, y);
    }
    if (gameState.areaNumber < row.areaCount) {
        point(1, &x, &y);
        const int best = gameState.currentStage < kStageSlots
                             ? gameState.stageProgress[gameState.currentStage].bestArea
                             : 0;
        // The last area has no gate. The gate stays closed while the best area reached is below
        // the current one.
        PlaceFieldObject(best < gameState.areaNumber ? kObjectClosedGate : kObjectGate, 0, x, y);
    }
    const bool scoreAttack = IsScoreAttackStage();
    // A map seed takes 31 bits: it is doubled modulo 2^32, as unsigned.
    if (scoreAttack) SeedRand(randState2, 2u * static_cast<uint32_t>(fieldState.mapSeed));

    // Area 1 of an uncleared stage has no treasures.
    if (!(gameState.areaNumber == 1 && !(progress & kStageCleared))) {
        for (int m = 0; m < row.treasureCount; ++m) {
            if (RandNext(randState2) % 100 >= row.treasureChance) continue;
            if (m == 0)
                point(3, &x, &y);
            else if (PickRandomObjectCell(randState2, &x, &y) != 0)
                break;
            int kind = PickRandomItemKind(row.treasureGrade, true);
            const uint32_t n = static_cast<uint32_t>(row.areaCount) * 20;
            const uint32_t draw = scoreAttack ? Rand2Below(n) : RandBelow(n);
            // Only the first treasure can become the stage's bonus item, and only while goal 2 is
            // unset. The chance is one in areaCount * 20; with 5 areas that is 1 in 100.
            if (m == 0 && draw == 0 && !(progress & kStageGoal2)) kind = row.bonusItemKind;
            PlaceFieldObject(kObjectTreasure, kind, x, y);
        }
    }

    int firstBox = 0;
    const bool lastArea = gameState.areaNumber >= row.areaCount;
    // The goal box takes grid point 2 in the last area while goal 1 is unset, except on a kind-2
    // stage other than stage 1. There it needs the boss beaten outside score attack. The random
    // boxes then start from index 1.
    if (row.goalItemKind != 0 && !(progress & kStageGoal1) && lastArea &&
        (row.kind != 2 || gameState.currentStage == 1 || (!scoreAttack && (progress & kStageBossBeaten)))) {
        point(2, &x, &y);
        PlaceFieldObject(kObjectItemBox, row.goalItemKind, x, y);
        firstBox = 1;
    }
    for (int i = firstBox; i < row.boxCount; ++i) {
        if (RandNext(randState2) % 100 >= row.boxChance) continue;
        if (i == 0)
            point(2, &x, &y);
        else if (PickRandomObjectCell(randState2, &x, &y) != 0)
            break;
        // In score attack, boxes from index 7 on are grade 5. Otherwise the grade lies between
        // boxGradeMin and treasureGrade - 1, never below the minimum.
        const int grade =
            scoreAttack && i >= 7
                ? 5
                : Rand2Range(row.boxGradeMin, std::max<int>(row.treasureGrade - 1, row.boxGradeMin));
        PlaceFieldObject(kObjectItemBox, PickRandomItemKind(grade, false), x, y);
    }

    if (row.shrineCount != 0) {
        // shrineCount, then -1, 0 or +1 at random: 3 gives 2 to 4 shrines.
        const int n = row.shrineCount + static_cast<int>(RandNext(randState2) % 3) - 1;
        for (int i = 0; i < n; ++i) {
            // The kind is drawn before the cell, and a failed pick skips only this shrine.
            const uint32_t r = RandNext(randState2);
            if (PickRandomObjectCell(randState2, &x, &y) != 0) continue;
            if (r % 100 >= row.healShrineChance)
                PlaceFieldObject(kObjectSpShrine, 1, x, y);
            else
                PlaceFieldObject(kObjectHealShrine, 0, x, y);
        }
    }
}

// Falling and what a kill is worth: knock-outs, losses, the boss's fall, score and experience,
// revival at the area end, statistics slots, and the marks a fight leaves on the terrain.
#include <algorithm>
#include <cmath>

#include "army/field/combat.h"
#include "army/field/deployment.h"
#include "army/field/field_hud.h"
#include "army/field/field_loop.h"
#include "army/field/field_objects.h"
#include "army/field/field_state.h"
#include "army/field/hero_control.h"
#include "army/field/route_search.h"
#include "army/field/unit_movement.h"
#include "army/field_hooks.h"
#include "army/formation.h"
#include "army/stage_grid.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "army/unit_rules.h"
#include "army/army_totals.h"
#include "engine/app/image_globals.h"
#include "engine/data/text_format.h"
#include "engine/render/ellipse.h"

namespace {

// battleExp stays within 0..30000, so it always fits its uint16_t.
constexpr int kMaxBattleExp = 30000;

void LogWithName(const char* format, const CChr& unit) {
    // One byte more than the name field for the terminator, since the field need not end in NUL.
    char name[sizeof unit.name + 1];
    ChrPlainName(unit, name, sizeof name);
    char line[256];
    // The format's placeholder takes the plain name, and the finished line goes to the logLine
    // hook.
    FormatText(line, format, {name});
    fieldHooks.logLine(line);
}

void AddExp(CChr& c, int gain) {
    // Clamped as int before narrowing: 29990 + 50 gives 30000, and a result below zero gives 0.
    c.battleExp = static_cast<uint16_t>(std::clamp<int>(c.battleExp + gain, 0, kMaxBattleExp));
}

void IncrementStopping(int16_t& v) {
    // -1 marks a counter that no longer counts; it is left as it is.
    if (v != -1) ++v;
}

} // namespace

void ChrPlainName(const CChr& unit, char* out, size_t cap) {
    // cap 0 writes nothing. Otherwise at most cap - 1 characters plus a NUL are written, stopping
    // at the field's first NUL or its end, and every '$' is dropped, so "A$b" becomes "Ab".
    if (cap == 0) return;
    size_t n = 0;
    for (size_t i = 0; i < sizeof unit.name && unit.name[i] && n + 1 < cap; ++i)
        if (unit.name[i] != '$') out[n++] = unit.name[i];
    out[n] = 0;
}

void ChrKnockOut(CChr& unit) {
    // Only soldiers get the HUD rebuild and log line; the cleanup from routeSearch onward runs for
    // every unit.
    if (IsSoldier(unit)) {
        fieldState.flags |= kFieldRebuildHud;
        if (IsVersusBattle())
            LogWithName(kVersusOutLines[ChrSide(unit)], unit);
        else
            LogWithName(RulesLangText(589), unit);
        if (ChrIsHero(unit)) {
            const int squad = unit.node;
            // The squad line is logged only when WithdrawSquad reports more than 0. The squad name
            // stays empty when the hook is unset.
            if (WithdrawSquad(squad) > 0) {
                fieldHooks.playSystemSound(20);
                char squadName[96] = "";
                if (fieldHudHooks.formatSquadName)
                    fieldHudHooks.formatSquadName(squadName, sizeof squadName, LiveNodeAt(squad));
                char line[256];
                FormatText(line, RulesLangText(590), {squadName});
                fieldHooks.logLine(line);
            }
            const CChr* followed = GetSideHero(static_cast<int>(gameState.fieldControl & 1));
            // This matters only for the hero being followed; the other hero is slot 2 when this
            // one is slot 1, else slot 1. Outside versus, both heroes down sets the outcome that
            // UpdateHeroControl turns into BothHeroesDown; otherwise control passes to the other
            // hero. In versus nothing changes.
            if (followed == &unit) {
                const CChr& other = gameState.chrTable[unit.index == 1 ? 2 : 1];
                if (!IsVersusBattle() && other.hp <= 0)
                    areaOutcome = kAreaOutcomeBothHeroesDown;
                else if (!IsVersusBattle())
                    SwitchHero();
            }
        }
    }
    // Any route request is dropped, after waiting for a running job, before the unit leaves its
    // cell.
    routeSearch.CancelRequest(unit.index);
    ChrLeaveCell(unit);
    unit.flags &= ~kChrDeployed;
    SetChrStraightMoves(unit, 0);
    unit.status = kStatusNone;
    unit.statusTimer = 0;
    // Order rebuild and army recount come last, once the unit is off the field.
    fieldState.flags |= kFieldRebuildOrder;
    RecountArmy();
}

int KillExperience(int g, int h, int level, bool doubleExp) {
    // Worked: g 100, h 60 (weaker victim) gives base 60 + 50 - 100 = 10; g 100, h 140 gives 40 +
    // 50 + 20 = 110. At level 5 the divisor is 30, so m is 103 or 1136. A negative base ends at
    // the floor of 1.
    int base;
    if (h < g)
        base = h + g / 2 - g;
    else
        base = (h - g) + g / 2 + (h - g) / 2;
    int m = base * 310 / (level * level + 5);
    // Seal bonus when the low nibble of sealCount is above 5: values below 4 gain 1, others grow
    // by half, so 1136 becomes 1704.
    if ((gameState.sealCount & 0xF) > 5) m = m < 4 ? m + 1 : m + m / 2;
    if (doubleExp) m *= 2;
    // Applied in order: seal, double, versus fifth, score-attack third; e.g. 1136 in versus
    // becomes 227.
    if (IsVersusBattle()) m /= 5;
    if (IsScoreAttackStage()) m += m / 3;
    return std::max(1, m);
}

void CreditKill(CChr* killer, CChr& victim) {
    // The victim's losses are counted before anything else, even when there is no killer.
    IncrementStopping(victim.timesFallen);
    AddSaturating(gameState.sideLosses[ChrSide(victim)], 1);
    victim.flags &= ~(kChrAttacking | kChrShooting);
    routeSearch.CancelRequest(victim.index);

    if (victim.type >= 10) {
        AddSaturating(gameState.monsterKillTotal, 1);
        // Types from 10 up count as monsters. A leader falling in the stage's last area marks the
        // stage's boss beaten, but only for stage indexes below kStageSlots.
        if ((victim.flags & kChrLeaderMask) &&
            gameState.areaNumber >= GetStage(gameState.currentStage).areaCount &&
            gameState.currentStage < kStageSlots)
            gameState.stageProgress[gameState.currentStage].flags |= kStageBossBeaten;
        // A boss mark finishes every deployed enemy at once: hp 0, hitTimer 4, skills, status and
        // damage-over-time cleared, halted. ReviveDownedUnits skips them, since it ignores
        // kChrEnemy units, and brings back only the player's side.
        if (victim.flags & kChrBossMark) {
            fieldState.flags |= kFieldBossBeaten;
            for (int i = kFirstEnemyUnit; i <= kLastEnemyUnit; ++i) {
                CChr& e = gameState.chrTable[i];
                if (e.index == 0 || !(e.flags & kChrEnemy) || !(e.flags & kChrDeployed)) continue;
                e.hp = 0;
                e.hitTimer = 4;
                for (uint8_t& s : e.skillActive)
                    s = 0;
                e.status = kStatusNone;
                e.statusTimer = 0;
                e.attackTarget = 0;
                e.blast = 0;
                e.dotTicks = e.dotCountdown = e.dotDamage = 0;
                ChrHalt(e);
            }
            ReviveDownedUnits();
            RecountArmy();
        }
    }

    // Only soldier killers are credited. A fallen killer keeps score and counts but gains no
    // experience.
    if (!killer || !IsSoldier(*killer)) return;
    gameState.score += victim.cachedForce / 10;
    // kills stops at 0xFFFF. Versus kills go to arenaKills and others to monsterKills, each
    // stopping at -1.
    if (killer->kills != 0xFFFF) ++killer->kills;
    if (IsVersusBattle())
        IncrementStopping(killer->arenaKills);
    else if (killer->monsterKills != -1)
        ++killer->monsterKills;

    if (killer->hp <= 0) return;
    const int g = ChrComputeForce(*killer, 0);
    const int h = ChrComputeForce(victim, 0);
    // The level is taken as at least 1, so the divisor is at least 6.
    const int m = KillExperience(g, h, std::max<int>(1, killer->level),
                                 (GetChrType(victim.type).flags & kTypeDoubleExp) != 0);
    const int cap = GetLevelCap();
    // A killer at the level cap gains nothing, but its squad mates still share.
    if (killer->level < cap) AddExp(*killer, m);
    // The share t is a tenth of m, so m below 10 gives mates nothing.
    const int t = m / 10;
    if (t <= 0) return;
    const CPlaNode* squad = LiveNodeAt(killer->node);
    if (!squad) return;
    const int k = killer->level;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* mate = LiveUnitAt(squad->children[i]);
        if (!mate || mate == killer || !ChrIsActive(mate) || mate->level >= cap) continue;
        const int l = mate->level;
        int gain;
        // Worked: killer level 20 and mate 10 (gap 10) gives 5t; mate 3 (gap 17) gives 7t; killer
        // 10 and mate 14 gives t / 4; mates from 4 below to 2 above get t.
        if (l + 4 < k)
            gain = (k - l > 15) ? t * 7 : t * std::min(7, (k - l) / 2);
        else if (k + 2 < l)
            gain = t / (l - k);
        else
            gain = t;
        AddExp(*mate, gain);
    }
}

void ReviveDownedUnits() {
    for (int i = 1; i < kChrSlots; ++i) {
        CChr& c = gameState.chrTable[i];
        // Slot 0, empty slots (index 0) and enemies are skipped. Only units below 1 hp whose
        // hitTimer is still running come back.
        if (c.index == 0 || (c.flags & kChrEnemy) || c.hp >= 1 || c.hitTimer == 0) continue;
        // hp becomes 1, or maxHp when that is smaller.
        c.hp = static_cast<int16_t>(std::min<int>(1, c.maxHp));
        c.hitTimer = 0;
        c.lastDamage = 0;
        c.attackTarget = 0;
        c.blast = 0;
        c.dotTicks = c.dotCountdown = c.dotDamage = 0;
    }
}

void AssignStatSlots(int* counter, int squad) {
    // The counter runs on across calls, so successive squads get consecutive slots. A null counter
    // or a dead squad does nothing.
    const CPlaNode* n = LiveNodeAt(squad);
    if (!n || !counter) return;
    for (int i = 0; i < kNodeMaxChildren; ++i) {
        CChr* c = LiveUnitAt(n->children[i]);
        // Heroes keep whatever slot they already have.
        if (!c || ChrIsHero(*c)) continue;
        // Past the last slot a member keeps no statistics rather than sharing someone's.
        if (*counter >= kDamageStatSlots) {
            c->statsSlot = kNoStatsSlot;
            continue;
        }
        c->statsSlot = static_cast<uint8_t>((*counter)++);
    }
}

void DigCrater(int x, int y, int rx, int ry, int sprite) {
    // Needs a height map and both radii positive.
    if (!terrain.Heights() || rx <= 0 || ry <= 0) return;
    // The ground sinks 1 pixel deeper for every pixel toward the middle of each row of the
    // ellipse, never below 1, and the holes stay as they are.
    TerrainSpanJob job;
    job.stampTerrain = &terrain;
    job.stampStep = -1;
    job.stampPeriod = 0;
    // minHeight is lowered to 1 only for this walk, so the sinking floor stops at 1; the old floor
    // is restored after.
    const int16_t keptMin = terrain.minHeight;
    terrain.minHeight = 1;
    WalkTerrainEllipse(job, x, y, rx, ry, AddHeightSpanPair);
    terrain.minHeight = keptMin;
    if (terrain.ColourMap()) {
        // The dug rows take the ground colours of their new heights, as the map's relief colours
        // them, then the crater's floor, one pixel inside its rim, is darkened toward the colour
        // of turned earth.
        if (terrain.colourTable.pixels) WalkTerrainEllipse(job, x, y, rx, ry, ColourTerrainSpanPair);
        auto maps = terrain.WriteMaps();
        const SurfaceView map = maps.ColourView();
        // The map's clip rectangle is cut to the map's bounds; an empty result skips the
        // darkening.
        const int left = std::max(terrain.clipRect.x, 0), top = std::max(terrain.clipRect.y, 0);
        const int right = std::min(terrain.clipRect.x + terrain.clipRect.width, terrain.width);
        const int bottom = std::min(terrain.clipRect.y + terrain.clipRect.height, terrain.height);
        if (left < right && top < bottom) {
            const SurfaceView clip{nullptr, left, top, right - left, bottom - top, 0};
            SpanState blend;
            blend.r = kCraterRed;
            blend.g = kCraterGreen;
            blend.b = kCraterBlue;
            blend.weight = kCraterGroundWeight;
            FillEllipseSpans(map, clip, x, y, rx - 1, ry - 1, BlendSpanPair, blend);
        }
        // The sprite index is checked against the frame count, and a negative index draws none.
        // Sprites are drawn additively at x - 104, y - 104, as the stains are.
        if (sprite >= 0 && sprite < dgImage.FrameCount()) dgImage.DrawAdd(map, map, x - 104, y - 104, sprite);
    }
    // Objects standing in the cells the crater covers settle onto the new ground.
    const int cx0 = std::max(0, x - rx - 1) / kFieldCellPixels, cx1 = std::max(0, x + rx) / kFieldCellPixels;
    const int cy0 = std::max(0, y - ry - 1) / kFieldCellPixels, cy1 = std::max(0, y + ry) / kFieldCellPixels;
    // Slot 0 is skipped and the count is held within 1..kFieldObjectSlots.
    const int objects = std::clamp<int>(fieldState.objectCount, 1, kFieldObjectSlots);
    for (int i = 1; i < objects; ++i) {
        FieldObject& o = fieldObjects[i];
        if (o.type == 0 || o.cellX < cx0 || o.cellX > cx1 || o.cellY < cy0 || o.cellY > cy1) continue;
        const int ox = static_cast<int>(o.x), oy = static_cast<int>(o.y);
        if (ox < 0 || oy < 0 || ox >= terrain.width || oy >= terrain.height) continue;
        const int h = terrain.HeightAt(ox, oy);
        // Stored as h / 6 capped at 254, or 255 for a negative height: 600 gives 100, and 2000
        // gives 254.
        o.height = h < 0 ? 255 : static_cast<uint8_t>(std::min(h / 6, 254));
    }
}

void PaintKillStain(const CChr& monster, const CChr* killer) {
    // Needs a colour map and more than 13 frames, since sprites 11 to 13 are drawn.
    if (!terrain.ColourMap() || dgImage.FrameCount() <= 13) return;
    auto maps = terrain.WriteMaps();
    const SurfaceView map = maps.ColourView();
    const int x = static_cast<int>(monster.x), y = static_cast<int>(monster.y);
    // Every draw is taken on its own line: the order of a call's arguments is the compiler's to
    // choose, and the stain must not change with it. This is the order the stains have always
    // been painted in: the tint from blue to red, then the sprite.
    const int tintB = RandRange(10, 30), tintG = RandRange(10, 30), tintR = RandRange(10, 30);
    const int sprite = RandRange(11, 13);
    dgImage.DrawAddBias(map, map, x - 104, y - 104, sprite, tintR, tintG, tintB);
    const int size = GetChrType(monster.type).sizeClass + ((monster.flags & kChrLarge) ? 1 : 0);
    // The trail runs along the killer's facing, else at a random angle from 0 to 6.27.
    float drift = killer ? killer->angle : static_cast<float>(RandBelow(628)) / 100.0f;
    float px = static_cast<float>(x), py = static_cast<float>(y);
    // Example: size 1 gives 4 bursts of 2 splats. Each burst lies 6 to 8 pixels further along the
    // drift, with up to 3 pixels of jitter, and has its own tint.
    for (int burst = 0; burst < size + 3; ++burst) {
        const int r = RandRange(10, 30), g = RandRange(10, 30), b = RandRange(10, 30);
        const float step = static_cast<float>(RandRange(6, 8));
        px += std::cos(drift) * step + static_cast<float>(RandRange(-3, 3));
        py += std::sin(drift) * step + static_cast<float>(RandRange(-3, 3));
        for (int s = 0; s < size + 1; ++s) {
            // The splat's sprite, then its jitter down and across.
            const int splat = RandRange(11, 13);
            const int jitterY = RandRange(-4, 4);
            const int jitterX = RandRange(-4, 4);
            dgImage.DrawAddBias(map, map, static_cast<int>(px) + jitterX - 104,
                                static_cast<int>(py) + jitterY - 104, splat, r, g, b);
        }
        // Without a killer, the direction is re-rolled each burst so the trail wanders; with one,
        // it runs straight.
        if (!killer) drift = static_cast<float>(RandBelow(628)) / 100.0f;
    }
}

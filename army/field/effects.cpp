/*
 * Keeps the field's short-lived effects in effectPool, with gameState.effectCount as the
 * high-water mark: AllocEffect reuses the lowest free entry below it or grows it, and EndEffect
 * shrinks it past free entries at the top. Spawners fill an entry with a point stored 64 pixels up
 * and left, and shots and thrown objects also record their owner's slot and id. UpdateEffects ages
 * each live entry, moves the moving ones along their start-to-target line and delivers hits
 * through FindUnitsInRect, ExchangeBlows or Explode. DrawEffects then draws each live entry by its
 * draw mode and animation style.
 */
#include "army/field/effects.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "army/field/combat.h"
#include "army/field/field_state.h"
#include "army/field/unit_movement.h"
#include "army/game_tables.h"
#include "army/terrain/field_grid.h"
#include "army/terrain/terrain.h"
#include "engine/app/image_globals.h"
#include "engine/app/random.h"
#include "engine/render/geometry.h"
#include "engine/render/screen_image.h"

// Entries at or above gameState.effectCount are never updated or drawn; below it, life 0 marks a
// free entry.
FieldEffect effectPool[kEffectPoolSize];

namespace {

constexpr int kOffset = 64; // from a point to the top-left of its 128 by 128 frame
// EffectStyleOffset returns this past the end of a style's list, and DrawEffects then skips the
// entry; every table value lies in 0..12, so it never collides with one.
constexpr int kPastEnd = -128;

// Picture offsets by age: a style-1 effect at age 5 draws frame type + 4, and from age 19 on it
// gets kPastEnd.
constexpr int8_t kStyle1[] = {0, 1, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 10, 11, 12};
constexpr int8_t kStyle2[] = {0, 2, 1, 2, 1, 3, 4, 5, 6, 7};
constexpr int8_t kStyle3[] = {0, 1, 2, 3, 2, 3, 4, 5, 6, 7};

// SpawnEffect picks a style by these three types; every other type gets style 0, whose offset is
// the age itself.
constexpr int kTypeStyle1 = 328;
constexpr int kTypeStyle2 = 216;
constexpr int kTypeStyle3 = 224;

constexpr int kHitFlashPlayer = 508;
constexpr int kHitFlashEnemy = 498;
constexpr int kRecoverySparkle = 602;
// SpawnProjectile adds a direction of 0..35 plus 36 per side number, so a side-0 shot uses frames
// 24..59.
constexpr int kShotFrames = 24; // 36 directions per side
constexpr int kExplosion = 108;
constexpr int kSmallExplosion = 96;
constexpr uint32_t kExplosionSoundBit = 0x8000;
constexpr int kWarpEffect = 614;

// Clamps before narrowing, so a far position saturates at -32768 or 32767 instead of wrapping.
inline int16_t ToI16(int v) {
    return static_cast<int16_t>(
        std::clamp(v, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max())));
}
inline int FloorDiv16(int v) {
    return v >> 4; // arithmetic shift: floor for negative positions too
}

// The owner of a shot or thrown object while its slot still holds the unit that let it go.
CChr* LiveOwner(const FieldEffect& e) {
    CChr* owner = LiveUnitAt(e.owner);
    // Comparing the ids makes a slot that was freed and then taken by another unit since the shot
    // yield nullptr.
    return owner && owner->id == e.ownerId ? owner : nullptr;
}

// Ends entry i; the count shrinks past every free entry at its top.
void EndEffect(int i) {
    effectPool[i].life = 0;
    // Only ending the top entry shrinks the count. For example, with count 5 and entries 2 and 3
    // already free, ending 4 leaves count 2; ending a lower entry leaves a hole that AllocEffect
    // reuses.
    if (i == gameState.effectCount - 1) {
        int n = i;
        while (n > 0 && effectPool[n - 1].life == 0)
            --n;
        gameState.effectCount = n;
    }
}

// A thrown object bursts: the owner's battle fourth stat gives the damage of an area attack.
void Explode(int i) {
    // Copied before EndEffect, because the SpawnEffect call below may hand this same freed slot
    // out again.
    const FieldEffect e = effectPool[i];
    EndEffect(i);
    CChr* owner = LiveOwner(e);
    // A negative stat counts as 0, and so does a missing owner: then no damage is dealt and only
    // the small explosion is drawn.
    const int p = owner ? std::max<int>(owner->batFourth, 0) : 0;
    if (owner) {
        // For example, p 10 adds a RandRange(0, 6) draw to 10.
        const int damage = p + RandRange(0, p / 2 + 1);
        QueueSoundIfVisible(*owner, kExplosionSoundBit, 0);
        AreaAttack(owner->index, static_cast<float>(e.x + kOffset), static_cast<float>(e.y + kOffset),
                   p > 0 ? 20 : 8, damage, 0, ChrSide(*owner), true);
    }
    // The picture sits 2 pixels below the burst point and is spawned whether or not an owner
    // remains.
    SpawnEffect(static_cast<float>(e.x + kOffset), static_cast<float>(e.y + kOffset + 2),
                p > 0 ? kExplosion : kSmallExplosion, kEffectDrawAdd, 12, 100, 100, 100, false);
}

// Only the add-bias and multiply modes use the entry's own r, g, b; mode 4 always uses a fixed
// blue tint.
void DrawInMode(const SurfaceView& target, int x, int y, int frame, int mode, const FieldEffect& e) {
    switch (mode) {
    case kEffectDrawAdd:
        effectImage.DrawAdd(target, fieldView, x, y, frame);
        break;
    case kEffectDrawAlpha:
        effectImage.DrawAlpha(target, fieldView, x, y, frame, 0.8f);
        break;
    case kEffectDrawAddBias:
        effectImage.DrawAddBias(target, fieldView, x, y, frame, e.r, e.g, e.b);
        break;
    case kEffectDrawMultiply:
        DrawEffectMultiply(effectImage, target, fieldView, x, y, frame, e.r, e.g, e.b);
        break;
    case kEffectDrawBlueBias:
        effectImage.DrawAddBias(target, fieldView, x, y, frame, -15, -5, 60);
        break;
    default:
        break; // 5-7 draw nothing
    }
}

} // namespace

// Style 0 has no list and never runs out. For styles 1-3, any age outside the table, including a
// negative one, gives kPastEnd, and so does an unknown style.
int EffectStyleOffset(int style, int age) {
    const int8_t* table = nullptr;
    int n = 0;
    switch (style) {
    case 0:
        return age;
    case 1:
        table = kStyle1, n = int(std::size(kStyle1));
        break;
    case 2:
        table = kStyle2, n = int(std::size(kStyle2));
        break;
    case 3:
        table = kStyle3, n = int(std::size(kStyle3));
        break;
    default:
        return kPastEnd;
    }
    return age >= 0 && age < n ? table[age] : kPastEnd;
}

int AllocEffect() {
    int& count = gameState.effectCount;
    // Resetting an out-of-range count keeps the loop below from reading past the pool.
    if (count < 0 || count > kEffectPoolSize) count = 0; // a damaged save's count
    // The lowest free entry is reused first, which keeps the live range packed.
    for (int i = 0; i < count; ++i)
        if (effectPool[i].life == 0) return i;
    if (count + 1 > kEffectPoolSize) {
        count = 0;
        return -1;
    }
    return count++;
}

int SpawnEffect(float x, float y, int type, int mode, int life, int r, int g, int b, bool unique) {
    // A NaN or infinite point spawns nothing. Finite points are clamped to ±40000 so that the cast
    // to int is defined.
    if (!std::isfinite(x) || !std::isfinite(y)) return -1;
    const int ix = static_cast<int>(std::clamp(x, -40000.f, 40000.f));
    const int iy = static_cast<int>(std::clamp(y, -40000.f, 40000.f));
    if (unique) {
        for (int i = 0; i < gameState.effectCount; ++i) {
            const FieldEffect& e = effectPool[i];
            // The stored position plus 64 is the same truncated point this spawn would store,
            // unless ToI16 clamped it.
            if (e.life != 0 && e.type == type && e.x + kOffset == ix && e.y + kOffset == iy) return -1;
        }
    }
    const int slot = AllocEffect();
    if (slot < 0) return -1;
    FieldEffect& e = effectPool[slot];
    // The bits in kEffectKeptBits carry over from the slot's previous occupant, while the moving
    // and hit bits are cleared.
    const uint8_t kept = e.flags & kEffectKeptBits;
    e.owner = 0;
    e.ownerId = 0;
    // For example, type 216 gets style 2.
    e.style = type == kTypeStyle2 ? 2 : type == kTypeStyle3 ? 3 : type == kTypeStyle1 ? 1 : 0;
    e.type = static_cast<uint16_t>(type);
    e.x = ToI16(ix - kOffset);
    e.y = ToI16(iy - kOffset);
    e.startX = e.x;
    e.startY = e.y;
    e.targetX = e.x;
    e.targetY = e.y;
    e.age = 0;
    e.speed = 0;
    // Life is stored in 8 bits, so it must lie in 1..255 for the entry to count as live.
    e.life = static_cast<uint8_t>(life);
    e.r = static_cast<uint8_t>(r);
    e.g = static_cast<uint8_t>(g);
    e.b = static_cast<uint8_t>(b);
    // Only the low three bits of mode are stored, so mode 9 is stored as 1.
    e.flags = static_cast<uint8_t>(((mode & 7) << kEffectModeShift) | kept);
    return slot;
}

int SpawnEffectAtUnit(const CChr& unit, int type, int mode, int life, int dx, int dy, int r, int g, int b,
                      bool unique) {
    // The lift raises the point to the unit's drawn feet rather than its ground position.
    const int h = GetTerrainLift(unit.x, unit.y);
    return SpawnEffect(unit.x + static_cast<float>(dx),
                       unit.y - static_cast<float>(h) + static_cast<float>(dy), type, mode, life, r, g, b,
                       unique);
}

int SpawnEffectAtCell(int cx, int cy, int type) {
    const float x = static_cast<float>(cx * kFieldCellPixels + 8);
    const float y = static_cast<float>(cy * kFieldCellPixels + 8);
    return SpawnEffect(x, y - static_cast<float>(GetTerrainLift(x, y)), type, kEffectDrawAdd, 12, 100, 100,
                       100, false);
}

void ChrSpawnHitEffect(const CChr& unit) {
    // Side 0 gets one flash picture and every other side gets the other.
    SpawnEffectAtUnit(unit, ChrSide(unit) == 0 ? kHitFlashPlayer : kHitFlashEnemy, kEffectDrawAdd, 10, 0, -10,
                      100, 100, 100, false);
}

void ChrSpawnRecoveryEffect(const CChr& unit) {
    SpawnEffectAtUnit(unit, kRecoverySparkle, kEffectDrawAdd, 12, 0, -6, 100, 100, 100, false);
}

void SpawnProjectile(CChr& shooter, const CChr& target) {
    if (target.hp <= 0 || (target.flags & kChrDeployed) == 0) return;
    const int hs = GetTerrainLift(shooter.x, shooter.y);
    const int ht = GetTerrainLift(target.x, target.y);
    // The aim runs from 15 pixels above the shooter's lifted feet to the target's lifted feet. The
    // shooter turns before any slot is taken, so it turns even when the pool is full.
    const float a = AngleBetween(shooter.x, shooter.y - static_cast<float>(hs) - 15.f, target.x,
                                 target.y - static_cast<float>(ht));
    shooter.angle = a;
    shooter.octant = static_cast<uint8_t>(AngleToOctant(a));
    // The type's two range factors: pixels per tick and ticks of flight (reach = their product).
    const ChrTypeRow& row = GetChrType(shooter.type);
    const int speed = row.rangeA;
    const int life = row.rangeB;
    const int slot = AllocEffect();
    if (slot < 0) return;
    // The angle is split into 36 sectors of π/18, shifted by a quarter turn and half a sector. For
    // example, a = 0 gives floor(9.5) = 9.
    const int d = static_cast<int>(std::floor((a + kPi / 2 + kPi / 36) / (kPi / 18))) % 36;
    FieldEffect& e = effectPool[slot];
    e.owner = shooter.index;
    e.ownerId = shooter.id;
    // For example, sector 9 on side 0 gives frame 33.
    e.type = static_cast<uint16_t>(kShotFrames + d + 36 * ChrSide(shooter));
    e.style = 0;
    // The shot starts one tick's travel (speed pixels) out from the shooter. Its y is lifted by hs
    // and by 79 − 64 = 15 more pixels, matching the aim point.
    e.x = ToI16(static_cast<int>(shooter.x + std::cos(a) * static_cast<float>(speed)) - kOffset);
    e.y = ToI16(static_cast<int>(shooter.y + std::sin(a) * static_cast<float>(speed)) - hs - 79);
    e.startX = e.x;
    e.startY = e.y;
    // The target point is the target's lifted feet, stored with the same 64-pixel offset.
    e.targetX = ToI16(static_cast<int>(target.x) - kOffset);
    e.targetY = ToI16(static_cast<int>(target.y) - ht - kOffset);
    e.speed = static_cast<uint8_t>(speed);
    e.life = static_cast<uint8_t>(life);
    e.age = 0;
    e.r = e.g = e.b = 0;
    // The flags are set whole, so mode 0 is used and nothing is kept from the slot's previous use.
    e.flags = kEffectMoving | kEffectHits | kEffectShot;
}

void ChrThrowObject(CChr& unit, float tx, float ty, int speed, int life, int type) {
    // The throw state below is set even when the pool is full and nothing is thrown.
    const int slot = AllocEffect();
    if (slot >= 0) {
        const int h = GetTerrainLift(unit.x, unit.y);
        FieldEffect& e = effectPool[slot];
        e.owner = unit.index;
        e.ownerId = unit.id;
        e.type = static_cast<uint16_t>(type);
        e.style = 0;
        e.x = ToI16(static_cast<int>(unit.x) - kOffset);
        // The object is released 74 − 64 = 10 pixels above the lifted feet, or 6 more for a flying
        // unit.
        e.y = ToI16(static_cast<int>(unit.y) - h - 74 - ((unit.flags & kChrFlying) ? 6 : 0));
        e.startX = e.x;
        e.startY = e.y;
        e.targetX = ToI16(static_cast<int>(tx) - kOffset);
        e.targetY = ToI16(static_cast<int>(ty) - GetTerrainLift(tx, ty) - kOffset);
        e.speed = static_cast<uint8_t>(speed);
        e.life = static_cast<uint8_t>(life);
        e.age = 0;
        // Every kept bit except the shot bit survives, so the entry bursts as a thrown object
        // instead of striking as a shot; the mode bits drop to 0.
        e.flags =
            static_cast<uint8_t>((e.flags & (kEffectKeptBits & ~kEffectShot)) | kEffectMoving | kEffectHits);
    }
    unit.flags |= kChrAttackPhaseMask;
    unit.routeLeft = 0;
    unit.actionDelay = 20;
    unit.attackRecovery = 30;
    unit.rangedCooldown = 50;
    unit.speed = 0;
}

void UpdateEffects() {
    // The count is reread on each pass, so ending the top entry also ends the loop sooner.
    for (int i = 0; i < gameState.effectCount; ++i) {
        FieldEffect& e = effectPool[i];
        if (e.life == 0) continue;
        const int px = e.x + kOffset, py = e.y + kOffset;
        // An effect whose point lies off the field grid ends before it does anything.
        if (!IsFieldCell(FloorDiv16(px), FloorDiv16(py))) {
            EndEffect(i);
            continue;
        }
        if (e.flags & kEffectHits) {
            const bool shot = (e.flags & kEffectShot) != 0;
            // Life 1 is tested before the hit search, so a projectile on its last tick never
            // strikes anything within reach.
            if (e.life == 1) {
                // The end of the range: a shot just falls, a thrown object bursts where it is.
                if (shot)
                    EndEffect(i);
                else
                    Explode(i);
                continue;
            }
            const CChr* owner = LiveUnitAt(e.owner);
            // A projectile with no live owner still hits; it is treated as side 1 and so finds
            // units of any other side.
            const int side = owner ? ChrSide(*owner) : 1;
            // Room for one: at most one unit is struck per tick.
            uint16_t found[1];
            if (FindUnitsInRect(px, py, IsVersusBattle() ? 12 : 8, side, found, 1) > 0) {
                if (shot) {
                    // The owner is read before the entry ends. A shot whose owner died, or whose
                    // slot was reused, ends without a blow.
                    CChr* live = LiveOwner(e);
                    EndEffect(i);
                    if (live) ExchangeBlows(*live, found[0], true);
                } else {
                    Explode(i);
                }
                continue;
            }
        }
        --e.life;
        // Age stops at 255, so a long effect never wraps back to the start of its animation.
        if (e.age < 255) ++e.age;
        if (e.flags & kEffectMoving) {
            // Worked out in 32 bits: speed x age passes what the positions can hold, and an
            // effect that leaves the field ends there.
            const float a = AngleBetween(e.startX, e.startY, e.targetX, e.targetY);
            const float dist = static_cast<float>(e.speed) * static_cast<float>(e.age);
            // The position is recomputed from the start each tick rather than stepped, so rounding
            // never builds up. For example, speed 4 at age 10 puts it 40 pixels along.
            const int nx = e.startX + static_cast<int>(std::cos(a) * dist);
            const int ny = e.startY + static_cast<int>(std::sin(a) * dist);
            if (!IsFieldCell(FloorDiv16(nx + kOffset), FloorDiv16(ny + kOffset))) {
                EndEffect(i);
                continue;
            }
            e.x = static_cast<int16_t>(nx);
            e.y = static_cast<int16_t>(ny);
        }
        // The life ran out this tick; EndEffect lets the count shrink.
        if (e.life == 0) EndEffect(i);
    }
}

void DrawEffects(const SurfaceView& target) {
    // Stored positions are already a frame's top-left, so only the view origin and camera shift
    // remain.
    const int ox = kFieldViewX - fieldCamera.x, oy = kFieldViewY - fieldCamera.y;
    for (int i = 0; i < gameState.effectCount; ++i) {
        const FieldEffect& e = effectPool[i];
        if (e.life == 0) continue;
        const int mode = (e.flags & kEffectModeMask) >> kEffectModeShift;
        const int sx = e.x + ox, sy = e.y + oy;
        if (e.flags & kEffectMoving) {
            if (e.flags & kEffectShot) {
                // A shot's type already holds its direction frame, so it is drawn with no mode and
                // no animation.
                effectImage.Draw(target, fieldView, sx, sy, e.type);
                continue;
            }
            const float a = AngleBetween(e.startX, e.startY, e.targetX, e.targetY);
            const float c = std::cos(a), s = std::sin(a);
            const float travelled = static_cast<float>(e.speed) * static_cast<float>(e.age);
            // The trail is five multiplied pictures at travelled −10, −7, −4, −1 and +2 pixels,
            // each one step further along the 4-frame cycle.
            for (int t = 0; t < 5; ++t) {
                const float d = travelled - 10.f + 3.f * static_cast<float>(t);
                DrawEffectMultiply(effectImage, target, fieldView, e.startX + ox + static_cast<int>(c * d),
                                   e.startY + oy + static_cast<int>(s * d), e.type + (e.age + t) % 4, 110,
                                   110, 110);
            }
            DrawInMode(target, sx, sy, e.type + e.age % 4, mode, e);
            continue;
        }
        const int offset = EffectStyleOffset(e.style, e.age);
        if (offset == kPastEnd) continue; // past its animation: nothing left to show
        DrawInMode(target, sx, sy, e.type + offset, mode, e);
    }
}

int FindUnitsInRect(int x, int y, int half, int side, uint16_t* out, int cap) {
    // A negative half, or no room in out, gives 0 without writing.
    if (half < 0 || cap <= 0) return 0;
    // The square is 2 x half pixels wide: its last column and row are x + half - 1 and
    // y + half - 1, so it reaches as far every way round a cell's centre.
    const int x0 = std::max(x - half, 16), y0 = std::max(y - half, 16);
    // Clamping to 16..kFieldPixels − 17 leaves out a 16-pixel border on each side and keeps the
    // cell loop on the grid.
    const int x1 = std::min(x + half - 1, kFieldPixels - 17), y1 = std::min(y + half - 1, kFieldPixels - 17);
    if (x0 > x1 || y0 > y1) return 0;
    int n = 0;
    for (int cy = y0 >> 4; cy <= y1 >> 4; ++cy) {
        for (int cx = x0 >> 4; cx <= x1 >> 4; ++cx) {
            // Each cell names one unit, and cells are scanned row by row from the top.
            const CChr* u = LiveUnitAt(FieldCellAt(cx, cy).unit);
            if (!u || u->hp <= 0 || ChrSide(*u) == side) continue;
            // The cell scan can admit a unit standing far from the point. This drops any unit more
            // than half + 8 pixels off on either axis, which is 16 pixels for half 8.
            if (std::fabs(u->x - static_cast<float>(x)) > static_cast<float>(half + 8) ||
                std::fabs(u->y - static_cast<float>(y)) > static_cast<float>(half + 8))
                continue;
            out[n++] = u->index;
            // Stopping at cap means out is never overrun.
            if (n == cap) return n;
        }
    }
    return n;
}

namespace {

// The unit lies in the field window grown by 64 pixels to the left and top.
bool InFieldWindow(const CChr& unit) {
    const float dx = unit.x - static_cast<float>(fieldCamera.x);
    const float dy = unit.y - static_cast<float>(fieldCamera.y);
    // Measured from the camera, the window spans −64..635 across and −64..455 down.
    return dx >= -64.f && dx < 636.f && dy >= -64.f && dy < 456.f;
}

} // namespace

int QueueSoundIfVisible(const CChr& unit, uint32_t bits0, uint32_t bits1) {
    if (!InFieldWindow(unit)) return 0;
    // The bits are OR-ed in, so requests from one frame merge.
    soundRequests[0] |= bits0;
    soundRequests[1] |= bits1;
    return 1;
}

bool UnitOnScreen(int index) {
    const CChr* u = LiveUnitAt(index);
    return u && InFieldWindow(*u);
}

int UnitsOfSideInRect(int side, float x, float y, int half, uint16_t* out, int cap) {
    if (!std::isfinite(x) || !std::isfinite(y)) return 0;
    // 1 − (side & 1) names the opposing side, so the search skips that side and returns units of
    // `side`. For example, side 0 passes 1.
    return FindUnitsInRect(static_cast<int>(x), static_cast<int>(y), half, 1 - (side & 1), out, cap);
}

// A slot without a live unit does nothing.
void UnitEffect(int effect, int index, int param) {
    const CChr* u = LiveUnitAt(index);
    if (!u) return;
    switch (effect) {
    case kEffectRecovery:
        ChrSpawnRecoveryEffect(*u);
        return;
    case kEffectSlayer:
        ChrSpawnSlayEffect(*u);
        return;
    case kEffectCritical:
        ChrSpawnCriticalEffect(*u);
        return;
    case kEffectBlast:
        ChrSpawnBlastEffect(*u);
        return;
    case kEffectStatusIcon:
        ChrSpawnStatusEffect(*u, param);
        return;
    case kEffectPowerUp:
        // One glow a spot: a squad buff switched on by several members lights each member once.
        SpawnEffectAtUnit(*u, effect, kEffectDrawAdd, 12, 0, -20, 100, 100, 100, true);
        return;
    case kEffectGodSlayer:
        SpawnEffectAtUnit(*u, effect, kEffectDrawAdd, 12, -36, -72, 100, 100, 100, false);
        return;
    case kEffectDispel:
        SpawnEffectAtUnit(*u, effect, kEffectDrawAddBias, 12, 0, 0, 80, 60, 40, false);
        return;
    case kEffectDarkBlast:
        // A non-zero param picks the blue tint.
        SpawnEffectAtUnit(*u, effect, param ? kEffectDrawBlueBias : kEffectDrawAdd, 12, 0, 0, 100, 100, 100,
                          false);
        return;
    case kEffectHellWraith:
        SpawnEffectAtUnit(*u, effect, param ? kEffectDrawAlpha : kEffectDrawAdd, 12, 0, 0, 100, 100, 100,
                          false);
        return;
    case kWarpEffect:
        SpawnEffectAtUnit(*u, effect, kEffectDrawAdd, 12, 0, -6, 100, 100, 100, false);
        return;
    default:
        // Types above 5 with no case of their own spawn as plain add-mode effects at the feet; 0
        // and negative types spawn nothing.
        if (effect > kEffectStatusIcon)
            SpawnEffectAtUnit(*u, effect, kEffectDrawAdd, 12, 0, 0, 100, 100, 100, false);
        return;
    }
}

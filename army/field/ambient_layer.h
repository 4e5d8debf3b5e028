// The drifting motes of light over the battle field, the hub and the area map: a pool of small
// particles carried by a coarse grid of wind vectors, whose glow is gathered into a per-pixel
// light map that brightens the picture under it.
//
// Positions are in thirtieths of a pixel; a wind cell covers 8 by 8 pixels. The layer's pixel
// (0, 0) is the common origin of the light map, the wind grid and the particles.
//
// The layer draws every random number from a generator of its own, so the thread that updates
// it on the battle field never shares a generator with the main thread.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/render/bright_rows.h"
#include "engine/render/surface_view.h"

struct AmbientParticle {
    uint8_t age;   // 0 free; counts up per update, freed by the update that finds it above 68
    uint8_t light; // brightness, also how strongly the wind pushes it
    int16_t x;     // 1/30 px
    int16_t y;
    int8_t dx; // 1/30 px per update
    int8_t dy;
};
static_assert(sizeof(AmbientParticle) == 8);

struct AmbientRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

class CAmbientLayer {
  public:
    static constexpr int kUnitsPerPixel = 30;
    static constexpr int kCellPixels = 8;
    static constexpr int kUnitsPerCell = kUnitsPerPixel * kCellPixels; // 240
    static constexpr int kEdgeUnits = 30; // particles keep this far inside the layer
    static constexpr int kMaxLight = 60;
    static constexpr uint8_t kMaxAge = 68;
    // Positions are i16, so a layer may be at most this wide or high.
    static constexpr int kMaxPixels = 32767 / kUnitsPerPixel - kCellPixels;

    CAmbientLayer() = default;
    ~CAmbientLayer();
    CAmbientLayer(const CAmbientLayer&) = delete;
    CAmbientLayer& operator=(const CAmbientLayer&) = delete;

    // Light map of width x height, every byte 0; bounds, anchor (0, 0); a wind grid of width / 8
    // by height / 8 cells (zeroed when it grows); base wind 0. 0, or -1 when memory runs out or
    // the size cannot be held (the layer is then left without a light map).
    int Resize(int width, int height);
    // Reserves the particle pool to `bytes` when it is smaller, and empties it. 0 / -1.
    int ReservePool(uint32_t bytes);
    // Starts the layer's generator afresh.
    void Seed(uint32_t w) { SeedRand(rand, w); }

    void RandomizeWind(int x, int y);
    void JitterWind(int x, int y, int start);
    // Pushes the eight cells around the layer point (x, y) outward by `strength`.
    void StirWindAt(int x, int y, int strength);

    void SpawnParticle(AmbientParticle& tmpl);
    void SpawnInRect(int count, AmbientRect rect, AmbientParticle& tmpl);
    void UpdateParticles(int start, int step);
    void AccumulateLight();
    // Every light byte lowered by `amount`, not below 0.
    void DecayLight(int amount);
    // Brightens the view's pixels under the light map placed with its corner at (x, y), inside
    // the clip rectangle.
    void Draw(const SurfaceView& view, const SurfaceView& clip, int x, int y) const;
    // Follows the camera. 1 when the content was shifted, else 0.
    int Scroll(int cameraX, int cameraY, int32_t* offsetX, int32_t* offsetY, int* shiftX, int* shiftY);

    int Capacity() const { return static_cast<int>(particles.size / sizeof(AmbientParticle)); }
    AmbientParticle* Particles() { return reinterpret_cast<AmbientParticle*>(particles.data); }
    const AmbientParticle* Particles() const {
        return reinterpret_cast<const AmbientParticle*>(particles.data);
    }
    int8_t* Wind(int cx, int cy) { return reinterpret_cast<int8_t*>(wind.data) + 2 * (cy * windWidth + cx); }
    int Width() const { return lightMap.width; }
    int Height() const { return lightMap.height; }
    uint8_t LightAt(int x, int y) const {
        const uint8_t b = lightMap.buffer.data[y * lightMap.width + x];
        return b > lightBase_ ? static_cast<uint8_t>(b - lightBase_) : 0;
    }
    // Sets one light level by hand (the layer's own passes are the usual writers).
    void SetLight(int x, int y, uint8_t level);
    // Frees the light map; Resize brings it back.
    void ReleaseLightMap();
    // Whether light-map row y may hold light in its span of kLitSpan pixels number s: a span
    // whose bit is clear holds only zeros. Every pass that writes the map keeps the bits, and a
    // span's bit clears with the decay that takes its last light.
    bool MayBeLit(int y, int s) const { return (litSpans_[static_cast<size_t>(y)] >> s) & 1; }

    static constexpr int kLitSpan = kLevelSpan; // pixels of a light-map row behind one bit
    static constexpr int kRowSpans = 64;        // span slots kept per light-map row

    CBuffer particles;
    CBuffer wind;
    int32_t particleCount = 0;
    uint16_t windWidth = 0;
    uint16_t windHeight = 0;
    int8_t baseWindX = 0;
    int8_t baseWindY = 0;
    int8_t gustX = 24;
    int8_t gustY = 17;
    AmbientRect bounds;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
    RandState rand;

  private:
    int TakeSlot();
    int Range(int a, int b) { return RandRangeOf(rand, a, b); }
    uint32_t Word() { return RandNext(rand); }
    int LimitX() const { return windWidth * kUnitsPerCell - kEdgeUnits; }
    int LimitY() const { return windHeight * kUnitsPerCell - kEdgeUnits; }
    void AddLight(int x, int y, int amount);
    // The bits of the spans from pixel x0 to pixel x1 (both inside the row).
    static uint64_t SpanBits(int x0, int x1) {
        const int s0 = x0 / kLitSpan, s1 = x1 / kLitSpan;
        return (~uint64_t{0} >> (63 - s1)) & (~uint64_t{0} << s0);
    }
    // Every span's top and every row's span bits worked out again from the stored bytes.
    void RecountLitSpans();
    // The base taken out of every stored byte (none below 0); the base is then 0.
    void SettleBase();
    // One addition to a stored byte of span `top`, held at the top level.
    void AddStored(uint8_t& b, uint8_t& top, int amount) const {
        const int v = std::min(std::max<int>(b, lightBase_) + amount, lightBase_ + kMaxLight);
        b = static_cast<uint8_t>(v);
        top = std::max(top, b);
    }

    // The light map and its span bits change together, so both stay behind the layer's methods.
    //
    // The map's bytes hold each level plus lightBase_ (a byte at or below the base is dark): the
    // decay every frame lowers all levels alike, so it raises the base instead of rewriting the
    // map, and the bytes are brought down only when the base would leave no room for the top
    // level above it.
    CByteMap lightMap;
    uint8_t lightBase_ = 0;
    static constexpr int kMaxBase = 255 - kMaxLight;
    std::vector<uint64_t> litSpans_; // per row, a bit per span holding a level above the base
    std::vector<uint8_t> spanTops_;  // per row, kRowSpans bytes: each span's highest stored byte
};
static_assert(CAmbientLayer::kMaxPixels < 64 * CAmbientLayer::kLitSpan, "a row's spans fit one word");

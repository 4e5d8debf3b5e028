/*
 * Implements the light map's writers: each one that may alter the levels takes a fresh version,
 * and Resize, Release and Set also drop the record that the levels match the kept stamps. Apply
 * runs when a Stamps ends: if the gathered stamps equal the kept ones and that record holds,
 * nothing moves; otherwise the lists swap, the map is cleared and the stamps are drawn in order.
 */
#include "army/terrain/light_map.h"

#include <atomic>
#include <cstring>

#include "engine/render/image_sheet.h"

namespace {

// Versions are drawn from one counter, so no two changes of any two maps share one.
std::atomic<uint64_t> lastVersion{0};

} // namespace

void CLightMap::Changed() {
    // fetch_add returns the old count, so adding 1 keeps every version above 0.
    version_ = lastVersion.fetch_add(1, std::memory_order_relaxed) + 1;
}

int CLightMap::Resize(int width, int height) {
    Changed();
    keptValid_ = false;
    if (width <= 0 || height <= 0 || width > INT16_MAX || height > INT16_MAX ||
        map_.Resize(static_cast<int16_t>(width), static_cast<int16_t>(height)) != 0) {
        map_.Release();
        return -1;
    }
    std::memset(map_.buffer.data, 0, static_cast<size_t>(width) * height);
    return 0;
}

void CLightMap::Release() {
    Changed();
    keptValid_ = false;
    map_.Release();
}

void CLightMap::Set(int x, int y, uint8_t level) {
    Changed();
    keptValid_ = false;
    map_.Row(y)[x] = level;
}

void CLightMap::Stamps::Add(const CV12& sheet, int frame, int x, int y, bool replace) {
    map_.pending_.push_back(Stamp{&sheet, sheet.LoadSerial(), frame, x, y, replace});
}

void CLightMap::Apply() {
    // Returning before Changed leaves the version alone, so the kept terrain picture finds no
    // change in the light.
    if (keptValid_ && pending_ == kept_) return; // the levels are these stamps' already
    Changed();
    // pending_ now holds the old stamps; the next Stamps constructor clears them.
    kept_.swap(pending_);
    keptValid_ = !Empty();
    if (!keptValid_) return;
    std::memset(map_.buffer.data, 0, static_cast<size_t>(map_.width) * map_.height);
    const SurfaceView clip{nullptr, 0, 0, map_.width, map_.height, 0};
    for (const Stamp& s : kept_) {
        // Stamps are drawn in their order, so a replacing stamp overwrites what earlier stamps
        // left.
        if (s.replace)
            s.sheet->DrawIndices(map_.buffer.data, map_.width, clip, s.x, s.y, s.frame);
        else
            AccumulateDgIndices(*s.sheet, map_.buffer.data, map_.width, clip, s.x, s.y, s.frame);
    }
}

// The field window's terrain kept between frames.
//
// A column of the window is drawn from its own terrain column, its own light-map column, its own
// background column and the frame's camera and palette alone (the bands can be cut anywhere), so
// a column whose inputs all equal the ones it was drawn from is already right. The per-column
// inputs are compared with copies kept from the frame that drew them, never trusted to be
// reported by whoever changes them: a kept picture that is stale is worse than a slow one. The
// light map, the heights and the colours tell their changes themselves: they are private, and
// every writer goes through a way of writing that moves their version (CLightMap, and
// CTerrain::MapWrite), so an unchanged version stands in for comparing them. While a write handle
// of the terrain lives its maps are compared all the same.
#include <algorithm>
#include <cstring>

#include "army/terrain/terrain.h"

namespace {

constexpr int kAhead = 2; // rows fetched ahead of the compared one

// The n columns of one row: each column whose value differs from the kept one is marked and the
// new value kept.
template <typename T> void MarkChangedRow(const T* now, T* kept, uint8_t* dirty, int n) {
    if (std::memcmp(now, kept, static_cast<size_t>(n) * sizeof(T)) == 0) return;
    for (int j = 0; j < n; ++j)
        if (now[j] != kept[j]) {
            kept[j] = now[j];
            dirty[j] = 1;
        }
}

} // namespace

void CTerrainPicture::BeginFrame(const CTerrain& t, const SurfaceView& target, const SurfaceView& background,
                                 int cameraX, int cameraY, const TerrainPalette& palette) {
    ++frames_;
    // A frame whose bands were not all drawn left columns behind its inputs.
    const bool finished = columnsDone_.load(std::memory_order_relaxed) == kColumns;
    columnsDone_.store(0, std::memory_order_relaxed);
    // While the camera moves every column changes every frame: the bands are drawn straight
    // onto the target, and the picture is taken once the camera stands still.
    const bool moving = cameraX != lastCameraX_ || cameraY != lastCameraY_;
    lastCameraX_ = cameraX;
    lastCameraY_ = cameraY;
    const CByteMap& map = t.lightMap;
    const bool tablesCounted = !palette.lightTables || palette.lightTablesGeneration != 0;
    active_ = enabled && !moving && tablesCounted && t.Heights() && t.ColourMap() && target.pixels &&
              target.width >= kFieldViewX + kColumns && target.height >= kFieldViewY + kRows &&
              background.pixels && background.width >= kFieldViewX + kColumns && map.buffer.data &&
              map.width >= kColumns && map.height > 0;
    if (!active_) {
        valid_ = false;
        redrawn_.store(kColumns, std::memory_order_relaxed);
        return;
    }
    redrawn_.store(0, std::memory_order_relaxed);
    Inputs now;
    now.cameraX = cameraX;
    now.cameraY = cameraY;
    now.divisor = std::max(palette.divisor, 1);
    now.minHeight = t.minHeight;
    now.width = t.width;
    now.height = t.height;
    now.lightWidth = map.width;
    now.lightHeight = map.height;
    now.heights = t.Heights();
    now.colourMap = t.ColourMap();
    now.cliffColours = palette.cliffColours;
    now.lightTables = palette.lightTables;
    now.lightTablesGeneration = palette.lightTablesGeneration;
    const size_t cliffBytes = sizeof cliffCopy_;
    full_ = !valid_ || !finished || !(now == inputs_) ||
            (now.cliffColours && std::memcmp(now.cliffColours, cliffCopy_, cliffBytes) != 0);
    palette_ = palette;
    // Equal versions read equal levels: a light map that has not changed since it was kept
    // needs no comparing.
    lightUnchanged_ = t.lightMap.Version() == lightVersion_;
    lightVersion_ = t.lightMap.Version();
    // The same for the heights and colours, unless a handle that may write them is open: then
    // they are compared, and their versions are taken as unknown (0, never a map's).
    const bool settled = !t.MapsBeingWritten();
    const uint64_t heightsVersion = settled ? t.HeightsVersion() : 0;
    const uint64_t coloursVersion = settled ? t.ColoursVersion() : 0;
    heightsUnchanged_ = settled && heightsVersion == heightsVersion_;
    coloursUnchanged_ = settled && coloursVersion == coloursVersion_;
    heightsVersion_ = heightsVersion;
    coloursVersion_ = coloursVersion;
    if (!full_) return;

    inputs_ = now;
    if (now.cliffColours) std::memcpy(cliffCopy_, now.cliffColours, cliffBytes);
    // The rows a band reads: cliff faces from as far above as a face reaches, down to the row
    // below the last whose ground can be lifted into the window.
    const int reach = std::max(-16 - std::max<int>(t.minHeight, -255), 0);
    const int last = kRows - 1 + 255 / now.divisor + 1;
    rowLo_ = std::max(cameraY - reach, 0);
    rowCount_ = std::max(std::min(cameraY + last + 1, t.height - 1) - rowLo_ + 1, 0);
    groundRow_ = std::min(std::max(cameraY - rowLo_, 0), rowCount_);
    // Band row r reads light-map row r (held inside the map), r = 0 .. last.
    lightRows_ = std::min<int>(last + 1, map.height);
    picture_.resize(static_cast<size_t>(kColumns) * kRows);
    background_.resize(picture_.size());
    lit_.resize(picture_.size());
    dirty_.resize(kColumns);
    light_.resize(static_cast<size_t>(kColumns) * static_cast<size_t>(map.height));
    heights_.resize(static_cast<size_t>(kColumns) * static_cast<size_t>(rowCount_));
    colours_.resize(heights_.size());
    valid_ = true;
}

void CTerrainPicture::CompareColumns(const CTerrain& t, const SurfaceView& background, int c0, int c1,
                                     bool take) {
    uint8_t* dirty = dirty_.data();
    std::fill(dirty + c0, dirty + c1, static_cast<uint8_t>(take));
    // One row of one input from column j on: kept as it is, or compared with what was kept.
    // Each row lies apart from the one before, where the hardware does not look ahead: the row
    // `kAhead` rows on (when there is one, `nowStride` elements a row) is fetched early.
    auto row = [&](const auto* now, auto* kept, int j, int n, ptrdiff_t nowStride, bool ahead) {
        if (ahead) {
            __builtin_prefetch(now + kAhead * nowStride);
            __builtin_prefetch(kept + kAhead * kColumns);
        }
        if (take)
            std::memcpy(kept, now, static_cast<size_t>(n) * sizeof *now);
        else
            MarkChangedRow(now, kept, dirty + j, n);
    };
    for (int r = 0; r < kRows; ++r)
        row(background.pixels + static_cast<ptrdiff_t>(kFieldViewY + r) * background.width + kFieldViewX + c0,
            background_.data() + static_cast<ptrdiff_t>(r) * kColumns + c0, c0, c1 - c0, background.width,
            r + kAhead < kRows);
    const CByteMap& map = t.lightMap;
    for (int r = 0; r < lightRows_ && (take || !lightUnchanged_); ++r)
        row(map.buffer.data + static_cast<ptrdiff_t>(r) * map.width + c0,
            light_.data() + static_cast<ptrdiff_t>(r) * kColumns + c0, c0, c1 - c0, map.width,
            r + kAhead < lightRows_);
    // Only the columns over the terrain read it; the rows above the window only for the cliff
    // faces hanging into it, which take their colours from the palette.
    const int d0 = std::max(c0, -inputs_.cameraX), d1 = std::min(c1, t.width - inputs_.cameraX);
    const bool heights = take || !heightsUnchanged_, colours = take || !coloursUnchanged_;
    for (int r = 0; r < rowCount_ && d0 < d1 && (heights || colours); ++r) {
        const ptrdiff_t from = static_cast<ptrdiff_t>(rowLo_ + r) * t.width + inputs_.cameraX + d0;
        const ptrdiff_t to = static_cast<ptrdiff_t>(r) * kColumns + d0;
        const bool ahead = r + kAhead < rowCount_;
        if (heights) row(t.Heights() + from, heights_.data() + to, d0, d1 - d0, t.width, ahead);
        if (colours && r >= groundRow_)
            row(t.ColourMap() + from, colours_.data() + to, d0, d1 - d0, t.width, ahead);
    }
}

bool CTerrainPicture::DrawBand(const CTerrain& t, const SurfaceView& target, const SurfaceView& background,
                               const SurfaceView& band) {
    if (!active_ || band.y != kFieldViewY || band.height != kRows) return false;
    const int c0 = band.x - kFieldViewX, c1 = c0 + band.width;
    if (c0 < 0 || c1 > kColumns || c0 >= c1) return false;
    CompareColumns(t, background, c0, c1, full_);

    // Each run of changed columns: its background back, then its terrain drawn over it.
    int redrawn = 0;
    for (int a = c0; a < c1;) {
        if (!dirty_[static_cast<size_t>(a)]) {
            ++a;
            continue;
        }
        int b = a + 1;
        while (b < c1 && dirty_[static_cast<size_t>(b)])
            ++b;
        for (int r = 0; r < kRows; ++r) {
            const ptrdiff_t at = static_cast<ptrdiff_t>(r) * kColumns + a;
            std::memcpy(picture_.data() + at, background_.data() + at, static_cast<size_t>(b - a) * 2);
        }
        t.DrawBandPixels(a, picture_.data() + a, kColumns, kFieldViewY, b - a, kRows, inputs_.cameraX + a,
                         inputs_.cameraY, palette_, lit_.data() + a, kColumns);
        redrawn += b - a;
        a = b;
    }
    for (int r = 0; r < kRows; ++r)
        std::memcpy(target.pixels + static_cast<ptrdiff_t>(kFieldViewY + r) * target.width + kFieldViewX + c0,
                    picture_.data() + static_cast<ptrdiff_t>(r) * kColumns + c0,
                    static_cast<size_t>(c1 - c0) * 2);
    redrawn_.fetch_add(redrawn, std::memory_order_relaxed);
    columnsDone_.fetch_add(c1 - c0, std::memory_order_relaxed);
    return true;
}

bool CTerrainPicture::PictureCurrent(int cameraX, int cameraY) const {
    // A lit colour is kept with its column of the picture and drawn from the same inputs, so it
    // is as current as the picture: all of it when every band of the frame came from it.
    return active_ && columnsDone_.load(std::memory_order_relaxed) == kColumns &&
           inputs_.cameraX == cameraX && inputs_.cameraY == cameraY;
}

void CTerrainPicture::BeginStraightRows(const CTerrain& t, int cameraX, int cameraY) {
    straightLit_.resize(static_cast<size_t>(kColumns) * kRows);
    straightDone_.store(0, std::memory_order_relaxed);
    straightFrame_ = frames_;
    straightCameraX_ = cameraX;
    straightCameraY_ = cameraY;
    straightLight_ = &t.lightMap;
    straightLightVersion_ = t.lightMap.Version();
}

uint16_t* CTerrainPicture::StraightLitRows(const SurfaceView& band) {
    const int c0 = band.x - kFieldViewX, c1 = c0 + band.width;
    if (straightFrame_ != frames_ || straightLit_.empty() || band.y != kFieldViewY || band.height != kRows ||
        c0 < 0 || c1 > kColumns || c0 >= c1)
        return nullptr;
    return straightLit_.data() + c0;
}

const uint16_t* CTerrainPicture::LitRows(int cameraX, int cameraY) const {
    if (PictureCurrent(cameraX, cameraY)) return lit_.data();
    // Rows drawn straight hold the light levels the bands read: they are current while the light
    // map has not moved on since the frame began (its versions never come back).
    const bool straight = straightFrame_ == frames_ &&
                          straightDone_.load(std::memory_order_relaxed) == kColumns &&
                          straightCameraX_ == cameraX && straightCameraY_ == cameraY && straightLight_ &&
                          straightLight_->Version() == straightLightVersion_;
    return straight ? straightLit_.data() : nullptr;
}

bool CTerrainPicture::Unchanged(int cameraX, int cameraY, int c0, int c1, int row0, int row1) const {
    // This frame was drawn from the picture in every band; one drawn in full again (the frame
    // before did not use it, or the camera or palette changed) marked every column changed.
    if (!PictureCurrent(cameraX, cameraY)) return false;
    if (c0 < 0 || c1 > kColumns || c0 > c1 || row0 > row1) return false;
    // Colours are compared from the window's top (heights from higher up), and light rows, down
    // to a row no lower than the heights' last.
    if (row0 < rowLo_ + groundRow_ || row1 - cameraY > lightRows_) return false;
    const uint8_t* dirty = dirty_.data();
    return std::none_of(dirty + c0, dirty + c1, [](uint8_t d) { return d != 0; });
}

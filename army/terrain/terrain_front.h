// The terrain drawn in front of each unit's feet, kept from one frame to the next.
//
// A unit that stands still over ground that did not change, seen from a camera that did not
// move, hides its feet behind the same pixels as the frame before. Those pixels are kept per
// unit slot and written again, without walking the unit's block of terrain, only while every
// input of the redraw is provably the one it was made from; anything else draws it afresh.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/render/surface_view.h"

// The terrain in front of one sprite as a block of its own: screen rows y0 .. y0 + rows, from
// screen column x0, kWidth columns a row; bit j of a row's mask says column x0 + j was written.
// Rows lo .. hi hold every mark (none when lo > hi); rows outside them are all clear. Terrain
// columns column0 .. column1 - 1 were read (x0 shows column0), and only those.
struct FrontBlock {
    static constexpr int kWidth = 64;
    static constexpr int kMostRows = 1024;
    int x0 = 0, y0 = 0;
    int lo = 0, hi = -1;
    int column0 = 0, column1 = 0;
    std::vector<uint64_t> masks;
    std::vector<uint16_t> colours;
};

// DrawTerrainInFront into `block` instead of a target: the same pixels, marked. False when the
// block's columns or rows do not fit a FrontBlock (nothing written then). The caller clears the
// marks of rows lo .. hi before the block is used again.
bool DrawTerrainInFrontBlock(FrontBlock& block, const SurfaceView& box, const SurfaceView& clip, int terrainX,
                             int terrainY, int columns, int rows, int threshold, int divisor,
                             const uint16_t* litRows);

class CTerrainInFront {
  public:
    // Off: every redraw is drawn afresh and nothing is kept.
    bool enabled = true;
    // Redraws served from what was kept, and drawn afresh (with litRows), since they were zeroed.
    uint32_t reused = 0;
    uint32_t drawn = 0;

    // DrawTerrainInFront for the unit in slot `slot` (0 .. 65535), reusing what was kept for that
    // slot the frame before when nothing it was drawn from has changed. Without litRows (the
    // terrain picture not current this frame) it is drawn as it is and nothing is kept.
    void Draw(int slot, const SurfaceView& target, const SurfaceView& box, const SurfaceView& clip,
              int terrainX, int terrainY, int columns, int rows, int threshold, int divisor,
              const uint16_t* litRows);
    // Whether the slot's last redraw was served from what was kept.
    bool Reused(int slot) const {
        return slot >= 0 && static_cast<size_t>(slot) < entries_.size() &&
               entries_[static_cast<size_t>(slot)].reused;
    }

  private:
    // Everything the redraw reads apart from what the terrain picture compares between frames
    // (the camera, the terrain, its light map and the palette).
    struct Key {
        int boxX = 0, boxY = 0, terrainX = 0, terrainY = 0, columns = 0, rows = 0, threshold = 0, divisor = 0;
        int clipX = 0, clipY = 0, clipWidth = 0, clipHeight = 0;
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        bool seen = false;   // drawn with litRows in `frame`, from `key`
        bool kept = false;   // and its pixels kept
        bool reused = false; // the last redraw
        uint32_t frame = 0;  // the terrain picture's frame it was last drawn or reused in
        Key key;
        int x0 = 0, y0 = 0, width = 0;
        int column0 = 0, column1 = 0;  // the terrain columns read
        std::vector<uint64_t> masks;   // a row each from y0
        std::vector<uint16_t> colours; // width a row
    };
    std::vector<Entry> entries_;
    FrontBlock block_;
};

extern CTerrainInFront terrainInFront;

// Writes the kept pixels: row r of `masks` (count rows) to screen row y0 + r, columns x0 on, the
// colours `width` a row; bit j of a mask (j below width) marks column x0 + j. Eight pixels a
// step, and only the steps with a mark touch the target.
void WriteFrontRows(const SurfaceView& target, int x0, int y0, int width, const uint64_t* masks, int count,
                    const uint16_t* colours);

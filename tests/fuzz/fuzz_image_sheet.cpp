// Feeds arbitrary bytes to the three picture loaders; whatever loads is drawn, every frame,
// at a few positions (partly outside the target too) by every kind of draw.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/image_sheet.h"
#include "engine/render/render_tables.h"
#include "engine/render/surface.h"

// The target, index map and colour table are static, so they are built once and reused by every
// run; nothing here clears them between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> target(96 * 64);
    static std::vector<uint8_t> map(96 * 64);
    static std::vector<uint16_t> table = [] {
        // One entry for each 15-bit value. The & 0x7fff keeps every entry within 15 bits, so a
        // mapped or shadow draw that looks up an entry again stays inside the table.
        std::vector<uint16_t> t(32768);
        for (size_t i = 0; i < t.size(); ++i)
            t[i] = static_cast<uint16_t>(i ^ 0x5555) & 0x7fff;
        return t;
    }();
    // The last field, 192, equals one 96-pixel row of uint16_t pixels times 2 bytes.
    const SurfaceView view{target.data(), 0, 0, 96, 64, 192};
    // The clip rectangle is inset from the 96×64 target, so draws are cut by the clip and not only
    // by the target edge.
    const SurfaceView clip{nullptr, 3, 2, 90, 60, 0};
    // (-300, 10) and (20, -200) put a frame well outside the target, so most of it is clipped or
    // all of it is dropped.
    const int positions[][2] = {{0, 0}, {-7, -5}, {80, 50}, {-300, 10}, {20, -200}};

    CV12HF v12;
    if (v12.LoadFromMemory(data, size) == 0) {
        // At most 64 frames are drawn, which bounds each run's time however many frames the sheet
        // claims.
        for (int f = 0; f < v12.FrameCount() && f < 64; ++f)
            for (const auto& p : positions) {
                v12.Draw(view, clip, p[0], p[1], f);
                v12.DrawSoft(view, clip, p[0], p[1], f);
                v12.DrawMirror(view, clip, p[0], p[1], f);
                v12.DrawFlip(view, clip, p[0], p[1], f);
                v12.DrawMapped(view, clip, p[0], p[1], f, table.data());
                v12.DrawShadow(view, clip, p[0], p[1], f, table.data());
                v12.DrawAlpha(view, clip, p[0], p[1], f, 0.5f);
                v12.DrawAddBias(view, clip, p[0], p[1], f, 10, 20, 30);
                v12.DrawAdd(view, clip, p[0], p[1], f);
                DrawEffectMultiply(v12, view, clip, p[0], p[1], f, 248, 0, 100);
                v12.DrawIndices(map.data(), 96, clip, p[0], p[1], f);
                AccumulateDgIndices(v12, map.data(), 96, clip, p[0], p[1], f);
            }
    }
    CVHA vha;
    if (vha.LoadFromMemory(data, size) == 0) {
        for (int f = 0; f < vha.FrameCount() && f < 64; ++f) {
            for (const auto& p : positions)
                vha.Draw(view, clip, p[0], p[1], f);
            const SheetFrame* fr = vha.Frame(f);
            // DrawFast takes no clip, so it runs only for frames that fit the 96×64 target when
            // placed at 0,0.
            if (fr->width <= 96 && fr->height <= 64) vha.DrawFast(view, 0, 0, f);
        }
    }
    CSurface vh;
    if (vh.LoadVh(data, size) == 0) {
        // Drawn at -3,-3 so the blit starts above and left of the clip.
        vh.Blit(view, clip, -3, -3);
        vh.BlendBlit(view, clip, 5, 5, 0.25f);
    }
    return 0;
}

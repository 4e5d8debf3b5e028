// Arbitrary bytes through the text routines, as names from platoon files and
// the server reach them: the first byte picks what the rest is.
//   even: text (no terminator of its own) for drawing, wrapping, measuring,
//         truncating and mark-up stripping with a small font;
//   odd:  a glyph sheet, loaded into a font and drawn with text that touches
//         every column of its rows.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/render/pf_font.h"
#include "tools/mkdata/image_encode.h"

namespace {

// Every code a small bar, every pair 12 wide, on row frames of one column.
CPfFont& SmallFont() {
    static CPfFont font;
    static bool ready = [] {
        V12Sheet sheet;
        V12Palette palette{};
        palette[3] = palette[4] = palette[5] = 255;
        sheet.palettes.push_back(palette);
        for (int r = 0; r < 1500; ++r) {
            V12Frame f{40, 20, 0, std::vector<int16_t>(40 * 20, -1)};
            for (int x = 0; x < 5; ++x)
                f.pixels[static_cast<size_t>(8 * 40 + x + (r % 2) * 20)] = 1;
            sheet.frames.push_back(std::move(f));
        }
        std::vector<uint8_t> file;
        EncodeV12(sheet, file);
        font.LoadSheet(file.data(), file.size());
        std::vector<uint8_t> table(65536);
        for (size_t i = 0; i < table.size(); ++i)
            table[i] = static_cast<uint8_t>(i < 256 ? 6 : 12);
        font.LoadAdvances(table.data(), table.size());
        font.ResetStyle();
        return true;
    }();
    (void)ready;
    return font;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::vector<uint16_t> target(200 * 120);
    const SurfaceView view{target.data(), 0, 0, 200, 120, 400};
    const SurfaceView clip{nullptr, 2, 3, 190, 110, 0};
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    ++data;
    --size;
    if (mode % 2 == 0) {
        CPfFont& font = SmallFont();
        // The text exactly as long as its bytes, ended by a zero, on the heap.
        std::vector<char> text(data, data + size);
        text.push_back(0);
        const int width = size > 0 ? data[0] % 80 - 8 : 10;
        font.DrawText(view, clip, 5, 5, text.data(), mode / 2 % 3, 0, mode & 8);
        font.DrawWrapped(view, clip, 0, 0, width, text.data(), 0);
        int lines = 0;
        font.MeasureBlock(text.data(), &lines);
        font.MeasurePrefix(text.data(), static_cast<int>(size % 40));
        font.SelectPalette(-1);
        std::vector<char> copy(text.begin(), text.end());
        // Sometimes a buffer shorter than the text, which is then unterminated.
        const size_t shorter = mode / 16 % 4;
        const size_t capacity = copy.size() > shorter ? copy.size() - shorter : 1;
        font.TruncateToWidth(copy.data(), capacity, width);
        std::vector<char> stripped(std::max<size_t>(1, size / 2));
        StripTextMarkup(stripped.data(), stripped.size(), text.data());
        return 0;
    }
    CPfFont font;
    if (font.LoadSheet(data, size) != 0) return 0;
    std::vector<uint8_t> table(65536, 9);
    font.LoadAdvances(table.data(), table.size());
    font.ResetStyle();
    static const std::string probe = [] {
        std::string s;
        for (int b = 0x21; b < 0x7F; ++b)
            s += static_cast<char>(b);
        for (int lead : {0x81, 0x88, 0x9F, 0xE0, 0xFC})
            for (int trail : {0x40, 0x7E, 0x80, 0x9F, 0xFC}) {
                s += static_cast<char>(lead);
                s += static_cast<char>(trail);
            }
        return s;
    }();
    font.DrawText(view, clip, -3, -2, probe.c_str(), 0, 0, false);
    return 0;
}

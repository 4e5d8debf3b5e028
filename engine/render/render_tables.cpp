/*
 * Holds the program-wide look-up tables (shade, HUD, brightness, trig and font palettes) and
 * builds them in InitRenderTables. That happens after the work and saved screen surfaces are
 * allocated and each registered start-up step has returned 0. The shade and HUD tables are filled
 * from fixed blend specs, and their builders set atomic flags with release order once the tables
 * are complete. FindBlendTable reads those flags with acquire order, so it maps a table pointer
 * back to its spec only after that table has been written. Font palettes come from sheet palettes
 * handed in earlier through SetFontSheetPalette.
 */
#include "engine/render/render_tables.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/render/rect_draw.h"
#include "engine/render/screen_image.h"
#include "engine/render/surface.h"

// These are filled only by the builders below, which InitRenderTables calls.
uint16_t shadeTables[kShadeTableCount][kColourTableSize];
float sinTable[kTrigTableSize];
float cosTable[kTrigTableSize];
uint16_t hudRedTable[kColourTableSize];
uint16_t hudBlueTable[kColourTableSize];
uint16_t brightTables[kBrightTableCount][kColourTableSize];
uint16_t fontPalettes[kFontCount][kFontPaletteCount][256];

namespace {
// These hold sheet palettes copied in by SetFontSheetPalette until BuildFontPalettes reads them.
uint16_t fontSheetColours[kFontCount][256] = {};
bool fontSheetGiven[kFontCount] = {};
// The start-up steps other layers add, run in the order they were added.
std::vector<int (*)()>& StartupSteps() {
    // Being a function-local static, the vector is constructed on its first use, however early
    // AddRenderStartupStep is called.
    static std::vector<int (*)()> steps;
    return steps;
}

struct FontTint {
    uint16_t colour;
    int strengthPercent;
};
// One tint and strength for each of the font palettes 0..6; palette 7 is filled with kShadowColour
// instead.
constexpr FontTint kFontTints[7] = {{0x5fe0, 70}, {0x7c22, 80}, {0x0362, 70}, {0x0a9f, 70},
                                    {0x50ff, 70}, {0x7d61, 70}, {0x358d, 50}};
constexpr uint16_t kShadowColour = 0x1064;

// The blends behind the shade and HUD tables, published by their builders.
constexpr BlendTableSpec ShadeSpec(int i) {
    // The pixel weight grows from 32 for table 0 to 224 for table 6, with black as the colour.
    return BlendTableSpec{0, 0, 0, static_cast<uint32_t>(32 * (i + 1))};
}
constexpr BlendTableSpec kHudRedSpec{246, 32, 18, 102};
constexpr BlendTableSpec kHudBlueSpec{32, 48, 255, 102};
constexpr BlendTableSpec kShadeSpecs[kShadeTableCount] = {
    ShadeSpec(0), ShadeSpec(1), ShadeSpec(2), ShadeSpec(3), ShadeSpec(4), ShadeSpec(5), ShadeSpec(6)};
std::atomic<bool> shadeTablesBuilt{false};
std::atomic<bool> trigTablesBuilt{false};
std::atomic<bool> hudTablesBuilt{false};

void BuildFromSpec(uint16_t* table, const BlendTableSpec& s) {
    BuildBlendTableWeight(table, static_cast<int>(s.r8), static_cast<int>(s.g8), static_cast<int>(s.b8),
                          static_cast<int>(s.wp));
}
} // namespace

const BlendTableSpec* FindBlendTable(const uint16_t* table) {
    if (table == nullptr) return nullptr;
    // Until a builder has set its flag, its tables are not recognised, so a Remap over them reads
    // the table instead of computing the blend.
    if (shadeTablesBuilt.load(std::memory_order_acquire))
        for (int i = 0; i < kShadeTableCount; ++i)
            if (table == shadeTables[i]) return &kShadeSpecs[i];
    if (hudTablesBuilt.load(std::memory_order_acquire)) {
        if (table == hudRedTable) return &kHudRedSpec;
        if (table == hudBlueTable) return &kHudBlueSpec;
    }
    return nullptr;
}

void SetFontSheetPalette(int font, const uint16_t* palette) {
    if (font < 0 || font >= kFontCount) return;
    // A null palette clears the flag, so that font's palettes start from zeros.
    fontSheetGiven[font] = palette != nullptr;
    if (palette != nullptr) std::copy_n(palette, 256, fontSheetColours[font]);
}

void AddRenderStartupStep(int (*step)()) {
    auto& steps = StartupSteps();
    // Null steps and steps already added are ignored, so each step runs at most once.
    if (step != nullptr && std::find(steps.begin(), steps.end(), step) == steps.end()) steps.push_back(step);
}

void ClearRenderStartupSteps() {
    StartupSteps().clear();
}

void BuildShadeTables() {
    // Black over the pixel with the pixel keeping 32 (i + 1) / 256: floor(c * (i + 1) / 8).
    for (int i = 0; i < kShadeTableCount; ++i)
        BuildFromSpec(shadeTables[i], kShadeSpecs[i]);
    // The flag is stored only after every table has been written, which is what FindBlendTable's
    // acquire load relies on.
    shadeTablesBuilt.store(true, std::memory_order_release);
}

void BuildTrigTables() {
    for (int i = 0; i < kTrigTableSize; ++i) {
        // Entry i holds the sine and cosine of i / 100 radians, computed in double and stored as
        // float. For example, entry 157 covers 1.57.
        const float angle = static_cast<float>(i) / 100.0f;
        sinTable[i] = static_cast<float>(std::sin(static_cast<double>(angle)));
        cosTable[i] = static_cast<float>(std::cos(static_cast<double>(angle)));
    }
    trigTablesBuilt.store(true, std::memory_order_release);
}

bool TrigTablesBuilt() {
    return trigTablesBuilt.load(std::memory_order_acquire);
}

void BuildHudTables() {
    // Keep 0.4 of the pixel: trunc(0.4 * 256) = 102.
    BuildFromSpec(hudRedTable, kHudRedSpec);
    BuildFromSpec(hudBlueTable, kHudBlueSpec);
    hudTablesBuilt.store(true, std::memory_order_release);
}

void BuildBrightTables() {
    for (int k = 0; k < kBrightTableCount; ++k) {
        // 1.2 k and 1.4 k floored, in exact integers.
        const uint32_t addR = static_cast<uint32_t>(k);
        const uint32_t addG = static_cast<uint32_t>(12 * k / 10);
        // With k = 5, red gains 5, green 6 and blue 4 + 7 = 11. Each sum saturates at 255.
        const uint32_t addB = static_cast<uint32_t>(4 + 14 * k / 10);
        uint16_t* table = brightTables[k];
        for (uint32_t i = 0; i < static_cast<uint32_t>(kColourTableSize); ++i)
            table[i] =
                Pack8(std::min<uint32_t>(Red8(i) + addR, 255), std::min<uint32_t>(Green8(i) + addG, 255),
                      std::min<uint32_t>(Blue8(i) + addB, 255));
    }
}

void TintPalette(uint16_t* colours, uint16_t tint, int strengthPercent) {
    if (colours == nullptr) return;
    const int s = std::clamp(strengthPercent, 0, 100);
    for (int i = 0; i < 256; ++i) {
        const uint16_t c = colours[i];
        const uint32_t m = std::max({Red8(c), Green8(c), Blue8(c)});
        // f is the brightest channel as a whole percent, at least 1 for any non-black colour.
        uint32_t f = m * 100 / 255;
        if (f == 0 && m != 0) f = 1;
        const uint32_t t = static_cast<uint32_t>(s) * f;
        // t is a percentage of a percentage. Its last two digits round p down below 5 and up
        // otherwise. For example, s = 70 and a brightest channel of 200 give f = 78, t = 5460 and
        // p = 55.
        const uint32_t p = t % 100 < 5 ? t / 100 : (t + 100) / 100;
        // The colour keeps 1 - x of itself through the common colour mix, in single precision
        // like every other mix: a sum that is exactly a multiple of 8 may land just below it.
        const float x = static_cast<float>(p) / 100.0f;
        colours[i] = MixColor15(c, tint, 1.0f - x);
    }
}

void BuildFontPalettes(int font, const uint16_t* sheetPalette) {
    if (font < 0 || font >= kFontCount) return;
    for (int p = 0; p < 7; ++p) {
        uint16_t* out = fontPalettes[font][p];
        if (sheetPalette != nullptr)
            std::copy_n(sheetPalette, 256, out);
        else
            std::fill_n(out, 256, uint16_t{0});
        // Palettes 0..6 are each tinted from the same copy of the sheet palette.
        TintPalette(out, kFontTints[p].colour, kFontTints[p].strengthPercent);
    }
    std::fill_n(fontPalettes[font][7], 256, kShadowColour);
}

int InitRenderTables() {
    // Any failure returns -1 straight away, and the remaining steps and tables are left unbuilt.
    if (workSurface.Alloc(kScreenWidth, kScreenHeight) != 0) return -1;
    if (savedScreen.Alloc(kScreenWidth, kScreenHeight) != 0) return -1;
    // The registered steps run before any table is built, so they cannot rely on these tables.
    for (auto step : StartupSteps())
        if (step() != 0) return -1;
    BuildShadeTables();
    BuildTrigTables();
    BuildHudTables();
    BuildBrightTables();
    for (int f = 0; f < kFontCount; ++f)
        BuildFontPalettes(f, fontSheetGiven[f] ? fontSheetColours[f] : nullptr);
    return 0;
}

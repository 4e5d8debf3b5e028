// The palette look-up of index rows against the plain one pixel at a time, in every form the
// processor offers: pieces of every length up to a few registers at odd addresses of both the
// indices and the target, every palette entry, many pieces in one call, and the pixels between
// the pieces left alone.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "engine/render/pixel.h"
#include "engine/render/pixel_lookup.h"

namespace {

constexpr uint16_t kLookupGuard = 0x8a5a; // bit 15 set: no palette colour

struct Form {
    const char* name;
    bool widest;
};

std::vector<Form> Forms() {
    std::vector<Form> forms{{"eight a step", false}};
    if (WidestLookupAvailable()) forms.push_back({"thirty-two a step", true});
    return forms;
}

// Pieces of lengths 1..`longest` and a few long ones, each starting at its own odd or even offset
// into the index bytes and the target, with guard pixels between them.
struct Layout {
    std::vector<uint8_t> indices;
    std::vector<uint16_t> target;
    std::vector<LookupPiece> pieces;
    std::vector<size_t> starts; // where each piece begins in the target
};

Layout MakeLayout(uint32_t seed, int longest) {
    std::mt19937 rng(seed);
    std::vector<int> lengths;
    for (int n = 1; n <= longest; ++n)
        lengths.push_back(n);
    for (int n : {95, 96, 97, 127, 128, 129, 255, 256, 300})
        lengths.push_back(n);
    Layout l;
    size_t indexAt = 0, targetAt = 0;
    std::vector<size_t> indexStarts;
    for (int n : lengths) {
        indexAt += 1 + rng() % 3;
        targetAt += 1 + rng() % 3;
        indexStarts.push_back(indexAt);
        l.starts.push_back(targetAt);
        indexAt += static_cast<size_t>(n);
        targetAt += static_cast<size_t>(n);
    }
    // Every palette entry in turn, then bytes at random: each entry lands in every lane.
    l.indices.resize(indexAt + 3);
    for (size_t i = 0; i < l.indices.size(); ++i)
        l.indices[i] = static_cast<uint8_t>(i < 4096 ? i * 5 : rng());
    l.target.assign(targetAt + 3, kLookupGuard);
    for (size_t k = 0; k < lengths.size(); ++k)
        l.pieces.push_back(
            LookupPiece{l.target.data() + l.starts[k], l.indices.data() + indexStarts[k], lengths[k]});
    return l;
}

std::vector<uint16_t> RandomPalette(uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint16_t> p(256);
    for (auto& c : p)
        c = static_cast<uint16_t>(rng() & 0x7fff);
    return p;
}

// What the target should hold, from `before`: with soft, the first and last pixel of each piece
// blended over what was there at 154/256.
std::vector<uint16_t> Expected(const Layout& l, const std::vector<uint16_t>& before,
                               const std::vector<uint16_t>& palette, bool soft) {
    std::vector<uint16_t> want = before;
    for (size_t k = 0; k < l.pieces.size(); ++k) {
        const int n = l.pieces[k].n;
        for (int i = 0; i < n; ++i) {
            uint16_t& t = want[l.starts[k] + static_cast<size_t>(i)];
            const uint16_t c = palette[l.pieces[k].indices[i]];
            t = soft && (i == 0 || i == n - 1) ? BlendPixels(c, t, 154) : c;
        }
    }
    return want;
}

void CheckLayout(const Layout& l, const std::vector<uint16_t>& palette, const char* what) {
    const std::vector<uint16_t> want =
        Expected(l, std::vector<uint16_t>(l.target.size(), kLookupGuard), palette, false);
    for (size_t i = 0; i < want.size(); ++i)
        ASSERT_EQ(l.target[i], want[i]) << what << " pixel " << i;
}

TEST(PixelLookup, EveryFormMatchesThePlainLookUp) {
    const std::vector<uint16_t> palette = RandomPalette(3);
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        EXPECT_EQ(UseWidestLookup(form.widest), form.widest);
        // All pieces in one call, and each piece in a call of its own (a palette loaded per call).
        Layout together = MakeLayout(17, 100);
        LookupPieces(together.pieces.data(), static_cast<int>(together.pieces.size()), palette.data());
        CheckLayout(together, palette, "one call");
        Layout apart = MakeLayout(17, 100);
        for (const LookupPiece& p : apart.pieces)
            LookupPieces(&p, 1, palette.data());
        CheckLayout(apart, palette, "a call a piece");
    }
    UseWidestLookup(true);
}

TEST(PixelLookup, NoPiecesWriteNothingAndEachCallUsesItsOwnPalette) {
    const std::vector<uint16_t> first = RandomPalette(5), second = RandomPalette(6);
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        UseWidestLookup(form.widest);
        Layout l = MakeLayout(23, 40);
        LookupPieces(l.pieces.data(), 0, first.data());
        EXPECT_EQ(l.target, std::vector<uint16_t>(l.target.size(), kLookupGuard));
        LookupPieces(l.pieces.data(), static_cast<int>(l.pieces.size()), first.data());
        LookupPieces(l.pieces.data(), static_cast<int>(l.pieces.size()), second.data());
        CheckLayout(l, second, "second palette");
    }
    UseWidestLookup(true);
}

// The soft form over a target of random colours (the guard pixels between the pieces too, so a
// blend or a write one pixel off shows): every length, odd addresses, every palette entry.
TEST(PixelLookup, SoftFormBlendsTheEndsOfEachPieceOnly) {
    const std::vector<uint16_t> palette = RandomPalette(8);
    for (const Form& form : Forms()) {
        SCOPED_TRACE(form.name);
        UseWidestLookup(form.widest);
        for (bool together : {true, false}) {
            Layout l = MakeLayout(29, 100);
            std::mt19937 rng(41);
            for (auto& p : l.target)
                p = static_cast<uint16_t>(rng() & 0x7fff);
            const std::vector<uint16_t> want = Expected(l, l.target, palette, true);
            if (together)
                LookupSoftPieces(l.pieces.data(), static_cast<int>(l.pieces.size()), palette.data());
            else
                for (const LookupPiece& p : l.pieces)
                    LookupSoftPieces(&p, 1, palette.data());
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(l.target[i], want[i])
                    << (together ? "one call" : "a call a piece") << " pixel " << i;
        }
    }
    UseWidestLookup(true);
}

} // namespace

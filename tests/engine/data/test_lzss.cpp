#include "engine/data/lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Expand(const Bytes& stream, size_t capacity, int64_t* result = nullptr) {
    Bytes out(capacity);
    const int64_t n = ExpandLzss(stream.data(), stream.size(), out.data(), out.size());
    if (result) *result = n;
    out.resize(n < 0 ? capacity : static_cast<size_t>(n));
    return out;
}

TEST(Lzss, ExpandsHandMadeStreams) {
    struct Case {
        const char* what;
        Bytes stream;
        Bytes expected;
    };
    const Case cases[] = {
        {"eight literals", {0xFF, 1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"reference into the zeroed ring", {0x00, 0x00, 0x00}, {0, 0, 0}},
        // literal 'A' lands at 4078 (0xFEE); a reference to 4078 of length 5 copies it onward.
        {"overlapping reference", {0x01, 'A', 0xEE, 0xF0 | 2}, {'A', 'A', 'A', 'A', 'A', 'A'}},
        // the last ring bytes are zero too, not left over from an earlier run
        {"reference to the ring's tail", {0x00, 0xF0, 0xFF}, Bytes(18, 0)},
        {"empty stream", {}, {}},
        {"flag byte alone", {0xFF}, {}},
        {"reference cut after its first byte", {0x01, 'x', 0x00}, {'x'}},
    };
    for (const Case& c : cases) {
        int64_t n = 0;
        EXPECT_EQ(Expand(c.stream, 64, &n), c.expected) << c.what;
        EXPECT_EQ(n, static_cast<int64_t>(c.expected.size())) << c.what;
    }
}

TEST(Lzss, RingStartsZeroedOnEveryCall) {
    // A first run fills the ring's tail with 0x55; a second run reading that tail must see zeros.
    Bytes fill(300, 0x55);
    Bytes packed(LzssBound(fill.size()));
    packed.resize(CompressLzss(fill.data(), fill.size(), packed.data(), packed.size()));
    EXPECT_EQ(Expand(packed, fill.size()), fill);
    EXPECT_EQ(Expand({0x00, 0xF0, 0xFF}, 64), Bytes(18, 0));
}

TEST(Lzss, StopsAtTheDestinationAndReportsTheOverrun) {
    // 0x00 0x0F: position 0, length 18, eight times: 144 bytes from a 17-byte stream.
    Bytes stream = {0x00};
    for (int i = 0; i < 8; i++) {
        stream.push_back(0x00);
        stream.push_back(0x0F);
    }
    Bytes out(200, 0xAB);
    EXPECT_EQ(ExpandLzss(stream.data(), stream.size(), out.data(), 144), 144);
    EXPECT_EQ(ExpandLzss(stream.data(), stream.size(), out.data(), 143), kLzssOverrun);
    EXPECT_EQ(out[143], 0x00);
    EXPECT_EQ(out[144], 0xAB) << "wrote past the destination";
    // A literal one past the end is refused as well.
    Bytes literals = {0xFF, 1, 2, 3};
    EXPECT_EQ(ExpandLzss(literals.data(), literals.size(), out.data(), 2), kLzssOverrun);
    EXPECT_EQ(ExpandLzss(literals.data(), literals.size(), nullptr, 0), kLzssOverrun);
}

Bytes MakeInput(size_t size, int kind) {
    std::mt19937 gen(static_cast<uint32_t>(size * 7 + kind));
    Bytes b(size);
    for (size_t i = 0; i < size; i++) {
        switch (kind) {
        case 0:
            b[i] = 0;
            break;
        case 1:
            b[i] = static_cast<uint8_t>(gen());
            break;
        case 2:
            b[i] = "ab\x00\xff"[gen() % 4];
            break;
        default:
            b[i] = static_cast<uint8_t>((i % 37) * 5);
            break;
        }
    }
    return b;
}

TEST(Lzss, RoundTripsWithinTheWorstCaseBound) {
    const size_t sizes[] = {0, 1, 2, 3, 17, 18, 19, 4095, 4096, 4097, 152712};
    const char* kinds[] = {"zeros", "random", "few symbols", "periodic"};
    for (size_t size : sizes) {
        for (int kind = 0; kind < 4; kind++) {
            const Bytes input = MakeInput(size, kind);
            Bytes packed(LzssBound(size));
            const int64_t n = CompressLzss(input.data(), input.size(), packed.data(), packed.size());
            ASSERT_GE(n, 0) << size << " " << kinds[kind];
            ASSERT_LE(static_cast<size_t>(n), LzssBound(size)) << size << " " << kinds[kind];
            packed.resize(n);
            int64_t expanded = 0;
            EXPECT_EQ(Expand(packed, size, &expanded), input) << size << " " << kinds[kind];
            EXPECT_EQ(expanded, static_cast<int64_t>(size));
            if (kind == 0 && size >= 4096) {
                EXPECT_LT(static_cast<size_t>(n), size / 4);
            }
        }
    }
}

// The format as plainly stated: a zeroed 4096-byte ring written from 4078 on.
Bytes ExpandWithRing(const Bytes& stream, size_t capacity, bool* overrun) {
    uint8_t ring[4096] = {};
    unsigned r = 4078, flags = 0;
    size_t i = 0;
    Bytes out;
    *overrun = false;
    auto put = [&](uint8_t x) {
        if (out.size() == capacity) {
            *overrun = true;
            return false;
        }
        out.push_back(x);
        ring[r] = x;
        r = (r + 1) & 4095;
        return true;
    };
    for (;;) {
        flags >>= 1;
        if (!(flags & 0x100)) {
            if (i == stream.size()) break;
            flags = stream[i++] | 0xFF00u;
        }
        if (i == stream.size()) break;
        const uint8_t b = stream[i++];
        if (flags & 1) {
            if (!put(b)) break;
            continue;
        }
        if (i == stream.size()) break;
        const uint8_t c = stream[i++];
        const unsigned p = b | ((c & 0xF0u) << 4);
        bool ok = true;
        for (unsigned k = 0; k < (c & 0x0Fu) + 3u && ok; k++)
            ok = put(ring[(p + k) & 4095]);
        if (!ok) break;
    }
    return out;
}

TEST(Lzss, AgreesWithAPlainRingExpanderOnRandomStreams) {
    std::mt19937 gen(11);
    for (int round = 0; round < 300; round++) {
        // Streams biased towards references, so positions near the write position, overlapping
        // copies and the ring's initial zeros all come up; outputs pass 4096 bytes often.
        Bytes stream(1 + gen() % 3000);
        for (auto& b : stream)
            b = static_cast<uint8_t>(gen() % 4 == 0 ? gen() : gen() & 0x3F);
        const size_t capacity = round % 3 == 0 ? gen() % 5000 : 100000;
        bool overrun = false;
        const Bytes expected = ExpandWithRing(stream, capacity, &overrun);
        int64_t n = 0;
        const Bytes got = Expand(stream, capacity, &n);
        ASSERT_EQ(n == kLzssOverrun, overrun) << round;
        ASSERT_EQ(Bytes(got.begin(), got.begin() + static_cast<ptrdiff_t>(expected.size())), expected)
            << round;
    }
}

TEST(Lzss, StreamingExpansionGivesTheSameBytesInChunks) {
    std::mt19937 gen(5);
    for (int round = 0; round < 40; round++) {
        // Long streams of references pass the 64 KiB chunk size several times.
        Bytes stream(1 + gen() % 40000);
        for (auto& b : stream)
            b = static_cast<uint8_t>(gen() % 9 == 0 ? gen() : (gen() & 0x3F) | 0x0F);
        Bytes expected(1 << 20);
        const int64_t n = ExpandLzss(stream.data(), stream.size(), expected.data(), expected.size());
        ASSERT_GE(n, 0);
        expected.resize(static_cast<size_t>(n));
        Bytes got;
        size_t largest = 0;
        auto sink = [&](const uint8_t* bytes, size_t count) {
            got.insert(got.end(), bytes, bytes + count);
            largest = std::max(largest, count);
            return true;
        };
        ASSERT_EQ(ExpandLzssStream(stream.data(), stream.size(), UINT64_MAX, sink), n) << round;
        ASSERT_EQ(got, expected) << round;
        EXPECT_LE(largest, 64u * 1024u);
        // One byte short of the output is an overrun, and no byte past the limit is handed on.
        if (n > 0) {
            got.clear();
            EXPECT_EQ(ExpandLzssStream(stream.data(), stream.size(), static_cast<uint64_t>(n - 1), sink),
                      kLzssOverrun);
            EXPECT_EQ(got.size(), static_cast<size_t>(n - 1));
        }
    }
    // A sink that refuses stops the expansion.
    const Bytes stream = {0xFF, 'a', 'b'};
    EXPECT_EQ(
        ExpandLzssStream(stream.data(), stream.size(), 10, [](const uint8_t*, size_t) { return false; }),
        kLzssStopped);
}

TEST(Lzss, ShortInputsAndEmptyInputs) {
    uint8_t out[8] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(CompressLzss("", 0, out, sizeof out), 0);
    EXPECT_EQ(out[0], 0xEE) << "an empty input writes nothing";
    EXPECT_EQ(CompressLzss("ab", 2, out, sizeof out), 3);
    EXPECT_EQ(out[0], 0x03);
    EXPECT_EQ(out[1], 'a');
    EXPECT_EQ(out[2], 'b');
}

// A fresh tree set (zeroed ring, every tree empty) with `text` written at ring position `at`.
std::unique_ptr<LzssTrees> FreshTrees() {
    auto t = std::make_unique<LzssTrees>();
    t->Init();
    return t;
}
void PutText(LzssTrees& t, int at, const std::string& text) {
    std::copy(text.begin(), text.end(), t.ring + at);
}
constexpr int kLzssTreeRoot = kLzssRingSize + 1; // the root link of first byte b is right[kLzssTreeRoot + b]

TEST(LzssTrees, InsertNodeRecordsTheLongestFirstFoundMatchAndAFullMatchTakesTheNodesPlace) {
    auto trees = FreshTrees();
    LzssTrees& t = *trees;
    const std::string full = "abcdefghijklmnopqrstuvwxyz";
    PutText(t, 0, full);
    PutText(t, 100, "abcdeXXXXXXXXXXXXXXXXX");
    PutText(t, 200, "abcdefghXXXXXXXXXXXXXX");
    PutText(t, 300, full);
    PutText(t, 400, "abcdefghYYYYYYYYYYYYYY");
    PutText(t, 500, full);
    struct Step {
        int position;
        bool insert; // else delete
        int matchPosition, matchLength;
    };
    const Step steps[] = {
        {0, true, -1, 0},    // the first string of its tree matches nothing
        {100, true, 0, 5},   // hung left of 0
        {200, true, 0, 8},   // 8 with 0 beats 5 with 100
        {400, true, 0, 8},   // 8 with 0 and again 8 with 200: the first found stays
        {300, true, 0, 18},  // a full match: 300 takes 0's place
        {0, false, 0, 0},    // 0 has left the tree: nothing to do
        {300, false, 0, 0},  // out goes 300, its one child 100 rises
        {500, true, 200, 8}, // neither 0 nor 300 is found any more
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.insert ? "insert " : "delete ") << s.position);
        if (!s.insert) {
            LzssDeleteNode(t, s.position);
            EXPECT_EQ(t.parent[s.position], kLzssRingSize) << "out of the tree";
            continue;
        }
        LzssInsertNode(t, s.position);
        EXPECT_EQ(t.matchLength, s.matchLength);
        if (s.matchPosition >= 0) {
            EXPECT_EQ(t.matchPosition, s.matchPosition);
        }
        EXPECT_NE(t.parent[s.position], kLzssRingSize) << "in the tree";
    }
    EXPECT_EQ(t.right[kLzssTreeRoot + 'a'], 100);
}

TEST(LzssTrees, DeleteNodeWithTwoChildrenLiftsTheRightmostOfItsLeftSubtree) {
    auto trees = FreshTrees();
    LzssTrees& t = *trees;
    PutText(t, 10, "mk");
    PutText(t, 20, "md");
    PutText(t, 30, "mh");
    PutText(t, 40, "mt");
    for (int p : {10, 20, 30, 40})
        LzssInsertNode(t, p);
    // mk at the root; md left of it with mh on its right; mt right of the root.
    ASSERT_EQ(t.right[kLzssTreeRoot + 'm'], 10);
    ASSERT_EQ(t.left[10], 20);
    ASSERT_EQ(t.right[20], 30);
    ASSERT_EQ(t.right[10], 40);
    LzssDeleteNode(t, 10);
    EXPECT_EQ(t.parent[10], kLzssRingSize);
    EXPECT_EQ(t.right[kLzssTreeRoot + 'm'], 30);
    EXPECT_EQ(t.parent[30], kLzssTreeRoot + 'm');
    EXPECT_EQ(t.left[30], 20);
    EXPECT_EQ(t.right[30], 40);
    EXPECT_EQ(t.parent[20], 30);
    EXPECT_EQ(t.parent[40], 30);
    EXPECT_EQ(t.right[20], kLzssRingSize) << "md keeps no right child";
}

TEST(Lzss, CompressRefusesATooSmallDestination) {
    const Bytes input = MakeInput(1000, 1);
    Bytes packed(500);
    EXPECT_EQ(CompressLzss(input.data(), input.size(), packed.data(), packed.size()), -1);
}

} // namespace

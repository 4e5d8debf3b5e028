/*
 * Tests CSortList, a list of item, key and sub key entries with sorts by key, by name and
 * descending, and a reverse. The sorts and Reverse take the last index to include, and -1 stands
 * for the whole list. Fill and Rows move entries in and out as plain Row values so that whole
 * lists can be compared with RowsAre. The name order is checked on fixed Shift-JIS cases and for
 * consistency over random texts.
 */
#include "engine/data/sort_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

struct Row {
    intptr_t item, key;
    int32_t sub;
};

void Fill(CSortList& list, const std::vector<Row>& rows) {
    // Alloc must return 0 before the rows are written; an ASSERT inside a void helper ends only
    // the helper, not the calling test.
    ASSERT_EQ(list.Alloc(static_cast<int32_t>(rows.size())), 0);
    for (size_t i = 0; i < rows.size(); i++)
        list[static_cast<int32_t>(i)] = {rows[i].item, rows[i].key, rows[i].sub};
}

std::vector<Row> Rows(const CSortList& list) {
    std::vector<Row> out;
    // Reads entries up to capacity; after the second Fill below this yields three rows, so Alloc
    // replaces the earlier capacity.
    for (int32_t i = 0; i < list.capacity; i++)
        out.push_back({list[i].item, list[i].key, list[i].subKey});
    return out;
}

MATCHER_P(RowsAre, expected, "") {
    if (arg.size() != expected.size()) return false;
    for (size_t i = 0; i < arg.size(); i++)
        if (arg[i].item != expected[i].item || arg[i].key != expected[i].key || arg[i].sub != expected[i].sub)
            return false;
    return true;
}

TEST(SortList, KeyOrderWithSubKeyTiesAndRanges) {
    CSortList list;
    Fill(list, {{0, 5, 2}, {1, -3, 0}, {2, 5, 1}, {3, 7, 0}, {4, 5, 1}});
    // An owner word set before sorting must come through the sort unchanged.
    list.owner[0] = 42;
    list.SortByKey(-1);
    // Equal key and sub key (items 2 and 4) keep their order.
    EXPECT_THAT(Rows(list),
                RowsAre(std::vector<Row>{{1, -3, 0}, {2, 5, 1}, {4, 5, 1}, {0, 5, 2}, {3, 7, 0}}));
    EXPECT_EQ(list.owner[0], 42) << "the owner words belong to the owner";

    Fill(list, {{0, 9, 0}, {1, 8, 0}, {2, 1, 0}});
    // The argument is the last index sorted: entries 0 and 1 swap into keys 8, 9, and entry 2 with
    // key 1 stays last.
    list.SortByKey(1); // only entries 0 and 1
    EXPECT_THAT(Rows(list), RowsAre(std::vector<Row>{{1, 8, 0}, {0, 9, 0}, {2, 1, 0}}));
    // The comparison ignores the item, compares signed keys first and then sub keys; key -1 beats
    // key 1 even though its sub key is 9.
    EXPECT_EQ(CompareSortEntries({0, 1, 2}, {9, 1, 2}), 0);
    EXPECT_EQ(CompareSortEntries({0, 1, 2}, {0, 1, 3}), -1);
    EXPECT_EQ(CompareSortEntries({0, -1, 9}, {0, 1, 0}), -1);
}

TEST(SortList, DescendingAndReverseKeepEachPositionsSubKey) {
    CSortList list;
    Fill(list, {{100, 1, 10}, {300, 3, 30}, {200, 2, 20}});
    // Items and keys move into descending order while each sub key stays at its position, 10, 20,
    // 30 before and after.
    list.SortDescending(2);
    EXPECT_THAT(Rows(list), RowsAre(std::vector<Row>{{300, 3, 10}, {200, 2, 20}, {100, 1, 30}}));

    struct Case {
        int count;
        int32_t n;
        std::vector<intptr_t> keys;
    };
    // Each case fills count rows with item i*10, key i and sub key 100+i, reverses up to index n
    // and lists the keys expected; n of 2 in a list of 5 reverses entries 0 to 2 only.
    const Case cases[] = {
        {4, 3, {3, 2, 1, 0}},     // even count
        {5, 4, {4, 3, 2, 1, 0}},  // odd count: the middle stays
        {5, 2, {2, 1, 0, 3, 4}},  // a prefix
        {5, 99, {4, 3, 2, 1, 0}}, // out of range: the whole list
        {5, -1, {4, 3, 2, 1, 0}}, {1, 0, {0}},
    };
    for (const Case& c : cases) {
        std::vector<Row> rows;
        for (int i = 0; i < c.count; i++)
            rows.push_back({i * 10, i, 100 + i});
        Fill(list, rows);
        list.Reverse(c.n);
        for (int i = 0; i < c.count; i++) {
            EXPECT_EQ(list[i].key, c.keys[i]) << c.count << "/" << c.n << " at " << i;
            EXPECT_EQ(list[i].item, c.keys[i] * 10);
            EXPECT_EQ(list[i].subKey, 100 + i);
        }
    }
    Fill(list, {{1, 1, 1}, {2, 2, 2}});
    list.SortDescending(0);
    EXPECT_EQ(list[0].key, 1) << "n < 1 does nothing";
}

TEST(SortList, EmptyListAndAllocation) {
    CSortList list;
    // Every sort and Reverse must accept a list that was never allocated, and also one allocated
    // with zero entries.
    list.SortByKey(-1);
    list.SortByName(5);
    list.SortDescending(3);
    list.Reverse(-1);
    ASSERT_EQ(list.Alloc(0), 0);
    list.SortByKey(-1);
    list.Reverse(-1);
    // A refused allocation returns -1 and leaves the list with no entries and zero capacity.
    EXPECT_EQ(list.Alloc(357913942), -1);
    EXPECT_EQ(list.entries, nullptr);
    EXPECT_EQ(list.capacity, 0);
    ASSERT_EQ(list.Alloc(3), 0);
    EXPECT_EQ(list[2].key, 0) << "entries start zeroed";
    list.owner[1] = 7;
    // Free also clears the owner words.
    list.Free();
    EXPECT_EQ(list.owner[1], 0);
}

// Builds two entries with only text and sub key set, so the result is decided by the name and then
// the sub key alone.
int Names(const char* a, const char* b, int32_t subA = 0, int32_t subB = 0) {
    SortEntry x{0, 0, subA}, y{0, 0, subB};
    x.SetText(a);
    y.SetText(b);
    return CompareSortNames(x, y);
}

TEST(SortList, NameOrder) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    const Case cases[] = {
        {"ABC", "ABD", -1},
        {"Zed", "\x82\x60", -1},     // single-byte letters before a full-width letter
        {"\x83\x94", "\x83\x46", 0}, // katakana VU counted as U, then the equal sub keys
        {"\x83\x94\x41", "\x83\x46\x42", -1},
        {"ABC", "AB", -1},       // a longer text going on with a single byte comes first
        {"AB", "ABC", 1},        // ... both ways round
        {"AB\x82\xA0", "AB", 1}, // one going on with a double-byte comes after
        {"", "A", 1},
        {"", "", 0},
        {"A B", "A!", 1},      // the space counts as a lead byte
        {"a\x81", "a\x81", 0}, // a lone lead byte before the NUL
        {"a\x81", "a\x81\x40", -1},
        {nullptr, "A", -1},
        {"A", nullptr, 1},
        {nullptr, nullptr, 0},
    };
    // Each case is checked both ways round: swapping the texts must negate the result.
    for (const Case& c : cases) {
        EXPECT_EQ(Names(c.a, c.b), c.expected) << (c.a ? c.a : "null") << " vs " << (c.b ? c.b : "null");
        EXPECT_EQ(Names(c.b, c.a), -c.expected) << "reversed";
    }
    // With equal texts the sub key decides.
    EXPECT_EQ(Names("same", "same", 1, 2), -1);
    EXPECT_EQ(Names("same", "same", 2, 1), 1);
}

TEST(SortList, NameOrderIsAStrictWeakOrderOverMixedTexts) {
    // Random short texts from a small alphabet of singles, doubles and stray lead bytes: the
    // order must be antisymmetric and transitive, and sorting must agree with it.
    const std::vector<std::string> alphabet = {"A",        "B",        " ",    "\x82\xA0",
                                               "\x83\x94", "\x83\x46", "\x81", "~"};
    // A fixed seed keeps the 60 texts, and so any failure, the same between runs.
    std::mt19937 gen(3);
    std::vector<std::string> texts;
    for (int i = 0; i < 60; i++) {
        std::string s;
        const int n = static_cast<int>(gen() % 4);
        for (int k = 0; k < n; k++)
            s += alphabet[gen() % alphabet.size()];
        texts.push_back(s);
    }
    for (const auto& a : texts)
        for (const auto& b : texts) {
            // Swapping a and b must negate the result; every one of the 216,000 triples is then
            // checked for transitivity of <= 0.
            ASSERT_EQ(Names(a.c_str(), b.c_str()), -Names(b.c_str(), a.c_str())) << a << "|" << b;
            for (const auto& c : texts)
                if (Names(a.c_str(), b.c_str()) <= 0 && Names(b.c_str(), c.c_str()) <= 0) {
                    ASSERT_LE(Names(a.c_str(), c.c_str()), 0) << a << "|" << b << "|" << c;
                }
        }
    CSortList list;
    ASSERT_EQ(list.Alloc(static_cast<int32_t>(texts.size())), 0);
    for (size_t i = 0; i < texts.size(); i++) {
        list[static_cast<int32_t>(i)].SetText(texts[i].c_str());
        // Sub keys 0, 1, 2 in turn make equal texts be ordered by sub key as well.
        list[static_cast<int32_t>(i)].subKey = static_cast<int32_t>(i % 3);
    }
    list.SortByName(-1);
    // A sorted list must have no adjacent pair that the comparison puts out of order.
    for (int32_t i = 0; i + 1 < list.capacity; i++)
        EXPECT_LE(CompareSortNames(list[i], list[i + 1]), 0);
}

} // namespace

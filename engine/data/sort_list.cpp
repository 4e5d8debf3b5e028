/*
 * Orders SortEntry arrays either by key then sub key, or by the Shift-JIS text each key points to
 * then sub key. CSortList owns an entry array that Alloc creates zeroed and Free releases. The
 * sort methods run std::stable_sort over entries 0 to a last index that LastIndex keeps inside the
 * list, so equal entries keep their order. SortDescending sorts ascending and then lets Reverse
 * swap only item and key, so each position keeps its sub key.
 */
#include "engine/data/sort_list.h"

#include <algorithm>
#include <new>
#include <utility>

#include "engine/data/buffer.h"

namespace {

// A character counts as single in the name order only when printable.
bool IsNameSingle(uint8_t b) {
    return (b >= 0x21 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
}

uint8_t NameTrail(uint8_t b) {
    return b == 0x94 ? 0x46 : b;
}

int CompareSub(const SortEntry& a, const SortEntry& b) {
    if (a.subKey != b.subKey) return a.subKey < b.subKey ? -1 : 1;
    return 0;
}

// Any requested index that is negative or not below the capacity becomes capacity-1; e.g. n=-1
// with capacity 8 gives 7.
int32_t LastIndex(int32_t n, int32_t capacity) {
    return (n < 0 || n >= capacity) ? capacity - 1 : n;
}

} // namespace

int CompareSortEntries(const SortEntry& a, const SortEntry& b) {
    if (a.key != b.key) return a.key < b.key ? -1 : 1;
    return CompareSub(a, b);
}

int CompareSortNames(const SortEntry& a, const SortEntry& b) {
    const auto* l = reinterpret_cast<const uint8_t*>(a.Text());
    const auto* r = reinterpret_cast<const uint8_t*>(b.Text());
    if (!l || !r) {
        if (l != r) return !l ? -1 : 1;
        return CompareSub(a, b);
    }
    // Each pass compares one character: single-byte ones advance one byte, double-byte ones two.
    // The NUL is not single, so the loop ends there.
    for (size_t i = 0;;) {
        const uint8_t lb = l[i], rb = r[i];
        const bool ls = IsNameSingle(lb), rs = IsNameSingle(rb);
        if (ls != rs) return ls ? -1 : 1;
        if (lb != rb) return lb < rb ? -1 : 1;
        if (ls) {
            i++;
            continue;
        }
        if (lb == 0) break; // both texts end here
        // Reading i+1 stays in bounds because lb is a nonzero lead byte, so at worst l[i+1] is the
        // terminator.
        const uint8_t lt = NameTrail(l[i + 1]), rt = NameTrail(r[i + 1]);
        if (lt != rt) return lt < rt ? -1 : 1;
        if (l[i + 1] == 0) break; // both end after the same lone lead byte
        i += 2;
    }
    return CompareSub(a, b);
}

int CSortList::Alloc(int32_t count) {
    Free();
    // A count out of range fails like a failed allocation: the failure is noted, -1 is returned
    // and the list stays freed.
    if (count < 0 || count >= 357913942) {
        NoteAllocationFailure();
        return -1;
    }
    entries = new (std::nothrow) SortEntry[static_cast<size_t>(count)]();
    if (!entries) {
        NoteAllocationFailure();
        return -1;
    }
    capacity = count;
    return 0;
}

void CSortList::Free() {
    delete[] entries;
    entries = nullptr;
    capacity = 0;
    owner[0] = owner[1] = 0;
}

void CSortList::SortByKey(int32_t last) {
    if (!entries || capacity == 0) return;
    const int32_t end = LastIndex(last, capacity) + 1;
    std::stable_sort(entries, entries + end,
                     [](const SortEntry& a, const SortEntry& b) { return CompareSortEntries(a, b) < 0; });
}

void CSortList::SortByName(int32_t last) {
    if (!entries || capacity == 0) return;
    const int32_t end = LastIndex(last, capacity) + 1;
    std::stable_sort(entries, entries + end,
                     [](const SortEntry& a, const SortEntry& b) { return CompareSortNames(a, b) < 0; });
}

void CSortList::SortDescending(int32_t n) {
    if (n < 1 || !entries) return;
    n = LastIndex(n, capacity);
    SortByKey(n);
    Reverse(n);
}

void CSortList::Reverse(int32_t n) {
    if (!entries) return;
    n = LastIndex(n, capacity);
    for (int32_t i = 0; i < n; i++, n--) {
        std::swap(entries[i].item, entries[n].item);
        std::swap(entries[i].key, entries[n].key);
    }
}

// A vector of {item, key, sub key} entries sorted by key then sub key, or by the Shift-JIS text
// each key points to, then sub key. Used for draw order, battle order, army lists, brackets and
// rankings. The list is never saved, so item and key are pointer-sized.
#pragma once
#include <cstdint>

struct SortEntry {
    intptr_t item; // an index or a pointer, the owner's choice
    intptr_t key;  // a number, or for the name order a pointer to the entry's text
    int32_t subKey;

    void SetText(const char* text) { key = reinterpret_cast<intptr_t>(text); }
    const char* Text() const { return reinterpret_cast<const char*>(key); }
};

// The key order: key ascending, then sub key ascending (both signed); equal entries give 0.
int CompareSortEntries(const SortEntry& a, const SortEntry& b);

// The name order over the texts the keys point to, then sub key. Characters compare in order:
// a single-byte character (0x21-0x7E, 0xA1-0xDF) sorts before a double-byte one (any other
// byte leads one, the space and the terminating NUL included); singles by byte value; doubles
// by lead byte, then trail byte with 0x94 counted as 0x46. The end of a text counts as a
// double-byte character of value 0, so a text that is a prefix of another sorts after it when
// the other goes on with a single-byte character and before it otherwise. A null text sorts
// before every other. This is a strict weak order, so any sort may use it.
int CompareSortNames(const SortEntry& a, const SortEntry& b);

struct CSortList {
    SortEntry* entries = nullptr;
    int32_t capacity = 0;
    int32_t owner[2] = {0, 0}; // the owner's own counts; the list never touches them

    CSortList() = default;
    CSortList(const CSortList&) = delete;
    CSortList& operator=(const CSortList&) = delete;
    ~CSortList() { Free(); }

    // Frees the old entries; allocates `count` zeroed entries, capacity = count, owner words 0.
    // 0 / -1 (errorFlags bit 0 on an allocation failure).
    int Alloc(int32_t count);
    // Frees the entries and zeroes the record.
    void Free();

    // Sort entries 0 ... last (all when last is negative or not below the capacity). Equal
    // entries keep their order.
    void SortByKey(int32_t last);
    void SortByName(int32_t last);
    // Nothing when n < 1; else sorts 0 ... n (all when n is out of range) by key, then Reverse.
    void SortDescending(int32_t n);
    // Reverses the item and key words of entries 0 ... n (all when n is out of range); each
    // position keeps its sub key.
    void Reverse(int32_t n);

    SortEntry& operator[](int32_t i) { return entries[i]; }
    const SortEntry& operator[](int32_t i) const { return entries[i]; }
};

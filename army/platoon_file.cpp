// Platoon files. Unlike a save, the compressed bytes are scrambled (inverted,
// then XOR-ed with a key byte and a rolling 8-byte table) before the chain,
// and the chain runs forward (each byte XOR the next one).
#include "army/platoon_file.h"

#include "army/game_tables.h"
#include "engine/data/buffer.h"
#include "engine/data/file.h"
#include "engine/data/le7_archive.h"
#include "engine/data/lzss.h"
#include "engine/platform/platform.h"
#include "engine/app/random.h"
#include "engine/render/pf_font.h"
#include "engine/data/sjis.h"

#include <cstring>
#include <string>

namespace {

constexpr uint8_t kScrambleTable[8] = {0x3A, 0xC5, 0x71, 0x9E, 0x2D, 0xE8, 0x56, 0xB3};

uint32_t Rotl(uint32_t v, int s) {
    return (v << s) | (v >> (32 - s));
}

uint8_t KeyByte(uint32_t seed1, uint32_t seed2) {
    return uint8_t(uint8_t(seed1) ^ uint8_t(seed2));
}

uint32_t CheckAStart(uint32_t seed1, uint32_t seed2) {
    return seed1 ^ Rotl(seed2, 13);
}
uint32_t CheckBStart(uint32_t seed1, uint32_t seed2) {
    return seed2 + Rotl(seed1, 7);
}
// Weight of the i-th compressed byte in check word A (never 0).
uint32_t WeightA(uint32_t i) {
    return (i % 13) + 1;
}

uint32_t DefaultSquadStrength(int node) {
    const CPlaNode* n = GetNode(node);
    if (!n) return 0;
    int count = NodeChildCount(*n);
    uint32_t sum = 0;
    for (int k = 0; k < count && k < kNodeMaxChildren; ++k) {
        const CChr* c = GetChr(n->children[k]);
        if (c) sum += c->cachedForce;
    }
    return sum;
}

SquadStrengthHook squadStrength = DefaultSquadStrength;

// Reads a whole platoon file into a buffer after checking its size.
int ReadPlatoonFileBytes(const char* path, CBuffer& out) {
    CFile file;
    if (!path || file.Open(path, kFileRead) == -1) return 0;
    int64_t size = file.Size();
    if (size <= int64_t(kPlaHeaderSize) || size > int64_t(kPlaMaxFileSize)) return 0;
    if (out.Reserve(uint32_t(size), false) == -1) return -1;
    if (file.Read(out.data, size_t(size)) == -1) return 0;
    return 1;
}

} // namespace

void SetSquadStrengthHook(SquadStrengthHook hook) {
    squadStrength = hook ? hook : DefaultSquadStrength;
}

// An owner name as the file check compares it: cut to `cut` bytes on a character boundary,
// then stripped of mark-up the way it is drawn.
void CleanOwnerName(char* out, size_t outSize, const char* name, size_t cut) {
    if (!out || outSize == 0) return;
    out[0] = 0;
    if (!name) return;
    char cutName[kPlaOwnerCut + 1] = {};
    const size_t limit = cut < size_t(kPlaOwnerCut) ? cut : size_t(kPlaOwnerCut);
    const size_t length = SjisCutLength(name, strnlen(name, limit));
    std::memcpy(cutName, name, length);
    StripTextMarkup(out, outSize, cutName);
}

int PackPlatoonFile(CBuffer& out, const PlaRecord& record, uint8_t type, uint32_t randomWord,
                    const char* ownerField) {
    uint32_t clock = GetMilliseconds();
    uint32_t seed1 = (clock * 0x9E3779B1u) ^ 0x5BD1E995u;
    uint32_t seed2 = ((clock ^ (clock >> 7)) * 0x85EBCA6Bu) + 0xC2B2AE35u;
    randState.x = 521288629u;
    randState.y = clock;
    randState.z = seed1;
    randState.w = seed2;

    PlaFileHeader header{};
    header.type = type;
    header.version = 1;
    header.rawSize = kPlaRawSize;
    header.randomWord = randomWord;
    header.seed1 = seed1;
    header.seed2 = seed2;
    // The owner field is taken as a text: bytes after its end are not carried, so a short
    // name is never read past.
    if (ownerField) CopyTextSjis(header.owner, sizeof header.owner, ownerField);

    CBuffer work;
    if (work.Reserve(2 * kPlaRawSize, true) == -1) return -1;
    int64_t packed = CompressLzss(&record, kPlaRawSize, work.data, 2 * kPlaRawSize);
    // A record that does not compress would make a file longer than any the reader accepts.
    if (packed <= 0 || uint64_t(packed) > kPlaRawSize) return -1;
    uint32_t bodySize = uint32_t(packed);
    header.bodySize = bodySize;
    header.tableStart = uint8_t(RandNext(randState) & 7);

    uint8_t key = KeyByte(seed1, seed2);
    uint32_t checkA = CheckAStart(seed1, seed2);
    uint32_t checkB = CheckBStart(seed1, seed2);
    uint8_t* body = work.data;
    for (uint32_t i = 0; i < bodySize; ++i) {
        checkA += body[i] * WeightA(i);
        body[i] = uint8_t(~body[i] ^ key ^ kScrambleTable[(header.tableStart + i) & 7]);
        checkB += body[i] * (i + 1);
    }
    for (uint32_t i = 0; i + 1 < bodySize; ++i)
        body[i] ^= body[i + 1];
    header.checkA = checkA;
    header.checkB = checkB;

    if (out.Reserve(kPlaHeaderSize + bodySize, false) == -1) return -1;
    std::memcpy(out.data, &header, kPlaHeaderSize);
    std::memcpy(out.data + kPlaHeaderSize, body, bodySize);
    return int(kPlaHeaderSize + bodySize);
}

int BuildPlatoonFile(CBuffer& out, const char* ownerName, int node1, int node2) {
    PlaRecord record;
    std::memset(&record, 0, sizeof record);
    char owner[64] = {};
    CopyTextSjis(owner, sizeof record.owner, ownerName ? ownerName : "");
    std::memcpy(record.owner, owner, sizeof record.owner);
    record.platoonCount = node2 ? 2 : 1;
    // The transfer id stays out of the file: it names the owner's transferred save on the web
    // server, and platoon files are handed to other players. Nothing reads the field.
    record.transferIdHigh = 0;
    record.transferIdLow = 0;
    record.randomWord = RandNext(randState);
    const int nodes[2] = {node1, node2};
    for (int p = 0; p < record.platoonCount; ++p) {
        const CPlaNode* node = GetNode(nodes[p]);
        if (!node) return -1;
        int count = NodeChildCount(*node);
        // A platoon has five places; a bigger squad would spill into the other platoon's.
        if (count > kPlaSoldiersPerPlatoon) return -1;
        record.soldiers[p] = uint8_t(count);
        uint32_t strength = squadStrength(nodes[p]);
        record.strength[p] = uint16_t(strength > 0xFFFF ? 0xFFFF : strength);
        for (int k = 0; k < count; ++k) {
            const CChr* unit = GetChr(node->children[k]);
            if (!unit) return -1;
            int slot = kPlaSoldiersPerPlatoon * p + k;
            record.units[slot] = *unit;
            if (unit->weapon) record.weapons[slot] = GetItem(unit->weapon);
            if (unit->magicWeapon) record.magicWeapons[slot] = GetItem(unit->magicWeapon);
        }
    }
    uint32_t word = RandNext(randState);
    return PackPlatoonFile(out, record, node2 ? kPlaTypeTwo : kPlaTypeOne, word, owner);
}

int UnpackPlatoonFile(const char* path, CBuffer& out, uint8_t expectedType, const CBuffer* image) {
    CBuffer fileBytes;
    const uint8_t* data;
    size_t size;
    if (image) {
        data = image->data;
        size = image->size;
        if (!data || size <= kPlaHeaderSize || size > kPlaMaxFileSize) return 0;
    } else {
        int read = ReadPlatoonFileBytes(path, fileBytes);
        if (read != 1) return read;
        data = fileBytes.data;
        size = fileBytes.size;
    }
    PlaFileHeader header;
    std::memcpy(&header, data, kPlaHeaderSize);
    if (header.type != expectedType || header.version != 1 || header.zero != 0 ||
        size_t(header.bodySize) + kPlaHeaderSize != size || header.rawSize != kPlaRawSize)
        return 0;

    uint32_t bodySize = header.bodySize;
    CBuffer body;
    if (body.Reserve(bodySize, false) == -1) return -1;
    std::memcpy(body.data, data + kPlaHeaderSize, bodySize);
    uint8_t* b = body.data;
    for (uint32_t i = bodySize - 1; i-- > 0;)
        b[i] ^= b[i + 1];
    uint8_t key = KeyByte(header.seed1, header.seed2);
    uint32_t checkA = CheckAStart(header.seed1, header.seed2);
    uint32_t checkB = CheckBStart(header.seed1, header.seed2);
    for (uint32_t i = 0; i < bodySize; ++i) {
        checkB += b[i] * (i + 1);
        b[i] = uint8_t(~(b[i] ^ key ^ kScrambleTable[(header.tableStart + i) & 7]));
        checkA += b[i] * WeightA(i);
    }
    if (checkA != header.checkA || checkB != header.checkB) return 0;

    if (out.Reserve(kPlaRawSize + 8, true) == -1) return -1;
    int64_t expanded = ExpandLzss(b, bodySize, out.data, kPlaRawSize);
    if (expanded < 0) return 0;
    return 1;
}

int ReadPlatoonFileInfo(const char* path, char* outName, size_t outNameSize, int platoonIndex,
                        int* outStrength, int* outSoldiers) {
    if (outName && outNameSize) outName[0] = 0;
    CBuffer bytes;
    int read = ReadPlatoonFileBytes(path, bytes);
    if (read != 1) return read;
    PlaFileHeader header;
    std::memcpy(&header, bytes.data, kPlaHeaderSize);
    if (header.type != PlatoonFileType(platoonIndex) || header.version != 1 ||
        header.rawSize != kPlaRawSize || header.bodySize > kPlaRawSize)
        return 0;
    char headerName[64];
    CleanOwnerName(headerName, sizeof headerName, header.owner, kPlaOwnerCut);
    if (outName) CopyTextSjis(outName, outNameSize, headerName);

    CBuffer raw;
    int unpacked = UnpackPlatoonFile(nullptr, raw, header.type, &bytes);
    if (unpacked != 1) return unpacked;
    PlaRecord record;
    std::memcpy(&record, raw.data, sizeof record);
    // The record's name is cut and cleaned exactly as the header's was before they are compared:
    // a long owner name, or one with colour mark-up, is the same name in both places, and
    // comparing the shown name with the raw one would turn such good files away.
    char recordName[64];
    CleanOwnerName(recordName, sizeof recordName, record.owner, kPlaOwnerCut);
    if (std::strcmp(headerName, recordName) != 0) return 0;
    int strength = 0;
    int soldiers = 0;
    for (int p = 0; p < 2 && record.strength[p] != 0; ++p) {
        strength += record.strength[p];
        soldiers += record.soldiers[p];
    }
    if (outStrength) *outStrength = strength;
    if (outSoldiers) *outSoldiers = soldiers;
    return 1;
}

const char* ValidatePlaRecord(const PlaRecord& r, int platoonIndex) {
    bool two = platoonIndex != 0;
    if ((r.soldiers[1] != 0) != two) return "second platoon count";
    if (r.soldiers[0] > kPlaSoldiersPerPlatoon || r.soldiers[1] > kPlaSoldiersPerPlatoon)
        return "soldier count";
    if (!memchr(r.owner, 0, sizeof r.owner)) return "owner name without end";
    for (int slot = 0; slot < 20; ++slot) {
        if (const char* why = ValidateItemFields(r.weapons[slot])) return why;
        if (const char* why = ValidateItemFields(r.magicWeapons[slot])) return why;
    }
    for (int p = 0; p < 2; ++p)
        for (int k = 0; k < r.soldiers[p]; ++k)
            if (const char* why = ValidateUnitFields(r.units[kPlaSoldiersPerPlatoon * p + k])) return why;
    return nullptr;
}

int LoadPlatoonRecord(const char* path, int platoonIndex, PlaRecord& out, bool fromArchive,
                      const CBuffer* image) {
    uint8_t type = PlatoonFileType(platoonIndex);
    CBuffer raw;
    int result;
    if (image) {
        result = UnpackPlatoonFile(nullptr, raw, type, image);
    } else if (fromArchive) {
        CBuffer entry;
        int read = LoadArchiveFileFrom(kArchiveData, path ? path : "", entry, false);
        if (read != 0) return 0;
        result = UnpackPlatoonFile(nullptr, raw, type, &entry);
    } else {
        result = UnpackPlatoonFile(path, raw, type, nullptr);
    }
    if (result != 1) return result;
    PlaRecord record;
    std::memcpy(&record, raw.data, sizeof record);
    if (ValidatePlaRecord(record, platoonIndex) != nullptr) return 0;
    out = record;
    return 1;
}

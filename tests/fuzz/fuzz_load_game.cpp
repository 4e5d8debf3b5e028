// Feeds save files to the save checker. Inputs whose first byte is odd are
// taken as a save file as they stand; the others are taken as the raw bytes
// of a game state (any length) and sealed into a file with correct check
// values first, so the expansion and the state checks are reached as well.
#include "army/game_state.h"
#include "army/save_game.h"
#include "engine/data/lzss.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<uint8_t> Seal(const uint8_t* raw, size_t size) {
    std::vector<uint8_t> packed(LzssBound(size));
    int64_t n = CompressLzss(raw, size, packed.data(), packed.size());
    if (n <= 0) return {};
    packed.resize(size_t(n));
    const uint8_t seed = 0x3C;
    std::vector<uint8_t> body(packed.size());
    body[0] = uint8_t(seed ^ packed[0]);
    for (size_t i = 1; i < body.size(); ++i)
        body[i] = uint8_t(body[i - 1] ^ packed[i]);
    auto probe = std::make_unique<GameState>();
    std::memset(probe.get(), 0, sizeof(GameState));
    std::memcpy(probe.get(), raw, size < sizeof(GameState) ? size : sizeof(GameState));
    uint32_t stored = probe->saveCheck;
    probe->saveCheck = 0;
    SaveFileHeader h{};
    h.magic = kSaveMagic;
    h.version = kSaveVersion;
    h.rawSize = kGameStateSize;
    h.rawCheck = stored;
    h.bodyCheck = SumSaveBytes(body.data(), body.size(), seed);
    h.bodySize = uint32_t(body.size());
    h.seed = seed;
    std::vector<uint8_t> file(sizeof h);
    std::memcpy(file.data(), &h, sizeof h);
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto scratch = std::make_unique<GameState>();
    if (size > 0 && (data[0] & 1) == 0) {
        // A state of exactly the right size gets its own check word, so most such inputs pass
        // the sums and stop only at the state checks.
        std::vector<uint8_t> raw(data + 1, data + size);
        if (raw.size() == sizeof(GameState)) {
            auto* s = reinterpret_cast<GameState*>(raw.data());
            s->saveCheck = 0;
            uint32_t check = SumSaveBytes(raw.data(), raw.size(), s->playSeconds);
            s->saveCheck = check;
        }
        std::vector<uint8_t> file = Seal(raw.data(), raw.size());
        if (!file.empty()) CheckSaveImage(file.data(), file.size(), *scratch);
        return 0;
    }
    CheckSaveImage(data, size, *scratch);
    return 0;
}

// The options file. It is read raw, so every field that picks something (the
// save slot, the language) is clamped before the game uses it.
#include "engine/app/options_file.h"
#include "engine/app/runtime.h"

#include "engine/data/file.h"
#include "engine/app/frame.h"
#include "engine/app/input.h"
#include "engine/app/system_message.h"
#include "engine/data/text_lines.h"
#include "engine/app/user_paths.h"

#include <cstring>

namespace {
// These use the same bit layout that options.cpp reads: the slot in bits 3-6 and the language in
// bits 14-16.
constexpr uint32_t kSlotShift = 3;
constexpr uint32_t kSlotMask = 15u << kSlotShift;
constexpr uint32_t kLanguageShift = 14;
constexpr uint32_t kLanguageMask = 7u << kLanguageShift;
constexpr uint32_t kMaxSlot = 4;
} // namespace

bool ClampOptions(OptionsRecord& r) {
    // The copy lets memcmp report a change, and the record has no padding, so the byte comparison
    // sees only fields. A stored slot of 12 becomes 4, and a language of 5 becomes 0 with the
    // other bits kept.
    OptionsRecord before = r;
    uint32_t slot = (r.flags & kSlotMask) >> kSlotShift;
    if (slot > kMaxSlot) r.flags = (r.flags & ~kSlotMask) | (kMaxSlot << kSlotShift);
    uint32_t language = (r.flags & kLanguageMask) >> kLanguageShift;
    if (language > uint32_t(Language::Japanese)) r.flags &= ~kLanguageMask;
    r.zero[0] = r.zero[1] = 0;
    return std::memcmp(&before, &r, sizeof r) != 0;
}

void ShowWriteErrorBox() {
    const char* text = systemText.Get(5);
    // The text goes through %s, so it is never read as a format; a missing line shows an empty
    // box.
    SystemMessageF("%s", text ? text : "");
}

int SaveOptions() {
    char path[kPathMax + 64];
    bool ok = FormatUserFilePath(path, sizeof path, "opt.sys", 0) &&
              WriteFileAtomic(path, &options, sizeof options) == 0;
    if (ok) return 0;
    ShowWriteErrorBox();
    ResetInputState(inputState);
    if (frameHooks.clearSceneCommand) frameHooks.clearSceneCommand();
    return -1;
}

OptionsRecord OptionsFromFile(const void* bytes, size_t size) {
    OptionsRecord r = DefaultOptions();
    // Bytes past size keep the defaults, so a 6-byte file sets the flags and half of the counter.
    std::memcpy(&r, bytes, size < sizeof r ? size : sizeof r);
    ClampOptions(r);
    return r;
}

int LoadOptionsFile() {
    char path[kPathMax + 64];
    CFile file;
    if (FormatUserFilePath(path, sizeof path, "opt.sys", 0) && file.Open(path, kFileRead) == 0) {
        uint8_t bytes[sizeof(OptionsRecord)] = {};
        file.Read(bytes, sizeof bytes); // a short file is read as far as it goes
        // Only the bytes actually read are used; the zeroed rest of the buffer is ignored.
        const size_t got = file.BytesTransferred();
        file.Close();
        options = OptionsFromFile(bytes, got);
        return 0;
    }
    options = DefaultOptions();
    // Returns 1 when the defaults were written and -1 when SaveOptions failed, after its box was
    // already shown.
    return SaveOptions() == 0 ? 1 : -1;
}

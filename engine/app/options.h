// The options record kept in "opt.sys": flag word, a counter and two volumes.
#pragma once
#include <cstdint>

struct OptionsRecord {
    uint32_t flags = 0;      // bit 0 music, bit 1 sound effects, bits 3-6 slot - 1, bits 14-16 language
    uint32_t counter = 0;    // kept by the settings screen
    uint8_t musicVolume = 0; // 0-255
    uint8_t effectVolume = 0;
    uint8_t zero[2] = {0, 0};
};
static_assert(sizeof(OptionsRecord) == 12);

extern OptionsRecord options;

constexpr uint32_t kOptionMusic = 1u << 0;
constexpr uint32_t kOptionSoundEffects = 1u << 1;
constexpr uint32_t kDefaultOptionFlags = 0x22407;

// The record a first start writes: music and effects on, slot 1, English, volumes 255 and 220.
OptionsRecord DefaultOptions();

enum class Language : uint32_t { English = 0, Japanese = 1 };
uint32_t OptionsLanguage(); // bits 14-16 as stored (0 English, 1 Japanese, others as found)
bool IsJapanese();
// The font of the language in use: 0 Latin, 1 Japanese.
inline int CurrentLanguageFont() {
    return IsJapanese() ? 1 : 0;
}
void SetOptionsLanguage(uint32_t language);
bool MusicEnabled();
bool SoundEffectsEnabled();
// The current save slot, 0-4 (bits 3-6 hold it; larger stored values read as 4).
int CurrentSlot();
void SetCurrentSlot(int slot);

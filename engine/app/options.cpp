/*
 * Reads and writes the packed fields of the global options flag word; each setter clears only its
 * own bits.
 */
#include "engine/app/options.h"

OptionsRecord options;

OptionsRecord DefaultOptions() {
    OptionsRecord r;
    r.flags = kDefaultOptionFlags;
    r.counter = 0;
    r.musicVolume = 255;
    r.effectVolume = 220;
    return r;
}

uint32_t OptionsLanguage() {
    // Values 2 to 7 are returned as stored, so IsJapanese is false for them.
    return (options.flags >> 14) & 7;
}
bool IsJapanese() {
    return OptionsLanguage() == uint32_t(Language::Japanese);
}
void SetOptionsLanguage(uint32_t language) {
    options.flags = (options.flags & ~(7u << 14)) | ((language & 7) << 14);
}
bool MusicEnabled() {
    return (options.flags & kOptionMusic) != 0;
}
bool SoundEffectsEnabled() {
    return (options.flags & kOptionSoundEffects) != 0;
}
int CurrentSlot() {
    int s = int((options.flags >> 3) & 15);
    return s > 4 ? 4 : s;
}
void SetCurrentSlot(int slot) {
    // Out-of-range slots are clamped: -2 stores 0 and 7 stores 4.
    if (slot < 0) slot = 0;
    if (slot > 4) slot = 4;
    options.flags = (options.flags & ~(15u << 3)) | (uint32_t(slot) << 3);
}

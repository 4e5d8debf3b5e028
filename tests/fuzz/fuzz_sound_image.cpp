// Sound images from outside: the decoders must refuse or accept any bytes
// without reading out of bounds, and whatever they accept must mix safely.
#include "engine/platform/audio.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (bool compressed : {false, true}) {
        std::string error;
        auto sound = DecodeSoundImage(data, size, compressed, &error);
        if (!sound) continue;
        CMixer mixer(44100);
        int h = mixer.Add(sound, "");
        if (h <= 0) continue;
        mixer.Play(h, true, true);
        int16_t out[2 * 2048];
        for (int i = 0; i < 4; ++i) mixer.Mix(out, 2048);
        mixer.SetPosition(h, sound->info.frames / 2);
        mixer.Mix(out, 512);
    }
    return 0;
}

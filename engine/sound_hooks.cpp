// Hooks the sound slots and the Steam pump into start-up and the frame loop.
#include "engine/frame.h"
#include "engine/sound.h"
#include "engine/startup.h"
#include "engine/steam.h"

void InstallSoundHooks() {
    startupHooks.resetSoundSlots = InitSoundSlots;
    frameHooks.playSystemSound = PlaySoundSlot;
    frameHooks.runSteamCallbacks = RunSteamCallbacks;
}

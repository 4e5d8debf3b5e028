// Hooks the sound slots and the Steam pump into start-up and the frame loop.
#include "engine/app/frame.h"
#include "engine/sound/sound.h"
#include "engine/app/startup.h"
#include "engine/app/steam.h"

void InstallSoundHooks() {
    startupHooks.resetSoundSlots = InitSoundSlots;
    frameHooks.playSystemSound = PlaySoundSlot;
    frameHooks.runSteamCallbacks = RunSteamCallbacks;
}

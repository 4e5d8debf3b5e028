/*
 * Defines the run-time globals; exeDir starts as "." with length 1, and text input starts enabled.
 */
#include "engine/app/runtime.h"

ScreenBuffer screenBuffer;
int64_t framePeriodUs = 0;
uint16_t displayFlags = 0;
uint32_t sessionFlags = 0;
uint32_t appFlags = 0;
uint32_t frameCounter = 0;
uint32_t gameTick = 0;
BlinkPhases blinkPhases;
char exeDir[kPathMax] = ".";
int32_t exeDirLength = 1;
int64_t startMicroseconds = 0;
uint8_t fullScreen = 0;
uint8_t textInputEnabled = 1;
void (*exitHook)(int) = nullptr;

// Test and tooling control of the headless backend: load a script from a string, drive the
// virtual clock, read what was presented and which message boxes were answered.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/platform/platform.h"

// Forces the headless backend and resets it: clock 0, no input, pump count 0, nothing
// recorded, kit not running, and no script, so the window stays open until a close event.
void HeadlessReset();
// Replaces the script by one parsed from text; its events run from the next pump on, and the
// window closes after the last one. 0, or -1 with the reason in *error (nothing changes).
int HeadlessLoadScript(const std::string& text, std::string* error = nullptr);
// Applies one event at once, written without the "@N" ("key enter down"), as the new state:
// unlike a scripted press, a press applied this way is not held over its release until the
// next pump. 0, or -1 when the line does not parse.
int HeadlessApply(const std::string& event, std::string* error = nullptr);
uint32_t HeadlessPumpCount();

int64_t HeadlessClockUs();
void HeadlessSetClockUs(int64_t us);
void HeadlessAdvanceClockUs(int64_t us);

// One hash per present, in order.
std::vector<uint64_t> HeadlessPresentHashes();
// The image of the last present (empty before the first).
std::vector<uint16_t> HeadlessLastPresent();
// Writes the last presented image as a 24-bit BMP. 0, or -1.
int HeadlessDumpLastPresent(const char* path);

struct HeadlessBoxRecord {
    std::string caption; // UTF-8
    std::string text;    // UTF-8
    BoxButtons buttons = BoxButtons::Ok;
    BoxAnswer answer = BoxAnswer::Ok;
};
std::vector<HeadlessBoxRecord> HeadlessMessageBoxes();
bool HeadlessCursorShown();

// The hash used for presents: 64-bit, over whole pixels.
uint64_t HashPixels(const uint16_t* pixels, size_t count);
// Copies count pixels to target and returns the same hash, in one pass.
uint64_t CopyAndHashPixels(uint16_t* target, const uint16_t* pixels, size_t count);

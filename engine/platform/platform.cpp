// Forwards the platform interface to the backend chosen at the first call.
#include "engine/platform/platform.h"

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include "engine/platform/backend.h"

#include <cstdio>
#include "engine/platform/bmp_file.h"
#include "engine/platform/codepage.h"
#include "engine/platform/text_input.h"

namespace {
// PlatformIsHeadless fixes this from the environment at first use, and PlatformForceHeadless sets
// it to 1.
int headlessChoice = -1; // -1 not decided, 0 SDL, 1 headless
PlatformBackend* current = nullptr;
const uint16_t* screenImage = nullptr;
bool windowed = true;
std::string windowTitle = "MorvelGrisk3";
bool kitRunning = false;

PlatformBackend* Backend() {
    // The backend is made on first use, after the headless choice is settled.
    if (!current) current = PlatformIsHeadless() ? MakeHeadlessBackend() : MakeSdlBackend();
    return current;
}
} // namespace

// Used by the headless test controls: from now on the headless backend runs.
void PlatformForceHeadless() {
    // An SDL backend that already exists is ended before the switch. Clearing kitRunning makes the
    // next InitKit initialise the headless backend with the stored window settings.
    if (current && headlessChoice == 0) current->End();
    headlessChoice = 1;
    current = MakeHeadlessBackend();
    kitRunning = false;
}

std::string PlatformScriptPath() {
    // MG3_SCRIPT is checked before MG_SCRIPT, and a variable set to an empty value counts as
    // unset.
    for (const char* name : {"MG3_SCRIPT", "MG_SCRIPT"}) {
        const char* v = std::getenv(name);
        if (v && *v) return v;
    }
    return std::string();
}

bool PlatformIsHeadless() {
    if (headlessChoice < 0) headlessChoice = PlatformScriptPath().empty() ? 0 : 1;
    return headlessChoice == 1;
}

uint32_t PadButtonsFromRaw(const PadRawState& raw) {
    uint32_t bits = 0;
    const uint32_t pov = raw.pov;
    if (pov != ~0u) {
        // Any hat direction within 45 degrees of an axis counts for that axis.
        if (pov >= 31500 || pov <= 4500) bits |= 1u << 3;
        if (pov >= 4500 && pov <= 13500) bits |= 1u << 2;
        if (pov >= 13500 && pov <= 22500) bits |= 1u << 0;
        if (pov >= 22500 && pov <= 31500) bits |= 1u << 1;
    }
    // Stick bits are ORed with the hat bits, so either one can set a direction. Negative y is up.
    if (raw.y < 0) bits |= 1u << 3;
    if (raw.y > 0) bits |= 1u << 0;
    if (raw.x < 0) bits |= 1u << 1;
    if (raw.x > 0) bits |= 1u << 2;
    // Only the first 8 of the 12 buttons map to bits, as bits 4 to 11.
    for (int i = 0; i < 8; ++i)
        if (raw.buttons[i]) bits |= 1u << (4 + i);
    return bits;
}

// The answer a closed box counts as: Ok for an Ok box, No for yes/no, and Cancel when there is a
// Cancel button.
BoxAnswer DefaultBoxAnswer(BoxButtons buttons) {
    switch (buttons) {
    case BoxButtons::Ok:
        return BoxAnswer::Ok;
    case BoxButtons::YesNo:
        return BoxAnswer::No;
    case BoxButtons::OkCancel:
    case BoxButtons::YesNoCancel:
        return BoxAnswer::Cancel;
    }
    return BoxAnswer::Cancel;
}

int32_t ScaleStickAxis(int32_t raw) {
    // -32768 is clamped so both ends scale to exactly 1000. Example: 8000 gives 244 and is kept,
    // while 7800 gives 238 and reads 0.
    if (raw < -32767) raw = -32767;
    if (raw > 32767) raw = 32767;
    int32_t v = raw * 1000 / 32767;
    if (v > -kStickDeadZone && v < kStickDeadZone) return 0;
    return v;
}

void RegisterScreenImage(const uint16_t* pixels) {
    // Only the pointer is kept; PresentScreen and SaveScreenBmp read the pixels through it later.
    screenImage = pixels;
}
const uint16_t* RegisteredScreenImage() {
    return screenImage;
}
void ChangeWindowMode(int w) {
    // The value is only stored here. InitKit passes it to the backend, so it has no effect on a
    // kit already running.
    windowed = w != 0;
}
void SetWindowTitle(const char* title) {
    windowTitle = title ? title : "";
}

int InitKit() {
    // A second InitKit while the kit runs does nothing and returns 0.
    if (kitRunning) return 0;
    if (Backend()->Init(windowed, windowTitle) != 0) return -1;
    kitRunning = true;
    return 0;
}

void EndKit() {
    if (!kitRunning) return;
    ResetTextInputs();
    Backend()->End();
    kitRunning = false;
}

bool KitRunning() {
    return kitRunning;
}

bool PlatformWindowActive() {
    return Backend()->WindowActive();
}

void SetTextInputRect(int x, int y, int w, int h) {
    Backend()->TextInputRect(x, y, w, h);
}

int PresentScreen() {
    if (!kitRunning || !screenImage) return -1;
    return Backend()->Present(screenImage);
}

int PumpMessages() {
    return Backend()->Pump();
}
int DrainPlatformEvents() {
    return Backend()->Drain();
}
uint32_t GetMilliseconds() {
    return Backend()->Milliseconds();
}
int64_t GetMicroseconds() {
    return Backend()->Microseconds();
}
void Sleep(uint32_t ms) {
    Backend()->SleepMs(ms);
}
bool CheckKey(int scanCode) {
    return Backend()->Key(scanCode);
}
uint32_t GetMouseButtons() {
    return Backend()->MouseButtons();
}
void GetMousePosition(int32_t* x, int32_t* y) {
    Backend()->MousePosition(x, y);
}
int32_t GetWheelSteps() {
    return Backend()->TakeWheel();
}
void ShowMouseCursor(int show) {
    Backend()->ShowCursor(show);
}
int GetTouchCount() {
    return Backend()->TouchCount();
}
int GetTouchPoint(int i, int32_t* x, int32_t* y) {
    return Backend()->TouchPoint(i, x, y);
}
int GetPadRawState(PadRawState* out) {
    return out ? Backend()->PadRaw(out) : -1;
}
uint32_t GetPadButtons() {
    return Backend()->PadButtons();
}
void GetPadStick(int32_t* x, int32_t* y) {
    Backend()->PadStick(x, y);
}
void StartTextInput() {
    Backend()->TextInput(true);
}
void StopTextInput() {
    Backend()->TextInput(false);
}
std::string TakeTextInput() {
    return Backend()->TakeText();
}
std::string GetTextComposition(int* caret) {
    return Backend()->Composition(caret);
}

BoxAnswer PlatformMessageBox(const char* text, const char* caption, BoxButtons buttons, BoxIcon icon) {
    // A null text or caption becomes "". Both are converted from CP932 to UTF-8, and Backend()
    // creates the backend if needed, so a box works before InitKit.
    return Backend()->MessageBox(Cp932ToUtf8(text ? text : ""), Cp932ToUtf8(caption ? caption : ""), buttons,
                                 icon);
}

void PlatformReportProblem(const char* text) {
    if (PlatformIsHeadless())
        std::fprintf(stderr, "morvelgrisk3: %s\n", Cp932ToUtf8(text ? text : "").c_str());
}

std::string PlatformExecutablePath() {
    std::vector<char> buf(4096);
    for (;;) {
        // readlink adds no terminator and does not report truncation. A result that fills the
        // buffer is retried with twice the space, up to 1 MiB, and after that the function returns
        // "".
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (size_t(n) < buf.size()) return std::string(buf.data(), size_t(n));
        if (buf.size() >= (1u << 20)) return std::string();
        buf.resize(buf.size() * 2);
    }
}

int SaveScreenBmp(int x, int y, int w, int h, const char* path) {
    // The rectangle must lie inside the 960x540 image, so x = 900 with w = 100 ends at 1000 and is
    // refused.
    if (!screenImage || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > kPresentWidth || y + h > kPresentHeight)
        return -1;
    return WriteBmp24(path, screenImage, kPresentWidth, x, y, w, h);
}

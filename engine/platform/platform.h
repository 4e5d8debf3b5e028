// The platform layer: window, presenting the screen image, message pump, keyboard, mouse,
// wheel, pad, touch, text entry, message boxes, clocks and sleeping.
//
// Two backends sit behind these functions and are chosen once, at the first call: when the
// environment variable MG3_SCRIPT names an input script the headless backend runs (virtual
// clock, scripted input, recorded presents); otherwise SDL2 drives a real window.
// Everything here is called from the main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kPresentWidth = 960;
constexpr int kPresentHeight = 540;
constexpr int kPresentPitchBytes = kPresentWidth * 2;
constexpr size_t kPresentBytes = size_t(kPresentPitchBytes) * kPresentHeight; // 1,036,800

// ---- backend choice ------------------------------------------------------------------------

// True when the headless backend runs (MG3_SCRIPT, or the older MG_SCRIPT, names a script, or a
// test forced it). Stable for the life of the process once asked.
bool PlatformIsHeadless();
// The script file named by the environment, or "" when none.
std::string PlatformScriptPath();

// ---- window and presentation ---------------------------------------------------------------

// The 960x540 X1R5G5B5 image that PresentScreen shows. Must stay valid while the kit runs.
void RegisterScreenImage(const uint16_t* pixels);
const uint16_t* RegisteredScreenImage();
// Windowed (1) or full screen (0); only takes effect at InitKit.
void ChangeWindowMode(int windowed);
void SetWindowTitle(const char* title);
// Opens the window (SDL) or starts the script (headless). 0, or -1 on failure.
int InitKit();
// Closes the window and releases the backend. Safe to call twice or without InitKit.
void EndKit();
bool KitRunning();
// False while another window has the keyboard focus.
bool PlatformWindowActive();
// Shows the registered image. 0, or -1 when nothing is registered or the kit is down.
int PresentScreen();
// Handles pending window events. -1 when the window is closing (and on every call after).
// While the window is in the background it does not return: the call that takes the focus loss
// returns (PlatformWindowActive then reads false), and the next one waits, still handling window
// events, until the focus comes back or the window closes. A window never told that it lost the
// focus never waits.
int PumpMessages();
// Like PumpMessages but leaves input events of a closing window alone: -1 when the next
// event would be a quit, else it handles everything queued. Used where a loop only wants to
// keep the window alive.
int DrainPlatformEvents();

// ---- clocks --------------------------------------------------------------------------------

// Milliseconds since an arbitrary start, in 31 bits (wraps to 0 after 0x7FFFFFFF).
uint32_t GetMilliseconds();
// Microseconds since an arbitrary start, 64 bits.
int64_t GetMicroseconds();
// Gives up the processor for about ms milliseconds (0: just yield).
void Sleep(uint32_t ms);

// ---- keyboard ------------------------------------------------------------------------------

// True while the key with the given game scan code (engine/platform/scan_codes.h) is down.
bool CheckKey(int scanCode);

// ---- mouse and touch -----------------------------------------------------------------------

constexpr uint32_t kMouseLeft = 1;
constexpr uint32_t kMouseRight = 2;
uint32_t GetMouseButtons();
// Pointer in screen-image pixels, whatever the window size.
void GetMousePosition(int32_t* x, int32_t* y);
// Wheel notches since the previous call (up positive).
int32_t GetWheelSteps();
// Shows (1) or hides (0) the system mouse cursor.
void ShowMouseCursor(int show);
int GetTouchCount();
// Touch point i in screen-image pixels; -1 when i is out of range.
int GetTouchPoint(int i, int32_t* x, int32_t* y);

// ---- pad -----------------------------------------------------------------------------------

struct PadRawState {
    int32_t x = 0;         // first stick, -1000 .. 1000 (dead zone applied)
    int32_t y = 0;         // down positive
    uint32_t pov = ~0u;    // hat in hundredths of a degree clockwise from up; ~0u centred
    uint8_t buttons[12]{}; // non-zero while held
};
// Pad 1's raw state. 0, or -1 when there is no pad.
int GetPadRawState(PadRawState* out);
// Pad 1's simple bits: 0 down, 1 left, 2 right, 3 up, 4 .. 11 buttons (see input.cpp).
uint32_t GetPadButtons();
void GetPadStick(int32_t* x, int32_t* y);
// A stick reading below this (out of 1000) counts as resting.
constexpr int32_t kStickDeadZone = 240;
// Scales a raw axis value (-32768 .. 32767) to -1000 .. 1000 with the dead zone.
int32_t ScaleStickAxis(int32_t raw);

// ---- text entry ----------------------------------------------------------------------------
// (The game's text inputs and the input method: engine/platform/text_input.h.)

void StartTextInput();
void StopTextInput();
// Committed text (UTF-8) since the last call; empties the queue.
std::string TakeTextInput();
// The text being composed in the input method (UTF-8) and its caret in bytes; "" when none.
std::string GetTextComposition(int* caretBytes);

// ---- message boxes -------------------------------------------------------------------------

enum class BoxButtons { Ok, YesNo, OkCancel, YesNoCancel };
enum class BoxIcon { None, Exclamation, Question, Stop };
enum class BoxAnswer { Ok, Cancel, Yes, No };
// A modal system message box; works before the window exists. Text and caption are
// Shift-JIS (CP932). Closing the box counts as Cancel (No for a yes/no box).
BoxAnswer PlatformMessageBox(const char* textCp932, const char* captionCp932, BoxButtons buttons,
                             BoxIcon icon);

// Reports a failure the game otherwise shows only in its own way (a log line). Without a window
// nobody sees that, so the headless backend writes it to standard error as
// "morvelgrisk3: TEXT"; with a window it does nothing. The text is Shift-JIS (CP932).
void PlatformReportProblem(const char* textCp932);

// ---- files ---------------------------------------------------------------------------------

// Absolute path of the running executable ("" when it cannot be read).
std::string PlatformExecutablePath();
// Writes the rectangle (x, y, w, h) of the registered screen image as a 24-bit BMP. The file
// is written under a temporary name and renamed, so a failure leaves any old file whole.
// 0, or -1 on failure (no image, bad rectangle, write error).
int SaveScreenBmp(int x, int y, int w, int h, const char* path);

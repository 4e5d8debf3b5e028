// The game-wide message primitives: a language text in a box over the current screen, a full
// story page with an optional title line and a voice, the hint pages of "grp_help.v12" and the
// two-choice question. Each is a modal routine: 0 (or the choice) when done, -1 when the window
// is closing.
#pragma once
#include "engine/render/surface_view.h"

// Language text id in the message box over the screen, first darkened through shadeTables[shade]
// (0: not darkened), moved by (dx, dy).
int ShowMessage(int id, int shade, int dx, int dy);
// A full page: language text id under an optional title line (stored display data in the letter
// code of the title font), a voice (a voice number, 0 none), the music stopped on request,
// the screen kept or brought back, halfSeconds >= 1 a timed page, else a page that waits for a
// click.
int ShowMessagePage(int id, const char* title, int voice, bool stopMusic, bool keepScreen, int halfSeconds);
// Hint page `page` (a frame of "DATA\grp_help.v12") over the darkened scene. -1 also when the
// picture fails to load.
int ShowHintPage(int page);
// Language texts 71 and 72 under the heading of text 50: 1 or 2 the choice, 0 cancelled or the
// back button, -1.
int AskTwoChoices();

// The click-to-continue page over view (it becomes the backdrop while the page waits). 0 / -1.
int WaitClickOver(const SurfaceView& view);

// A title line of the story pages and the staff roll's captions, centred on x 480: letters of
// alphaFonts[12] at y, digits of number style 18 four pixels lower plus the style's digit offset.
void DrawStoryTitle(const SurfaceView& view, const char* title, int y);

// Told of every text the primitives above show: 'm' ShowMessage, 'p' ShowMessagePage, 'h'
// ShowHintPage (the page number), before it shows. Null by default; tests and debugging set it.
extern void (*messageTraceHook)(char kind, int id);

// The story pages' voice numbers run from kFirstVoice: the sound file of voice v is
// soundNameTable[v - kFirstVoice] (voices without a sound of their own name a silent file).
constexpr int kFirstVoice = 83;
constexpr int kVoiceCount = 11;
extern const char* const soundNameTable[kVoiceCount];

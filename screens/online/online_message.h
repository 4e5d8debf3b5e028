// The message box of the online screens, with a trace of what was shown for tests.
#pragma once
#include "engine/render/surface_view.h"

// Called with each text the online screens show in a message box (tests; null by default).
extern void (*onlineMessageTrace)(const char* text);

// ShowMessageBox over the screen with the text, after the trace. 0, or -1 window closing.
int ShowOnlineMessage(const char* text, int font = 0, int pauseMs = 0);
// The same for a language text.
int ShowOnlineText(int text);

// System message boxes (work before the window exists) and the window-message drain.
#pragma once

// flags & 15: 0 OK, 1 yes/no, 2 OK/cancel, 3 yes/no/cancel (others show OK);
// 0x80 exclamation, 0x40 question, 0x20 stop icon. Text and caption are Shift-JIS.
// 0 for OK or yes, 1 for no, -1 otherwise. The mouse cursor shows while the box is open.
int SystemMessageBox(int flags, const char* text, const char* caption);
// Formats (bounded to 3136 bytes) and shows the text in an OK box captioned "Message".
void SystemMessageF(const char* format, ...) __attribute__((format(printf, 1, 2)));
// -1 as soon as the window is closing; otherwise handles what is queued and returns 0.
int DrainWindowMessages();

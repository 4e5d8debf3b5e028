/*
 * Turns a small flag word into a platform message box and maps its answer back to 0, 1 or -1.
 * SystemMessageF formats into a fixed buffer first, and the window-message drain only forwards to
 * the platform layer.
 */
#include "engine/app/system_message.h"

#include <cstdarg>
#include <cstdio>

#include "engine/platform/platform.h"

int SystemMessageBox(int flags, const char* text, const char* caption) {
    BoxButtons buttons = BoxButtons::Ok;
    // Only the low four bits choose the buttons, so values 4 to 15 fall through to a single OK
    // button.
    switch (flags & 15) {
    case 1:
        buttons = BoxButtons::YesNo;
        break;
    case 2:
        buttons = BoxButtons::OkCancel;
        break;
    case 3:
        buttons = BoxButtons::YesNoCancel;
        break;
    default:
        break;
    }
    // The icon bits are tested from the highest down, so 0xC0 shows the exclamation icon and not
    // the question icon.
    BoxIcon icon = (flags & 0x80)   ? BoxIcon::Exclamation
                   : (flags & 0x40) ? BoxIcon::Question
                   : (flags & 0x20) ? BoxIcon::Stop
                                    : BoxIcon::None;
    // The cursor is shown for the box and hidden again whatever the answer was.
    ShowMouseCursor(1);
    BoxAnswer a = PlatformMessageBox(text, caption, buttons, icon);
    ShowMouseCursor(0);
    switch (a) {
    case BoxAnswer::Ok:
    case BoxAnswer::Yes:
        return 0;
    case BoxAnswer::No:
        return 1;
    // Cancel and any other answer give -1.
    default:
        return -1;
    }
}

void SystemMessageF(const char* format, ...) {
    char text[3136];
    va_list args;
    va_start(args, format);
    // A null format shows an empty box rather than reading from a null pointer.
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = 0;
    va_end(args);
    SystemMessageBox(0, text, "Message");
}

int DrainWindowMessages() {
    return DrainPlatformEvents();
}

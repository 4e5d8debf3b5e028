/*
 * Passes each online-screen text to the optional trace hook, then shows it in a message box; only
 * -1 passes through, and any other result becomes 0.
 */
#include "screens/online/online_message.h"

#include "engine/data/text_lines.h"
#include "engine/render/screen_image.h"
#include "engine/ui/message_box.h"

void (*onlineMessageTrace)(const char* text) = nullptr;

int ShowOnlineMessage(const char* text, int font, int pauseMs) {
    if (onlineMessageTrace) onlineMessageTrace(text);
    return ShowMessageBox(screenView, text, 0, 0, font, pauseMs) == -1 ? -1 : 0;
}

int ShowOnlineText(int text) {
    return ShowOnlineMessage(langText.Get(text));
}

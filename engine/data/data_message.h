// How the data layer reports failures to the player. Start-up points the hook at the message
// box; until then (and in tools and tests) messages go to standard error.
#pragma once

enum class DataMessageKind {
    Notice,      // a plain "Message" box with an OK button
    ArchiveStop, // the archive-open failure box: program caption and stop icon
};

using DataMessageHook = void (*)(DataMessageKind kind, const char* caption, const char* text);

// Installs a hook; null restores the default that writes to standard error.
void SetDataMessageHook(DataMessageHook hook);
void ShowDataMessage(DataMessageKind kind, const char* caption, const char* text);

/*
 * Routes data-layer messages through one atomically swappable function pointer, which starts at a
 * writer to standard error. Null captions and texts print as empty.
 */
#include "engine/data/data_message.h"

#include <atomic>
#include <cstdio>

namespace {

void WriteToStderr(DataMessageKind, const char* caption, const char* text) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

std::atomic<DataMessageHook> messageHook{&WriteToStderr};

} // namespace

void SetDataMessageHook(DataMessageHook hook) {
    // Storing the default instead of null means ShowDataMessage never calls a null pointer.
    messageHook.store(hook ? hook : &WriteToStderr);
}

void ShowDataMessage(DataMessageKind kind, const char* caption, const char* text) {
    messageHook.load()(kind, caption, text);
}

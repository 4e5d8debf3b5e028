/*
 * Keeps the one server address of the process in a ServerAddress guarded by addressLock. The first
 * getter to run fills it lazily through Current, from MG3_SERVER or else the default, and
 * SetServerAddress can replace it at any time. Each getter copies text out while holding the lock,
 * so callers never keep a pointer into the shared state.
 */
#include "online/server_address.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

const char kDefaultServerHost[] = "morvelgrisk3.invalid";

namespace {

constexpr size_t kMaxHostText = 255;

struct ServerAddress {
    // Each buffer is 256 bytes, because Parse refuses any text longer than kMaxHostText.
    char text[kMaxHostText + 1] = {};
    char name[kMaxHostText + 1] = {};
    uint16_t port = 80;
    bool ready = false;
};

std::mutex addressLock;
ServerAddress address;

// A host is letters, digits, '-' and '.', so that it can stand in a URL, a request line and a
// header unchanged; the port is 1..65535 in decimal.
bool Parse(const char* text, ServerAddress& out) {
    if (!text) return false;
    const size_t n = strlen(text);
    if (n == 0 || n > kMaxHostText) return false;
    const char* colon = strchr(text, ':');
    // Only the first colon splits host from port, so a second colon ends up in the port and fails
    // the digit check.
    const size_t nameLength = colon ? size_t(colon - text) : n;
    if (nameLength == 0) return false;
    for (size_t i = 0; i < nameLength; ++i) {
        const char c = text[i];
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.';
        if (!ok) return false;
    }
    uint32_t port = 80;
    if (colon) {
        const char* p = colon + 1;
        // With at most five digits the value cannot overflow before the range check, and "host:",
        // "host:0" and "host:70000" are all refused.
        if (*p == 0 || strlen(p) > 5) return false;
        port = 0;
        for (; *p; ++p) {
            if (*p < '0' || *p > '9') return false;
            port = port * 10 + uint32_t(*p - '0');
        }
        if (port == 0 || port > 65535) return false;
    }
    // out is written only once the whole text has passed, so a refused text leaves out as it was.
    memcpy(out.text, text, n + 1);
    memcpy(out.name, text, nameLength);
    out.name[nameLength] = 0;
    out.port = uint16_t(port);
    out.ready = true;
    return true;
}

void UseDefault(ServerAddress& out) {
    Parse(kDefaultServerHost, out);
}

// Under the lock.
const ServerAddress& Current() {
    // ready stays false until a Parse succeeds, and an unset variable gives Parse a null text,
    // which selects the default.
    if (!address.ready && !Parse(getenv("MG3_SERVER"), address)) UseDefault(address);
    return address;
}

const char* CopyOut(const char* text, char* out, size_t size) {
    if (!out || size == 0) return out;
    const size_t n = strlen(text);
    // Long texts are cut to size - 1 bytes: a size of 8 yields 7 characters and a NUL.
    const size_t k = n < size - 1 ? n : size - 1;
    memcpy(out, text, k);
    out[k] = 0;
    return out;
}

} // namespace

const char* ServerHostText(char* out, size_t size) {
    std::lock_guard<std::mutex> hold(addressLock);
    return CopyOut(Current().text, out, size);
}

const char* ServerHostName(char* out, size_t size) {
    std::lock_guard<std::mutex> hold(addressLock);
    return CopyOut(Current().name, out, size);
}

uint16_t ServerPort() {
    std::lock_guard<std::mutex> hold(addressLock);
    return Current().port;
}

int SetServerAddress(const char* text) {
    std::lock_guard<std::mutex> hold(addressLock);
    ServerAddress parsed;
    if (Parse(text, parsed)) {
        address = parsed;
        return 0;
    }
    // A refused text falls back to the default rather than keeping the previous address.
    address = ServerAddress{};
    UseDefault(address);
    return -1;
}

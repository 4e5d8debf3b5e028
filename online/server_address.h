// The address of the game's web server. MG3_SERVER names it as "host" or "host:port" (port 80
// when not given); without it, or when it is malformed, the server is a name under the reserved
// ".invalid" domain, which never resolves, so an unconfigured game contacts no one.
#pragma once
#include <cstddef>
#include <cstdint>

// The fixed default: reserved, never resolves.
extern const char kDefaultServerHost[];

// The address text as the requests carry it (URLs and the Host header): "host" or "host:port".
// Copied into out (size bytes, NUL-terminated); returns out.
const char* ServerHostText(char* out, size_t size);
// The host name alone and the port, for name resolution and the connect.
const char* ServerHostName(char* out, size_t size);
uint16_t ServerPort();

// Replaces the address (tests; MG3_SERVER is read once, at the first use otherwise). A null or
// malformed text selects the default. 0, or -1 when the text was refused.
int SetServerAddress(const char* text);

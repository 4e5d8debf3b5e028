// TCP over IPv4 for the web requests: name resolution, connect, send and receive, each bounded by
// a deadline on the monotonic clock, so a silent or slow peer can never hold a thread for longer
// than the request's time limit. Sockets are plain descriptors, -1 meaning none. Sending never
// raises SIGPIPE. Safe to call from any thread (one socket is used by one thread at a time;
// NetShutdown may be called from another to wake it).
#pragma once
#include <cstddef>
#include <cstdint>

constexpr int kNoSocket = -1;

// A point in time on the monotonic clock, in nanoseconds.
struct NetDeadline {
    int64_t ns = 0;
};

int64_t NetMonotonicNs();
// The moment `ms` milliseconds from now.
NetDeadline NetDeadlineIn(int64_t ms);
// The earlier of the two.
NetDeadline NetEarlier(NetDeadline a, NetDeadline b);
// Milliseconds left until the deadline, rounded up; 0 once it has passed.
int64_t NetRemainingMs(NetDeadline deadline);

// The time limits of a request: the connect, and the whole request from connect to the end of
// the reply. Process-wide; tests shorten them.
struct NetTimeouts {
    int32_t connectMs = 5000;
    int32_t requestMs = 15000;
};
NetTimeouts GetNetTimeouts();
void SetNetTimeouts(NetTimeouts timeouts);

// The IPv4 address of a host name or dotted address, in network byte order; 0 when it does not
// resolve, when it resolves to 0.0.0.0 (which Linux would take for this machine), and at once for
// names under the reserved ".invalid" domain. A dotted address needs no lookup; a name's lookup
// gives up at the deadline.
uint32_t NetResolveIPv4(const char* host, NetDeadline deadline);

// Opens a TCP connection to address (network byte order) and port (host order). The descriptor,
// or kNoSocket on failure, on a zero address, or when the deadline passes first.
int NetConnect(uint32_t address, uint16_t port, NetDeadline deadline);

// Sends all `size` bytes, waiting for room as needed. The bytes sent: `size` on success, fewer
// when the peer went away, an error occurred or the deadline passed.
size_t NetSendAll(int socket, const void* data, size_t size, NetDeadline deadline);

constexpr int kNetClosed = 0;   // the peer finished sending
constexpr int kNetError = -1;   // a receive error, a reset, or a bad socket
constexpr int kNetTimeout = -2; // the deadline passed with nothing received
// Waits until bytes arrive and receives up to `size` of them: the count, or one of the values
// above.
int NetReceive(int socket, void* buffer, size_t size, NetDeadline deadline);

// Shuts the sending side (send = true) or both sides down; a thread blocked in NetReceive on
// the socket then returns. 0 / -1.
int NetShutdown(int socket, bool sendOnly);
// Closes the descriptor (kNoSocket is ignored). 0 / -1.
int NetClose(int socket);

// Sleeps for ms milliseconds of real time, whatever clock the platform backend keeps.
void NetSleepMs(int64_t ms);

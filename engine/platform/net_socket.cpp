/*
 * Implements deadline-bounded TCP over IPv4 on POSIX sockets. Each deadline is an absolute
 * monotonic time that NetRemainingMs turns back into milliseconds before every wait. Sockets are
 * non-blocking, so connect, send and receive try once and then wait in WaitFor until the socket is
 * ready or the deadline passes. Name lookups run through getaddrinfo_a and are waited on the same
 * way.
 */
#include "engine/platform/net_socket.h"

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// These start at the NetTimeouts defaults of 5000 and 15000 ms. They are atomic so any thread may
// read them while another sets them.
std::atomic<int32_t> connectLimitMs{NetTimeouts{}.connectMs};
std::atomic<int32_t> requestLimitMs{NetTimeouts{}.requestMs};

// True for the bare name "invalid" and for any name whose last label is "invalid", ignoring case
// and one trailing dot. For "host.Invalid." the dot is dropped and the last eight characters match
// ".invalid".
bool EndsWithInvalidDomain(const char* host) {
    static const char kSuffix[] = ".invalid";
    const size_t n = strlen(host), k = sizeof(kSuffix) - 1;
    if (n == k - 1 && strcasecmp(host, kSuffix + 1) == 0) return true;
    // "name.invalid" or "name.invalid." (a fully qualified form).
    const size_t end = (n > 0 && host[n - 1] == '.') ? n - 1 : n;
    return end >= k && strncasecmp(host + end - k, kSuffix, k) == 0;
}

// Waits for `events` on the socket until the deadline. 1 ready (or an error condition to read),
// 0 deadline passed, -1 poll failure.
int WaitFor(int socket, short events, NetDeadline deadline) {
    for (;;) {
        pollfd p{socket, events, 0};
        const int64_t left = NetRemainingMs(deadline);
        // The time left is capped to fit poll's int argument. A deadline already passed gives 0,
        // so poll only checks readiness once.
        const int r = poll(&p, 1, int(left > 0x7FFFFFFF ? 0x7FFFFFFF : left));
        if (r > 0) return 1;
        if (r == 0) {
            if (NetRemainingMs(deadline) == 0) return 0;
            continue; // poll woke a little early
        }
        if (errno != EINTR) return -1;
    }
}

} // namespace

int64_t NetMonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

NetDeadline NetDeadlineIn(int64_t ms) {
    return NetDeadline{NetMonotonicNs() + ms * 1000000};
}

NetDeadline NetEarlier(NetDeadline a, NetDeadline b) {
    return a.ns < b.ns ? a : b;
}

int64_t NetRemainingMs(NetDeadline deadline) {
    const int64_t left = deadline.ns - NetMonotonicNs();
    // Rounds up, so a deadline 1.5 ms away reads 2. The result becomes 0 only once the deadline
    // has really passed, which WaitFor relies on to end its loop.
    return left <= 0 ? 0 : (left + 999999) / 1000000;
}

NetTimeouts GetNetTimeouts() {
    return NetTimeouts{connectLimitMs.load(std::memory_order_acquire),
                       requestLimitMs.load(std::memory_order_acquire)};
}

void SetNetTimeouts(NetTimeouts timeouts) {
    // Values below 1 become 1, so every limit still gives a deadline in the future.
    connectLimitMs.store(timeouts.connectMs < 1 ? 1 : timeouts.connectMs, std::memory_order_release);
    requestLimitMs.store(timeouts.requestMs < 1 ? 1 : timeouts.requestMs, std::memory_order_release);
}

uint32_t NetResolveIPv4(const char* host, NetDeadline deadline) {
    if (!host || !*host || EndsWithInvalidDomain(host)) return 0;
    in_addr numeric{};
    if (inet_pton(AF_INET, host, &numeric) == 1) return numeric.s_addr; // no lookup needed
    // A name is looked up in the background, so a resolver that does not answer cannot hold
    // the caller past the deadline. A lookup that can no longer be cancelled still writes into
    // its record, which is then left to it.
    struct Lookup {
        std::string name;
        addrinfo hints{};
        gaicb request{};
    };
    // Kept on the heap because a lookup that cannot be cancelled goes on writing into it after
    // return. request.ar_name points into name.
    auto* lookup = new Lookup;
    lookup->name = host;
    lookup->hints.ai_family = AF_INET;
    lookup->hints.ai_socktype = SOCK_STREAM;
    lookup->hints.ai_protocol = IPPROTO_TCP;
    lookup->request.ar_name = lookup->name.c_str();
    lookup->request.ar_request = &lookup->hints;
    gaicb* list[1] = {&lookup->request};
    if (getaddrinfo_a(GAI_NOWAIT, list, 1, nullptr) != 0) {
        delete lookup;
        return 0;
    }
    for (;;) {
        const int state = gai_error(&lookup->request);
        if (state != EAI_INPROGRESS) break;
        const int64_t left = NetRemainingMs(deadline);
        if (left == 0) {
            // The record is freed only once the lookup is known to be over, either cancelled or
            // finished; a running lookup keeps it. Its result list is freed only after success.
            if (gai_cancel(&lookup->request) == EAI_CANCELED ||
                gai_error(&lookup->request) != EAI_INPROGRESS) {
                if (gai_error(&lookup->request) == 0) freeaddrinfo(lookup->request.ar_result);
                delete lookup;
            }
            return 0;
        }
        // Waits at most the time left, so 2500 ms becomes 2 s plus 500000000 ns.
        const timespec wait{time_t(left / 1000), long(left % 1000) * 1000000L};
        gai_suspend(list, 1, &wait);
    }
    uint32_t address = 0;
    if (gai_error(&lookup->request) == 0) {
        for (const addrinfo* a = lookup->request.ar_result; a; a = a->ai_next) {
            if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
                address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
                if (address != 0) break;
            }
        }
        freeaddrinfo(lookup->request.ar_result);
    }
    delete lookup;
    return address;
}

int NetConnect(uint32_t address, uint16_t port, NetDeadline deadline) {
    if (address == 0 || port == 0) return kNoSocket;
    const int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (s < 0) return kNoSocket;
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = address;
    int r = connect(s, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    // A pending or interrupted connect goes on in the background. Once the socket turns writable,
    // SO_ERROR holds the outcome, and only 0 counts as connected.
    if (r != 0 && (errno == EINPROGRESS || errno == EINTR)) {
        if (WaitFor(s, POLLOUT, deadline) == 1) {
            int error = 0;
            socklen_t len = sizeof error;
            if (getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0) r = 0;
        }
    }
    if (r != 0) {
        close(s);
        return kNoSocket;
    }
    return s;
}

size_t NetSendAll(int socket, const void* data, size_t size, NetDeadline deadline) {
    if (socket < 0) return 0;
    const auto* p = static_cast<const uint8_t*>(data);
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL makes a write to a closed peer an error instead of SIGPIPE, and
        // MSG_DONTWAIT keeps the call from blocking past the deadline.
        const ssize_t n = send(socket, p + sent, size - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        // A full buffer waits for room. A send of 0, any other error, or a passed deadline returns
        // the count sent so far.
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (WaitFor(socket, POLLOUT, deadline) == 1) continue;
        }
        break;
    }
    return sent;
}

int NetReceive(int socket, void* buffer, size_t size, NetDeadline deadline) {
    if (socket < 0 || !buffer || size == 0) return kNetError;
    // The size is capped so the byte count returned always fits in an int.
    if (size > 0x7FFFFFFF) size = 0x7FFFFFFF;
    for (;;) {
        const ssize_t n = recv(socket, buffer, size, MSG_DONTWAIT);
        if (n >= 0) return int(n);
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return kNetError;
        const int w = WaitFor(socket, POLLIN, deadline);
        if (w == 0) return kNetTimeout;
        if (w < 0) return kNetError;
    }
}

int NetShutdown(int socket, bool sendOnly) {
    if (socket < 0) return -1;
    return shutdown(socket, sendOnly ? SHUT_WR : SHUT_RDWR);
}

int NetClose(int socket) {
    if (socket < 0) return 0;
    return close(socket);
}

void NetSleepMs(int64_t ms) {
    if (ms <= 0) return;
    timespec t{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // nanosleep stores the time still left in t, so an interrupted sleep resumes with the
    // remainder.
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

#include "online/http_client.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "engine/data/code_page.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"

HttpConnection httpConnection;
char urlBuffer[kUrlBufferSize];

namespace {

// Guards closing the descriptor against AbortConnection shutting it down from another thread,
// so an abort can never reach a descriptor number already reused for something else.
std::mutex socketLock;

constexpr int64_t kReadPauseMs = 100;
constexpr int64_t kBodyStartPauseMs = 200;
// The close reads what the server still sends for at most this long and this much.
constexpr int64_t kCloseDrainMs = 500;
constexpr size_t kCloseDrainBytes = 64 * 1024;

// How a read ended.
enum class ReadEnd { Open, Closed, Failed };

// The reading rule: one receive of up to size bytes; when it brought fewer than half and the
// server may still send, a pause and one more receive into the rest.
int ReceiveRule(uint8_t* buffer, int size, ReadEnd* end) {
    *end = ReadEnd::Open;
    const int sock = httpConnection.socket.load(std::memory_order_acquire);
    if (sock < 0 || !buffer || size <= 0) {
        *end = ReadEnd::Failed;
        return 0;
    }
    const int n = NetReceive(sock, buffer, size_t(size), httpConnection.deadline);
    if (n <= 0) {
        *end = n == kNetClosed ? ReadEnd::Closed : ReadEnd::Failed;
        return 0;
    }
    if (n >= size / 2) return n;
    NetSleepMs(std::min(kReadPauseMs, NetRemainingMs(httpConnection.deadline)));
    // What came during the pause, without waiting further: the next read waits if need be.
    const int m = NetReceive(sock, buffer + n, size_t(size - n), NetDeadline{});
    if (m > 0) return n + m;
    if (m == kNetClosed) *end = ReadEnd::Closed;
    if (m == kNetError) *end = ReadEnd::Failed;
    return n;
}

bool SendText(const std::string& text) {
    const int sock = httpConnection.socket.load(std::memory_order_acquire);
    if (sock < 0 || text.empty()) return false;
    return NetSendAll(sock, text.data(), text.size(), httpConnection.deadline) == text.size();
}

bool SendRequestLine(const char* url) {
    if (!IsRequestUrl(url)) return false;
    std::string request = "GET http://";
    request += url;
    request += " HTTP/1.0\r\n\r\n";
    return SendText(request);
}

// Collects the reply head across blocks, then hands every body byte to the caller.
class ReplyReader {
  public:
    // Reads until the head is complete. True with a complete head; false when the reply broke
    // off, the time ran out or no head ends within one block.
    bool ReadHead() {
        while (headBytes_ < kHttpBlock) {
            ReadEnd end;
            const int n = ReceiveRule(block_ + headBytes_, int(kHttpBlock - headBytes_), &end);
            headBytes_ += size_t(n);
            const int r = ParseReplyHead(block_, headBytes_, &head_);
            if (r == 1) {
                httpConnection.status = head_.status;
                end_ = end;
                return true;
            }
            if (r < 0 || end != ReadEnd::Open) return false;
        }
        return false;
    }

    const HttpReplyHead& Head() const { return head_; }
    // The body bytes that came with the head.
    const uint8_t* Leftover() const { return block_ + head_.headLength; }
    size_t LeftoverSize() const { return headBytes_ - head_.headLength; }
    ReadEnd End() const { return end_; }

    // The next stretch of the body in the block: its size, 0 at the end (see End()).
    int ReadMore() {
        if (end_ != ReadEnd::Open) return 0;
        ReadEnd end;
        const int n = ReceiveRule(block_, int(kHttpBlock), &end);
        end_ = end;
        return n;
    }
    const uint8_t* Block() const { return block_; }

  private:
    uint8_t block_[kHttpBlock];
    size_t headBytes_ = 0;
    HttpReplyHead head_;
    ReadEnd end_ = ReadEnd::Open;
};

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

const uint8_t* Find(const uint8_t* data, size_t size, const char* text) {
    const size_t n = strlen(text);
    if (n == 0 || size < n) return nullptr;
    const void* at = memmem(data, size, text, n);
    return static_cast<const uint8_t*>(at);
}

bool IsFileNameText(const char* name) {
    if (!name || !*name || strlen(name) > 255) return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        if (c < 0x20 || c == 0x7F || c == '"' || c == '\\') return false;
    }
    return true;
}

} // namespace

// ---- the protocol ------------------------------------------------------------------------

int ParseReplyHead(const uint8_t* data, size_t size, HttpReplyHead* out) {
    if (!data || !out) return -1;
    const uint8_t* blank = Find(data, size, "\r\n\r\n");
    if (!blank) return size >= kHttpBlock ? -1 : 0;
    const size_t headLength = size_t(blank - data) + 4;
    if (headLength > kHttpBlock) return -1;
    HttpReplyHead head;
    head.headLength = headLength;
    // "HTTP/1.x nnn" then a space or the line end.
    static const char kVersion[] = "HTTP/1.";
    if (headLength >= 14 && memcmp(data, kVersion, 7) == 0 && (data[7] == '0' || data[7] == '1') &&
        data[8] == ' ' && data[9] >= '1' && data[9] <= '5' && data[10] >= '0' && data[10] <= '9' &&
        data[11] >= '0' && data[11] <= '9' && (data[12] == ' ' || data[12] == '\r'))
        head.status = (data[9] - '0') * 100 + (data[10] - '0') * 10 + (data[11] - '0');
    // Header lines only: from the end of the status line to the blank line (its first CRLF kept,
    // so every line starts after a CRLF).
    const uint8_t* lines = Find(data, headLength, "\r\n");
    const size_t linesSize = headLength - 2 - size_t(lines - data);
    static const char kLength[] = "\r\nContent-Length: ";
    const uint8_t* length = Find(lines, linesSize, kLength);
    if (length) {
        const uint8_t* p = length + sizeof kLength - 1;
        const uint8_t* end = lines + linesSize;
        int64_t value = 0;
        int digits = 0;
        while (p < end && *p >= '0' && *p <= '9' && digits < 18) {
            value = value * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        const bool lineEnds = p + 2 <= end && p[0] == '\r' && p[1] == '\n';
        const size_t after = size_t(p - lines);
        const bool twice = Find(p, linesSize - after, kLength) != nullptr;
        if (digits > 0 && lineEnds && !twice) {
            head.contentLength = value;
            head.lengthBeforeType = Find(p, linesSize - after, "\r\nContent-Type: ") ||
                                    Find(p, linesSize - after, "\r\nConnection: close");
        }
    }
    *out = head;
    return 1;
}

bool IsRequestUrl(const char* url) {
    if (!url || !*url) return false;
    size_t n = 0;
    for (const char* p = url; *p; ++p, ++n) {
        const auto c = static_cast<uint8_t>(*p);
        if (c <= 0x20 || c == 0x7F || n + 1 >= kUrlBufferSize) return false;
    }
    return true;
}

int BuildPostMessage(CBuffer& out, const char* url, const char* host, const char* fileName,
                     const uint8_t* payload, uint32_t size, uint32_t boundaryNumber, int64_t chk) {
    if (!IsRequestUrl(url) || !IsRequestUrl(host) || !IsFileNameText(fileName) || size > kMaxHttpBody ||
        (size > 0 && !payload))
        return -1;
    char boundary[48];
    snprintf(boundary, sizeof boundary, "---------------------------%010u", boundaryNumber);
    std::string fieldHead = "--";
    fieldHead += boundary;
    fieldHead += "\r\nContent-Disposition: form-data; name=\"upfile\"; filename=\"";
    fieldHead += fileName;
    fieldHead += "\"\r\nContent-Type: application/octet-stream\r\n\r\n";
    const std::string closing = std::string("\r\n--") + boundary + "--\r\n\r\n";
    const size_t contentLength = fieldHead.size() + size + closing.size();
    std::string head = "POST http://";
    head += url;
    head += "?chk=" + std::to_string(chk) + " HTTP/1.0\r\nHost: ";
    head += host;
    head += "\r\nAccept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
            "Accept-Language: ja,en-US;q=0.7,en;q=0.3\r\nAccept-Encoding: gzip, deflate\r\nReferer: ";
    head += url;
    head += "\r\nConnection: keep-alive\r\nUpgrade-Insecure-Requests: 1\r\n"
            "Content-Type: multipart/form-data; boundary=";
    head += boundary;
    head += "\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
    head += fieldHead;
    const size_t total = head.size() + size + closing.size();
    uint8_t* block = AllocateBlock(total, false);
    if (!block) return -1;
    memcpy(block, head.data(), head.size());
    if (size) memcpy(block + head.size(), payload, size);
    memcpy(block + head.size() + size, closing.data(), closing.size());
    out.Adopt(block, uint32_t(total));
    return int(total);
}

void UrlEncode(const char* text, char* out, size_t size) {
    if (!out || size == 0) return;
    static const char kHex[] = "0123456789ABCDEF";
    size_t k = 0;
    for (const char* p = text ? text : ""; *p; ++p) {
        const auto c = static_cast<uint8_t>(*p);
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~';
        if (plain) {
            if (k + 1 >= size) break;
            out[k++] = char(c);
        } else {
            if (k + 3 >= size) break;
            out[k++] = '%';
            out[k++] = kHex[c >> 4];
            out[k++] = kHex[c & 15];
        }
    }
    out[k] = 0;
}

// ---- the connection -------------------------------------------------------------------------

int HttpConnect() {
    CloseConnection();
    const NetTimeouts limits = GetNetTimeouts();
    httpConnection.deadline = NetDeadlineIn(limits.requestMs);
    httpConnection.status = 0;
    // The connect limit covers the name lookup and the connect together.
    const NetDeadline connectBy = NetEarlier(httpConnection.deadline, NetDeadlineIn(limits.connectMs));
    char name[256];
    httpConnection.address = NetResolveIPv4(ServerHostName(name, sizeof name), connectBy);
    httpConnection.port = ServerPort();
    if (httpConnection.address == 0) return -1;
    const int sock = NetConnect(httpConnection.address, httpConnection.port, connectBy);
    if (sock == kNoSocket) return -1;
    {
        std::lock_guard<std::mutex> hold(socketLock);
        httpConnection.socket.store(sock, std::memory_order_release);
    }
    httpConnection.connected = 1;
    return 0;
}

int HttpGetText(const char* url, CBuffer* reply) {
    if (reply && reply->data && reply->size > 0) reply->data[0] = 0;
    httpConnection.status = 0;
    if (!SendRequestLine(url)) return 0;
    ReplyReader reader;
    if (!reader.ReadHead() || !IsSuccess(reader.Head().status)) return 0;
    const bool keep = reply && reply->data && reply->size > 0;
    const size_t room = keep ? reply->size - 1 : 0;
    size_t stored = 0;
    bool full = false;
    // Whole blocks only: a block that does not fit beside what is stored and the NUL ends the
    // reply and is dropped, so the text ends where one read ended, never inside a block.
    auto append = [&](const uint8_t* bytes, size_t n) {
        if (!keep || full || n == 0) return;
        if (n > room - stored) {
            full = true;
            return;
        }
        memcpy(reply->data + stored, bytes, n);
        stored += n;
    };
    // A stated length ends the body there (bytes past it are no part of it); without one the
    // body runs to the server's close.
    const int64_t stated = reader.Head().contentLength;
    uint64_t received = 0;
    auto take = [&](const uint8_t* bytes, size_t n) {
        if (stated >= 0) n = size_t(std::min<uint64_t>(n, uint64_t(stated) - received));
        received += n;
        append(bytes, n);
    };
    auto whole = [&] { return stated >= 0 && received == uint64_t(stated); };
    take(reader.Leftover(), reader.LeftoverSize());
    while (!full && !whole() && reader.End() == ReadEnd::Open) {
        const int n = reader.ReadMore();
        take(reader.Block(), size_t(n));
    }
    // A reply that broke off (short of its stated length) or ran out of time is no reply; one
    // that overflowed keeps the blocks that fitted.
    const bool complete = full || (stated >= 0 ? whole() : reader.End() == ReadEnd::Closed);
    if (!keep || !complete || stored == 0) {
        if (keep) reply->data[0] = 0;
        return 0;
    }
    reply->data[stored] = 0;
    return int(stored);
}

int HttpGetBody(const char* url, CBuffer& reply) {
    httpConnection.status = 0;
    if (!url || !SendRequestLine(ToUtf8String(url).c_str())) return 0;
    NetSleepMs(std::min(kBodyStartPauseMs, NetRemainingMs(httpConnection.deadline)));
    ReplyReader reader;
    if (!reader.ReadHead()) return 0;
    const HttpReplyHead& head = reader.Head();
    if (!IsSuccess(head.status) || head.contentLength < 0 || head.contentLength > kMaxHttpBody ||
        !head.lengthBeforeType)
        return 0;
    const auto length = size_t(head.contentLength);
    if (reply.Reserve(uint32_t(length + 256), true) != 0) return 0;
    memset(reply.data, 0, reply.size); // a kept block is not zeroed by Reserve
    size_t stored = 0;
    bool tooMuch = false;
    auto append = [&](const uint8_t* bytes, size_t n) {
        if (n > length - stored) {
            tooMuch = true;
            return;
        }
        memcpy(reply.data + stored, bytes, n);
        stored += n;
    };
    append(reader.Leftover(), reader.LeftoverSize());
    while (!tooMuch && reader.End() == ReadEnd::Open) {
        const int n = reader.ReadMore();
        append(reader.Block(), size_t(n));
    }
    if (tooMuch || reader.End() != ReadEnd::Closed || stored != length) {
        memset(reply.data, 0, stored);
        return 0;
    }
    reply.data[stored] = 0;
    return int(stored);
}

int HttpPostFile(const char* fileName, const CBuffer& payload) {
    return HttpPostFileWith(fileName, payload, randState);
}

int HttpPostFileWith(const char* fileName, const CBuffer& payload, RandState& random) {
    httpConnection.status = 0;
    const int sock = httpConnection.socket.load(std::memory_order_acquire);
    if (sock < 0 || payload.size > kMaxHttpBody) return 0;
    const int64_t chk = ComputeUploadCheckValue(payload.data, payload.size);
    const uint32_t boundaryNumber = RandNext(random);
    char host[256];
    ServerHostText(host, sizeof host);
    CBuffer message;
    const int total =
        BuildPostMessage(message, urlBuffer, host, fileName, payload.data, payload.size, boundaryNumber, chk);
    if (total <= 0) return 0;
    if (NetSendAll(sock, message.data, size_t(total), httpConnection.deadline) != size_t(total)) return 0;
    message.Release();
    ReplyReader reader;
    if (!reader.ReadHead() || !IsSuccess(reader.Head().status)) return 0;
    // The body means nothing to the game: read it to its end (or its stated length) and drop it.
    const int64_t expected = reader.Head().contentLength;
    size_t seen = reader.LeftoverSize();
    while (reader.End() == ReadEnd::Open && (expected < 0 || int64_t(seen) < expected))
        seen += size_t(reader.ReadMore());
    return int(payload.size);
}

int CloseConnection() {
    const int sock = httpConnection.socket.load(std::memory_order_acquire);
    if (sock < 0) return 0;
    if (httpConnection.connected == 1) {
        NetShutdown(sock, true);
        // Read what the server still sends, so it sees an orderly close, for a short while.
        const NetDeadline drainEnd = NetEarlier(httpConnection.deadline, NetDeadlineIn(kCloseDrainMs));
        uint8_t scrap[64];
        size_t drained = 0;
        while (drained < kCloseDrainBytes) {
            int n = NetReceive(sock, scrap, sizeof scrap, drainEnd);
            if (n <= 0) break;
            if (n < 32) {
                NetSleepMs(std::min(kReadPauseMs, NetRemainingMs(drainEnd)));
                const int m = NetReceive(sock, scrap + n, sizeof scrap - size_t(n), drainEnd);
                if (m <= 0) break;
                n += m;
            }
            drained += size_t(n);
        }
        NetShutdown(sock, false);
    }
    int result;
    {
        std::lock_guard<std::mutex> hold(socketLock);
        httpConnection.socket.store(kNoSocket, std::memory_order_release);
        result = NetClose(sock);
    }
    httpConnection.connected = 0;
    return result;
}

void AbortConnection() {
    std::lock_guard<std::mutex> hold(socketLock);
    const int sock = httpConnection.socket.load(std::memory_order_acquire);
    if (sock >= 0) NetShutdown(sock, false);
}

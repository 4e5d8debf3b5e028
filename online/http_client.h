// The game's small HTTP/1.0 client for its web server: one global connection, opened for each
// request, used for exactly one GET or POST and then closed by the caller:
//     HttpConnect(); HttpGetText(...) or HttpGetBody(...) or HttpPostFile(...); CloseConnection();
// URLs carry no scheme: they are the server's address text followed by the path and query.
//
// Every request is bounded in time: the connect by the connect limit and everything from the
// connect to the end of the reply by the request limit (GetNetTimeouts), so a silent, slow or
// endless server ends in a failure, never a hang. Only replies with a 2xx status count; their
// body alone is handed to the caller, so marks the callers look for can never come from a header.
//
// Requests come from the main thread or from one worker at a time, never two at once.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "engine/platform/net_socket.h"

struct CBuffer;
struct RandState;

struct HttpConnection {
    std::atomic<int> socket{kNoSocket}; // kNoSocket when none
    uint32_t address = 0;               // the resolved IPv4 address, network byte order
    uint16_t port = 80;
    uint8_t connected = 0;  // 1 once a connect succeeded; the close then shuts down gracefully
    NetDeadline deadline{}; // end of the current request
    int32_t status = 0;     // HTTP status of the last reply read, 0 when none could be read
};
extern HttpConnection httpConnection;

// The URL of an upload (address, then path) for HttpPostFile; the ranked-battle worker also
// leaves its failure text here.
constexpr size_t kUrlBufferSize = 2048;
extern char urlBuffer[kUrlBufferSize];

// The largest body a download or upload may have.
constexpr uint32_t kMaxHttpBody = 4u * 1024 * 1024;
// The reply head (status line and header lines) must fit in one block of this size.
constexpr size_t kHttpBlock = 10240;

// Closes any leftover connection, resolves the server and connects. 0 connected, -1 failure
// (an address that does not resolve fails without any connect).
int HttpConnect();

// Sends "GET http://<url> HTTP/1.0" and reads the reply. With a reply buffer of some capacity,
// stores a 2xx reply's body block by block (one block a read) while each whole block still fits
// before a NUL; the first block that does not fit ends the reply and is dropped. Returns the
// bytes stored; 0 when nothing was stored, the send failed, the status was not 2xx,
// the reply broke off (also: closed short of a stated Content-Length) or the time ran out, or no
// buffer was given (the reply is then read and dropped). A stated length ends the body; without
// one it runs to the close. The status is left in httpConnection.status.
int HttpGetText(const char* url, CBuffer* reply);

// Downloads a body: the URL is converted to UTF-8 and sent as above. The reply must have a 2xx
// status and a "Content-Length: " of 0 .. kMaxHttpBody named before "Content-Type: " or
// "Connection: close", and exactly that many body bytes must arrive before the server closes.
// The buffer is grown to the length + 256 zeroed bytes and receives the body, NUL-terminated.
// Returns the body length; 0 on any failure (the buffer then holds no body).
int HttpGetBody(const char* url, CBuffer& reply);

// Uploads `payload` as the multipart field "upfile" named fileName (UTF-8) to the URL in
// urlBuffer, with the payload's check value in the query. The boundary takes one draw of
// `random` (randState on the main thread; a worker passes its own generator). Succeeds when the
// whole message was sent and the reply's status is 2xx (the body is read and dropped): the
// payload size. 0 on failure; a failed allocation also sets errorFlags bit 0.
int HttpPostFile(const char* fileName, const CBuffer& payload);
int HttpPostFileWith(const char* fileName, const CBuffer& payload, RandState& random);

// Ends the connection: after a connect, shuts the sending side, reads what is left for a short
// while, shuts both sides down; then closes. 0 without a socket, else the close's result.
int CloseConnection();

// From another thread: wakes a request that is waiting on the connection by shutting the
// socket down both ways (the owner still calls CloseConnection after it has ended).
void AbortConnection();

// ---- the protocol, exposed for the tests and the test server ----------------------

struct HttpReplyHead {
    int status = 0;                // 0 when the status line is malformed
    int64_t contentLength = -1;    // -1 when absent, malformed or given twice
    bool lengthBeforeType = false; // "Content-Type: " or "Connection: close" follows the length
    size_t headLength = 0;         // bytes up to and including the blank line
};
// 1 the head is complete (out filled), 0 more bytes are needed, -1 no head ends within
// kHttpBlock bytes.
int ParseReplyHead(const uint8_t* data, size_t size, HttpReplyHead* out);

// True for a URL that can stand in a request line: not empty, below kUrlBufferSize bytes, no
// space, control character or DEL.
bool IsRequestUrl(const char* url);

// The complete upload message for the given boundary number and check value: request head,
// field head, payload and closing boundary. Its length, or -1 on a bad URL, host or file name,
// a payload above kMaxHttpBody, or a failed allocation (errorFlags bit 0).
int BuildPostMessage(CBuffer& out, const char* url, const char* host, const char* fileName,
                     const uint8_t* payload, uint32_t size, uint32_t boundaryNumber, int64_t chk);

// Percent-encodes every byte except the unreserved A-Z a-z 0-9 - . _ ~, so a name taken from a
// save can never add parameters or break the request line.
void UrlEncode(const char* text, char* out, size_t size);

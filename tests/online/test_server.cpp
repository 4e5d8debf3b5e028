/*
 * Runs a loopback HTTP/1.0 server on a background thread for online tests, serving one connection
 * at a time. Each connection either plays the next queued script of raw reads, writes, pauses and
 * resets, or goes to Answer, which parses a proxy-style request line and dispatches to the upload,
 * file, registration, win, rank-list and score handlers. Files, rankings, scores, pending matches,
 * recorded requests and queued scripts live in containers guarded by lock_, so the test thread can
 * seed and inspect them while the server thread runs. Every read and write is bounded by the
 * limits below and polled in short slices, so the destructor's stop flag is noticed promptly.
 */
#include "test_server.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "online/transfer_ids.h"

namespace {

// Limits of one connection: the server never waits or reads without bound.
constexpr int kReadLimitMs = 5000;
// A request head larger than this without its blank-line terminator is refused.
constexpr size_t kHeadLimit = 64 * 1024;
// A stated Content-Length above this is refused before any body is read.
constexpr size_t kBodyLimit = 8 * 1024 * 1024;
// Poll slice; loops wake at least this often to check deadlines and stop_.
constexpr int kSliceMs = 10;

// Uses the steady clock, so deadlines are not disturbed by wall-clock changes.
int64_t ClockMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Waits up to ms for the socket to be readable. True when it is (or has hung up).
bool WaitReadable(int s, int ms) {
    // poll reports hang-ups and errors as ready too; a timeout or a poll failure such as EINTR
    // counts as not readable.
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
}

// Loops over partial sends until every byte is out or five seconds pass. MSG_NOSIGNAL turns a
// closed peer into an error return instead of SIGPIPE; EAGAIN from the send timeout set in Run
// retries, and any other error stops silently.
void SendAll(int s, const std::string& bytes) {
    size_t sent = 0;
    const int64_t end = ClockMs() + kReadLimitMs;
    while (sent < bytes.size() && ClockMs() < end) {
        const ssize_t n = send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += size_t(n);
        } else if (n < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            return;
        }
    }
}

// Returns the digit value, or -1 for any non-hex character.
int FromHex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Malformed or truncated escapes are kept literally and '+' is not turned into a space; for
// example "%41%zz" decodes to "A%zz".
std::string PercentDecode(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && FromHex(text[i + 1]) >= 0 &&
            FromHex(text[i + 2]) >= 0) {
            out += char(FromHex(text[i + 1]) * 16 + FromHex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits on '&' and decodes only values, not keys. Pairs without '=' are dropped and a repeated
// key keeps its last value, so "a=1&&a=%32&b" gives {a: "2"}. The loop ends once start steps past
// the final piece.
std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> params;
    size_t start = 0;
    while (start <= query.size() && !query.empty()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos) end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t eq = pair.find('=');
        if (eq != std::string::npos) params[pair.substr(0, eq)] = PercentDecode(pair.substr(eq + 1));
        start = end + 1;
    }
    return params;
}

// A whole decimal in int32 range, or false.
bool ToInt(const std::string& text, int32_t* out) {
    // Eleven characters is the length of "-2147483648", and eleven digits cannot overflow the
    // int64 accumulator. A leading '+', spaces or a lone '-' are refused.
    if (text.empty() || text.size() > 11) return false;
    size_t i = text[0] == '-' ? 1 : 0;
    if (i == text.size()) return false;
    int64_t v = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        v = v * 10 + (text[i] - '0');
    }
    if (text[0] == '-') v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return false;
    *out = int32_t(v);
    return true;
}

// strtoll sets ERANGE on overflow and end must reach the terminator, so trailing junk fails;
// unlike ToInt, leading whitespace and '+' pass.
bool ToInt64(const std::string& text, int64_t* out) {
    if (text.empty() || text.size() > 20) return false;
    errno = 0;
    char* end = nullptr;
    const long long v = strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != 0) return false;
    *out = v;
    return true;
}

// "<prefix><13 characters of the alphabet><extension>".
bool IsIdFileName(const std::string& name, char prefix, const char* alphabet, const std::string& extension) {
    // The exact length check comes first, so the following substr and compare stay in range.
    if (name.size() != 1 + kTransferIdChars + extension.size() || name[0] != prefix) return false;
    if (name.compare(1 + kTransferIdChars, std::string::npos, extension) != 0) return false;
    return IsEncodedTransferId(name.substr(1, kTransferIdChars).c_str(), alphabet);
}

// A name stored for a ranking: the separators of the reply formats become '_'.
std::string CleanName(const std::string& name) {
    // Truncates to 60 bytes, then turns the ',' and '$' separators of the replies and control
    // bytes into '_', so a stored name cannot split a reply record.
    std::string out = name.substr(0, 60);
    for (char& c : out)
        if (c == ',' || c == '$' || uint8_t(c) < 0x20) c = '_';
    return out;
}

// Matches "\r\nName: " exactly and case-sensitively, taking the first occurrence; the leading CRLF
// keeps it from matching the request line. A missing header gives an empty string.
std::string Header(const std::string& raw, const char* name) {
    const std::string key = std::string("\r\n") + name + ": ";
    const size_t at = raw.find(key);
    if (at == std::string::npos) return "";
    const size_t start = at + key.size();
    const size_t end = raw.find("\r\n", start);
    return raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

// Binding port 0 lets the kernel choose a free port, which getsockname reads back. On any failure
// listen_ becomes -1 and no thread starts. The seeded rival is registered for both platoon sizes,
// so every registration finds an opponent.
TestServer::TestServer() {
    listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = 0;
    socklen_t len = sizeof at;
    if (listen_ < 0 || bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        listen(listen_, 8) != 0 || getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        if (listen_ >= 0) close(listen_);
        listen_ = -1;
        return;
    }
    port_ = ntohs(at.sin_port);
    char id[kTransferIdBuffer];
    MakeRankIdOf(0x5EED5EED5EEDLL, id);
    seededId_ = id;
    ranked_.push_back(Ranked{seededId_, "Seeded_Rival", 480, 1, 0});
    ranked_.push_back(Ranked{seededId_, "Seeded_Rival", 900, 2, 0});
    // Started last, after every field it reads has been set.
    thread_ = std::thread([this] { Run(); });
}

// Run re-checks stop_ every 20 ms when idle; a connection in progress can delay the join until its
// own limits expire.
TestServer::~TestServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_ >= 0) close(listen_);
}

// Requests must name exactly this host, both in the target and, for POST, in the Host header.
std::string TestServer::Address() const {
    return "127.0.0.1:" + std::to_string(port_);
}

// Scripts are taken in queue order, one per accepted connection.
void TestServer::QueueScript(Script script) {
    std::lock_guard<std::mutex> hold(lock_);
    scripts_.push_back(std::move(script));
}

// Any status other than 200, 404 or 400 (403, for example) gets the reason "Error".
std::string TestServer::Reply(int status, const std::string& body) {
    const char* reason = status == 200   ? "OK"
                         : status == 404 ? "Not Found"
                         : status == 400 ? "Bad Request"
                                         : "Error";
    return "HTTP/1.0 " + std::to_string(status) + " " + reason +
           "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nContent-Type: text/plain; charset=UTF-8\r\nConnection: close\r\n\r\n" + body;
}

// Returns a copy so callers can inspect it without holding the lock.
std::vector<TestServer::Request> TestServer::Requests() {
    std::lock_guard<std::mutex> hold(lock_);
    return requests_;
}

bool TestServer::HasFile(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    return files_.count(name) != 0;
}

std::string TestServer::File(const std::string& name) {
    std::lock_guard<std::mutex> hold(lock_);
    const auto it = files_.find(name);
    return it == files_.end() ? std::string() : it->second;
}

void TestServer::PutFile(const std::string& name, const std::string& bytes) {
    std::lock_guard<std::mutex> hold(lock_);
    files_[name] = bytes;
}

std::vector<TestServer::Ranked> TestServer::Registrations() {
    std::lock_guard<std::mutex> hold(lock_);
    return ranked_;
}

std::vector<TestServer::Score> TestServer::Scores() {
    std::lock_guard<std::mutex> hold(lock_);
    return scores_;
}

// The stored order comes from the shared counter, overriding the caller's value; lower order wins
// score ties.
void TestServer::AddScore(const Score& score) {
    std::lock_guard<std::mutex> hold(lock_);
    scores_.push_back(score);
    scores_.back().order = order_++;
}

void TestServer::SetServerMessage(const std::string& message) {
    std::lock_guard<std::mutex> hold(lock_);
    serverMessage_ = message;
}

// Connections are served one after another on this thread. Each poll that times out counts one
// idle wait for WaitUntilIdle.
void TestServer::Run() {
    while (!stop_) {
        if (!WaitReadable(listen_, kSliceMs * 2)) {
            ++idleWaits_;
            continue;
        }
        const int client = accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        // A send to a client that stops reading gives up in slices (SendAll's own limit ends it).
        const timeval slice{0, 200000};
        setsockopt(client, SOL_SOCKET, SO_SNDTIMEO, &slice, sizeof slice);
        // Counted only after accept succeeds.
        ++connections_;
        Serve(client);
    }
}

// Returns false if ms elapses before a full idle poll has started and ended after the call.
bool TestServer::WaitUntilIdle(int ms) {
    // The first idle wait to end may have begun before the call; the second began after it.
    const int from = idleWaits_.load();
    const int64_t end = ClockMs() + ms;
    while (idleWaits_.load() < from + 2) {
        if (ClockMs() >= end) return false;
        usleep(1000);
    }
    return true;
}

// A queued script takes priority over service mode. The request is recorded even when reading
// fails, with whatever raw bytes arrived and the status left unset.
void TestServer::Serve(int client) {
    Script script;
    bool scripted = false;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (!scripts_.empty()) {
            script = std::move(scripts_.front());
            scripts_.pop_front();
            scripted = true;
        }
    }
    if (scripted) {
        PlayScript(client, script);
        return;
    }
    Request request;
    if (ReadRequest(client, request.raw)) {
        const std::string reply = Answer(request);
        SendAll(client, reply);
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(request);
    }
    // Sends FIN so the client sees end of reply while this side can still read its close.
    shutdown(client, SHUT_WR);
    // Wait (briefly) for the client's own close, so it reads the whole reply before ours.
    char scrap[256];
    const int64_t end = ClockMs() + 1000;
    while (ClockMs() < end && WaitReadable(client, kSliceMs) && recv(client, scrap, sizeof scrap, 0) > 0) {
    }
    close(client);
}

// Runs the steps in order against one connection, appending everything read to a single raw
// record. Pause sleeps without reading, Silence reads and discards until its time ends or the
// client closes, and Reset sets a zero linger so close sends RST instead of FIN.
void TestServer::PlayScript(int client, const Script& script) {
    Request request;
    for (const Step& step : script) {
        if (stop_) break;
        switch (step.kind) {
        case Step::ReadRequest:
            ReadRequest(client, request.raw);
            break;
        case Step::ReadBytes: {
            const int64_t end = ClockMs() + kReadLimitMs;
            char buffer[4096];
            int64_t got = 0;
            while (got < step.count && ClockMs() < end && !stop_) {
                if (!WaitReadable(client, kSliceMs)) continue;
                const ssize_t n =
                    recv(client, buffer, size_t(std::min<int64_t>(sizeof buffer, step.count - got)), 0);
                if (n <= 0) break;
                request.raw.append(buffer, size_t(n));
                got += n;
            }
            break;
        }
        case Step::Send:
            SendAll(client, step.bytes);
            break;
        case Step::Pause: {
            const int64_t end = ClockMs() + step.count;
            while (ClockMs() < end && !stop_)
                usleep(kSliceMs * 1000);
            break;
        }
        case Step::Silence: {
            const int64_t end = ClockMs() + step.count;
            char scrap[4096];
            while (ClockMs() < end && !stop_) {
                if (!WaitReadable(client, kSliceMs)) continue;
                if (recv(client, scrap, sizeof scrap, 0) <= 0) break; // the client gave up
            }
            break;
        }
        case Step::Close:
            break;
        case Step::Reset: {
            linger hard{1, 0};
            setsockopt(client, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
            close(client);
            // Marks the socket gone so the loop stops and the final close is skipped.
            client = -1;
            break;
        }
        }
        // Steps after Close or Reset are never run.
        if (client < 0 || step.kind == Step::Close) break;
    }
    {
        std::lock_guard<std::mutex> hold(lock_);
        requests_.push_back(request);
    }
    if (client >= 0) close(client);
}

// Collects bytes until the blank line ending the head, then waits for Content-Length more; a
// missing header means no body. For example, a 120-byte head stating 30 gives want 150. An
// oversized head, an unparsable or oversized length, EOF, a socket error or the five-second
// deadline all return false. Bytes past want stay in raw.
bool TestServer::ReadRequest(int client, std::string& raw) {
    const int64_t end = ClockMs() + kReadLimitMs;
    char buffer[16384];
    size_t headEnd = std::string::npos;
    size_t want = 0;
    while (ClockMs() < end && !stop_) {
        if (headEnd == std::string::npos) {
            headEnd = raw.find("\r\n\r\n");
            if (headEnd != std::string::npos) {
                headEnd += 4;
                int64_t length = 0;
                // Only the head is searched, so text in the body cannot pose as a header.
                const std::string stated = Header(raw.substr(0, headEnd), "Content-Length");
                if (!stated.empty() &&
                    (!ToInt64(stated, &length) || length < 0 || size_t(length) > kBodyLimit))
                    return false;
                want = headEnd + size_t(length);
            } else if (raw.size() > kHeadLimit) {
                return false;
            }
        }
        // Buffered data is checked before recv, so a request that is already complete returns
        // without waiting.
        if (headEnd != std::string::npos && raw.size() >= want) return true;
        if (!WaitReadable(client, kSliceMs)) continue;
        const ssize_t n = recv(client, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        raw.append(buffer, size_t(n));
    }
    return false;
}

// ---- service mode -----------------------------------------------------------------------------

std::string TestServer::Answer(Request& request) {
    const std::string& raw = request.raw;
    const size_t lineEnd = raw.find("\r\n");
    const std::string line = raw.substr(0, lineEnd);
    // "<METHOD> http://<host><path>[?query] HTTP/1.0"
    const size_t sp1 = line.find(' ');
    const size_t sp2 = line.rfind(' ');
    // Equal first and last spaces means the line has only one space. Only HTTP/1.0 is accepted.
    if (sp1 == std::string::npos || sp2 == sp1 || line.compare(sp2, std::string::npos, " HTTP/1.0") != 0)
        return Reply(request.status = 400, "bad request line");
    request.method = line.substr(0, sp1);
    const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
    static const std::string kScheme = "http://";
    const size_t slash = target.find('/', kScheme.size());
    if (target.compare(0, kScheme.size(), kScheme) != 0 || slash == std::string::npos)
        return Reply(request.status = 400, "bad target");
    request.host = target.substr(kScheme.size(), slash - kScheme.size());
    const size_t mark = target.find('?', slash);
    request.path = target.substr(slash, mark == std::string::npos ? std::string::npos : mark - slash);
    request.query = mark == std::string::npos ? "" : target.substr(mark + 1);
    request.params = ParseQuery(request.query);
    // Each reply path sets request.status, so tests can read the outcome from Requests().
    if (request.host != Address()) return Reply(request.status = 400, "wrong host");

    if (request.method == "POST") {
        request.hostHeader = Header(raw, "Host");
        // POST needs a Host header equal to the address as well as the matching target host.
        if (request.hostHeader != Address()) return Reply(request.status = 400, "wrong host header");
        if (request.path == "/mg3/upld.php") return AnswerUpload(request, "save");
        if (request.path == "/mg3/stm/up.php") return AnswerUpload(request, "platoon");
        return Reply(request.status = 404, "no such page");
    }
    if (request.method != "GET") return Reply(request.status = 400, "bad method");
    const auto& p = request.params;
    const auto param = [&](const char* key) {
        const auto it = p.find(key);
        return it == p.end() ? std::string() : it->second;
    };
    static const std::string kSaves = "/mg3/dt/", kPlatoons = "/mg3/stm/pla/";
    if (request.path.compare(0, kSaves.size(), kSaves) == 0 ||
        request.path.compare(0, kPlatoons.size(), kPlatoons) == 0) {
        // The last path segment is looked up as given; an unknown name gets 404.
        const std::string name = request.path.substr(request.path.rfind('/') + 1);
        std::lock_guard<std::mutex> hold(lock_);
        const auto it = files_.find(name);
        if (it == files_.end()) return Reply(request.status = 404, "not found");
        request.status = 200;
        return "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(it->second.size()) +
               "\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n\r\n" + it->second;
    }
    if (request.path == "/mg3/isfile.php" || request.path == "/mg3/del.php") {
        const std::string name = param("f");
        // Both pages accept only a Z-prefixed link-id .dat name. Deleting answers OK even when the
        // file was absent; the existence check answers OK or NG.
        if (!IsIdFileName(name, 'Z', linkAlphabet, ".dat")) return Reply(request.status = 400, "bad name");
        std::lock_guard<std::mutex> hold(lock_);
        if (request.path == "/mg3/del.php") {
            files_.erase(name);
            return Reply(request.status = 200, "OK");
        }
        return Reply(request.status = 200, files_.count(name) ? "OK" : "NG");
    }
    if (request.path == "/mg3/stm/rankr.php") return AnswerRegistration(request);
    if (request.path == "/mg3/stm/win.php") return AnswerWin(request);
    if (request.path == "/mg3/stm/rget.php") return AnswerRankList(request);
    if (request.path == "/mg3/rank_sc.php") return AnswerScore(request);
    return Reply(request.status = 404, "no such page");
}

// Accepts a body with exactly one multipart part: the opening boundary line, part headers ending
// at the first blank line, the file bytes, then the closing boundary followed by an extra blank
// line. The query's chk must equal ComputeUploadCheckValue over the file bytes. A stored file
// replaces any earlier one of the same name.
std::string TestServer::AnswerUpload(Request& request, const std::string& area) {
    const std::string& raw = request.raw;
    // ReadRequest has already found the terminator, so this find succeeds.
    const size_t headEnd = raw.find("\r\n\r\n") + 4;
    const std::string body = raw.substr(headEnd);
    int64_t stated = -1;
    // The stated length must equal the received body exactly, not merely bound it.
    if (!ToInt64(Header(raw.substr(0, headEnd), "Content-Length"), &stated) || stated != int64_t(body.size()))
        return Reply(request.status = 400, "length");
    static const std::string kType = "multipart/form-data; boundary=";
    const std::string type = Header(raw.substr(0, headEnd), "Content-Type");
    if (type.compare(0, kType.size(), kType) != 0) return Reply(request.status = 400, "type");
    const std::string boundary = type.substr(kType.size());
    const std::string opening = "--" + boundary + "\r\n";
    const std::string closing = "\r\n--" + boundary + "--\r\n\r\n";
    const size_t partEnd = body.find("\r\n\r\n");
    if (boundary.empty() || body.compare(0, opening.size(), opening) != 0 || partEnd == std::string::npos ||
        body.size() < partEnd + 4 + closing.size() ||
        body.compare(body.size() - closing.size(), closing.size(), closing) != 0)
        return Reply(request.status = 400, "multipart");
    const std::string partHead = body.substr(0, partEnd + 4);
    static const std::string kField = "Content-Disposition: form-data; name=\"upfile\"; filename=\"";
    const size_t field = partHead.find(kField);
    if (field == std::string::npos) return Reply(request.status = 400, "field");
    const size_t nameStart = field + kField.size();
    const size_t nameEnd = partHead.find('"', nameStart);
    request.fileName = partHead.substr(nameStart, nameEnd - nameStart);
    // The file bytes lie between the blank line after the part headers and the closing boundary.
    request.fileBytes = body.substr(partEnd + 4, body.size() - partEnd - 4 - closing.size());
    int64_t chk = -1;
    const auto it = request.params.find("chk");
    if (it == request.params.end() || !ToInt64(it->second, &chk) ||
        chk != ComputeUploadCheckValue(reinterpret_cast<const uint8_t*>(request.fileBytes.data()),
                                       request.fileBytes.size()))
        return Reply(request.status = 400, "check");
    std::lock_guard<std::mutex> hold(lock_);
    if (area == "save") {
        if (!IsIdFileName(request.fileName, 'Z', linkAlphabet, ".dat"))
            return Reply(request.status = 400, "name");
    } else {
        const bool one = IsIdFileName(request.fileName, 'P', rankAlphabet, ".pla1");
        const bool two = IsIdFileName(request.fileName, 'P', rankAlphabet, ".pla2");
        if (!one && !two) return Reply(request.status = 400, "name");
        const std::string id = request.fileName.substr(1, kTransferIdChars);
        const int32_t platoons = one ? 1 : 2;
        const bool registered = std::any_of(ranked_.begin(), ranked_.end(), [&](const Ranked& r) {
            return r.id == id && r.platoons == platoons;
        });
        // A platoon can be uploaded only by an id registered for that size: .pla1 needs platoons
        // 1, .pla2 needs 2.
        if (!registered) return Reply(request.status = 403, "not registered");
    }
    files_[request.fileName] = request.fileBytes;
    return Reply(request.status = 200, "OK");
}

// One plus the number of same-size entries with higher force, or equal force and an earlier
// position in ranked_; 0 when the id is not registered. For example, a player registered at 900 in
// size 2 after the seeded 900 entry ranks 2.
int TestServer::RankOf(const std::string& id, int32_t platoons) {
    const auto self = std::find_if(ranked_.begin(), ranked_.end(),
                                   [&](const Ranked& r) { return r.id == id && r.platoons == platoons; });
    if (self == ranked_.end()) return 0;
    int rank = 1;
    for (const Ranked& r : ranked_)
        if (r.platoons == platoons && (r.force > self->force || (r.force == self->force && &r < &*self)))
            ++rank;
    return rank;
}

// Always answers HTTP 200, signalling errors as "$E". A pending server message is returned once as
// "$T..." instead of registering. Otherwise the player is added or updated, and an opponent and a
// match value are recorded in matches_ for a later win report. The reply is "$rank,value,opponent
// rank,opponent force,opponent id".
std::string TestServer::AnswerRegistration(Request& request) {
    const auto& p = request.params;
    const auto get = [&](const char* key) {
        const auto it = p.find(key);
        return it == p.end() ? std::string() : it->second;
    };
    int32_t pla = 0, force = 0, r1 = 0, r2 = 0;
    int64_t ch = -1;
    const std::string id = get("id");
    const bool ok = ToInt(get("pla"), &pla) && (pla == 1 || pla == 2) && ToInt(get("f"), &force) &&
                    force >= 0 && ToInt(get("r1"), &r1) && ToInt(get("r2"), &r2) && r1 >= 101 &&
                    r1 <= 65535 && r2 >= 101 && r2 <= 65535 && ToInt64(get("ch"), &ch) &&
                    IsEncodedTransferId(id.c_str(), rankAlphabet) &&
                    ch == RegistrationCheckValue(force, r1, r2, id.c_str()) && p.count("nm");
    request.status = 200;
    if (!ok) return Reply(200, "$E");
    std::lock_guard<std::mutex> hold(lock_);
    if (!serverMessage_.empty()) {
        const std::string message = serverMessage_;
        serverMessage_.clear();
        return Reply(200, "$T" + message);
    }
    auto self = std::find_if(ranked_.begin(), ranked_.end(),
                             [&](const Ranked& r) { return r.id == id && r.platoons == pla; });
    if (self == ranked_.end()) {
        ranked_.push_back(Ranked{id, CleanName(get("nm")), force, pla, 0});
    } else {
        self->force = force;
        self->name = CleanName(get("nm"));
    }
    // The opponent: the seeded one, or another player of the same size whose platoon is here.
    std::string opponent = seededId_;
    // The first other non-seeded player of the same size whose platoon file is stored wins over
    // the seeded rival.
    const auto other = std::find_if(ranked_.begin(), ranked_.end(), [&](const Ranked& r) {
        return r.id != id && r.id != seededId_ && r.platoons == pla &&
               files_.count("P" + r.id + (pla == 1 ? ".pla1" : ".pla2"));
    });
    if (other != ranked_.end()) opponent = other->id;
    // pla is limited to 1 or 2 and the seeded rival exists for both, so this search always finds
    // an entry.
    const auto opp = std::find_if(ranked_.begin(), ranked_.end(),
                                  [&](const Ranked& r) { return r.id == opponent && r.platoons == pla; });
    // The counter maps into 1000..9999; order_ 9005 gives 1005. A new registration replaces any
    // unreported match for the id.
    const int32_t value2 = 1000 + int32_t(order_++ % 9000);
    matches_[id] = {opponent, value2};
    return Reply(200, "$" + std::to_string(RankOf(id, pla)) + "," + std::to_string(value2) + "," +
                          std::to_string(RankOf(opponent, pla)) + "," + std::to_string(opp->force) + "," +
                          opponent);
}

// Accepts a report only for a pending match with the same opponent and a check computed from that
// match's value. The match is erased, so each report counts once. The winner's force is raised to
// one above the loser's when not already higher: 480 against 900 becomes 901.
std::string TestServer::AnswerWin(Request& request) {
    const auto& p = request.params;
    int32_t pla = 0;
    int64_t check = -1;
    const auto id = p.count("id") ? p.at("id") : "";
    const auto id2 = p.count("id2") ? p.at("id2") : "";
    request.status = 200;
    std::lock_guard<std::mutex> hold(lock_);
    const auto match = matches_.find(id);
    if (!p.count("pla") || !ToInt(p.at("pla"), &pla) || !p.count("p") || !ToInt64(p.at("p"), &check) ||
        match == matches_.end() || match->second.first != id2 ||
        check != WinReportCheckValue(id2.c_str(), match->second.second))
        return Reply(200, "$E");
    matches_.erase(match);
    auto self = std::find_if(ranked_.begin(), ranked_.end(),
                             [&](const Ranked& r) { return r.id == id && r.platoons == pla; });
    auto opp = std::find_if(ranked_.begin(), ranked_.end(),
                            [&](const Ranked& r) { return r.id == id2 && r.platoons == pla; });
    if (self == ranked_.end() || opp == ranked_.end()) return Reply(200, "$E");
    // The winner climbs above the loser when it stood below.
    ++self->wins;
    if (self->force <= opp->force) self->force = opp->force + 1;
    return Reply(200, "$R" + std::to_string(RankOf(id, pla)));
}

// Missing parameters give "$0$". Otherwise the reply is "$<own rank>$" followed by up to ten
// "name,force," pairs for the size. The stable sort keeps registration order among equal forces,
// matching RankOf.
std::string TestServer::AnswerRankList(Request& request) {
    const auto& p = request.params;
    int32_t pla = 0;
    request.status = 200;
    if (!p.count("pla") || !ToInt(p.at("pla"), &pla) || !p.count("id")) return Reply(200, "$0$");
    std::lock_guard<std::mutex> hold(lock_);
    std::vector<Ranked> list;
    for (const Ranked& r : ranked_)
        if (r.platoons == pla) list.push_back(r);
    std::stable_sort(list.begin(), list.end(),
                     [](const Ranked& a, const Ranked& b) { return a.force > b.force; });
    std::string body = "$" + std::to_string(RankOf(p.at("id"), pla)) + "$";
    for (size_t i = 0; i < list.size() && i < 10; ++i)
        body += list[i].name + "," + std::to_string(list[i].force) + ",";
    return Reply(200, body);
}

// Failure replies are a bare "E". Each etc id keeps one entry, replaced only by a strictly higher
// score; the replacement takes a new order, so it ranks behind older equal scores. The reply lists
// up to 100 "score,name,time," entries, then "P" and the caller's position.
std::string TestServer::AnswerScore(Request& request) {
    const auto& p = request.params;
    const auto get = [&](const char* key) {
        const auto it = p.find(key);
        return it == p.end() ? std::string() : it->second;
    };
    int32_t score = 0, id = 0, key = 0, time12 = 0;
    int64_t chk = -1;
    const std::string etc = get("etc");
    // dg and nan must be exactly the text "0"; key must not be negative, but sc may be.
    const bool ok = get("dg") == "0" && get("nan") == "0" && ToInt(get("sc"), &score) &&
                    ToInt(get("id"), &id) && ToInt(get("key"), &key) && key >= 0 &&
                    ToInt(get("t"), &time12) && ToInt64(get("chk"), &chk) &&
                    chk == ScoreCheckValue(id, score, key) && IsEncodedTransferId(etc.c_str(), rankAlphabet);
    request.status = 200;
    if (!ok) return Reply(200, "E");
    std::lock_guard<std::mutex> hold(lock_);
    auto self = std::find_if(scores_.begin(), scores_.end(), [&](const Score& s) { return s.id == etc; });
    if (self == scores_.end()) {
        scores_.push_back(Score{etc, CleanName(get("nm")), score, time12, order_++});
    } else if (score > self->score) {
        *self = Score{etc, CleanName(get("nm")), score, time12, order_++};
    }
    std::vector<Score> list = scores_;
    std::stable_sort(list.begin(), list.end(), [](const Score& a, const Score& b) {
        return a.score != b.score ? a.score > b.score : a.order < b.order;
    });
    std::string body = "$";
    int own = 0;
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].id == etc) own = int(i) + 1;
        if (i < 100)
            body += std::to_string(list[i].score) + "," + list[i].name + "," +
                    std::to_string(list[i].time12) + ",";
    }
    // Positions above 999 are reported as 0, the same as having no entry.
    body += "P" + std::to_string(own > 999 ? 0 : own);
    return Reply(200, body);
}

/*
 * Tests the game's HTTP client against a local scripted TestServer: byte-exact POST building,
 * reply-head parsing, URL encoding, host resolution, the upload, check, download and delete round
 * trip, and replies from servers that stall, reset, lie about lengths or overflow the caller's
 * buffer. The HttpClientTest fixture points the game's server address at a fresh server and
 * shortens the request limit to kRequestMs, so every hostile case has to end quickly. Each helper
 * connects, makes one request and closes, and only the last reply's status survives in the global
 * httpConnection. A script must be queued with QueueScript before the request it is meant to
 * answer.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "engine/app/random.h"
#include "engine/data/buffer.h"
#include "online/http_client.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"
#include "test_server.h"

namespace {

using Step = TestServer::Step;

// Milliseconds on the steady clock, which never goes backwards, used only to measure how long a
// request took.
int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// The link-id text MakeLinkIdOf writes for an id, used to build upload names of the form
// "Z<id>.dat"; the server refuses such a name once the id is lengthened or holds a character
// outside its alphabet.
std::string Link(int64_t id) {
    char out[kTransferIdBuffer];
    MakeLinkIdOf(id, out);
    return out;
}

// A server for each test, the game pointed at it, and short time limits so that the hostile
// cases end quickly.
class HttpClientTest : public ::testing::Test {
  protected:
    // Request limit in milliseconds; the timing checks are measured against it, e.g. a silent
    // server must fail after at least 1450 ms and before 3500 ms.
    static constexpr int32_t kRequestMs = 1500;

    // A zero port means the server never bound, so nothing else here could work; the limits are
    // saved first so TearDown can restore them.
    void SetUp() override {
        ASSERT_NE(server.Port(), 0);
        ASSERT_EQ(SetServerAddress(server.Address().c_str()), 0);
        saved = GetNetTimeouts();
        SetNetTimeouts(NetTimeouts{1000, kRequestMs});
    }
    // The connection is closed first, because a failed assertion can leave one open, and the
    // address is cleared so the next test starts unconnected.
    void TearDown() override {
        CloseConnection();
        SetNetTimeouts(saved);
        SetServerAddress(nullptr);
    }

    std::string Url(const std::string& path) { return server.Address() + path; }

    // One GET of text into a buffer of `capacity` bytes; the stored text.
    std::string GetText(const std::string& path, uint32_t capacity, int* stored) {
        CBuffer reply;
        reply.Reserve(capacity, true);
        EXPECT_EQ(HttpConnect(), 0);
        *stored = HttpGetText(Url(path).c_str(), &reply);
        CloseConnection();
        // The stored count must stay below the capacity, leaving room for the NUL that the string
        // built next relies on.
        EXPECT_LT(size_t(*stored), size_t(capacity));
        return std::string(reinterpret_cast<char*>(reply.data), size_t(*stored));
    }

    // One download into a body buffer the client sizes itself; the tests expect the body length on
    // success and 0 on any failure.
    int GetBody(const std::string& path, CBuffer& body) {
        EXPECT_EQ(HttpConnect(), 0);
        const int n = HttpGetBody(Url(path).c_str(), body);
        CloseConnection();
        return n;
    }

    // HttpPostFile takes no URL, so the target is written into the shared urlBuffer after
    // connecting and before posting. Returns -1 only when the connection fails, otherwise what
    // HttpPostFile returns: the payload size on success and 0 on failure in these tests.
    int Post(const std::string& path, const std::string& fileName, const std::string& bytes) {
        CBuffer payload;
        payload.Reserve(uint32_t(bytes.size()), false);
        if (!bytes.empty()) memcpy(payload.data, bytes.data(), bytes.size());
        if (HttpConnect() != 0) return -1;
        snprintf(urlBuffer, sizeof urlBuffer, "%s", Url(path).c_str());
        const int n = HttpPostFile(fileName.c_str(), payload);
        CloseConnection();
        return n;
    }

    TestServer server;
    NetTimeouts saved;
};

// Argument 42 becomes the boundary's digits, padded to ten, and 1234 the chk query value. The
// stated length 211 counts the part: 41 for the opening boundary line, 78 for the disposition
// line, 40 for the type line, 2 for the blank line, 5 for "abc\r\n" and 45 for the closing
// boundary.
TEST(HttpPost, MessageIsByteExactForAFixedBoundary) {
    CBuffer out;
    const uint8_t payload[3] = {'a', 'b', 'c'};
    const int n = BuildPostMessage(out, "127.0.0.1:8080/mg3/upld.php", "127.0.0.1:8080", "ZABCDEFGHJKLMN.dat",
                                   payload, 3, 42, 1234);
    const std::string boundary = "---------------------------0000000042";
    const std::string expected =
        "POST http://127.0.0.1:8080/mg3/upld.php?chk=1234 HTTP/1.0\r\n"
        "Host: 127.0.0.1:8080\r\n"
        "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
        "Accept-Language: ja,en-US;q=0.7,en;q=0.3\r\n"
        "Accept-Encoding: gzip, deflate\r\n"
        "Referer: 127.0.0.1:8080/mg3/upld.php\r\n"
        "Connection: keep-alive\r\n"
        "Upgrade-Insecure-Requests: 1\r\n"
        "Content-Type: multipart/form-data; boundary=" +
        boundary +
        "\r\n"
        "Content-Length: 211\r\n"
        "\r\n"
        "--" +
        boundary +
        "\r\n"
        "Content-Disposition: form-data; name=\"upfile\"; filename=\"ZABCDEFGHJKLMN.dat\"\r\n"
        "Content-Type: application/octet-stream\r\n"
        "\r\n"
        "abc\r\n--" +
        boundary + "--\r\n\r\n";
    ASSERT_EQ(n, int(expected.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out.data), size_t(n)), expected);
    // The stated length is exactly the bytes after the blank line.
    const std::string message(reinterpret_cast<char*>(out.data), size_t(n));
    EXPECT_EQ(message.size() - (message.find("\r\n\r\n") + 4), 211u);
}

// A quote or a line break in the file name, an empty name, a space in the URL, a line break in the
// host and an oversized payload are each refused. The payload array holds two bytes, so the size
// refusal must come before any read, and the last call shows that the short URL and host are not
// what is refused.
TEST(HttpPost, MessageRefusesNamesAndUrlsThatWouldBreakTheRequest) {
    CBuffer out;
    const uint8_t payload[2] = {1, 2};
    EXPECT_EQ(BuildPostMessage(out, "h/p", "h", "a\"b.dat", payload, 2, 1, 1), -1);
    EXPECT_EQ(BuildPostMessage(out, "h/p", "h", "a\r\nb.dat", payload, 2, 1, 1), -1);
    EXPECT_EQ(BuildPostMessage(out, "h/p", "h", "", payload, 2, 1, 1), -1);
    EXPECT_EQ(BuildPostMessage(out, "h/p x", "h", "a.dat", payload, 2, 1, 1), -1);
    EXPECT_EQ(BuildPostMessage(out, "h/p", "h\r\nX: y", "a.dat", payload, 2, 1, 1), -1);
    EXPECT_EQ(BuildPostMessage(out, "h/p", "h", "a.dat", payload, kMaxHttpBody + 1, 1, 1), -1);
    EXPECT_GT(BuildPostMessage(out, "h/p", "h", "a.dat", payload, 2, 1, 1), 0);
}

// Result 1 means a whole head, 0 a head still missing its blank line. A malformed status line
// gives status 0. The length is -1 when it is absent, negative, not a number, beyond 64 bits,
// given twice, or only part of another header's name. In this table lengthBeforeType is true only
// where a valid length line is followed by another header line.
TEST(HttpReplyHead, ParsesStatusAndLengthFromTheHeaderLinesOnly) {
    struct Case {
        const char* head;
        int result;
        int status;
        int64_t length;
        bool before;
    };
    const Case cases[] = {
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Type: x\r\n\r\n", 1, 200, 5, true},
        {"HTTP/1.1 204 No\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", 1, 204, 0, true},
        {"HTTP/1.0 200 OK\r\nContent-Type: x\r\nContent-Length: 5\r\n\r\n", 1, 200, 5, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\n", 1, 200, 5, false},
        {"HTTP/1.0 200 OK\r\nContent-Type: x\r\n\r\n", 1, 200, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: -1\r\nContent-Type: x\r\n\r\n", 1, 200, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 12x\r\nContent-Type: x\r\n\r\n", 1, 200, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 9999999999\r\nContent-Type: x\r\n\r\n", 1, 200, 9999999999,
         true},
        {"HTTP/1.0 200 OK\r\nContent-Length: 99999999999999999999\r\nContent-Type: x\r\n\r\n", 1, 200, -1,
         false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\nContent-Type: x\r\n\r\n", 1, 200, -1,
         false},
        {"HTTP/1.0 200 OK\r\nX-Content-Length: 5\r\nContent-Type: x\r\n\r\n", 1, 200, -1, false},
        {"HTTP/1.0 404 Not Found\r\nContent-Length: 1\r\nContent-Type: x\r\n\r\n", 1, 404, 1, true},
        {"HTTP/1.0 2000 OK\r\n\r\n", 1, 0, -1, false},
        {"$HTTP/1.0 200 OK\r\n\r\n", 1, 0, -1, false},
        {"HTTP/1.0 200 OK\r\nContent-Length: 5\r\n", 0, 0, -1, false},
    };
    for (const Case& c : cases) {
        HttpReplyHead head;
        // A sentinel status, so a parser that left the field untouched would fail even the cases
        // that expect 0.
        head.status = -7;
        const auto* data = reinterpret_cast<const uint8_t*>(c.head);
        ASSERT_EQ(ParseReplyHead(data, strlen(c.head), &head), c.result) << c.head;
        if (c.result != 1) continue;
        EXPECT_EQ(head.status, c.status) << c.head;
        EXPECT_EQ(head.contentLength, c.length) << c.head;
        EXPECT_EQ(head.lengthBeforeType, c.before) << c.head;
        // Each head string ends at its blank line, so the head length is the whole string.
        EXPECT_EQ(head.headLength, strlen(c.head));
    }
    // A full block with no line end can never become a complete head, so the parser gives -1
    // instead of 0, which asks for more data.
    const std::string endless(kHttpBlock, 'x');
    HttpReplyHead head;
    EXPECT_EQ(ParseReplyHead(reinterpret_cast<const uint8_t*>(endless.data()), endless.size(), &head), -1);
}

TEST(HttpUrl, EncodesEverythingButTheUnreservedBytes) {
    char out[64];
    // Letters, digits and "-._~" pass unchanged; every other byte, including bytes above 0x7F,
    // becomes an uppercase %XX escape.
    UrlEncode("Ab9-._~ &=%\r\n\x82\xa0?", out, sizeof out);
    EXPECT_STREQ(out, "Ab9-._~%20%26%3D%25%0D%0A%82%A0%3F");
    // Five bytes hold four characters and a NUL: "ab" takes two, and "%26" would need three more,
    // so encoding stops at "ab".
    char small[5];
    UrlEncode("ab&cd", small, sizeof small); // never cuts an escape in two
    EXPECT_STREQ(small, "ab");
    // A request URL may hold percent escapes and a query but no space, no CR or LF, and must not
    // be empty.
    EXPECT_FALSE(IsRequestUrl("host/a b"));
    EXPECT_FALSE(IsRequestUrl("host/a\r\nX: y"));
    EXPECT_FALSE(IsRequestUrl(""));
    EXPECT_TRUE(IsRequestUrl("host:80/mg3/a.php?x=%20"));
}

// Each of these hosts must fail before any connection is made and within 2000 ms, while the
// connect limit is 1000 ms; the socket must stay unset after every failure.
TEST(HttpConnectTest, FailsWithoutConnectingWhenTheHostDoesNotResolve) {
    TestServer server;
    const NetTimeouts saved = GetNetTimeouts();
    SetNetTimeouts(NetTimeouts{1000, 1500});
    const char* unresolved[] = {"nothing.invalid", "0.0.0.0", kDefaultServerHost};
    for (const char* host : unresolved) {
        const std::string address = std::string(host) + ":" + std::to_string(server.Port());
        SetServerAddress(address.c_str());
        const int64_t start = NowMs();
        EXPECT_EQ(HttpConnect(), -1) << host;
        EXPECT_EQ(httpConnection.socket.load(), kNoSocket);
        EXPECT_LT(NowMs() - start, 2000);
    }
    // The pause gives a late connection time to reach the server before the count is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(server.ConnectionCount(), 0); // 0.0.0.0 would have reached this machine's server
    SetNetTimeouts(saved);
    SetServerAddress(nullptr);
    // After the restore, resolution returns the address in network byte order, and 0 for a name
    // that does not resolve or an empty one.
    const NetDeadline by = NetDeadlineIn(GetNetTimeouts().connectMs);
    EXPECT_EQ(NetResolveIPv4("127.0.0.1", by), htonl(0x7F000001));
    EXPECT_EQ(NetResolveIPv4("localhost", by), htonl(0x7F000001)); // a name, looked up in the background
    EXPECT_EQ(NetResolveIPv4("x.invalid.", by), 0u);
    EXPECT_EQ(NetResolveIPv4("", by), 0u);
}

// The inner scope destroys the server, so its port is closed by the time of the connect;
// CloseConnection with nothing open still returns 0.
TEST_F(HttpClientTest, ConnectToAClosedPortFails) {
    int closedPort;
    {
        TestServer gone;
        closedPort = gone.Port();
    }
    const std::string address = "127.0.0.1:" + std::to_string(closedPort);
    SetServerAddress(address.c_str());
    EXPECT_EQ(HttpConnect(), -1);
    EXPECT_EQ(CloseConnection(), 0);
}

// A 70000-byte patterned image, so that a lost, repeated or shifted stretch would differ, goes up,
// is found ("OK"), comes back intact, is deleted, and is then no longer found ("NG").
TEST_F(HttpClientTest, SavesGoUpAndComeBackThroughTheServer) {
    const std::string name = "Z" + Link(0x0BADC0FFEE) + ".dat";
    std::string image(70000, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = char(i * 131 + (i >> 8));
    ASSERT_EQ(Post("/mg3/upld.php", name, image), int(image.size()));
    EXPECT_EQ(server.File(name), image);
    const auto requests = server.Requests();
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().status, 200);
    EXPECT_EQ(requests.back().hostHeader, server.Address());

    int stored = 0;
    EXPECT_EQ(GetText("/mg3/isfile.php?f=" + name, 1024, &stored), "OK");
    CBuffer body;
    ASSERT_EQ(GetBody("/mg3/dt/" + name, body), int(image.size()));
    // The download buffer holds 256 bytes beyond the body, and the first byte after the body is a
    // NUL.
    EXPECT_EQ(body.size, image.size() + 256);
    EXPECT_EQ(memcmp(body.data, image.data(), image.size()), 0);
    EXPECT_EQ(body.data[image.size()], 0);
    GetText("/mg3/del.php?f=" + name, 1024, &stored);
    EXPECT_FALSE(server.HasFile(name));
    EXPECT_EQ(GetText("/mg3/isfile.php?f=" + name, 1024, &stored), "NG");
}

// Each refused upload returns 0, and the server answers all three with a 4xx status.
TEST_F(HttpClientTest, TheServerRefusesAWrongCheckOrFileNameAndTheUploadFails) {
    // A name outside the alphabet, a platoon nobody registered, and a 14-character id.
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(1).substr(0, 12) + "_.dat", "data"), 0);
    EXPECT_EQ(Post("/mg3/stm/up.php", "Pabcdefghijkm.pla1", "data"), 0);
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(1) + "A.dat", "data"), 0);
    EXPECT_EQ(httpConnection.status, 400); // the last reply's status outlives the connection
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& r : requests)
        EXPECT_EQ(r.status / 100, 4);
}

TEST_F(HttpClientTest, TheWholeMessageArrivesAsBuilt) {
    const std::string name = "Z" + Link(99) + ".dat";
    // A copy of the random state lets the test draw the same boundary value the client draws, so
    // the built message must match the received bytes exactly; this holds only if Post draws
    // exactly one value.
    RandState expectRandom = randState;
    ASSERT_EQ(Post("/mg3/upld.php", name, "payload"), 7);
    CBuffer built;
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>("payload");
    const int n =
        BuildPostMessage(built, Url("/mg3/upld.php").c_str(), server.Address().c_str(), name.c_str(), bytes,
                         7, RandNext(expectRandom), ComputeUploadCheckValue(bytes, 7));
    ASSERT_GT(n, 0);
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw, std::string(reinterpret_cast<char*>(built.data), size_t(n)));
}

// ---- hostile servers ------------------------------------------------------------------------

TEST_F(HttpClientTest, ASilentOrLateServerFailsWithinTheRequestLimit) {
    // A valid reply, so that every failure below comes from timing alone.
    const std::string valid = TestServer::Reply(200, "$1,2,3,4,abc");
    // Silent after reading, silent without reading, a full answer 600 ms past the limit, and half
    // a reply followed by silence.
    const TestServer::Script scripts[] = {
        {{Step::ReadRequest}, {Step::Silence, "", 5000}},
        {{Step::Silence, "", 5000}}, // does not even read the request
        {{Step::ReadRequest}, {Step::Pause, "", kRequestMs + 600}, {Step::Send, valid}},
        {{Step::ReadRequest}, {Step::Send, valid.substr(0, 30)}, {Step::Silence, "", 5000}},
    };
    for (const auto& script : scripts) {
        server.QueueScript(script);
        CBuffer reply;
        reply.Reserve(2048, true);
        const int64_t start = NowMs();
        ASSERT_EQ(HttpConnect(), 0);
        EXPECT_EQ(HttpGetText(Url("/mg3/stm/rankr.php").c_str(), &reply), 0);
        CloseConnection();
        const int64_t took = NowMs() - start;
        // The lower bound shows that the failure comes from the limit and not from an early error;
        // the upper bound ends well before the server would answer.
        EXPECT_GE(took, kRequestMs - 50);
        EXPECT_LT(took, kRequestMs + 2000); // well before the server would have answered
        // A failed request leaves the buffer holding an empty string.
        EXPECT_EQ(reply.data[0], 0);
    }
}

TEST_F(HttpClientTest, ADownloadFromASilentServerFailsInTime) {
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 5000}});
    CBuffer body;
    const int64_t start = NowMs();
    EXPECT_EQ(GetBody("/mg3/dt/x.dat", body), 0);
    EXPECT_LT(NowMs() - start, kRequestMs + 2000);
}

TEST_F(HttpClientTest, ADribbledReplyWithinTheLimitReadsAsIfFast) {
    const std::string body = "$12,3456,7,890,abcdefghijkmn";
    const std::string reply = TestServer::Reply(200, body);
    TestServer::Script script = {{Step::ReadRequest}};
    // The reply is sent seven bytes at a time with a 25 ms pause after each piece.
    for (size_t i = 0; i < reply.size(); i += 7) {
        script.push_back({Step::Send, reply.substr(i, 7)});
        script.push_back({Step::Pause, "", 25});
    }
    SetNetTimeouts(NetTimeouts{1000, 5000}); // room for a slow machine; the dribble takes 0.5 s
    server.QueueScript(script);
    int stored = 0;
    EXPECT_EQ(GetText("/mg3/stm/rankr.php", 2048, &stored), body);

    // A script serves a single connection, so it is queued again for the download.
    server.QueueScript(script);
    CBuffer download;
    EXPECT_EQ(GetBody("/mg3/dt/x.dat", download), int(body.size()));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(download.data)), body);
}

TEST_F(HttpClientTest, AReplyThatOverflowsEndsAtTheLastBlockThatFits) {
    // A reply in two blocks: the head with the first stretch of the body fills one whole block,
    // the rest comes as a second.
    const size_t total = 13000;
    std::string body;
    for (int i = 0; body.size() < total; ++i)
        body += std::to_string(i * 7919) + ",name" + std::to_string(i) + ",9,";
    body.resize(total);
    const std::string raw = TestServer::Reply(200, body);
    // Head length subtracted from one block, e.g. a 100-byte head leaves kHttpBlock minus 100 body
    // bytes in the first block.
    const size_t first = kHttpBlock - (raw.size() - body.size()); // body bytes in the first block
    const TestServer::Script twoBlocks = {{Step::ReadRequest},
                                          {Step::Send, raw.substr(0, kHttpBlock)},
                                          {Step::Pause, "", 150},
                                          {Step::Send, raw.substr(kHttpBlock)}};
    struct Row {
        const char* name;
        TestServer::Script script;
        uint32_t capacity;
        std::string stored;
    };
    // The text keeps whole blocks only: a capacity of total leaves no room for the NUL after the
    // second block, so only the first is kept; a first block that fills the buffer exactly, or one
    // block larger than the buffer, keeps nothing.
    const Row rows[] = {
        {"both blocks and the NUL fit", twoBlocks, uint32_t(total + 1), body},
        {"the second block misses by one byte", twoBlocks, uint32_t(total), body.substr(0, first)},
        {"the second block would fit in part", twoBlocks, uint32_t(first + 100), body.substr(0, first)},
        {"the first block does not fit", twoBlocks, uint32_t(first), ""},
        {"one block that does not fit",
         {{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, body.substr(0, 3000))}},
         1024,
         ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        server.QueueScript(row.script);
        CBuffer reply;
        reply.Reserve(row.capacity, true);
        // Filling with 'x' proves that the NUL read back was written by the client, not found in
        // zeroed memory.
        std::memset(reply.data, 'x', reply.size);
        ASSERT_EQ(HttpConnect(), 0);
        const int stored = HttpGetText(Url("/mg3/rank_sc.php").c_str(), &reply);
        CloseConnection();
        EXPECT_EQ(stored, int(row.stored.size()));
        EXPECT_TRUE(std::string(reinterpret_cast<char*>(reply.data)) == row.stored) << "NUL-terminated";
    }
    // Without a buffer the reply is read and dropped.
    ASSERT_EQ(HttpConnect(), 0);
    // With no buffer the reply is read and dropped, yet its status is still recorded.
    EXPECT_EQ(HttpGetText(Url("/mg3/del.php?f=x").c_str(), nullptr), 0);
    EXPECT_EQ(httpConnection.status, 400);
}

// A download succeeds only with a sane Content-Length equal to the bytes sent, in a 200 reply,
// given before any Content-Type; each case breaks one of these.
TEST_F(HttpClientTest, DownloadsNeedAnExactStatedLength) {
    const std::string body5k(5000, 'q');
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    struct Case {
        const char* what;
        std::string reply;
    };
    const Case cases[] = {
        {"absent", ok + "Content-Type: application/octet-stream\r\n\r\n" + body5k},
        {"after the type", ok + "Content-Type: x\r\nContent-Length: 5000\r\n\r\n" + body5k},
        {"negative", ok + "Content-Length: -1\r\nContent-Type: x\r\n\r\n" + body5k},
        {"huge", ok + "Content-Length: 9999999999\r\nContent-Type: x\r\n\r\n" + body5k},
        {"above the limit", ok + "Content-Length: 4194305\r\nContent-Type: x\r\n\r\n" + body5k},
        {"zero with 5 KB", ok + "Content-Length: 0\r\nContent-Type: x\r\n\r\n" + body5k},
        {"below the bytes sent", ok + "Content-Length: 4999\r\nContent-Type: x\r\n\r\n" + body5k},
        {"above the bytes sent", ok + "Content-Length: 5001\r\nContent-Type: x\r\n\r\n" + body5k},
        {"not found", "HTTP/1.0 404 Not Found\r\nContent-Length: 5000\r\nContent-Type: x\r\n\r\n" + body5k},
        {"server error", "HTTP/1.0 500 Error\r\nContent-Length: 5000\r\nContent-Type: x\r\n\r\n" + body5k},
        {"no status line", "Content-Length: 5000\r\nContent-Type: x\r\n\r\n" + body5k},
        {"reset mid-body", ""},
    };
    for (const Case& c : cases) {
        // The empty reply marks the reset case: a head promising 5000 bytes, 100 of them, a pause,
        // then a reset.
        if (c.reply.empty()) {
            server.QueueScript(
                {{Step::ReadRequest},
                 {Step::Send, ok + "Content-Length: 5000\r\nContent-Type: x\r\n\r\n" + body5k.substr(0, 100)},
                 {Step::Pause, "", 50},
                 {Step::Reset}});
        } else {
            server.QueueScript({{Step::ReadRequest}, {Step::Send, c.reply}});
        }
        CBuffer body;
        EXPECT_EQ(GetBody("/mg3/dt/x.dat", body), 0) << c.what;
        // On failure the body may have no storage; when it has some, it must start with a NUL.
        if (body.data) {
            EXPECT_EQ(body.data[0], 0) << c.what;
        }
    }
    // The same reply with the length right succeeds, also when closed by "Connection: close".
    server.QueueScript({{Step::ReadRequest},
                        {Step::Send, ok + "Content-Length: 5000\r\nConnection: close\r\n\r\n" + body5k}});
    CBuffer body;
    EXPECT_EQ(GetBody("/mg3/dt/x.dat", body), 5000);
}

TEST_F(HttpClientTest, AnErrorStatusIsNoReplyWhateverItsBodyHolds) {
    // Any non-200 status, 302 included, yields no text, though the body looks like a reply.
    for (int status : {404, 500, 302}) {
        server.QueueScript({{Step::ReadRequest}, {Step::Send, TestServer::Reply(status, "$R1 OK")}});
        int stored = 0;
        EXPECT_EQ(GetText("/mg3/stm/win.php", 2048, &stored), "") << status;
        EXPECT_EQ(stored, 0);
    }
    // The body alone is handed over: a '$' in a header line never reaches the caller.
    server.QueueScript(
        {{Step::ReadRequest}, {Step::Send, "HTTP/1.0 200 OK\r\nX-Note: $E\r\nContent-Length: 3\r\n\r\nR12"}});
    int stored = 0;
    EXPECT_EQ(GetText("/mg3/stm/win.php", 2048, &stored), "R12");
    EXPECT_EQ(httpConnection.status, 200);
}

TEST_F(HttpClientTest, AResetDuringThePostFailsWithoutSigpipe) {
    // A payload far larger than the socket buffers, so the reset meets the send.
    const std::string big(kMaxHttpBody, 'b');
    // The server reads 4000 bytes and resets while the client is still sending, which must end in
    // a return of 0.
    server.QueueScript({{Step::ReadBytes, "", 4000}, {Step::Reset}});
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(3) + ".dat", big), 0);
    // A POST whose reply says failure fails too, though the whole payload went out.
    server.QueueScript({{Step::ReadRequest}, {Step::Send, TestServer::Reply(500, "OK")}});
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(3) + ".dat", "abc"), 0);
    // And a reset after the request arrived but before any reply.
    server.QueueScript({{Step::ReadRequest}, {Step::Reset}});
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(3) + ".dat", "abc"), 0);
}

// The client stops after the stated length instead of waiting for the server to close, so it
// returns in under 1000 ms.
TEST_F(HttpClientTest, AnUploadEndsWithTheStatedReplyEvenIfTheServerKeepsTheConnection) {
    server.QueueScript(
        {{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, "OK")}, {Step::Silence, "", 5000}});
    const int64_t start = NowMs();
    EXPECT_EQ(Post("/mg3/upld.php", "Z" + Link(4) + ".dat", "abc"), 3);
    EXPECT_LT(NowMs() - start, kRequestMs - 500);
}

TEST_F(HttpClientTest, AnotherThreadCanWakeARequestThatWaits) {
    server.QueueScript({{Step::ReadRequest}, {Step::Silence, "", 5000}});
    // A limit of 10000 ms means that only the abort from this thread can end the waiting request
    // within the 4000 ms checked below.
    SetNetTimeouts(NetTimeouts{1000, 10000});
    ASSERT_EQ(HttpConnect(), 0);
    std::atomic<int> result{-5};
    const int64_t start = NowMs();
    std::thread worker([&] {
        CBuffer reply;
        reply.Reserve(64, true);
        result = HttpGetText(Url("/x").c_str(), &reply);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    AbortConnection();
    worker.join();
    EXPECT_EQ(result.load(), 0);
    EXPECT_LT(NowMs() - start, 4000); // the server stays silent for 5 s, the limit is 10 s
    // After an abort, the connection still has to be closed, and closing leaves the socket unset.
    EXPECT_EQ(CloseConnection(), 0);
    EXPECT_EQ(httpConnection.socket.load(), kNoSocket);
}

// Without a connection both requests return 0; after connecting, a URL carrying a line break is
// still refused, and once closed, the connection reads nothing.
TEST_F(HttpClientTest, RequestsWithoutAConnectionOrWithABadUrlFailAtOnce) {
    CBuffer reply;
    reply.Reserve(64, true);
    EXPECT_EQ(HttpGetText(Url("/x").c_str(), &reply), 0);
    CBuffer body;
    EXPECT_EQ(HttpGetBody(Url("/x").c_str(), body), 0);
    ASSERT_EQ(HttpConnect(), 0);
    EXPECT_EQ(HttpGetText((Url("/x") + " HTTP/1.0\r\nX: y").c_str(), &reply), 0);
    CloseConnection();
    // A connection that was closed reads nothing.
    EXPECT_EQ(HttpGetText(Url("/x").c_str(), &reply), 0);
    EXPECT_EQ(HttpGetBody(Url("/x").c_str(), body), 0);
}

} // namespace

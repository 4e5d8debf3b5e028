// Online speed, as ratios within one run:
// - the parse of a full 60,000-byte score ranking reply (entries with English and Japanese
//   names, the own rank at the end) against a plain copy of the same 60,000 bytes;
// - each loopback request (connect, request, reply, close against a small server on
//   127.0.0.1) against the sum of the fixed pauses its reads make, which bound it.
#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/data/buffer.h"
#include "online/http_client.h"
#include "online/reply_parsers.h"
#include "online/server_address.h"

namespace {

constexpr size_t kReplySize = 60000;

const std::string& ScoreReply() {
    static const std::string reply = [] {
        // The reply opens with '$', followed by comma-separated score, name and number fields.
        std::string r = "$";
        const char* kanji = "\xE5\xA4\xAA\xE9\x83\x8E\xE3\x81\xAE\xE9\x9A\x8A"; // four characters
        // Scores count down from 999999 by 37 (999999, 999962, …), and every third name is the
        // multibyte one. The loop leaves at least 8 bytes free for the tail.
        for (int i = 0; r.size() < kReplySize - 8; ++i) {
            std::string entry = std::to_string(999999 - i * 37);
            entry += ',';
            entry += (i % 3 == 0) ? kanji : "Player_";
            entry += std::to_string(i);
            entry += ',';
            entry += std::to_string(1000 + i);
            entry += ',';
            // Only whole entries are added, so no field is cut at the size limit.
            if (r.size() + entry.size() > kReplySize - 8) break;
            r += entry;
        }
        // Because the built part never exceeds 59995 bytes, the resize always pads with spaces.
        // The last three bytes are then set to "P42", so the reply ends in the own rank whatever
        // the padding length.
        r += "P42";
        r.resize(kReplySize, ' ');
        r.back() = '2';
        r[r.size() - 3] = 'P';
        r[r.size() - 2] = '4';
        return r;
    }();
    return reply;
}

void BM_ScoreReplyCopy(benchmark::State& state) {
    const std::string& reply = ScoreReply();
    std::vector<char> copy(reply.size());
    for (auto _ : state) {
        memcpy(copy.data(), reply.data(), reply.size());
        benchmark::DoNotOptimize(copy.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_ScoreReplyCopy);

void BM_ScoreReplyParse(benchmark::State& state) {
    const std::string& reply = ScoreReply();
    // The static ranking is built once and overwritten by each parse, so no construction is timed.
    static ScoreRanking ranking;
    for (auto _ : state) {
        ParseScoreReply(reply.data(), reply.size(), &ranking);
        benchmark::DoNotOptimize(ranking.count);
    }
    // The check runs after timing: a full ranking and own rank 42, taken from the trailing "P42",
    // show the whole reply was read.
    if (ranking.count != kScoreEntries || ranking.ownRank != 42) state.SkipWithError("reply not parsed");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_ScoreReplyParse);

// A loopback server that reads each request to its end and answers with a fixed reply.
class LoopbackServer {
  public:
    LoopbackServer() {
        listen_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof at;
        // The port in `at` is still zero, so the system picks a free loopback port, which
        // getsockname reads back.
        bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at);
        listen(listen_, 4);
        getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &len);
        port_ = ntohs(at.sin_port);
        // The thread starts only after the port is known and the socket is listening.
        thread_ = std::thread([this] { Run(); });
    }
    ~LoopbackServer() {
        // Run polls with a 20 ms timeout, so it sees the flag and returns within about that long.
        // The listening socket is closed only after the join.
        stop_ = true;
        thread_.join();
        close(listen_);
    }
    std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  private:
    void Run() {
        const std::string body(5000, 'd');
        // The 5000-byte body matches the length every loopback benchmark expects back.
        // "Connection: close" and the later shutdown mark the end of the reply.
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: 5000\r\nContent-Type: text/plain\r\n"
                                  "Connection: close\r\n\r\n" +
                                  body;
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            const int c = accept(listen_, nullptr, nullptr);
            if (c < 0) continue;
            std::string request;
            char buffer[8192];
            // `want` stays npos until the header end is seen. It then becomes header plus body
            // length: a blank line at 180 with Content-Length 100000 gives 184 + 100000. If there
            // is no Content-Length in the header, the body counts as 0.
            size_t want = std::string::npos;
            for (int rounds = 0; rounds < 1000 && (want == std::string::npos || request.size() < want);
                 ++rounds) {
                pollfd q{c, POLLIN, 0};
                // Each read waits at most one second, and there are at most 1000 rounds, so a
                // silent client cannot hold the loop forever.
                if (poll(&q, 1, 1000) <= 0) break;
                const ssize_t n = recv(c, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, size_t(n));
                const size_t head = request.find("\r\n\r\n");
                if (head != std::string::npos && want == std::string::npos) {
                    const size_t at = request.find("Content-Length: ");
                    want =
                        head + 4 +
                        (at != std::string::npos && at < head ? size_t(atol(request.c_str() + at + 16)) : 0);
                }
            }
            // The reply is sent even if the request stopped short. MSG_NOSIGNAL keeps a closed
            // client from raising SIGPIPE.
            send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
            shutdown(c, SHUT_WR);
            close(c);
        }
    }
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

LoopbackServer& Server() {
    // The server starts on the first call and lives to the end of the program. Each call sets the
    // client's server address again.
    static LoopbackServer server;
    SetServerAddress(server.Address().c_str());
    return server;
}

// The fixed pauses of each request, in ms: one short block (100) for text and uploads; the
// 200 ms wait before a download's first read and its short block (100).
constexpr double kTextPausesMs = 100, kBodyPausesMs = 300, kPostPausesMs = 100;

void BM_LoopbackGetText(benchmark::State& state) {
    const std::string url = Server().Address() + "/mg3/isfile.php?f=x";
    CBuffer reply;
    reply.Reserve(8192, true);
    for (auto _ : state) {
        HttpConnect();
        if (HttpGetText(url.c_str(), &reply) != 5000) state.SkipWithError("no reply");
        CloseConnection();
    }
}
// Real time is used because the fixed pauses are waits, not CPU work. Five iterations keep the
// total run short.
BENCHMARK(BM_LoopbackGetText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LoopbackGetBody(benchmark::State& state) {
    const std::string url = Server().Address() + "/mg3/dt/x.dat";
    CBuffer body;
    for (auto _ : state) {
        HttpConnect();
        if (HttpGetBody(url.c_str(), body) != 5000) state.SkipWithError("no body");
        CloseConnection();
    }
}
BENCHMARK(BM_LoopbackGetBody)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_LoopbackPost(benchmark::State& state) {
    // The upload target goes into urlBuffer instead of being passed to HttpPostFile.
    snprintf(urlBuffer, sizeof urlBuffer, "%s/mg3/upld.php", Server().Address().c_str());
    CBuffer payload;
    payload.Reserve(100000, true);
    for (auto _ : state) {
        HttpConnect();
        // The expected result is the 100000-byte size reserved for the payload.
        if (HttpPostFile("ZAAAAAAAAAAAAA.dat", payload) != 100000) state.SkipWithError("no upload");
        CloseConnection();
    }
}
BENCHMARK(BM_LoopbackPost)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter {
  public:
    // The per-iteration real time of each error-free run is saved under its full name for the
    // ratios printed at the end.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && !r.error_occurred)
                times_[r.benchmark_name()] = r.real_accumulated_time / double(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        Ratio("BM_ScoreReplyParse", "BM_ScoreReplyCopy");
        // The names carry "/iterations:5/real_time" because the registrations add those options.
        Request("BM_LoopbackGetText/iterations:5/real_time", kTextPausesMs);
        Request("BM_LoopbackGetBody/iterations:5/real_time", kBodyPausesMs);
        Request("BM_LoopbackPost/iterations:5/real_time", kPostPausesMs);
    }

  private:
    void Ratio(const char* a, const char* b) {
        const auto x = times_.find(a), y = times_.find(b);
        // A ratio is printed only if both runs were recorded and the baseline time is positive.
        if (x != times_.end() && y != times_.end() && y->second > 0)
            std::printf("ratio %s / %s = %.2f\n", a, b, x->second / y->second);
    }
    void Request(const char* name, double pausesMs) {
        const auto x = times_.find(name);
        if (x == times_.end()) return;
        std::printf("request %s: %.1f ms, fixed pauses %.0f ms, over by %.1f ms\n", name, x->second * 1000,
                    pausesMs, x->second * 1000 - pausesMs);
        std::printf("ratio %s / pauses = %.3f\n", name, x->second * 1000 / pausesMs);
    }
    std::map<std::string, double> times_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The reply is built before any benchmark, so its construction is not charged to the first
    // timed run.
    ScoreReply();
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

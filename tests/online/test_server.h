// A stand-in for the game's web server, for tests: HTTP/1.0 on 127.0.0.1 at a port the system
// picks, one connection at a time on a thread of its own, every reply closed after sending.
//
// Service mode answers the game's requests the way the real server would: save files by LinkID
// (upload, download, delete, file check), ranked-battle registrations (one opponent is seeded),
// platoon uploads and downloads, win reports, the ranking list and the score ranking, checking
// every check value and file name with the game's own online/transfer_ids.h. Replies name
// Content-Length before Content-Type and carry no '$' in their header lines.
//
// Script mode plays raw replies instead: for each coming connection a list of steps (read the
// request, send bytes, pause, stay silent, close, reset).
//
// Every wait is bounded; the server only ever listens on the loopback address.
#pragma once
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestServer {
  public:
    struct Step {
        enum Kind {
            ReadRequest, // read the whole request (head and stated body), as service mode does
            ReadBytes,   // read `count` bytes of the request (or until it ends)
            Send,        // send `bytes`
            Pause,       // wait `count` ms
            Silence,     // do nothing until the client closes, at most `count` ms
            Close,       // orderly close (also what happens after the last step)
            Reset,       // abort the connection with a reset
        };
        Kind kind;
        std::string bytes;
        int64_t count = 0;
    };
    using Script = std::vector<Step>;

    struct Request {
        std::string raw;                           // every byte received
        std::string method;                        // "GET" or "POST"
        std::string host;                          // the host in the absolute-form target
        std::string path;                          // "/mg3/..."
        std::string query;                         // after '?', undecoded
        std::map<std::string, std::string> params; // the query, percent-decoded
        std::string hostHeader;                    // POST: the Host line
        std::string fileName;                      // POST: the multipart file name
        std::string fileBytes;                     // POST: the multipart content
        int status = 0;                            // what service mode answered
    };

    struct Ranked {
        std::string id;
        std::string name;
        int32_t force = 0;
        int32_t platoons = 1;
        int32_t wins = 0;
    };

    struct Score {
        std::string id;
        std::string name;
        int32_t score = 0;
        int32_t time12 = 0; // play time in units of 12 seconds
        int64_t order = 0;  // arrival, for ties
    };

    TestServer();
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    uint16_t Port() const { return port_; }
    // "127.0.0.1:<port>", the text the game's MG3_SERVER names it by.
    std::string Address() const;

    // Script mode: each queued script serves one coming connection; service mode resumes when
    // they are used up.
    void QueueScript(Script script);
    // A 200 reply with the given body, as service mode formats it.
    static std::string Reply(int status, const std::string& body);

    // ---- state, safe to read while the server runs ----
    std::vector<Request> Requests();
    int ConnectionCount() const { return connections_.load(); }
    // Waits (at most `ms`) until the server has found no connection waiting for it over a whole
    // wait begun after this call: every connection made before the call has then been taken and
    // counted. False when the server stayed busy.
    bool WaitUntilIdle(int ms);
    bool HasFile(const std::string& name);
    std::string File(const std::string& name);
    void PutFile(const std::string& name, const std::string& bytes);
    std::vector<Ranked> Registrations();
    std::vector<Score> Scores();
    void AddScore(const Score& score);
    // The seeded opponent's RankId (registered for one and two platoons).
    std::string SeededOpponentId() const { return seededId_; }
    // Makes the next registration answer "T" and this message instead of registering.
    void SetServerMessage(const std::string& message);

  private:
    void Run();
    void Serve(int client);
    void PlayScript(int client, const Script& script);
    bool ReadRequest(int client, std::string& raw);
    std::string Answer(Request& request);
    std::string AnswerUpload(Request& request, const std::string& area);
    std::string AnswerRegistration(Request& request);
    std::string AnswerWin(Request& request);
    std::string AnswerRankList(Request& request);
    std::string AnswerScore(Request& request);
    int RankOf(const std::string& id, int32_t platoons); // under the lock

    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<int> idleWaits_{0}; // waits for a connection that ended with none
    std::thread thread_;

    std::mutex lock_;
    std::deque<Script> scripts_;
    std::vector<Request> requests_;
    std::map<std::string, std::string> files_;
    std::vector<Ranked> ranked_;
    std::map<std::string, std::pair<std::string, int32_t>> matches_; // id -> opponent, value 2
    std::vector<Score> scores_;
    std::string serverMessage_;
    std::string seededId_;
    int64_t order_ = 0;
};

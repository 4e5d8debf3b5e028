// Set-up of the online tests that run the game's exchanges: a test server the game is pointed
// at, short time limits, the English texts of the built data set, a fresh game state with a
// known transfer id, and platoon files made the way the game makes them.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "army/game_state.h"
#include "army/platoon_file.h"
#include "engine/data/buffer.h"
#include "engine/data/le7_archive.h"
#include "engine/data/text_format.h"
#include "engine/data/text_lines.h"
#include "engine/platform/net_socket.h"
#include "online/http_client.h"
#include "online/server_address.h"
#include "online/transfer_ids.h"
#include "test_server.h"

namespace onlinetest {

using Step = TestServer::Step;

constexpr uint64_t kTransferId = 0x0123456789ABCDEFull;

// The game pointed at a test server of its own, with short limits and a known transfer id.
class OnlineFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_ = GetNetTimeouts();
        SetNetTimeouts(NetTimeouts{1000, 3000});
        ASSERT_EQ(SetServerAddress(server.Address().c_str()), 0);
        SetArchiveFolder(std::string(MG_BINARY_DIR) + "/dt");
        ASSERT_EQ(LoadLanguage("DATA3\\lang_eng.lang"), 0);
        std::memset(&gameState, 0, sizeof gameState);
        SetTransferId(kTransferId);
        std::strcpy(gameState.chrTable[1].name, "Hero");
    }
    void TearDown() override {
        CloseConnection();
        SetServerAddress(nullptr);
        SetNetTimeouts(saved_);
    }

    static std::string OwnRankId() {
        char id[kTransferIdBuffer];
        MakeRankId(id);
        return id;
    }
    static std::string OwnLinkId() {
        char id[kTransferIdBuffer];
        MakeLinkId(id);
        return id;
    }
    // A language text as the game formats it.
    static std::string Text(int n, std::initializer_list<TextArg> args = {}) {
        char out[2048];
        FormatText(out, langText.Get(n), args);
        return out;
    }
    // One scripted connection that reads the request and answers with the raw bytes.
    void Answer(const std::string& raw) { server.QueueScript({{Step::ReadRequest}, {Step::Send, raw}}); }

    TestServer server;

  private:
    NetTimeouts saved_;
};

// A platoon file of one platoon (mode 0) or two (mode 1) with `soldiers` soldiers each, owned by
// `owner`, packed as the game packs them. `edit` may spoil the record before packing.
template <typename Edit> std::string MakePlatoonFile(int mode, int soldiers, const char* owner, Edit edit) {
    PlaRecord record;
    std::memset(&record, 0, sizeof record);
    std::strncpy(record.owner, owner, sizeof record.owner - 1);
    record.platoonCount = uint8_t(mode + 1);
    for (int p = 0; p <= mode; ++p) {
        record.soldiers[p] = uint8_t(soldiers);
        record.strength[p] = 100;
        for (int k = 0; k < soldiers; ++k) {
            CChr& c = record.units[kPlaSoldiersPerPlatoon * p + k];
            c.type = uint8_t(3 + k);
            c.level = 1;
            c.hp = 10;
            std::snprintf(c.name, sizeof c.name, "Rival%d", k);
        }
    }
    edit(record);
    char field[64] = {};
    std::strncpy(field, owner, 63);
    CBuffer out;
    EXPECT_GT(PackPlatoonFile(out, record, PlatoonFileType(mode), 1, field), 0);
    return std::string(reinterpret_cast<const char*>(out.data), out.size);
}
inline std::string MakePlatoonFile(int mode, int soldiers, const char* owner) {
    return MakePlatoonFile(mode, soldiers, owner, [](PlaRecord&) {});
}

// Server replies no exchange may take for an answer, each as the script of one connection
// around `body`, a body the exchange would accept in a plain 200 reply. Every one must end in
// the exchange's failure within the request limit (`lateMs` lies past it), nothing taken from it;
// only an exchange that reads nothing but the status may take a reply whose head is whole.
struct HostileReply {
    const char* name;
    TestServer::Script script;
    bool wholeSuccessHead = false; // a complete 2xx head: only the body is wrong
};
inline std::vector<HostileReply> HostileReplies(const std::string& body, int64_t lateMs) {
    const std::string ok = "HTTP/1.0 200 OK\r\n";
    const std::string length = "Content-Length: " + std::to_string(body.size());
    return {
        {"silent", {{Step::ReadRequest}, {Step::Silence, "", lateMs + 30000}}},
        {"late past the limit",
         {{Step::ReadRequest}, {Step::Pause, "", lateMs}, {Step::Send, TestServer::Reply(200, body)}}},
        {"closed without a word", {{Step::ReadRequest}, {Step::Close}}},
        {"reset before the reply", {{Step::ReadRequest}, {Step::Reset}}},
        {"reset inside the reply",
         {{Step::ReadRequest}, {Step::Send, TestServer::Reply(200, body).substr(0, 60)}, {Step::Reset}}},
        {"404 with the body", {{Step::ReadRequest}, {Step::Send, TestServer::Reply(404, body)}}},
        {"500 with the body", {{Step::ReadRequest}, {Step::Send, TestServer::Reply(500, body)}}},
        {"cut short of its length",
         {{Step::ReadRequest},
          {Step::Send, ok + "Content-Length: " + std::to_string(body.size() + 100) +
                           "\r\nContent-Type: text/plain\r\n\r\n" + body}},
         true},
        {"no status line",
         {{Step::ReadRequest}, {Step::Send, length + "\r\nContent-Type: x\r\n\r\n" + body}}},
        {"a head without end", {{Step::ReadRequest}, {Step::Send, ok + std::string(12000, 'h')}}},
    };
}

inline std::string PlatoonName(const std::string& rankId, int mode) {
    return "P" + rankId + (mode ? ".pla2" : ".pla1");
}

} // namespace onlinetest

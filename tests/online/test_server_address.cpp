/*
 * Checks the server-address parser. Each given text is set, then read back three ways: the text
 * requests carry, the bare host name and the port. Anything malformed falls back to the reserved
 * default host on port 80: no text, an empty one, port 0 or above 65535, a missing host or port, a
 * non-digit port, a path, a CR/LF pair or a user part. The test also checks that the default host
 * lies under ".invalid" and that the text copy is cut to the caller's buffer.
 */
#include <gtest/gtest.h>

#include <string>

#include "online/server_address.h"

namespace {

// One row of the table: the text handed to SetServerAddress, then the three values the accessors
// must return for it.
struct AddressCase {
    const char* given;
    const char* text; // what the requests carry
    const char* name;
    uint16_t port;
};

TEST(ServerAddress, TakesHostOrHostAndPortAndFallsBackToTheReservedDefault) {
    // Copied before the loop so the ".invalid" check at the end reads the default itself, not
    // whatever a row left behind.
    const std::string fallback = kDefaultServerHost;
    const AddressCase cases[] = {
        {"example.org", "example.org", "example.org", 80},
        {"127.0.0.1:8080", "127.0.0.1:8080", "127.0.0.1", 8080},
        {"a-b.c:65535", "a-b.c:65535", "a-b.c", 65535},
        {nullptr, kDefaultServerHost, kDefaultServerHost, 80},
        {"", kDefaultServerHost, kDefaultServerHost, 80},
        {"host:0", kDefaultServerHost, kDefaultServerHost, 80},
        {"host:65536", kDefaultServerHost, kDefaultServerHost, 80},
        {"host:", kDefaultServerHost, kDefaultServerHost, 80},
        {":80", kDefaultServerHost, kDefaultServerHost, 80},
        {"host:8x", kDefaultServerHost, kDefaultServerHost, 80},
        {"evil.org/x?y", kDefaultServerHost, kDefaultServerHost, 80},
        {"evil.org\r\nX: 1", kDefaultServerHost, kDefaultServerHost, 80},
        {"user@host", kDefaultServerHost, kDefaultServerHost, 80},
    };
    for (const AddressCase& c : cases) {
        SetServerAddress(c.given);
        char text[300], name[300];
        // The given text is streamed so a failing row names itself; a null row prints as "(null)".
        EXPECT_STREQ(ServerHostText(text, sizeof text), c.text) << (c.given ? c.given : "(null)");
        EXPECT_STREQ(ServerHostName(name, sizeof name), c.name);
        EXPECT_EQ(ServerPort(), c.port);
    }
    EXPECT_NE(fallback.find(".invalid"), std::string::npos);
    // Five bytes hold four characters and the terminator, so "abcdefgh" must come back as "abcd".
    char cut[5];
    SetServerAddress("abcdefgh");
    EXPECT_STREQ(ServerHostText(cut, sizeof cut), "abcd");
    // Leaves the address unset, as the null row does, so later tests start from the default.
    SetServerAddress(nullptr);
}

} // namespace

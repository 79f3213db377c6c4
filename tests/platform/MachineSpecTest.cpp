#include <gtest/gtest.h>

#include <string>

#include "platform/MachineSpec.h"

namespace {

struct SpecCase {
    const char* target;
    bool valid;
    const char* host;  // as looked up, for the valid ones
};

TEST(MachineSpecTest, AcceptsHostSpecificationsAndRejectsBadAddressesBeforeAnyLookup)
{
    const SpecCase cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"127.0.0.1:44321", true, "127.0.0.1"},
        {"127.0.0.1:44321,4321", true, "127.0.0.1"},
        {"pcp://10.0.0.7:44321", true, "10.0.0.7"},
        {"PCPS://server-1.example", true, "server-1.example"},
        {"[fe80::1%eth0]:44321", true, "fe80::1%eth0"},
        {"[::1]", true, "::1"},
        {"box?username=ann&method=plain", true, "box"},
        {"box@gateway:44322", true, "box"},
        {"  box  ", true, "box"},
        // Digits and dots only: an address, so a wrong one is never sent to a name server.
        {"127.0.0.256", false, ""},
        {"10.1", false, ""},
        {"127.0.0.1:0", false, ""},
        {"127.0.0.1:65536", false, ""},
        {"127.0.0.1:", false, ""},
        {"127.0.0.1:port", false, ""},
        {"127.0.0.1:44321,", false, ""},
        {"[::1", false, ""},
        {"[not-v6]:1", false, ""},
        {"[::1]x", false, ""},
        {"ftp://box", false, ""},
        {"unix:/run/pcp/pmcd.socket", false, ""},
        {"", false, ""},
        {"two words", false, ""},
        {"-leading", false, ""},
        {"a..b", false, ""},
        {"box@", false, ""},
        {"box@999.1.1.1", false, ""},
    };
    for (const SpecCase& c : cases) {
        MachineSpec parsed;
        EXPECT_EQ(ParseMachineSpec(c.target, parsed), c.valid) << c.target;
        if (c.valid) {
            EXPECT_EQ(parsed.host, c.host) << c.target;
        }
    }
}

TEST(MachineSpecTest, PasswordsAreRemovedAndEverythingElseKept)
{
    const std::pair<const char*, const char*> cases[] = {
        {"box", "box"},
        {"box?username=ann&password=s3cret&method=plain", "box?username=ann&method=plain"},
        {"box?password=s3cret", "box"},
        {"box?PASSWORD=s3cret,username=ann", "box?username=ann"},
        {"pcp://box:44321?pass=x&container=web", "pcp://box:44321?container=web"},
        {"box?username=ann&password=a=b&password=again", "box?username=ann"},
        {"box?username=ann,method=scram-sha-256", "box?username=ann,method=scram-sha-256"},
        {"box? password =x&username=ann", "box?username=ann"},
        // Only the attribute named password is a credential; a value that merely contains the
        // word is kept.
        {"box?username=password", "box?username=password"},
    };
    for (const auto& [typed, stored] : cases)
        EXPECT_EQ(WithoutCredentials(typed), stored) << typed;
}

TEST(MachineSpecTest, EmptyBoxOrThisComputersNameMeansThisMachine)
{
    EXPECT_TRUE(NamesLocalMachine("", "vm"));
    EXPECT_TRUE(NamesLocalMachine("   ", "vm"));
    EXPECT_TRUE(NamesLocalMachine("VM", "vm"));
    EXPECT_TRUE(NamesLocalMachine("\\\\vm", "vm"));
    EXPECT_FALSE(NamesLocalMachine("vm2", "vm"));
    EXPECT_FALSE(NamesLocalMachine("127.0.0.1", "vm"));
    EXPECT_FALSE(NamesLocalMachine("vm:44321", "vm"));
}

}  // namespace

/*
 * Holds typed machine names against what the rest of the program relies on: how they parse, how
 * blanks and passwords are taken out, how they are shown, and which of them mean this machine.
 * Tables of inputs and expected results are walked by a loop that streams the input into the
 * failure message, so a failing row names itself. The parsing and password tables are also put to
 * libpcp through LibpcpReading, so a row that disagrees with the library fails even where our own
 * functions meet it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>

#include "platform/MachineSpec.h"
#include "support/LibpcpHostStrings.h"

namespace {

struct SpecCase {
    const char* target;
    bool valid;
    const char* host;  // as looked up, for the valid ones
};

TEST(MachineSpecTest, AcceptsHostSpecificationsAndRejectsBadAddressesBeforeAnyLookup)
{
    // The host is what is left once scheme, brackets, port, proxy and attributes are gone:
    // "[fe80::1%eth0]:44321" gives "fe80::1%eth0" with its zone kept, and "box@gateway:44322"
    // gives "box", not the proxy behind the @.
    const SpecCase cases[] = {
        {"127.0.0.1", true, "127.0.0.1"},
        {"127.0.0.1:44321", true, "127.0.0.1"},
        {"127.0.0.1:44321,4321", true, "127.0.0.1"},
        {"pcp://10.0.0.7:44321", true, "10.0.0.7"},
        {"pcps://server-1.example", true, "server-1.example"},
        {"pcps:server-1.example", true, "server-1.example"},
        {"pcp:///box", true, "box"},
        {"[fe80::1%eth0]:44321", true, "fe80::1%eth0"},
        {"[::1]", true, "::1"},
        {"box?username=ann&method=plain", true, "box"},
        {"box@gateway:44322", true, "box"},
        // libpcp knows its schemes in lower case only, and takes blanks as part of the name.
        {"PCPS://server-1.example", false, ""},
        {"  box  ", false, ""},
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
        {"local:44321", false, ""},
        {"", false, ""},
        {":", false, ""},
        {"[", false, ""},
        {"two words", false, ""},
        {"-leading", false, ""},
        {"a..b", false, ""},
        {"box@", false, ""},
        {"box@999.1.1.1", false, ""},
        // libpcp decodes the values of the attributes it knows, and refuses a bad escape there.
        {"box?password=se%zz", false, ""},
        {"box?username=ann%2", false, ""},
        {"box?username=ann%41", true, "box"},
        {"box?other=a%zz", true, "box"},
    };
    for (const SpecCase& c : cases) {
        // A new object for each row, so a host left by the row before cannot satisfy this one.
        MachineSpec parsed;
        EXPECT_EQ(ParseMachineSpec(c.target, parsed), c.valid) << c.target;
        if (c.valid) {
            EXPECT_EQ(parsed.host, c.host) << c.target;
        }
        if (c.valid || std::string_view(c.target).find('%') != std::string_view::npos) {
            EXPECT_EQ(LibpcpReading(c.target).parsed, c.valid) << "libpcp reads it otherwise: " << c.target;
        }
    }
    // The letter is legal in a name, so the length alone can be the reason for the refusal.
    MachineSpec tooLong;
    EXPECT_FALSE(ParseMachineSpec(std::string(3000, 'a'), tooLong));
}

TEST(MachineSpecTest, BlanksAroundTheNameGoFirst)
{
    // Tabs and line ends count as blanks too. A blank inside stays, so "a b" reaches the parser
    // whole and is refused there, as "two words" is above.
    const std::pair<const char*, const char*> cases[] = {
        {" rb ", "rb"}, {"\trb:44321 \n", "rb:44321"}, {"   ", ""}, {"", ""}, {"a b", "a b"}};
    for (const auto& [typed, trimmed] : cases)
        EXPECT_EQ(TrimMachineName(typed), trimmed) << typed;
}

// Each typed string, what is stored of it, and libpcp's reading of both: the stored form must
// say to libpcp all the typed one says except the password, and hold nothing of the password.
TEST(MachineSpecTest, PasswordsAreRemovedWholeAsLibpcpReadsThem)
{
    // An & ends a value and a comma does not: in "password=se,cret,username=ann" the whole rest is
    // the password, so no user is left to keep. A slash ends the attributes, so what follows
    // "se/cret" is dropped with it.
    const std::pair<const char*, const char*> cases[] = {
        {"box", "box"},
        {"box?username=ann&password=s3cret&method=plain", "box?username=ann&method=plain"},
        {"box?password=s3cret", "box"},
        {"box?username=ann&password=se,cret&method=plain", "box?username=ann&method=plain"},
        {"box?password=se,cret,username=ann", "box"},
        {"pcp://box:44321?pass=x&container=web", "pcp://box:44321?container=web"},
        {"pcps://box@proxy:44322?pass=x&secure=enforce", "pcps://box@proxy:44322?secure=enforce"},
        {"box?username=ann&password=a=b&password=again", "box?username=ann"},
        {"box?username=ann,method=scram-sha-256", "box?username=ann,method=scram-sha-256"},
        {"box?password=very%24secret%26complex&username=max", "box?username=max"},
        {"box?password=se/cret&username=ann", "box"},
        {"box?&&password=x&&username=ann&", "box?username=ann"},
        {"box?password", "box"},
        // Not passwords to libpcp, but nothing that reads like one is kept.
        {"box?PASSWORD=s3cret&username=ann", "box?username=ann"},
        {"box?pass%77ord=s3cret&username=ann", "box?username=ann"},
        {"box? password =x&username=ann", "box?username=ann"},
        // Only the attribute named password is a credential; a value that merely contains the
        // word is kept.
        {"box?username=password", "box?username=password"},
    };
    for (const auto& [typed, stored] : cases) {
        EXPECT_EQ(WithoutCredentials(typed), stored) << typed;
        const LibpcpView before = LibpcpReading(typed);
        const LibpcpView after = LibpcpReading(stored);
        // Fatal, because the comparisons below mean nothing unless both strings were read.
        ASSERT_TRUE(before.parsed && after.parsed) << typed;
        EXPECT_EQ(after.hosts, before.hosts) << typed;
        EXPECT_FALSE(after.attributes.contains(LibpcpPasswordKey())) << typed;
        // Comparing whole maps catches an attribute lost as well as one added or changed.
        std::map<unsigned, std::string> expected = before.attributes;
        expected.erase(LibpcpPasswordKey());
        EXPECT_EQ(after.attributes, expected) << typed;
        // A password of one letter may turn up by chance: the "x" of "pass=x" is also in the host
        // "proxy", which is rightly kept.
        if (before.attributes.contains(LibpcpPasswordKey()) && before.attributes.at(LibpcpPasswordKey()).size() > 1) {
            EXPECT_EQ(std::string(stored).find(before.attributes.at(LibpcpPasswordKey())), std::string::npos) << typed;
        }
    }
}

TEST(MachineSpecTest, TellsWhetherALoginLacksItsPassword)
{
    // A password counts as given when its attribute is there, even with nothing after the equals
    // sign. The short forms "user" and "pass" count, "Username" does not, and a slash ends the
    // attributes, so the password in the last row is not seen.
    const struct {
        const char* target;
        bool hasUser;
        bool hasPassword;
        bool needsNoPassword;
    } cases[] = {
        {"box", false, false, false},
        {"box?username=ann", true, false, false},
        {"box?user=ann&pass=x", true, true, false},
        {"box?username=ann&password=", true, true, false},
        {"box?username=ann&method=gssapi", true, false, true},
        {"box?Username=ann", false, false, false},
        {"box?username=ann/&password=x", true, false, false},
    };
    for (const auto& c : cases) {
        MachineSpec parsed;
        ASSERT_TRUE(ParseMachineSpec(c.target, parsed)) << c.target;
        EXPECT_EQ(parsed.hasUser, c.hasUser) << c.target;
        EXPECT_EQ(parsed.hasPassword, c.hasPassword) << c.target;
        EXPECT_EQ(parsed.needsNoPassword, c.needsNoPassword) << c.target;
    }
}

TEST(MachineSpecTest, TheMachinesOwnNameFollowsWhenItIsAnother)
{
    // The comparison skips leading backslashes and ignores case, but the text shown keeps the name
    // as typed: "\\rb" with own name "rb" stays "\\rb".
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"rb", "remotebox", "rb (remotebox)"},
        {"\\\\10.0.0.7:44321", "remotebox", "\\\\10.0.0.7:44321 (remotebox)"},
        {"rb", "RB", "rb"},
        {"\\\\rb", "rb", "\\\\rb"},
        {"rb", "", "rb"},
    };
    for (const auto& [name, own, shown] : cases)
        EXPECT_EQ(WithHostName(name, own), shown) << name << " " << own;
}

TEST(MachineSpecTest, EmptyBoxOrThisComputersNameMeansThisMachine)
{
    EXPECT_TRUE(NamesLocalMachine("", "vm"));
    EXPECT_TRUE(NamesLocalMachine("   ", "vm"));
    EXPECT_TRUE(NamesLocalMachine("VM", "vm"));
    EXPECT_TRUE(NamesLocalMachine("\\\\vm", "vm"));
    EXPECT_FALSE(NamesLocalMachine("vm2", "vm"));
    // A loopback address or a port asks for a connection, so a collector on this same machine can
    // still be read as a remote one.
    EXPECT_FALSE(NamesLocalMachine("127.0.0.1", "vm"));
    EXPECT_FALSE(NamesLocalMachine("vm:44321", "vm"));
}

}  // namespace

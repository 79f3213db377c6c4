// Damaged settings files: whatever the file holds, every value reads as its default unless the
// file really stores it, and a store that cannot be written keeps what it had.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/TempSettings.h"
#include "support/WithoutFileOverride.h"

namespace {

using namespace colour_keys;

// Selects the reader and writer used for a key, and which junk values count as the wrong type for
// it.
enum class Kind { Integer, Colour, Text };

struct StoredKey {
    const char* section;
    const char* key;
    Kind kind;
    const char* defaultText;  // the integer in decimal, the colour text, or the text
    const char* fileKey;      // the key as the INI file spells it
};

// The order matters: kFullValues is matched to this table by index, so a key added here needs its
// value at the same place there and a line in FullFile().
const StoredKey kKeys[] = {
    {kSection, kText, Kind::Colour, kTextDefault, "Text%20Color"},
    {kSection, kBack, Kind::Colour, kBackDefault, "Back%20Color"},
    {kSection, kGrid, Kind::Colour, kGridDefault, "Grid%20Color"},
    {kSection, kActivityLo, Kind::Colour, kActivityLoDefault, "Activity%20Lo%20Color"},
    {kSection, kHungHi, Kind::Colour, kHungHiDefault, "Hung%20Hi%20Color"},
    {"Options", "Sort Type", Kind::Integer, "2", "Sort%20Type"},
    {"Options", "Sort Direction", Kind::Integer, "1", "Sort%20Direction"},
    {"Options", "Show Tasks", Kind::Integer, "1", "Show%20Tasks"},
    {"Options", "AutoClear", Kind::Integer, "0", "AutoClear"},
    {"Options", "Hide When Minimized", Kind::Integer, "0", "Hide%20When%20Minimized"},
    {"Window", "Show", Kind::Integer, "3", "Show"},
    {"Window", "Left", Kind::Integer, "0", "Left"},
    {"Mach Names", "Entries", Kind::Integer, "0", "Entries"},
    {"Mach Names", "Entry#1", Kind::Text, "", "Entry%231"},
};

// What the store gives for a key, as text, so every kind compares the same way.
std::string Read(const StoredKey& k)
{
    // The comparison is by text, so defaultText must be spelled as the conversion back gives it.
    // An integer default of "2" goes through stoi and to_string and returns as "2", while "02"
    // would never match.
    switch (k.kind) {
    case Kind::Integer:
        return std::to_string(GetProfileInt(k.section, k.key, std::stoi(k.defaultText)));
    case Kind::Colour:
        return ValueToHexText(ReadColour(k.key, k.defaultText));
    case Kind::Text:
        return GetProfileString(k.section, k.key, k.defaultText);
    }
    return {};
}

std::string Default(const StoredKey& k) { return k.defaultText; }

std::string FileText(const std::string& path)
{
    // A file that cannot be opened gives an empty string here, not an error.
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// A file holding a value other than the default for every key, each line on its own.
std::string FullFile()
{
    // Names are escaped as the file spells them: %20 is a space and %23 is '#'. Keep the integers
    // to one digit: with Left=12, a cut after the 1 would read as a value that was never stored.
    return "[Settings]\nText%20Color=00102030\nBack%20Color=00405060\nGrid%20Color=00708090\n"
           "Activity%20Lo%20Color=00A0B0C0\nHung%20Hi%20Color=00D0E0F0\n"
           "[Options]\nSort%20Type=3\nSort%20Direction=0\nShow%20Tasks=0\nAutoClear=1\n"
           "Hide%20When%20Minimized=1\n"
           "[Window]\nShow=1\nLeft=7\n"
           "[Mach%20Names]\nEntries=1\nEntry%231=buildhost\n";
}

// What Read() gives for each key of kKeys, in the same order, when the store holds FullFile().
const char* const kFullValues[] = {"00102030", "00405060", "00708090", "00A0B0C0", "00D0E0F0", "3", "0",
                                   "0",        "1",        "1",        "1",        "7",        "1", "buildhost"};

// True when at least one write succeeded. The value 5 is neither a default nor a stored value of
// any integer key, so each integer write asks for a real change; writing an equal value can
// succeed without touching the file.
bool TryWritingEveryKey()
{
    bool anyWritten = false;
    for (const StoredKey& k : kKeys) {
        // The write stands to the left of ||, so it runs for every key even after an earlier one
        // has succeeded.
        anyWritten = (k.kind == Kind::Integer ? WriteProfileInt(k.section, k.key, 5)
                                              : WriteProfileString(k.section, k.key, "00ABCDEF")) ||
                     anyWritten;
    }
    return anyWritten;
}

TEST(SettingsBadInput, GarbageReadsEveryDefault)
{
    // The first string is built with an explicit length because its leading NUL would otherwise
    // end it at once. The [window] entry holds Show=1 and the default 3 is still expected, so
    // section names must match in case too.
    const std::string garbage[] = {
        std::string("\0\xff\xfe\x01[[[\n=\n==\n\x7f\x80 Sort Type\n", 22),
        "Sort%20Type=3\nShow=1\n",  // values outside any section
        "[Option]\nSort%20Type=3\n[window]\nShow=1\n[Mach%20Name]\nEntries=1\n",  // not the sections read
        std::string(70000, '['),
        "[Options]\n" + std::string(5000, '=') + "\n",
        "\xef\xbb\xbf\r\n\r\n[\xc3\x28]\r\n\xe2\x82=\x28\r\n",
    };
    // Each input gets a store of its own. Failure messages show just the first 40 characters, as
    // one input is 70000 long.
    for (const std::string& contents : garbage) {
        TempSettings store;
        store.WriteRaw(contents);
        for (const StoredKey& k : kKeys)
            EXPECT_EQ(Read(k), Default(k)) << k.key << " in garbage " << testing::PrintToString(contents.substr(0, 40));
    }
}

TEST(SettingsBadInput, ValuesOfTheWrongTypeReadTheirDefault)
{
    // A leading number is not enough: "1.5" and "3 4" must give the default, not 1 or 3.
    // "99999999999" is all digits but does not fit in 32 bits.
    const char* const integerJunk[] = {"abc", "1.5", "0x10", "@Rect(1 2 3 4)", "1, 2", "99999999999", "", "@Invalid()",
                                       "@ByteArray(\\0\\x1)", "3 4"};
    // "00FF00" and "000000FF00" are valid hex but have six and ten digits, not eight. "0x00FF00",
    // "00GG0000" and "-0FF0000" are eight characters long, so checking the length alone would let
    // them through.
    const char* const colourJunk[] = {"white",          "00FF00",        "0x00FF00", "00GG0000",  "@Point(1 2)",
                                      "00FF0000, 1",    "000000FF00",    "",         "@ByteArray(00FF0000)x",
                                      "-0FF0000",       " 00FF0000 z"};
    for (const StoredKey& k : kKeys) {
        // Any string is a valid text value, so there is no wrong type to try.
        if (k.kind == Kind::Text)
            continue;
        // The two arrays differ in length and so in type; copying them into vectors gives both
        // branches of the conditional one type.
        const auto& junk = k.kind == Kind::Integer ? std::vector<const char*>(std::begin(integerJunk), std::end(integerJunk))
                                                   : std::vector<const char*>(std::begin(colourJunk), std::end(colourJunk));
        for (const char* value : junk) {
            TempSettings store;
            // The section must be one the lookup finds. Under any other name the key would read as
            // its default whatever the value, and the junk would go untested.
            store.WriteRaw(std::string("[") + (std::string(k.section) == "Mach Names" ? "Mach%20Names" : k.section) +
                           "]\n" + k.fileKey + "=" + value + "\n");
            EXPECT_EQ(Read(k), Default(k)) << k.key << "=" << value;
        }
    }
}

// Cut anywhere, a file gives every key either its default or the value it really stores: a
// colour cut inside its digits is no colour, and every integer here is one digit.
TEST(SettingsBadInput, TruncatedFileGivesDefaultsForWhatWasCut)
{
    const std::string full = FullFile();
    {
        // Shows first that the uncut file yields every stored value. Without this the loop below
        // would also pass if nothing were ever read.
        TempSettings store;
        store.WriteRaw(full);
        for (std::size_t i = 0; i < std::size(kKeys); ++i)
            ASSERT_EQ(Read(kKeys[i]), kFullValues[i]) << "the whole file reads back " << kKeys[i].key;
    }
    for (std::size_t cut = 0; cut < full.size(); ++cut) {
        TempSettings store;
        store.WriteRaw(full.substr(0, cut));
        for (std::size_t i = 0; i < std::size(kKeys); ++i) {
            const std::string value = Read(kKeys[i]);
            // Text has no fixed length, so a cut value is still valid: "build" from "buildhost" is
            // neither the default nor the full value. rfind(value, 0) == 0 accepts it as a prefix.
            if (value != Default(kKeys[i]) && value != kFullValues[i] &&
                !(kKeys[i].kind == Kind::Text && std::string(kFullValues[i]).rfind(value, 0) == 0))
                ADD_FAILURE() << kKeys[i].key << " reads " << value << " from the file cut at " << cut;
        }
    }
}

// Shared check for stores whose file exists but cannot be read: each test sets up the obstacle,
// then calls ExpectDefaultsAndNoWrite().
class UnreadableStore : public testing::Test {
protected:
    void ExpectDefaultsAndNoWrite()
    {
        for (const StoredKey& k : kKeys)
            EXPECT_EQ(Read(k), Default(k)) << k.key;
        EXPECT_FALSE(TryWritingEveryKey()) << "nothing can be stored in place of what is there";
    }

    TempSettings store;
};

TEST_F(UnreadableStore, FileWithoutReadPermission)
{
    store.WriteRaw(FullFile());
    ASSERT_EQ(chmod(store.FilePath().c_str(), 0), 0);
    {
        // Mode 0 does not stop a process with root's rights, so the checks run under this guard.
        // Its block ends before the mode is restored.
        const WithoutFileOverride asAnyUser;
        ExpectDefaultsAndNoWrite();
    }
    // Readable again first, since FileText() would return an empty string for a file it cannot
    // open.
    chmod(store.FilePath().c_str(), 0600);
    EXPECT_EQ(FileText(store.FilePath()), FullFile()) << "the unreadable file is left as it was";
}

TEST_F(UnreadableStore, FolderInPlaceOfTheFile)
{
    // Makes a directory at the very path of the settings file, along with any missing parents.
    std::filesystem::create_directories(store.FilePath());
    ExpectDefaultsAndNoWrite();
    EXPECT_TRUE(std::filesystem::is_directory(store.FilePath()));
}

TEST(SettingsBadInput, ReadOnlyFolderKeepsWhatWasStored)
{
    TempSettings store;
    store.WriteRaw(FullFile());
    const std::string folder = std::filesystem::path(store.FilePath()).parent_path();
    // Mode 0555 lets the folder be entered and listed, but no entry in it can be created, renamed
    // or removed. The file's own mode is unchanged, so its values must still be read.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    {
        const WithoutFileOverride asAnyUser;
        for (std::size_t i = 0; i < std::size(kKeys); ++i)
            EXPECT_EQ(Read(kKeys[i]), kFullValues[i]) << kKeys[i].key;
        EXPECT_FALSE(TryWritingEveryKey());
    }
    // Restored while the store still exists, because nothing inside the folder can be deleted
    // without write permission on it.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(FileText(store.FilePath()), FullFile());
}

}  // namespace

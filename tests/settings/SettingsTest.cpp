/*
 * Checks the settings store through its public functions and through the file behind it. The batch
 * tests count how often the file is rewritten: writes inside a CProfileBatch must be readable at
 * once but reach the file as one rewrite when the outermost batch is committed. The remaining
 * tests cover defaults from an empty store, round trips, integers that do not parse, and the
 * conversion between hex text and colour values.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "support/FileRewrites.h"
#include "support/TempSettings.h"

namespace {

// NameKey(1) gives "Entry#1"; the tests number the entries from 1.
std::string NameKey(int number)
{
    return "Entry#" + std::to_string(number);
}

class SettingsBatch : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Seeded with 1 while the tests read with a default of 2, so reading 1 shows that the
        // stored value survived and was not replaced by the fallback.
        store.WriteRaw("[Options]\nSort Type=1\n");
        // Created after the seed is written, so that write is not counted. Cutting the path at its
        // last '/' leaves the folder.
        watch = std::make_unique<FileRewrites>(store.FilePath().substr(0, store.FilePath().rfind('/')));
        // Without a working watch, a count of 0 would prove nothing.
        ASSERT_TRUE(watch->Watching());
    }

    TempSettings store;
    std::unique_ptr<FileRewrites> watch;  // on the store's folder, which the first write makes
};

TEST_F(SettingsBatch, AThousandNamesAreOneRewriteAndReadBackInOrder)
{
    {
        CProfileBatch batch;
        WriteProfileInt("Mach Names", "Entries", 1000);
        for (int i = 1; i <= 1000; ++i)
            WriteProfileString("Mach Names", NameKey(i), "host" + std::to_string(i));
        EXPECT_EQ(GetProfileString("Mach Names", NameKey(500), ""), "host500") << "the batch reads what it wrote";
        EXPECT_EQ(watch->Take(), 0) << "nothing reaches the file before the batch ends";
        EXPECT_TRUE(batch.Commit());
    }
    // 1001 values were written, yet the commit and the end of the batch together make a single
    // rewrite.
    EXPECT_EQ(watch->Take(), 1);
    const CProfileBatch reading;
    for (int i = 1; i <= 1000; ++i)
        ASSERT_EQ(GetProfileString("Mach Names", NameKey(i), ""), "host" + std::to_string(i));
    EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), 1) << "other sections stay";
}

TEST_F(SettingsBatch, OutsideABatchEachChangeIsOneRewriteAndNoChangeIsNone)
{
    struct Case {
        int sortType;
        int rewrites;
    };
    // The rows depend on their order, each starting from the value the one before left. From the
    // seeded 1, writing 3 is a change, 3 again is not, 1 is a change, and 1 again is not. Take()
    // starts a new count each time.
    const Case cases[] = {{3, 1}, {3, 0}, {1, 1}, {1, 0}};
    for (const Case& c : cases) {
        EXPECT_TRUE(WriteProfileInt("Options", "Sort Type", c.sortType));
        EXPECT_EQ(watch->Take(), c.rewrites) << c.sortType;
        EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), c.sortType);
    }
}

TEST_F(SettingsBatch, AnInnerBatchWaitsForTheOuterOne)
{
    CProfileBatch outer;
    {
        CProfileBatch inner;
        // Must differ from the seeded 1, or the outer commit would have nothing to rewrite.
        WriteProfileInt("Options", "Sort Type", 0);
        // Success here does not mean the value is in the file; the count stays 0 until the outer
        // batch commits.
        EXPECT_TRUE(inner.Commit());
    }
    EXPECT_EQ(watch->Take(), 0);
    EXPECT_TRUE(outer.Commit());
    EXPECT_EQ(watch->Take(), 1);
    // The seed spelled the key with a plain space; the rewrite stores it escaped.
    EXPECT_TRUE(store.FileContains("Sort%20Type=0"));
}

TEST_F(SettingsBatch, RemovingASectionTakesEveryKeyOfItAndNothingElse)
{
    WriteProfileString("Mach Names", NameKey(1), "left over");
    WriteProfileInt("Mach Names", "Entries", 1);
    ASSERT_TRUE(RemoveProfileSection("Mach Names"));
    // The fallbacks "none" and 0 differ from the values written above, so getting them back shows
    // the keys are gone.
    EXPECT_EQ(GetProfileString("Mach Names", NameKey(1), "none"), "none");
    EXPECT_EQ(GetProfileInt("Mach Names", "Entries", 0), 0);
    EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), 1);
    EXPECT_FALSE(store.FileContains("left over"));
}

class SettingsTest : public ::testing::Test {
protected:
    TempSettings store;
};

TEST_F(SettingsTest, EmptyStoreGivesEveryColourItsDefault)
{
    using namespace colour_keys;
    struct Case {
        const char* key;
        const char* defaultText;
        std::uint32_t expected;
    };
    const Case cases[] = {
        {kText, kTextDefault, 0x00FFFFFF},         {kBack, kBackDefault, 0x00000000},
        {kGrid, kGridDefault, 0x00808080},         {kActivityLo, kActivityLoDefault, 0x0000FFFF},
        {kActivityHi, kActivityHiDefault, 0x000000FF}, {kMemoryLo, kMemoryLoDefault, 0x00FFFF00},
        {kMemoryHi, kMemoryHiDefault, 0x00FFFFFF}, {kHungLo, kHungLoDefault, 0x00FF00FF},
        {kHungHi, kHungHiDefault, 0x00FF0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadColour(c.key, c.defaultText), c.expected) << c.key;
    EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), 2);
    EXPECT_EQ(GetProfileString("Mach Names", "Entry#1", ""), "");
}

TEST_F(SettingsTest, ValuesRoundTripThroughTheFile)
{
    ASSERT_TRUE(WriteProfileInt("Options", "Sort Type", 3));
    ASSERT_TRUE(WriteProfileInt("Window", "Left", -1200));
    // Backslashes, a space and a comma test the escaping: the text must come back whole, not split
    // at the comma or with its backslashes reduced.
    ASSERT_TRUE(WriteProfileString("Mach Names", "Entry#1", "\\\\build host, two"));
    EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), 3);
    EXPECT_EQ(GetProfileInt("Window", "Left", 0), -1200);
    EXPECT_EQ(GetProfileString("Mach Names", "Entry#1", ""), "\\\\build host, two");
    EXPECT_TRUE(store.FileContains("[Options]")) << "one group per section";
}

TEST_F(SettingsTest, StoredIntegerThatIsNotWholeReadsAsDefault)
{
    // Surrounding space is tolerated: " 0" reads as 0, not as the default 1. "fast" falls back to
    // 2.
    store.WriteRaw("[Options]\nSort Type=fast\nShow Tasks=1.5\nShow Memory= 0\n");
    EXPECT_EQ(GetProfileInt("Options", "Sort Type", 2), 2);
    EXPECT_EQ(GetProfileInt("Options", "Show Tasks", 1), 1);
    EXPECT_EQ(GetProfileInt("Options", "Show Memory", 1), 0);
}

TEST(HexTextToValueTest, ReadsStoredColourTexts)
{
    struct Case {
        const char* text;
        std::uint32_t expected;
    };
    // Case does not matter and short text is accepted, so "7" gives 7. "100000000" is one more
    // than FFFFFFFF, too large for 32 bits, and reads 0, as empty text does.
    const Case cases[] = {
        {"00FFFFFF", 0x00FFFFFF}, {"00ff0000", 0x00FF0000}, {"00FF0000", 0x00FF0000},
        {"FF000000", 0xFF000000}, {"", 0},                   {"1a2B3c4D", 0x1A2B3C4D},
        {"FFFFFFFF", 0xFFFFFFFF}, {"100000000", 0},          {"7", 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HexTextToValue(c.text), c.expected) << '"' << c.text << '"';
}

TEST(HexTextToValueTest, ArbitraryTextNeverFails)
{
    // 400 digits of F come to nearly 2 to the power 1600, while a double ends just below 2 to the
    // power 1024.
    EXPECT_EQ(HexTextToValue(std::string(400, 'F')), 0u) << "beyond a double's range reads 0";
    EXPECT_EQ(HexTextToValue(ValueToHexText(0x00C0FFEE)), 0x00C0FFEEu);
    EXPECT_EQ(ValueToHexText(0x00FFFFFF), "00FFFFFF");
}

}  // namespace

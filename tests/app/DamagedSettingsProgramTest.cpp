// The whole program on a damaged settings store: it starts and refreshes whatever the file
// holds, every damaged value reads as its default, and a store it cannot write keeps what it had.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>

#include "app/AutoComplete.h"
#include "app/ProgramTesting.h"
#include "display/QuillonView.h"
#include "support/WithoutFileOverride.h"

namespace {

std::string FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    return all.str();
}

// Values other than the defaults for the options the lists, the view and the frame read.
const char kStoredFile[] =
    "[Settings]\nText%20Color=00102030\n"
    "[Options]\nSort%20Type=3\nSort%20Direction=0\nShow%20Tasks=0\nHi%20Watermark=0\nAutoClear=1\n"
    "[Window]\nShow=1\nLeft=10\nTop=20\nRight=610\nBottom=420\n"
    "[Mach%20Names]\nEntries=1\nEntry%231=buildhost\n";

class DamagedStore : public ProgramTest {
protected:
    // Starts the program, lets it refresh, and checks it shows the machine's processes.
    void StartAndRefresh()
    {
        ASSERT_TRUE(Start());
        ASSERT_NE(Frame(), nullptr);
        CQuillonView* view = Frame()->GetView();
        ASSERT_NE(view, nullptr);
        view->OnTimer();
        EXPECT_GT(view->GetProcessList().GetCount(), 1) << "the machine's processes are shown";
    }

    // What the program read, against the defaults of the settings table.
    void ExpectDefaults()
    {
        CQuillonView* view = Frame()->GetView();
        const CProcessList& list = view->GetProcessList();
        EXPECT_EQ(list.GetSortType(), 2);
        EXPECT_EQ(list.GetSortDirection(), 1);
        EXPECT_TRUE(list.GetShowTasks());
        EXPECT_TRUE(list.GetHiWatermark());
        EXPECT_FALSE(view->GetAutoClear());
        EXPECT_EQ(list.GetColour(kTextColour), 0x00FFFFFFu);
        EXPECT_TRUE(Frame()->isMaximized()) << "the first-run placement";
    }
};

TEST_F(DamagedStore, GarbageWrongTypesAndCutFilesStartWithTheDefaults)
{
    const std::string files[] = {
        std::string("\0\xff\xfe\x01[[[\n=\n==\n\x7f\x80 Sort Type\n", 22),
        "[Settings]\nText%20Color=white\n[Options]\nSort%20Type=abc\nSort%20Direction=@Rect(1 2 3 4)\n"
        "Show%20Tasks=1.5\nHi%20Watermark=\nAutoClear=yes\n[Window]\nShow=max\nLeft=@Point(1 2)\n",
        std::string(kStoredFile).substr(0, 9) + "Text%20Color=0010\n[Options]\nSort%20Ty",
    };
    for (const std::string& contents : files) {
        settings.WriteRaw(contents);
        StartAndRefresh();
        ExpectDefaults();
        Close();
        AfxGetApp()->ExitInstance();
        EXPECT_NE(FileText(settings.FilePath()).find("Sort%20Type=2"), std::string::npos)
            << "closing stores the defaults it read";
    }
}

// Integers of the right type, but past anything the program writes.
TEST_F(DamagedStore, ExtremeNumbersStillStart)
{
    settings.WriteRaw("[Options]\nSort%20Type=2147483647\nSort%20Direction=-2147483648\n"
                      "[Window]\nShow=-2147483648\nLeft=2147483647\nTop=2147483647\n"
                      "Right=-2147483648\nBottom=-2147483648\n"
                      "[Mach%20Names]\nEntries=2147483647\nEntry%231=buildhost\n");
    StartAndRefresh();
    const CAutoComplete* box = Frame()->GetMachineBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetLBText(0), "buildhost");
    EXPECT_LE(box->count(), kMaxStoredMachineNames + 1) << "a count past the stored names is damage";
}

TEST_F(DamagedStore, UnreadableFileStartsWithTheDefaultsAndStaysAsItWas)
{
    settings.WriteRaw(kStoredFile);
    ASSERT_EQ(chmod(settings.FilePath().c_str(), 0), 0);
    {
        const WithoutFileOverride asAnyUser;
        StartAndRefresh();
        ExpectDefaults();
        Close();
        AfxGetApp()->ExitInstance();
    }
    chmod(settings.FilePath().c_str(), 0600);
    EXPECT_EQ(FileText(settings.FilePath()), kStoredFile);
}

TEST_F(DamagedStore, ReadOnlyFolderRunsWithWhatWasStoredAndKeepsIt)
{
    settings.WriteRaw(kStoredFile);
    const std::string folder = std::filesystem::path(settings.FilePath()).parent_path();
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    {
        const WithoutFileOverride asAnyUser;
        StartAndRefresh();
        const CProcessList& list = Frame()->GetView()->GetProcessList();
        EXPECT_EQ(list.GetSortType(), 3) << "what was stored is read";
        EXPECT_FALSE(list.GetShowTasks());
        EXPECT_EQ(list.GetColour(kTextColour), 0x00102030u);
        // A changed option cannot be stored: closing must leave the file alone.
        Frame()->GetView()->GetProcessList().SetSortType(1);
        Close();
        AfxGetApp()->ExitInstance();
    }
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(FileText(settings.FilePath()), kStoredFile);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1)
        << "no file left beside it";
}

}  // namespace

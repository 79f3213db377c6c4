/*
 * These tests open the process properties sheet through the real command and compare what it shows
 * with what the process operations report. A callback queued before the sheet opens copies its
 * contents into a plain record and closes it, so the checks run on values after the modal loop has
 * ended. Helper child processes supply live, ended and foreign targets, while list entries supply
 * the name, icon and times. The last tests leave the sheet out and feed hand-built arrays straight
 * to the function that fills the module list.
 */
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <unistd.h>

#include "dialogs/DialogTesting.h"
#include "dialogs/PropertiesDlg.h"
#include "dialogs/PropertySheet.h"
#include "model/ListEntry.h"
#include "model/ProcessOps.h"
#include "platform/Process.h"
#include "res/Images.h"
#include "support/ChildProcess.h"

using namespace dialog_testing;

namespace {

// The text labels that are read back by identifier. The icon label, 1022, holds a pixmap and is
// read separately.
constexpr int kTextControls[] = {1013, 1017, 1018, 1019, 1020, 1021};

// What the sheet showed while it was open.
struct Shown {
    int result = 0;
    QString caption;
    QString tab;
    // Stays empty if the sheet or its page was not found, so a test's `at` then throws instead of
    // comparing with a blank text.
    std::map<int, std::string> texts;  // by control identifier
    QImage icon;
    QStringList headings;
    int columnWidth = 0;
    std::vector<std::string> rows;
    std::vector<QImage> rowImages;
};

// Asks the process operations directly, without the page, which gives the tests an independent
// list to compare the rows and their order with.
std::vector<std::string> ModulesOf(DWORD pid)
{
    VARIANT modules;
    VariantInit(&modules);
    SHORT success = 0;
    ProcessOps().GetModules(pid, &modules, &success);
    std::vector<std::string> paths;
    // Starting at -1 makes the loop below run zero times if no upper bound is written.
    LONG high = -1;
    SafeArrayGetUBound(modules.parray, 1, &high);
    // The bound is the last valid index, not a count, hence `<=`.
    for (LONG i = 0; success && i <= high; ++i) {
        VARIANT element;
        SafeArrayGetElement(modules.parray, &i, &element);
        // The string carries plain bytes rather than wide characters, so it is read through a char
        // pointer up to its terminating zero.
        if (element.vt == VT_BSTR)
            paths.emplace_back(reinterpret_cast<const char*>(element.bstrVal));
        // SafeArrayGetElement hands out a copy, which has to be released here; clearing the whole
        // array later does not release it.
        VariantClear(&element);
    }
    VariantClear(&modules);
    return paths;
}

// Must run while the sheet is open. Everything is copied out as values, so the record holds no
// pointer to a widget.
void Note(Shown& shown, CPropertySheet& sheet, CPropertiesDlg& page)
{
    shown.caption = sheet.windowTitle();
    shown.tab = sheet.findChild<QTabWidget*>()->tabText(0);
    for (int id : kTextControls)
        shown.texts[id] = page.Control(id)->text().toStdString();
    shown.icon = page.Control(1022)->pixmap().toImage();
    QTreeWidget* list = page.ModuleList();
    for (int column = 0; column < list->columnCount(); ++column)
        shown.headings << list->headerItem()->text(column);
    shown.columnWidth = list->columnWidth(0);
    for (int row = 0; row < list->topLevelItemCount(); ++row) {
        shown.rows.push_back(list->topLevelItem(row)->text(0).toStdString());
        // Asked for at 12 by 12, the size of the chip bitmap, so that pixels can be compared one
        // to one without scaling.
        shown.rowImages.push_back(list->topLevelItem(row)->icon(0).pixmap(12, 12).toImage());
    }
}

// Runs the properties command on the entry and notes the sheet before leaving it with Cancel.
Shown ShowProperties(CListEntry& entry)
{
    Shown shown;
    // Queued before RunProperties, which does not return until the sheet is closed; the timer
    // fires inside that modal loop. Capturing the local by reference works because the action runs
    // before this function returns.
    WhenModal([&shown](QWidget* modal) {
        auto* sheet = qobject_cast<CPropertySheet*>(modal);
        auto* page = sheet ? qobject_cast<CPropertiesDlg*>(sheet->GetActivePage()) : nullptr;
        if (page)
            Note(shown, *sheet, *page);
        // Closes the dialog even when it was not the expected sheet, as otherwise the modal loop
        // would keep the test waiting.
        modal->close();
    });
    shown.result = RunProperties(entry, nullptr);
    return shown;
}

// Puts a ProcessOps of its own in place as the current one for the length of a test, and puts the
// previous one back afterwards.
class PropertiesDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previous = GetProcessOps();
        SetProcessOps(&ops);
    }
    // The previous operations go back before the member `ops` is destroyed, so the global pointer
    // does not outlive its object. Deletions posted by the closed sheets are then carried out, so
    // none carry over into the next test.
    void TearDown() override
    {
        SetProcessOps(m_previous);
        FlushDeletes();
    }

    ProcessOps ops;

private:
    ProcessOps* m_previous = nullptr;
};

TEST_F(PropertiesDlgTest, ShowsARunningChildWithItsModulesInOrder)
{
    ChildProcess child("child");
    // The child's line shows that its own program is running, so its path and modules can be read
    // from here on.
    ASSERT_EQ(child.ReadLine(), "ready");
    const DWORD pid = static_cast<DWORD>(child.Pid());
    CListEntry entry(nullptr, "vt_helper_child", pid, ChildProcess::HelperPath("child"));
    entry.SetIcon(LoadResourceIcon(IDI_PROCESS, 32));

    const Shown shown = ShowProperties(entry);
    EXPECT_EQ(shown.result, IDCANCEL) << "nothing to commit either way";
    EXPECT_EQ(shown.caption, "General");
    EXPECT_EQ(shown.tab, "Properties");
    EXPECT_EQ(shown.texts.at(1019), "vt_helper_child");
    EXPECT_EQ(shown.texts.at(1017), std::to_string(pid));
    EXPECT_EQ(shown.texts.at(1018), ChildProcess::HelperPath("child"));
    EXPECT_EQ(shown.texts.at(1020), "Normal");
    EXPECT_EQ(shown.texts.at(1013), "0.00:00:00");
    // Images of different formats do not compare equal, so the entry's icon is first converted to
    // the format of the one shown.
    EXPECT_EQ(shown.icon, IconImage(entry.GetIcon()).convertToFormat(shown.icon.format()));

    const std::string memory = shown.texts.at(1021);
    ASSERT_GE(memory.size(), 3u);
    EXPECT_EQ(memory.substr(memory.size() - 2), "Kb");
    // The conversion stops at the first character that is not a digit, so the unit at the end does
    // no harm.
    const long long kilobytes = std::stoll(memory);
    EXPECT_GT(kilobytes, 0);
    // The page and this line read the working set at different moments, so a difference of up to
    // 1024 Kb is accepted.
    EXPECT_NEAR(kilobytes, static_cast<long long>(ops.GetWorkingSet(pid) >> 10), 1024) << "an idle child's";

    EXPECT_EQ(shown.headings, QStringList{"Module"});
    EXPECT_EQ(shown.columnWidth, 300);
    ASSERT_FALSE(shown.rows.empty());
    EXPECT_EQ(shown.rows, ModulesOf(pid));
    EXPECT_EQ(shown.rows.front(), ChildProcess::HelperPath("child")) << "the executable first";
    bool libc = false;
    for (const std::string& row : shown.rows)
        libc = libc || row.find("/libc.so") != std::string::npos;
    EXPECT_TRUE(libc);
}

// The chip on every row: its magenta background transparent, its drawing kept.
TEST_F(PropertiesDlgTest, EveryRowShowsTheModuleChip)
{
    // The test's own process is at hand without a helper and has more than one module, which the
    // size check below relies on.
    CListEntry entry(nullptr, "self", static_cast<DWORD>(getpid()), "");
    const Shown shown = ShowProperties(entry);
    const QImage chip = LoadBitmapResource(IDB_MODULE_CHIP);
    ASSERT_EQ(chip.size(), QSize(12, 12));
    ASSERT_GT(shown.rowImages.size(), 1u);
    for (const QImage& image : shown.rowImages) {
        ASSERT_EQ(image.size(), QSize(12, 12));
        int transparent = 0;
        for (int y = 0; y < 12; ++y) {
            for (int x = 0; x < 12; ++x) {
                const bool magenta = chip.pixelColor(x, y) == QColor(255, 0, 255);
                EXPECT_EQ(image.pixelColor(x, y).alpha() == 0, magenta) << x << "," << y;
                transparent += magenta;
                if (!magenta) {
                    EXPECT_EQ(image.pixelColor(x, y).rgb(), chip.pixelColor(x, y).rgb()) << x << "," << y;
                }
            }
        }
        EXPECT_GT(transparent, 0) << "the chip has a background";
        // 144 is 12 times 12. A count strictly between 0 and 144 means that both the background
        // and the drawing were compared.
        EXPECT_LT(transparent, 144);
    }
}

TEST_F(PropertiesDlgTest, AProcessThatCannotBeOpenedShowsThePlaceholders)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const DWORD vanished = static_cast<DWORD>(child.Pid());
    // The number was taken while the child ran; after the stop it no longer names a running
    // process.
    child.Stop();
    struct Case {
        const char* what;
        DWORD pid;
        const char* label;
    } cases[] = {{"the idle process", 0, CListEntry::kFreeResourcesLabel}, {"a process that ended", vanished, "gone"}};
    for (const Case& c : cases) {
        CListEntry entry(nullptr, c.label, c.pid, "");
        entry.SetIcon(LoadResourceIcon(IDI_PROCESS, 32));
        entry.SetStartTime(10'000'000);
        // Times count 10,000,000 units to the second: a start at second 1 and a reading at second
        // 62 give 61 seconds, shown as 0.00:01:01. The duration comes from the entry, so it
        // appears although the process cannot be opened.
        entry.TakeReading(0, 0, 62 * 10'000'000LL);
        const Shown shown = ShowProperties(entry);
        EXPECT_EQ(shown.texts.at(1019), c.label) << c.what;
        EXPECT_EQ(shown.texts.at(1017), std::to_string(c.pid)) << c.what;
        EXPECT_EQ(shown.texts.at(1013), "0.00:01:01") << c.what;
        EXPECT_FALSE(shown.icon.isNull()) << c.what << ": the icon comes from the row";
        EXPECT_EQ(shown.texts.at(1018), "") << c.what;
        EXPECT_EQ(shown.texts.at(1020), "Unknown") << c.what;
        EXPECT_EQ(shown.texts.at(1021), "0Kb") << c.what;
        EXPECT_EQ(shown.rows, std::vector<std::string>{"Module List Unavailable"}) << c.what;
        EXPECT_EQ(shown.rowImages.size(), 1u) << c.what << ": the placeholder row has the chip too";
    }
}

// Seen by another user, a process keeps its memory and modules to itself; its priority class is
// open to everyone on this system.
TEST_F(PropertiesDlgTest, AnotherUsersProcessShowsThePlaceholders)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to show the page as another user";
    ChildProcess target("child");
    ASSERT_EQ(target.ReadLine(), "ready");
    // The page has to run in a separate process under the other user, since this one remains root
    // and could read the target's memory and modules.
    ChildProcess page("properties_page", {std::to_string(target.Pid())}, 65534, 65534);
    if (page.StartError() != 0)
        GTEST_SKIP() << "a helper cannot run as nobody here: " << std::strerror(page.StartError());
    std::map<std::string, std::vector<std::string>> shown;
    // Reads until the helper has no more lines. Each is split at its first equals sign, so a value
    // may contain further ones, and a repeated key such as `module` collects its values in order.
    while (const std::optional<std::string> line = page.ReadLine()) {
        const std::size_t equals = line->find('=');
        if (equals != std::string::npos)
            shown[line->substr(0, equals)].push_back(line->substr(equals + 1));
    }
    ASSERT_EQ(shown["active"], std::vector<std::string>{"1"}) << "the page ran";
    EXPECT_EQ(shown["1017"], std::vector<std::string>{std::to_string(target.Pid())});
    EXPECT_EQ(shown["1018"], std::vector<std::string>{""});
    EXPECT_EQ(shown["1021"], std::vector<std::string>{"0Kb"});
    EXPECT_EQ(shown["module"], std::vector<std::string>{"Module List Unavailable"});
    EXPECT_EQ(shown["1020"], std::vector<std::string>{"Normal"});
}

// One child goes through the classes in turn, so the order of the table matters: the steps without
// root only go down, from normal to below normal to idle, and those that raise the priority come
// last.
TEST_F(PropertiesDlgTest, PriorityClassesInWords)
{
    ChildProcess child("child");
    ASSERT_EQ(child.ReadLine(), "ready");
    const DWORD pid = static_cast<DWORD>(child.Pid());
    const bool root = geteuid() == 0;
    struct Case {
        DWORD priorityClass;
        const char* text;
        bool needsRoot;  // raising a process's priority
    } cases[] = {{NORMAL_PRIORITY_CLASS, "Normal", false},       {BELOW_NORMAL_PRIORITY_CLASS, "Unknown", false},
                 {IDLE_PRIORITY_CLASS, "Idle", false},           {ABOVE_NORMAL_PRIORITY_CLASS, "Unknown", true},
                 {HIGH_PRIORITY_CLASS, "High", true},            {REALTIME_PRIORITY_CLASS, "Realtime", true}};
    for (const Case& c : cases) {
        if (c.needsRoot && !root)
            continue;
        if (c.priorityClass != NORMAL_PRIORITY_CLASS) {
            ASSERT_TRUE(ops.SetPriority(pid, c.priorityClass)) << c.priorityClass;
        }
        // Read back first, so that a wrong text below is the fault of the wording and not of a
        // class that was never set.
        ASSERT_EQ(ops.GetPriority(pid), static_cast<long>(c.priorityClass));
        CListEntry entry(nullptr, "vt_helper_child", pid, "");
        EXPECT_EQ(ShowProperties(entry).texts.at(1020), c.text) << c.priorityClass;
    }
    // The values -1 and 0 match no priority class and must fall through to the same word.
    for (long failure : {-1L, 0L})
        EXPECT_EQ(PriorityClassText(failure), "Unknown") << failure;
}

// Division by 1024 rounds down: 1023 bytes give 0Kb and 1048575 give 1023Kb. The last case,
// 5368709120 bytes, does not fit in 32 bits and gives 5242880Kb.
TEST(PropertiesTexts, WorkingSetInWholeKilobytes)
{
    struct Case {
        ULONGLONG bytes;
        const char* text;
    } cases[] = {{0, "0Kb"},         {1023, "0Kb"},       {1024, "1Kb"}, {1048575, "1023Kb"},
                 {1048576, "1024Kb"}, {5ull << 30, "5242880Kb"}};
    for (const Case& c : cases)
        EXPECT_EQ(WorkingSetText(c.bytes), c.text) << c.bytes;
}

// 93784 seconds are 86400 + 2 * 3600 + 3 * 60 + 4, shown as 1.02:03:04. Days are not padded;
// hours, minutes and seconds take two digits.
TEST_F(PropertiesDlgTest, DurationAsDaysHoursMinutesSeconds)
{
    struct Case {
        long long seconds;
        const char* text;
    } cases[] = {{59, "0.00:00:59"}, {93784, "1.02:03:04"}, {12 * 86400 + 3599, "12.00:59:59"}};
    for (const Case& c : cases) {
        CListEntry entry(nullptr, "self", static_cast<DWORD>(getpid()), "");
        constexpr LONGLONG kSecondUnits = 10'000'000;
        entry.SetStartTime(5 * kSecondUnits);
        // Start and reading are both moved by five seconds, so the text is right only if the start
        // is subtracted.
        entry.TakeReading(0, 0, (5 + c.seconds) * kSecondUnits);
        ASSERT_EQ(entry.GetDuration().GetTotalSeconds(), c.seconds);
        EXPECT_EQ(ShowProperties(entry).texts.at(1013), c.text) << c.seconds;
    }
}

// A module array as the process operations hand it out, built by hand for the elements a live
// process never has.
class ModuleArray {
public:
    // The array takes the elements over as they are, without copying them.
    explicit ModuleArray(const std::vector<VARIANT>& elements)
        : m_array(SafeArrayCreateVector(VT_VARIANT, 0, static_cast<ULONG>(elements.size())))
    {
        void* data = nullptr;
        SafeArrayAccessData(m_array, &data);
        // A bytewise copy moves strings and nested arrays into the array without duplicating them.
        // From then on the array owns them, and the caller must not clear the originals.
        std::memcpy(data, elements.data(), elements.size() * sizeof(VARIANT));
        SafeArrayUnaccessData(m_array);
    }
    // Destroying the array also clears its elements, which releases the strings made by Path.
    ~ModuleArray() { SafeArrayDestroy(m_array); }
    SAFEARRAY* get() const { return m_array; }

    static VARIANT Path(const char* text)
    {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        // The length is given in bytes, so the text is stored as it is, in the form in which
        // ModulesOf reads module paths.
        v.bstrVal = SysAllocStringByteLen(text, static_cast<UINT>(std::strlen(text)));
        return v;
    }
    static VARIANT Empty()
    {
        VARIANT v;
        VariantInit(&v);
        return v;
    }
    static VARIANT Error()
    {
        VARIANT v = Empty();
        v.vt = VT_ERROR;
        v.scode = E_OUTOFMEMORY;
        return v;
    }
    // An element whose copy cannot be made: an array of a type no array can be made of.
    static VARIANT Unreadable()
    {
        VARIANT v = Empty();
        v.vt = VT_ARRAY | VT_VARIANT;
        v.parray = SafeArrayCreateVector(VT_UI1, 0, 0);
        // The type is changed after creation because the array has to exist before it can be made
        // impossible to copy.
        v.parray->vt = VT_EMPTY;
        return v;
    }

private:
    SAFEARRAY* m_array;
};

std::vector<std::string> Rows(const QTreeWidget& list)
{
    std::vector<std::string> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row)
        rows.push_back(list.topLevelItem(row)->text(0).toStdString());
    return rows;
}

// Five elements give three rows. Empty and error elements are passed over and do not count as
// failure, so the result is still true.
TEST(ModuleRows, StringsInOrderOtherElementsSkipped)
{
    const ModuleArray modules({ModuleArray::Path("/bin/x"), ModuleArray::Empty(), ModuleArray::Path("/lib/a.so"),
                               ModuleArray::Error(), ModuleArray::Path("/lib/b.so")});
    QTreeWidget list;
    EXPECT_TRUE(InsertModuleRows(list, modules.get()));
    EXPECT_EQ(Rows(list), (std::vector<std::string>{"/bin/x", "/lib/a.so", "/lib/b.so"}));
}

// Unlike a skipped element, one that cannot be fetched stops the walk: the result is false and
// `/lib/a.so`, which follows it, gets no row.
TEST(ModuleRows, AnUnreadableElementEndsTheWalk)
{
    const ModuleArray modules({ModuleArray::Path("/bin/x"), ModuleArray::Unreadable(), ModuleArray::Path("/lib/a.so")});
    QTreeWidget list;
    EXPECT_FALSE(InsertModuleRows(list, modules.get()));
    EXPECT_EQ(Rows(list), std::vector<std::string>{"/bin/x"}) << "the rows before it stay";
}

}  // namespace

/*
 * Drives the colour settings page through its widgets and checks the outcome in the profile store.
 * A test prepares a temporary store, shows the page in a sheet, opens a colour button's popup with
 * a click and moves in it with keys, then compares the buttons' fill and caption colours or the
 * stored text. Choices stay on the page until OK writes nine colours; Cancel writes none. A test
 * that needs stored colours writes them before it builds the page, because the page shows what it
 * finds there. The last test runs the whole command modally and checks when the sink is told.
 */
#include <string>
#include <vector>

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

#include "settings/Settings.h"
#include "dialogs/ColorsDlg.h"
#include "dialogs/ColourPicker.h"
#include "dialogs/ColourSink.h"
#include "dialogs/DialogTesting.h"
#include "dialogs/PropertySheet.h"
#include "support/TempSettings.h"

using namespace dialog_testing;

namespace {

// Fallback for a key that is not in the store. It is no colour text, so a missing entry cannot be
// mistaken for a stored one.
constexpr const char* kAbsent = "absent";

// One row of expected store contents: a profile key and the eight hex digits that must stand under
// it.
struct StoredColour {
    const char* key;
    const char* text;
};

// Keys from the top of the popup: Left is "Automatic", each Down one row further.
const std::vector<int> kRed = {Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down};  // cell 16
// Cell 0 is the first cell below "Automatic" and is black.
const std::vector<int> kBlack = {Qt::Key_Left, Qt::Key_Down};                             // cell 0
const std::vector<int> kAutomatic = {Qt::Key_Left};

class ColorsDlgTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        // A test that stopped half way can leave its popup open, and the next test would then find
        // it as the active one. Deleting null does nothing, so no check is needed.
        delete ActivePopup();
        FlushDeletes();
    }

    // Opens the picker's popup, moves with the keys and chooses with Enter.
    static void Choose(CColourPicker* picker, const std::vector<int>& keys)
    {
        Click(picker, picker->rect().center());
        CColourPopup* popup = ActivePopup();
        // A failed ASSERT leaves only this helper and not the calling test. It also requires the
        // helper to return void.
        ASSERT_NE(popup, nullptr);
        for (int key : keys)
            Key(popup, key);
        // Return ends the popup, which then deletes itself, so the pointer must not be used after
        // this.
        Key(popup, Qt::Key_Return);
    }

    static std::string Stored(const char* key) { return GetProfileString(colour_keys::kSection, key, kAbsent); }

    TempSettings store;
};

// A sheet with the colour page, shown as the colours command shows it.
struct ShownPage {
    // The members declared below are already built when this body runs. The page goes in before
    // show() so that the sheet comes up with it laid out.
    ShownPage()
    {
        sheet.AddPage(&page);
        sheet.show();
    }
    void Press(QDialogButtonBox::StandardButton which)
    {
        sheet.findChild<QDialogButtonBox*>()->button(which)->click();
    }
    // Declared before page and so destroyed after it. A Qt parent deletes the children it still
    // has, which must never happen to page, as it is a member and not a heap object.
    CPropertySheet sheet{"Settings", nullptr, 0};
    CColorsDlg page;
};

TEST_F(ColorsDlgTest, HasTheTemplateTextsInTabOrder)
{
    ShownPage shown;
    EXPECT_EQ(shown.sheet.findChild<QTabWidget*>()->tabText(0), "Color Settings");
    QStringList groups;
    // findChildren returns widgets in child order, so the comparison fixes the order of the groups
    // as well as their titles.
    for (const QGroupBox* group : shown.page.findChildren<QGroupBox*>())
        groups << group->title();
    EXPECT_EQ(groups, (QStringList{"Process Colors", "Screen Colors"}));
    QStringList labels;
    for (const QLabel* label : shown.page.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, (QStringList{"Activity", "Memory", "Not Resonding"}));

    std::vector<std::pair<int, QString>> order;
    QWidget* widget = shown.page.Picker(1018);
    // The focus chain is a ring, so the walk ends when it is back at its start. The condition
    // stands at the end because the start has to be recorded first, and the limit of 20 stops a
    // walk that keeps passing pickers without meeting 1018 again.
    do {
        if (auto* picker = qobject_cast<CColourPicker*>(widget))
            order.emplace_back(picker->ControlId(), picker->text());
        widget = widget->nextInFocusChain();
    } while (widget != shown.page.Picker(1018) && order.size() < 20);
    // The ids do not simply rise along the chain: 1025 and 1026 come after 1021 and before 1022.
    EXPECT_EQ(order, (std::vector<std::pair<int, QString>>{{1018, "Low"},
                                                           {1019, "High"},
                                                           {1020, "Low"},
                                                           {1021, "High"},
                                                           {1025, "Low"},
                                                           {1026, "High"},
                                                           {1022, "Text"},
                                                           {1023, "Bkgnd"},
                                                           {1024, "Grid"}}));
}

TEST_F(ColorsDlgTest, ArrangesTheButtonsInTheTemplateGrid)
{
    ShownPage shown;
    // Positions are mapped to the page, because pos() counts from the direct parent and would not
    // compare across different parents.
    const auto at = [&](int id) { return shown.page.Picker(id)->mapTo(&shown.page, QPoint(0, 0)); };
    EXPECT_EQ(at(1018).y(), at(1019).y());
    EXPECT_LT(at(1018).x(), at(1019).x());
    // From top to bottom the rows start with 1018, 1020, 1025 and 1022. Only the order is checked,
    // so font and style may change the distances.
    EXPECT_LT(at(1018).y(), at(1020).y());
    EXPECT_LT(at(1020).y(), at(1025).y());
    EXPECT_LT(at(1025).y(), at(1022).y());
    EXPECT_EQ(at(1022).y(), at(1024).y());
    EXPECT_LT(at(1022).x(), at(1023).x());
    EXPECT_EQ(at(1023).x(), at(1018).x()) << "Bkgnd under Low";
    EXPECT_EQ(at(1024).x(), at(1019).x()) << "Grid under High";
}

TEST_F(ColorsDlgTest, EmptyStoreShowsTheDefaults)
{
    ShownPage shown;
    // The Text and Bkgnd samples are checked on both colours, since each shows the text colour as
    // its caption on the background colour as its fill.
    const auto fill = [&](int id) { return shown.page.Picker(id)->GetFillColour(); };
    const auto caption = [&](int id) { return shown.page.Picker(id)->GetCaptionColour(); };
    EXPECT_EQ(caption(1022), RGB(255, 255, 255));
    EXPECT_EQ(fill(1022), RGB(0, 0, 0));
    EXPECT_EQ(caption(1023), RGB(255, 255, 255));
    EXPECT_EQ(fill(1023), RGB(0, 0, 0));
    EXPECT_EQ(fill(1024), RGB(128, 128, 128));
    EXPECT_EQ(fill(1018), RGB(255, 255, 0));
    EXPECT_EQ(fill(1019), RGB(255, 0, 0));
    EXPECT_EQ(fill(1020), RGB(0, 255, 255));
    EXPECT_EQ(fill(1021), RGB(255, 255, 255));
    EXPECT_EQ(fill(1025), RGB(255, 0, 255));
    EXPECT_EQ(fill(1026), RGB(0, 0, 255));
    EXPECT_EQ(Stored(colour_keys::kText), kAbsent) << "showing the page stores nothing";
}

TEST_F(ColorsDlgTest, OkStoresAllNineColoursAsText)
{
    // Key names carry their spaces as %20 in the raw text. The second value is in lower case on
    // purpose: it must come back as 00ABCDEF after OK.
    store.WriteRaw("[Settings]\nActivity%20Hi%20Color=00123456\nHung%20Lo%20Color=00abcdef\n");
    ShownPage shown;
    ASSERT_EQ(shown.page.Picker(1019)->GetFillColour(), 0x00123456u) << "shows what is stored";
    ASSERT_EQ(shown.page.Picker(1025)->GetFillColour(), 0x00ABCDEFu);
    Choose(shown.page.Picker(1019), kRed);
    Choose(shown.page.Picker(1020), kBlack);
    EXPECT_EQ(Stored(colour_keys::kActivityHi), "00123456") << "nothing is stored before OK";
    shown.Press(QDialogButtonBox::Ok);

    // The digits read 00BBGGRR, so the default yellow RGB(255, 255, 0) is 0000FFFF and the chosen
    // red is 000000FF. The list mixes the two choices above, one stored colour left alone and six
    // defaults, because OK writes them all.
    const StoredColour expected[] = {
        {colour_keys::kText, "00FFFFFF"},       {colour_keys::kBack, "00000000"},
        {colour_keys::kGrid, "00808080"},       {colour_keys::kActivityLo, "0000FFFF"},
        {colour_keys::kActivityHi, "000000FF"}, {colour_keys::kMemoryLo, "00000000"},
        {colour_keys::kMemoryHi, "00FFFFFF"},   {colour_keys::kHungLo, "00ABCDEF"},
        {colour_keys::kHungHi, "00FF0000"},
    };
    for (const StoredColour& colour : expected)
        EXPECT_EQ(Stored(colour.key), colour.text) << colour.key;
}

TEST_F(ColorsDlgTest, CancelStoresNothing)
{
    store.WriteRaw("[Settings]\nActivity%20Hi%20Color=00123456\n");
    {
        // The inner scope destroys page and sheet before the store is read, so a write during
        // their destruction would be noticed too.
        ShownPage shown;
        Choose(shown.page.Picker(1019), kRed);
        Choose(shown.page.Picker(1022), kBlack);
        shown.Press(QDialogButtonBox::Cancel);
    }
    EXPECT_EQ(Stored(colour_keys::kActivityHi), "00123456");
    for (const char* key : {colour_keys::kText, colour_keys::kBack, colour_keys::kGrid, colour_keys::kActivityLo,
                            colour_keys::kMemoryLo, colour_keys::kMemoryHi, colour_keys::kHungLo,
                            colour_keys::kHungHi})
        EXPECT_EQ(Stored(key), kAbsent) << key;
}

// "Automatic" is each colour's own default: the button shows it and OK stores it, so neither
// the text, the background nor the grid ever turns invisible (FF000000 drawn as black).
TEST_F(ColorsDlgTest, AutomaticShowsAndStoresTheColoursOwnDefault)
{
    // The three stored colours, red, green and blue, all differ from the defaults, so "Automatic"
    // has to change something visible each time.
    WriteProfileString(colour_keys::kSection, colour_keys::kGrid, "000000FF");
    WriteProfileString(colour_keys::kSection, colour_keys::kText, "0000FF00");
    WriteProfileString(colour_keys::kSection, colour_keys::kActivityHi, "00FF0000");
    ShownPage shown;
    CColourPicker* text = shown.page.Picker(1022);
    // Choose() would close the popup at once; the steps are written out here to look at the
    // preview while it is open.
    Click(text, text->rect().center());
    Key(ActivePopup(), Qt::Key_Left);
    EXPECT_EQ(text->GetCaptionColour(), RGB(255, 255, 255)) << "the preview of Automatic is the default too";
    Key(ActivePopup(), Qt::Key_Escape);
    EXPECT_EQ(text->GetCaptionColour(), RGB(0, 255, 0));
    Choose(shown.page.Picker(1024), kAutomatic);
    Choose(text, kAutomatic);
    Choose(shown.page.Picker(1019), kAutomatic);
    EXPECT_EQ(shown.page.Picker(1024)->GetFillColour(), RGB(128, 128, 128));
    EXPECT_EQ(shown.page.Picker(1022)->GetCaptionColour(), RGB(255, 255, 255));
    EXPECT_EQ(shown.page.Picker(1023)->GetCaptionColour(), RGB(255, 255, 255)) << "the pair follows";
    shown.Press(QDialogButtonBox::Ok);
    EXPECT_EQ(Stored(colour_keys::kGrid), colour_keys::kGridDefault);
    EXPECT_EQ(Stored(colour_keys::kText), colour_keys::kTextDefault);
    EXPECT_EQ(Stored(colour_keys::kActivityHi), colour_keys::kActivityHiDefault);
}

TEST_F(ColorsDlgTest, TextAndBackgroundSamplesPairAfterEveryChoice)
{
    ShownPage shown;
    CColourPicker* text = shown.page.Picker(1022);
    CColourPicker* back = shown.page.Picker(1023);

    Click(text, text->rect().center());
    CColourPopup* popup = ActivePopup();
    ASSERT_NE(popup, nullptr);
    // kRed without the final Return: red is now previewed but not chosen.
    for (int key : kRed)
        Key(popup, key);
    EXPECT_EQ(text->GetCaptionColour(), RGB(255, 0, 0)) << "the Text sample previews its caption";
    EXPECT_EQ(text->GetFillColour(), RGB(0, 0, 0));
    EXPECT_EQ(back->GetCaptionColour(), RGB(255, 255, 255)) << "only the open sample previews";
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(back->GetCaptionColour(), RGB(255, 0, 0));

    // Red first, so that "Automatic" has to bring the black back instead of merely leaving it
    // there.
    Choose(back, kRed);
    Choose(back, kAutomatic);
    EXPECT_EQ(back->GetFillColour(), RGB(0, 0, 0)) << "the Bkgnd sample edits its fill: the default black";
    EXPECT_EQ(text->GetFillColour(), RGB(0, 0, 0));
    EXPECT_EQ(text->GetCaptionColour(), RGB(255, 0, 0));

    // Any other button's choice pairs them too, here after the Text sample was cancelled.
    Click(text, text->rect().center());
    Key(ActivePopup(), Qt::Key_Right);
    Key(ActivePopup(), Qt::Key_Escape);
    EXPECT_EQ(text->GetCaptionColour(), RGB(255, 0, 0)) << "a cancel undoes the preview";
    // 1021 is neither of the two samples. After its choice both must still show red text on black.
    Choose(shown.page.Picker(1021), kBlack);
    EXPECT_EQ(back->GetCaptionColour(), RGB(255, 0, 0));
    EXPECT_EQ(text->GetFillColour(), RGB(0, 0, 0));
}

TEST_F(ColorsDlgTest, ReopeningShowsWhatWasLastStored)
{
    {
        ShownPage shown;
        Choose(shown.page.Picker(1026), kBlack);
        shown.Press(QDialogButtonBox::Ok);
    }
    ShownPage again;
    EXPECT_EQ(again.page.Picker(1026)->GetFillColour(), RGB(0, 0, 0));
    EXPECT_EQ(again.page.Picker(1025)->GetFillColour(), RGB(255, 0, 255));
}

// Reads the store at the moment it is told, which lets a test see whether the colours were written
// before the call or after it.
class CountingSink : public IColourSink {
public:
    void ColoursStored() override
    {
        ++told;
        storedWhenTold = GetProfileString(colour_keys::kSection, colour_keys::kActivityLo, kAbsent);
    }
    int told = 0;
    std::string storedWhenTold;
};

TEST_F(ColorsDlgTest, ColoursCommandTellsTheSinkOnlyAfterOk)
{
    CountingSink sink;
    // Set up before the command starts, because RunColourSettings returns only when its sheet is
    // closed and the steps have to run while it is open.
    WhenModal([](QWidget* modal) {
        auto* sheet = qobject_cast<CPropertySheet*>(modal);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), "Settings");
        auto* page = qobject_cast<CColorsDlg*>(sheet->GetActivePage());
        ASSERT_NE(page, nullptr);
        Choose(page->Picker(1018), kRed);
        sheet->OkButton()->click();
    });
    EXPECT_EQ(RunColourSettings(sink), IDOK);
    EXPECT_EQ(sink.told, 1);
    EXPECT_EQ(sink.storedWhenTold, "000000FF") << "told once the colours are stored";

    // The second run ends with Escape, so the count must stay at the 1 left by the first run.
    WhenModal([](QWidget* modal) { Key(modal, Qt::Key_Escape); });
    EXPECT_EQ(RunColourSettings(sink), IDCANCEL);
    EXPECT_EQ(sink.told, 1);
}

}  // namespace

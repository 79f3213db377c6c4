/*
 * Drives a CAutoComplete with simulated key strokes and direct calls, then checks its field text,
 * selection, caret and list order. The parameterised cases fill a list, clear the field, send
 * their keys in order and compare three results: the text, its selected part and the list. The
 * plain tests that follow cover typing in mid-text, insertion order, sorted adding and the two
 * searches. Each test builds its own box, so nothing carries over from one to the next.
 */
#include <string>
#include <vector>

#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include "app/AutoComplete.h"

namespace {

std::vector<std::string> Items(const CAutoComplete& box)
{
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i)
        items.push_back(box.GetLBText(i));
    return items;
}

// A key as the user presses it: printable text, or a named key.
struct Key {
    Qt::Key key;
    const char* text;
};
// Qt::Key_unknown marks an entry as text, which is how Send tells it from a named key.
constexpr Key Type(const char* text) { return {Qt::Key_unknown, text}; }
constexpr Key Press(Qt::Key key) { return {key, ""}; }

// Keys go to the box, as the keyboard sends them.
void Send(CAutoComplete* box, const Key& key)
{
    // keyClicks sends one key event per character, so "ser" gives the box three chances to
    // complete, not one.
    if (key.key == Qt::Key_unknown)
        QTest::keyClicks(box, QString::fromLatin1(key.text));
    else
        QTest::keyClick(box, key.key);
}

struct CompletionCase {
    const char* name;
    std::vector<std::string> names;  // the list, in stored order
    std::vector<Key> keys;           // typed into an empty field
    // Case matters here: completion takes the list's spelling, so typing "sx" leaves "Sx", the S
    // coming from SERVER1 and the x as typed.
    std::string text;                // the field afterwards
    std::string selected;            // its selected part
    std::vector<std::string> after;  // the list afterwards
};

class Completion : public testing::TestWithParam<CompletionCase> {};

TEST_P(Completion, FieldAndListAfterTheKeys)
{
    const CompletionCase& c = GetParam();
    CAutoComplete box;
    for (const std::string& name : c.names)
        box.InsertString(-1, name);
    // Starts every case from an empty field, whatever the inserts above left in it.
    box.SetWindowText("");
    for (const Key& key : c.keys)
        Send(&box, key);
    EXPECT_EQ(box.GetWindowText(), c.text);
    EXPECT_EQ(box.lineEdit()->selectedText().toStdString(), c.selected);
    EXPECT_EQ(Items(box), c.after);
}

const std::vector<std::string> kServer = {"SERVER1"};

// The last argument names each test after its case, so the names must be unique and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    AutoComplete, Completion,
    testing::Values(
        CompletionCase{"ThreeLettersCompleteWithTheRestSelected", kServer, {Type("s"), Type("e"), Type("r")},
                       "SERVER1", "VER1", kServer},
        CompletionCase{"BackspaceRemovesTheSelectionWithoutCompleting", kServer,
                       {Type("ser"), Press(Qt::Key_Backspace)}, "SER", "", kServer},
        CompletionCase{"TypingAfterBackspaceCompletesAgain", kServer,
                       {Type("serx"), Press(Qt::Key_Backspace), Press(Qt::Key_Backspace), Type("r")}, "SERVER1",
                       "VER1", kServer},
        CompletionCase{"DeleteDoesNotComplete", kServer,
                       {Type("se"), Press(Qt::Key_Delete)}, "SE", "", kServer},
        CompletionCase{"TextNoNameBeginsWithStaysAsTyped", kServer, {Type("sx")}, "Sx", "", kServer},
        CompletionCase{"NothingToCompleteFrom", {}, {Type("ser")}, "ser", "", {}},
        CompletionCase{"FirstMatchingNameInListOrderWins", {"alpha2", "ALPHA1"}, {Type("al")}, "alpha2", "pha2",
                       {"alpha2", "ALPHA1"}},
        CompletionCase{"EnterOnTheBeginningOfANameAddsNothing", kServer,
                       {Type("serv"), Press(Qt::Key_Backspace), Press(Qt::Key_Return)}, "SERV", "", kServer},
        // Only a machine that connected joins the list, and the frame adds it.
        CompletionCase{"EnterAddsNoTypedName", {"alpha", "SERVER1"}, {Type("mid"), Press(Qt::Key_Return)},
                       "mid", "", {"alpha", "SERVER1"}},
        CompletionCase{"EnterOnAFullNameAddsNothing", kServer,
                       {Type("server1"), Press(Qt::Key_Return)}, "SERVER1", "", kServer}),
    [](const testing::TestParamInfo<CompletionCase>& info) { return std::string(info.param.name); });

TEST(AutoComplete, TypingInsideTheTextKeepsTheCaretWhereItWas)
{
    CAutoComplete box;
    box.InsertString(-1, "SERVER1");
    box.SetWindowText("SRVER1");
    QLineEdit* edit = box.lineEdit();
    // The caret stands after the S, so the typed E makes the text equal a listed name while the
    // caret moves only from 1 to 2.
    edit->setCursorPosition(1);
    QTest::keyClicks(&box, "E");
    EXPECT_EQ(box.GetWindowText(), "SERVER1");
    EXPECT_FALSE(edit->hasSelectedText());
    EXPECT_EQ(edit->cursorPosition(), 2);
}

TEST(AutoComplete, InsertKeepsTheGivenOrderAndTheFieldsText)
{
    CAutoComplete box;
    box.SetWindowText("here");
    box.InsertString(0, "zeta");
    box.InsertString(1, "alpha");
    box.InsertString(-1, "mu");
    EXPECT_EQ(Items(box), (std::vector<std::string>{"zeta", "alpha", "mu"}));
    EXPECT_EQ(box.GetWindowText(), "here");
}

TEST(AutoComplete, AddedNamesGoInSortedPlace)
{
    CAutoComplete box;
    box.InsertString(-1, "alpha");
    box.InsertString(-1, "SERVER1");
    // The order ignores case: by character code "SERVER1" would come before "alpha", yet "mid"
    // lands between them at index 1.
    EXPECT_EQ(box.AddString("mid"), 1);
    EXPECT_EQ(box.AddString("a1"), 0);
    EXPECT_EQ(Items(box), (std::vector<std::string>{"a1", "alpha", "mid", "SERVER1"}));
}

TEST(AutoComplete, FindStringExactMatchesWholeNamesOnly)
{
    CAutoComplete box;
    for (const char* name : {"rb:44903", "RB", "rb2"})
        box.InsertString(-1, name);
    // "rb:44903" comes first but only begins with "rb", so the match is "RB" at index 1, case
    // ignored.
    EXPECT_EQ(box.FindStringExact("rb"), 1);
    EXPECT_EQ(box.FindStringExact("rb:44903"), 0);
    EXPECT_EQ(box.FindStringExact("rb:4490"), CB_ERR);
    EXPECT_EQ(box.FindStringExact("r"), CB_ERR);
}

TEST(AutoComplete, FindStringMatchesTheBeginningWithoutCase)
{
    CAutoComplete box;
    for (const char* name : {"beta", "Alpha", "alphabet"})
        box.InsertString(-1, name);
    EXPECT_EQ(box.FindString(-1, "ALPH"), 1);
    // The search starts after the given index, so 1 passes over "Alpha" and finds "alphabet"; -1
    // starts at the top.
    EXPECT_EQ(box.FindString(1, "alph"), 2);
    EXPECT_EQ(box.FindString(-1, "lpha"), CB_ERR);
    // The search doesn't wrap round: "beta" at index 0 is not found from index 2.
    EXPECT_EQ(box.FindString(2, "b"), CB_ERR);
}

}  // namespace

/*
 * Tests the colour popup on its own: a box "Automatic", forty colour cells in rows of eight, and a
 * box "More Colours...". Tests open a popup at a point with an opening colour, send it mouse and
 * key events, and read from a log which colours it previewed and how it ended. A popup ends once,
 * as chosen or cancelled, and then deletes itself. Pixel tests use a subclass that fixes the font,
 * because the layout depends on the text height; the other tests avoid fixed positions of cells.
 * The key table covers popups with both boxes, with one, and with none.
 */
#include <QFont>
#include <QGuiApplication>
#include <QPaintEvent>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <gtest/gtest.h>

#include "dialogs/ColourPopup.h"
#include "dialogs/DialogTesting.h"

using namespace dialog_testing;

namespace {

// As the opening colour it makes "More Colours..." the chosen box, and a preview of it can be told
// from a preview of any cell.
constexpr COLORREF kOffTable = RGB(1, 2, 3);  // in no cell of the table

class ColourPopupTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        delete ActivePopup();
        FlushDeletes();
    }

    // The popup is a bare pointer: it deletes itself after it has ended, and a test that needs it
    // gone earlier deletes it. The log is attached after construction, so it holds only what
    // happens from then on.
    CColourPopup* Open(COLORREF initial, QPoint at = {100, 100}, std::string defaultText = "Automatic",
                       std::string customText = "More Colours...", QWidget* owner = nullptr)
    {
        auto* popup = new CColourPopup(at, initial, owner, defaultText, customText);
        log.Attach(popup);
        return popup;
    }

    // The cell a preview names, for a popup opened with kOffTable.
    int PreviewedCell() const
    {
        // Works from the last preview alone. "Automatic" previews CLR_DEFAULT and "More
        // Colours..." the opening colour, so both are ruled out before the table is searched. The
        // search returns the first match, which names the right cell only because no two cells
        // share a colour. A preview that fits nothing gives CELL_NONE.
        const COLORREF colour = log.LastPreview();
        if (colour == CLR_DEFAULT)
            return CELL_DEFAULT;
        if (colour == kOffTable)
            return CELL_CUSTOM;
        for (int cell = 0; cell < 40; ++cell) {
            if (CColourPopup::TableColour(cell) == colour)
                return cell;
        }
        return CELL_NONE;
    }

    DistinctSystemColours colours;
    PopupLog log;
};

// The layout of the worked example: margin 2, boxes 18, texts 13 pixels high.
class ColourPopupGeometryTest : public ColourPopupTest {
protected:
    // Sets the font that the expected pixels were worked out for. Where it does not come out 13
    // pixels high the test is skipped, since each position below the first box would be different.
    // GTEST_SKIP leaves out the test body, but TearDown still runs.
    void SetUp() override
    {
        QFont font("DejaVu Sans");
        font.setPixelSize(11);
        if (QFontMetrics(font).height() != 13)
            GTEST_SKIP() << "no font 13 pixels high here";
        QApplication::setFont(font);
    }
    void TearDown() override
    {
        // The popup goes first, so the font does not change under a popup that is still open.
        ColourPopupTest::TearDown();
        QApplication::setFont(m_savedFont);
    }

    // Top left corner of a cell, eight to a row. Cell 20 is column 4 of row 2, so x is 2 + 72 = 74
    // and y is 29 + 36 = 65.
    static QPoint CellOrigin(int cell) { return {2 + 18 * (cell % 8), 29 + 18 * (cell / 8)}; }

    // Taken when the fixture is built, before SetUp changes the font, so it is valid for TearDown
    // even after a skip.
    QFont m_savedFont = QApplication::font();
};

TEST_F(ColourPopupTest, TableHoldsTheFortyColoursByRowAndColumn)
{
    // The index is 8 times the row plus the column: 8 and 16 start the second and third rows, and
    // 20 is column 4 of row 2.
    EXPECT_EQ(CColourPopup::TableColour(0), RGB(0, 0, 0));
    EXPECT_EQ(CColourPopup::TableColour(1), RGB(165, 42, 0));
    EXPECT_EQ(CColourPopup::TableColour(7), RGB(40, 40, 40));
    EXPECT_EQ(CColourPopup::TableColour(8), RGB(139, 0, 0));
    EXPECT_EQ(CColourPopup::TableColour(16), RGB(255, 0, 0));
    EXPECT_EQ(CColourPopup::TableColour(20), RGB(127, 255, 212));
    EXPECT_EQ(CColourPopup::TableColour(35), RGB(152, 251, 152));
    EXPECT_EQ(CColourPopup::TableColour(39), RGB(255, 255, 255));
}

TEST_F(ColourPopupGeometryTest, WorkedExampleIs148By152)
{
    CColourPopup* popup = Open(kOffTable);
    // The width is eight boxes of 18 and a margin of 2 on each side: 144 + 4 = 148.
    EXPECT_EQ(popup->geometry(), QRect(100, 100, 148, 152));
    const QImage shot = Shot(popup);

    // Raised edge around the whole window.
    EXPECT_EQ(PixelAt(shot, 0, 0), Sys(COLOR_3DLIGHT));
    EXPECT_EQ(PixelAt(shot, 1, 1), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(shot, 147, 0), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(PixelAt(shot, 0, 151), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(PixelAt(shot, 147, 151), Sys(COLOR_3DDKSHADOW));
    EXPECT_EQ(PixelAt(shot, 146, 150), Sys(COLOR_BTNSHADOW));

    // "Automatic" (2,2)-(146,27): its hollow frame 2M inside the one-pixel-shrunk box.
    for (QPoint corner : {QPoint(7, 7), QPoint(140, 7), QPoint(7, 21), QPoint(140, 21)})
        EXPECT_EQ(PixelAt(shot, corner.x(), corner.y()), Sys(COLOR_BTNSHADOW)) << corner.x() << "," << corner.y();
    // The box shrunk by 1 is (3,3)-(145,26), and 4 more on each side gives (7,7)-(141,22). Right
    // and bottom are exclusive, hence the corners at 140 and 21, and (6,6) lies just outside the
    // frame.
    EXPECT_EQ(PixelAt(shot, 6, 6), Sys(COLOR_BTNFACE));

    // Colour cells from y 29 to 119: a shadow outline 3 pixels in, the colour inside it.
    for (int cell : {0, 7, 20, 32, 39}) {
        // Within the 18 pixels of a cell the outline runs from 3 to 14 and the colour from 4 to
        // 13; at 15 the face shows again. The cells tried are the four corners of the table and
        // one in the middle.
        const QPoint o = CellOrigin(cell);
        EXPECT_EQ(PixelAt(shot, o.x() + 2, o.y() + 2), Sys(COLOR_BTNFACE)) << cell;
        EXPECT_EQ(PixelAt(shot, o.x() + 3, o.y() + 3), Sys(COLOR_BTNSHADOW)) << cell;
        EXPECT_EQ(PixelAt(shot, o.x() + 14, o.y() + 14), Sys(COLOR_BTNSHADOW)) << cell;
        EXPECT_EQ(PixelAt(shot, o.x() + 4, o.y() + 4), Rgb(CColourPopup::TableColour(cell))) << cell;
        EXPECT_EQ(PixelAt(shot, o.x() + 13, o.y() + 13), Rgb(CColourPopup::TableColour(cell))) << cell;
        EXPECT_EQ(PixelAt(shot, o.x() + 15, o.y() + 15), Sys(COLOR_BTNFACE)) << cell;
    }
    // Checks the helper itself: cell 39 starts at 29 + 72 = 101, so the table ends at 119.
    EXPECT_EQ(CellOrigin(39).y() + 18, 119);

    // "More Colours..." (2,123)-(146,148): the separator 2M in from each side at its top.
    EXPECT_EQ(PixelAt(shot, 6, 123), Sys(COLOR_BTNSHADOW));
    // The line runs from 2 + 4 = 6 up to 146 - 4 = 142, exclusive, so 141 is its last pixel and 5
    // and 142 are face. It is two rows deep, shadow over highlight.
    EXPECT_EQ(PixelAt(shot, 141, 123), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(shot, 6, 124), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(shot, 5, 123), Sys(COLOR_BTNFACE));
    EXPECT_EQ(PixelAt(shot, 142, 123), Sys(COLOR_BTNFACE));
}

TEST_F(ColourPopupGeometryTest, ChosenCellIsSunkenOnItsGround)
{
    {
        // The opening colour decides what is drawn as chosen: a table colour marks its cell,
        // CLR_DEFAULT marks "Automatic", and a colour outside the table marks "More Colours...".
        CColourPopup* popup = Open(CColourPopup::TableColour(20));
        const QImage shot = Shot(popup);
        const QPoint o = CellOrigin(20);
        EXPECT_EQ(PixelAt(shot, o.x(), o.y()), Sys(COLOR_BTNSHADOW));
        EXPECT_EQ(PixelAt(shot, o.x() + 17, o.y() + 17), Sys(COLOR_BTNHIGHLIGHT));
        // The top right corner belongs to the right side of the edge, so it has the highlight
        // colour and not the shadow of the top.
        EXPECT_EQ(PixelAt(shot, o.x() + 17, o.y()), Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(PixelAt(shot, o.x() + 1, o.y() + 1), Sys(COLOR_BTNHIGHLIGHT)) << "ground";
        EXPECT_EQ(PixelAt(shot, CellOrigin(21).x() + 1, CellOrigin(21).y() + 1), Sys(COLOR_BTNFACE));
        EXPECT_EQ(PixelAt(shot, 3, 3), Sys(COLOR_BTNFACE)) << "Automatic not chosen";
        // Deleted at once so that the next block opens its popup with no other one active.
        delete popup;
    }
    {
        CColourPopup* popup = Open(CLR_DEFAULT);
        const QImage shot = Shot(popup);
        EXPECT_EQ(PixelAt(shot, 3, 3), Sys(COLOR_BTNSHADOW));
        // The edge of a box is drawn one pixel inside it: (2,2)-(146,27) gives corners at (3,3)
        // and (144,25).
        EXPECT_EQ(PixelAt(shot, 144, 25), Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(PixelAt(shot, 5, 5), Sys(COLOR_3DLIGHT)) << "ground";
        EXPECT_EQ(PixelAt(shot, 3, 128), Sys(COLOR_BTNFACE)) << "More Colours... not chosen";
        delete popup;
    }
    {
        CColourPopup* popup = Open(kOffTable);
        const QImage shot = Shot(popup);
        // The edge starts at 128, five rows below the top of the box at 123, which leaves the
        // separator outside it.
        EXPECT_EQ(PixelAt(shot, 3, 128), Sys(COLOR_BTNSHADOW));
        EXPECT_EQ(PixelAt(shot, 144, 146), Sys(COLOR_BTNHIGHLIGHT));
        EXPECT_EQ(PixelAt(shot, 5, 130), Sys(COLOR_3DLIGHT)) << "ground";
        EXPECT_EQ(PixelAt(shot, 5, 5), Sys(COLOR_BTNFACE)) << "Automatic not chosen";
        delete popup;
    }
}

TEST_F(ColourPopupGeometryTest, HotCellIsRaisedAndHotWinsOverChosen)
{
    CColourPopup* popup = Open(CColourPopup::TableColour(9));
    const QPoint o = CellOrigin(9);
    // Cell 9 is both chosen and hot from here on. Hot wins: the edge colours change places
    // compared with a sunken cell.
    SendMouse(popup, QEvent::MouseMove, o + QPoint(9, 9));
    EXPECT_EQ(log.LastPreview(), CColourPopup::TableColour(9));
    QImage shot = Shot(popup);
    EXPECT_EQ(PixelAt(shot, o.x(), o.y()), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(shot, o.x() + 17, o.y() + 17), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(shot, o.x() + 17, o.y()), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(shot, o.x() + 1, o.y() + 1), Sys(COLOR_BTNFACE)) << "a hot chosen cell loses its ground";

    SendMouse(popup, QEvent::MouseMove, QPoint(70, 10));  // over "Automatic"
    // The earlier image is only a snapshot, so a new one is taken to see both the box that became
    // hot and the cell that no longer is.
    shot = Shot(popup);
    EXPECT_EQ(log.LastPreview(), CLR_DEFAULT);
    EXPECT_EQ(PixelAt(shot, 3, 3), Sys(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(PixelAt(shot, 144, 25), Sys(COLOR_BTNSHADOW));
    EXPECT_EQ(PixelAt(shot, o.x(), o.y()), Sys(COLOR_BTNSHADOW)) << "sunken again once it is not hot";
    EXPECT_EQ(PixelAt(shot, o.x() + 1, o.y() + 1), Sys(COLOR_BTNHIGHLIGHT));
}

TEST_F(ColourPopupGeometryTest, MouseFindsCellsAndIgnoresMargins)
{
    CColourPopup* popup = Open(kOffTable);
    // First and last pixels of the boxes, whose right and bottom sides are exclusive: (145,26) is
    // the last one of (2,2)-(146,27). Neighbouring cases name different cells, so each move has to
    // bring a new preview.
    const struct {
        QPoint at;
        int cell;
    } cases[] = {
        {CellOrigin(0), 0},
        {CellOrigin(13) + QPoint(17, 17), 13},
        {CellOrigin(39) + QPoint(9, 9), 39},
        {QPoint(2, 2), CELL_DEFAULT},
        {QPoint(145, 26), CELL_DEFAULT},
        {QPoint(70, 123), CELL_CUSTOM},
        {QPoint(145, 147), CELL_CUSTOM},
    };
    for (const auto& c : cases) {
        SendMouse(popup, QEvent::MouseMove, c.at);
        EXPECT_EQ(PreviewedCell(), c.cell) << c.at.x() << "," << c.at.y();
    }
    const std::size_t previews = log.events.size();
    // The points lie in the left margin, between "Automatic" and the table (27 to 29), in the
    // right margin, between the table and the lower box (119 to 123), and outside the window.
    for (QPoint margin : {QPoint(1, 60), QPoint(70, 28), QPoint(146, 60), QPoint(70, 120), QPoint(-40, 60)})
        SendMouse(popup, QEvent::MouseMove, margin);
    EXPECT_EQ(log.events.size(), previews) << "a margin or a point outside changes nothing";
    // "More Colours..." was hot before the margins were crossed. No new preview here means that
    // the margins did not clear the hot cell.
    SendMouse(popup, QEvent::MouseMove, QPoint(145, 147));
    EXPECT_EQ(log.events.size(), previews) << "the same hot cell previews nothing new";
}

// Counts what the popup repaints, region by region.
class PaintRecorder : public QObject {
public:
    QRegion painted;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        // False lets the event go on to the popup, which still has to paint itself.
        return false;
    }
};

TEST_F(ColourPopupGeometryTest, MovingTheHotCellRepaintsOnlyTheOldAndTheNewCell)
{
    CColourPopup* popup = Open(kOffTable);
    SendMouse(popup, QEvent::MouseMove, CellOrigin(10) + QPoint(5, 5));
    // Delivers the paints still waiting from opening and from the first move, so that the recorder
    // sees only those caused by the key.
    QCoreApplication::processEvents();
    PaintRecorder recorder;
    popup->installEventFilter(&recorder);
    Key(popup, Qt::Key_Right);
    // Qt collects repaint requests and delivers them from the event loop, so without this nothing
    // would be recorded yet.
    QCoreApplication::processEvents();
    // Cells 10 and 11 are neighbours in row 1, at (38,47) and (56,47), so the expected region is
    // one strip of 36 by 18.
    const QRegion expected = QRegion(QRect(CellOrigin(10), QSize(18, 18))) + QRect(CellOrigin(11), QSize(18, 18));
    EXPECT_EQ(recorder.painted, expected);
}

TEST_F(ColourPopupTest, KeyboardCursorRunsInARing)
{
    CColourPopup* popup = Open(kOffTable);
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(PreviewedCell(), CELL_CUSTOM) << "from no cell, Right leaves the last row";
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(PreviewedCell(), CELL_DEFAULT);
    for (int cell = 0; cell < 40; ++cell) {
        Key(popup, Qt::Key_Right);
        // ASSERT and not EXPECT: after one wrong step each later cell would be wrong too and only
        // add noise.
        ASSERT_EQ(PreviewedCell(), cell);
    }
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(PreviewedCell(), CELL_CUSTOM);
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(PreviewedCell(), CELL_DEFAULT);

    // The way back starts on "Automatic" and must pass the same 42 stops in reverse order.
    Key(popup, Qt::Key_Left);
    EXPECT_EQ(PreviewedCell(), CELL_CUSTOM);
    for (int cell = 39; cell >= 0; --cell) {
        Key(popup, Qt::Key_Left);
        ASSERT_EQ(PreviewedCell(), cell);
    }
    Key(popup, Qt::Key_Left);
    EXPECT_EQ(PreviewedCell(), CELL_DEFAULT);
}

// One row of the navigation table: the texts of the two boxes, the cell to start from, the key to
// press and the cell that must be hot afterwards.
struct KeyCase {
    const char* name;
    const char* defaultText;
    const char* customText;
    int from;  // reached from no cell with Right presses
    int key;
    int expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of KeyCase.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const KeyCase& c, std::ostream* out)
{
    *out << c.name;
}

class ColourPopupKeyTest : public ColourPopupTest, public ::testing::WithParamInterface<KeyCase> {
protected:
    // Steps right from no cell until the hot cell is the one asked for.
    void Reach(CColourPopup* popup, int cell)
    {
        // The first press is unconditional, because nothing has been previewed yet. The ring has
        // at most 42 stops, so 50 presses reach any cell, and the limit ends the loop if the cell
        // is never met.
        for (int step = 0; step < 50 && (step == 0 || PreviewedCell() != cell); ++step)
            Key(popup, Qt::Key_Right);
        ASSERT_EQ(PreviewedCell(), cell);
    }
};

TEST_P(ColourPopupKeyTest, MovesAsTheTableSays)
{
    const KeyCase& c = GetParam();
    CColourPopup* popup = Open(kOffTable, {100, 100}, c.defaultText, c.customText);
    Reach(popup, c.from);
    const std::size_t before = log.events.size();
    Key(popup, c.key);
    // Exactly one new entry: the key must preview once and must not end the popup.
    ASSERT_EQ(log.events.size(), before + 1) << "every arrow previews";
    EXPECT_EQ(PreviewedCell(), c.expected);
}

// Right and Left follow the cell order. Down adds 8, so 3 goes to 11, while 35 would become 43 and
// leaves the table. Leaving at the bottom leads to "More Colours...", then "Automatic", then cell
// 0, skipping a box that is not there; leaving at the top runs the other way and ends at cell 39.
// The column is not kept: without boxes, Up from 4 gives 39.
const KeyCase kKeyCases[] = {
    {"Cell39RightToCustom", "Automatic", "More Colours...", 39, Qt::Key_Right, CELL_CUSTOM},
    {"Cell0LeftToDefault", "Automatic", "More Colours...", 0, Qt::Key_Left, CELL_DEFAULT},
    {"DefaultUpToCustom", "Automatic", "More Colours...", CELL_DEFAULT, Qt::Key_Up, CELL_CUSTOM},
    {"DefaultDownToCell0", "Automatic", "More Colours...", CELL_DEFAULT, Qt::Key_Down, 0},
    {"CustomUpToCell39", "Automatic", "More Colours...", CELL_CUSTOM, Qt::Key_Up, 39},
    {"CustomDownToDefault", "Automatic", "More Colours...", CELL_CUSTOM, Qt::Key_Down, CELL_DEFAULT},
    {"Cell35DownToCustom", "Automatic", "More Colours...", 35, Qt::Key_Down, CELL_CUSTOM},
    {"Cell3DownOneRow", "Automatic", "More Colours...", 3, Qt::Key_Down, 11},
    {"Cell11UpOneRow", "Automatic", "More Colours...", 11, Qt::Key_Up, 3},
    {"Cell3UpToDefault", "Automatic", "More Colours...", 3, Qt::Key_Up, CELL_DEFAULT},
    {"Cell7RightWrapsToNextRow", "Automatic", "More Colours...", 7, Qt::Key_Right, 8},
    {"Cell8LeftWrapsToRowAbove", "Automatic", "More Colours...", 8, Qt::Key_Left, 7},
    {"NoDefaultCustomDownToCell0", "", "More Colours...", CELL_CUSTOM, Qt::Key_Down, 0},
    {"NoDefaultCustomRightToCell0", "", "More Colours...", CELL_CUSTOM, Qt::Key_Right, 0},
    {"NoDefaultCell0LeftToCustom", "", "More Colours...", 0, Qt::Key_Left, CELL_CUSTOM},
    {"NoDefaultCell3UpToCustom", "", "More Colours...", 3, Qt::Key_Up, CELL_CUSTOM},
    {"NoCustomDefaultUpToCell39", "Automatic", "", CELL_DEFAULT, Qt::Key_Up, 39},
    {"NoCustomCell39RightToDefault", "Automatic", "", 39, Qt::Key_Right, CELL_DEFAULT},
    {"NoCustomCell35DownToDefault", "Automatic", "", 35, Qt::Key_Down, CELL_DEFAULT},
    {"NoBoxesCell39RightToCell0", "", "", 39, Qt::Key_Right, 0},
    {"NoBoxesCell0LeftToCell39", "", "", 0, Qt::Key_Left, 39},
    {"NoBoxesCell4UpToCell39", "", "", 4, Qt::Key_Up, 39},
    {"NoBoxesCell36DownToCell0", "", "", 36, Qt::Key_Down, 0},
};

// The case name becomes part of the test name, so the names must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Navigation, ColourPopupKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return info.param.name; });

TEST_F(ColourPopupTest, KeysFromNoCell)
{
    // With no hot cell, Down and Right act as if leaving the end of the table, Up and Left as if
    // leaving its start.
    const struct {
        int key;
        int expected;
    } cases[] = {
        {Qt::Key_Down, CELL_CUSTOM},
        {Qt::Key_Up, CELL_DEFAULT},
        {Qt::Key_Right, CELL_CUSTOM},
        {Qt::Key_Left, CELL_DEFAULT},
    };
    for (const auto& c : cases) {
        // A new popup for each key, since the first arrow already gives it a hot cell.
        CColourPopup* popup = Open(kOffTable);
        Key(popup, c.key);
        EXPECT_EQ(PreviewedCell(), c.expected) << c.key;
        delete popup;
    }
}

TEST_F(ColourPopupTest, PreviewOfTheBoxes)
{
    CColourPopup* popup = Open(kOffTable);
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(log.LastPreview(), kOffTable) << "More Colours... previews the opening colour";
    // Counted from the bottom, so it holds for any text height. In a popup 152 high this is row
    // 146, the lower edge of the box, and shadow there means raised where a merely chosen box has
    // highlight.
    EXPECT_EQ(PixelAt(Shot(popup), 3, popup->height() - 6), Sys(COLOR_BTNSHADOW)) << "hot More Colours... is raised";
    Key(popup, Qt::Key_Right);
    EXPECT_EQ(log.LastPreview(), CLR_DEFAULT);
}

TEST_F(ColourPopupTest, ChoicesReportTheHotCell)
{
    const struct {
        const char* name;
        std::vector<int> keys;
        COLORREF expected;
    } cases[] = {
        {"enter before any move", {Qt::Key_Return}, kOffTable},
        {"space on cell 1", {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Space},
         CColourPopup::TableColour(1)},
        {"keypad enter on Automatic", {Qt::Key_Left, Qt::Key_Enter}, CLR_DEFAULT},
        {"return on cell 16 reached by rows", {Qt::Key_Left, Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Return},
         RGB(255, 0, 0)},
    };
    for (const auto& c : cases) {
        log.events.clear();
        // A QPointer turns null when its object is destroyed, which is how the test sees that the
        // popup deleted itself.
        QPointer<CColourPopup> popup = Open(kOffTable);
        for (int key : c.keys)
            Key(popup, key);
        using Events = std::vector<std::pair<std::string, COLORREF>>;
        EXPECT_EQ(log.Endings(), (Events{{"chosen", c.expected}})) << c.name;
        // Hidden at once but deleted later: the object has to outlive the event handler that ended
        // it, and FlushDeletes carries out the pending deletion.
        EXPECT_FALSE(popup->isVisible()) << c.name;
        FlushDeletes();
        EXPECT_TRUE(popup.isNull()) << c.name << ": the popup deletes itself";
    }
}

TEST_F(ColourPopupTest, EscapeAndOutsideClickCancelWithTheOpeningColour)
{
    using Events = std::vector<std::pair<std::string, COLORREF>>;
    {
        CColourPopup* popup = Open(kOffTable);
        // Moves to cell 0 first, so the last preview is black and a cancel that reported the hot
        // colour would be noticed.
        Key(popup, Qt::Key_Left);
        Key(popup, Qt::Key_Down);
        Key(popup, Qt::Key_Escape);
        EXPECT_EQ(log.Endings(), (Events{{"cancelled", kOffTable}}));
    }
    log.events.clear();
    {
        CColourPopup* popup = Open(kOffTable);
        Key(popup, Qt::Key_Left);
        Key(popup, Qt::Key_Down);
        Click(popup, QPoint(-30, 40));
        EXPECT_EQ(log.Endings(), (Events{{"cancelled", kOffTable}}));
    }
}

TEST_F(ColourPopupTest, ClickInsideChoosesAndOnlyTheLeftButtonEnds)
{
    CColourPopup* popup = Open(kOffTable);
    // The font is not fixed in this fixture, so the test takes the middle of the popup and
    // compares with whatever colour was previewed there.
    const QPoint inside(popup->width() / 2, popup->height() / 2);
    SendMouse(popup, QEvent::MouseMove, inside);
    const COLORREF hot = log.LastPreview();
    SendMouse(popup, QEvent::MouseButtonPress, inside, Qt::RightButton);
    SendMouse(popup, QEvent::MouseButtonRelease, inside, Qt::RightButton);
    EXPECT_TRUE(log.Endings().empty());
    EXPECT_TRUE(popup->isVisible());
    Click(popup, inside);
    using Events = std::vector<std::pair<std::string, COLORREF>>;
    EXPECT_EQ(log.Endings(), (Events{{"chosen", hot}}));
}

TEST_F(ColourPopupTest, EndsOnceWhateverFollows)
{
    QPointer<CColourPopup> popup = Open(kOffTable);
    Key(popup, Qt::Key_Escape);
    // The deletion is still pending at this point, so the popup can receive more events. Return,
    // close() and leaving the application must each find it already ended and report nothing.
    Key(popup, Qt::Key_Return);
    popup->close();
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    EXPECT_EQ(log.Endings().size(), 1u);
}

TEST_F(ColourPopupTest, GrabsMouseAndKeyboardUntilItEnds)
{
    QPointer<CColourPopup> popup = Open(kOffTable);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(QWidget::mouseGrabber(), popup.data());
    EXPECT_EQ(QWidget::keyboardGrabber(), popup.data());
    Key(popup, Qt::Key_Escape);
    // The grabs are given back when the popup ends and not only when it is destroyed. Otherwise
    // input would go on to a hidden window.
    EXPECT_NE(QWidget::mouseGrabber(), popup.data());
    EXPECT_NE(QWidget::keyboardGrabber(), popup.data());
}

TEST_F(ColourPopupTest, FocusLossOnlyReleasesTheMouse)
{
    CColourPopup* popup = Open(kOffTable);
    QFocusEvent focusOut(QEvent::FocusOut, Qt::OtherFocusReason);
    // sendEvent delivers the event before it returns, so the event may live on the stack and the
    // result can be checked at once.
    QApplication::sendEvent(popup, &focusOut);
    EXPECT_NE(QWidget::mouseGrabber(), popup);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_TRUE(log.Endings().empty());
    Key(popup, Qt::Key_Return);
    EXPECT_EQ(log.Endings().size(), 1u) << "it still ends with the keyboard";
}

TEST_F(ColourPopupTest, LeavingTheApplicationCancels)
{
    CColourPopup* popup = Open(kOffTable);
    Key(popup, Qt::Key_Left);
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    using Events = std::vector<std::pair<std::string, COLORREF>>;
    EXPECT_EQ(log.Endings(), (Events{{"cancelled", kOffTable}}));
    // Announces the active state again for other listeners in the process, as the signal was only
    // emitted by hand.
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
}

TEST_F(ColourPopupTest, MoreColoursRunsTheColourDialog)
{
    using Events = std::vector<std::pair<std::string, COLORREF>>;
    const struct {
        const char* name;
        bool accept;
        Events expected;
    } cases[] = {
        {"accepted", true, {{"chosen", RGB(10, 20, 30)}}},
        {"cancelled", false, {{"cancelled", kOffTable}}},
    };
    for (const auto& c : cases) {
        log.events.clear();
        CColourPopup* popup = Open(kOffTable);
        Key(popup, Qt::Key_Right);
        QColor offered;
        // Registered before Return is sent, because that key press returns only after the dialog
        // has closed. For the same reason the lambda may refer to the local variables.
        WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QColorDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            offered = dialog->currentColor();
            // Leaving the application while the dialog runs does not end the popup a second time.
            emit qApp->applicationStateChanged(Qt::ApplicationInactive);
            emit qApp->applicationStateChanged(Qt::ApplicationActive);
            // Set in both cases: after a rejection the popup must ignore this colour and report
            // the opening one.
            dialog->setCurrentColor(QColor(10, 20, 30));
            if (c.accept)
                dialog->accept();
            else
                dialog->reject();
        });
        Key(popup, Qt::Key_Return);
        EXPECT_EQ(offered, Rgb(kOffTable)) << c.name;
        EXPECT_EQ(log.Endings(), c.expected) << c.name;
        // Removes the ended popup before the next case opens its own.
        FlushDeletes();
    }
}

TEST_F(ColourPopupTest, StaysOnItsScreen)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // One past the last column. QRect::right() would give x + width - 1 and make the comparisons
    // below off by one.
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    QWidget owner;
    owner.resize(60, 20);
    // Opens a popup as if for a button whose lower left corner is at the given point and returns
    // where it ended up. It is deleted each time, and so before owner, its parent.
    const auto place = [&](QPoint at) {
        CColourPopup* popup = Open(kOffTable, at, "Automatic", "More Colours...", &owner);
        const QRect placed = popup->geometry();
        delete popup;
        return placed;
    };

    QRect placed = place({100, 100});
    EXPECT_EQ(placed.topLeft(), QPoint(100, 100));

    placed = place({screenRight - 10, 100});
    EXPECT_EQ(placed.x() + placed.width(), screenRight) << "shifted left to end at the right edge";
    EXPECT_EQ(placed.y(), 100);

    placed = place({screen.x() - 50, 100});
    EXPECT_EQ(placed.x(), screen.x());

    placed = place({100, screenBottom - 10});
    EXPECT_EQ(placed.x(), 100);
    // On a screen 1080 high a popup of 152 asked for at 1070 goes to 1070 - 152 - 20 = 898. It
    // then ends at 1050, the upper edge of a button 20 high.
    EXPECT_EQ(placed.y(), screenBottom - 10 - placed.height() - owner.height()) << "just above the button";

    // Both corrections at once: the shift to the left and the move above the button do not disturb
    // each other.
    placed = place({screenRight - 10, screenBottom - 10});
    EXPECT_EQ(placed.x() + placed.width(), screenRight);
    EXPECT_EQ(placed.y(), screenBottom - 10 - placed.height() - owner.height());
}

}  // namespace

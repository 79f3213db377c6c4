/*
 * Checks the scrolling credits of the about box: the lines it builds, the ticks each one takes and
 * the pixels painted into its band. The fixture makes an empty temporary directory current, so a
 * test that wants a Readme.txt writes it before opening the box. Scrolling tests then call the
 * timer handler directly, with no event loop between ticks, which makes tick counts exact.
 * LineIndex is one past the line now rising, so entry 4 is on show when it reads 5. The last tests
 * cover closing the box and a picture that cannot be loaded.
 */
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "app/Credits.h"
#include "platform/DC.h"
#include "platform/Gdi.h"
#include "res/Images.h"
#include "support/ShellResources.h"

namespace {

// Entries 0 to 17 come before anything read from Readme.txt, so the first Readme line is entry 18.
constexpr int kFixedLineCount = 18;

// Runs the credits in a directory of their own, holding the Readme.txt the test writes (or
// none), and drives the scrolling timer by hand, one tick at a time.
class CreditsInDirectory : public ::testing::Test {
protected:
    // The old directory is saved before the move because TearDown goes back to it. A failed ASSERT
    // here makes googletest skip the test body.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
    }

    // The box is destroyed while its directory is still current. The process then leaves that
    // directory before `dir`, which goes with the fixture, removes it.
    void TearDown() override
    {
        credits.reset();
        QDir::setCurrent(previous);
    }

    // Binary mode keeps "\r\n" and "\n" exactly as given. The temporary stream closes at the end
    // of the statement, so the text is on disk before Open runs.
    void WriteReadme(const std::string& contents)
    {
        std::ofstream(dir.filePath("Readme.txt").toStdString(), std::ios::binary) << contents;
    }

    // The reference is good until TearDown or another Open, which replaces the box.
    CCredits& Open()
    {
        credits = std::make_unique<CCredits>();
        return *credits;
    }

    void Tick(int count = 1)
    {
        for (int i = 0; i < count; ++i)
            credits->OnTimer(IDT_CREDITS);
    }

    // Ticks until `done` holds; the number of ticks it took, or -1 past `limit`.
    int TicksUntil(const std::function<bool()>& done, int limit = 5000)
    {
        // The tick comes before the check, so the result is at least 1 even if `done` already
        // held. Callers can therefore use "greater than 0" to rule out the -1.
        for (int ticks = 1; ticks <= limit; ++ticks) {
            Tick();
            if (done())
                return ticks;
        }
        return -1;
    }

    int TicksToNextLine(int limit = 5000)
    {
        // Any change of index counts, not only an increase, so the wrap from the last line back to
        // the first is measured too.
        const int index = credits->LineIndex();
        return TicksUntil([&] { return credits->LineIndex() != index; }, limit);
    }

    // Needs one pixel of exactly this colour; blended edge pixels do not match. Rows above
    // `fromRow` are left out so that earlier lines cannot answer for the current one.
    bool BandHasColour(QRgb colour, int fromRow) const
    {
        const QImage& band = credits->Band();
        for (int y = fromRow; y < band.height(); ++y)
            for (int x = 0; x < band.width(); ++x)
                if (band.pixel(x, y) == colour)
                    return true;
        return false;
    }

    QTemporaryDir dir;
    QString previous;
    std::unique_ptr<CCredits> credits;
};

TEST_F(CreditsInDirectory, BuildsTheFixedLinesAndTheAboutBox)
{
    CCredits& box = Open();
    EXPECT_EQ(box.windowTitle(), "About Vantrel");
    ASSERT_EQ(box.Lines().size(), static_cast<size_t>(kFixedLineCount));
    EXPECT_EQ(box.Lines()[0], "SPLASH\b");
    EXPECT_EQ(box.Lines()[4], "Developed By...\n");
    EXPECT_EQ(box.Lines()[6].back(), '\r');
    // "@example.org" is 12 characters and the format character is one more, so a match at size -
    // 13 means the address ends the visible text.
    EXPECT_EQ(box.Lines()[10].find("@example.org"), box.Lines()[10].size() - 13);
    EXPECT_EQ(box.Lines()[11], "Thanks to\t");
    for (int i : {7, 8, 9, 10, 13, 15, 17})
        EXPECT_EQ(box.Lines()[i].back(), '\f') << "line " << i + 1;
    for (int i : {1, 2, 3, 5, 12, 14, 16})
        EXPECT_EQ(box.Lines()[i], "") << "line " << i + 1;
    EXPECT_TRUE(box.Scrolling());
}

TEST_F(CreditsInDirectory, PictureRisesForTwoHundredFortyEightTicks)
{
    Open();
    EXPECT_EQ(TicksToNextLine(), 15);  // the first line starts on the 15th tick
    ASSERT_EQ(credits->CurrentLine(), "SPLASH\b");
    EXPECT_TRUE(credits->BitmapShowing());

    // After 100 ticks of rising, the band's lowest rows hold the picture's top 100 rows.
    Tick(99);
    const QImage picture = LoadBitmapResource(SPLASH_BITMAP).convertToFormat(QImage::Format_RGB32);
    const QImage& band = credits->Band();
    // Subtracting the half rounds the middle up for an odd width: a band of 301 gives 301 - 150 =
    // 151. The picture's column 0 lies half its own width left of that.
    const int left = band.width() - band.width() / 2 - picture.width() / 2;
    for (int row = 0; row < 100; ++row)
        ASSERT_EQ(band.pixel(left, band.height() - 100 + row), picture.pixel(0, row)) << "row " << row;

    // The tick that started the line raised it one row and 99 more made 100; with these 148 the
    // picture takes 248.
    EXPECT_EQ(TicksUntil([&] { return !credits->BitmapShowing(); }), 148);
    // Nothing counted while the picture rose: the next line is the usual 15 ticks away.
    EXPECT_EQ(TicksToNextLine(), 15);
    EXPECT_EQ(credits->LineIndex(), 2);
}

TEST_F(CreditsInDirectory, EachStyleSetsHeightFontAndColour)
{
    Open();
    struct Style {
        int line;
        int height;
        LONG weight;
        BYTE underline;
        COLORREF colour;
    };
    // Listed in scrolling order, since the loop below only ticks forward from one entry to the
    // next.
    const Style styles[] = {
        {4, 21, FW_BOLD, TRUE, RGB(0, 255, 0)},           // "Developed By...\n"
        {6, 19, FW_BOLD, FALSE, RGB(0, 255, 0)},          // the author, '\r'
        {7, 15, FW_THIN, FALSE, RGB(255, 255, 255)},      // '\f'
        {11, 17, FW_BOLD, FALSE, RGB(255, 255, 0)},       // "Thanks to\t"
    };
    for (const Style& style : styles) {
        ASSERT_GT(TicksUntil([&] { return credits->LineIndex() == style.line + 1; }), 0);
        const LOGFONT& font = credits->LineFont();
        EXPECT_EQ(credits->LineHeight(), style.height) << "line " << style.line + 1;
        EXPECT_EQ(font.lfHeight, style.height);
        EXPECT_EQ(font.lfWeight, style.weight) << "line " << style.line + 1;
        EXPECT_EQ(font.lfUnderline, style.underline) << "line " << style.line + 1;
        EXPECT_STREQ(font.lfFaceName, "Arial");
        EXPECT_EQ(font.lfQuality, 2);
        EXPECT_EQ(font.lfPitchAndFamily, 6);
        EXPECT_EQ(credits->TextColor(), style.colour);
        // Risen its full height, the line shows in its colour in the lowest rows.
        Tick(style.height - 1);
        // COLORREF keeps red in the low byte and QRgb keeps blue there, so the channels are taken
        // apart and put together again. Compared directly, yellow 0x00FFFF would be read as cyan.
        const QRgb colour = qRgb(GetRValue(style.colour), GetGValue(style.colour), GetBValue(style.colour));
        // Only the rows of this line are searched. The author line and the heading before it are
        // both green, so a search of the whole band could find the wrong one.
        EXPECT_TRUE(BandHasColour(colour, credits->Band().height() - style.height)) << "line " << style.line + 1;
    }
}

// Which pixels of the image are not black.
std::vector<bool> Ink(const QImage& image)
{
    // Pixels go in row by row, so two results match only if the ink lies in the same places. The
    // mask drops the alpha byte, which is set even for black.
    std::vector<bool> ink;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            ink.push_back((image.pixel(x, y) & 0xFFFFFF) != 0);
    return ink;
}

TEST_F(CreditsInDirectory, ThanksLineIsDrawnWithoutItsFormatCharacter)
{
    Open();
    ASSERT_GT(TicksUntil([&] { return credits->CurrentLine() == "Thanks to\t"; }), 0);
    EXPECT_EQ(TicksToNextLine(), 17);
    // The band holds "Thanks to" alone, centred: the same pixels as the text drawn once.
    const QImage& band = credits->Band();
    QImage expected(band.width(), 17, QImage::Format_RGB32);
    expected.fill(Qt::black);
    {
        // The block ends the painter before `expected` is read.
        QPainter painter(&expected);
        CDC dc(&painter);
        CFont font;
        // The font is read after the empty line has started, so the comparison relies on an empty
        // line leaving the font as it was.
        font.CreateFontIndirect(&credits->LineFont());
        dc.SelectObject(&font);
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(255, 255, 0));
        RECT rc = {0, 0, expected.width(), 17};
        dc.DrawText("Thanks to", &rc, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // The next line (empty) has started and risen one row; the text sits just above it.
    const QImage shown = band.copy(0, band.height() - 18, band.width(), 17);
    EXPECT_EQ(Ink(shown), Ink(expected));
    // Ink tells only black from not black, so the colour needs its own check: yellow has no blue,
    // while white text would fail here.
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            ASSERT_EQ(qBlue(shown.pixel(x, y)), 0) << "yellow only, at " << x << "," << y;
}

TEST_F(CreditsInDirectory, ReadmeLinesFollowAndTheListWraps)
{
    // Three cases in one text: a line ended by "\r\n", an empty line, and a last line with no line
    // end. None of the line ends may reach the list.
    WriteReadme("first\r\n\nthird");
    Open();
    ASSERT_EQ(credits->Lines().size(), static_cast<size_t>(kFixedLineCount + 3));
    EXPECT_EQ(credits->Lines()[18], "first\f");
    EXPECT_EQ(credits->Lines()[19], "\f");  // an empty line is a blank 15-pixel line
    EXPECT_EQ(credits->Lines()[20], "third\f");

    ASSERT_GT(TicksUntil([&] { return credits->CurrentLine() == "first\f"; }), 0);
    EXPECT_EQ(credits->LineIndex(), 19);
    for (const char* next : {"\f", "third\f", "SPLASH\b"}) {
        EXPECT_EQ(TicksToNextLine(), 15) << next;
        EXPECT_EQ(credits->CurrentLine(), next);
        EXPECT_EQ(credits->LineHeight(), 15);
    }
    // "third" was entry 20 of 21 with index 21; the wrap shows entry 0 again, so the index is 1.
    EXPECT_EQ(credits->LineIndex(), 1);
    EXPECT_TRUE(credits->BitmapShowing());
}

TEST_F(CreditsInDirectory, UnreadableReadmeAddsNothing)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("Readme.txt"));  // a directory cannot be read as text
    EXPECT_EQ(Open().Lines().size(), static_cast<size_t>(kFixedLineCount));
}

TEST_F(CreditsInDirectory, OkStopsTheTimerBeforeClosing)
{
    CCredits& box = Open();
    // Shown first, so that the isVisible check at the end proves that OnOK hid it.
    box.show();
    box.OnOK();
    EXPECT_FALSE(box.Scrolling());
    EXPECT_EQ(box.result(), QDialog::Accepted);
    EXPECT_FALSE(box.isVisible());
}

TEST_F(CreditsInDirectory, EscapeEndsTheDialog)
{
    CCredits& box = Open();
    // Queued before exec, which blocks: the key press is delivered by the dialog's own event loop.
    QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
    EXPECT_EQ(box.exec(), QDialog::Rejected);
}

TEST_F(CreditsInDirectory, MissingPictureStopsTheCreditsWithAMessage)
{
    Open();
    QString shown;
    // The message box blocks inside Tick. Its event loop runs this callback, which notes the text
    // and accepts the box so that Tick can return; with no message, `shown` stays empty and the
    // comparison fails.
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    {
        // In force only for these ticks; the 15th is the one that starts the picture line.
        WithoutShellResources missing;
        Tick(15);
    }
    EXPECT_EQ(shown,
              "Could not find bitmap resource \"SPLASH\". Be sure to assign the bitmap a QUOTED resource name");
    EXPECT_FALSE(credits->Scrolling());
    EXPECT_FALSE(credits->BitmapShowing());
}

}  // namespace

/*
 * Checks how an executable path is turned into an icon through desktop entries, and how raw window
 * icon data is parsed. The icon tests build a temporary XDG data tree, with entries in
 * applications, pictures, and a hicolor theme, then call ExtractIconA and recognise the picture by
 * its single colour. One test puts FIFOs where files are expected, to show that a lookup does not
 * block on them. The window icon test needs no files and works on arrays of 32-bit values.
 */
#include <string>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

#include "platform/Icons.h"
#include "support/Fifo.h"
#include "support/TempXdgData.h"

namespace {

// One flat colour, so the picture can still be recognised after scaling.
QByteArray PngOf(int width, int height, QRgb colour)
{
    QImage picture(width, height, QImage::Format_ARGB32);
    picture.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Supplies the group header, without which the keys in the body would not count, and ends the last
// line.
QByteArray Entry(const QByteArray& body)
{
    return "[Desktop Entry]\nType=Application\nName=Test\n" + body + "\n";
}

// The colour in the middle of the icon the file gets, or 0 with no icon.
QRgb IconColourOf(const std::string& file)
{
    HICON icon = ExtractIconA(nullptr, file.c_str(), 0);
    if (!icon)
        return 0;
    // The picture is still read after DestroyIcon, so the image that IconImage returns must not
    // depend on the handle.
    const QImage picture = IconImage(icon);
    DestroyIcon(icon);
    // The sources are of different sizes, 32 and 64 among them; the icon has to come out at the
    // system size either way.
    EXPECT_EQ(picture.size(), QSize(SystemIconSide, SystemIconSide));
    return picture.pixel(16, 16);
}

}  // namespace

TEST(Icons, DesktopEntriesGiveExecutablesTheirIcons)
{
    TempXdgData data;
    const QRgb red = qRgba(200, 0, 0, 255);
    const QRgb blue = qRgba(0, 0, 200, 255);
    const QRgb green = qRgba(0, 150, 0, 255);
    const QString redPicture = data.Write("pictures/red.png", PngOf(32, 32, red));
    const QString bluePicture = data.Write("pictures/blue.png", PngOf(64, 64, blue));
    // Only the width is over the limit, by one pixel, so the limit has to hold for each side and
    // not for the area.
    data.Write("pictures/huge.png", PngOf(MaxIconPictureSide + 1, 2, red));
    // The entry that gives its icon as a bare name, vt-green, is resolved through this theme; the
    // others give a full path.
    data.Write("icons/hicolor/index.theme",
               "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    data.Write("icons/hicolor/32x32/apps/vt-green.png", PngOf(32, 32, green));

    // Only the program part of Exec may be compared: the option and the %F field code after it are
    // not part of the path.
    data.Write("applications/red.desktop", Entry("Exec=/opt/vt/bin/red-tool --start %F\nIcon=" + redPicture.toUtf8()));
    // The quotes keep a path with a space together, and the entry lies in a subfolder, so the scan
    // has to descend.
    data.Write("applications/sub/blue.desktop",
               Entry("Exec=\"/opt/vt/odd dir/blue\" %u\nIcon=" + bluePicture.toUtf8()));
    // Exec without a folder can match by base name only, whichever folder the executable is in.
    data.Write("applications/named.desktop", Entry("TryExec=vt-named\nExec=vt-named\nIcon=" + redPicture.toUtf8()));
    data.Write("applications/themed.desktop", Entry("Exec=/opt/vt/bin/themed\nIcon=vt-green"));
    data.Write("applications/huge.desktop",
               Entry("Exec=/opt/vt/bin/huge\nIcon=" + (data.System() + "/pictures/huge.png").toUtf8()));
    data.Write("applications/missing.desktop", Entry("Exec=/opt/vt/bin/missing\nIcon=/no/such/picture.png"));
    data.Write("applications/noicon.desktop", Entry("Exec=/opt/vt/bin/noicon"));
    // The keys are well formed but stand in another group, so they must not give grouped an icon.
    data.Write("applications/other-group.desktop",
               "[Desktop Action x]\nExec=/opt/vt/bin/grouped\nIcon=" + redPicture.toUtf8() + "\n");
    // The text starts with a zero byte, so its length has to come from the array and not from
    // strlen, which would give 0; the 1 taken off is the terminator. It lies beside the good
    // entries to show that they are still read.
    const char junk[] = "\x00\xff[Desktop Entry\nExec\n=\nIcon";
    data.Write("applications/junk.desktop", QByteArray(junk, sizeof junk - 1));

    struct Case {
        const char* file;
        QRgb colour;  // 0: no icon
    } cases[] = {{"/opt/vt/bin/red-tool", red},
                 {"/opt/vt/odd dir/blue", blue},
                 {"/usr/lib/elsewhere/vt-named", red},   // by base name
                 {"/elsewhere/red-tool", red},            // by base name of an absolute Exec
                 {"/opt/vt/bin/themed", green},
                 {"/opt/vt/bin/huge", 0},
                 {"/opt/vt/bin/missing", 0},
                 {"/opt/vt/bin/noicon", 0},
                 {"/opt/vt/bin/grouped", 0},
                 {"/opt/vt/bin/unknown", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(IconColourOf(c.file), c.colour) << c.file;
    EXPECT_EQ(ExtractIconA(nullptr, "/opt/vt/bin/red-tool", 1), nullptr) << "only the first icon";
    EXPECT_EQ(ExtractIconA(nullptr, "", 0), nullptr);
}

TEST(Icons, EarlierDataFoldersWinAndNewEntriesAreSeen)
{
    TempXdgData data;
    const QRgb red = qRgba(200, 0, 0, 255);
    const QRgb blue = qRgba(0, 0, 200, 255);
    const QString redPicture = data.Write("pictures/red.png", PngOf(32, 32, red));
    const QString bluePicture = data.Write("pictures/blue.png", PngOf(32, 32, blue));
    // Looking before the entry exists makes the next check meaningful: a miss must not be
    // remembered once an entry has been added.
    EXPECT_EQ(IconColourOf("/opt/vt/bin/tool"), 0u);
    data.Write("applications/tool.desktop", Entry("Exec=/opt/vt/bin/tool\nIcon=" + bluePicture.toUtf8()));
    EXPECT_EQ(IconColourOf("/opt/vt/bin/tool"), blue) << "an entry added later";
    // Write puts files under the system folder, so the user's entry is written by hand. It has the
    // same file name and the same Exec as the system one and differs only in its icon.
    QDir().mkpath(data.Home() + "/applications");
    QFile own(data.Home() + "/applications/tool.desktop");
    own.open(QIODevice::WriteOnly);
    own.write(Entry("Exec=/opt/vt/bin/tool\nIcon=" + redPicture.toUtf8()));
    // Closing flushes the entry to disk before the lookup reads it.
    own.close();
    EXPECT_EQ(IconColourOf("/opt/vt/bin/tool"), red) << "the user's own entry comes first";
}

// A desktop entry anyone may write can name a FIFO as its icon, be one, or name a theme icon
// that is one in a theme whose index is one: none of them holds the lookup, and the other
// entries still give their icons.
TEST(Icons, FifosAreSkippedWithoutWaiting)
{
    TempXdgData data;
    const QRgb red = qRgba(200, 0, 0, 255);
    const QRgb green = qRgba(0, 150, 0, 255);
    const QString redPicture = data.Write("pictures/red.png", PngOf(32, 32, red));
    data.Write("applications/red.desktop", Entry("Exec=/opt/vt/bin/red-tool\nIcon=" + redPicture.toUtf8()));
    data.Write("icons/hicolor/index.theme",
               "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n\n[32x32/apps]\nSize=32\nType=Fixed\n");
    data.Write("icons/hicolor/32x32/apps/vt-green.png", PngOf(32, 32, green));
    data.Write("applications/themed.desktop", Entry("Exec=/opt/vt/bin/themed\nIcon=vt-green"));
    // An ordinary open of a FIFO for reading blocks until somebody opens it for writing, and
    // nobody does here.
    const Fifo picture((data.System() + "/pictures/fifo.png").toStdString());
    data.Write("applications/fifo-icon.desktop", Entry("Exec=/opt/vt/bin/fifo-icon\nIcon=" +
                                                        QByteArray::fromStdString(picture.Path())));
    const Fifo themed((data.System() + "/icons/hicolor/32x32/apps/vt-fifo.png").toStdString());
    data.Write("applications/fifo-theme.desktop", Entry("Exec=/opt/vt/bin/fifo-theme\nIcon=vt-fifo"));
    QDir().mkpath(data.System() + "/icons/Adwaita");
    const Fifo themeIndex((data.System() + "/icons/Adwaita/index.theme").toStdString());
    const Fifo entry((data.System() + "/applications/fifo.desktop").toStdString());
    // Without this check a FIFO that could not be made would be a missing file, and the test would
    // pass without testing anything.
    for (const Fifo* fifo : {&picture, &themed, &themeIndex, &entry})
        ASSERT_TRUE(fifo->Made()) << fifo->Path();

    const struct {
        const char* file;
        QRgb colour;
    } cases[] = {{"/opt/vt/bin/fifo-icon", 0},
                 {"/opt/vt/bin/fifo-theme", 0},
                 {"/opt/vt/bin/themed", green},
                 {"/opt/vt/bin/red-tool", red}};
    for (const auto& c : cases) {
        // The result is empty when the lookup waited on one of the FIFOs, so it has to be checked
        // before it is dereferenced.
        const auto colour =
            Fifo::ReadWithoutWaitingOn({&entry, &picture, &themed, &themeIndex}, [&] { return IconColourOf(c.file); });
        ASSERT_TRUE(colour.has_value()) << c.file << ": waited on a FIFO";
        EXPECT_EQ(*colour, c.colour) << c.file;
    }
}

TEST(WindowIcons, PropertyValuesAreCheckedAgainstTheirLength)
{
    // Each image is its width, its height and then width times height ARGB values, with the next
    // image right behind: 2 + 2 * 1 values, then 2 + 1 * 1, seven in all.
    const std::vector<std::uint32_t> two{2, 1, 0xFF000001, 0xFF000002, 1, 1, 0x80FFFFFF};
    const std::vector<WindowIconImage> images = ParseWindowIcons(two);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[0].width, 2u);
    EXPECT_EQ(images[0].argb[1], 0xFF000002u);
    EXPECT_EQ(images[1].argb[0], 0x80FFFFFFu);

    struct Case {
        const char* what;
        std::vector<std::uint32_t> values;
    } cases[] = {{"declared larger than the data", {4, 4, 1, 2, 3}},
                 {"a second image cut short", {1, 1, 5, 3, 3, 1}},
                 {"a lone width", {1, 1, 5, 7}},
                 {"zero width", {0, 1}},
                 {"too large to be an icon", {MaxWindowIconSide + 1, 1}},
                 {"sizes whose product wraps", {0xFFFFFFFF, 0xFFFFFFFF, 1}}};
    // Bad data voids the whole list: {1, 1, 5, 3, 3, 1} starts with a complete image, yet nothing
    // is returned. In the last case 0xFFFFFFFF squared is 1 in 32-bit arithmetic, just the number
    // of pixels supplied, so a length check on the wrapped product would accept it.
    for (const Case& c : cases)
        EXPECT_TRUE(ParseWindowIcons(c.values).empty()) << c.what;
    EXPECT_TRUE(ParseWindowIcons({}).empty());
}

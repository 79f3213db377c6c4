/*
 * Checks icon theme lookup from the index text up to the file found. The first test parses an
 * index into folders, the second asks single folders how well they suit a size, and the last runs
 * the whole search over a temporary tree of themes. The picture files there hold only a
 * placeholder byte, since the search is judged by the path it returns and not by the contents.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/IconTheme.h"

namespace {

// Creates the parent folders first, because opening a QFile for writing does not create them.
void WriteFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(contents);
}

}  // namespace

TEST(IconTheme, IndexNamesTheFoldersOfScaleOneWithTheirSizes)
{
    // Seven folders are listed and three are kept: 16x16/apps, scalable/apps and 48/apps. Each of
    // the other four breaks one rule, in the order the count's message gives them. The space after
    // the comma in Inherits must not end up in the name.
    const IconThemeIndex index = ParseIconThemeIndex(
        "[Icon Theme]\nName=T\nInherits=Base, hicolor\n"
        "Directories=16x16/apps,16x16@2/apps,scalable/apps,48/apps,missing,../up,nosize\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n"
        "[16x16@2/apps]\nSize=16\nScale=2\nType=Fixed\n"
        "[scalable/apps]\nSize=64\nMinSize=8\nMaxSize=512\nType=Scalable\n"
        "[48/apps]\nSize=48\n"
        "[../up]\nSize=32\n"
        "[nosize]\nType=Fixed\n");
    EXPECT_EQ(index.inherits, QStringList({"Base", "hicolor"}));
    ASSERT_EQ(index.folders.size(), 3u) << "not another scale, no group, no way out, no size";
    EXPECT_EQ(index.folders[0].path, "16x16/apps");
    EXPECT_EQ(index.folders[1].kind, IconThemeFolder::Scalable);
    EXPECT_EQ(index.folders[2].kind, IconThemeFolder::Threshold) << "the default";
    EXPECT_EQ(index.folders[2].threshold, 2);
    EXPECT_TRUE(ParseIconThemeIndex("Directories=a\n[a]\nSize=1\n").folders.empty()) << "no [Icon Theme]";
}

TEST(IconTheme, WhichSizesAFolderFitsAndHowFarItIs)
{
    // The numbers after the kind are the nominal, smallest and largest size and the threshold.
    // Distance is measured to the nearest edge of the range that fits: 300 against a largest size
    // of 256 is 44 away, and 48 with threshold 4 accepts 44 to 52, so 60 is 8 away.
    const IconThemeFolder fixed{"f", IconThemeFolder::Fixed, 32, 32, 32, 2};
    const IconThemeFolder scalable{"s", IconThemeFolder::Scalable, 64, 16, 256, 2};
    const IconThemeFolder threshold{"t", IconThemeFolder::Threshold, 48, 48, 48, 4};
    const struct {
        const IconThemeFolder* folder;
        int side;
        bool fits;
        int distance;
    } cases[] = {{&fixed, 32, true, 0},      {&fixed, 30, false, 2},      {&scalable, 16, true, 0},
                 {&scalable, 8, false, 8},   {&scalable, 300, false, 44}, {&threshold, 44, true, 0},
                 {&threshold, 40, false, 4}, {&threshold, 60, false, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.folder->Fits(c.side), c.fits) << c.folder->path.toStdString() << " " << c.side;
        EXPECT_EQ(c.folder->Distance(c.side), c.distance) << c.folder->path.toStdString() << " " << c.side;
    }
}

TEST(IconTheme, TheThemeThenWhatItInheritsThenTheFallbackThenThePixmaps)
{
    QTemporaryDir root;
    const QString first = root.path() + "/first";
    const QString second = root.path() + "/second";
    const QString pixmaps = root.path() + "/pixmaps";
    // Only the first base folder has an index for Own, yet its folders are looked for under both
    // bases; that is how both.svg in the second one is found.
    WriteFile(first + "/Own/index.theme",
              "[Icon Theme]\nInherits=Parent\nDirectories=16/apps,32/apps\n[16/apps]\nSize=16\nType=Fixed\n"
              "[32/apps]\nSize=32\nType=Fixed\n");
    WriteFile(second + "/Parent/index.theme", "[Icon Theme]\nDirectories=apps\n[apps]\nSize=32\nType=Fixed\n");
    WriteFile(second + "/hicolor/index.theme", "[Icon Theme]\nDirectories=apps\n[apps]\nSize=32\nType=Fixed\n");
    // This name exists at 16 only, so a search for 32 has to settle for it.
    WriteFile(first + "/Own/16/apps/small.png", "x");
    WriteFile(first + "/Own/16/apps/both.png", "x");
    WriteFile(second + "/Own/32/apps/both.svg", "x");
    WriteFile(second + "/Parent/apps/inherited.xpm", "x");
    WriteFile(second + "/hicolor/apps/fallback.png", "x");
    WriteFile(pixmaps + "/plain.png", "x");
    // A directory with an icon's file name: testing that the path exists would not be enough to
    // reject it.
    QDir().mkpath(second + "/Own/32/apps/folder.png");

    const QStringList bases{first, second};
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"both", second + "/Own/32/apps/both.svg"},  // the size asked for, in another base folder
        {"small", first + "/Own/16/apps/small.png"},  // the closest when no folder fits
        {"inherited", second + "/Parent/apps/inherited.xpm"},
        {"fallback", second + "/hicolor/apps/fallback.png"},
        {"plain", pixmaps + "/plain.png"},
        {"folder", QString()},  // not a regular file
        {"../Own/16/apps/small", QString()},
        {"none", QString()},
    };
    // Apart from "both", each name that is found has its file in a single place, so each stage of
    // the search has to be reached in turn. A failed search returns an empty path, and a name that
    // contains a path finds nothing.
    for (const auto& c : cases)
        EXPECT_EQ(FindThemeIcon(c.name, 32, "Own", "hicolor", bases, {pixmaps}), c.path) << c.name;
}

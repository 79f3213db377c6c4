#include <unistd.h>

#include <fstream>
#include <optional>
#include <string>
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/ProcFiles.h"
#include "support/Fifo.h"

namespace {

constexpr std::size_t kBound = 16;

}  // namespace

// What anyone may put under the user's data folders: only a regular file is read, and only
// when it fits the bound; nothing waits on a FIFO.
TEST(ReadRegularFile, ReadsOnlyRegularFilesThatFitTheBound)
{
    QTemporaryDir dir;
    const std::string root = dir.path().toStdString();
    std::ofstream(root + "/fits") << "sixteen bytes!!\n";
    std::ofstream(root + "/larger") << "seventeen bytes!\n";
    const Fifo fifo(root + "/fifo");
    ASSERT_TRUE(fifo.Made());
    ASSERT_EQ(symlink((root + "/fits").c_str(), (root + "/to-fits").c_str()), 0);
    ASSERT_EQ(symlink(fifo.Path().c_str(), (root + "/to-fifo").c_str()), 0);

    const struct {
        const char* name;
        std::optional<std::string> contents;
    } cases[] = {
        {"fits", "sixteen bytes!!\n"},
        {"to-fits", "sixteen bytes!!\n"},
        {"larger", std::nullopt},
        {"fifo", std::nullopt},
        {"to-fifo", std::nullopt},
        {".", std::nullopt},
        {"missing", std::nullopt},
    };
    for (const auto& c : cases) {
        const std::string path = root + "/" + c.name;
        const auto read = fifo.ReadWithoutWaiting([&] { return ReadRegularFile(path.c_str(), kBound); });
        ASSERT_TRUE(read.has_value()) << c.name << ": waited on a FIFO";
        EXPECT_EQ(*read, c.contents) << c.name;
    }
}

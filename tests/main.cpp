#include <cstdlib>

#include <QApplication>
#include <gtest/gtest.h>

// The test binary runs at build time too, to list its tests, where there may be no display.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

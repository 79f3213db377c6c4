#include <cstdlib>

#include <gtest/gtest.h>

#include "app/VantrelApp.h"

// The tests run under the program's own application object, which starts nothing until a test
// asks it to. The test binary runs at build time too, to list its tests, where there may be no
// display.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CVantrelApp app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

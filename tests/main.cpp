#include <cstdlib>

#include <gtest/gtest.h>

#include "app/VantrelApp.h"
#include "model/MemoryStatus.h"
#include "platform/Registry.h"

namespace {

// The program-wide sources a test may redirect or fill (the live /proc source keeps descriptors
// and caches between refreshes) start every test as the program would find them, so a result
// never depends on which tests ran before it in the same process.
class ProgramWideStateReset : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override
    {
        ResetPerformanceSourceForTesting();
        ResetMachineValuesForTesting();
        ResetMemoryStatusForTesting();
    }
};

}  // namespace

// The tests run under the program's own application object, which starts nothing until a test
// asks it to. The test binary runs at build time too, to list its tests, where there may be no
// display.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    CVantrelApp app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new ProgramWideStateReset);
    return RUN_ALL_TESTS();
}

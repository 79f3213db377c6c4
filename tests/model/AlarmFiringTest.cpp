// The processor alarm on live children: the bell rings every refresh while an alarm stands fired,
// and the list's alarm sink hears of each firing once, with the row and the share that fired it.

#include <chrono>
#include <set>
#include <thread>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "model/AlarmSink.h"
#include "model/ProcessList.h"
#include "model/ProcessOps.h"
#include "support/QuietMachine.h"
#include "support/ChildProcess.h"
#include "support/RefreshOfNow.h"
#include "support/FakeListView.h"
#include "support/TempSettings.h"

namespace {

class RecordingAlarmSink : public IAlarmSink {
public:
    struct Notice {
        const CListEntry* row;
        DWORD id;
        std::string label;
        DWORD cpu;
    };
    void AlarmFired(const CListEntry& entry) override
    {
        notices.push_back({&entry, entry.GetId(), entry.Label(), entry.GetCpu()});
    }
    std::vector<Notice> notices;
};

class AlarmFiring : public ::testing::Test {
protected:
    AlarmFiring() : previousOps(GetProcessOps())
    {
        SetProcessOps(&ops);
        list.SetAlarmSink(&sink);
    }
    ~AlarmFiring() override
    {
        SetProcessOps(previousOps);
    }

    ChildProcess& Start(const char* name)
    {
        const std::string path = ChildProcess::CopyOfHelper("child", dir.path().toStdString(), name);
        children.push_back(
            std::make_unique<ChildProcess>(path, std::vector<std::string>{}, std::nullopt, std::nullopt, 0));
        EXPECT_EQ(children.back()->ReadLine(), "ready");
        return *children.back();
    }

    ChildProcess& StartBurning(const char* name)
    {
        ChildProcess& child = Start(name);
        EXPECT_TRUE(child.Send("burn"));
        EXPECT_EQ(child.ReadLine(), "burning");
        return child;
    }

    // A refresh far enough from the last one to give every row a new reading.
    void Refresh()
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        RefreshOfNow(list);
    }

    CListEntry* RowOf(const ChildProcess& child) const
    {
        for (CListEntry* row : list.Entries())
            if (row->GetId() == static_cast<DWORD>(child.Pid()))
                return row;
        return nullptr;
    }

    static void Arm(CListEntry& row, DWORD threshold)
    {
        row.SetAlarmThreshold(threshold);
        row.SetAlarm(TRUE);
    }

    TempSettings settings;
    QuietMachine machine;
    ProcessOps ops{&machine};
    ProcessOps* previousOps;
    FakeListView view;
    CProcessList list{&view, machine};
    RecordingAlarmSink sink;
    QTemporaryDir dir;
    std::vector<std::unique_ptr<ChildProcess>> children;
};

TEST_F(AlarmFiring, OneNoticePerFiringWhileTheBellRingsEveryRefresh)
{
    const ChildProcess& burner = StartBurning("vtalarmburner");
    const ChildProcess& idle = Start("vtalarmidle");
    Refresh();
    CListEntry* burning = RowOf(burner);
    ASSERT_NE(burning, nullptr);
    ASSERT_NE(RowOf(idle), nullptr);
    Arm(*burning, 1);
    Arm(*RowOf(idle), 100);

    int refreshes = 0;
    while (!burning->IsAlarmFired() && refreshes++ < 20)
        Refresh();
    ASSERT_TRUE(burning->IsAlarmFired());
    ASSERT_EQ(sink.notices.size(), 1u);
    EXPECT_EQ(sink.notices[0].row, burning);
    EXPECT_EQ(sink.notices[0].id, static_cast<DWORD>(burner.Pid()));
    EXPECT_EQ(sink.notices[0].label, "vtalarmburner");
    EXPECT_GE(sink.notices[0].cpu, 1u) << "the share that fired it";
    EXPECT_EQ(machine.rings, 1);

    for (int i = 0; i < 4; ++i)
        Refresh();
    EXPECT_EQ(sink.notices.size(), 1u) << "the alarm stands fired: no further notice";
    EXPECT_EQ(machine.rings, 5) << "but the bell every refresh";
    EXPECT_FALSE(RowOf(idle)->IsAlarmFired());

    // Cancelled, the alarm is silent; set again, the same firing rings again without a notice.
    burning->SetAlarm(FALSE);
    Refresh();
    EXPECT_EQ(machine.rings, 5);
    burning->SetAlarm(TRUE);
    Refresh();
    EXPECT_EQ(machine.rings, 6);
    EXPECT_EQ(sink.notices.size(), 1u);
}

// A paint of the row can find the alarm fired first (the painter asks on every draw): the next
// refresh tells of it all the same, once, as it does of another row's firing in that refresh.
TEST_F(AlarmFiring, AFiringAPaintFoundIsToldByTheNextRefresh)
{
    const ChildProcess& first = StartBurning("vtalarmpainted");
    const ChildProcess& second = StartBurning("vtalarmsecond");
    Refresh();
    Refresh();
    CListEntry* painted = RowOf(first);
    CListEntry* other = RowOf(second);
    ASSERT_NE(painted, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_GE(painted->GetCpu(), 1u);
    Arm(*painted, 1);
    ASSERT_TRUE(painted->CheckAlarm()) << "as a paint finds it";
    EXPECT_TRUE(sink.notices.empty());
    Arm(*other, 1);
    Refresh();
    Refresh();
    ASSERT_EQ(sink.notices.size(), 2u) << "both firings, each once";
    const std::set<const CListEntry*> told = {sink.notices[0].row, sink.notices[1].row};
    EXPECT_EQ(told, (std::set<const CListEntry*>{painted, other}));
}

}  // namespace

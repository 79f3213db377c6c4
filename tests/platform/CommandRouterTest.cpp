/*
 * Checks how a command id finds its handler among the targets on a route, and how the actions for
 * such ids follow the program's state. Execute() tries the targets in route order and runs the
 * first handler it finds, after which the actions are updated. Update handlers set check marks,
 * text and enabling through CCmdUI. The fixture's three recorders share one log, which shows who
 * ran and in what order.
 */
#include <memory>
#include <string>
#include <vector>

#include <QAction>
#include <QActionGroup>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include "platform/CommandRouter.h"

namespace {

constexpr UINT kRefresh = 32089;
constexpr UINT kGradient = 1;
constexpr UINT kUnhandled = 32085;

// A target that records which of its handlers ran.
class Recorder : public CCmdTarget {
public:
    explicit Recorder(std::string name, std::vector<std::string>* log) : m_name(std::move(name)), m_log(log) {}

    void Handle(UINT id)
    {
        // The entry joins name and id, as in "frame:32089", so one log can tell both the target
        // and the command.
        MapCommand(id, [this, id] { m_log->push_back(m_name + ":" + std::to_string(id)); });
    }

private:
    std::string m_name;
    std::vector<std::string>* m_log;
};

class CommandRouterTest : public ::testing::Test {
protected:
    CommandRouterTest() : view("view", &log), frame("frame", &log), app("app", &log)
    {
        router.SetRoute({&view, &frame, &app});
    }

    // Member order matters here: the recorders are given the log's address, so it comes first. The
    // router comes last and is destroyed before the targets on its route.
    std::vector<std::string> log;
    Recorder view;
    Recorder frame;
    Recorder app;
    CCommandRouter router;
};

TEST_F(CommandRouterTest, CommandGoesToTheFirstTargetOnTheRouteThatHandlesIt)
{
    // Handlers are added from the far end of the route towards its start. The frame wins at first,
    // then the view once it has a handler, so a handler mapped after SetRoute() counts at the next
    // Execute().
    app.Handle(kRefresh);
    frame.Handle(kRefresh);
    EXPECT_TRUE(router.Execute(kRefresh));
    view.Handle(kRefresh);
    EXPECT_TRUE(router.Execute(kRefresh));
    EXPECT_FALSE(router.Execute(kUnhandled));
    EXPECT_EQ(log, (std::vector<std::string>{"frame:32089", "view:32089"}));
}

TEST_F(CommandRouterTest, RangesReceiveTheirCommandAndSingleIdentifiersWin)
{
    std::vector<UINT> speeds;
    view.MapCommandRange(32133, 32136, [&](UINT id) { speeds.push_back(id); });
    // This id also lies in the range mapped just before, and the single mapping takes it. 32132
    // and 32137 are just outside the range and reach no handler, so speeds receives 32133 and
    // 32135 only.
    view.Handle(32136);
    for (UINT id : {32132u, 32133u, 32135u, 32136u, 32137u})
        router.Execute(id);
    EXPECT_EQ(speeds, (std::vector<UINT>{32133, 32135}));
    EXPECT_EQ(log, (std::vector<std::string>{"view:32136"}));
}

TEST_F(CommandRouterTest, UpdatesEnableCheckBulletAndRename)
{
    bool flag = true;
    int speed = 1;
    view.MapCommand(kGradient, [&] { flag = !flag; });
    view.MapUpdate(kGradient, [&](CCmdUI* ui) { ui->SetCheck(flag); });
    view.MapCommandRange(32133, 32136, [&](UINT id) { speed = static_cast<int>(id - 32133); });
    // The speed is the distance from 32133, so the starting speed of 1 puts the bullet on 32134.
    view.MapUpdateRange(32133, 32136, [&](CCmdUI* ui) { ui->SetRadio(speed == static_cast<int>(ui->m_nID - 32133)); });
    frame.MapUpdate(kRefresh, [](CCmdUI* ui) { ui->SetText("Refresh &Now"); });
    app.Handle(kRefresh);

    // The actions are requested before UpdateAll(), so all five exist when it runs.
    QAction* gradient = router.Action(kGradient);
    QAction* normal = router.Action(32134);
    QAction* low = router.Action(32135);
    QAction* refresh = router.Action(kRefresh);
    QAction* hideIdle = router.Action(kUnhandled);
    router.UpdateAll();
    EXPECT_TRUE(gradient->isCheckable());
    EXPECT_TRUE(gradient->isChecked());
    EXPECT_EQ(gradient->actionGroup(), nullptr) << "a tick, not a bullet";
    EXPECT_TRUE(normal->isChecked());
    ASSERT_NE(normal->actionGroup(), nullptr);
    EXPECT_TRUE(normal->actionGroup()->isExclusive()) << "drawn as a bullet";
    EXPECT_FALSE(low->isChecked());
    EXPECT_EQ(refresh->text().toStdString(), "Refresh &Now");
    EXPECT_TRUE(refresh->isEnabled()) << "the frame's update leaves enabling to the app's handler";
    EXPECT_FALSE(refresh->isCheckable());
    EXPECT_FALSE(hideIdle->isEnabled()) << "no one handles it";

    // 32135 - 32133 = 2 becomes the new speed, and the bullet moves without another call to
    // UpdateAll().
    router.Execute(32135);
    EXPECT_FALSE(normal->isChecked()) << "every action is updated after a command";
    EXPECT_TRUE(low->isChecked());
    router.Execute(kGradient);
    EXPECT_FALSE(gradient->isChecked());
}

TEST_F(CommandRouterTest, EnableDecidesWhenAnUpdateHandlerSaysSo)
{
    view.Handle(kRefresh);
    bool allowed = false;
    // The view handles this command, which alone would enable it. The update handler's own
    // Enable() call overrides that and reads the flag afresh at each update.
    frame.MapUpdate(32130, [&](CCmdUI* ui) { ui->Enable(allowed); });
    view.Handle(32130);
    view.MapUpdate(32119, [](CCmdUI* ui) { ui->SetCheck(0); });  // an update, no command handler

    // 32119 has an update handler that only sets the check, and no target handles the command, so
    // it stays disabled.
    router.UpdateActions({router.Action(kRefresh), router.Action(32130), router.Action(32119)});
    EXPECT_TRUE(router.Action(kRefresh)->isEnabled());
    EXPECT_FALSE(router.Action(32130)->isEnabled());
    EXPECT_FALSE(router.Action(32119)->isEnabled());
    allowed = true;
    router.Update(router.Action(32130));
    EXPECT_TRUE(router.Action(32130)->isEnabled());
}

TEST_F(CommandRouterTest, TriggeredActionsCarryTheirCommandAfterTheTriggerReturns)
{
    bool on = false;
    view.MapCommand(kGradient, [&] { on = !on; });
    view.MapUpdate(kGradient, [&](CCmdUI* ui) { ui->SetCheck(on); });
    QAction* action = router.Action(kGradient);
    EXPECT_EQ(router.Action(kGradient), action) << "one action per command";
    EXPECT_EQ(CCommandRouter::CommandOf(action), kGradient);
    QAction foreign;
    // An action that the router did not make carries no command, which is reported as 0.
    EXPECT_EQ(CCommandRouter::CommandOf(&foreign), 0u);

    action->trigger();
    EXPECT_FALSE(on) << "posted, not run inside the trigger";
    // The posted command runs only when events are processed, and the check mark is brought up to
    // date in the same pass.
    QCoreApplication::processEvents();
    EXPECT_TRUE(on);
    EXPECT_TRUE(action->isChecked());
}

TEST_F(CommandRouterTest, TargetsLeaveTheRouteWhenDestroyedOrMoved)
{
    // Held by pointer so that it can be destroyed while still on the route. The router has to drop
    // it then, or the next Execute() would call into a dead target.
    auto transient = std::make_unique<Recorder>("transient", &log);
    transient->Handle(kRefresh);
    router.SetRoute({transient.get(), &view});
    EXPECT_EQ(router.GetRoute().size(), 2u);
    transient.reset();
    EXPECT_EQ(router.GetRoute().size(), 1u);
    // The view is still on the route but has no handler for this command.
    EXPECT_FALSE(router.Execute(kRefresh));

    CCommandRouter other;
    other.SetRoute({&view});
    EXPECT_TRUE(router.GetRoute().empty()) << "a target has one route";
    EXPECT_EQ(other.GetRoute().size(), 1u);
}

TEST(CommandRouterLifetimeTest, CommandMayDestroyTheRouterThatRanIt)
{
    auto router = std::make_unique<CCommandRouter>();
    CCmdTarget target;
    bool ran = false;
    // The handler destroys the router while its Execute() is still running. Once a handler
    // returns, Execute() must therefore not touch the router's members, even to update actions,
    // unless it knows that the router still exists.
    target.MapCommand(57665, [&] {
        ran = true;
        router.reset();
    });
    router->SetRoute({&target});
    // The call goes through a plain pointer because the handler empties the unique_ptr partway
    // through.
    CCommandRouter* raw = router.get();
    EXPECT_TRUE(raw->Execute(57665));
    EXPECT_TRUE(ran);
    EXPECT_EQ(router, nullptr);
}

}  // namespace

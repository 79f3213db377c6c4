/*
 * Carries commands from QActions to the targets on the route and brings the targets' state back to
 * the actions. A trigger goes through Post to the event loop, then Execute runs the first target
 * with a handler, updates every action and calls the after-command callback. Router and targets
 * point at each other, so SetRoute, Forget and both destructors keep m_route and m_router in step.
 */
#include "platform/CommandRouter.h"

#include <QAction>
#include <QActionGroup>
#include <QPointer>

CCommandRouter::CCommandRouter(QObject* parent) : QObject(parent) {}

CCommandRouter::~CCommandRouter()
{
    // Targets may outlive the router; a pointer left in them would make their destructors call
    // Forget on a dead object.
    for (CCmdTarget* target : m_route)
        target->m_router = nullptr;
}

void CCommandRouter::SetRoute(std::vector<CCmdTarget*> targets)
{
    for (CCmdTarget* target : m_route)
        target->m_router = nullptr;
    m_route.clear();
    for (CCmdTarget* target : targets) {
        if (!target)
            continue;
        // The old route was released above, so a target that still has another router is taken out
        // of that router's route first.
        if (target->m_router && target->m_router != this)
            target->m_router->Forget(target);
        target->m_router = this;
        m_route.push_back(target);
    }
}

void CCommandRouter::Forget(CCmdTarget* target)
{
    // Removes every occurrence, so a target listed twice in the route leaves no pointer behind.
    std::erase(m_route, target);
    target->m_router = nullptr;
}

QAction* CCommandRouter::Action(UINT id)
{
    if (const auto found = m_actions.find(id); found != m_actions.end())
        return found->second;
    auto* action = new QAction(this);
    // Stored as an unsigned int, the exact type CommandOf checks for before it trusts the data.
    action->setData(QVariant::fromValue(id));
    connect(action, &QAction::triggered, this, [this, id] { Post(id); });
    m_actions.emplace(id, action);
    return action;
}

UINT CCommandRouter::CommandOf(const QAction* action)
{
    if (!action || action->data().typeId() != QMetaType::UInt)
        return 0;
    return action->data().toUInt();
}

BOOL CCommandRouter::Execute(UINT id)
{
    // The route is copied and the router watched: a command may change the route, or close the
    // window that owns the router.
    const std::vector<CCmdTarget*> route = m_route;
    const QPointer<CCommandRouter> self(this);
    for (CCmdTarget* target : route) {
        if (!target->HasCommandHandler(id))
            continue;
        // The loop ends with the first handler, so later targets in the copy, which the command
        // may have destroyed, are not touched.
        target->OnCommand(id);
        if (!self)
            return TRUE;
        UpdateAll();
        if (m_afterCommand)
            m_afterCommand();
        return TRUE;
    }
    return FALSE;
}

void CCommandRouter::Post(UINT id)
{
    // With the router as context object, Qt drops the queued call if the router is destroyed
    // before the event loop gets to it.
    QMetaObject::invokeMethod(this, [this, id] { Execute(id); }, Qt::QueuedConnection);
}

bool CCommandRouter::AnyoneHandles(UINT id) const
{
    for (const CCmdTarget* target : m_route)
        if (target->HasCommandHandler(id))
            return true;
    return false;
}

namespace {

// Qt draws a bullet for a checkable action in an exclusive group; a group of its own keeps the
// action from unchecking any other.
void ShowAsRadio(QAction* action, bool radio)
{
    if (radio && !action->actionGroup()) {
        auto* group = new QActionGroup(action);
        // ExclusiveOptional lets the group's single action be unchecked again.
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
        action->setActionGroup(group);
    } else if (!radio && action->actionGroup()) {
        QActionGroup* group = action->actionGroup();
        action->setActionGroup(nullptr);
        delete group;
    }
}

}  // namespace

void CCommandRouter::Update(QAction* action)
{
    // Actions the router did not make, such as a menu's separators, are left as they are.
    if (!action || action->parent() != this)
        return;
    const UINT id = CommandOf(action);
    CCmdUI ui(id);
    for (CCmdTarget* target : m_route)
        if (target->OnUpdate(&ui))
            break;
    action->setEnabled(ui.GetEnabled().value_or(AnyoneHandles(id)));
    if (const std::optional<int> check = ui.GetCheck()) {
        // Checkable comes before the check, since an action shows a tick or bullet only while it
        // is checkable. setChecked emits toggled, not triggered, so showing a state does not post
        // the command again.
        action->setCheckable(true);
        ShowAsRadio(action, ui.IsRadio());
        action->setChecked(*check != 0);
    } else {
        ShowAsRadio(action, false);
        action->setChecked(false);
        action->setCheckable(false);
    }
    if (ui.GetText())
        action->setText(QString::fromStdString(*ui.GetText()));
}

void CCommandRouter::UpdateActions(const QList<QAction*>& actions)
{
    for (QAction* action : actions)
        Update(action);
}

void CCommandRouter::UpdateAll()
{
    for (const auto& [id, action] : m_actions)
        Update(action);
}

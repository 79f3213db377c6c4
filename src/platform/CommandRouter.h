#pragma once
// Routes commands from menus, toolbars and keys to the objects that handle them.
//
// Every command has one QAction, made on first request and kept by the router, carrying the
// command's identifier as its data (an unsigned int). Triggering the action (menu, button,
// shortcut) posts the command: it is carried out from the event loop once the trigger's own
// handling is done, so a popup menu has closed and whoever opened it has stored what the menu
// is about before the command arrives.
//
// A command is offered along the route, in order (the view, then the frame, then the
// application); the first target with a handler for it carries it out. Updates take the same
// route: the first target with an update handler sets the state; when no handler says whether
// the command is enabled, it is enabled exactly when some target on the route has a handler for
// it, so a command no one handles is disabled.
//
// When updates run: the menu builder runs them on a menu's actions before the menu opens; the
// owner of a toolbar calls UpdateAll after every refresh; and after every command carried out
// all actions are updated, so a toggled state shows at once.
//
// User-interface thread only. The router does not own its targets.

#include <functional>
#include <map>
#include <vector>

#include <QObject>

#include "platform/CmdTarget.h"

class QAction;

class CCommandRouter : public QObject {
public:
    explicit CCommandRouter(QObject* parent = nullptr);
    ~CCommandRouter() override;

    // Replaces the route. A target on another router's route leaves that route.
    void SetRoute(std::vector<CCmdTarget*> targets);
    const std::vector<CCmdTarget*>& GetRoute() const { return m_route; }

    // The action of a command, made on first request; owned by the router.
    QAction* Action(UINT id);
    // The command an action carries; 0 for an action that carries none.
    static UINT CommandOf(const QAction* action);

    // Carries the command out now; FALSE when no target on the route handles it.
    BOOL Execute(UINT id);
    // Carries the command out from the event loop.
    void Post(UINT id);
    // Runs after every command carried out, once the actions show its result.
    void SetAfterCommand(std::function<void()> after) { m_afterCommand = std::move(after); }

    // Runs the update of the action's command and shows the result on it.
    void Update(QAction* action);
    void UpdateActions(const QList<QAction*>& actions);
    void UpdateAll();

private:
    friend class CCmdTarget;
    void Forget(CCmdTarget* target);
    bool AnyoneHandles(UINT id) const;

    std::vector<CCmdTarget*> m_route;       // not owned, in routing order
    std::map<UINT, QAction*> m_actions;     // children of the router, one per command
    std::function<void()> m_afterCommand;   // none by default
};

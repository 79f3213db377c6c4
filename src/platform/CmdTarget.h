#pragma once
// An object that takes commands: its command map binds command identifiers (or ranges of them)
// to a handler that carries the command out and to an update handler that reports the
// command's state through a CCmdUI. One handler of each kind per identifier; mapping an
// identifier again replaces its handler, and single identifiers win over ranges.
//
// A target takes part in at most one command router's route (platform/CommandRouter.h) and
// leaves it when it is destroyed.

#include <functional>
#include <map>
#include <vector>

#include "platform/CmdUI.h"

class CCommandRouter;

class CCmdTarget {
public:
    using CommandHandler = std::function<void()>;
    using RangeHandler = std::function<void(UINT id)>;
    using UpdateHandler = std::function<void(CCmdUI* ui)>;

    CCmdTarget() = default;
    virtual ~CCmdTarget();
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;

    void MapCommand(UINT id, CommandHandler handler);
    void MapCommandRange(UINT first, UINT last, RangeHandler handler);
    void MapUpdate(UINT id, UpdateHandler handler);
    void MapUpdateRange(UINT first, UINT last, UpdateHandler handler);

    bool HasCommandHandler(UINT id) const;
    bool HasUpdateHandler(UINT id) const;
    // Carries the command out; FALSE when this target has no handler for it.
    virtual BOOL OnCommand(UINT id);
    // Runs the update handler on ui; FALSE when this target has none for ui->m_nID.
    virtual BOOL OnUpdate(CCmdUI* ui);

private:
    friend class CCommandRouter;

    struct CommandRange {
        UINT first;
        UINT last;
        RangeHandler handler;
    };
    struct UpdateRange {
        UINT first;
        UINT last;
        UpdateHandler handler;
    };
    const CommandRange* FindCommandRange(UINT id) const;
    const UpdateRange* FindUpdateRange(UINT id) const;

    std::map<UINT, CommandHandler> m_commands;
    std::vector<CommandRange> m_commandRanges;  // searched newest first
    std::map<UINT, UpdateHandler> m_updates;
    std::vector<UpdateRange> m_updateRanges;    // searched newest first
    CCommandRouter* m_router = nullptr;         // the router whose route holds this target
};

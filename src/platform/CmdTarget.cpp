/*
 * Stores a target's handlers and picks the one for an identifier. The Map calls fill one table of
 * single identifiers and one list of ranges, for commands and for updates separately. OnCommand
 * and OnUpdate look up the single identifier first and then the ranges, and their result tells the
 * router whether a handler ran.
 */
#include "platform/CmdTarget.h"

#include "platform/CommandRouter.h"

CCmdTarget::~CCmdTarget()
{
    // Leaving the route here keeps the router from holding a pointer to a destroyed target.
    if (m_router)
        m_router->Forget(this);
}

void CCmdTarget::MapCommand(UINT id, CommandHandler handler)
{
    m_commands[id] = std::move(handler);
}

void CCmdTarget::MapCommandRange(UINT first, UINT last, RangeHandler handler)
{
    m_commandRanges.push_back(CommandRange{first, last, std::move(handler)});
}

void CCmdTarget::MapUpdate(UINT id, UpdateHandler handler)
{
    m_updates[id] = std::move(handler);
}

void CCmdTarget::MapUpdateRange(UINT first, UINT last, UpdateHandler handler)
{
    m_updateRanges.push_back(UpdateRange{first, last, std::move(handler)});
}

const CCmdTarget::CommandRange* CCmdTarget::FindCommandRange(UINT id) const
{
    // Searched from the back, so the newest of overlapping ranges wins: with 100-199 mapped first
    // and 150-160 later, 155 finds the second. The pointer returned lasts until the next range is
    // mapped.
    for (auto range = m_commandRanges.rbegin(); range != m_commandRanges.rend(); ++range)
        if (id >= range->first && id <= range->last)
            return &*range;
    return nullptr;
}

const CCmdTarget::UpdateRange* CCmdTarget::FindUpdateRange(UINT id) const
{
    for (auto range = m_updateRanges.rbegin(); range != m_updateRanges.rend(); ++range)
        if (id >= range->first && id <= range->last)
            return &*range;
    return nullptr;
}

bool CCmdTarget::HasCommandHandler(UINT id) const
{
    return m_commands.count(id) != 0 || FindCommandRange(id) != nullptr;
}

bool CCmdTarget::HasUpdateHandler(UINT id) const
{
    return m_updates.count(id) != 0 || FindUpdateRange(id) != nullptr;
}

BOOL CCmdTarget::OnCommand(UINT id)
{
    if (const auto single = m_commands.find(id); single != m_commands.end()) {
        // A copy: the handler may map the command anew while it runs.
        const CommandHandler handler = single->second;
        handler();
        return TRUE;
    }
    if (const CommandRange* range = FindCommandRange(id)) {
        // Copied for the same reason: mapping another range may move the vector's elements while
        // the handler runs.
        const RangeHandler handler = range->handler;
        handler(id);
        return TRUE;
    }
    return FALSE;
}

BOOL CCmdTarget::OnUpdate(CCmdUI* ui)
{
    if (!ui)
        return FALSE;
    if (const auto single = m_updates.find(ui->m_nID); single != m_updates.end()) {
        single->second(ui);
        return TRUE;
    }
    if (const UpdateRange* range = FindUpdateRange(ui->m_nID)) {
        range->handler(ui);
        return TRUE;
    }
    return FALSE;
}

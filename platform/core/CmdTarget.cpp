/*
 * Passes commands and command-UI updates from CCmdTarget into its message map, and forwards
 * wait-cursor changes to a hook. OnCmdMsg turns the notification code into an entry kind and a
 * code, looks up the entry in the map from the virtual GetMessageMap, and then either reports the
 * handler or calls it. The wait-cursor hook is one process-wide atomic pointer, set by
 * SetWaitCursorHook and read by each Begin or EndWaitCursor call.
 */
#include "platform/core/CmdTarget.h"

#include "platform/core/CmdUI.h"

#include <atomic>

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

namespace {

// Atomic, so the hook can be installed on one thread while another begins or ends a wait cursor.
// While it is null, both calls do nothing.
std::atomic<platform::WaitCursorHook> g_waitCursorHook{nullptr};

void ChangeWaitCursor(int change)
{
    if (platform::WaitCursorHook hook = g_waitCursorHook.load())
        hook(change);
}

const platform::MessageMapEntry kRootEntries[] = {platform::MessageMapEntry{}};
// The bottom of the map chain: its base is null and its only entry is a default-constructed
// MessageMapEntry.
const platform::MessageMap kRootMap = {nullptr, kRootEntries};

}  // namespace

const platform::MessageMap* CCmdTarget::GetThisMessageMap()
{
    return &kRootMap;
}

const platform::MessageMap* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    using platform::MessageEntryKind;
    MessageEntryKind kind = MessageEntryKind::kCommand;
    UINT code = static_cast<UINT>(nCode);
    // For example, MAKELONG(5, WM_NOTIFY) has WM_NOTIFY in the high word, so it is looked up as a
    // notify entry with code 5. Update-UI entries are matched on the id alone, with code 0.
    if (nCode == CN_UPDATE_COMMAND_UI) {
        kind = MessageEntryKind::kUpdateCommandUi;
        code = 0;
    } else if (HIWORD(static_cast<DWORD>(nCode)) == WM_NOTIFY) {
        kind = MessageEntryKind::kNotify;
        code = LOWORD(static_cast<DWORD>(nCode));
    }
    const platform::MessageMapEntry* entry = platform::FindCommandEntry(GetMessageMap(), kind, code, nID);
    if (!entry)
        return FALSE;
    // With handler info, only the target is reported and the handler is not called.
    if (pHandlerInfo) {
        pHandlerInfo->pTarget = this;
        return TRUE;
    }
    platform::MessageCall call;
    call.message = kind == MessageEntryKind::kNotify ? WM_NOTIFY : WM_COMMAND;
    call.id = nID;
    call.code = nCode;
    call.extra = pExtra;
    if (kind == MessageEntryKind::kUpdateCommandUi) {
        auto* cmdUi = static_cast<CCmdUI*>(pExtra);
        // Cleared before the call so the handler can set it to TRUE. Returning FALSE then lets the
        // caller keep routing the update to the next target.
        cmdUi->m_bContinueRouting = FALSE;
        entry->invoke(*this, *entry, call);
        return cmdUi->m_bContinueRouting ? FALSE : TRUE;
    }
    return entry->invoke(*this, *entry, call) ? TRUE : FALSE;
}

void CCmdTarget::BeginWaitCursor()
{
    ChangeWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    ChangeWaitCursor(-1);
}

namespace platform {

WaitCursorHook SetWaitCursorHook(WaitCursorHook hook)
{
    // Returns the hook it replaced, so a caller can put it back later.
    return g_waitCursorHook.exchange(hook);
}

}  // namespace platform

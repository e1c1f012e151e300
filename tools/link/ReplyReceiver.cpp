/*
 * Keeps a receive text filled from link events under a mutex of its own, and gives command
 * sessions pointers to that text, the mutex and the unfinished-answer slot. The session reads and
 * empties the same text the event handler appends to. Every access goes through CReceiveLock,
 * which waits at most kLockTimeoutMs; when that wait fails, the text is left alone.
 */
#include "tools/link/ReplyReceiver.h"

#include "tools/link/CommandSession.h"

#include "comm/CommManager.h"

#include "platform/core/Synchronization.h"

#include <cstdio>

CReceiveLock::CReceiveLock(HANDLE hMutex) : m_hMutex(hMutex), m_bLocked(false)
{
    if (!hMutex) return;
    const DWORD result = WaitForSingleObject(hMutex, CReplyReceiver::kLockTimeoutMs);
    // An abandoned mutex is still owned by this thread once the wait returns, so it counts as
    // locked and is released by the destructor.
    m_bLocked = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    if (!m_bLocked) std::fputs("SorvadelLib: receive text lock not obtained\n", stderr);
}

CReceiveLock::~CReceiveLock()
{
    if (m_bLocked) ReleaseMutex(m_hMutex);
}

CReplyReceiver::CReplyReceiver() : m_hMutex(CreateMutexW(nullptr, FALSE, nullptr)) {}

CReplyReceiver::~CReplyReceiver()
{
    if (m_hMutex) CloseHandle(m_hMutex);
}

LRESULT CReplyReceiver::OnCommNotify(CCommManager* pLink, LPARAM lParam, int nNodeNo)
{
    switch (LOWORD(lParam)) {
    case LINK_EVENT_READ:
        if (pLink) Append(pLink->GetInBuffAtOnce());
        break;
    case LINK_EVENT_ERROR: {
        CString line;
        // For node 3 this appends "NG.3\r\n", a line that the waiting session's token check takes
        // as that node's refusal.
        line.Format(u"NG.%d%s", nNodeNo, u"\r\n");
        Append(line);
        break;
    }
    default:
        break;
    }
    return 0;
}

void CReplyReceiver::Append(const CString& strText)
{
    if (strText.IsEmpty()) return;
    CReceiveLock lock(m_hMutex);
    if (lock.Locked()) m_strText += strText;
}

CString CReplyReceiver::Snapshot()
{
    CReceiveLock lock(m_hMutex);
    return lock.Locked() ? m_strText : CString();
}

CCommandSession CReplyReceiver::MakeSession(CCommManager* pLink)
{
    return CCommandSession(pLink, &m_hMutex, &m_strText, &m_unfinished);
}

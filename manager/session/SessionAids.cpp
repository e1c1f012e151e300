/*
 * Small scoped helpers for the controller windows. They load resource strings and show message
 * boxes by string id, keep a wait window open for the life of a CWaitScope, and pause the current
 * data manager's status poll for the life of a CPollingPause.
 */
#include "manager/session/SessionAids.h"

#include "manager/core/DataManager.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Wnd.h"

CString LoadFrameText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

int ShowMessage(UINT id, UINT type) { return AfxMessageBox(LoadFrameText(id).GetString(), type); }

CWaitScope::CWaitScope(UINT textId, CWnd* owner)
{
    m_window = GetManagerWindows().CreateWaitWindow();
    if (!m_window) return;
    // A null owner passes an empty HWND. If Create fails, m_window is emptied, so the destructor
    // has nothing to close.
    if (!m_window->Create(owner ? owner->GetSafeHwnd() : HWND(), 362, 100)) {
        m_window.reset();
        return;
    }
    m_window->SetMessageFont(u"Tahoma", 9);
    m_window->SetMessage(LoadFrameText(textId));
    m_window->Show();
}

CWaitScope::~CWaitScope()
{
    if (m_window) m_window->Close();
}

CPollingPause::CPollingPause()
{
    if (CDataManager* current = CDataManager::GetCurrent()) current->PausePolling();
}

CPollingPause::~CPollingPause()
{
    if (CDataManager* current = CDataManager::GetCurrent()) current->ResumePolling();
}

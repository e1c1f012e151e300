/*
 * Prepares the document behind one controller window. For a new window that is not offline, it
 * sets the data manager's TCP port, opens the serial or TCP link, scans the network and refuses
 * the window unless some node answers; every new window is then titled from the app's pending open
 * request. Opening a file only checks that a path was given. Closing shuts the link with progress
 * before the base class closes the document.
 */
#include "manager/ui/QuorvaneDoc.h"

#include "controller/SharedText.h"
#include "manager/ui/ManagerMessages.h"
#include "manager/ui/QuorvaneApp.h"
#include "resources/manager/resource_ids.h"

IMPLEMENT_DYNCREATE(CQuorvaneDoc, CDocument)

CQuorvaneDoc::CQuorvaneDoc() = default;

CQuorvaneDoc::~CQuorvaneDoc() = default;

BOOL CQuorvaneDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument()) return FALSE;
    CQuorvaneApp* app = GetQuorvaneApp();
    if (!app) return FALSE;
    // The new window is described by the app's pending request, so that request must be filled in
    // before the document is made.
    const PendingOpenRequest& request = app->Pending();
    const int kind = request.entry.kind;
    if (kind != kOpenWindowOffline) {
        // A serial link is opened by COM port number and a TCP link by its packed address.
        const DWORD value = kind == kOpenWindowSerial ? static_cast<DWORD>(request.entry.comPort) : request.entry.address;
        m_dataManager.SetTcpPortNumber(app->TcpPort());
        CWnd* main = AfxGetMainWnd();
        // A failed open or scan returns FALSE, so the new window is not made.
        if (!m_dataManager.OpenPort(kind, value)) return FALSE;
        if (!m_dataManager.ScanNetwork(kind, main ? main->GetSafeHwnd() : HWND())) return FALSE;
        // Any controller that answers will do: the window starts at the first
        // node present, whatever its number.
        bool any = false;
        for (int node = kFirstNode; node <= kLastNode && !any; ++node) any = m_dataManager.IsNodePresent(node) != FALSE;
        if (!any) {
            ShowMessage(IDS_DM_SCAN_NONE_FOUND, MB_OK | MB_ICONWARNING);
            return FALSE;
        }
    }
    CString title;
    switch (kind) {
    case kOpenWindowSerial: title.Format(LoadFrameText(IDS_TITLE_SERIAL), request.displayName.GetString(), request.entry.comPort); break;
    case kOpenWindowTcp: {
        const DWORD a = request.entry.address;
        CString dotted;
        dotted.Format(u"%d.%d.%d.%d", (a >> 24) & 0xFF, (a >> 16) & 0xFF, (a >> 8) & 0xFF, a & 0xFF);
        title.Format(LoadFrameText(IDS_TITLE_TCP), request.displayName.GetString(), dotted.GetString());
        break;
    }
    // Offline windows and any other kind are titled with the display name alone.
    default: title = request.displayName; break;
    }
    SetTitle(title.GetString());
    return TRUE;
}

BOOL CQuorvaneDoc::OnOpenDocument(LPCTSTR lpszPathName)
{
    // The session reads the file when the window builds; here the document only takes its path.
    return lpszPathName && *lpszPathName ? TRUE : FALSE;
}

void CQuorvaneDoc::OnCloseDocument()
{
    // The link is closed while the document still exists, before the base close runs.
    m_dataManager.CloseWithProgress();
    CDocument::OnCloseDocument();
}

/*
 * Runs the application object and its recent-file list. The constructor records the single object
 * in g_app and installs AppPreTranslate and AppMessageBox ahead of the hooks that were there, and
 * the destructor puts those hooks back. AfxGetApp, AfxGetMainWnd and RunAppIdle all read g_app.
 * Run drives RunMessageLoop, which dispatches messages and calls OnIdle in rounds whenever the
 * queue empties, and then ExitInstance, which writes the recent-file list back. The list is read
 * and written through the application's profile, so SetRegistryKey or SetProfileFile has to come
 * before LoadStdProfileSettings for the list to come from that store.
 */
#include "platform/ui/WinApp.h"

#include "platform/core/CmdUI.h"
#include "platform/core/File.h"
#include "platform/core/MessageBox.h"
#include "platform/core/Paths.h"
#include "platform/core/Time.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/FreedMemory.h"
#include "platform/ui/InputRouting.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cstdio>

namespace {

// The registered application object. The constructor sets it, and only the destructor of that same
// object clears it, so it is null before construction and after destruction.
CWinApp* g_app = nullptr;
// The hook that was installed before the application's. AppPreTranslate falls back to it, and the
// destructor reinstalls it.
platform::InputPreTranslateHook g_previousHook = nullptr;
// The message-box handler that was installed before the application's; the destructor reinstalls
// it.
platform::AppMessageBoxHandler g_previousBoxHandler = nullptr;

BOOL AppPreTranslate(MSG* msg)
{
    // The application object is the program's own, whichever library's loop
    // asks it.
    const platform::ResourceScope programs{HMODULE()};
    // A message the application does not consume still reaches the earlier hook, so the two hooks
    // chain.
    if (g_app && g_app->PreTranslateMessage(msg)) return TRUE;
    return g_previousHook ? g_previousHook(msg) : FALSE;
}

int AppMessageBox(LPCTSTR text, UINT type, UINT helpId)
{
    // Sending every box through DoMessageBox lets an override in the program's class see them all;
    // without an application the box has no owner.
    if (g_app) return g_app->DoMessageBox(text, type, helpId);
    return platform::ShowAppMessageBox(HWND(), text, type);
}

// Keeps the last part of a long path for a menu ("...\folder\name").
CString Shortened(const CString& path, int maxLength)
{
    // With maxLength 3 or less nothing fits after the dots, so the path is returned whole.
    // Example: maxLength 10 and "C:\dir\sub\file.txt" (19 characters) give "..." plus the last 7
    // characters, "...ile.txt", 10 in all.
    if (maxLength <= 3 || path.GetLength() <= maxLength) return path;
    return CString(u"...") + path.Right(maxLength - 3);
}

// Caps the list size in the constructor, and is the number of command ids UpdateMenu clears from
// the menu.
constexpr int kMaxRecentFiles = 16;
// With 1, OnIdle works only for lCount 0 and then returns 0 + 1 < 1, which is FALSE, ending the
// round.
constexpr LONG kIdleRounds = 1;
// Notifications that are not the user's (a polled line posts several a
// poll) start an idle round at most this often; the user's own input starts
// one at once.
constexpr DWORD kNotificationIdleGapMs = 100;

// While messages keep coming, the toolkit's own events (input, paints, its
// timers) are still handled at least this often.
constexpr DWORD kNativePassGapMs = 10;

// A message, a send or the quit waits in the thread's queue (the toolkit's
// events are not looked at).
bool HasQueuedMessage()
{
    // A zero timeout makes this a poll. With no handles, WAIT_OBJECT_0 can only mean that input
    // waits in the queue.
    return ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 0, QS_ALLINPUT) == WAIT_OBJECT_0;
}

bool IsUserInput(UINT message)
{
    // WM_QUIT counts as the user's, so nothing holds back the round that follows it.
    return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
           message == WM_COMMAND || message == WM_SYSCOMMAND || message == WM_QUIT;
}

}  // namespace

// ---------------------------------------------------------------- recent files

CRecentFileList::CRecentFileList(UINT nStart, LPCTSTR lpszSection, LPCTSTR lpszEntryFormat, int nSize,
                                 int nMaxDispLen)
    : m_nStart(nStart),
      m_strSectionName(lpszSection ? lpszSection : u"Recent File List"),
      m_strEntryFormat(lpszEntryFormat ? lpszEntryFormat : u"File%d"),
      m_nSize(std::clamp(nSize, 0, kMaxRecentFiles)),
      m_nMaxDisplayLength(nMaxDispLen)
{
    // The vector always holds m_nSize entries, with unused ones empty. Add, Remove and ReadList
    // keep that size, and operator[] and the loops rely on it.
    m_arrNames.resize(static_cast<std::size_t>(m_nSize));
}

CString CRecentFileList::operator[](int nIndex) const
{
    // An out-of-range index reads as an empty, unused slot, so callers such as OnOpenRecentFile
    // need no separate check.
    if (nIndex < 0 || nIndex >= m_nSize) return CString();
    return m_arrNames[static_cast<std::size_t>(nIndex)];
}

void CRecentFileList::Add(LPCTSTR lpszPathName)
{
    // A list of size 0 keeps nothing, which also stops end() - 1 below from pointing before the
    // first entry.
    if (!lpszPathName || !*lpszPathName || m_nSize == 0) return;
    const CString path(lpszPathName);
    auto it = std::find(m_arrNames.begin(), m_arrNames.end(), path);
    // A new path takes the last slot, whose entry is dropped. Example with [a,b,c,d]: Add(c)
    // rotates c to the front, giving [c,a,b,d]. Add(e) rotates d to the front and overwrites it,
    // giving [e,a,b,c].
    if (it == m_arrNames.end()) it = m_arrNames.end() - 1;
    // Move the entries above the slot down by one and put the path first.
    std::rotate(m_arrNames.begin(), it, it + 1);
    m_arrNames.front() = path;
}

void CRecentFileList::Remove(int nIndex)
{
    if (nIndex < 0 || nIndex >= m_nSize) return;
    // Later entries move up one and an empty slot is added at the end, keeping the size: [a,b,c,d]
    // with Remove(1) becomes [a,c,d,""].
    m_arrNames.erase(m_arrNames.begin() + nIndex);
    m_arrNames.emplace_back();
}

BOOL CRecentFileList::GetDisplayName(CString& strName, int nIndex, BOOL bAtLeastName) const
{
    const CString path = (*this)[nIndex];
    // An empty slot has no display name, and UpdateMenu skips it.
    if (path.IsEmpty()) return FALSE;
    const CString name = platform::FileNameOf(path);
    // bAtLeastName TRUE shortens just the file name; FALSE shortens the whole path.
    strName = bAtLeastName ? Shortened(name, m_nMaxDisplayLength) : Shortened(path, m_nMaxDisplayLength);
    return TRUE;
}

void CRecentFileList::UpdateMenu(CCmdUI* pCmdUI)
{
    if (!pCmdUI) return;
    // An update from a tool bar or any other non-menu CCmdUI has no menu, so it is only enabled or
    // disabled below.
    auto* menuUi = dynamic_cast<platform::IMenuCmdUI*>(pCmdUI);
    const HMENU menu = menuUi ? menuUi->Menu() : HMENU();
    const UINT first = pCmdUI->m_nID;
    // The item's first text is saved once, before any call replaces it, so the greyed placeholder
    // for an empty list can show it again.
    if (menu && m_strOriginal.IsEmpty()) {
        CMenu* m = CMenu::FromHandle(menu);
        m->GetMenuString(first, m_strOriginal, MF_BYCOMMAND);
    }
    int count = 0;
    for (const CString& name : m_arrNames)
        if (!name.IsEmpty()) ++count;
    if (!menu) {
        pCmdUI->Enable(count > 0 ? TRUE : FALSE);
        return;
    }
    // Remove the old entries, then put one item per file where the first was.
    const UINT position = pCmdUI->m_nIndex;
    // All kMaxRecentFiles ids from the first are deleted, whatever m_nSize is. This clears every
    // item an earlier call inserted before new ones go in.
    for (int i = 0; i < kMaxRecentFiles; ++i) ::DeleteMenu(menu, first + static_cast<UINT>(i), MF_BYCOMMAND);
    if (count == 0) {
        ::InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING | MF_GRAYED, first, m_strOriginal.GetString());
        pCmdUI->Enable(FALSE);
        // The placeholder stands in for the one item.
        menuUi->ItemsChanged(1);
        return;
    }
    // n counts inserted items and numbers them "&1", "&2" in order. Each item's id stays first + i
    // for its slot, so OnOpenRecentFile finds the right slot even when empty slots lie between
    // entries read from the profile.
    int n = 0;
    for (int i = 0; i < m_nSize; ++i) {
        CString name;
        if (!GetDisplayName(name, i)) continue;
        // A lone & would mark the next character as a mnemonic; doubling it shows the ampersand as
        // written.
        name.Replace(u"&", u"&&");
        CString text;
        text.Format(u"&%d %s", n + 1, name.GetString());
        ::InsertMenuW(menu, position + static_cast<UINT>(n), MF_BYPOSITION | MF_STRING, first + static_cast<UINT>(i),
                      text.GetString());
        ++n;
    }
    pCmdUI->Enable(TRUE);
    menuUi->ItemsChanged(n);
}

void CRecentFileList::ReadList()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        // With the default format the entries are "File1" to "FileN", numbered from 1 while slots
        // count from 0.
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        m_arrNames[static_cast<std::size_t>(i)] = app->GetProfileString(m_strSectionName, entry, u"");
    }
}

void CRecentFileList::WriteList()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    for (int i = 0; i < m_nSize; ++i) {
        CString entry;
        entry.Format(m_strEntryFormat.GetString(), i + 1);
        const CString& name = m_arrNames[static_cast<std::size_t>(i)];
        // Unused slots are written as a null value rather than an empty string.
        app->WriteProfileString(m_strSectionName, entry, name.IsEmpty() ? nullptr : name.GetString());
    }
}

// ---------------------------------------------------------------- application

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, &CWinApp::OnOpenRecentFile)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, &CWinApp::OnUpdateRecentFileMenu)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCTSTR lpszAppName)
{
    // A second object only draws a warning, then replaces the first in g_app.
    if (g_app) std::fprintf(stderr, "CWinApp: a second application object\n");
    g_app = this;
    m_strExeName = platform::StemOf(platform::GetProgramPath());
    // The pointer members point into the CString members set just before them, so they stay valid
    // only while those strings are unchanged.
    m_pszExeName = m_strExeName.GetString();
    m_strAppName = lpszAppName ? CString(lpszAppName) : m_strExeName;
    m_pszAppName = m_strAppName.GetString();
    // Without a name the title is left alone; only m_strAppName falls back to the program's stem.
    if (lpszAppName) platform::SetAppTitle(m_strAppName);
    // Each setter returns the hook it replaced, which is kept for chaining and for the destructor.
    g_previousHook = platform::SetInputPreTranslateHook(&AppPreTranslate);
    g_previousBoxHandler = platform::SetAppMessageBoxHandler(&AppMessageBox);
}

CWinApp::~CWinApp()
{
    // Only the object still registered in g_app restores the hooks, so destroying a replaced
    // object leaves the newer object's hooks alone.
    if (g_app == this) {
        if (platform::SetInputPreTranslateHook(g_previousHook) != &AppPreTranslate) {
            // Someone installed a hook after us: leave theirs in place.
        }
        platform::SetAppMessageBoxHandler(g_previousBoxHandler);
        g_app = nullptr;
    }
    // Templates with m_bAutoDelete are owned here and deleted; the others stay with the caller.
    for (CDocTemplate* t : m_templates) {
        if (t->m_bAutoDelete) delete t;
    }
}

int CWinApp::ExitInstance()
{
    platform::CancelFreedMemoryRelease();
    // Run calls this after the loop ends, so the recent-file list is written on every exit that
    // goes through Run.
    SaveStdProfileSettings();
    return 0;
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    if (lCount >= kIdleRounds) return FALSE;
    // Only the first round of each idle period notes heap growth.
    if (lCount == 0) platform::NoteHeapGrowth();
    CWnd* main = m_pMainWnd;
    if (main && ::IsWindow(main->GetSafeHwnd())) {
        main->SendMessage(WM_IDLEUPDATECMDUI, TRUE, 0);
        // The first send can run handlers that destroy the main window, so the handle is checked
        // again before its descendants are reached.
        if (::IsWindow(main->GetSafeHwnd())) main->SendMessageToDescendants(WM_IDLEUPDATECMDUI, TRUE, 0, TRUE, TRUE);
    }
    // TRUE asks for another round; with kIdleRounds 1 this is always FALSE.
    return lCount + 1 < kIdleRounds;
}

int CWinApp::Run()
{
    const int loopCode = RunMessageLoop();
    const int exitCode = ExitInstance();
    // A nonzero code from ExitInstance wins; otherwise WM_QUIT's code is returned. A quit with
    // code 3 and an ExitInstance of 0 give 3.
    return exitCode != 0 ? exitCode : loopCode;
}

int CWinApp::RunMessageLoop()
{
    LONG idleCount = 0;
    bool idle = true;
    // True when the last message that restarted idling was not the user's, which makes the next
    // round wait out kNotificationIdleGapMs.
    bool notificationOnly = false;
    DWORD lastIdle = ::GetTickCount();
    DWORD lastNative = lastIdle;
    MSG msg;
    // CFrameWnd reads this through IsMessageLoopRunning.
    m_running = true;
    for (;;) {
        // Whether anything waits is looked at in the queue alone: a pass over
        // the toolkit's events (a system call or more) for every message of a
        // polled line would cost more than the messages themselves. The
        // toolkit's events are handled whenever the loop waits, and at least
        // every kNativePassGapMs while messages keep coming.
        while (idle && !HasQueuedMessage()) {
            const DWORD now = ::GetTickCount();
            // Unsigned subtraction keeps the difference right across GetTickCount's wrap to zero.
            const DWORD since = now - lastIdle;
            // Example: a notification 30 ms after the last round makes the loop wait up to 70 ms
            // more. Once 100 ms have passed, or user input has cleared the flag, OnIdle runs. The
            // gap only delays a round's start, not its later steps.
            if (notificationOnly && idleCount == 0 && since < kNotificationIdleGapMs) {
                // Waits out the gap, unless a message comes first.
                ::MsgWaitForMultipleObjects(0, nullptr, FALSE, kNotificationIdleGapMs - since, QS_ALLINPUT);
                // The wait handled the toolkit's events, so the native-pass clock restarts here.
                lastNative = ::GetTickCount();
                continue;
            }
            // When OnIdle wants no more work, idling stops until a message restarts it. The time
            // is kept for the gap above.
            if (!OnIdle(idleCount++)) {
                idle = false;
                lastIdle = ::GetTickCount();
            }
        }
        const DWORD now = ::GetTickCount();
        if (now - lastNative >= kNativePassGapMs) {
            // With the queue empty, GetMessage handles them while it waits.
            if (HasQueuedMessage()) ::PeekMessageW(&msg, HWND(), 0, 0, PM_NOREMOVE);
            lastNative = now;
        }
        // GetMessage returns 0 only for WM_QUIT, whose wParam then becomes the loop's result.
        if (!::GetMessageW(&msg, HWND(), 0, 0)) break;
        platform::ui::DispatchTakenMessage(msg);
        // Timers and paints do not start a new idle round (they come often).
        if (msg.message != WM_TIMER && msg.message != WM_PAINT) {
            // A round owed to the user is not held back by notifications after it.
            if (IsUserInput(msg.message)) notificationOnly = false;
            else if (!idle) notificationOnly = true;
            idle = true;
            idleCount = 0;
        }
    }
    m_running = false;
    return static_cast<int>(msg.wParam);
}

// The default consumes nothing, so AppPreTranslate always passes messages on to the earlier hook.
BOOL CWinApp::PreTranslateMessage(MSG*) { return FALSE; }

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT)
{
    // The main window owns the box when there is one.
    const HWND owner = m_pMainWnd ? m_pMainWnd->GetSafeHwnd() : HWND();
    return platform::ShowAppMessageBox(owner, lpszPrompt, nType);
}

void CWinApp::AddDocTemplate(CDocTemplate* pTemplate)
{
    if (!pTemplate) return;
    // The template loads before it joins the list that OpenDocumentFile searches.
    pTemplate->LoadTemplate();
    m_templates.push_back(pTemplate);
}

CDocument* CWinApp::OpenDocumentFile(LPCTSTR lpszFileName)
{
    // Returns null for a null or empty name, or when no template is registered.
    if (!lpszFileName || !*lpszFileName || m_templates.empty()) return nullptr;
    CDocTemplate* best = nullptr;
    CDocTemplate::Confidence bestMatch = CDocTemplate::noAttempt;
    CDocument* open = nullptr;
    for (CDocTemplate* t : m_templates) {
        CDocument* match = nullptr;
        const CDocTemplate::Confidence c = t->MatchDocType(lpszFileName, match);
        // Only a strictly higher confidence replaces the choice, so on a tie the earlier template
        // wins.
        if (c > bestMatch) {
            bestMatch = c;
            best = t;
            open = match;
        }
        // No template can beat an open document, so the search stops here.
        if (c == CDocTemplate::yesAlreadyOpen) break;
    }
    if (bestMatch == CDocTemplate::yesAlreadyOpen && open) {
        // Already open: its first view's frame comes to the front.
        POSITION pos = open->GetFirstViewPosition();
        if (CView* view = open->GetNextView(pos)) {
            if (CFrameWnd* frame = view->GetParentFrame()) frame->ActivateFrame();
        }
        return open;
    }
    // When no template gave any confidence above noAttempt, the first registered template gets the
    // file.
    if (!best) best = m_templates.front();
    return best->OpenDocumentFile(lpszFileName);
}

void CWinApp::AddToRecentFileList(LPCTSTR lpszPathName)
{
    if (m_pRecentFileList) m_pRecentFileList->Add(lpszPathName);
}

BOOL CWinApp::SaveAllModified()
{
    for (CDocTemplate* t : m_templates) {
        // The first refusal stops the loop, and later templates are not asked.
        if (!t->SaveAllModified()) return FALSE;
    }
    return TRUE;
}

void CWinApp::CloseAllDocuments(BOOL bEndSession)
{
    for (CDocTemplate* t : m_templates) t->CloseAllDocuments(bEndSession);
}

void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    if (!lpszRegistryKey) return;
    m_strRegistryKey = lpszRegistryKey;
    m_pszRegistryKey = m_strRegistryKey.GetString();
    m_strProfileName = m_strAppName;
    m_pszProfileName = m_strProfileName.GetString();
    m_profile.iniFile.Empty();
    // Example: key "MyKey" with application name "Viewer" gives "Software\MyKey\Viewer". Clearing
    // iniFile above makes the registry the store.
    m_profile.registryKey = CString(u"Software\\") + m_strRegistryKey + u"\\" + m_strAppName;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString key;
    key.LoadString(nIDRegistryKey);
    // An empty or missing string resource leaves the current store as it was.
    if (!key.IsEmpty()) SetRegistryKey(key.GetString());
}

void CWinApp::SetProfileFile(LPCTSTR lpszIniPath)
{
    // Clearing the registry key makes the ini file the store; a null path leaves an empty file
    // name.
    m_profile.registryKey.Empty();
    m_pszRegistryKey = nullptr;
    m_strProfileName = lpszIniPath ? lpszIniPath : u"";
    m_pszProfileName = m_strProfileName.GetString();
    m_profile.iniFile = m_strProfileName;
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    return platform::GetProfileInt(m_profile, lpszSection, lpszEntry, nDefault);
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    return platform::GetProfileString(m_profile, lpszSection, lpszEntry, lpszDefault);
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE** ppData, UINT* pBytes)
{
    if (ppData) *ppData = nullptr;
    if (pBytes) *pBytes = 0;
    // The outputs are reset first, so on any failure the caller sees null and 0.
    if (!ppData || !pBytes) return FALSE;
    std::vector<BYTE> data;
    if (!platform::GetProfileBinary(m_profile, lpszSection, lpszEntry, data)) return FALSE;
    *ppData = new BYTE[data.empty() ? 1 : data.size()];
    std::copy(data.begin(), data.end(), *ppData);
    *pBytes = static_cast<UINT>(data.size());
    return TRUE;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    return platform::WriteProfileInt(m_profile, lpszSection, lpszEntry, nValue) ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    return platform::WriteProfileString(m_profile, lpszSection, lpszEntry, lpszValue) ? TRUE : FALSE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, BYTE* pData, UINT nBytes)
{
    return platform::WriteProfileBinary(m_profile, lpszSection, lpszEntry, pData, nBytes) ? TRUE : FALSE;
}

void CWinApp::LoadStdProfileSettings(UINT nMaxMRU)
{
    // Any previous list is dropped without being written.
    m_pRecentFileList.reset();
    if (nMaxMRU == 0) return;
    // The constructor clamps the size, so nMaxMRU 20 gives 16 slots.
    m_pRecentFileList = std::make_unique<CRecentFileList>(0, u"Recent File List", u"File%d", static_cast<int>(nMaxMRU));
    m_pRecentFileList->ReadList();
}

void CWinApp::SaveStdProfileSettings()
{
    if (m_pRecentFileList) m_pRecentFileList->WriteList();
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return ::LoadIconW(HINSTANCE(), MAKEINTRESOURCEW(nIDResource)); }
HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const { return ::LoadIconW(HINSTANCE(), lpszResourceName); }
HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return ::LoadCursorW(HINSTANCE(), MAKEINTRESOURCEW(nIDResource));
}

BOOL CWinApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Passes straight to CCmdTarget, which looks the command up in this class's message map.
    return CCmdTarget::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CWinApp::OnOpenRecentFile(UINT nID)
{
    if (!m_pRecentFileList) return FALSE;
    // Reverses UpdateMenu's numbering: item id first + i maps back to slot i.
    const int index = static_cast<int>(nID) - static_cast<int>(ID_FILE_MRU_FILE1);
    const CString path = (*m_pRecentFileList)[index];
    if (path.IsEmpty()) return FALSE;
    // A file that cannot be opened leaves the list.
    if (!OpenDocumentFile(path.GetString())) m_pRecentFileList->Remove(index);
    return TRUE;
}

void CWinApp::OnUpdateRecentFileMenu(CCmdUI* pCmdUI)
{
    // Without a list the item is greyed.
    if (!m_pRecentFileList) {
        pCmdUI->Enable(FALSE);
        return;
    }
    m_pRecentFileList->UpdateMenu(pCmdUI);
}

void CWinApp::OnAppExit()
{
    // Closing the main window, rather than quitting at once, lets its close handling run.
    if (m_pMainWnd && ::IsWindow(m_pMainWnd->GetSafeHwnd())) m_pMainWnd->SendMessage(WM_CLOSE);
}

CWinApp* AfxGetApp() { return g_app; }

CWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

namespace platform {

void RunAppIdle()
{
    CWinApp* app = AfxGetApp();
    if (!app) return;
    constexpr LONG kMaxRounds = 8;
    for (LONG i = 0; i < kMaxRounds; ++i) {
        // Stops at the first FALSE or after 8 rounds; the default OnIdle stops after one.
        if (!app->OnIdle(i)) break;
    }
}

}  // namespace platform

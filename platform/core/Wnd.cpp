#include "platform/core/Wnd.h"

#include "platform/core/CmdUI.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/ResourceScopeSlot.h"
#include "platform/core/ThreadQueue.h"
#include "platform/core/WindowRegistry.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>

using platform::detail::WindowRegistry;

namespace {

std::atomic<platform::WindowPeerFactory> g_peerFactory{nullptr};

// The message being handled on this thread, innermost first.
thread_local const MSG* t_currentMessage = nullptr;
// Time of the last posted message handled: sent messages have none of their own.
thread_local DWORD t_lastMessageTime = 0;

// Runs the window's handler in the resource scope the window was made in.
// Inline: it is the frame of every message a window handles.
[[gnu::always_inline]] inline LRESULT CallWindow(CWnd& wnd, HWND hWnd, HMODULE resources, UINT message,
                                                 WPARAM wParam, LPARAM lParam, DWORD time = 0)
{
    const platform::detail::WindowResourceScope scope(resources);
    if (time != 0)
        t_lastMessageTime = time;
    MSG current;
    current.hwnd = hWnd;
    current.message = message;
    current.wParam = wParam;
    current.lParam = lParam;
    current.time = t_lastMessageTime;
    const MSG* saved = t_currentMessage;
    t_currentMessage = &current;
    LRESULT result = 0;
    try {
        result = wnd.WindowProc(message, wParam, lParam);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "message 0x%04X: exception stopped: %s\n", message, e.what());
    } catch (...) {
        std::fprintf(stderr, "message 0x%04X: exception stopped\n", message);
    }
    t_currentMessage = saved;
    return result;
}

bool OwnedByCallingThread(const std::shared_ptr<platform::detail::ThreadQueue>& queue)
{
    return queue && queue.get() == platform::detail::CurrentQueueIfAny();
}

BOOL DestroyHandle(HWND hWnd)
{
    WindowRegistry& registry = WindowRegistry::Instance();
    CWnd* wnd = nullptr;
    std::shared_ptr<platform::detail::ThreadQueue> queue;
    if (!registry.Find(hWnd, &wnd, &queue) || !OwnedByCallingThread(queue))
        return FALSE;
    // A second DestroyWindow from a handler of the first one does nothing.
    if (!registry.BeginDestroy(hWnd))
        return FALSE;
    platform::detail::WindowAttributes attributes;
    registry.Attributes(hWnd, &attributes);

    if (wnd)
        CallWindow(*wnd, hWnd, attributes.resources, WM_DESTROY, 0, 0);
    for (HWND child : registry.Children(hWnd))
        DestroyHandle(child);
    // The handlers may have detached or replaced the object.
    wnd = registry.Object(hWnd);
    if (wnd)
        CallWindow(*wnd, hWnd, attributes.resources, WM_NCDESTROY, 0, 0);
    wnd = registry.Object(hWnd);

    std::unique_ptr<platform::IWindowPeer> peer = registry.Remove(hWnd);
    queue->PurgeWindow(hWnd);
    peer.reset();
    if (wnd) {
        wnd->m_hWnd = {};
        wnd->PostNcDestroy();
    }
    return TRUE;
}

}  // namespace

namespace platform {

WindowPeerFactory SetWindowPeerFactory(WindowPeerFactory factory)
{
    return g_peerFactory.exchange(factory);
}

namespace detail {

namespace {

// What this thread last looked up of a few windows, true while the
// registry's epoch stays: a run of messages to one window (a burst of posts,
// a reply read piece by piece) costs no look-up in the shared table each,
// which the threads that post would otherwise contend for.
struct WindowEntry {
    HWND hwnd;
    std::uint64_t epoch = ~std::uint64_t{0};
    CWnd* wnd = nullptr;
    HWND parent;
    const ThreadQueue* queue = nullptr;
    HMODULE resources;
};
thread_local std::array<WindowEntry, 8> t_windowEntries;

[[gnu::noinline]] const WindowEntry* LookUpInRegistry(HWND hwnd, WindowEntry& entry, std::uint64_t epoch)
{
    if (!WindowRegistry::Instance().Entry(hwnd, &entry.wnd, &entry.parent, &entry.queue, &entry.resources)) {
        entry = WindowEntry{};
        return nullptr;
    }
    entry.hwnd = hwnd;
    entry.epoch = epoch;
    return &entry;
}

// The thread's entry of the window; valid until the next look-up on this
// thread (a handler may look up others), so callers take what they need first.
inline const WindowEntry* LookUp(HWND hwnd)
{
    if (!hwnd)
        return nullptr;
    // Read before the look-up: a change that comes between makes the entry
    // older than the epoch it is kept with, never the other way round.
    const std::uint64_t epoch = WindowRegistry::Epoch();
    WindowEntry& entry = t_windowEntries[hwnd.Index() % t_windowEntries.size()];
    if (entry.hwnd == hwnd && entry.epoch == epoch)
        return &entry;
    return LookUpInRegistry(hwnd, entry, epoch);
}

}  // namespace

LRESULT DeliverToWindow(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, DWORD time)
{
    const ThreadQueue* current = CurrentQueueIfAny();
    if (!current)
        return 0;
    const WindowEntry* entry = LookUp(hwnd);
    if (!entry || entry->queue != current)
        return 0;
    if (!entry->wnd)
        return DefWindowProcW(hwnd, message, wParam, lParam);
    return CallWindow(*entry->wnd, hwnd, entry->resources, message, wParam, lParam, time);
}

namespace {

// The chain's walk from hwnd up, depth windows of it already asked.
bool PreTranslateFrom(HWND hwnd, MSG* msg, int depth)
{
    // A parent is given at creation and never changes, so the chain has no
    // cycle; the bound only guards the walk.
    constexpr int kMaxDepth = 256;
    for (; hwnd && depth < kMaxDepth; ++depth) {
        const WindowEntry* entry = LookUp(hwnd);
        if (!entry)
            break;
        CWnd* const wnd = entry->wnd;
        hwnd = entry->parent;
        const WindowResourceScope scope(entry->resources);
        if (wnd && wnd->PreTranslateMessage(msg))
            return true;
    }
    return false;
}

}  // namespace

bool PreTranslateChain(MSG* msg)
{
    return PreTranslateFrom(msg->hwnd, msg, 0);
}

void PreTranslateAndDispatch(MSG& msg, BOOL (*hook)(MSG*))
{
    const HWND hwnd = msg.hwnd;
    const WindowEntry* entry = LookUp(hwnd);
    if (!entry) {
        if (!hook || !hook(&msg))
            DispatchMessageW(&msg);
        return;
    }
    // Taken first: the handlers below may look up other windows.
    CWnd* const wnd = entry->wnd;
    const HWND parent = entry->parent;
    const HMODULE resources = entry->resources;
    const ThreadQueue* const queue = entry->queue;
    const std::uint64_t epoch = entry->epoch;
    if (wnd) {
        const WindowResourceScope scope(resources);
        if (wnd->PreTranslateMessage(&msg))
            return;
    }
    if (parent && PreTranslateFrom(parent, &msg, 1))
        return;
    if (hook && hook(&msg))
        return;
    // What was looked up holds while no window went or changed since and the
    // message (which the handlers may have changed) is still the window's;
    // else, and for a timer's procedure, the general way.
    if (msg.hwnd != hwnd || WindowRegistry::Epoch() != epoch || (msg.message == WM_TIMER && msg.lParam != 0)) {
        DispatchMessageW(&msg);
        return;
    }
    if (queue != CurrentQueueIfAny())
        return;
    if (!wnd) {
        DefWindowProcW(hwnd, msg.message, msg.wParam, msg.lParam);
        return;
    }
    CallWindow(*wnd, hwnd, resources, msg.message, msg.wParam, msg.lParam, msg.time);
}

}  // namespace detail

}  // namespace platform

BOOL DestroyWindow(HWND hWnd)
{
    return DestroyHandle(hWnd);
}

IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() = default;

CWnd::~CWnd()
{
    if (!m_hWnd)
        return;
    WindowRegistry& registry = WindowRegistry::Instance();
    CWnd* wnd = nullptr;
    std::shared_ptr<platform::detail::ThreadQueue> queue;
    if (!registry.Find(m_hWnd, &wnd, &queue) || wnd != this)
        return;
    if (OwnedByCallingThread(queue)) {
        // Deleted by a handler while the window is being destroyed: the
        // destruction goes on without an object.
        if (!DestroyWindow() && m_hWnd)
            registry.ReplaceObject(m_hWnd, this, nullptr);
        return;
    }
    // Destroyed on another thread: no handler can run here, but the handle must
    // not keep pointing at a dead object.
    const HWND hWnd = m_hWnd;
    std::unique_ptr<platform::IWindowPeer> peer = registry.Remove(hWnd);
    queue->PurgeWindow(hWnd);
    peer.reset();
    m_hWnd = {};
}

CWnd* CWnd::FromHandle(HWND hWnd)
{
    return WindowRegistry::Instance().Object(hWnd);
}

CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return WindowRegistry::Instance().Object(hWnd);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    if (m_hWnd && ::IsWindow(m_hWnd))
        return FALSE;
    CREATESTRUCTW cs;
    cs.lpCreateParams = lpParam;
    cs.hMenu = HMENU::FromValue(nID);
    cs.hwndParent = pParentWnd ? pParentWnd->m_hWnd : HWND{};
    cs.x = rect.left;
    cs.y = rect.top;
    cs.cx = rect.right - rect.left;
    cs.cy = rect.bottom - rect.top;
    cs.style = static_cast<LONG>(dwStyle);
    cs.lpszName = lpszWindowName;
    cs.lpszClass = lpszClassName;
    cs.dwExStyle = dwExStyle;
    if (!PreCreateWindow(cs))
        return FALSE;
    if (cs.hwndParent && !::IsWindow(cs.hwndParent))
        return FALSE;

    platform::detail::WindowAttributes attributes;
    attributes.parent = cs.hwndParent;
    attributes.id = nID;
    attributes.style = static_cast<DWORD>(cs.style);
    attributes.exStyle = cs.dwExStyle;
    attributes.resources = platform::CurrentResourceScope();
    m_hWnd = WindowRegistry::Instance().Add(this, platform::detail::CurrentQueue(), attributes);

    if (platform::WindowPeerFactory factory = g_peerFactory.load()) {
        if (std::unique_ptr<platform::IWindowPeer> peer = factory(*this, cs))
            SetPeer(std::move(peer));
    }
    const HWND hWnd = m_hWnd;
    if (!CallWindow(*this, hWnd, attributes.resources, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        CallWindow(*this, hWnd, attributes.resources, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        // PostNcDestroy may delete this object: nothing of it is touched after.
        ::DestroyWindow(hWnd);
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    return m_hWnd ? DestroyHandle(m_hWnd) : FALSE;
}

BOOL CWnd::Attach(HWND hWndNew)
{
    if (m_hWnd || !hWndNew)
        return FALSE;
    if (!WindowRegistry::Instance().ReplaceObject(hWndNew, nullptr, this))
        return FALSE;
    m_hWnd = hWndNew;
    return TRUE;
}

HWND CWnd::Detach()
{
    const HWND hWnd = m_hWnd;
    if (hWnd)
        WindowRegistry::Instance().ReplaceObject(hWnd, this, nullptr);
    m_hWnd = {};
    return hWnd;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    return ::SendMessageW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) const
{
    // A window that does not exist takes no posts (a null handle would post
    // to the thread instead).
    if (!m_hWnd)
        return FALSE;
    return ::PostMessageW(m_hWnd, message, wParam, lParam);
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    if (!m_hWnd)
        return 0;
    return ::SetTimer(m_hWnd, nIDEvent, nElapse, lpfnTimer);
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    if (!m_hWnd)
        return FALSE;
    return ::KillTimer(m_hWnd, nIDEvent);
}

int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    const CString caption = lpszCaption ? CString(lpszCaption) : platform::GetAppTitle();
    return ::MessageBoxW(m_hWnd, lpszText, caption.GetString(), nType);
}

int CWnd::GetDlgCtrlID() const
{
    return ::GetDlgCtrlID(m_hWnd);
}

DWORD CWnd::GetStyle() const
{
    return static_cast<DWORD>(::GetWindowLongPtrW(m_hWnd, GWL_STYLE));
}

CWnd* CWnd::GetParent() const
{
    return FromHandle(::GetParent(m_hWnd));
}

platform::IWindowPeer* CWnd::GetPeer() const
{
    return WindowRegistry::Instance().Peer(m_hWnd);
}

void CWnd::SetPeer(std::unique_ptr<platform::IWindowPeer> peer)
{
    std::unique_ptr<platform::IWindowPeer> old = WindowRegistry::Instance().ReplacePeer(m_hWnd, std::move(peer));
    old.reset();
}

const MSG* CWnd::GetCurrentMessage()
{
    return t_currentMessage;
}

LRESULT CWnd::Default()
{
    const MSG* msg = t_currentMessage;
    if (!msg)
        return 0;
    return DefWindowProc(msg->message, msg->wParam, msg->lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result))
        result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefWindowProcW(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (!pResult)
        pResult = &ignored;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (lParam == 0)
            return FALSE;
        LRESULT result = 0;
        if (!OnNotify(wParam, lParam, &result))
            return FALSE;
        *pResult = result;
        return TRUE;
    }
    const platform::MessageMapEntry* entry = platform::FindMessageEntry(GetMessageMap(), message);
    if (!entry)
        return FALSE;
    platform::MessageCall call;
    call.message = message;
    call.wParam = wParam;
    call.lParam = lParam;
    if (!entry->invoke(*this, *entry, call))
        return FALSE;
    *pResult = call.result;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    const HWND hWndCtrl = HWND::FromLParam(lParam);
    if (!hWndCtrl) {
        // Menus (code 0) and accelerators (code 1): a command that its update
        // handler disables is not run.
        if (nCode == 0 || nCode == 1) {
            CCmdUI state;
            state.m_nID = nID;
            OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr);
            if (!state.m_bEnabled)
                return TRUE;
            nCode = CN_COMMAND;
        }
    } else if (CWnd* child = FromHandle(hWndCtrl)) {
        if (child != this && child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr))
            return TRUE;
    }
    return OnCmdMsg(nID, nCode, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    if (!header)
        return FALSE;
    if (CWnd* child = FromHandle(header->hwndFrom)) {
        if (child != this && child->OnChildNotify(WM_NOTIFY, wParam, lParam, pResult))
            return TRUE;
    }
    AFX_NOTIFY notify{pResult, header};
    // The sender's control id routes it: a tool tip's idFrom names its tool
    // (a window handle), not the sender.
    const UINT nID = ::IsWindow(header->hwndFrom) ? static_cast<UINT>(::GetDlgCtrlID(header->hwndFrom))
                                                  : static_cast<UINT>(header->idFrom);
    const int nCode = static_cast<int>(MAKELONG(LOWORD(header->code), WM_NOTIFY));
    return OnCmdMsg(nID, nCode, &notify, nullptr);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT ignored = 0;
    if (!pResult)
        pResult = &ignored;
    switch (message) {
    case WM_COMMAND: {
        // Reflected commands are command entries whose code carries the
        // reflected message in its high word (ON_CONTROL_REFLECT).
        const int nCode = static_cast<int>(MAKELONG(HIWORD(wParam), WM_REFLECT_BASE + WM_COMMAND));
        if (!CCmdTarget::OnCmdMsg(0, nCode, nullptr, nullptr))
            return FALSE;
        *pResult = 1;
        return TRUE;
    }
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (!header)
            return FALSE;
        AFX_NOTIFY notify{pResult, header};
        const int nCode = static_cast<int>(MAKELONG(LOWORD(header->code), WM_REFLECT_BASE + WM_NOTIFY));
        return CCmdTarget::OnCmdMsg(0, nCode, &notify, nullptr);
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // wParam is the device context; lParam becomes the CTLCOLOR_ type.
        // Only a brush counts as handled.
        LRESULT brush = 0;
        if (!OnWndMsg(WM_REFLECT_BASE + WM_CTLCOLOR, wParam, static_cast<LPARAM>(message - WM_CTLCOLORMSGBOX), &brush) ||
            brush == 0)
            return FALSE;
        *pResult = brush;
        return TRUE;
    }
    case WM_DRAWITEM:
    case WM_MEASUREITEM:
    case WM_DELETEITEM:
    case WM_COMPAREITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_PARENTNOTIFY:
        return OnWndMsg(WM_REFLECT_BASE + message, wParam, lParam, pResult);
    default:
        return FALSE;
    }
}

BOOL CWnd::PreTranslateMessage(MSG*)
{
    return FALSE;
}

BOOL CWnd::PreCreateWindow(CREATESTRUCTW&)
{
    return TRUE;
}

void CWnd::PostNcDestroy() {}

int CWnd::OnCreate(LPCREATESTRUCT)
{
    return static_cast<int>(Default());
}

void CWnd::OnDestroy()
{
    Default();
}

void CWnd::OnClose()
{
    Default();
}

void CWnd::OnTimer(UINT_PTR)
{
    Default();
}

void CWnd::OnSysCommand(UINT, LPARAM)
{
    Default();
}

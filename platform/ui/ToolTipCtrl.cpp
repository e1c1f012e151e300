/*
 * Keeps a process-wide list of created tool-tip controls and answers the toolkit's tool-tip events
 * from it. Create adds the control to the list and, on the UI thread, installs one application
 * event filter. For each tool-tip event the filter maps the pointer's global position to the
 * widget's client coordinates and asks every active control, in list order, for the text of the
 * tool under that point. A tool with callback text gets its text on each request: a synchronous
 * WM_NOTIFY carrying TTN_NEEDTEXT goes to its window, and the answer is read back from the same
 * struct. The destructor takes the control off the list.
 */
#include "platform/ui/ToolTipCtrl.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/WidgetPeer.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>

#include <algorithm>

namespace {

// A function-local static, so the list exists on first use whatever the order of static
// initialisation.
std::vector<CToolTipCtrl*>& Controls()
{
    static std::vector<CToolTipCtrl*> controls;
    return controls;
}

// The text a TTN_NEEDTEXT answer gives.
CString AnswerText(const NMTTDISPINFOW& info)
{
    // Order of the answer: a real string pointer wins; a pointer small enough for IS_INTRESOURCE
    // is a string id to load; otherwise the text is whatever the owner copied into szText, which
    // starts zeroed, so no answer gives an empty text.
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) {
        if (IS_INTRESOURCE(info.lpszText)) {
            CString text;
            text.LoadString(static_cast<UINT>(reinterpret_cast<std::uintptr_t>(info.lpszText)));
            return text;
        }
        return CString(info.lpszText);
    }
    return CString(info.szText);
}

CString AskOwner(HWND owner, HWND from, UINT_PTR id, UINT flags)
{
    // A missing or destroyed owner gives an empty text, which callers treat as no tip.
    if (!owner || !::IsWindow(owner)) return CString();
    NMTTDISPINFOW info;
    info.hdr.hwndFrom = from;
    info.hdr.idFrom = id;
    info.hdr.code = TTN_NEEDTEXT;
    info.uFlags = flags;
    ::SendMessageW(owner, WM_NOTIFY, static_cast<WPARAM>(id), reinterpret_cast<LPARAM>(&info));
    return AnswerText(info);
}

// The first non-empty text wins, so an earlier-created control hides later ones at the same point.
CString TextAtPoint(HWND hwnd, POINT at)
{
    for (CToolTipCtrl* ctrl : Controls()) {
        if (!ctrl->IsActive()) continue;
        CWnd* wnd = CWnd::FromHandle(hwnd);
        if (!wnd) continue;
        const CString text = ctrl->TextAt(wnd, at);
        if (!text.IsEmpty()) return text;
    }
    return CString();
}

// Shows the tips when the toolkit asks for one.
class TipFilter final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        // Returning false lets the event reach the widget's own handling; only a found text
        // consumes it.
        if (event->type() != QEvent::ToolTip || !object->isWidgetType()) return false;
        if (Controls().empty()) return false;
        platform::ui::WidgetPeer* peer = platform::ui::WidgetPeer::FromWidget(object);
        if (!peer || !peer->Widget()) return false;
        auto* help = static_cast<QHelpEvent*>(event);
        // Tool rectangles are in the window's client coordinates, hence the mapping from the
        // global position.
        const QPoint local = peer->Widget()->mapFromGlobal(help->globalPos());
        const CString text = TextAtPoint(peer->Handle(), POINT{local.x(), local.y()});
        if (text.IsEmpty()) return false;
        QToolTip::showText(help->globalPos(), platform::ui::ToQString(text), static_cast<QWidget*>(object));
        return true;
    }
};

void InstallFilter()
{
    static TipFilter* filter = nullptr;
    // The static pointer makes installation happen once; without an application object nothing is
    // installed and a later Create tries again.
    if (filter || !qApp) return;
    filter = new TipFilter;
    qApp->installEventFilter(filter);
}

}  // namespace

IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

CToolTipCtrl::CToolTipCtrl() = default;

CToolTipCtrl::~CToolTipCtrl()
{
    auto& controls = Controls();
    controls.erase(std::remove(controls.begin(), controls.end(), this), controls.end());
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // A window that only receives messages: the tips are the toolkit's.
    if (!CreateEx(0, u"tooltips_class32", nullptr, WS_POPUP | dwStyle, CRect(0, 0, 0, 0), pParentWnd, 0)) return FALSE;
    // A second Create on the same control does not add it to the list twice.
    if (std::find(Controls().begin(), Controls().end(), this) == Controls().end()) Controls().push_back(this);
    if (platform::ui::OnUiThread()) InstallFilter();
    return TRUE;
}

CToolTipCtrl::Tool* CToolTipCtrl::Find(HWND window, UINT_PTR id)
{
    for (Tool& tool : m_tools) {
        if (tool.window == window && tool.id == id) return &tool;
    }
    return nullptr;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    if (!pWnd || !::IsWindow(pWnd->GetSafeHwnd())) return FALSE;
    Tool tool;
    tool.window = pWnd->GetSafeHwnd();
    tool.id = nIDTool;
    // A null rectangle makes the whole window the tool.
    tool.wholeWindow = lpRectTool == nullptr;
    if (lpRectTool) tool.rect = *lpRectTool;
    tool.callback = lpszText == LPSTR_TEXTCALLBACK;
    if (!tool.callback && lpszText) tool.text = lpszText;
    // The same window and id replaces the stored tool in place, keeping its place in the search
    // order.
    if (Tool* existing = Find(tool.window, tool.id)) {
        *existing = tool;
    } else {
        m_tools.push_back(tool);
    }
    return TRUE;
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    return AddTool(pWnd, text.GetString(), lpRectTool, nIDTool);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    Tool* tool = pWnd ? Find(pWnd->GetSafeHwnd(), nIDTool) : nullptr;
    if (!tool) return;
    tool->callback = lpszText == LPSTR_TEXTCALLBACK;
    tool->text = tool->callback || !lpszText ? CString() : CString(lpszText);
}

void CToolTipCtrl::UpdateTipText(UINT nIDText, CWnd* pWnd, UINT_PTR nIDTool)
{
    CString text;
    text.LoadString(nIDText);
    UpdateTipText(text.GetString(), pWnd, nIDTool);
}

void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect)
{
    Tool* tool = pWnd ? Find(pWnd->GetSafeHwnd(), nIDTool) : nullptr;
    if (!tool || !lpRect) return;
    tool->rect = *lpRect;
    // Setting a rectangle turns a whole-window tool into a rectangle tool.
    tool->wholeWindow = false;
}

int CToolTipCtrl::SetMaxTipWidth(int iWidth)
{
    // The width is only stored and returned; nothing here reads it.
    const int previous = m_maxWidth;
    m_maxWidth = iWidth;
    return previous;
}

void CToolTipCtrl::SetDelayTime(DWORD, int) {}

CString CToolTipCtrl::TextAt(CWnd* pWnd, POINT point)
{
    if (!pWnd || !m_active) return CString();
    const HWND window = pWnd->GetSafeHwnd();
    for (const Tool& tool : m_tools) {
        if (tool.window != window) continue;
        // The first matching tool in insertion order answers, even if a later tool's rectangle
        // also holds the point.
        if (!tool.wholeWindow && !tool.rect.PtInRect(point)) continue;
        if (!tool.callback) return tool.text;
        // A window tool asks its parent; a rectangle asks its window.
        if (tool.wholeWindow) {
            // The id sent is the window handle's value, and TTF_IDISHWND tells the parent so.
            return AskOwner(::GetParent(window), m_hWnd, static_cast<UINT_PTR>(window.Value()), TTF_IDISHWND);
        }
        return AskOwner(window, m_hWnd, tool.id, 0);
    }
    return CString();
}

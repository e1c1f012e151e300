/*
 * Gives the trace window's tool windows their shared behaviour and keeps the set of tool windows
 * and viewers that the live trace window owns. CTraceToolDlg is created as a child of its owner
 * and placed at the rectangle it had when it was last destroyed. It keeps its source as a window
 * handle that is looked up at every read, keeps its list filling the client area, and deletes
 * itself after its window is destroyed. CTraceToolWindows creates the A-B cursor window and the
 * calculator only when they are missing and hands ownership to the window itself. It also tracks
 * viewers in a vector and, when a viewer closes, points the tool windows that read it back at the
 * owner.
 */
#include "tools/trace/TraceToolWindows.h"

#include "tools/trace/ABCursorDlg.h"
#include "tools/trace/CalculatorDlg.h"
#include "tools/trace/KXWatcherDlg.h"
#include "tools/trace/TRDViewerDlg.h"

#include "platform/ui/Menu.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(CTraceToolDlg, CDialog)

namespace {

// AddChannelImage fills these 11x13 pixels white, then an 11x11 black square from row 1 and a 9x9
// colour square at (1,2), leaving white rows 0 and 12 and a one-pixel black frame.
constexpr int kImageWidth = 11;
constexpr int kImageHeight = 13;

}  // namespace

// ---------------------------------------------------------------- CTraceToolDlg

BEGIN_MESSAGE_MAP(CTraceToolDlg, CDialog)
    ON_WM_SIZE()
    ON_WM_GETMINMAXINFO()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CTraceToolDlg::CTraceToolDlg(UINT nIDTemplate, int nListId)
    : CDialog(nIDTemplate), m_nTemplate(nIDTemplate), m_nListId(nListId)
{
}

BOOL CTraceToolDlg::Show(CKXWatcherDlg* pOwner)
{
    m_pOwner = pOwner;
    // Without an owner the handle stays null, so Source returns null.
    m_hSource = pOwner ? pOwner->GetSafeHwnd() : HWND();
    if (!Create(m_nTemplate, pOwner)) return FALSE;
    if (!m_pOwner) {
        ShowWindow(SW_SHOW);
        return TRUE;
    }
    // Where it was last closed, else beside the trace window.
    const CRect saved = ShownOnce() ? CRect(SavedRect()) : CRect();
    // Set before ShowToolWindow, so the next Show uses the rectangle that DestroyWindow saves.
    ShownOnce() = 1;
    m_pOwner->ShowToolWindow(*this, saved);
    return TRUE;
}

CKXWatcherDlg* CTraceToolDlg::Source() const
{
    // FromHandlePermanent finds only a window object that is already attached; a handle of any
    // other kind of window fails the cast and falls through to the owner.
    if (m_hSource && ::IsWindow(m_hSource)) {
        if (auto* source = dynamic_cast<CKXWatcherDlg*>(CWnd::FromHandlePermanent(m_hSource))) return source;
    }
    return m_pOwner && ::IsWindow(m_pOwner->GetSafeHwnd()) ? m_pOwner : nullptr;
}

void CTraceToolDlg::SetSource(CKXWatcherDlg* pSource)
{
    CKXWatcherDlg* source = pSource ? pSource : m_pOwner;
    m_hSource = source ? source->GetSafeHwnd() : HWND();
}

void CTraceToolDlg::SourceClosing(CKXWatcherDlg* pClosing)
{
    if (!pClosing || !GetSafeHwnd()) return;
    // Only a tool window reading the closing window changes; any others keep their source.
    const bool reading = m_hSource == pClosing->GetSafeHwnd();
    if (!reading) return;
    SetSource(pClosing == m_pOwner ? nullptr : m_pOwner);
    // SetSource(nullptr) would store the closing owner's handle again, so it is cleared.
    if (pClosing == m_pOwner) m_hSource = HWND();
    // Called after the handle changes, so the derived window reads its new source.
    OnSourceGone();
}

CString CTraceToolDlg::CaptionFor(CKXWatcherDlg* pSource) const
{
    auto* viewer = dynamic_cast<CTRDViewerDlg*>(pSource);
    if (viewer && viewer->IsFileShown()) return m_strBaseCaption + u" - " + viewer->Model().m_strFileTitle;
    return m_strBaseCaption;
}

BOOL CTraceToolDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_list.SubclassDlgItem(m_nListId, this);
    CRect rcList;
    m_list.GetWindowRect(&rcList);
    ScreenToClient(&rcList);
    // The template's top of the list, kept fixed; FitList only stretches the list's width and
    // height.
    m_nListTop = rcList.top;
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_images.Create(kImageWidth, kImageHeight, ILC_COLOR24, 4, 1);
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    if (CMenu* menu = GetSystemMenu(FALSE)) {
        menu->EnableMenuItem(SC_MAXIMIZE, MF_BYCOMMAND | MF_GRAYED);
        menu->EnableMenuItem(SC_MINIMIZE, MF_BYCOMMAND | MF_GRAYED);
    }
    // The template caption is read once, before any file title is appended by CaptionFor.
    GetWindowText(m_strBaseCaption);
    // FitList does nothing before this, because OnSize can arrive while Create runs, before the
    // list is subclassed.
    m_bInitialised = TRUE;
    FitList();
    return TRUE;
}

void CTraceToolDlg::FitList()
{
    if (!m_bInitialised || !m_list.GetSafeHwnd()) return;
    CRect rcClient;
    GetClientRect(&rcClient);
    CRect rcList;
    m_list.GetWindowRect(&rcList);
    ScreenToClient(&rcList);
    // The list's left offset also serves as the right and bottom margins. For example, a 300x200
    // client with the list at left 7, top 40 gives 286x153, with each size clamped at zero.
    m_list.MoveWindow(rcList.left, m_nListTop, std::max(rcClient.Width() - 2 * rcList.left, 0),
                      std::max(rcClient.Height() - m_nListTop - rcList.left, 0));
}

void CTraceToolDlg::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    FitList();
}

void CTraceToolDlg::OnGetMinMaxInfo(MINMAXINFO* lpMMI)
{
    lpMMI->ptMinTrackSize.x = kMinTrackWidth;
    lpMMI->ptMinTrackSize.y = kMinTrackHeight;
    // The window may grow to half the screen but never below the minimum: 1920x1080 gives 960x540.
    lpMMI->ptMaxTrackSize.x = std::max(::GetSystemMetrics(SM_CXSCREEN) / 2, kMinTrackWidth);
    lpMMI->ptMaxTrackSize.y = std::max(::GetSystemMetrics(SM_CYSCREEN) / 2, kMinTrackHeight);
}

void CTraceToolDlg::OnClose()
{
    // With an owner, closing goes through DestroyWindow so the rectangle is saved for the next
    // Show.
    if (m_pOwner) DestroyWindow();
    else CDialog::OnClose();
}

BOOL CTraceToolDlg::DestroyWindow()
{
    if (m_pOwner && GetSafeHwnd()) {
        CRect rcWindow;
        GetWindowRect(&rcWindow);
        SavedRect() = rcWindow;
    }
    return CDialog::DestroyWindow();
}

void CTraceToolDlg::PostNcDestroy()
{
    // The owner drops its pointer before the object is deleted; no member may be touched after the
    // delete.
    if (m_pOwner) TellOwnerGone();
    delete this;
}

int CTraceToolDlg::AddChannelImage(COLORREF crChannel)
{
    // The screen's DC, not the window's: a window that has not been shown
    // yet has no pixels to be compatible with, and its first rows would lose
    // their channel colours.
    CClientDC screen(HWND{});
    CDC memory;
    memory.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    // On failure no image is added and the caller gets -1.
    if (!bitmap.CreateCompatibleBitmap(&screen, kImageWidth, kImageHeight)) return -1;
    CBitmap* old = memory.SelectObject(&bitmap);
    memory.FillSolidRect(0, 0, kImageWidth, kImageHeight, RGB(255, 255, 255));
    memory.FillSolidRect(0, 1, kImageWidth, kImageWidth, RGB(0, 0, 0));
    memory.FillSolidRect(1, 2, kImageWidth - 2, kImageWidth - 2, crChannel);
    memory.SelectObject(old);
    return m_images.Add(&bitmap, static_cast<CBitmap*>(nullptr));
}

void CTraceToolDlg::ClearRows()
{
    m_list.DeleteAllItems();
    while (m_images.GetImageCount() > 0) m_images.Remove(0);
}

void CTraceToolDlg::WidenColumnsToValues()
{
    // The list's cell margins (three pixels a side), and a pixel more a side
    // for a column that has to grow. Only a column whose value does not fit
    // grows: the list's width stays as it is wherever the values fit.
    constexpr int kCellMargins = 6;
    constexpr int kGrownMargins = 8;
    CHeaderCtrl* header = m_list.GetHeaderCtrl();
    const int columns = header ? header->GetItemCount() : 0;
    // Column 0 is never widened.
    for (int column = 1; column < columns; ++column) {
        const int width = m_list.GetColumnWidth(column);
        int widest = 0;
        for (int row = 0; row < m_list.GetItemCount(); ++row)
            widest = std::max(widest, m_list.GetStringWidth(m_list.GetItemText(row, column)));
        // For a 60-pixel column, a 55-pixel value needs 61 and the column grows to 63; a 50-pixel
        // value fits in 56 and the column stays.
        if (widest + kCellMargins > width) m_list.SetColumnWidth(column, widest + kGrownMargins);
    }
}

// ---------------------------------------------------------------- CTraceToolWindows

CTraceToolWindows::CTraceToolWindows(CKXWatcherDlg& owner) : m_owner(owner) {}

CTraceToolWindows::~CTraceToolWindows() { DestroyAll(); }

void CTraceToolWindows::ShowABCursor(CKXWatcherDlg& source)
{
    if (!m_pABCursor) {
        auto window = std::make_unique<CABCursorDlg>();
        // If Show fails, the unique_ptr deletes the window object.
        if (!window->Show(&m_owner)) return;
        // Its window frees it when it is destroyed.
        m_pABCursor = window.release();
    } else {
        m_pABCursor->BringWindowToTop();
    }
    // Runs both for a new window and for one that was already open.
    m_pABCursor->Refresh(&source);
}

void CTraceToolWindows::ShowCalculator(CKXWatcherDlg& source)
{
    if (!m_pCalculator) {
        auto window = std::make_unique<CCalculatorDlg>();
        // The kept settings are given before the window is created.
        window->SetSettings(m_calcSettings);
        if (!window->Show(&m_owner)) return;
        // Its window frees it when it is destroyed.
        m_pCalculator = window.release();
    } else {
        m_pCalculator->BringWindowToTop();
    }
    m_pCalculator->SetSource(&source);
    m_pCalculator->Calculate();
}

void CTraceToolWindows::RefreshABCursor(CKXWatcherDlg& source)
{
    if (m_pABCursor) m_pABCursor->Refresh(&source);
}

void CTraceToolWindows::SourceActivated(CKXWatcherDlg& source)
{
    if (m_pABCursor) m_pABCursor->Refresh(&source);
    if (m_pCalculator) m_pCalculator->SetSource(&source);
}

CTRDViewerDlg* CTraceToolWindows::OpenViewer(const CString& strPath)
{
    auto* viewer = new CTRDViewerDlg(&m_owner);
    // Only a failed Show deletes the viewer here; once its window exists, it is ended with
    // DestroyWindow.
    if (!viewer->Show(&m_owner)) {
        delete viewer;
        return nullptr;
    }
    // The viewer is listed before LoadFile, so it is already in the list when its window is
    // destroyed on failure.
    m_viewers.push_back(viewer);
    if (!viewer->LoadFile(strPath)) {
        // A viewer of nothing is of no use: it goes again.
        viewer->DestroyWindow();
        return nullptr;
    }
    return viewer;
}

void CTraceToolWindows::ViewerClosing(CTRDViewerDlg& viewer)
{
    const auto found = std::find(m_viewers.begin(), m_viewers.end(), &viewer);
    // A viewer that is not listed changes nothing, so a second call for the same viewer does no
    // harm.
    if (found == m_viewers.end()) return;
    m_viewers.erase(found);
    if (m_pABCursor) m_pABCursor->SourceClosing(&viewer);
    if (m_pCalculator) m_pCalculator->SourceClosing(&viewer);
}

void CTraceToolWindows::IdleUpdate()
{
    // A copy: an idle update may close nothing, but the list must not move under it.
    const std::vector<CTRDViewerDlg*> viewers = m_viewers;
    for (CTRDViewerDlg* viewer : viewers)
        if (viewer->GetSafeHwnd()) viewer->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
}

BOOL CTraceToolWindows::IsModalOpen() const
{
    if (m_pCalculator && m_pCalculator->IsModalOpen()) return TRUE;
    return std::any_of(m_viewers.begin(), m_viewers.end(), [](const CTRDViewerDlg* v) { return v->IsModalOpen(); });
}

void CTraceToolWindows::DestroyAll()
{
    // A tool window that goes hands the activation back to its trace window,
    // whose activation refreshes the tool windows: they are out of reach first.
    CABCursorDlg* abCursor = std::exchange(m_pABCursor, nullptr);
    CCalculatorDlg* calculator = std::exchange(m_pCalculator, nullptr);
    if (abCursor) abCursor->DestroyWindow();
    if (calculator) calculator->DestroyWindow();
    // Each viewer is popped before DestroyWindow, so a ViewerClosing triggered by the destruction
    // finds nothing and leaves the loop's vector alone.
    while (!m_viewers.empty()) {
        CTRDViewerDlg* last = m_viewers.back();
        m_viewers.pop_back();
        last->DestroyWindow();
    }
}

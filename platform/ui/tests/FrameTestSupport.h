// A small MDI program for the frame tests: an application with a sheet
// document template, an MDI main frame with a tool bar and a status bar
// (one owner-drawn pane), and sheet child frames split into a tree, a form
// and a drawing view (a splitter inside a splitter). It holds definitions:
// include it in one source file of a test program.
#pragma once

#include "platform/ui/tests/data/frametest_ids.h"

#include <algorithm>

#include "platform/core/CmdUI.h"
#include "platform/core/File.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/DocTemplate.h"
#include "platform/ui/DropFiles.h"
#include "platform/ui/FrameIds.h"
#include "platform/ui/MDIChildWnd.h"
#include "platform/ui/MDIFrameWnd.h"
#include "platform/ui/ResourceImages.h"
#include "platform/ui/SplitterWnd.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/View.h"
#include "platform/ui/WinApp.h"
#include "tests/support/TestFiles.h"
#include "tests/support/ui/UiTest.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace frametest {

// The sheet: one line of text, kept in a file of its own.
// The documents alive now, in the order they were made, so that a test
// finds the one a command opened and the end of a test drops them all.
class CTrackedDoc : public CDocument {
public:
    // Each document appends itself on construction, so Live() is in creation order. The destructor
    // erases it, so the list holds only documents not yet destroyed.
    CTrackedDoc() { Live().push_back(this); }
    ~CTrackedDoc() override { std::erase(Live(), this); }
    // A function-local static is built on first use, so the list exists before the first document
    // registers.
    static std::vector<CDocument*>& Live()
    {
        static std::vector<CDocument*> live;
        return live;
    }
};

// One line of text in m_text and a count of marks. OnOpenDocument reads the first line of a UTF-8
// file, and OnSaveDocument writes m_text back with CR LF after it, so a saved sheet reads back as
// the same text.
class CSheetDoc : public CTrackedDoc {
    DECLARE_DYNCREATE(CSheetDoc)

public:
    CString m_text;
    int m_marks = 0;

    BOOL OnOpenDocument(LPCTSTR lpszPathName) override
    {
        std::vector<CString> lines;
        // A file that cannot be read fails the open. The drop test expects a missing file to leave
        // no document behind.
        if (!platform::ReadTextLines(lpszPathName, lines, CP_UTF8)) return FALSE;
        // An empty file gives empty text, and lines after the first are dropped: "stroke 100\r\n"
        // gives "stroke 100".
        m_text = lines.empty() ? CString() : lines.front();
        // A sheet just read starts unmodified, so closing it asks nothing.
        SetModifiedFlag(FALSE);
        return TRUE;
    }
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override
    {
        // Writes the UTF-8 text plus CR LF, the form OnOpenDocument reads back, and reports FALSE
        // when the write fails.
        return CFile::WriteAll(lpszPathName, m_text.ToUtf8() + "\r\n") ? TRUE : FALSE;
    }
};

// A document that keeps nothing in files: saving it must not claim success.
class CScratchDoc : public CTrackedDoc {
    DECLARE_DYNCREATE(CScratchDoc)
};

class CSheetView : public CView {
    DECLARE_DYNCREATE(CSheetView)

public:
    // The template pairs this view with CSheetDoc, so the static cast holds. Sheet() is null while
    // the view has no document, hence the checks below.
    CSheetDoc* Sheet() const { return static_cast<CSheetDoc*>(GetDocument()); }
    int m_activations = 0;
    int m_initialUpdates = 0;

    void OnDraw(CDC* pDC) override
    {
        CRect client;
        GetClientRect(&client);
        pDC->FillSolidRect(&client, RGB(255, 255, 255));
        CRect box(10, 10, 70, 40);
        // The box turns red once the sheet has a mark and is blue otherwise, which makes m_marks
        // visible in a picture.
        pDC->FillSolidRect(&box, Sheet() && Sheet()->m_marks > 0 ? RGB(192, 57, 43) : RGB(31, 111, 178));
        pDC->SetBkMode(TRANSPARENT);
        if (Sheet()) pDC->TextOut(10, 50, Sheet()->m_text.GetString(), Sheet()->m_text.GetLength());
    }
    void OnInitialUpdate() override
    {
        // Counted before the base call. The frame test expects exactly one initial update per
        // drawing view.
        ++m_initialUpdates;
        CView::OnInitialUpdate();
    }
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override
    {
        if (bActivate) ++m_activations;
        CView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    }

protected:
    void OnEditCopy() {}
    // Copy is enabled only for a sheet with non-empty text. The tool bar reads this on idle, and
    // the Edit menu reads it on WM_INITMENUPOPUP.
    void OnUpdateEditCopy(CCmdUI* pCmdUI) { pCmdUI->Enable(Sheet() && !Sheet()->m_text.IsEmpty() ? TRUE : FALSE); }
    // A mark sets the modified flag, so closing the sheet asks first. Invalidate redraws the box
    // in its new colour.
    void OnMark()
    {
        if (!Sheet()) return;
        ++Sheet()->m_marks;
        Sheet()->SetModifiedFlag(TRUE);
        Invalidate();
    }

    DECLARE_MESSAGE_MAP()
};

class CAxisTreeView : public CTreeView {
    DECLARE_DYNCREATE(CAxisTreeView)

public:
    // Lines and buttons, as the programs' trees have them.
    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        cs.style |= TVS_HASLINES | TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS;
        return CTreeView::PreCreateWindow(cs);
    }

    void OnInitialUpdate() override
    {
        CTreeCtrl& tree = GetTreeCtrl();
        // Clearing first keeps a repeated initial update from doubling the items. One root and two
        // children give the count of 3 the test checks.
        tree.DeleteAllItems();
        const HTREEITEM root = tree.InsertItem(u"Controller");
        tree.InsertItem(u"Parameters", root);
        tree.InsertItem(u"Points", root);
        tree.Expand(root, TVE_EXPAND);
    }
};

class CSheetForm : public CFormView {
    DECLARE_DYNCREATE(CSheetForm)

public:
    CSheetForm() : CFormView(IDD_SHEET_FORM) {}
};

class CSheetFrame : public CMDIChildWnd {
    DECLARE_DYNCREATE(CSheetFrame)

public:
    CSplitterWnd m_outer;
    CSplitterWnd m_inner;

    // The outer splitter has one row and two columns; its left pane is itself a two-row splitter
    // holding the tree over the form. The right pane uses the template's view class (CSheetView)
    // taken from pContext.
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        if (!m_outer.CreateStatic(this, 1, 2)) return FALSE;
        // Giving the inner splitter the child ID of the outer splitter's pane (0, 0) is what makes
        // the outer splitter's GetPane(0, 0) return it.
        if (!m_inner.CreateStatic(&m_outer, 2, 1, WS_CHILD | WS_VISIBLE, static_cast<UINT>(m_outer.IdFromRowCol(0, 0))))
            return FALSE;
        if (!m_inner.CreateView(0, 0, RUNTIME_CLASS(CAxisTreeView), CSize(160, 120), pContext)) return FALSE;
        if (!m_inner.CreateView(1, 0, RUNTIME_CLASS(CSheetForm), CSize(160, 100), pContext)) return FALSE;
        // Views are created after both splitters exist, because each pane needs its parent
        // splitter window.
        if (!m_outer.CreateView(0, 1, pContext->m_pNewViewClass, CSize(200, 220), pContext)) return FALSE;
        // The left column is as wide as the form's controls, so its edits are whole.
        CWnd* form = m_inner.GetPane(1, 0);
        int formWidth = 0;
        // Takes the greatest right edge of the form's controls in form client coordinates.
        // Example: edits ending at x=190 give 194 below; ones ending at 150 fall back to 160.
        for (CWnd* control = form->GetWindow(GW_CHILD); control; control = control->GetWindow(GW_HWNDNEXT)) {
            CRect rect;
            control->GetWindowRect(&rect);
            form->ScreenToClient(&rect);
            formWidth = std::max(formWidth, static_cast<int>(rect.right));
        }
        // Each column has an ideal width and a minimum of 10.
        m_outer.SetColumnInfo(0, std::max(160, formWidth + 4), 10);
        m_outer.SetColumnInfo(1, 200, 10);
        // Row 0 keeps its 120; the test checks the tree is exactly 120 high, and row 1 takes the
        // rest.
        m_inner.SetRowInfo(0, 120, 10);
        m_inner.SetRowInfo(1, 100, 10);
        // Making the drawing view active routes commands such as Mark and Copy to CSheetView
        // rather than to the tree or the form.
        SetActiveView(static_cast<CView*>(m_outer.GetPane(0, 1)), FALSE);
        return TRUE;
    }
    // Null when the right pane is not a CSheetView.
    CSheetView* SheetView() const { return dynamic_cast<CSheetView*>(m_outer.GetPane(0, 1)); }

    int m_activated = 0;
    int m_deactivated = 0;

protected:
    void OnMDIActivate(BOOL bActivate, CWnd* pActivateWnd, CWnd* pDeactivateWnd)
    {
        (bActivate ? m_activated : m_deactivated)++;
        CMDIChildWnd::OnMDIActivate(bActivate, pActivateWnd, pDeactivateWnd);
    }
    // In WM_MDIACTIVATE, lParam names the child gaining activation and wParam the one losing it.
    // This frame counts as activated only when lParam is its own handle, so of two switching
    // children one counts an activation and the other a deactivation.
    LRESULT OnMDIActivateMessage(WPARAM wParam, LPARAM lParam)
    {
        const BOOL activate = HWND::FromLParam(lParam) == m_hWnd ? TRUE : FALSE;
        OnMDIActivate(activate, CWnd::FromHandle(HWND::FromLParam(lParam)), CWnd::FromHandle(HWND::FromWParam(wParam)));
        return 0;
    }

    DECLARE_MESSAGE_MAP()
};

// A status bar whose owner-drawn panes are filled with a colour.
class CColorBar : public CStatusBar {
public:
    // The picture test samples this colour at the centre of pane 1.
    COLORREF m_back = RGB(46, 160, 67);
    int m_drawn = 0;
    int m_lastPane = -1;
    CRect m_lastRect;

    // Records which pane was drawn and where, then fills it and writes its text in white, offset
    // by 2 and 1 pixels.
    void DrawItem(LPDRAWITEMSTRUCT item) override
    {
        ++m_drawn;
        m_lastPane = static_cast<int>(item->itemID);
        m_lastRect = item->rcItem;
        CDC* dc = CDC::FromHandle(item->hDC);
        dc->FillSolidRect(&item->rcItem, m_back);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        const CString text = GetPaneText(static_cast<int>(item->itemID));
        dc->TextOut(item->rcItem.left + 2, item->rcItem.top + 1, text.GetString(), text.GetLength());
    }
};

class CMainFrame : public CMDIFrameWnd {
    DECLARE_DYNCREATE(CMainFrame)

public:
    CToolBar m_toolBar;
    CColorBar m_statusBar;
    CImageList m_images;
    int m_iconSize = 16;
    bool m_labels = false;
    // Paths from OnDropFiles, in the order the drop listed them.
    std::vector<CString> m_dropped;
    // Counts presses on the arrow of the Open button only.
    int m_dropDowns = 0;
    // Shown in the link pane by OnUpdateLink on each idle round.
    CString m_linkText = u"Link: offline";

    BOOL PreCreateWindow(CREATESTRUCTW& cs) override
    {
        // Lets the frame receive dropped files; the drop test checks this style.
        cs.dwExStyle |= WS_EX_ACCEPTFILES;
        return CMDIFrameWnd::PreCreateWindow(cs);
    }

    // The tool bar, anew: images of the icon size, labels under them when asked.
    BOOL BuildToolBar()
    {
        // The old bar and images go first, so the bar can be rebuilt with a new m_iconSize or
        // m_labels.
        if (::IsWindow(m_toolBar.GetSafeHwnd())) m_toolBar.DestroyWindow();
        m_images.DeleteImageList();
        static const UINT kButtons[] = {ID_FILE_NEW, ID_FILE_OPEN, ID_SEPARATOR, ID_EDIT_COPY, ID_SHEET_MARK, ID_SHEET_LOCK};
        static const UINT kIcons[] = {IDI_TB_NEW, IDI_TB_OPEN, IDI_TB_COPY, IDI_TB_MARK, IDI_TB_MARK};
        // Parallel to kButtons by index; the null entry at the separator gets no text.
        static const char16_t* kLabels[] = {u"New", u"Open", nullptr, u"Copy", u"Mark", u"Lock"};
        const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_GRIPPER | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC;
        if (!m_toolBar.CreateEx(this, TBSTYLE_FLAT, style)) return FALSE;
        m_toolBar.SetButtons(kButtons, static_cast<int>(std::size(kButtons)));
        m_images.Create(m_iconSize, m_iconSize, ILC_COLOR32 | ILC_MASK, 5, 4);
        for (UINT icon : kIcons) {
            const HICON h = HICON(::LoadImageW(HINSTANCE(), MAKEINTRESOURCEW(icon), IMAGE_ICON, m_iconSize, m_iconSize, 0));
            m_images.Add(h);
            ::DestroyIcon(h);
        }
        m_toolBar.GetToolBarCtrl().SetImageList(&m_images);
        m_toolBar.GetToolBarCtrl().SetExtendedStyle(TBSTYLE_EX_DRAWDDARROWS);
        // Index 1 is Open; the drop-down style gives it the arrow whose press sends TBN_DROPDOWN
        // to OnDropDown.
        m_toolBar.SetButtonStyle(1, m_toolBar.GetButtonStyle(1) | TBSTYLE_DROPDOWN);
        if (m_labels) {
            for (int i = 0; i < static_cast<int>(std::size(kLabels)); ++i)
                if (kLabels[i]) m_toolBar.SetButtonText(i, kLabels[i]);
        }
        m_toolBar.EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_toolBar);
        return TRUE;
    }

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The base frame is created first; -1 makes the whole creation fail.
        if (CMDIFrameWnd::OnCreate(lpcs) == -1) return -1;
        // Pane 1 is the link indicator that OnUpdateLink fills.
        static const UINT kIndicators[] = {ID_SEPARATOR, ID_INDICATOR_LINK, ID_INDICATOR_CAPS, ID_INDICATOR_NUM};
        if (!m_statusBar.Create(this) || !m_statusBar.SetIndicators(kIndicators, static_cast<int>(std::size(kIndicators))))
            return -1;
        // Marks pane 1 owner-drawn, so CColorBar::DrawItem paints it.
        m_statusBar.GetStatusBarCtrl().SetText(u"", 1, SBT_OWNERDRAW);
        EnableDocking(CBRS_ALIGN_ANY);
        // The tool bar is built after EnableDocking, because BuildToolBar docks it into the frame.
        if (!BuildToolBar()) return -1;
        return 0;
    }
    void OnDropFiles(HDROP hDropInfo) override
    {
        // The index 0xFFFFFFFF asks for the number of files rather than a name.
        const UINT count = ::DragQueryFileW(hDropInfo, 0xFFFFFFFF, nullptr, 0);
        for (UINT i = 0; i < count; ++i) {
            // Each path is copied into a zeroed buffer of 512 characters.
            char16_t buffer[512] = {};
            ::DragQueryFileW(hDropInfo, i, buffer, 512);
            m_dropped.emplace_back(buffer);
        }
        ::DragFinish(hDropInfo);
    }
    // iItem carries the command ID of the pressed button.
    void OnDropDown(NMHDR* header, LRESULT* result)
    {
        if (reinterpret_cast<NMTOOLBAR*>(header)->iItem == static_cast<int>(ID_FILE_OPEN)) ++m_dropDowns;
        *result = TBDDRET_DEFAULT;
    }
    void OnUpdateLink(CCmdUI* pCmdUI) { pCmdUI->SetText(m_linkText.GetString()); }

    DECLARE_MESSAGE_MAP()
};

class CFrameTestApp : public CWinApp {
public:
    // This name heads the frame's title, as in "Frame Test - Sheet1".
    CFrameTestApp() : CWinApp(u"Frame Test") {}

    // The template New makes its sheets with.
    CDocTemplate* m_sheets = nullptr;

protected:
    // The application's own commands, the last target of the routing: New
    // makes a sheet, Open is there to be enabled without one.
    afx_msg void OnFileNew()
    {
        // A null path makes a new untitled sheet; Ctrl+N reaches it through the frame's key table.
        if (m_sheets) m_sheets->OpenDocumentFile(nullptr);
    }
    afx_msg void OnFileOpen() {}

    DECLARE_MESSAGE_MAP()
};

// The temp folder of a test, removed at the end.
class TempFolder : public testsupport::TempDir {
public:
    TempFolder() : TempDir("qv-frametest") {}
    CString Path(const char* name) const { return File(name); }
};

// The application with its profile in a temp folder, the test resources,
// the sheet template and the main frame.
class FrameWorld {
public:
    FrameWorld();
    ~FrameWorld();
    FrameWorld(const FrameWorld&) = delete;
    FrameWorld& operator=(const FrameWorld&) = delete;

    // False when the resources or the frame failed, so tests assert this before calling Frame().
    bool Ready() const { return m_frame != nullptr; }
    CFrameTestApp& App() { return *m_app; }
    CMainFrame& Frame() { return *m_frame; }
    CMultiDocTemplate& Template() { return *m_template; }
    const TempFolder& Temp() const { return m_temp; }
    // A new sheet in a child frame; null when it failed.
    CSheetDoc* NewSheet();
    CSheetFrame* FrameOf(CDocument* doc) const;
    // One idle round of the application, as its loop would run it.
    void Idle();

private:
    TempFolder m_temp;
    uitest::ScopedResources m_resources;
    std::unique_ptr<CFrameTestApp> m_app;
    CMultiDocTemplate* m_template = nullptr;
    CMainFrame* m_frame = nullptr;
    // Kept apart from m_frame because closing the frame deletes its object; the destructor tests
    // the handle instead.
    HWND m_frameHwnd;
};

// ---------------------------------------------------------------- definitions

IMPLEMENT_DYNCREATE(CSheetDoc, CDocument)
IMPLEMENT_DYNCREATE(CScratchDoc, CDocument)
IMPLEMENT_DYNCREATE(CSheetView, CView)
IMPLEMENT_DYNCREATE(CAxisTreeView, CTreeView)
IMPLEMENT_DYNCREATE(CSheetForm, CFormView)
IMPLEMENT_DYNCREATE(CSheetFrame, CMDIChildWnd)
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)

BEGIN_MESSAGE_MAP(CSheetView, CView)
    ON_COMMAND(ID_EDIT_COPY, &CSheetView::OnEditCopy)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, &CSheetView::OnUpdateEditCopy)
    ON_COMMAND(ID_SHEET_MARK, &CSheetView::OnMark)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CSheetFrame, CMDIChildWnd)
    ON_MESSAGE(WM_MDIACTIVATE, &CSheetFrame::OnMDIActivateMessage)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_NOTIFY(TBN_DROPDOWN, AFX_IDW_TOOLBAR, &CMainFrame::OnDropDown)
    ON_UPDATE_COMMAND_UI(ID_INDICATOR_LINK, &CMainFrame::OnUpdateLink)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CFrameTestApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, &CFrameTestApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, &CFrameTestApp::OnFileOpen)
END_MESSAGE_MAP()

inline FrameWorld::FrameWorld() : m_resources(u"frametest", "en")
{
    // Returning here leaves m_frame null, so Ready() is false.
    if (!m_resources.Loaded()) {
        ADD_FAILURE() << "the frame tests' resources are missing";
        return;
    }
    m_app = std::make_unique<CFrameTestApp>();
    // The profile lives in the temp folder, so the four recent-file entries never touch a real
    // profile.
    m_app->SetProfileFile(m_temp.Path("frametest.ini").GetString());
    m_app->LoadStdProfileSettings(4);
    // IDR_SHEET supplies the sheet's menu and its keys, such as Ctrl+M for Mark.
    m_template = new CMultiDocTemplate(IDR_SHEET, RUNTIME_CLASS(CSheetDoc), RUNTIME_CLASS(CSheetFrame),
                                       RUNTIME_CLASS(CSheetView));
    m_app->AddDocTemplate(m_template);
    // Kept for OnFileNew, which has no other way to reach the template.
    m_app->m_sheets = m_template;
    auto* frame = new CMainFrame;
    if (!frame->LoadFrame(IDR_FRAME)) {
        ADD_FAILURE() << "the main frame was not made";
        return;
    }
    m_frame = frame;
    m_frameHwnd = frame->GetSafeHwnd();
    m_app->m_pMainWnd = frame;
    // A fixed size keeps the layout and the picture the same from run to run.
    frame->MoveWindow(0, 0, 900, 540);
    frame->ShowWindow(SW_SHOW);
    uitest::Pump(20);
}

inline FrameWorld::~FrameWorld()
{
    // The test may have closed the frame (which deletes it).
    if (m_frame && ::IsWindow(m_frameHwnd)) {
        // Documents are thrown away without questions at the end of a test.
        for (CDocument* doc : CTrackedDoc::Live()) doc->SetModifiedFlag(FALSE);
        // The modified flags were cleared first, so no save question stops the teardown.
        m_frame->DestroyWindow();
    }
    uitest::Pump(10);
    uitest::FlushDeletedWidgets();
    // The application goes last, after its windows and any deleted widgets are gone.
    m_app.reset();
}

inline CSheetDoc* FrameWorld::NewSheet()
{
    // The cast gives null when opening failed, which NewSheet returns as is.
    auto* doc = dynamic_cast<CSheetDoc*>(m_template->OpenDocumentFile(nullptr));
    uitest::Pump(10);
    return doc;
}

inline CSheetFrame* FrameWorld::FrameOf(CDocument* doc) const
{
    if (!doc) return nullptr;
    POSITION pos = doc->GetFirstViewPosition();
    // Walks the document's views until GetNextView gives null, returning the first whose parent
    // frame is a CSheetFrame.
    while (CView* view = doc->GetNextView(pos)) {
        if (auto* frame = dynamic_cast<CSheetFrame*>(view->GetParentFrame())) return frame;
    }
    return nullptr;
}

inline void FrameWorld::Idle()
{
    // The idle round runs the update handlers, which enable buttons, set the title and fill the
    // link pane.
    platform::RunAppIdle();
    uitest::Pump(5);
}

}  // namespace frametest

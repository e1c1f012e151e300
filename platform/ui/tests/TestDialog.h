// The dialog of the test resource module with every control type, as the
// programs write their dialogs: members exchanged by DoDataExchange, lists
// filled in OnInitDialog, an owner-drawn button, a coloured label and an
// update handler that enables Apply while "Enabled" is ticked.
#pragma once

#include "tests/support/ui/UiTest.h"

#include "platform/core/CmdUI.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/DC.h"
#include "platform/ui/Edit.h"
#include "platform/ui/HeaderCtrl.h"
#include "platform/ui/IPAddressCtrl.h"
#include "platform/ui/ListBox.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/ProgressCtrl.h"
#include "platform/ui/ScrollBar.h"
#include "platform/ui/SpinButtonCtrl.h"
#include "platform/ui/Static.h"
#include "platform/ui/TabCtrl.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/tests/data/uitest_ids.h"

#include <ostream>
#include <string>
#include <vector>

// A scroll bar's range and position, set and read through its scroll
// information as the windows do.
inline void SetRange(CScrollBar& bar, int minPos, int maxPos)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    info.nMin = minPos;
    info.nMax = maxPos;
    bar.SetScrollInfo(&info, FALSE);
}

// Asks for SIF_POS alone; because info starts zeroed, nPos is 0 if the call writes nothing.
inline int PositionOf(const CScrollBar& bar)
{
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    bar.GetScrollInfo(&info, SIF_POS);
    return info.nPos;
}

namespace uitest {

// Text colour OnCtlColor gives IDC_LABEL; the picture test accepts a pixel with blue above 120 and
// red and green below 90, which RGB(0, 0, 200) passes.
inline constexpr COLORREF kLabelColor = RGB(0, 0, 200);
// Fill colour of the owner-drawn IDC_DRAWN button; the picture test compares one of its pixels
// with exactly these three components.
inline constexpr COLORREF kDrawnColor = RGB(200, 40, 40);

// Both languages of the test resources, for tables of cases.
inline constexpr const char* kLanguages[] = {"en", "ja"};

// Base dialog for IDD_ALL_CONTROLS; its public members are the exchanged values plus counters that
// tests read after driving the controls.
class AllControlsDialog : public CDialog {
public:
    explicit AllControlsDialog(CWnd* parent = nullptr) : CDialog(IDD_ALL_CONTROLS, parent) {}
    // m_labelBrush is created in OnInitDialog, so it lives as long as this object rather than only
    // as long as the window.
    ~AllControlsDialog() override { m_labelBrush.DeleteObject(); }

    // Exchanged with the controls.
    CString m_name = u"Axis 1";
    // Starts inside the 0..500 range that DDV_MinMaxInt checks, so saving an untouched dialog
    // passes validation.
    int m_count = 250;
    // Starts inside the 0.0..1.0 range that DDV_MinMaxDouble checks.
    double m_ratio = 0.5;
    // A BOOL because DDX_Check exchanges an int; TRUE ticks "Enabled", so OnUpdateApply starts
    // with Apply enabled.
    BOOL m_enabled = TRUE;
    // Zero-based index within the radio group that begins at IDC_FAST, so 1 picks the group's
    // second button.
    int m_speed = 1;
    // Zero-based index into the modes added in OnInitDialog: 0 is "Manual", 1 is "Auto", 2 is
    // "Step".
    int m_mode = 1;
    // Exchanged as text, so it is looked up among the four ports that OnInitDialog adds.
    CString m_port = u"COM3";

    // When false, OnInitDialog skips FillSamples and leaves the list, table, tree, tabs, header
    // and other sample contents empty; it only matters if set before Create.
    bool m_fillSamples = true;
    // Counts WM_DRAWITEM messages for IDC_DRAWN only; messages for other items go to Default and
    // are not counted.
    int m_drawCalls = 0;
    // These two are raised by OnApply and OnNameChange through the message map, and the dialog
    // never resets them.
    int m_applyClicks = 0;
    int m_nameChanges = 0;

protected:
    // The combos are filled before CDialog::OnInitDialog because that call exchanges data into the
    // controls, and DDX_CBIndex and DDX_CBString can only select m_mode and m_port among items
    // that already exist.
    BOOL OnInitDialog() override
    {
        static const char16_t* const modes[] = {u"Manual", u"Auto", u"Step"};
        for (const char16_t* m : modes) static_cast<CComboBox*>(GetDlgItem(IDC_MODE))->AddString(m);
        for (const char16_t* p : {u"COM1", u"COM2", u"COM3", u"COM4"}) {
            static_cast<CComboBox*>(GetDlgItem(IDC_PORT))->AddString(p);
        }
        if (m_fillSamples) FillSamples();
        // A button-face brush for the label background, so the label blends with the dialog while
        // its text is blue.
        m_labelBrush.CreateSolidBrush(::GetSysColor(COLOR_BTNFACE));
        return CDialog::OnInitDialog();
    }

    // Each DDV call comes straight after its DDX, so it checks the value just exchanged; for
    // example, a count of 600 fails the 0..500 check.
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_NAME, m_name);
        DDV_MaxChars(pDX, m_name, 12);
        DDX_Text(pDX, IDC_COUNT, m_count);
        DDV_MinMaxInt(pDX, m_count, 0, 500);
        DDX_Text(pDX, IDC_RATIO, m_ratio);
        DDV_MinMaxDouble(pDX, m_ratio, 0.0, 1.0);
        DDX_Check(pDX, IDC_ENABLE, m_enabled);
        DDX_Radio(pDX, IDC_FAST, m_speed);
        DDX_CBIndex(pDX, IDC_MODE, m_mode);
        DDX_CBString(pDX, IDC_PORT, m_port);
    }

    void OnApply() { ++m_applyClicks; }
    void OnNameChange() { ++m_nameChanges; }
    // Reads the live check state, not m_enabled, so ticking or clearing the box changes Apply
    // without an UpdateData call.
    void OnUpdateApply(CCmdUI* pCmdUI) { pCmdUI->Enable(IsDlgButtonChecked(IDC_ENABLE) == BST_CHECKED); }

    // On each idle kick, UpdateDialogControls runs the ON_UPDATE_COMMAND_UI handlers, here
    // OnUpdateApply; FALSE leaves controls that have no handler untouched.
    LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        UpdateDialogControls(this, FALSE);
        return FALSE;
    }

    // Paints the whole item rectangle in kDrawnColor, then writes the button's own text in white,
    // 6 pixels right of and 4 pixels below the rectangle's top-left corner; TRUE marks the item as
    // drawn.
    LRESULT OnDrawItem(WPARAM wParam, LPARAM lParam)
    {
        if (static_cast<int>(wParam) != IDC_DRAWN) return Default();
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        ++m_drawCalls;
        // Wraps the device context that the message supplies; the dialog does not create it.
        CDC* dc = CDC::FromHandle(dis->hDC);
        dc->FillSolidRect(&dis->rcItem, kDrawnColor);
        dc->SetBkMode(TRANSPARENT);
        dc->SetTextColor(RGB(255, 255, 255));
        CString text;
        GetDlgItemText(IDC_DRAWN, text);
        dc->TextOut(dis->rcItem.left + 6, dis->rcItem.top + 4, text);
        return TRUE;
    }

    // Only IDC_LABEL's static colour request is answered here; TRANSPARENT lets the returned brush
    // show behind the text, and every other control gets the base class's colours.
    HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        if (nCtlColor == CTLCOLOR_STATIC && pWnd && pWnd->GetDlgCtrlID() == IDC_LABEL) {
            pDC->SetTextColor(kLabelColor);
            pDC->SetBkMode(TRANSPARENT);
            // The brush is a member, so it still exists when the system paints with it after this
            // returns.
            return m_labelBrush;
        }
        return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
    }

    DECLARE_MESSAGE_MAP()

private:
    void FillSamples()
    {
        auto* items = static_cast<CListBox*>(GetDlgItem(IDC_ITEMS));
        for (const char16_t* s : {u"Alpha", u"Beta", u"Gamma", u"デルタ"}) items->AddString(s);
        // Selects index 1, "Beta".
        items->SetCurSel(1);

        auto* table = static_cast<CListCtrl*>(GetDlgItem(IDC_TABLE));
        table->SetExtendedStyle(LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES);
        table->InsertColumn(0, u"Axis", LVCFMT_LEFT, 90);
        table->InsertColumn(1, u"Value", LVCFMT_RIGHT, 80);
        // Three rows: column 0 is the prefix plus the digit u'1' + i (for i = 2 that is '3'), and
        // column 1 is "12.5", "-3" and "100" in turn.
        for (int i = 0; i < 3; ++i) {
            const std::u16string n = u"軸 " + std::u16string(1, static_cast<char16_t>(u'1' + i));
            table->InsertItem(i, n.c_str());
            table->SetItemText(i, 1, i == 0 ? u"12.5" : (i == 1 ? u"-3" : u"100"));
        }

        auto* tree = static_cast<CTreeCtrl*>(GetDlgItem(IDC_TREE));
        // Having no parent puts "Controller" at the root; Expand opens it so its two children
        // show.
        const HTREEITEM root = tree->InsertItem(u"Controller");
        tree->InsertItem(u"Axes", root);
        tree->InsertItem(u"Inputs", root);
        tree->Expand(root, TVE_EXPAND);

        auto* tabs = static_cast<CTabCtrl*>(GetDlgItem(IDC_TABS));
        tabs->InsertItem(0, u"First");
        tabs->InsertItem(1, u"二番目");

        auto* header = static_cast<CHeaderCtrl*>(GetDlgItem(IDC_HEADER));
        for (int i = 0; i < 2; ++i) {
            HDITEM item;
            item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT;
            item.cxy = 120;
            item.fmt = HDF_LEFT | HDF_STRING;
            std::u16string text = i == 0 ? u"Column" : u"列";
            // pszText points into text, which lives until InsertItem has returned, at the end of
            // this pass.
            item.pszText = text.data();
            header->InsertItem(i, &item);
        }

        auto* progress = static_cast<CProgressCtrl*>(GetDlgItem(IDC_PROGRESS));
        progress->SetRange(0, 100);
        progress->SetPos(60);
        auto* scroll = static_cast<CScrollBar*>(GetDlgItem(IDC_SCROLL));
        // The helper sets the range through SCROLLINFO first, so the position 40 set next falls
        // inside 0..100.
        SetRange(*scroll, 0, 100);
        scroll->SetScrollPos(40);
        static_cast<CIPAddressCtrl*>(GetDlgItem(IDC_ADDRESS))->SetAddress(192, 168, 0, 10);
        static_cast<CSpinButtonCtrl*>(GetDlgItem(IDC_COUNT_SPIN))->SetRange32(0, 1000);
        SetDlgItemText(IDC_PASSWORD, u"secret");
        SetDlgItemText(IDC_READONLY, u"fixed");
        // A multiline edit breaks lines at "\r\n".
        SetDlgItemText(IDC_NOTES, u"Line one\r\n二行目");
    }

    CBrush m_labelBrush;
};

// WM_DRAWITEM goes through ON_MESSAGE, so OnDrawItem gets the raw control id in wParam and the
// DRAWITEMSTRUCT in lParam.
BEGIN_MESSAGE_MAP(AllControlsDialog, CDialog)
    ON_BN_CLICKED(IDC_APPLY, &AllControlsDialog::OnApply)
    ON_EN_CHANGE(IDC_NAME, &AllControlsDialog::OnNameChange)
    ON_UPDATE_COMMAND_UI(IDC_APPLY, &AllControlsDialog::OnUpdateApply)
    ON_MESSAGE(WM_KICKIDLE, &AllControlsDialog::OnKickIdle)
    ON_MESSAGE(WM_DRAWITEM, &AllControlsDialog::OnDrawItem)
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

// One notification that reached the dialog: WM_COMMAND (code is the
// notification code, 0 for a menu, 1 for an accelerator), WM_NOTIFY (code of the NMHDR) or WM_H/VSCROLL (code is
// the scroll code, id the control's).
struct Notice {
    // For WM_COMMAND this is LOWORD(wParam); for scrolls it is 0 when no scroll-bar control sent
    // the message.
    int id = 0;
    UINT code = 0;
    // The defaulted comparison compares id and code, which lets tests compare whole vectors of
    // Notice.
    friend bool operator==(const Notice&, const Notice&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Notice& n)
{
    // Common-control codes are negative numbers stored unsigned, so the cast prints NM_CLICK as -2
    // instead of 4294967294.
    return out << "{" << n.id << ", " << static_cast<int>(n.code) << "}";
}

// The test dialog, modeless, recording what its controls tell it.
class RecordingDialog : public AllControlsDialog {
public:
    // Holds every WM_COMMAND, every WM_NOTIFY except NM_CUSTOMDRAW, and every WM_HSCROLL and
    // WM_VSCROLL, in arrival order; the fixture clears it once the dialog is shown.
    std::vector<Notice> m_notices;
    // Whole structures are copied because lParam points to memory that is valid only while the
    // message is being handled.
    std::vector<NMLISTVIEW> m_listChanges;  // LVN_ITEMCHANGED
    std::vector<NMTREEVIEW> m_treeChanges;  // TVN_SELCHANGED
    std::vector<int> m_clickedItems;        // NM_CLICK and NM_DBLCLK of the list view
    // When set, the matching "changing" notification is answered TRUE, so the tree or tab control
    // keeps its current selection.
    bool m_vetoTreeChange = false;
    bool m_vetoTabChange = false;

    // The codes that came from one control, in order.
    std::vector<UINT> Codes(int id) const
    {
        // Keeps arrival order and returns an empty vector for an id that never reported anything.
        std::vector<UINT> codes;
        for (const Notice& n : m_notices) {
            if (n.id == id) codes.push_back(n.code);
        }
        return codes;
    }

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Menu commands (code 0) and accelerators (code 1) carry no control.
        m_notices.push_back(Notice{LOWORD(wParam), HIWORD(wParam)});
        // The notice is recorded before the base class runs, so commands that the base class or
        // the message map handle still show up.
        return AllControlsDialog::OnCommand(wParam, lParam);
    }

    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        // A null lParam is not recorded and returns FALSE.
        if (!header) return FALSE;
        // Drawing asks for colours all the time: not what the tests watch.
        if (header->code == NM_CUSTOMDRAW) return AllControlsDialog::OnNotify(wParam, lParam, pResult);
        // The casts below depend on the code alone to say which larger structure lParam points to.
        m_notices.push_back(Notice{static_cast<int>(header->idFrom), header->code});
        if (header->code == LVN_ITEMCHANGED) m_listChanges.push_back(*reinterpret_cast<const NMLISTVIEW*>(lParam));
        if (header->code == TVN_SELCHANGED) m_treeChanges.push_back(*reinterpret_cast<const NMTREEVIEW*>(lParam));
        // Only clicks on IDC_TABLE are kept; iItem is -1 when a click hits no item.
        if (header->idFrom == IDC_TABLE && (header->code == NM_CLICK || header->code == NM_DBLCLK)) {
            m_clickedItems.push_back(reinterpret_cast<const NMITEMACTIVATE*>(lParam)->iItem);
        }
        // TRUE in *pResult blocks the change, and returning here keeps the base class from
        // overwriting that result.
        if (header->code == TVN_SELCHANGING && m_vetoTreeChange) {
            *pResult = TRUE;
            return TRUE;
        }
        if (header->code == TCN_SELCHANGING && m_vetoTabChange) {
            *pResult = TRUE;
            return TRUE;
        }
        return AllControlsDialog::OnNotify(wParam, lParam, pResult);
    }

    // Nothing is clamped here: from 40, SB_LINERIGHT asks for 41, a thumb code jumps to nPos, and
    // page codes leave the position unchanged.
    void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        const int id = pScrollBar ? pScrollBar->GetDlgCtrlID() : 0;
        m_notices.push_back(Notice{id, nSBCode});
        // A scroll bar is moved by its parent.
        if (id == IDC_SCROLL) {
            int pos = PositionOf(*pScrollBar);
            if (nSBCode == SB_LINERIGHT) pos += 1;
            if (nSBCode == SB_LINELEFT) pos -= 1;
            if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) pos = static_cast<int>(nPos);
            pScrollBar->SetScrollPos(pos);
        }
    }

    // Only records the notice; no vertical bar is moved here.
    void OnVScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar)
    {
        m_notices.push_back(Notice{pScrollBar ? pScrollBar->GetDlgCtrlID() : 0, nSBCode});
    }

    DECLARE_MESSAGE_MAP()
};

// OnCommand and OnNotify are virtual overrides, so only the two scroll handlers need map entries;
// everything else chains to AllControlsDialog's map.
BEGIN_MESSAGE_MAP(RecordingDialog, AllControlsDialog)
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
END_MESSAGE_MAP()

// A fixture with the test dialog up, modeless and shown.
class RecordingDialogTest : public ::testing::Test {
protected:
    // Create makes the dialog modeless; Pump(0) handles the messages from creating and showing it,
    // and clearing afterwards leaves only what a test itself causes.
    void SetUp() override
    {
        ASSERT_TRUE(m_resources.Loaded());
        ASSERT_TRUE(m_dlg.Create(IDD_ALL_CONTROLS));
        m_dlg.ShowWindow(SW_SHOW);
        Pump(0);
        m_dlg.m_notices.clear();
    }
    void TearDown() override
    {
        // A test may already have destroyed the window.
        if (m_dlg.GetSafeHwnd()) m_dlg.DestroyWindow();
        FlushDeletedWidgets();
    }

    // Declared before m_dlg, so the resources are loaded before the dialog is built and outlive it
    // on teardown.
    ScopedResources m_resources{u"uitest", "en"};
    RecordingDialog m_dlg;
    DialogDriver m_d{HWND()};
    // Rebuilds the driver on each call, because m_d starts with an empty handle before the dialog
    // exists.
    DialogDriver& D()
    {
        m_d = DialogDriver(m_dlg.GetSafeHwnd());
        return m_d;
    }
};

}  // namespace uitest

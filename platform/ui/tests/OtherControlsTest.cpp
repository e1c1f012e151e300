// The other controls of the test dialog: buttons (clicks by mouse, key and
// message; states; owner drawing), the tab control, the spin with its
// buddy, progress bar, scroll bar (and what it shows), IP address
// control, header and picture statics.
#include "platform/ui/tests/TestDialog.h"

#include "platform/core/ResourceModule.h"
#include "platform/ui/ResourceImages.h"

namespace {

using uitest::Notice;

// Control casts with no check, so T must be the class of the control behind the id.
class OtherControlsTest : public uitest::RecordingDialogTest {
protected:
    template <class T>
    T* Control(int id)
    {
        return static_cast<T*>(m_dlg.GetDlgItem(id));
    }
};

// All rows act on one dialog and clear only the notices, so each expected state follows from the
// rows before it. The mouse click unchecks, BM_CLICK checks again, the space key unchecks, and
// SetCheck checks without any click.
TEST_F(OtherControlsTest, ButtonsClickAndChangeStateByTheirKind)
{
    struct Row {
        const char* name;
        int id;
        std::function<void()> act;
        UINT checkAfter;
        int clicks;  // BN_CLICKED that reached the dialog
    };
    auto* enable = Control<CButton>(IDC_ENABLE);
    const Row rows[] = {
        {"mouse on an auto check box", IDC_ENABLE, [&] { D().Click(IDC_ENABLE); }, BST_UNCHECKED, 1},
        {"BM_CLICK on it", IDC_ENABLE, [&] { enable->Click(); }, BST_CHECKED, 1},
        {"space key on it", IDC_ENABLE,
         [&] {
             ::SetFocus(D().Item(IDC_ENABLE));
             D().Key(Qt::Key_Space);
         },
         BST_UNCHECKED, 1},
        {"BM_SETCHECK tells nothing", IDC_ENABLE, [&] { enable->SetCheck(BST_CHECKED); }, BST_CHECKED, 0},
        {"disabled: no click", IDC_ENABLE,
         [&] {
             enable->EnableWindow(FALSE);
             enable->Click();
             enable->EnableWindow(TRUE);
         },
         BST_CHECKED, 0},
        {"auto radio checks itself and clears its group", IDC_FAST, [&] { D().Click(IDC_FAST); }, BST_CHECKED, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_dlg.m_notices.clear();
        row.act();
        EXPECT_EQ(D().Check(row.id), row.checkAfter);
        const std::vector<UINT> codes = m_dlg.Codes(row.id);
        // Only BN_CLICKED is counted; other codes the control sends are ignored.
        EXPECT_EQ(std::count(codes.begin(), codes.end(), static_cast<UINT>(BN_CLICKED)), row.clicks);
    }
    // Clicking FAST in the last row cleared SLOW. CheckRadioButton then moves the check within the
    // FAST..SLOW range.
    EXPECT_EQ(D().Check(IDC_SLOW), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(IDC_FAST), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(m_dlg.GetCheckedRadioButton(IDC_FAST, IDC_SLOW), IDC_FAST);
    m_dlg.CheckRadioButton(IDC_FAST, IDC_SLOW, IDC_SLOW);
    EXPECT_EQ(m_dlg.GetCheckedRadioButton(IDC_FAST, IDC_SLOW), IDC_SLOW);
}

TEST_F(OtherControlsTest, OwnerDrawnButtonIsDrawnByItsParentAndClicksAsAnyButton)
{
    // The counter is reset, and Invalidate plus UpdateWindow force a paint now, so a rise in the
    // count comes from this paint.
    m_dlg.m_drawCalls = 0;
    m_dlg.GetDlgItem(IDC_DRAWN)->Invalidate();
    m_dlg.GetDlgItem(IDC_DRAWN)->UpdateWindow();
    EXPECT_GT(m_dlg.m_drawCalls, 0);
    m_dlg.m_notices.clear();
    D().Click(IDC_DRAWN);
    EXPECT_EQ(m_dlg.Codes(IDC_DRAWN), std::vector<UINT>{BN_CLICKED});
}

// SetCurSel sends no notifications. Clicking the second tab sends TCN_SELCHANGING; with the
// dialog's veto flag set, the choice is refused and no TCN_SELCHANGE follows. Without the veto,
// TCN_SELCHANGE comes before NM_CLICK.
TEST_F(OtherControlsTest, TabsTellAPersonsChoiceAndMayRefuseIt)
{
    auto* tabs = Control<CTabCtrl>(IDC_TABS);
    RECT r{};
    ASSERT_TRUE(tabs->GetItemRect(1, &r));
    // The centre of tab 1's rectangle, used as the click point.
    const POINT second{(r.left + r.right) / 2, (r.top + r.bottom) / 2};

    m_dlg.m_notices.clear();
    tabs->SetCurSel(0);
    EXPECT_TRUE(m_dlg.Codes(IDC_TABS).empty());

    m_dlg.m_vetoTabChange = true;
    D().ClickAt(IDC_TABS, second);
    EXPECT_EQ(tabs->GetCurSel(), 0);
    EXPECT_EQ(m_dlg.Codes(IDC_TABS), (std::vector<UINT>{TCN_SELCHANGING, NM_CLICK}));

    m_dlg.m_vetoTabChange = false;
    m_dlg.m_notices.clear();
    D().ClickAt(IDC_TABS, second);
    EXPECT_EQ(tabs->GetCurSel(), 1);
    EXPECT_EQ(m_dlg.Codes(IDC_TABS), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE, NM_CLICK}));

    // The display area lies inside the control, under the tabs.
    CRect window;
    tabs->GetClientRect(&window);
    CRect area = window;
    // AdjustRect(FALSE) shrinks the client rectangle to the display area below the tabs, and
    // AdjustRect(TRUE) grows it back. The round trip must give the client rectangle exactly.
    tabs->AdjustRect(FALSE, &area);
    EXPECT_GT(area.top, r.top);
    EXPECT_TRUE(window.PtInRect(area.TopLeft()));
    tabs->AdjustRect(TRUE, &area);
    EXPECT_EQ(area, window);
}

TEST_F(OtherControlsTest, SpinStepsItsBuddyAndAsksItsParentFirst)
{
    auto* spin = Control<CSpinButtonCtrl>(IDC_COUNT_SPIN);
    // UDM_GETBUDDY returns the buddy's handle packed in the result; the same CWnd pointer as the
    // dialog item shows it is IDC_COUNT.
    EXPECT_EQ(CWnd::FromHandle(HWND::FromLParam(spin->SendMessage(UDM_GETBUDDY))), m_dlg.GetDlgItem(IDC_COUNT));
    spin->SetPos32(999);
    EXPECT_EQ(D().Text(IDC_COUNT), CString(u"999"));  // no thousands separator

    // The up arrow, by mouse: UDN_DELTAPOS, then the scroll codes.
    CRect r;
    spin->GetClientRect(&r);
    m_dlg.m_notices.clear();
    // A quarter of the height from the top hits the upper half, the up arrow, so the position goes
    // from 999 to 1000.
    D().ClickAt(IDC_COUNT_SPIN, POINT{r.Width() / 2, r.Height() / 4});
    EXPECT_EQ(static_cast<int>(spin->SendMessage(UDM_GETPOS32)), 1000);
    EXPECT_EQ(D().Text(IDC_COUNT), CString(u"1000"));
    const std::vector<Notice> expected = {
        {IDC_COUNT_SPIN, UDN_DELTAPOS},
        {IDC_COUNT_SPIN, SB_THUMBPOSITION},
        {IDC_COUNT_SPIN, SB_ENDSCROLL},
    };
    // Only the spin's own notices are compared; the dialog may record others for the buddy.
    std::vector<Notice> spinNotices;
    for (const Notice& n : m_dlg.m_notices) {
        if (n.id == IDC_COUNT_SPIN) spinNotices.push_back(n);
    }
    EXPECT_EQ(spinNotices, expected);

    // At the top of the range the arrow does nothing.
    D().ClickAt(IDC_COUNT_SPIN, POINT{r.Width() / 2, r.Height() / 4});
    EXPECT_EQ(static_cast<int>(spin->SendMessage(UDM_GETPOS32)), 1000);

    // Arrow keys in the buddy step too.
    ::SetFocus(D().Item(IDC_COUNT));
    // Down in the focused buddy steps by one, to 999, and rewrites its text.
    D().Key(Qt::Key_Down);
    EXPECT_EQ(static_cast<int>(spin->SendMessage(UDM_GETPOS32)), 999);
    EXPECT_EQ(D().Text(IDC_COUNT), CString(u"999"));

    // A position typed into the buddy is read back.
    D().Retype(IDC_COUNT, u"12");
    EXPECT_EQ(static_cast<int>(spin->SendMessage(UDM_GETPOS32)), 12);
}

// Each call returns the position it replaces. With range 0..50 and step 30, StepIt from 25 reaches
// 55, past the end, and wraps to 5. SetPos(80) is clamped to 50.
TEST_F(OtherControlsTest, ProgressBarGivesThePreviousPositionBack)
{
    auto* progress = Control<CProgressCtrl>(IDC_PROGRESS);
    progress->SetRange32(0, 50);
    progress->SetPos(0);
    EXPECT_EQ(progress->SetPos(10), 0);
    EXPECT_EQ(progress->GetPos(), 10);
    EXPECT_EQ(progress->OffsetPos(15), 10);
    EXPECT_EQ(progress->GetPos(), 25);
    progress->SetStep(30);
    EXPECT_EQ(progress->StepIt(), 25);
    // A step past the end starts again from the bottom.
    EXPECT_EQ(progress->GetPos(), 5);
    EXPECT_EQ(progress->SetPos(80), 5);
    EXPECT_EQ(progress->GetPos(), 50);
}

TEST_F(OtherControlsTest, ScrollBarAsksItsParentToMoveIt)
{
    auto* bar = Control<CScrollBar>(IDC_SCROLL);
    SetRange(*bar, 0, 10);
    bar->SetScrollPos(4);
    CRect r;
    bar->GetClientRect(&r);
    m_dlg.m_notices.clear();
    // Three pixels from the right edge is inside the right arrow, so the first code is
    // SB_LINERIGHT and the last is SB_ENDSCROLL.
    D().ClickAt(IDC_SCROLL, POINT{r.right - 3, r.Height() / 2});
    const std::vector<UINT> codes = m_dlg.Codes(IDC_SCROLL);
    ASSERT_FALSE(codes.empty());
    EXPECT_EQ(codes.front(), static_cast<UINT>(SB_LINERIGHT));
    EXPECT_EQ(codes.back(), static_cast<UINT>(SB_ENDSCROLL));
    EXPECT_EQ(PositionOf(*bar), 5);  // moved by the dialog's handler only
    bar->SetScrollPos(99);
    // A position beyond the maximum of 10 is clamped to 10.
    EXPECT_EQ(PositionOf(*bar), 10);
    SCROLLINFO info;
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(bar->GetScrollInfo(&info));
    EXPECT_EQ(info.nMin, 0);
    EXPECT_EQ(info.nMax, 10);
    EXPECT_EQ(info.nPos, 10);
}

// Of a horizontal bar: the light runs (arrow parts and slider) between the
// grey groove and the part lines, along a row above the arrows, and the
// dark pixels of the arrows along the middle row.
struct BarRow {
    // Each run is a (first, last) column pair of adjacent light pixels.
    std::vector<std::pair<int, int>> lightRuns;  // first and last column
    std::vector<int> dark;
};
// The widget is grabbed as an image, and each column is read in two rows. In the middle row, gray
// below 0x90 is dark. In row 2, gray of 0xEE or more is light, and a light column extends the last
// run only if it follows that run's last column. For example, light columns 0, 1, 2 and 5 give
// runs (0,2) and (5,5).
BarRow ReadBar(QWidget* bar)
{
    const QImage picture = bar->grab().toImage();
    BarRow row;
    for (int x = 0; x < picture.width(); ++x) {
        if (qGray(picture.pixel(x, picture.height() / 2)) < 0x90) row.dark.push_back(x);
        if (qGray(picture.pixel(x, 2)) >= 0xEE) {
            if (row.lightRuns.empty() || row.lightRuns.back().second != x - 1) row.lightRuns.emplace_back(x, x);
            else row.lightRuns.back().second = x;
        }
    }
    return row;
}

TEST_F(OtherControlsTest, AScrollBarShowsItsArrowsAndItsSliderWhereItsPositionPutsIt)
{
    auto* bar = Control<CScrollBar>(IDC_SCROLL);
    QWidget* widget = D().Widget(IDC_SCROLL);
    ASSERT_TRUE(widget);
    SCROLLINFO info;
    // Range 0..100 with a page of 10 makes 91 the largest position, so slider(91) puts the slider
    // at the far end.
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = 100;
    info.nPage = 10;
    info.nPos = 0;
    bar->SetScrollInfo(&info);
    const int width = widget->width();
    // The slider is the light run between the arrows' parts at either end.
    const auto slider = [&](int pos) {
        bar->SetScrollPos(pos);
        uitest::Pump(0);
        const BarRow row = ReadBar(widget);
        EXPECT_GE(row.lightRuns.size(), 3u);
        if (row.lightRuns.size() < 3) return std::pair{0, 0};
        EXPECT_EQ(row.lightRuns.front().first, 0);
        EXPECT_EQ(row.lightRuns.back().second, width - 1);
        // The arrows: dark pixels in either end part, none between them.
        int left = 0;
        int right = 0;
        // A dark column counts for the left arrow if it lies in the first run and for the right
        // arrow if it lies in the last run; anywhere else fails.
        for (int x : row.dark) {
            if (x <= row.lightRuns.front().second) ++left;
            else if (x >= row.lightRuns.back().first) ++right;
            else ADD_FAILURE() << "a dark pixel at " << x << " between the arrows";
        }
        EXPECT_GT(left, 0);
        EXPECT_GT(right, 0);
        return row.lightRuns[1];
    };
    const auto atStart = slider(0);
    const auto atEnd = slider(91);
    EXPECT_LT(atStart.second, width / 2);
    EXPECT_GT(atEnd.first, width / 2);
    // A page of a tenth of the range: a slider of about a tenth of the bar.
    EXPECT_NEAR(atStart.second - atStart.first, atEnd.second - atEnd.first, 1);
    EXPECT_LT(atStart.second - atStart.first, width / 5);
    // Disabled, the arrows turn grey.
    bar->EnableWindow(FALSE);
    uitest::Pump(0);
    // With the bar disabled, no pixel in the middle row is dark.
    EXPECT_TRUE(ReadBar(widget).dark.empty());
    bar->EnableWindow(TRUE);
}

TEST_F(OtherControlsTest, IPAddressRoundTripsAndCountsItsFilledFields)
{
    auto* address = Control<CIPAddressCtrl>(IDC_ADDRESS);
    struct Row {
        const char* name;
        std::function<void()> set;
        int filled;
        DWORD value;
    };
    const Row rows[] = {
        {"set whole", [&] { address->SetAddress(10, 1, 2, 254); }, 4, 0x0A0102FEu},
        {"cleared", [&] { address->SendMessage(IPM_CLEARADDRESS); }, 0, 0},
        {"text with blanks", [&] { address->SetWindowText(u"172.16..1"); }, 3, 0xAC100001u},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.set();
        // Starting from all ones shows that GetAddress writes the value, including 0 for a cleared
        // control.
        DWORD value = 0xFFFFFFFF;
        EXPECT_EQ(address->GetAddress(value), row.filled);
        EXPECT_EQ(value, row.value);
        EXPECT_EQ(address->IsBlank() != FALSE, row.filled == 0);
    }
    address->SetAddress(192, 168, 0, 10);
    CString text;
    address->GetWindowText(text);
    // The text form is the four fields joined by dots.
    EXPECT_EQ(text, CString(u"192.168.0.10"));
}

TEST_F(OtherControlsTest, HeaderItemsAndClicks)
{
    auto* header = Control<CHeaderCtrl>(IDC_HEADER);
    EXPECT_EQ(header->GetItemCount(), 2);
    RECT r{};
    ASSERT_TRUE(header->GetItemRect(1, &r));
    m_dlg.m_notices.clear();
    // A click in the middle of item 1 must produce HDN_ITEMCLICK among the header's codes.
    D().ClickAt(IDC_HEADER, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    const std::vector<UINT> codes = m_dlg.Codes(IDC_HEADER);
    EXPECT_NE(std::find(codes.begin(), codes.end(), HDN_ITEMCLICK), codes.end());
}

TEST_F(OtherControlsTest, PictureStaticsHoldTheImagesOfTheResources)
{
    auto* icon = Control<CStatic>(IDC_APP_ICON);
    auto* logo = Control<CStatic>(IDC_LOGO);
    ASSERT_TRUE(icon->GetIcon());
    ASSERT_TRUE(logo->GetBitmap());
    BITMAP bm{};
    ASSERT_TRUE(::GetObject(logo->GetBitmap(), sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 64);
    EXPECT_EQ(bm.bmHeight, 32);
    // A smaller icon asked of the same resource is drawn at that size.
    const HICON small = HICON::FromValue(
        ::LoadImageW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_APP), IMAGE_ICON, 16, 16, 0).Value());
    ASSERT_TRUE(small);
    ICONINFO info{};
    // GetIconInfo hands back colour and mask bitmaps that the caller deletes afterwards, alongside
    // the icon.
    ASSERT_TRUE(::GetIconInfo(small, &info));
    ASSERT_TRUE(::GetObject(info.hbmColor, sizeof bm, &bm));
    EXPECT_EQ(bm.bmWidth, 16);
    ::DeleteObject(info.hbmColor);
    ::DeleteObject(info.hbmMask);
    ::DestroyIcon(small);
}

}  // namespace

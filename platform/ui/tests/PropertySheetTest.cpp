// Property sheets over the two pages of the test resources: OK applies the
// pages that were shown, Cancel resets them, a page that refuses its values
// keeps the focus on itself, Apply follows PSM_CHANGED, the buttons follow
// the flags, and pictures of a sheet are kept for a person to look at.
#include "platform/ui/tests/TestDialog.h"

#include "platform/ui/PropertySheet.h"
#include "tests/support/ScriptedMessageBox.h"
#include "tests/support/TestFiles.h"

#include <QColor>
#include <QImage>

#include <vector>

namespace {

using uitest::DialogDriver;

// Counts its initialisations, OKs and resets. Two switches let a test make an edit change send
// PSM_CHANGED, or a click of the check send PSM_CANCELTOCLOSE.
class GeneralPage : public CPropertyPage {
public:
    GeneralPage() : CPropertyPage(IDD_PAGE_GENERAL) {}

    CString m_text = u"start";
    BOOL m_remember = FALSE;
    CString m_stored;  // what OK kept, as a page that writes its caller's record
    int m_inits = 0;
    int m_oks = 0;
    int m_resets = 0;
    bool m_modifyOnChange = false;
    bool m_cancelToCloseOnCheck = false;

protected:
    BOOL OnInitDialog() override
    {
        ++m_inits;
        // The base class runs the data exchange that fills the controls from m_text and
        // m_remember.
        return CPropertyPage::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_PAGE_TEXT, m_text);
        DDX_Check(pDX, IDC_PAGE_CHECK, m_remember);
    }
    void OnOK() override
    {
        ++m_oks;
        // m_text already holds the typed value here, because the page's values are read when it is
        // left or applied. It is copied before the base class is called.
        m_stored = m_text;
        CPropertyPage::OnOK();
    }
    void OnCancel() override
    {
        ++m_resets;
        CPropertyPage::OnCancel();
    }
    void OnTextChange()
    {
        // PSM_CHANGED names this page by its window and enables the sheet's Apply button.
        if (m_modifyOnChange) GetParent()->SendMessage(PSM_CHANGED, GetSafeHwnd().ToWParam());
    }
    void OnCheck()
    {
        // PSM_CANCELTOCLOSE turns OK into Close and disables Cancel.
        if (m_cancelToCloseOnCheck) GetParent()->SendMessage(PSM_CANCELTOCLOSE);
    }
    DECLARE_MESSAGE_MAP()
};

// The page's edit change and check click are wired to the two handlers above.
BEGIN_MESSAGE_MAP(GeneralPage, CPropertyPage)
    ON_EN_CHANGE(IDC_PAGE_TEXT, &GeneralPage::OnTextChange)
    ON_BN_CLICKED(IDC_PAGE_CHECK, &GeneralPage::OnCheck)
END_MESSAGE_MAP()

class LimitsPage : public CPropertyPage {
public:
    // This page gets its tab caption from a string resource. GeneralPage uses its template's
    // caption.
    LimitsPage() : CPropertyPage(IDD_PAGE_LIMITS, IDS_PAGE_LIMITS) {}

    int m_limit = 3;
    int m_inits = 0;
    int m_oks = 0;

protected:
    BOOL OnInitDialog() override
    {
        ++m_inits;
        return CPropertyPage::OnInitDialog();
    }
    void DoDataExchange(CDataExchange* pDX) override
    {
        DDX_Text(pDX, IDC_PAGE_LIMIT, m_limit);
        // Values outside 1..10 fail the exchange, so the page cannot be left while it holds one.
        DDV_MinMaxInt(pDX, m_limit, 1, 10);
    }
    void OnOK() override { ++m_oks; }
};

// A sheet as the programs write theirs: pages added by the constructor, the
// caption set again in OnInitDialog.
class TestSheet : public CPropertySheet {
public:
    // The member pages are constructed before this body runs, so the addresses given to AddPage
    // are valid.
    explicit TestSheet(UINT startPage = 0) : CPropertySheet(IDS_SHEET_CAPTION, nullptr, startPage)
    {
        AddPage(&m_general);
        AddPage(&m_limits);
    }

    GeneralPage m_general;
    LimitsPage m_limits;
    int m_tabItemsAtInit = -1;
    bool m_pageExistedAtInit = false;

protected:
    BOOL OnInitDialog() override
    {
        // The base class runs first, and only after it do the tab control and the first page's
        // window exist to be recorded.
        const BOOL result = CPropertySheet::OnInitDialog();
        m_tabItemsAtInit = GetTabControl() ? GetTabControl()->GetItemCount() : -1;
        m_pageExistedAtInit = GetActivePage() && GetActivePage()->GetSafeHwnd();
        return result;
    }
};

using testsupport::ScopedLanguage;

class PropertySheetTest : public ::testing::Test {
protected:
    // Flushes the widgets left over from one test before the next test starts.
    void TearDown() override { uitest::FlushDeletedWidgets(); }
    ScopedLanguage m_lang{"en"};
    // The English language and test resources stay in place for every test in this fixture.
    uitest::ScopedResources m_resources{u"uitest", "en"};
};

DialogDriver PageOf(CPropertySheet& sheet)
{
    CPropertyPage* page = sheet.GetActivePage();
    // When the sheet has no active page, the driver gets a null window.
    return DialogDriver(page ? page->GetSafeHwnd() : HWND());
}

// A person's click on a tab of the sheet.
void ClickTab(DialogDriver& sheet, int index)
{
    // TCM_GETITEMRECT gives the tab's rectangle in the tab control's coordinates, and the click
    // lands at its centre.
    RECT r{};
    ::SendMessageW(sheet.Item(AFX_IDC_TAB_CONTROL), TCM_GETITEMRECT, static_cast<WPARAM>(index),
                   reinterpret_cast<LPARAM>(&r));
    sheet.ClickAt(AFX_IDC_TAB_CONTROL, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

TEST_F(PropertySheetTest, OKAppliesThePagesThatWereShownAndCancelResetsThem)
{
    struct Row {
        const char* name;
        bool visitSecond;
        bool ok;
    };
    const Row rows[] = {
        {"OK on the first page only", false, true},
        {"OK after both pages", true, true},
        {"Cancel on the first page only", false, false},
        {"Cancel after both pages", true, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSheet sheet;
        const INT_PTR result = uitest::RunModal(sheet, [&](DialogDriver& d) {
            // The sheet starts on page 0, so the general page is active first.
            DialogDriver general = PageOf(sheet);
            EXPECT_EQ(general.Text(IDC_PAGE_TEXT), CString(u"start"));
            general.Retype(IDC_PAGE_TEXT, u"typed");
            general.Click(IDC_PAGE_CHECK);
            if (row.visitSecond) {
                // The limits page is created the first time it is shown, which is why its m_inits
                // is 1 only in the rows that visit it.
                ClickTab(d, 1);
                EXPECT_EQ(sheet.GetActiveIndex(), 1);
                DialogDriver limits = PageOf(sheet);
                EXPECT_EQ(limits.Text(IDC_PAGE_LIMIT), CString(u"3"));
                limits.Retype(IDC_PAGE_LIMIT, u"8");
                EXPECT_FALSE(general.Visible(IDC_PAGE_TEXT));
            }
            d.Click(row.ok ? IDOK : IDCANCEL);
        });
        EXPECT_EQ(result, row.ok ? IDOK : IDCANCEL);
        EXPECT_EQ(sheet.m_general.m_inits, 1);
        EXPECT_EQ(sheet.m_limits.m_inits, row.visitSecond ? 1 : 0);
        EXPECT_EQ(sheet.m_general.m_oks, row.ok ? 1 : 0);
        EXPECT_EQ(sheet.m_limits.m_oks, row.ok && row.visitSecond ? 1 : 0);
        // Cancel resets only the general page, the one shown in every row.
        EXPECT_EQ(sheet.m_general.m_resets, row.ok ? 0 : 1);
        EXPECT_EQ(sheet.m_general.m_stored, CString(row.ok ? u"typed" : u""));
        // Leaving a page takes its values, so the members follow what was
        // typed even on Cancel once the page was left; a page that keeps
        // its caller's record untouched writes it in OnOK only, as m_stored
        // shows.
        EXPECT_EQ(sheet.m_general.m_text, CString(row.ok || row.visitSecond ? u"typed" : u"start"));
        // On Cancel after both pages, the limits page was never left, so its typed 8 was never
        // read and m_limit stays 3.
        EXPECT_EQ(sheet.m_limits.m_limit, row.visitSecond && row.ok ? 8 : 3);
    }
}

TEST_F(PropertySheetTest, APageThatRefusesItsValuesKeepsTheSheetOnIt)
{
    ScriptedMessageBox boxes;
    // Two answers for the two refusals of the value 20: one on the tab click and one on OK.
    boxes.Answer(IDOK, u"between 1 and 10");
    boxes.Answer(IDOK, u"between 1 and 10");
    // The sheet starts on the limits page.
    TestSheet sheet(1);
    const INT_PTR result = uitest::RunModal(sheet, [&](DialogDriver& d) {
        ASSERT_EQ(sheet.GetActiveIndex(), 1);
        DialogDriver limits = PageOf(sheet);
        limits.Retype(IDC_PAGE_LIMIT, u"20");
        // Neither another tab nor OK leaves the page.
        ClickTab(d, 0);
        EXPECT_EQ(sheet.GetActiveIndex(), 1);
        EXPECT_EQ(sheet.GetTabControl()->GetCurSel(), 1);
        EXPECT_TRUE(limits.Visible(IDC_PAGE_LIMIT));
        d.Click(IDOK);
        // The refused OK keeps the sheet open and puts the focus back on the bad edit.
        EXPECT_TRUE(sheet.ContinueModal());
        EXPECT_EQ(limits.Focus(), IDC_PAGE_LIMIT);
        limits.Retype(IDC_PAGE_LIMIT, u"10");
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(sheet.m_limits.m_limit, 10);
    // The sheet started on page 1 and never left it, so the general page was never created.
    EXPECT_EQ(sheet.m_general.m_inits, 0);  // never shown
    EXPECT_EQ(boxes.Shown().size(), 2u);
}

TEST_F(PropertySheetTest, ButtonsFollowTheFlagsAndSitUnderTheTabs)
{
    struct Row {
        const char* name;
        DWORD sheetFlagsOn;
        DWORD sheetFlagsOff;
        DWORD pageFlagsOn;
        bool apply;
        bool help;
    };
    const Row rows[] = {
        {"defaults: Apply, no Help", 0, 0, 0, true, false},
        {"no Apply, no Help", PSH_NOAPPLYNOW, PSH_HASHELP, 0, false, false},
        {"Help asked by the sheet", PSH_HASHELP, 0, 0, true, true},
        {"Help asked by a page", PSH_NOAPPLYNOW, 0, PSP_HASHELP, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSheet sheet;
        // The flags change before the sheet is shown. The second row also clears PSH_HASHELP, so
        // no sheet flag asks for Help.
        sheet.m_psh.dwFlags = (sheet.m_psh.dwFlags | row.sheetFlagsOn) & ~row.sheetFlagsOff;
        // PSP_HASHELP on the limits page is enough to show Help, even though that page is not the
        // one shown.
        sheet.m_limits.m_psp.dwFlags |= row.pageFlagsOn;
        uitest::RunModal(sheet, [&](DialogDriver& d) {
            EXPECT_EQ(::GetDlgItem(d.Dialog(), ID_APPLY_NOW) != HWND(), row.apply);
            EXPECT_EQ(::GetDlgItem(d.Dialog(), IDHELP) != HWND(), row.help);
            if (row.apply) {
                // Apply starts disabled until a page sends PSM_CHANGED.
                EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
            }

            // Left to right OK, Cancel, Apply, Help, right-aligned under the
            // tab control; the page inside the tab's display area.
            CRect tab;
            ::GetWindowRect(d.Item(AFX_IDC_TAB_CONTROL), &tab);
            std::vector<CRect> buttons;
            // The buttons are taken in their left-to-right order, and the ones a row leaves out
            // are skipped.
            for (const int id : {IDOK, IDCANCEL, static_cast<int>(ID_APPLY_NOW), IDHELP}) {
                const HWND b = ::GetDlgItem(d.Dialog(), id);
                if (!b) continue;
                CRect r;
                ::GetWindowRect(b, &r);
                buttons.push_back(r);
            }
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                EXPECT_GT(buttons[i].top, tab.bottom);
                if (i > 0) {
                    EXPECT_GT(buttons[i].left, buttons[i - 1].right);
                }
            }
            EXPECT_LE(buttons.back().right, tab.right);
            // The last button ends within 20 pixels of the tab control's right edge, which is what
            // right-aligned means here.
            EXPECT_GT(buttons.back().right, tab.right - 20);
            CRect page;
            sheet.GetActivePage()->GetWindowRect(&page);
            EXPECT_TRUE(tab.PtInRect(page.TopLeft()));
            // Both the page's first and last pixel lie inside the tab control, so the whole page
            // does.
            EXPECT_TRUE(tab.PtInRect(CPoint(page.right - 1, page.bottom - 1)));
            EXPECT_GT(page.top, tab.top + 10);  // under the row of tabs
            d.Click(IDCANCEL);
        });
    }
}

TEST_F(PropertySheetTest, ApplyFollowsSetModifiedAndAppliesWithoutClosing)
{
    TestSheet sheet;
    const INT_PTR result = uitest::RunModal(sheet, [&](DialogDriver& d) {
        // Filling the page changes its edit too: a program starts watching
        // once the page is up.
        sheet.m_general.m_modifyOnChange = true;
        DialogDriver general = PageOf(sheet);
        EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
        general.Retype(IDC_PAGE_TEXT, u"applied");
        EXPECT_TRUE(d.Enabled(ID_APPLY_NOW));
        // Apply runs the page's OnOK and then disables the button again, while the sheet stays
        // open.
        d.Click(ID_APPLY_NOW);
        EXPECT_TRUE(sheet.ContinueModal());
        EXPECT_EQ(sheet.m_general.m_oks, 1);
        EXPECT_EQ(sheet.m_general.m_stored, CString(u"applied"));
        EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
    // Cancel after Apply keeps what Apply stored.
    EXPECT_EQ(sheet.m_general.m_stored, CString(u"applied"));
}

TEST_F(PropertySheetTest, CancelToCloseTurnsOKIntoCloseAndDisablesCancel)
{
    TestSheet sheet;
    sheet.m_general.m_cancelToCloseOnCheck = true;
    const INT_PTR result = uitest::RunModal(sheet, [&](DialogDriver& d) {
        // Clicking the check sends PSM_CANCELTOCLOSE. OK then reads "Close", and pressing it still
        // returns IDOK.
        PageOf(sheet).Click(IDC_PAGE_CHECK);
        EXPECT_EQ(d.Text(IDOK), CString(u"Close"));
        EXPECT_FALSE(d.Enabled(IDCANCEL));
        d.Click(IDOK);
    });
    EXPECT_EQ(result, IDOK);
}

TEST_F(PropertySheetTest, TheSheetsOwnInitialisationFindsItsTabsAndFirstPage)
{
    TestSheet sheet;
    CString caption;
    CString tab0;
    CString tab1;
    uitest::RunModal(sheet, [&](DialogDriver& d) {
        sheet.GetWindowText(caption);
        char16_t text[64] = {};
        TCITEM item;
        item.mask = TCIF_TEXT;
        // One 64-character buffer and item are used for both tabs, and each tab's text is copied
        // out before the next call overwrites it.
        item.pszText = text;
        item.cchTextMax = 64;
        sheet.GetTabControl()->GetItem(0, &item);
        tab0 = text;
        sheet.GetTabControl()->GetItem(1, &item);
        tab1 = text;
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.m_tabItemsAtInit, 2);
    EXPECT_TRUE(sheet.m_pageExistedAtInit);
    EXPECT_EQ(caption, CString(u"Test settings"));
    // A page's tab shows its template caption, or the caption string given.
    EXPECT_EQ(tab0, CString(u"General"));
    EXPECT_EQ(tab1, CString(u"Limits"));
}

TEST_F(PropertySheetTest, KeysStepThePagesAndEnterEscapeWorkFromInsideAPage)
{
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        // The Ctrl rows leave the sheet open, so those rows use −2 as their result.
        INT_PTR result;  // -2: stays open
        int activeAfter;
    };
    const Row rows[] = {
        {"Ctrl+Tab goes to the next page", Qt::Key_Tab, Qt::ControlModifier, -2, 1},
        {"Ctrl+PageDown too", Qt::Key_PageDown, Qt::ControlModifier, -2, 1},
        {"Enter in a page's edit is OK", Qt::Key_Return, Qt::NoModifier, IDOK, 0},
        {"Escape is Cancel", Qt::Key_Escape, Qt::NoModifier, IDCANCEL, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TestSheet sheet;
        int active = -1;
        bool open = false;
        const INT_PTR result = uitest::RunModal(sheet, [&](DialogDriver& d) {
            ::SetFocus(PageOf(sheet).Item(IDC_PAGE_TEXT));
            d.Key(row.key, row.modifiers);
            active = sheet.GetActiveIndex();
            // Whether the sheet is still open is read before it is closed by Cancel. Enter and
            // Escape have already ended it.
            open = sheet.ContinueModal() != FALSE;
            if (open) d.Click(IDCANCEL);
        });
        EXPECT_EQ(open, row.result == -2);
        if (row.result != -2) {
            EXPECT_EQ(result, row.result);
        }
        EXPECT_EQ(active, row.activeAfter);
    }
}

TEST_F(PropertySheetTest, AMissingPageTemplateFailsTheSheetWithoutShowingIt)
{
    class Missing : public CPropertyPage {
    public:
        // The template ID 4242 is not among the test resources.
        Missing() : CPropertyPage(4242) {}
    };
    Missing missing;
    CPropertySheet sheet(u"Broken");
    sheet.AddPage(&missing);
    // The sheet fails before any window exists. A sheet with no pages fails the same way.
    EXPECT_EQ(sheet.DoModal(), -1);
    EXPECT_FALSE(sheet.GetSafeHwnd());
    CPropertySheet empty(u"Empty");
    EXPECT_EQ(empty.DoModal(), -1);
}

TEST_F(PropertySheetTest, PicturesOfTheSheetInBothLanguages)
{
    for (const char* lang : uitest::kLanguages) {
        SCOPED_TRACE(lang);
        // These override the fixture's English language and resources for one loop pass.
        ScopedLanguage language(lang);
        uitest::ScopedResources resources(u"uitest", lang);
        TestSheet sheet;
        const std::string path = uitest::ArtifactFolder("ui") + "/property-sheet." + lang + ".png";
        bool grabbed = false;
        CRect page;
        uitest::RunModal(sheet, [&](DialogDriver& d) {
            // Lets the painting finish before the sheet is grabbed.
            uitest::Pump(20);
            grabbed = d.Grab(path);
            sheet.GetActivePage()->GetWindowRect(&page);
            // The page's rectangle is turned into sheet client coordinates, and the picture is
            // read at those coordinates.
            sheet.ScreenToClient(&page);
            d.Click(IDCANCEL);
        });
        ASSERT_TRUE(grabbed);
        // The page is in sight over the tab's display area: its own face
        // colour shows in its empty bottom corner.
        const QImage picture(QString::fromStdString(path));
        const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
        // Three pixels in from the left and four up from the bottom lies in the page's empty
        // lower-left corner.
        EXPECT_EQ(picture.pixelColor(page.left + 3, page.bottom - 4),
                  QColor(GetRValue(face), GetGValue(face), GetBValue(face)));
    }
}

}  // namespace

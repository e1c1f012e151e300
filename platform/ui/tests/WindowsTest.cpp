// Windows of the layer as the programs arrange them: a dialog inside a
// dialog (a page without a sheet), modeless dialogs owned by another window,
// and the plain calls on windows (show, enable, move, default button).
#include "platform/ui/tests/TestDialog.h"
#include "tests/support/ui/DialogTemplates.h"

#include "platform/ui/WidgetPeer.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWindow>

namespace {

using uitest::DialogDriver;

class PageDialog : public CDialog {
public:
    PageDialog() : CDialog(IDD_PAGE_GENERAL) {}
    CString m_text = u"inner";

protected:
    void DoDataExchange(CDataExchange* pDX) override { DDX_Text(pDX, IDC_PAGE_TEXT, m_text); }
};

class WindowsTest : public uitest::RecordingDialogTest {};

// A person's input straight to a widget, as the window system delivers it.
void PressAndRelease(QWidget* widget)
{
    const QPointF at(widget->rect().center());
    const QPointF global(widget->mapToGlobal(widget->rect().center()));
    QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
    uitest::Pump(0);
}

void TypeKey(QWidget* widget, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
    uitest::Pump(0);
}

// The widget as it shows once its pending updates are painted.
QImage Picture(QWidget* widget)
{
    QImage last;
    for (int i = 0; i < 5; ++i) {
        uitest::Pump(10);
        QImage now = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (now == last) break;
        last = std::move(now);
    }
    return last;
}

TEST_F(WindowsTest, ADialogInsideADialogJoinsItsTabOrderAndKeys)
{
    PageDialog page;
    ASSERT_TRUE(page.Create(IDD_PAGE_GENERAL, &m_dlg));
    EXPECT_TRUE(page.GetStyle() & WS_CHILD);
    EXPECT_EQ(page.GetParent(), &m_dlg);
    EXPECT_TRUE(::GetWindowLongPtrW(page.m_hWnd, GWL_EXSTYLE) & WS_EX_CONTROLPARENT);
    EXPECT_EQ(page.m_text, CString(u"inner"));
    DialogDriver inner(page.GetSafeHwnd());
    EXPECT_EQ(inner.Text(IDC_PAGE_TEXT), CString(u"inner"));
    // Its controls are the page's, not the host's.
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_PAGE_TEXT), nullptr);

    // Placed over the group box and shown, it takes part in the host's Tab.
    CRect group;
    m_dlg.GetDlgItem(IDC_GROUP)->GetWindowRect(&group);
    m_dlg.ScreenToClient(&group);
    page.SetWindowPos(nullptr, group.left, group.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    // The template is a page's: disabled until shown, as sheets do.
    EXPECT_FALSE(page.IsWindowEnabled());
    page.EnableWindow(TRUE);
    page.ShowWindow(SW_SHOW);
    // The page came last in the host's order: after Cancel, Tab goes into it.
    ::SetFocus(D().Item(IDCANCEL));
    D().Key(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), inner.Item(IDC_PAGE_TEXT));
    D().Key(Qt::Key_Tab);
    EXPECT_EQ(::GetFocus(), inner.Item(IDC_PAGE_CHECK));
    D().Key(Qt::Key_Tab);
    EXPECT_EQ(D().Focus(), IDC_NAME);

    // Enter in the page is the host's default button.
    m_dlg.m_notices.clear();
    ::SetFocus(inner.Item(IDC_PAGE_TEXT));
    D().Key(Qt::Key_Return);
    EXPECT_EQ(m_dlg.Codes(IDOK), std::vector<UINT>{BN_CLICKED});
    page.DestroyWindow();
}

TEST_F(WindowsTest, OwnedDialogsGoWithTheirOwner)
{
    auto* owner = new uitest::AllControlsDialog;
    ASSERT_TRUE(owner->Create(IDD_ALL_CONTROLS));
    CDialog owned;
    ASSERT_TRUE(owned.CreateIndirect(
        uitest::TemplateBuilder(100, 40, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE).Caption(u"Owned"), owner));
    EXPECT_FALSE(owned.GetStyle() & WS_CHILD);
    EXPECT_EQ(owned.GetParent(), owner);
    EXPECT_TRUE(owned.IsWindowVisible());
    const HWND ownedHwnd = owned.GetSafeHwnd();
    owner->DestroyWindow();
    delete owner;
    EXPECT_FALSE(::IsWindow(ownedHwnd));
    EXPECT_FALSE(owned.GetSafeHwnd());
}

TEST_F(WindowsTest, ShowEnableAndMoveGiveTheirPreviousStatesAndTell)
{
    CWnd* name = m_dlg.GetDlgItem(IDC_NAME);
    struct Row {
        const char* name;
        std::function<BOOL()> call;
        BOOL returned;
        bool visible;
        bool enabled;
    };
    const Row rows[] = {
        {"hide a shown control", [&] { return name->ShowWindow(SW_HIDE); }, TRUE, false, true},
        {"hide it again", [&] { return name->ShowWindow(SW_HIDE); }, FALSE, false, true},
        {"show it", [&] { return name->ShowWindow(SW_SHOW); }, FALSE, true, true},
        {"disable it (was enabled)", [&] { return name->EnableWindow(FALSE); }, FALSE, true, false},
        {"disable it again (was disabled)", [&] { return name->EnableWindow(FALSE); }, TRUE, true, false},
        {"enable it", [&] { return name->EnableWindow(TRUE); }, TRUE, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(), row.returned);
        EXPECT_EQ(name->IsWindowVisible() != FALSE, row.visible);
        EXPECT_EQ(name->IsWindowEnabled() != FALSE, row.enabled);
        EXPECT_EQ(D().Widget(IDC_NAME)->isEnabled(), row.enabled);
    }

    // A disabled button takes no click.
    m_dlg.GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
    ::SendMessageW(D().Item(IDC_APPLY), BM_CLICK, 0, 0);
    EXPECT_EQ(m_dlg.m_applyClicks, 0);
    m_dlg.GetDlgItem(IDC_APPLY)->EnableWindow(TRUE);
    ::SendMessageW(D().Item(IDC_APPLY), BM_CLICK, 0, 0);
    EXPECT_EQ(m_dlg.m_applyClicks, 1);

    name->MoveWindow(20, 30, 120, 24);
    CRect r;
    name->GetWindowRect(&r);
    m_dlg.ScreenToClient(&r);
    EXPECT_EQ(r, CRect(20, 30, 140, 54));
    CRect client;
    name->GetClientRect(&client);
    EXPECT_EQ(client.Width(), 120);
    EXPECT_EQ(client.Height(), 24);
}

// As the system does it: a window disabled as a whole (under a wait window or
// a modal dialog) looks as it did and takes no input, its children neither;
// only a control disabled itself is drawn greyed.
TEST_F(WindowsTest, ADisabledDialogLooksUnchangedAndTakesNoInputWhileADisabledControlIsGreyed)
{
    QWidget* top = D().Widget(m_dlg.GetSafeHwnd());
    ASSERT_NE(top, nullptr);
    QWidget* apply = D().Widget(IDC_APPLY);
    // The focus on a check box (a caret would blink between two pictures).
    ::SetFocus(D().Item(IDC_ENABLE));
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    const UINT checkBefore = D().Check(IDC_ENABLE);
    const QImage before = Picture(top);

    EXPECT_FALSE(m_dlg.EnableWindow(FALSE));
    EXPECT_FALSE(m_dlg.IsWindowEnabled());
    // The children keep their own state, as the system reports it.
    EXPECT_TRUE(::IsWindowEnabled(D().Item(IDC_APPLY)));
    EXPECT_TRUE(apply->isEnabled()) << "drawn as an enabled button";
    EXPECT_EQ(Picture(top), before) << "the dialog and its controls look as they did";

    PressAndRelease(apply);
    EXPECT_EQ(m_dlg.m_applyClicks, 0) << "a click on a control of a disabled dialog";
    TypeKey(focused, Qt::Key_Space, QStringLiteral(" "));
    EXPECT_EQ(D().Check(IDC_ENABLE), checkBefore) << "a key to a control of a disabled dialog";
    TypeKey(focused, Qt::Key_Return, QStringLiteral("\r"));
    EXPECT_TRUE(m_dlg.Codes(IDOK).empty()) << "Enter in a disabled dialog";
    // Its frame's close button does nothing either.
    ASSERT_NE(top->windowHandle(), nullptr);
    top->windowHandle()->close();
    uitest::Pump(0);
    EXPECT_TRUE(m_dlg.IsWindowVisible());

    // Enabled again, it takes input at once.
    EXPECT_TRUE(m_dlg.EnableWindow(TRUE));
    { QImage a = Picture(top); if (a != before) { int x0=9999,y0=9999,x1=-1,y1=-1; for (int y=0;y<a.height();++y) for (int x=0;x<a.width();++x) if (a.pixel(x,y)!=before.pixel(x,y)) {x0=std::min(x0,x);y0=std::min(y0,y);x1=std::max(x1,x);y1=std::max(y1,y);} fprintf(stderr,"DIFF %d %d %d %d\n",x0,y0,x1,y1); } }
    EXPECT_EQ(Picture(top), before);
    PressAndRelease(apply);
    EXPECT_EQ(m_dlg.m_applyClicks, 1);

    // A control disabled itself is greyed and takes no click.
    const QImage buttonBefore = Picture(apply);
    m_dlg.GetDlgItem(IDC_APPLY)->EnableWindow(FALSE);
    EXPECT_FALSE(apply->isEnabled());
    EXPECT_NE(Picture(apply), buttonBefore) << "a disabled button is drawn greyed";
    PressAndRelease(apply);
    EXPECT_EQ(m_dlg.m_applyClicks, 1);
    m_dlg.GetDlgItem(IDC_APPLY)->EnableWindow(TRUE);
    EXPECT_EQ(Picture(apply), buttonBefore);
}

// A page disabled inside its host: its controls keep their looks and take
// nothing, while the host's own controls still work.
TEST_F(WindowsTest, ADisabledPageHoldsBackInputToItsControlsOnly)
{
    PageDialog page;
    ASSERT_TRUE(page.Create(IDD_PAGE_GENERAL, &m_dlg));
    page.EnableWindow(TRUE);
    page.ShowWindow(SW_SHOW);
    DialogDriver inner(page.GetSafeHwnd());
    QWidget* pageWidget = inner.Widget(page.GetSafeHwnd());
    const QImage before = Picture(pageWidget);
    QWidget* check = inner.Widget(IDC_PAGE_CHECK);
    const UINT checkBefore = inner.Check(IDC_PAGE_CHECK);

    page.EnableWindow(FALSE);
    EXPECT_EQ(Picture(pageWidget), before);
    PressAndRelease(check);
    EXPECT_EQ(inner.Check(IDC_PAGE_CHECK), checkBefore) << "a click in a disabled page";
    PressAndRelease(D().Widget(IDC_APPLY));
    EXPECT_EQ(m_dlg.m_applyClicks, 1) << "the host is not disabled";

    page.EnableWindow(TRUE);
    PressAndRelease(check);
    EXPECT_NE(inner.Check(IDC_PAGE_CHECK), checkBefore);
    page.DestroyWindow();
}

// A modal dialog disables its owner for as long as it runs: the owner's
// controls take no click or key, and the owner comes back enabled.
TEST_F(WindowsTest, AModalDialogBlocksItsOwnerUntilItCloses)
{
    QWidget* apply = D().Widget(IDC_APPLY);
    const QImage before = Picture(apply);
    CDialog modal(IDD_PAGE_GENERAL, &m_dlg);
    const platform::DialogTemplate t =
        uitest::TemplateBuilder(120, 50, WS_POPUP | WS_CAPTION | WS_SYSMENU).Caption(u"Modal");
    bool ownerDisabled = false;
    bool ownerLooksTheSame = false;
    const INT_PTR result = uitest::RunModal(
        [&] { return platform::RunModalDialog(modal, t, &m_dlg); }, [&] { return modal.GetSafeHwnd(); },
        [&](DialogDriver& d) {
            ownerDisabled = !m_dlg.IsWindowEnabled();
            // (The owner is not the active window now: its focused field
            // shows no caret, so a control without the focus is compared.)
            ownerLooksTheSame = apply->isEnabled() && Picture(apply) == before;
            PressAndRelease(apply);
            TypeKey(apply, Qt::Key_Space, QStringLiteral(" "));
            ::EndDialog(d.Dialog(), IDOK);
        });
    EXPECT_EQ(result, IDOK);
    EXPECT_TRUE(ownerDisabled);
    EXPECT_TRUE(ownerLooksTheSame);
    EXPECT_EQ(m_dlg.m_applyClicks, 0) << "the owner took input under its modal dialog";
    EXPECT_TRUE(m_dlg.IsWindowEnabled());
    PressAndRelease(apply);
    EXPECT_EQ(m_dlg.m_applyClicks, 1);
}

// A window that paints itself in one colour.
class FilledWindow : public CWnd {
public:
    explicit FilledWindow(COLORREF color) : m_color(color) {}

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect client;
        GetClientRect(&client);
        dc.FillSolidRect(&client, m_color);
    }
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_color;
};

BEGIN_MESSAGE_MAP(FilledWindow, CWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

bool HoldsBackingImage(HWND hwnd)
{
    const auto* peer = platform::ui::WidgetPeer::Of(hwnd);
    const auto store = peer ? peer->Backing() : nullptr;
    return store && store->image;
}

COLORREF PixelOf(QWidget* widget, int x, int y)
{
    const QColor c = Picture(widget).pixelColor(x, y);
    return RGB(c.red(), c.green(), c.blue());
}

// What the toolkit keeps of a window already is not kept twice: a window
// that draws nothing of its own shows its background without an image of
// its own, a window almost wholly under its child windows paints its strips
// through an image it lets go of after the paint, and a window drawn on
// with a client DC keeps its image with both the painting and the drawing.
TEST_F(WindowsTest, WindowsKeepABackingImageOnlyWhereTheirOwnDrawingNeedsIt)
{
    const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
    CWnd plain;
    ASSERT_TRUE(plain.CreateEx(0, u"QvPlainTestWindow", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    QWidget* plainWidget = platform::ui::WidgetOf(plain.GetSafeHwnd());
    ASSERT_NE(plainWidget, nullptr);
    EXPECT_EQ(PixelOf(plainWidget, 50, 50), face);
    EXPECT_FALSE(HoldsBackingImage(plain.GetSafeHwnd())) << "a plain window";
    {
        CClientDC dc(plain.GetSafeHwnd());
        dc.FillSolidRect(CRect(10, 10, 30, 30), RGB(255, 0, 0));
    }
    EXPECT_EQ(PixelOf(plainWidget, 20, 20), RGB(255, 0, 0)) << "drawn with a client DC";
    EXPECT_EQ(PixelOf(plainWidget, 50, 50), face);
    EXPECT_TRUE(HoldsBackingImage(plain.GetSafeHwnd()));
    plain.DestroyWindow();

    FilledWindow host(RGB(0, 0, 255));
    FilledWindow child(RGB(0, 160, 0));
    ASSERT_TRUE(host.CreateEx(0, u"QvHostTestWindow", u"", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 100), nullptr, 0));
    ASSERT_TRUE(child.CreateEx(0, u"QvChildTestWindow", u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 96), &host, 1));
    QWidget* hostWidget = platform::ui::WidgetOf(host.GetSafeHwnd());
    ASSERT_NE(hostWidget, nullptr);
    EXPECT_EQ(PixelOf(hostWidget, 100, 98), RGB(0, 0, 255)) << "the host's strip below its child";
    EXPECT_EQ(PixelOf(hostWidget, 100, 50), RGB(0, 160, 0)) << "the child";
    EXPECT_FALSE(HoldsBackingImage(host.GetSafeHwnd())) << "a host almost wholly under its child";
    EXPECT_TRUE(HoldsBackingImage(child.GetSafeHwnd()));
    // Its strip is painted again when exposed.
    host.Invalidate();
    EXPECT_EQ(PixelOf(hostWidget, 100, 98), RGB(0, 0, 255));
    {
        CClientDC dc(host.GetSafeHwnd());
        dc.FillSolidRect(CRect(0, 96, 20, 100), RGB(255, 0, 0));
    }
    EXPECT_EQ(PixelOf(hostWidget, 10, 98), RGB(255, 0, 0)) << "drawn with a client DC";
    EXPECT_EQ(PixelOf(hostWidget, 100, 98), RGB(0, 0, 255)) << "painted before the DC drew";
    EXPECT_TRUE(HoldsBackingImage(host.GetSafeHwnd()));
    host.DestroyWindow();
}

TEST_F(WindowsTest, TheDefaultButtonMovesWithSetDefID)
{
    EXPECT_EQ(LOWORD(static_cast<DWORD>(m_dlg.SendMessage(DM_GETDEFID))), IDOK);
    EXPECT_EQ(HIWORD(static_cast<DWORD>(m_dlg.SendMessage(DM_GETDEFID))), DC_HASDEFID);
    EXPECT_EQ(m_dlg.GetDlgItem(IDOK)->GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    m_dlg.SendMessage(DM_SETDEFID, IDC_APPLY);
    EXPECT_EQ(LOWORD(static_cast<DWORD>(m_dlg.SendMessage(DM_GETDEFID))), IDC_APPLY);
    EXPECT_EQ(m_dlg.GetDlgItem(IDOK)->GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_PUSHBUTTON));
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_APPLY)->GetStyle() & BS_TYPEMASK, static_cast<DWORD>(BS_DEFPUSHBUTTON));
    ::SetFocus(D().Item(IDC_NAME));
    D().Key(Qt::Key_Return);
    EXPECT_EQ(m_dlg.m_applyClicks, 1);
}

TEST_F(WindowsTest, DialogItemHelpersReadAndWriteTheControls)
{
    m_dlg.SetDlgItemText(IDC_READONLY, u"共有");
    CString text;
    EXPECT_EQ(m_dlg.GetDlgItemText(IDC_READONLY, text), 2);
    EXPECT_EQ(text, CString(u"共有"));
    m_dlg.SetDlgItemInt(IDC_COUNT, static_cast<UINT>(-42), TRUE);
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(m_dlg.GetDlgItemInt(IDC_COUNT, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    m_dlg.SetDlgItemText(IDC_COUNT, u"12x");
    m_dlg.GetDlgItemInt(IDC_COUNT, &ok, TRUE);
    EXPECT_FALSE(ok);
    m_dlg.CheckDlgButton(IDC_ENABLE, BST_UNCHECKED);
    EXPECT_EQ(m_dlg.IsDlgButtonChecked(IDC_ENABLE), static_cast<UINT>(BST_UNCHECKED));
    EXPECT_EQ(m_dlg.GetDlgItem(IDC_NAME)->GetDlgCtrlID(), IDC_NAME);
    EXPECT_EQ(m_dlg.GetDlgItem(9999), nullptr);
}

}  // namespace

// The library's own controls, the visual-styles bindings (absent on this
// desktop), the wait message and the helpers that take windows.
#include "tools/controls/ColorButton.h"
#include "tools/dialogs/CommMsgDlg.h"
#include "tools/controls/ControlUtility.h"
#include "tools/controls/FlatIconButton.h"
#include "tools/controls/OwnerDrawComboBox.h"
#include "tools/controls/ThemeBinding.h"
#include "tools/controls/ThemeIconButton.h"
#include "tools/controls/ThemeLibrary.h"
#include "tools/controls/WindowPlacement.h"
#include "tools/tests/DialogTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "platform/core/Profile.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Menu.h"
#include "platform/ui/Shell.h"
#include "platform/ui/WidgetPeer.h"

#include "tests/support/ui/DialogTemplates.h"
#include "tests/support/ui/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QHelpEvent>
#include <QImage>
#include <QToolTip>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace toolstest;

// Control ids in the host template; each test subclasses or looks up the item it needs by these.
constexpr int kCheckButton = 100;
constexpr int kPushButton = 101;
constexpr int kColorButtonId = 102;
constexpr int kCombo = 103;
constexpr int kOwnerCombo = 104;

// A small modeless dialog hosting one control of each kind under test.
platform::DialogTemplate HostTemplate()
{
    constexpr DWORD kOwnerDrawn = CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS | WS_VSCROLL;
    // Positions and sizes are in dialog units, the usual measure of dialog templates, so they
    // scale with the 8-point font.
    return uitest::TemplateBuilder(220, 120, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME)
        .Extended()
        .Caption(u"Host")
        .Font(8)
        .Item(u"Button", kCheckButton, WS_TABSTOP | BS_AUTOCHECKBOX, 5, 5, 60, 14, u"Check")
        .Item(u"Button", kPushButton, WS_TABSTOP | BS_DEFPUSHBUTTON, 70, 5, 60, 14, u"Push")
        .Item(u"Button", kColorButtonId, WS_TABSTOP | BS_PUSHBUTTON, 5, 25, 60, 20, u"")
        .Item(u"ComboBox", kCombo, WS_TABSTOP | CBS_DROPDOWNLIST | WS_VSCROLL, 70, 25, 60, 80, u"")
        .Item(u"ComboBox", kOwnerCombo, WS_TABSTOP | kOwnerDrawn, 140, 25, 60, 80, u"");
}

class ControlsTest : public ::testing::Test {
protected:
    // Each fixture creates the host modeless and shows it, so paints and grabs in the tests have a
    // visible window.
    ControlsTest()
    {
        host.CreateIndirect(HostTemplate());
        host.ShowWindow(SW_SHOW);
    }
    // Tests call UnsubclassWindow on their stack wrappers before this runs.
    ~ControlsTest() override { host.DestroyWindow(); }

    CDialog host;
};

// A 16 by 16 icon of one colour, with a black top row.
HICON SolidIcon(COLORREF color)
{
    constexpr int kSize = 16;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = kSize;
    // A negative height makes the DIB top-down, so entries 0 to 15 are the top row.
    info.bmiHeader.biHeight = -kSize;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const HBITMAP image = CreateDIBSection(HDC(), &info, DIB_RGB_COLORS, &bits, HANDLE(), 0);
    auto* pixels = static_cast<DWORD*>(bits);
    for (int i = 0; i < kSize * kSize; ++i) {
        // Pixels are 0xAARRGGBB words with full alpha. The first kSize entries, the top row, stay
        // black; elsewhere, for example, RGB(200,100,40) becomes 0xFFC86428.
        pixels[i] = i < kSize ? 0xFF000000u
                              : 0xFF000000u | (static_cast<DWORD>(GetRValue(color)) << 16) |
                                    (static_cast<DWORD>(GetGValue(color)) << 8) | GetBValue(color);
    }
    const HBITMAP mask = CreateBitmap(kSize, kSize, 1, 1, nullptr);
    ICONINFO icon;
    icon.hbmColor = image;
    icon.hbmMask = mask;
    const HICON made = CreateIconIndirect(&icon);
    // CornerColors later reads the colours back from the icon, so the icon must not need these
    // bitmaps after CreateIconIndirect.
    DeleteObject(image);
    DeleteObject(mask);
    return made;
}

// The colours of an icon's first and last pixel.
std::pair<COLORREF, COLORREF> CornerColors(HICON icon)
{
    ICONINFO info;
    // CLR_INVALID for both corners marks a handle that is not an icon, which fails any colour
    // check.
    if (!GetIconInfo(icon, &info)) return {CLR_INVALID, CLR_INVALID};
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    std::vector<DWORD> pixels(256);
    // The pixels are read back in the same top-down 32-bit layout, so front() is the top-left
    // pixel and back() the bottom-right.
    GetDIBits(HDC(), info.hbmColor, 0, 16, pixels.data(), &bi, DIB_RGB_COLORS);
    // GetIconInfo hands back bitmaps that the caller deletes.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    auto color = [](DWORD p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); };
    return {color(pixels.front()), color(pixels.back())};
}

TEST(FlatIconButtonTest, DerivedIconsDarkenOrGreyEveryPixelButBlack)
{
    struct Case {
        const char* name;
        COLORREF color;
        COLORREF darker;
        COLORREF grey;
    };
    // For the darker icon the expectations keep three quarters of each channel: 200,100,40 gives
    // 150,75,30, and 255 gives 191. For grey they expect a weighted value: pure red gives 76, and
    // 200,100,40 gives 123. Black is unchanged either way.
    const Case cases[] = {
        {"pure red", RGB(255, 0, 0), RGB(191, 0, 0), RGB(76, 76, 76)},
        {"mixed", RGB(200, 100, 40), RGB(150, 75, 30), RGB(123, 123, 123)},
        {"black stays black", RGB(0, 0, 0), RGB(0, 0, 0), RGB(0, 0, 0)},
        {"white", RGB(255, 255, 255), RGB(191, 191, 191), RGB(255, 255, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CFlatIconButton::DarkerColor(c.color), c.darker);
        EXPECT_EQ(CFlatIconButton::GreyColor(c.color), c.grey);
    }
}

TEST_F(ControlsTest, AFlatButtonMakesItsSecondIconAndKeepsItsAlignment)
{
    CFlatIconButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kPushButton, &host));
    // Subclassing turns the button owner-drawn but keeps what the old style said: a default push
    // button, not a check box.
    EXPECT_EQ(button.GetButtonStyle() & BS_TYPEMASK, static_cast<UINT>(BS_OWNERDRAW));
    EXPECT_TRUE(button.IsDefault()) << "it was a default push button";
    EXPECT_FALSE(button.IsCheckBoxMode());

    // kGreyIcon builds the second icon from the first. Its black top row stays black, while the
    // red body becomes grey 76.
    EXPECT_EQ(button.SetIcons(SolidIcon(RGB(255, 0, 0)), CFlatIconButton::kGreyIcon), CFlatIconButton::kOk);
    const auto [greyTop, greyBottom] = CornerColors(button.GetIcon(1));
    EXPECT_EQ(greyTop, RGB(0, 0, 0)) << "black pixels stay black";
    EXPECT_EQ(greyBottom, RGB(76, 76, 76));
    EXPECT_EQ(CornerColors(button.GetIcon(0)).second, RGB(255, 0, 0)) << "the first icon is kept as it was";

    EXPECT_EQ(button.SetIcons(SolidIcon(RGB(200, 100, 40)), CFlatIconButton::kDarkerIcon), CFlatIconButton::kOk);
    EXPECT_EQ(CornerColors(button.GetIcon(1)).second, RGB(150, 75, 30));

    // 12345 is a handle value that names no icon, so the call fails and leaves the button with no
    // icons at all.
    EXPECT_EQ(button.SetIcons(HICON::FromValue(12345), HICON()), CFlatIconButton::kInvalidResource);
    EXPECT_FALSE(button.HasIcons()) << "an icon that cannot be read leaves none";

    EXPECT_EQ(button.SetAlign(CFlatIconButton::kAlignVertical), CFlatIconButton::kOk);
    // 4 is out of range, so the failed call keeps the vertical alignment set just before.
    EXPECT_EQ(button.SetAlign(4), CFlatIconButton::kInvalidAlign);
    EXPECT_EQ(button.GetAlign(), CFlatIconButton::kAlignVertical);
    // Released before the fixture destroys the host.
    button.UnsubclassWindow();
}

TEST_F(ControlsTest, ACheckBoxBecomesAFlatButtonThatTogglesOnClick)
{
    CFlatIconButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kCheckButton, &host));
    // The auto check box style puts the button in check-box mode.
    EXPECT_TRUE(button.IsCheckBoxMode());
    button.SetCheck(BST_CHECKED);
    EXPECT_EQ(button.GetCheck(), BST_CHECKED);
    button.SetCheck(BST_UNCHECKED);
    // Clicks go through the driver, the same path a user's click takes, so each one toggles the
    // state: unchecked, then checked, then unchecked.
    uitest::DialogDriver d(host.GetSafeHwnd());
    d.Click(kCheckButton);
    EXPECT_EQ(button.GetCheck(), BST_CHECKED);
    d.Click(kCheckButton);
    EXPECT_EQ(button.GetCheck(), BST_UNCHECKED);
    button.UnsubclassWindow();
}

// A window that keeps the commands and notifications it is sent.
class Recorder : public CWnd {
public:
    // A private message id that the button is told to send the owner when its menu opens.
    static constexpr UINT kMenuOpens = WM_APP + 5;
    struct Seen {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Seen> seen;

    // Not visible and of zero size; it exists only to receive messages.
    Recorder() { CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPED, RECT{}, nullptr, 0); }
    ~Recorder() override { DestroyWindow(); }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // Only commands and menu notices are kept, and every message still goes on to the default
        // handling.
        if (message == WM_COMMAND || message == kMenuOpens) seen.push_back({message, wParam, lParam});
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

TEST_F(ControlsTest, AFlatButtonLightsUpUnderTheMouseAndOffersItsTipMenuAndLink)
{
    CFlatIconButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kPushButton, &host));
    uitest::DialogDriver d(host.GetSafeHwnd());
    QWidget* widget = d.Widget(kPushButton);
    ASSERT_TRUE(widget);
    // Each look flushes pending paints and pumps before grabbing, so the image shows the state
    // just set.
    const auto look = [&] {
        button.UpdateWindow();
        uitest::Pump(20);
        return widget->grab().toImage();
    };

    // Flat at rest; an edge while the mouse is over it; flat again when it leaves.
    const QImage rest = look();
    ::SendMessageW(button.GetSafeHwnd(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 5));
    const QImage hot = look();
    EXPECT_NE(hot, rest) << "the button lights up";
    ::SendMessageW(button.GetSafeHwnd(), WM_MOUSELEAVE, 0, 0);
    // After WM_MOUSELEAVE the button must look exactly as it did at rest, pixel for pixel.
    EXPECT_EQ(look(), rest);

    // The tip shows when the mouse rests on the button.
    button.SetTooltipText(u"Starts the program");
    const QPoint inside(5, 5);
    // Sending the help event directly shows the tip at once, with no hover delay to wait for.
    QHelpEvent help(QEvent::ToolTip, inside, widget->mapToGlobal(inside));
    QCoreApplication::sendEvent(widget, &help);
    EXPECT_EQ(QToolTip::text(), QStringLiteral("Starts the program"));
    // Hidden again so no tip lingers into the later checks.
    QToolTip::hideText();

    // With a menu, a click opens it below the button: the notify window hears
    // first, the owner gets the command chosen.
    Recorder owner;
    CMenu menu;
    menu.CreateMenu();
    CMenu popup;
    popup.CreatePopupMenu();
    popup.AppendMenu(MF_STRING, 4001, u"One");
    popup.AppendMenu(MF_STRING, 4002, u"Two");
    // Detach passes the popup's handle to the menu bar, which then holds it; the bar itself is
    // handed to the button below.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(static_cast<HMENU>(popup.Detach()).Value()), u"Menu");
    button.SetMenu(menu.Detach(), owner.GetSafeHwnd());
    button.SetMenuCallback(owner.GetSafeHwnd(), Recorder::kMenuOpens, 77);
    ScriptedDialogs dialogs;
    // The scripted dialogs answer the next popup menu with command 4002 and record where the menu
    // was asked to open.
    dialogs.ChooseMenuCommand(4002);
    d.Click(kPushButton);
    uitest::Pump(50);
    ASSERT_EQ(dialogs.MenuRequests().size(), 1u);
    CRect rect;
    button.GetWindowRect(&rect);
    // The menu opens at the button's bottom-left corner, in screen coordinates.
    EXPECT_EQ(dialogs.MenuRequests()[0].at.x, rect.left);
    EXPECT_EQ(dialogs.MenuRequests()[0].at.y, rect.bottom);
    // Exactly two messages arrive, in order: first the open notice carrying the 77 given to
    // SetMenuCallback, then WM_COMMAND with the chosen id.
    ASSERT_EQ(owner.seen.size(), 2u);
    EXPECT_EQ(owner.seen[0].message, Recorder::kMenuOpens);
    EXPECT_EQ(owner.seen[0].lParam, 77);
    EXPECT_EQ(owner.seen[1].message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(LOWORD(owner.seen[1].wParam), 4002u);

    // Without a menu, a link is opened with the desktop's program.
    button.SetMenu(HMENU(), HWND());
    button.SetURL(u"https://help.invalid/manual.html");
    std::vector<std::vector<CString>> opened;
    {
        // The hook receives the command line instead of launching anything, and returning true
        // reports success. Its scope ends before the checks.
        platform::ScopedDesktopOpenHook hook([&](const std::vector<CString>& arguments) {
            opened.push_back(arguments);
            return true;
        });
        d.Click(kPushButton);
    }
    ASSERT_EQ(opened.size(), 1u);
    // The link is opened as xdg-open with the address as its only argument.
    EXPECT_EQ(opened[0], (std::vector<CString>{u"xdg-open", u"https://help.invalid/manual.html"}));
    button.UnsubclassWindow();
}

TEST_F(ControlsTest, WithoutVisualStylesTheColourButtonDrawsTheClassicFrame)
{
    // Without a visual-styles library, every binding and library call takes its classic answer:
    // false, null or E_FAIL.
    CThemeBinding binding;
    EXPECT_FALSE(binding.Open(&host, u"Button"));
    EXPECT_FALSE(binding.IsActive());
    EXPECT_EQ(binding.DrawBackground(nullptr, 1, 1, RECT{0, 0, 10, 10}, nullptr), E_FAIL);
    CThemeLibrary library;
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_FALSE(library.OpenThemeData(host.GetSafeHwnd(), u"BUTTON"));
    EXPECT_EQ(library.CloseThemeData(HTHEME()), E_FAIL);
    EXPECT_EQ(library.DrawThemeBackground(host.GetSafeHwnd(), HTHEME(), HDC(), 1, 1, nullptr, nullptr), E_FAIL);
    EXPECT_FALSE(library.IsAppThemed());

    CColorButton button;
    ASSERT_TRUE(button.SubclassDlgItem(kColorButtonId, &host));
    // With no theme, the colour button reports itself unthemed and draws its own frame, which the
    // pixel checks below confirm.
    EXPECT_FALSE(button.IsThemed());
    button.SetColor(RGB(255, 0, 0));
    uitest::Pump(50);
    QWidget* widget = platform::ui::WidgetOf(button.GetSafeHwnd());
    ASSERT_NE(widget, nullptr);
    const QImage image = widget->grab().toImage();
    const RECT swatch = button.GetSwatchRect();
    ASSERT_LT(swatch.left, swatch.right);
    // The swatch rectangle is read in the grabbed image's coordinates, and its centre pixel must
    // be the pure red just set.
    const QColor inside = image.pixelColor((swatch.left + swatch.right) / 2, (swatch.top + swatch.bottom) / 2);
    EXPECT_EQ(inside, QColor(255, 0, 0)) << "the swatch shows the colour";
    // The swatch starts at least one edge width plus 3 pixels in, leaving room for the frame.
    EXPECT_GE(swatch.left, GetSystemMetrics(SM_CXEDGE) + 3) << "inside the frame";
    // The leftmost column at half height lies on the frame, not on the swatch.
    const QColor edge = image.pixelColor(0, image.height() / 2);
    EXPECT_NE(edge, QColor(255, 0, 0)) << "the frame is drawn around it";

    CThemeIconButton themed;
    CThemeLibrary unthemed;
    // A theme icon button given an unloaded library also reports itself unthemed.
    themed.SetThemeHelper(&unthemed);
    EXPECT_FALSE(themed.IsThemed());
    button.UnsubclassWindow();
}

TEST_F(ControlsTest, ComboBoxHelpersFillAndFindExactly)
{
    auto* combo = static_cast<CComboBox*>(host.GetDlgItem(kCombo));
    // nullptr ends the list, and the 2 passed below selects "beta".
    const LPCWSTR texts[] = {u"alpha", u"Beta", u"beta", u"gamma", nullptr};
    FillComboBox(combo, texts, 2);
    // Four items, because the terminator is not added.
    EXPECT_EQ(combo->GetCount(), 4);
    EXPECT_EQ(combo->GetCurSel(), 2);
    struct Case {
        int start;
        const char16_t* text;
        int found;
    };
    // Matching is exact and case-sensitive: "beta" finds 2, not "Beta" at 1. The start index is
    // included, since 3 finds "gamma" at 3. No earlier item is searched, since from 2, "Beta" at 1
    // gives -1.
    for (const Case& c : {Case{0, u"beta", 2}, Case{0, u"Beta", 1}, Case{2, u"Beta", -1}, Case{0, u"delta", -1},
                          Case{3, u"gamma", 3}}) {
        SCOPED_TRACE(CString(c.text).ToUtf8());
        EXPECT_EQ(FindComboText(combo, c.start, c.text), c.found);
    }

    CColorSwatchComboBox swatches;
    ASSERT_TRUE(swatches.SubclassDlgItem(kOwnerCombo, &host));
    // AddItem returns the new index and keeps the colour as the item's data.
    EXPECT_EQ(swatches.AddItem(u"Red", RGB(255, 0, 0)), 0);
    EXPECT_EQ(swatches.AddItem(u"Blue", RGB(0, 0, 255)), 1);
    EXPECT_EQ(swatches.GetItemData(1), static_cast<DWORD_PTR>(RGB(0, 0, 255)));
    swatches.SetCurSel(1);
    // Pumped so the owner-drawn paint of the selection runs before the wrapper is released.
    uitest::Pump(50);
    swatches.UnsubclassWindow();
}

TEST(ClipboardTextTest, ReadsTheUnicodeTextOrNothing)
{
    // With the clipboard emptied first, the text reads back as an empty string.
    ASSERT_TRUE(OpenClipboard(HWND()));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(GetClipboardText(), CString());
    // The non-ASCII characters check that the text goes through as UTF-16 unchanged.
    const CString text = u"K12=5 \u00e9\u30c6";
    ASSERT_TRUE(OpenClipboard(HWND()));
    // One unit more than the length, to hold the terminating null copied below.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.GetLength() + 1) * sizeof(char16_t));
    auto* chars = static_cast<char16_t*>(GlobalLock(block));
    std::copy(text.GetString(), text.GetString() + text.GetLength() + 1, chars);
    GlobalUnlock(block);
    // Once set, the block belongs to the clipboard and is not freed here.
    SetClipboardData(CF_UNICODETEXT, block);
    CloseClipboard();
    EXPECT_EQ(GetClipboardText(), text);
}

TEST(CommMessageTest, OneWaitMessageWhoseTextChangesAndBlinks)
{
    // The language library supplies the string and dialog resources for the message.
    uitest::ScopedResources resources(u"ZeblLangLib", "en");
    ASSERT_TRUE(resources.Loaded());
    HideCommMessage();
    EXPECT_EQ(GetCommMessage(), nullptr) << "hiding without a message does nothing";

    ShowCommMessage(nullptr, IDS_WAIT_SCAN);
    CCommMsgDlg* first = GetCommMessage();
    ASSERT_NE(first, nullptr);
    // The handle is kept so the test can check that the window is gone after hiding.
    const HWND window = first->GetSafeHwnd();
    EXPECT_TRUE(::IsWindowVisible(window));
    uitest::DialogDriver d(window);
    EXPECT_EQ(d.Text(IDC_COMM_MESSAGE_TEXT), CString(u"Searching the line for controllers..."));

    ShowCommMessage(nullptr, CString(u"Creating connection..."));
    // Same object with new text: no second window is made.
    EXPECT_EQ(GetCommMessage(), first) << "a second Show changes the one window";
    EXPECT_EQ(d.Text(IDC_COMM_MESSAGE_TEXT), CString(u"Creating connection..."));

    // Each tick of the blink timer shows or hides the text.
    const HWND text = d.Item(IDC_COMM_MESSAGE_TEXT);
    const bool before = ::IsWindowVisible(text) != FALSE;
    ::SendMessageW(window, WM_TIMER, CCommMsgDlg::kBlinkTimer, 0);
    EXPECT_NE(::IsWindowVisible(text) != FALSE, before);
    ::SendMessageW(window, WM_TIMER, CCommMsgDlg::kBlinkTimer, 0);
    EXPECT_EQ(::IsWindowVisible(text) != FALSE, before);

    HideCommMessage();
    EXPECT_EQ(GetCommMessage(), nullptr);
    // Hiding destroys the window as well as clearing the pointer.
    EXPECT_FALSE(::IsWindow(window));
}

TEST_F(ControlsTest, APlacementComesBackMaximisedOrAsItWasAndNeverOffTheScreen)
{
    // The ini file is written inside the scoped settings folder.
    ScopedSettingsFolder settings;
    const CString file = CString::FromUtf8(settings.Path()) + u"/placement.ini";

    host.MoveWindow(40, 50, 300, 200);
    SaveWindowPlacement(&host, u"NORMAL", file);
    // A window saved while not maximised records ZOOMED as "0".
    EXPECT_EQ(platform::ReadPrivateProfileString(u"NORMAL", u"ZOOMED", u"", file), CString(u"0"));
    // Moved away so that restoring has something to undo.
    host.MoveWindow(100, 100, 250, 150);
    RestoreWindowPlacement(&host, u"NORMAL", file);
    uitest::Pump(20);
    EXPECT_FALSE(host.IsZoomed()) << "saved normal: the show state stays";
    WINDOWPLACEMENT placement;
    host.GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition.left, 40);
    EXPECT_EQ(placement.rcNormalPosition.top, 50);

    // A rectangle far outside any screen, so the restore must keep the 40 from the previous
    // restore.
    WritePlacementRect(RECT{-30000, -30000, -29000, -29500}, u"AWAY", file);
    RestoreWindowPlacement(&host, u"AWAY", file);
    host.GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition.left, 40) << "a rectangle off every screen is not applied";

    // A record with a reachable rectangle and the maximised flag set.
    WritePlacementRect(RECT{60, 70, 360, 270}, u"ZOOMED", file);
    WritePlacementZoomed(true, u"ZOOMED", file);
    RestoreWindowPlacement(&host, u"ZOOMED", file);
    uitest::Pump(20);
    EXPECT_TRUE(host.IsZoomed()) << "saved maximised: restored maximised";
    host.GetWindowPlacement(&placement);
    EXPECT_EQ(placement.rcNormalPosition.left, 60) << "over its saved normal rectangle";
}

}  // namespace

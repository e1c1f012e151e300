// The icon button with a visual style, through a fake visual-styles library
// (the real one never exists here): which theme class it opens, which state
// it draws in, and when it falls back to classic drawing. A program of its
// own, since the binding is process-wide.
#include "htmltip/IconButton.h"

#include "tests/support/ui/DialogTemplates.h"
#include "tests/support/ui/UiTest.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowSurface.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

// One record per OpenThemeData call: the window it was opened for and the class list it asked for.
struct Opened {
    HWND window;
    std::u16string classList;
};

// Shared by every test in this program and never reset apart from themed, so the tests look at one
// window at a time or compare against counts taken earlier in the same test.
struct FakeStyles {
    bool themed = true;
    std::vector<Opened> opened;  // index + 1 is the theme handle's index
    int closed = 0;
    // Last state drawn per window, and the text states.
    std::map<std::uint64_t, int> lastState;
    std::vector<int> textStates;
    // The number of styled background draws for each window.
    std::map<std::uint64_t, int> backgrounds;
};
FakeStyles g_styles;

// Turns a handle back into the window it was opened for. Index 0, or any index past the end of the
// list, gives a null window. For example, the third Open returns index 3, which maps to opened[2].
HWND WindowOf(HTHEME theme)
{
    const std::size_t i = theme.Index();
    return i >= 1 && i <= g_styles.opened.size() ? g_styles.opened[i - 1].window : HWND();
}

// The handle index is the list size after the push, so the first handle has index 1 and index 0 is
// left meaning no theme. A null class list is stored as empty.
HTHEME Open(HWND window, LPCWSTR classList)
{
    g_styles.opened.push_back(Opened{window, classList ? classList : u""});
    return HTHEME::Make(static_cast<std::uint32_t>(g_styles.opened.size()), 1);
}
HRESULT Close(HTHEME)
{
    ++g_styles.closed;
    return 0;
}
// Counts the draw and remembers the state for the window. States 1 to 5 each fill the rectangle
// with a colour of their own; any other state, or a null rectangle, draws nothing.
HRESULT Background(HTHEME theme, HDC dc, int, int state, const RECT* rect, const RECT*)
{
    ++g_styles.backgrounds[WindowOf(theme).Value()];
    g_styles.lastState[WindowOf(theme).Value()] = state;
    // A colour per state, so a picture would show it.
    static const COLORREF colours[] = {0, RGB(225, 225, 225), RGB(190, 220, 255), RGB(90, 130, 200),
                                       RGB(200, 200, 200), RGB(200, 240, 200)};
    if (rect && state >= 1 && state <= 5) ::FillRect(dc, rect, CBrush(colours[state]));
    return 0;
}
HRESULT ParentBackground(HWND, HDC, const RECT*) { return 0; }
// Records the text state, then draws the text plainly into a copy of the rectangle, because the
// rectangle it is given is const.
HRESULT Text(HTHEME, HDC dc, int, int state, LPCWSTR text, int length, DWORD flags, DWORD, const RECT* rect)
{
    g_styles.textStates.push_back(state);
    RECT r = *rect;
    ::DrawText(dc, text, length, &r, flags);
    return 0;
}
// Returns the bounding rectangle unchanged, so the content area is the whole button.
HRESULT ContentRect(HTHEME, HDC, int, int, const RECT* bounding, RECT* content)
{
    *content = *bounding;
    return 0;
}
// Both answers follow themed, so setting it to false switches styles off for the whole
// application.
BOOL AppThemed() { return g_styles.themed; }
BOOL ThemeActive() { return g_styles.themed; }

// Load hands back a fixed module handle and Free does nothing. Find serves the fake functions by
// export name and returns null for any other name.
class FakeLibrary : public htmltip::IThemeLibraryLoader {
public:
    HMODULE Load(LPCWSTR) override { return HMODULE::Make(7, 1); }
    FARPROC Find(HMODULE, const char* name) override
    {
        static const std::map<std::string, FARPROC> exports = {
            {"OpenThemeData", reinterpret_cast<FARPROC>(&Open)},
            {"CloseThemeData", reinterpret_cast<FARPROC>(&Close)},
            {"DrawThemeBackground", reinterpret_cast<FARPROC>(&Background)},
            {"DrawThemeParentBackground", reinterpret_cast<FARPROC>(&ParentBackground)},
            {"DrawThemeText", reinterpret_cast<FARPROC>(&Text)},
            {"GetThemeBackgroundContentRect", reinterpret_cast<FARPROC>(&ContentRect)},
            {"IsAppThemed", reinterpret_cast<FARPROC>(&AppThemed)},
            {"IsThemeActive", reinterpret_cast<FARPROC>(&ThemeActive)},
        };
        const auto found = exports.find(name);
        return found == exports.end() ? nullptr : found->second;
    }
    void Free(HMODULE) override {}
};

FakeLibrary g_library;
// In place before the program's theme binding is made (on the first drawing).
const htmltip::ScopedThemeLibraryLoader g_loader(&g_library);

constexpr int kStyled = 1001;
constexpr int kFlat = 1002;
constexpr int kColoured = 1003;

// Three identical "Zoom" push buttons, 65 units apart, none of them the default.
platform::DialogTemplate Template()
{
    uitest::TemplateBuilder t(200, 60, WS_POPUP | WS_CAPTION | WS_VISIBLE);
    t.Extended().Font();
    short x = 5;
    for (const int id : {kStyled, kFlat, kColoured}) {
        t.Item(u"Button", id, WS_TABSTOP | BS_PUSHBUTTON, x, 5, 60, 20, u"Zoom");
        x += 65;
    }
    return t;
}

// The flat button is expected to open the Toolbar class, and the coloured one is never drawn with
// the style.
class StyledDialog : public CDialog {
public:
    CIconButton styled;
    CIconButton flat;
    CIconButton coloured;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        styled.SubclassDlgItem(kStyled, this);
        flat.SubclassDlgItem(kFlat, this);
        coloured.SubclassDlgItem(kColoured, this);
        flat.SetFlat(TRUE);
        coloured.SetTextColor(RGB(200, 0, 0));
        ::SetFocus(GetDlgItem(kColoured)->GetSafeHwnd());
        // Returning FALSE keeps the focus just set on the coloured button, so the styled button's
        // first drawn state is free of focus.
        return FALSE;
    }
};

class ThemedButtons : public ::testing::Test {
protected:
    // themed is put back to true because a test switches it off. The first Draw is where the
    // buttons open their themes.
    void SetUp() override
    {
        g_styles.themed = true;
        ASSERT_TRUE(dialog.CreateIndirect(Template()));
        Draw();
    }
    void TearDown() override
    {
        dialog.DestroyWindow();
        uitest::FlushDeletedWidgets();
    }
    // Repaints all three buttons at once, so State reflects what the code under test last drew.
    void Draw()
    {
        for (CIconButton* b : {&dialog.styled, &dialog.flat, &dialog.coloured})
            b->RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        uitest::Pump(20);
    }
    // A result of 0 means the button has not yet been drawn with the style.
    int State(const CWnd& button) const
    {
        const auto found = g_styles.lastState.find(button.GetSafeHwnd().Value());
        return found == g_styles.lastState.end() ? 0 : found->second;
    }
    // The system cursor is moved to the same spot as the event, so code that reads the cursor
    // position finds it over the button; a redraw follows.
    void SendMouse(CWnd& button, QEvent::Type type)
    {
        QWidget* widget = uitest::DialogDriver(dialog.GetSafeHwnd()).Widget(button.GetSafeHwnd());
        const QPoint at = widget->rect().center();
        QCursor::setPos(widget->mapToGlobal(at));
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
        Draw();
    }

    StyledDialog dialog;
};

TEST_F(ThemedButtons, OpensTheButtonOrToolbarClass)
{
    // Only the last class opened for each window is kept in the map.
    ASSERT_TRUE(CThemeHelper::IsLoaded());
    std::map<std::uint64_t, std::u16string> classes;
    for (const Opened& o : g_styles.opened) classes[o.window.Value()] = o.classList;
    EXPECT_EQ(classes[dialog.styled.GetSafeHwnd().Value()], u"Button");
    EXPECT_EQ(classes[dialog.flat.GetSafeHwnd().Value()], u"Toolbar");
    EXPECT_TRUE(dialog.styled.IsThemed());
}

// The states run 1 for normal, 2 for hover, 3 for pressed and 4 for disabled, a state the text
// shares, then 5 for default once the hover ends. textStates is cleared just before the disabled
// draw, so its last entry comes from that draw.
TEST_F(ThemedButtons, StatesOfTheStyle)
{
    EXPECT_EQ(State(dialog.styled), 1);
    SendMouse(dialog.styled, QEvent::MouseMove);
    EXPECT_EQ(State(dialog.styled), 2);
    SendMouse(dialog.styled, QEvent::MouseButtonPress);
    EXPECT_EQ(State(dialog.styled), 3);
    SendMouse(dialog.styled, QEvent::MouseButtonRelease);
    g_styles.textStates.clear();
    dialog.styled.EnableWindow(FALSE);
    Draw();
    EXPECT_EQ(State(dialog.styled), 4);
    ASSERT_FALSE(g_styles.textStates.empty());
    EXPECT_EQ(g_styles.textStates.back(), 4);
    dialog.styled.EnableWindow(TRUE);
    dialog.SendMessage(DM_SETDEFID, kStyled);
    Draw();
    // Hovering wins over the default look.
    EXPECT_EQ(State(dialog.styled), 2);
    dialog.styled.SendMessage(WM_MOUSELEAVE);
    Draw();
    EXPECT_EQ(State(dialog.styled), 5);
}

// Each check compares a button's count of styled draws with the count taken before, so draws made
// by earlier steps do not count.
TEST_F(ThemedButtons, ColoursOrNoStylesDrawClassically)
{
    const auto drawnWithStyle = [&](const CWnd& button) { return g_styles.backgrounds[button.GetSafeHwnd().Value()]; };
    // A colour of its own: never drawn with the style.
    EXPECT_EQ(drawnWithStyle(dialog.coloured), 0);
    EXPECT_GT(drawnWithStyle(dialog.styled), 0);

    dialog.styled.SetUseVisualStyles(FALSE);
    int before = drawnWithStyle(dialog.styled);
    Draw();
    EXPECT_FALSE(dialog.styled.IsThemed());
    EXPECT_EQ(drawnWithStyle(dialog.styled), before);

    // Styles switched off for the application.
    dialog.styled.SetUseVisualStyles(TRUE);
    g_styles.themed = false;
    before = drawnWithStyle(dialog.styled);
    Draw();
    EXPECT_FALSE(dialog.styled.IsThemed());
    EXPECT_EQ(drawnWithStyle(dialog.styled), before);
}

// WM_THEMECHANGED closes the theme at once, but a new one is opened only at the next draw.
TEST_F(ThemedButtons, ThemeChangeReopensTheTheme)
{
    const std::size_t opened = g_styles.opened.size();
    const int closed = g_styles.closed;
    dialog.styled.SendMessage(WM_THEMECHANGED);
    EXPECT_EQ(g_styles.closed, closed + 1);
    Draw();
    EXPECT_EQ(g_styles.opened.size(), opened + 1);
    EXPECT_EQ(g_styles.opened.back().window, dialog.styled.GetSafeHwnd());
}

}  // namespace

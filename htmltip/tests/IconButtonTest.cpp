// The owner-drawn and icon buttons in a real dialog, drawn classically (the
// visual-styles library does not exist here): what they tell the dialog,
// default-button restyling, keys, clicks and double clicks, check-box mode,
// the grey icon, and how they look.
#include "htmltip/IconButton.h"

#include "tests/support/GoldenImage.h"
#include "tests/support/ui/DialogTemplates.h"
#include "tests/support/ui/UiTest.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/WindowSurface.h"

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Control ids shared by the template and by OnInitDialog, which finds each control by id through
// SubclassDlgItem; kPlain is the button that carries its icon on the right.
constexpr int kJog = 1001;
constexpr int kIconOnly = 1002;
constexpr int kToggle = 1003;
constexpr int kRadio = 1004;
constexpr int kGroup = 1005;
constexpr int kPlain = 1006;
constexpr int kFlat = 1007;
constexpr int kColoured = 1008;

// Every item is a tab stop, and the radio button starts a group. OK is created as
// BS_DEFPUSHBUTTON, which the first test expects to find reported as a default push button even
// though its window style has become owner-drawn.
platform::DialogTemplate ButtonsTemplate()
{
    uitest::TemplateBuilder t(260, 120, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE);
    t.Extended().Caption(u"Buttons").Font();
    // Captures the builder by reference, so each call appends one item to the same template.
    auto add = [&](int id, DWORD style, short x, short y, short cx, short cy, const char16_t* text) {
        t.Item(u"Button", id, WS_TABSTOP | style, x, y, cx, cy, text);
    };
    add(kJog, BS_PUSHBUTTON, 5, 5, 70, 24, u"Jog +");
    add(kIconOnly, BS_PUSHBUTTON, 80, 5, 30, 24, u"");
    add(kToggle, BS_PUSHBUTTON, 115, 5, 70, 24, u"Servo");
    add(kPlain, BS_PUSHBUTTON, 190, 5, 65, 24, u"Right icon");
    add(kFlat, BS_PUSHBUTTON, 5, 35, 70, 24, u"Flat");
    add(kColoured, BS_PUSHBUTTON, 80, 35, 70, 24, u"Coloured");
    add(kRadio, BS_AUTORADIOBUTTON | WS_GROUP, 5, 65, 60, 12, u"Radio");
    add(kGroup, BS_GROUPBOX, 70, 62, 80, 30, u"Group");
    add(IDOK, BS_DEFPUSHBUTTON, 150, 95, 50, 14, u"OK");
    add(IDCANCEL, BS_PUSHBUTTON, 205, 95, 50, 14, u"Cancel");
    return t;
}

// A 16 x 16 icon: a green square with a white dot and a transparent border.
HICON MakeTestIcon()
{
    // The image starts fully transparent, so the two-pixel border (rows and columns 0, 1, 14 and
    // 15) keeps alpha 0. The square covers 2 to 13, which is 12 x 12 pixels, and the dot covers 6
    // to 9, which is 4 x 4 pixels in its centre.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 14; ++x) image.setPixel(x, y, qRgba(20, 150, 60, 255));
    for (int y = 6; y < 10; ++y)
        for (int x = 6; x < 10; ++x) image.setPixel(x, y, qRgba(255, 255, 255, 255));
    // Each call builds a fresh icon, so every button gets an icon of its own.
    return platform::IconFromImage(image);
}

// Records every WM_COMMAND in arrival order and counts cancels. OnOK and OnCancel are overridden
// so that neither Return nor Escape closes the dialog in the middle of a test.
class ButtonsDialog : public CDialog {
public:
    struct Command {
        int id;
        int code;
    };
    std::vector<Command> commands;
    int cancels = 0;

    CIconButton jog;
    CIconButton iconOnly;
    CIconButton toggle;
    CIconButton rightIcon;
    CIconButton flat;
    CIconButton coloured;
    COwnerDrawButton radio;
    COwnerDrawButton group;
    CIconButton ok;

    // The base class runs first so the dialog's controls exist before they are subclassed. Each
    // setter is called only after the subclass is in place. SetIcon returns a reference, which
    // lets the setters be chained.
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        jog.SubclassDlgItem(kJog, this);
        iconOnly.SubclassDlgItem(kIconOnly, this);
        toggle.SubclassDlgItem(kToggle, this);
        rightIcon.SubclassDlgItem(kPlain, this);
        flat.SubclassDlgItem(kFlat, this);
        coloured.SubclassDlgItem(kColoured, this);
        radio.SubclassDlgItem(kRadio, this);
        group.SubclassDlgItem(kGroup, this);
        ok.SubclassDlgItem(IDOK, this);
        jog.SetIcon(MakeTestIcon());
        iconOnly.SetIcon(MakeTestIcon());
        toggle.SetIcon(MakeTestIcon()).SetCheckBox(TRUE);
        rightIcon.SetIcon(MakeTestIcon(), ICON_BUTTON_ICON_RIGHT);
        // Visual styles are requested here, but with no visual-styles library present the flat
        // button is still drawn classically.
        flat.SetIcon(MakeTestIcon()).SetCheckBox(FALSE).SetFlat(TRUE).SetUseVisualStyles(TRUE);
        // Giving this button colours of its own is what sets it apart from the others in the
        // golden picture.
        coloured.SetBackColor(RGB(255, 230, 180)).SetTextColor(RGB(160, 0, 0));
        return TRUE;
    }
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        // Each command is recorded before the base class handles it, so commands the base class
        // acts on are counted too.
        commands.push_back(Command{LOWORD(wParam), HIWORD(wParam)});
        return CDialog::OnCommand(wParam, lParam);
    }
    void OnCancel() override { ++cancels; }
    void OnOK() override {}

    // The comparison adds 1 or 0 for each record. For example, with records (kJog, BN_CLICKED),
    // (kJog, BN_DOUBLECLICKED) and (IDOK, BN_CLICKED), CommandsFrom(kJog) returns 1.
    int CommandsFrom(int id, int code = BN_CLICKED) const
    {
        int n = 0;
        for (const Command& c : commands) n += c.id == id && c.code == code;
        return n;
    }
};

class IconButtons : public ::testing::Test {
protected:
    // The dialog is modeless. A new fixture, and with it a new dialog, is made for every test.
    void SetUp() override
    {
        ASSERT_TRUE(dialog.CreateIndirect(ButtonsTemplate()));
        dialog.ShowWindow(SW_SHOW);
        uitest::Pump(20);
    }
    // The window is destroyed before FlushDeletedWidgets runs, so the widgets it frees are flushed
    // within the same test.
    void TearDown() override
    {
        dialog.DestroyWindow();
        uitest::FlushDeletedWidgets();
    }

    // Asks a control the same question the dialog manager asks: wParam carries the key of the
    // message, or 0 when there is none, and lParam points to the MSG itself or is null. With a
    // null pointer the control reports its general codes.
    UINT DialogCode(int id, const MSG* msg = nullptr)
    {
        return static_cast<UINT>(::SendMessage(driver().Item(id), WM_GETDLGCODE, msg ? msg->wParam : 0,
                                               reinterpret_cast<LPARAM>(msg)));
    }
    uitest::DialogDriver driver() { return uitest::DialogDriver(dialog.GetSafeHwnd()); }
    // With no point given, the event lands at the widget's centre, which means QPoint(-1, -1)
    // cannot be chosen as a real position. A release reports no buttons held; every other event
    // type reports the left button held.
    void Mouse(int id, QEvent::Type type, QPoint at = QPoint(-1, -1))
    {
        QWidget* widget = driver().Widget(id);
        ASSERT_NE(widget, nullptr);
        if (at == QPoint(-1, -1)) at = widget->rect().center();
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), Qt::LeftButton, buttons,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &event);
        uitest::Pump(0);
    }
    // Pumping first lets any pending repaint finish before the widget is grabbed.
    QImage Picture(int id)
    {
        uitest::Pump(20);
        return driver().Widget(id)->grab().toImage();
    }

    ButtonsDialog dialog;
};

// The default OK button reports BS_PUSHBUTTON through GetButtonType while its real style is
// BS_OWNERDRAW. The dialog codes tell the dialog manager which push button is the default, mark
// the radio button as a radio button without either push flag, and give the group box only
// DLGC_STATIC.
TEST_F(IconButtons, TheyTellTheDialogWhatTheyWere)
{
    EXPECT_EQ(dialog.ok.GetButtonType(), BS_PUSHBUTTON);
    EXPECT_TRUE(dialog.ok.IsDefault());
    EXPECT_EQ(dialog.ok.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_EQ(dialog.jog.GetButtonType(), BS_PUSHBUTTON);
    EXPECT_FALSE(dialog.jog.IsDefault());
    EXPECT_EQ(dialog.radio.GetButtonType(), BS_AUTORADIOBUTTON);

    EXPECT_TRUE(DialogCode(IDOK) & DLGC_DEFPUSHBUTTON);
    EXPECT_FALSE(DialogCode(IDOK) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_TRUE(DialogCode(kJog) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_FALSE(DialogCode(kJog) & DLGC_DEFPUSHBUTTON);
    EXPECT_TRUE(DialogCode(kRadio) & DLGC_RADIOBUTTON);
    EXPECT_FALSE(DialogCode(kRadio) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
    EXPECT_EQ(DialogCode(kGroup), DLGC_STATIC);
}

// Space and Return belong to the button; Escape, the arrows, Tab and letters are left to the
// dialog for cancelling, navigation and mnemonics.
TEST_F(IconButtons, OnlyTheKeysThatPressItAreItsOwn)
{
    const struct {
        const char* name;
        UINT message;
        WPARAM key;
        bool wanted;
    } cases[] = {
        {"space down", WM_KEYDOWN, VK_SPACE, true},  {"space up", WM_KEYUP, VK_SPACE, true},
        {"return down", WM_KEYDOWN, VK_RETURN, true}, {"escape", WM_KEYDOWN, VK_ESCAPE, false},
        {"left arrow", WM_KEYDOWN, VK_LEFT, false},   {"down arrow", WM_KEYDOWN, VK_DOWN, false},
        {"tab", WM_KEYDOWN, VK_TAB, false},           {"a letter", WM_KEYDOWN, 'A', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MSG msg;
        msg.hwnd = driver().Item(kJog);
        msg.message = c.message;
        msg.wParam = c.key;
        EXPECT_EQ((DialogCode(kJog, &msg) & DLGC_WANTMESSAGE) != 0, c.wanted);
    }
    // Escape on a focused icon button is the dialog's Cancel.
    ::SetFocus(driver().Item(kJog));
    // Because the button does not claim Escape, it reaches the dialog and lands in OnCancel.
    driver().Key(Qt::Key_Escape);
    EXPECT_EQ(dialog.cancels, 1);
}

TEST_F(IconButtons, SpaceAndReturnPressItOnce)
{
    const struct {
        const char* name;
        int key;
    } cases[] = {{"space", Qt::Key_Space}, {"return", Qt::Key_Return}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared on each pass, so the Return case counts from zero after the Space case.
        dialog.commands.clear();
        ::SetFocus(driver().Item(kJog));
        QWidget* widget = driver().Widget(kJog);
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &press);
        EXPECT_TRUE(dialog.jog.GetState() & BST_PUSHED);
        // Auto-repeats of the held key add nothing.
        QKeyEvent repeat(QEvent::KeyPress, c.key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(widget, &repeat);
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &release);
        uitest::Pump(0);
        EXPECT_EQ(dialog.CommandsFrom(kJog), 1);
        EXPECT_FALSE(dialog.jog.GetState() & BST_PUSHED);
        // Return did not go on to the dialog's default button.
        EXPECT_EQ(dialog.CommandsFrom(IDOK), 0);
    }
}

// A double click counts as a second press. The button stays pushed until the release, which gives
// the second BN_CLICKED, and no BN_DOUBLECLICKED is sent.
TEST_F(IconButtons, OneCommandPerClickOfADoubleClick)
{
    Mouse(kJog, QEvent::MouseButtonPress);
    Mouse(kJog, QEvent::MouseButtonRelease);
    EXPECT_EQ(dialog.CommandsFrom(kJog), 1);
    Mouse(kJog, QEvent::MouseButtonPress);
    Mouse(kJog, QEvent::MouseButtonDblClick);
    EXPECT_TRUE(dialog.jog.GetState() & BST_PUSHED);
    Mouse(kJog, QEvent::MouseButtonRelease);
    EXPECT_EQ(dialog.CommandsFrom(kJog), 2);
    EXPECT_EQ(dialog.CommandsFrom(kJog, BN_DOUBLECLICKED), 0);
    EXPECT_FALSE(dialog.jog.GetState() & BST_PUSHED);
}

// A full click flips the check. While the button is held it already shows the next state, but a
// release at (-50, -50), outside the widget, puts the old state back.
TEST_F(IconButtons, CheckBoxModeTogglesOnlyWhenReleasedOnTheButton)
{
    EXPECT_FALSE(dialog.toggle.GetCheck());
    driver().Click(kToggle);
    EXPECT_TRUE(dialog.toggle.GetCheck());
    driver().Click(kToggle);
    EXPECT_FALSE(dialog.toggle.GetCheck());

    Mouse(kToggle, QEvent::MouseButtonPress);
    EXPECT_TRUE(dialog.toggle.GetCheck());
    Mouse(kToggle, QEvent::MouseButtonRelease, QPoint(-50, -50));
    EXPECT_FALSE(dialog.toggle.GetCheck());

    // Setting the mode again clears the state.
    driver().Click(kToggle);
    ASSERT_TRUE(dialog.toggle.GetCheck());
    dialog.toggle.SetCheckBox(TRUE);
    EXPECT_FALSE(dialog.toggle.GetCheck());
}

// DM_SETDEFID moves the default look from OK to Jog while Jog stays owner-drawn. Focus is then put
// on the radio button, a non-push control, before SetDefaultButton hands the default back to OK,
// and DM_GETDEFID confirms it in its low word.
TEST_F(IconButtons, DefaultButtonMovesWithTheDialog)
{
    dialog.SendMessage(DM_SETDEFID, kJog);
    EXPECT_TRUE(dialog.jog.IsDefault());
    EXPECT_FALSE(dialog.ok.IsDefault());
    EXPECT_EQ(dialog.jog.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    EXPECT_TRUE(DialogCode(kJog) & DLGC_DEFPUSHBUTTON);

    ::SetFocus(driver().Item(kRadio));
    COwnerDrawButton::SetDefaultButton(&dialog, IDOK);
    EXPECT_TRUE(dialog.ok.IsDefault());
    EXPECT_FALSE(dialog.jog.IsDefault());
    EXPECT_EQ(LOWORD(dialog.SendMessage(DM_GETDEFID)), IDOK);

    // A button that may not be default gives the look up.
    dialog.ok.SetDefault(FALSE);
    EXPECT_FALSE(dialog.ok.IsDefault());
    // After SetDefault(FALSE), OK reports neither push-button flag.
    EXPECT_FALSE(DialogCode(IDOK) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON));
}

// Four pixels check the grey conversion. Colour channels become their average, so (30, 60, 90)
// becomes 60; alpha is kept; white comes out as 254 rather than 255. A null icon gives no result.
TEST(IconButtonGreyIcon, AverageOfTheChannels)
{
    QImage image(4, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(255, 255, 255, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    image.setPixel(2, 0, qRgba(30, 60, 90, 200));
    image.setPixel(3, 0, qRgba(0, 0, 0, 255));
    const HICON icon = platform::IconFromImage(image);
    const HICON grey = CIconButton::MakeGrayIcon(icon);
    ASSERT_TRUE(grey);
    const QImage result = platform::ImageFromIcon(grey);
    ::DestroyIcon(icon);
    ::DestroyIcon(grey);
    ASSERT_EQ(result.width(), 4);
    const struct {
        const char* name;
        int x;
        QRgb expected;
    } cases[] = {
        {"white becomes grey 254", 0, qRgba(254, 254, 254, 255)},
        {"transparent black stays transparent", 1, qRgba(0, 0, 0, 0)},
        {"a colour becomes its average, alpha kept", 2, qRgba(60, 60, 60, 200)},
        {"opaque black stays black", 3, qRgba(0, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(result.pixel(c.x, 0), c.expected);
    }
    EXPECT_FALSE(CIconButton::MakeGrayIcon(HICON()));
}

// Every button as drawn: classic, with the icon left, right or alone, in
// check-box mode, flat over the dialog, in colours of its own, the default
// one framed, a disabled one with the grey icon.
TEST_F(IconButtons, HowTheyLook)
{
    driver().Click(kToggle);
    dialog.jog.EnableWindow(FALSE);
    ::SetFocus(driver().Item(kPlain));
    const int ids[] = {kJog, kIconOnly, kToggle, kPlain, kFlat, kColoured, IDOK, IDCANCEL};
    std::vector<QImage> pictures;
    int width = 0;
    int height = 0;
    for (const int id : ids) {
        pictures.push_back(Picture(id));
        // Every picture is followed by a 4-pixel gap, the last one included, so two pictures 60
        // and 30 wide give a sheet 98 wide.
        width += pictures.back().width() + 4;
        height = std::max(height, pictures.back().height());
    }
    QImage sheet(width, height, QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    int x = 0;
    for (const QImage& p : pictures) {
        painter.drawImage(x, 0, p);
        x += p.width() + 4;
    }
    painter.end();
    // The last argument is one percent of the sheet's pixels; for a 400 x 30 sheet that is 120.
    qvtest::ExpectMatchesGolden(sheet, qvtest::SourceFolderOf(__FILE__) / "golden", "icon_buttons", 48,
                                sheet.width() * sheet.height() / 100);
}

}  // namespace

// Behaviour of the program that guards a person's work: the keypad's
// decimal key types the user's separator in every field, nested busy
// commands keep the main window busy until the outermost one ends, and the
// window aids of the panes.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "controller/NumberText.h"
#include "manager/core/DataManager.h"
#include "manager/ui/RightpaneFormView.h"
#include "manager/ui/WindowAids.h"
#include "manager/widgets/NumberEdit.h"
#include "platform/ui/Edit.h"

namespace {

using namespace mgrtest;

// Key codes sent as the WM_KEYDOWN wParam: the keypad's decimal key and the main keyboard's
// full-stop key.
constexpr UINT kVkDecimal = 0x6E;
constexpr UINT kVkOemPeriod = 0xBE;

class ManagerFaultsTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
};

TEST_F(ManagerFaultsTest, TheKeypadDecimalKeyTypesTheSeparatorInEveryField)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    // The locale is saved here and restored at the end of the case, with a comma as the separator
    // and a minus sign for the whole case.
    const NumberLocale saved = GetNumberLocale();
    SetNumberLocale(NumberLocale{u',', u'-'});
    // One number field and one plain text field, both children of the main frame, so the
    // translation is checked on both kinds.
    CNumberEdit number;
    CEdit address;
    ASSERT_TRUE(number.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 80, 20), &world.Frame(), 901));
    ASSERT_TRUE(address.Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 80, 50), &world.Frame(), 902));
    struct Case {
        const char* name;
        CEdit* field;
        UINT key;
        char16_t typed;
    };
    const Case cases[] = {
        {"keypad key in a number field", &number, kVkDecimal, u','},
        {"full stop key in a number field", &number, kVkOemPeriod, u'.'},
        {"keypad key in a text field", &address, kVkDecimal, u','},
        {"full stop key in a text field", &address, kVkOemPeriod, u'.'},
    };
    // Each case sends a key-down and then a WM_CHAR of '.' through the application's
    // PreTranslateMessage, as a real key press would. Afterwards the character's wParam is read
    // back: after the keypad key '.' becomes ',', and after the full-stop key it stays '.'.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MSG down{};
        down.hwnd = c.field->GetSafeHwnd();
        down.message = WM_KEYDOWN;
        down.wParam = c.key;
        // The key-down goes first: the same WM_CHAR is expected to be rewritten or left alone
        // depending only on which key preceded it.
        world.App().PreTranslateMessage(&down);
        MSG character{};
        character.hwnd = c.field->GetSafeHwnd();
        character.message = WM_CHAR;
        character.wParam = u'.';
        world.App().PreTranslateMessage(&character);
        EXPECT_EQ(static_cast<char16_t>(character.wParam), c.typed);
    }
    number.DestroyWindow();
    address.DestroyWindow();
    SetNumberLocale(saved);
}

// A position typed into the point table with the keypad's decimal key, where
// the user's separator is a comma: the keys go the way a person's go.
TEST_F(ManagerFaultsTest, TheKeypadDecimalKeyTypesTheSeparatorInAGridCell)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    const NumberLocale saved = GetNumberLocale();
    SetNumberLocale(NumberLocale{u',', u'-'});
    const CString path = WriteDataFile(world.Path("keypad.yvekd"));
    {
        ScriptedDialogs dialogs;
        dialogs.ChooseFile({path});
        world.Command(IDM_OPEN_DATA);
    }
    ASSERT_EQ(world.ChildCount(), 1);
    CChildFrame* child = world.Active();
    ShowPane(child, 1);
    CPointTableGrid& grid = child->GetRightpaneFormView()->PointTable().Grid();
    grid.SetFocus();
    // The cursor is on the P column of slot 0's row, the field that is checked below as
    // points[0].p.
    grid.SetCurrentCell(CPointTableGrid::RowOfSlot(0), PointRecord::kP);
    uitest::Pump(10);
    // Sends a press and a release to whichever widget has the focus and then pumps; the ASSERT
    // inside only leaves the lambda.
    auto press = [](int key, Qt::KeyboardModifiers modifiers, const QString& text) {
        QWidget* target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr);
        QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
        QCoreApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &up);
        uitest::Pump(0);
    };
    press(Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    press(Qt::Key_2, Qt::NoModifier, QStringLiteral("2"));
    // Qt::KeypadModifier with the text "." is how the keypad's decimal key arrives, unlike the
    // full-stop key.
    press(Qt::Key_Period, Qt::KeypadModifier, QStringLiteral("."));
    press(Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    press(Qt::Key_Return, Qt::NoModifier, QString());
    const ControllerData* data = child->Document()->DataManager().GetCurrentController();
    ASSERT_NE(data, nullptr);
    // P is stored in hundredths: "12,5" is read as 12.5 and gives 1250; if the comma were refused,
    // "125" would be stored instead.
    EXPECT_EQ(data->points[0].p, 1250) << "12,5 with two decimals, not 125 with the separator refused";
    SetNumberLocale(saved);
    // Queued for a box that the world's teardown may show, answered No.
    world.Boxes().Answer(IDNO);
}

TEST_F(ManagerFaultsTest, NestedBusyCommandsKeepTheWindowBusyUntilTheOutermostEnds)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    CMainFrame& frame = world.Frame();
    // Close counts as greyed only when the system menu exists and its SC_CLOSE entry has
    // MF_GRAYED.
    auto closeGreyed = [&] {
        CMenu* system = frame.GetSystemMenu(FALSE);
        return system && (system->GetMenuState(SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    {
        // Busy scopes nest: the frame stays busy until the last open scope is destroyed, here the
        // outer one.
        CMainFrame::BusyScope outer(frame);
        {
            CMainFrame::BusyScope inner(frame);
        }
        EXPECT_FALSE(frame.IsIdle()) << "the inner command's end leaves the outer one running";
        EXPECT_TRUE(closeGreyed());
        EXPECT_FALSE(world.Enabled(IDM_OPEN_DATA));
        ::SendMessageW(world.FrameHwnd(), WM_CLOSE, 0, 0);
        EXPECT_TRUE(world.FrameAlive()) << "Close is ignored while a command runs";
    }
    // Once the outer scope ends, the frame is idle again, and both Close and Open are re-enabled.
    EXPECT_TRUE(frame.IsIdle());
    EXPECT_FALSE(closeGreyed());
    EXPECT_TRUE(world.Enabled(IDM_OPEN_DATA));
}

TEST_F(ManagerFaultsTest, WindowAidsSetTheFieldsFormattingRectangle)
{
    ManagerWorld world;
    ASSERT_TRUE(world.Start());
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE, CRect(0, 0, 120, 40), &world.Frame(), 903));
    CRect client;
    edit.GetClientRect(&client);
    // An inset of 3 on every side: a client rect of (0,0)-(w,h) gives a formatting rect of
    // (3,3)-(w-3,h-3).
    SetEditFormatRect(edit, 3);
    CRect rect;
    edit.GetRect(&rect);
    EXPECT_EQ(rect, CRect(client.left + 3, client.top + 3, client.right - 3, client.bottom - 3));
    // The adjustment uses a 2-pixel horizontal inset and moves the top down, so the text sits
    // centred in a field taller than one line.
    AdjustEditFormatRect(edit);
    edit.GetRect(&rect);
    EXPECT_EQ(rect.left, client.left + 2);
    EXPECT_EQ(rect.right, client.right - 2);
    EXPECT_GT(rect.top, client.top) << "the text is centred in the taller field";
    EXPECT_LE(rect.bottom, client.bottom);
    // The colours are cached before the cached button face is compared with the system's current
    // value.
    EXPECT_TRUE(CacheSystemColors());
    EXPECT_EQ(CachedButtonFaceColor(), ::GetSysColor(COLOR_BTNFACE));
    EXPECT_NE(CommonBackgroundBrush(), HBRUSH());
    edit.DestroyWindow();
}

}  // namespace

// The dialog keys on the test dialog: Enter presses the default button (or
// the focused push button), Escape cancels, a multi-line edit keeps its
// Enter, Tab and Shift+Tab walk the tab stops in template order and land on
// the checked radio button of a group, arrows move within the group.
#include "platform/ui/tests/TestDialog.h"

#include "tests/support/ScriptedMessageBox.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <vector>

namespace {

using uitest::AllControlsDialog;
using uitest::DialogDriver;

class DialogKeysTest : public ::testing::Test {
protected:
    void TearDown() override { uitest::FlushDeletedWidgets(); }
    uitest::ScopedResources m_resources{u"uitest", "en"};
};

TEST_F(DialogKeysTest, EnterAndEscapeCloseOrStayByWhereTheFocusIs)
{
    struct Row {
        const char* name;
        int focus;             // control focused before the key
        int key;               // Qt key
        INT_PTR result;        // -2: the dialog stays open
        int applyClicks;
    };
    const Row rows[] = {
        {"Enter in a single-line edit presses OK", IDC_NAME, Qt::Key_Return, IDOK, 0},
        {"keypad Enter too", IDC_COUNT, Qt::Key_Enter, IDOK, 0},
        {"Enter on a check box presses OK", IDC_ENABLE, Qt::Key_Return, IDOK, 0},
        {"Enter on another push button presses that one", IDC_APPLY, Qt::Key_Return, -2, 1},
        {"Enter on Cancel cancels", IDCANCEL, Qt::Key_Return, IDCANCEL, 0},
        {"Enter in a multi-line edit with want-return stays", IDC_NOTES, Qt::Key_Return, -2, 0},
        {"Escape in an edit cancels", IDC_NAME, Qt::Key_Escape, IDCANCEL, 0},
        {"Escape in a multi-line edit cancels", IDC_NOTES, Qt::Key_Escape, IDCANCEL, 0},
        {"Escape on a combo box cancels", IDC_MODE, Qt::Key_Escape, IDCANCEL, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AllControlsDialog dlg;
        bool stayed = false;
        CString notes;
        const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
            ::SetFocus(d.Item(row.focus));
            ASSERT_EQ(d.Focus(), row.focus);
            d.Key(row.key);
            stayed = dlg.ContinueModal() != FALSE;
            notes = d.Text(IDC_NOTES);
            if (stayed) d.Click(IDCANCEL);
        });
        EXPECT_EQ(stayed, row.result == -2);
        if (row.result != -2) {
            EXPECT_EQ(result, row.result);
        }
        EXPECT_EQ(dlg.m_applyClicks, row.applyClicks);
        if (row.focus == IDC_NOTES && row.key == Qt::Key_Return) {
            int lines = 1;
            for (int at = notes.Find(u"\r\n"); at >= 0; at = notes.Find(u"\r\n", at + 2)) ++lines;
            EXPECT_EQ(lines, 3) << "Enter did not add a line";
        }
    }
}

TEST_F(DialogKeysTest, EnterIsRefusedLikeOKWhenAValueIsWrong)
{
    ScriptedMessageBox boxes;
    boxes.Answer(IDOK, u"between 0 and 500");
    AllControlsDialog dlg;
    const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
        d.Retype(IDC_COUNT, u"501");
        d.Key(Qt::Key_Return);
        EXPECT_TRUE(dlg.ContinueModal());
        EXPECT_EQ(d.Focus(), IDC_COUNT);
        d.Key(Qt::Key_Escape);
    });
    EXPECT_EQ(result, IDCANCEL);
}

TEST_F(DialogKeysTest, TabWalksTheTabStopsInTemplateOrderAndWrapsAround)
{
    // Statics, the group box, the spin, the header, the progress bar and
    // the scroll bar are no tab stops; of a radio group only the checked
    // button is one.
    const std::vector<int> order = {IDC_NAME,    IDC_COUNT, IDC_RATIO, IDC_PASSWORD, IDC_READONLY,
                                    IDC_NOTES,   IDC_ENABLE, IDC_SLOW, IDC_MODE,     IDC_PORT,
                                    IDC_ADDRESS, IDC_ITEMS, IDC_TREE,  IDC_TABLE,    IDC_TABS,
                                    IDC_DRAWN,   IDC_APPLY, IDOK,      IDCANCEL};
    for (const bool backwards : {false, true}) {
        SCOPED_TRACE(backwards ? "Shift+Tab" : "Tab");
        AllControlsDialog dlg;
        std::vector<int> seen;
        uitest::RunModal(dlg, [&](DialogDriver& d) {
            // The first tab stop has the focus when the dialog comes up.
            seen.push_back(d.Focus());
            for (std::size_t i = 0; i < order.size(); ++i) {
                d.Key(Qt::Key_Tab, backwards ? Qt::ShiftModifier : Qt::NoModifier);
                seen.push_back(d.Focus());
            }
            d.Click(IDCANCEL);
        });
        std::vector<int> expected = {IDC_NAME};
        if (backwards) {
            for (auto it = order.rbegin(); it != order.rend(); ++it) expected.push_back(*it);
        } else {
            expected.insert(expected.end(), order.begin() + 1, order.end());
            expected.push_back(IDC_NAME);
        }
        EXPECT_EQ(seen, expected);
    }
}

TEST_F(DialogKeysTest, ArrowsMoveAndCheckWithinARadioGroup)
{
    AllControlsDialog dlg;
    uitest::RunModal(dlg, [&](DialogDriver& d) {
        ::SetFocus(d.Item(IDC_SLOW));
        d.Key(Qt::Key_Up);
        EXPECT_EQ(d.Focus(), IDC_FAST);
        EXPECT_EQ(d.Check(IDC_FAST), static_cast<UINT>(BST_CHECKED));
        EXPECT_EQ(d.Check(IDC_SLOW), static_cast<UINT>(BST_UNCHECKED));
        // The group wraps: down from the last goes to the first.
        d.Key(Qt::Key_Down);
        EXPECT_EQ(d.Focus(), IDC_SLOW);
        d.Key(Qt::Key_Down);
        EXPECT_EQ(d.Focus(), IDC_FAST);
        d.Click(IDOK);
    });
    EXPECT_EQ(dlg.m_speed, 0);
}

// A dialog whose OK shows a message box, as a dialog does that refuses its
// input ("Enter the file name."); it counts how often OK ran and how deep.
class BoxOnOkDialog : public AllControlsDialog {
public:
    UINT m_boxType = MB_OK;
    bool m_application = false;  // the application's box (no owner given), not the dialog's
    int m_entries = 0;
    int m_depth = 0;
    int m_deepest = 0;
    std::vector<int> m_answers;

protected:
    void OnOK() override
    {
        ++m_entries;
        m_deepest = std::max(m_deepest, ++m_depth);
        m_answers.push_back(m_application ? AfxMessageBox(u"Enter the file name.", m_boxType)
                                          : ::MessageBoxW(GetSafeHwnd(), u"Enter the file name.", u"Test", m_boxType));
        --m_depth;
    }
};

// Works every message box that comes up with onBox (the first) or closes it
// at once (any further one, counted). It looks again on a fresh timer each
// time, so a box that opens while another is being worked is still seen.
class EveryBox {
public:
    explicit EveryBox(std::function<void(QMessageBox*)> onBox) : m_onBox(std::move(onBox)) { Arm(); }
    ~EveryBox() { *m_alive = false; }
    EveryBox(const EveryBox&) = delete;
    EveryBox& operator=(const EveryBox&) = delete;
    int Boxes() const { return static_cast<int>(m_seen.size()); }

private:
    void Arm()
    {
        QTimer::singleShot(10, QApplication::instance(), [this, alive = m_alive] {
            if (!*alive) return;
            Arm();
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible() || m_seen.count(box)) return;
            m_seen.insert(box);
            if (m_seen.size() == 1) {
                m_onBox(box);
            } else {
                box->reject();
            }
        });
    }

    std::function<void(QMessageBox*)> m_onBox;
    std::set<QMessageBox*> m_seen;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// A key press and release as the keyboard sends them to a widget.
void Press(QWidget* target, int qtKey, bool autoRepeat = false)
{
    const QString text = qtKey == Qt::Key_Escape ? QString(QChar(27)) : QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, qtKey, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(target, &press);
    QWidget* after = QApplication::focusWidget();
    QKeyEvent release(QEvent::KeyRelease, qtKey, Qt::NoModifier, text, autoRepeat);
    QCoreApplication::sendEvent(after ? after : target, &release);
}

// Where the keyboard's keys go in the box: its focused button.
QWidget* KeyTarget(QMessageBox* box) { return box->focusWidget() ? box->focusWidget() : box; }

// A key on a message box shown from a dialog's handler belongs to the box:
// Enter presses its default button, Escape its cancel button (a box without
// one stays), and a key that reaches the dialog under the box is dropped, so
// the handler never runs again while its box is up.
TEST_F(DialogKeysTest, KeysOnAMessageBoxFromADialogsHandlerBelongToTheBox)
{
    struct Row {
        const char* name;
        UINT type;
        int key;
        int result;  // 0: the box stays (no cancel button); then Enter closes it
        bool application = false;
    };
    const Row rows[] = {
        {"OK, Enter", MB_OK, Qt::Key_Return, IDOK},
        {"OK, Escape", MB_OK | MB_ICONEXCLAMATION, Qt::Key_Escape, IDOK},
        {"OK Cancel, Enter", MB_OKCANCEL, Qt::Key_Return, IDOK},
        {"OK Cancel, keypad Enter", MB_OKCANCEL, Qt::Key_Enter, IDOK},
        {"OK Cancel second default, Enter", MB_OKCANCEL | MB_DEFBUTTON2, Qt::Key_Return, IDCANCEL},
        {"OK Cancel, Escape", MB_OKCANCEL | MB_ICONQUESTION, Qt::Key_Escape, IDCANCEL},
        {"Yes No, Enter", MB_YESNO | MB_ICONQUESTION, Qt::Key_Return, IDYES},
        {"Yes No second default, Enter", MB_YESNO | MB_DEFBUTTON2, Qt::Key_Return, IDNO},
        {"Yes No, Escape stays", MB_YESNO, Qt::Key_Escape, 0},
        {"Yes No Cancel, Enter", MB_YESNOCANCEL | MB_ICONINFORMATION, Qt::Key_Return, IDYES},
        {"Yes No Cancel, Escape", MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL},
        {"Retry Cancel, Enter", MB_RETRYCANCEL | MB_ICONERROR, Qt::Key_Return, IDRETRY},
        {"Retry Cancel, Escape", MB_RETRYCANCEL, Qt::Key_Escape, IDCANCEL},
        {"Abort Retry Ignore, Enter", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, Qt::Key_Return, IDRETRY},
        {"Abort Retry Ignore, Escape stays", MB_ABORTRETRYIGNORE, Qt::Key_Escape, 0},
        {"Cancel Try Continue second default, Enter", MB_CANCELTRYCONTINUE | MB_DEFBUTTON2, Qt::Key_Return, IDTRYAGAIN},
        {"Cancel Try Continue, Escape", MB_CANCELTRYCONTINUE | MB_DEFBUTTON3, Qt::Key_Escape, IDCANCEL},
        {"application's OK, Enter", MB_OK | MB_ICONEXCLAMATION, Qt::Key_Return, IDOK, true},
        {"application's OK, Escape", MB_OK, Qt::Key_Escape, IDOK, true},
        {"application's Yes No, Escape stays", MB_YESNO | MB_ICONQUESTION, Qt::Key_Escape, 0, true},
        {"application's Yes No Cancel, Escape", MB_YESNOCANCEL, Qt::Key_Escape, IDCANCEL, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BoxOnOkDialog dlg;
        dlg.m_boxType = row.type;
        dlg.m_application = row.application;
        bool stayedUnderKeyToOwner = false;
        bool stayedAfterKey = false;
        bool closedAfterEnter = true;
        auto boxes = std::make_unique<EveryBox>([&](QMessageBox* box) {
            // A key sent to the dialog under the box (the window system had
            // not yet given the box the focus) goes nowhere.
            Press(DialogDriver(dlg.GetSafeHwnd()).Widget(IDC_NAME), Qt::Key_Return, true);
            stayedUnderKeyToOwner = box->isVisible();
            Press(KeyTarget(box), row.key);
            stayedAfterKey = box->isVisible();
            if (stayedAfterKey) {
                Press(KeyTarget(box), Qt::Key_Return);
                closedAfterEnter = !box->isVisible();
                if (box->isVisible()) box->reject();
            }
        });
        const INT_PTR result = uitest::RunModal(dlg, [&](DialogDriver& d) {
            ::SetFocus(d.Item(IDC_NAME));
            d.Key(Qt::Key_Return);
            EXPECT_TRUE(dlg.ContinueModal()) << "the dialog stays after its box";
            d.Click(IDCANCEL);
        });
        const int shown = boxes->Boxes();
        boxes.reset();
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_EQ(shown, 1) << "exactly one box";
        EXPECT_EQ(dlg.m_entries, 1) << "OK ran once";
        EXPECT_EQ(dlg.m_deepest, 1);
        EXPECT_TRUE(stayedUnderKeyToOwner);
        EXPECT_EQ(stayedAfterKey, row.result == 0);
        EXPECT_TRUE(closedAfterEnter);
        ASSERT_EQ(dlg.m_answers.size(), 1u);
        const int expected = row.result != 0 ? row.result : platform::DefaultMessageBoxResult(row.type);
        EXPECT_EQ(dlg.m_answers[0], expected);
    }
}

}  // namespace

// Two online windows on two lines: whatever window the user works in stays
// the active one through Read from the controller, Write to the controller,
// their questions, wait windows and answers (real message boxes, closed by
// Enter and by a click), and the focus comes back to the control that had it,
// so the next edit and its write reach that window's own controller. A window
// the user turns to waits, out of reach, until the status poll of the other
// has ended its cycle.
#include "manager/ui/tests/ManagerTestSupport.h"

#include "manager/core/DataManager.h"
#include "manager/ui/ParameterGrid.h"
#include "manager/ui/RightpaneFormView.h"
#include "platform/ui/StandardDialogs.h"
#include "tests/support/emulator/Emulator.h"

#include <QAbstractButton>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <chrono>

namespace {

using namespace mgrtest;

// Answers the real message boxes as a person does: each with the button
// asked for, pressed by Enter (the box's default button) or by a click.
class PersonAtTheBoxes {
public:
    enum class How { Enter, Click };

    PersonAtTheBoxes()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start();
    }
    ~PersonAtTheBoxes() { m_timer.stop(); }
    PersonAtTheBoxes(const PersonAtTheBoxes&) = delete;
    PersonAtTheBoxes& operator=(const PersonAtTheBoxes&) = delete;

    // The next box is answered with the button whose label holds label.
    void Answer(How how, const QString& label = QStringLiteral("OK")) { m_answers.push_back({how, label}); }
    std::size_t Pending() const { return m_answers.size(); }
    const QStringList& Texts() const { return m_texts; }

private:
    struct Planned {
        How how;
        QString label;
    };

    void Look()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == m_last) return;
        m_last = box;
        m_texts.push_back(box->text());
        if (m_answers.empty()) {
            ADD_FAILURE() << "an unexpected box: " << box->text().toStdString();
            box->reject();
            return;
        }
        const Planned planned = m_answers.front();
        m_answers.erase(m_answers.begin());
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* button : box->buttons())
            if (button->text().remove(u'&').contains(planned.label)) chosen = button;
        if (!chosen) {
            ADD_FAILURE() << "no button " << planned.label.toStdString() << " on " << box->text().toStdString();
            box->reject();
            return;
        }
        if (planned.how == How::Click) {
            QTest::mouseClick(chosen, Qt::LeftButton, Qt::NoModifier, chosen->rect().center());
        } else {
            EXPECT_EQ(box->defaultButton(), chosen) << "Enter presses the default button";
            QWidget* target = QApplication::focusWidget();
            QTest::keyClick(target && box->isAncestorOf(target) ? target : box, Qt::Key_Return);
        }
    }

    QTimer m_timer;
    std::vector<Planned> m_answers;
    QStringList m_texts;
    QPointer<QMessageBox> m_last;
};

class ManagerActiveWindowTest : public ::testing::Test {
protected:
    ManagerActiveWindowTest()
    {
        Prepare(first, "Q05");
        Prepare(second, "Q10");
    }
    void TearDown() override { uitest::FlushDeletedWidgets(); }

    static void Prepare(emu::Emulator& emulator, const char* model)
    {
        emu::ControllerModel& c = emulator.AddController(1, model);
        c.SetControllerName(std::string("KX-") + model);
        c.SetRobot("SA4-L06");
        c.SetParameter(10, 20);
    }

    // The window of a controller, by the controller's name in its data.
    static CChildFrame* WindowOf(ManagerWorld& world, const CString& controller)
    {
        for (CMDIChildWnd* frame : world.Frame().MDIGetChildren()) {
            auto* child = static_cast<CChildFrame*>(frame);
            const ControllerData* data = child->Document()->DataManager().GetCurrentController();
            if (data && data->controller == controller) return child;
        }
        return nullptr;
    }

    // A person's double click in the middle of a window's caption: the
    // pointer comes over it, then the button goes down and up twice. The
    // events go to the window itself, the same offscreen and on a display.
    static void DoubleClickCaption(QMdiSubWindow* sub)
    {
        const QPoint at(sub->width() / 2, sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, sub) / 2);
        const QPointF global = sub->mapToGlobal(QPointF(at));
        auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(at), global, button, buttons, Qt::NoModifier);
            QCoreApplication::sendEvent(sub, &event);
        };
        send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
        send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton);
    }

    emu::Emulator first;
    emu::Emulator second;
};

TEST_F(ManagerActiveWindowTest, ReadWriteAndTheirBoxesLeaveTheUsersWindowActiveAndItsEditGoesToItsController)
{
    // The other window: an online window on the second line, or a data file.
    struct Case {
        const char* other;
        bool online;
    };
    for (const Case& c : {Case{"another online window", true}, Case{"a data file window", false}}) {
        SCOPED_TRACE(c.other);
        first.Controller(1).SetParameter(10, 20);
        ManagerWorld world;
        CChildFrame* theirs = nullptr;
        if (c.online) {
            ASSERT_TRUE(world.StartOnTwoLines(first.ServePty(), second.ServePty()))
                << first.LastError() << second.LastError();
            theirs = WindowOf(world, u"KX-Q10");
        } else {
            ASSERT_NE(world.StartOnline(3, first.ServePty(), u"First"), nullptr) << first.LastError();
            world.App().OpenDataFile(WriteDataFile(world.Path("other.yvekd"), [](ControllerData& d) {
                d.controller = u"KX-Q10";
                d.paramSets[0].K(10) = 20;
            }));
            theirs = world.Active();
        }
        ASSERT_NE(theirs, nullptr);
        world.Frame().MoveWindow(0, 0, 1200, 860);
        CChildFrame* mine = WindowOf(world, u"KX-Q05");
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(mine, theirs);

        // The user works in the first window, maximised, in its parameter table.
        mine->MDIActivate();
        mine->ShowWindow(SW_SHOWMAXIMIZED);
        uitest::Pump(20);
        ASSERT_EQ(world.Active(), mine);
        ShowPane(mine, 3);
        CParameterGrid& grid = mine->GetRightpaneFormView()->Parameter().Grid();
        const int k10 = grid.RowOfIndex(9);
        ASSERT_GT(k10, 0);
        grid.SetFocus();
        grid.SetCurrentCell(k10, CParameterGrid::kValueCol);
        uitest::Pump(20);
        QWidget* gridWidget = platform::ui::WidgetOf(grid.GetSafeHwnd());
        ASSERT_NE(gridWidget, nullptr);
        auto focusInGrid = [&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && (focus == gridWidget || gridWidget->isAncestorOf(focus));
        };
        ASSERT_TRUE(focusInGrid());
        second.ClearLog();

        // From here on the boxes are the program's own, answered as a person does.
        platform::StandardServices realBoxes;
        PersonAtTheBoxes person;
        auto checkStillMine = [&](const char* after) {
            SCOPED_TRACE(after);
            uitest::Pump(100);
            EXPECT_EQ(world.Active(), mine) << "the window the user worked in stays active";
            EXPECT_TRUE(focusInGrid()) << "the focus is back in the parameter table";
        };

        person.Answer(PersonAtTheBoxes::How::Enter);
        world.Command(IDM_READ_CONTROLLER);
        EXPECT_EQ(person.Pending(), 0u);
        checkStillMine("read, its question answered by Enter");

        person.Answer(PersonAtTheBoxes::How::Click);
        person.Answer(PersonAtTheBoxes::How::Enter);
        world.Command(IDM_WRITE_CONTROLLER);
        EXPECT_EQ(person.Pending(), 0u);
        checkStillMine("write, its question clicked and its answer closed by Enter");

        person.Answer(PersonAtTheBoxes::How::Enter);
        person.Answer(PersonAtTheBoxes::How::Click);
        world.Command(IDM_WRITE_CONTROLLER);
        EXPECT_EQ(person.Pending(), 0u);
        checkStillMine("write, its answer closed by a click");

        // The user types the edit where the focus is, and writes again.
        Type(u"40");
        Key(Qt::Key_Return);
        EXPECT_EQ(grid.GetCellText(k10, CParameterGrid::kValueCol), CString(u"40"));
        person.Answer(PersonAtTheBoxes::How::Enter);
        person.Answer(PersonAtTheBoxes::How::Enter);
        world.Command(IDM_WRITE_CONTROLLER);
        EXPECT_EQ(person.Pending(), 0u);
        EXPECT_EQ(first.Controller(1).Parameter(10), 40) << "the edit reached the controller of the user's window";
        checkStillMine("the second write");

        // The other window and its controller are as they were.
        const ControllerData* other = theirs->Document()->DataManager().GetCurrentController();
        ASSERT_NE(other, nullptr);
        EXPECT_EQ(other->paramSets[0].K(10), 20) << "the other window's data";
        EXPECT_EQ(second.Controller(1).Parameter(10), 20) << "the other controller";
        for (const std::string& command : second.ReceivedCommands())
            EXPECT_EQ(command.rfind("@?", 0), 0u) << "the other controller was only asked: " << command;
        world.Quit();
    }
}

// The user turns to the other window while the poll of the first waits for
// a slow answer: until that cycle ends the window turned to takes no click,
// and a double click on its caption (maximise) is passed over; then it is
// the user's.
TEST_F(ManagerActiveWindowTest, AWindowTurnedToWaitsOutOfReachUntilThePollOfTheOtherHasEnded)
{
    ManagerWorld world;
    ASSERT_TRUE(world.StartOnTwoLines(first.ServePty(), second.ServePty())) << first.LastError() << second.LastError();
    world.Frame().MoveWindow(0, 0, 1200, 860);
    CChildFrame* polled = WindowOf(world, u"KX-Q05");
    CChildFrame* next = WindowOf(world, u"KX-Q10");
    ASSERT_TRUE(polled && next);
    polled->MDIActivate();
    uitest::Pump(20);
    ASSERT_EQ(world.Active(), polled);
    auto* sub = qobject_cast<QMdiSubWindow*>(platform::ui::WidgetOf(next->GetSafeHwnd())->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_FALSE(sub->isMaximized());

    // Every status question of the first line is answered late; the switch
    // comes while one is on its way.
    constexpr int kLateMs = 1500;
    first.Script().OnKeyword("IN", emu::Fault::Late(kLateMs));
    first.ClearLog();
    auto askedIn = [&] {
        for (const std::string& line : first.ReceivedCommands())
            if (line.rfind("@?IN", 0) == 0) return true;
        return false;
    };
    ASSERT_TRUE(uitest::WaitUntil(askedIn, 10000)) << "the poll asks the first controller";

    bool looked = false;
    bool enabledMeanwhile = true;
    QTimer::singleShot(300, [&] {
        looked = true;
        enabledMeanwhile = next->IsWindowEnabled() != FALSE;
        DoubleClickCaption(sub);
    });
    const auto start = std::chrono::steady_clock::now();
    next->MDIActivate();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    uitest::Pump(20);
    first.Script().Clear();

    ASSERT_TRUE(looked) << "the switch waited " << waited.count() << " ms for the poll's cycle";
    EXPECT_FALSE(enabledMeanwhile) << "the window turned to takes no click meanwhile";
    EXPECT_FALSE(sub->isMaximized()) << "the double click on its caption was passed over";
    EXPECT_EQ(world.Active(), next);
    EXPECT_TRUE(next->IsWindowEnabled()) << "then it is the user's";

    // Out of that wait a double click on the caption maximises as ever.
    DoubleClickCaption(sub);
    uitest::Pump(20);
    EXPECT_TRUE(sub->isMaximized());
    world.Quit();
}

}  // namespace

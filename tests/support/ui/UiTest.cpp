/*
 * Runs the toolkit-backed dialogs of the UI tests. It owns the one QApplication and platform
 * UserInterface of the run, checks a shown window for clipped text and for controls outside their
 * parent, and sends synthetic mouse and key events to dialog controls. RunModalSteps posts a
 * message to a hidden ScriptWindow before entering the modal run. The script's steps then execute
 * from inside the dialog's own modal loop, one per idle pass, while a timeout timer stands ready
 * to cancel the dialog. UiEnvironment::SetUp must come before any widget is made. DialogDriver
 * actions end with Pump(0), so their effects are delivered before the next check.
 */
#include "tests/support/ui/UiTest.h"

#include "platform/core/Module.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"
#include "platform/core/Thread.h"
#include "platform/core/Time.h"
#include "platform/ui/Button.h"
#include "platform/ui/ComboBox.h"
#include "platform/ui/Edit.h"
#include "platform/ui/StandardDialogs.h"
#include "platform/ui/UserInterface.h"
#include "platform/ui/View.h"
#include "platform/ui/WidgetPeer.h"
#include "tests/support/TestFiles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QComboBox>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace uitest {

namespace {

// Made in SetUp and reset in TearDown only after g_ui, the reverse of the order in which the two
// are made.
std::unique_ptr<QApplication> g_app;
std::unique_ptr<platform::UserInterface> g_ui;

// A private message in the WM_APP range; the helper window re-posts it to itself until the dialog
// shows.
constexpr UINT kRunScript = WM_APP + 0x3F0;
constexpr UINT_PTR kTimeoutTimer = 1;
// Bounds the re-posts in OnRun. Past this count the helper stops trying and leaves the timeout
// timer to cancel whatever dialog exists.
constexpr int kMaxEarlyRuns = 10000;

constexpr UINT_PTR kStepTimer = 2;

// A hidden window whose messages are dispatched by the dialog's modal loop. Its handlers therefore
// run while run() is still blocked inside that loop.
class ScriptWindow final : public CWnd {
public:
    // Asked anew on every run and timer, since the dialog is only created inside run() and its
    // handle is null before then.
    std::function<HWND()> dialog;
    std::vector<std::function<void(DialogDriver&)>> steps;
    // Index of the next step to run; RunModalSteps compares it with steps.size() to find a dialog
    // that closed early.
    std::size_t next = 0;
    // Set once the dialog was seen visible; stays false if the dialog never came up.
    bool ran = false;
    int early = 0;

protected:
    LRESULT OnRun(WPARAM, LPARAM)
    {
        const HWND hwnd = dialog();
        // The dialog may pump messages while it starts: wait until it shows.
        if (!hwnd || !::IsWindowVisible(hwnd)) {
            // Each re-post lets the queue drain once more before the dialog is asked for again.
            if (++early < kMaxEarlyRuns) PostMessage(kRunScript);
            return 0;
        }
        ran = true;
        // The first step runs at once; later ones wait for the step timer.
        RunStep(hwnd);
        return 0;
    }

    // Runs the step at next, then decides what follows. A closed or ended dialog stops the script;
    // remaining steps are scheduled by timer; with none left and the dialog still open, the test
    // fails and the dialog is cancelled. Example with two steps: OnRun runs step 0, the timer runs
    // step 1, then an open dialog is cancelled.
    void RunStep(HWND hwnd)
    {
        if (next < steps.size()) {
            DialogDriver driver(hwnd);
            steps[next++](driver);
        }
        // ContinueModal turns false once EndDialog has been called, so a step that ends the dialog
        // counts as closing it even while the window still exists.
        const bool open = ::IsWindow(hwnd) && CWnd::FromHandle(hwnd) && CWnd::FromHandle(hwnd)->ContinueModal();
        if (!open) return;
        if (next < steps.size()) {
            // A timer comes only once the queue is empty, so the modal loop
            // has been idle (WM_KICKIDLE) before the next step.
            SetTimer(kStepTimer, 1);
            return;
        }
        ADD_FAILURE() << "the script left its dialog open; it is cancelled";
        ::EndDialog(hwnd, IDCANCEL);
    }

    // Handles both timers. The step timer runs the next step; the timeout timer cancels a dialog
    // still open when the time given to RunModalSteps is spent.
    void OnTimer(UINT_PTR id)
    {
        if (id == kStepTimer) {
            // Killed first so each step is run once per schedule; RunStep sets the timer again if
            // more remain.
            KillTimer(kStepTimer);
            const HWND hwnd = dialog();
            if (hwnd && ::IsWindow(hwnd)) RunStep(hwnd);
            return;
        }
        if (id != kTimeoutTimer) return;
        // Killed so the timeout fires only once.
        KillTimer(kTimeoutTimer);
        const HWND hwnd = dialog();
        if (hwnd && ::IsWindow(hwnd)) {
            ADD_FAILURE() << "the modal dialog ran out of time; it is cancelled";
            ::EndDialog(hwnd, IDCANCEL);
        }
    }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(ScriptWindow, CWnd)
    ON_MESSAGE(kRunScript, &ScriptWindow::OnRun)
    ON_WM_TIMER()
END_MESSAGE_MAP()

void SendMouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    // A real press gives the focus to the first widget up the chain that
    // takes it by click; synthetic events do not, so it is done here.
    if (type == QEvent::MouseButtonPress) {
        // The walk stops at the widget's window, so focus never moves to a widget of another
        // top-level window.
        for (QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
            if (w->isEnabled() && (w->focusPolicy() & Qt::ClickFocus)) {
                if (!w->hasFocus()) w->setFocus(Qt::MouseFocusReason);
                break;
            }
        }
    }
    const QPointF local(at);
    const QPointF global(widget->mapToGlobal(at));
    // Press and double click report the left button held; a release reports no button held.
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, local, global, Qt::LeftButton, buttons, Qt::NoModifier);
    // sendEvent delivers synchronously, so the widget has reacted by the time this returns.
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

namespace {
// The screen of QV_TEST_SCREEN, given to the offscreen platform; removed at the end.
std::string ScreenConfigFile()
{
    // The process id in the name keeps concurrent test programs apart; SetUp and TearDown build
    // the same path.
    return (std::filesystem::temp_directory_path() / ("qv-screen-" + std::to_string(::getpid()) + ".json")).string();
}
}  // namespace

void UiEnvironment::SetUp()
{
    // Static because QApplication keeps referring to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "ui-tests";
    static char* argv[] = {name, nullptr};
    // The window tests run a second time on a real display: the lane names
    // its platform here, since each test's own environment pins offscreen.
    if (const char* platformName = std::getenv("QV_TEST_QPA_PLATFORM"); platformName && *platformName) {
        ::setenv("QT_QPA_PLATFORM", platformName, 1);
    }
    // A test program may ask for a screen of its own size ("1280x1024"):
    // offscreen, a screen of that size stands in for the default one.
    if (const char* screen = std::getenv("QV_TEST_SCREEN"); screen && *screen) {
        // The screen is only set up when no platform is named or the plain offscreen one is; a
        // real display is left as it is.
        const char* current = std::getenv("QT_QPA_PLATFORM");
        int width = 0;
        int height = 0;
        // Both numbers must parse: "1280x1024" gives width 1280 and height 1024, while any other
        // form leaves the platform unchanged.
        if ((!current || std::string(current) == "offscreen") && std::sscanf(screen, "%dx%d", &width, &height) == 2) {
            const std::string config = ScreenConfigFile();
            std::FILE* out = std::fopen(config.c_str(), "w");
            // When the file cannot be written, the offscreen platform keeps its default screen.
            if (out) {
                std::fprintf(out, "{ \"screens\": [ { \"name\": \"screen\", \"x\": 0, \"y\": 0, \"width\": %d, "
                                  "\"height\": %d, \"logicalDpiX\": 96, \"logicalDpiY\": 96 } ] }\n", width, height);
                std::fclose(out);
                ::setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
            }
        }
    }
    // Made only after the environment variables are set, since the platform is chosen while the
    // application is built.
    g_app = std::make_unique<QApplication>(argc, argv);
    // The same font files on every run, so pictures of windows are stable.
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
                             "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                             "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"})
        QFontDatabase::addApplicationFont(QString::fromUtf8(path));
    // Applied before any widget exists, so every widget takes this font unless it sets one of its
    // own.
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    g_ui = std::make_unique<platform::UserInterface>();
}

void UiEnvironment::TearDown()
{
    g_ui.reset();
    g_app.reset();
    std::error_code ignored;
    // The error_code form makes a file that was never written (no QV_TEST_SCREEN) no error.
    std::filesystem::remove(ScreenConfigFile(), ignored);
}

namespace {

// Example: "Save && &Exit" becomes "Save \x01 &Exit", then "Save \x01 Exit", then "Save & Exit",
// the text as it is drawn.
QString Plain(QString text)
{
    // A mnemonic's marker takes no room; "&&" shows as one ampersand.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    text.replace(QChar(1), u'&');
    return text;
}

// Builds a line such as "1001 'Name': needs 84 px, has 70"; the id is 0 for a widget with no peer
// handle.
std::string Describe(QWidget* w, const QString& text, int needs, int has, const char* what)
{
    const platform::ui::WidgetPeer* peer = platform::ui::WidgetPeer::FromWidget(w);
    const HWND hwnd = peer ? peer->Handle() : HWND();
    const int id = hwnd ? ::GetDlgCtrlID(hwnd) : 0;
    return std::to_string(id) + " '" + text.toStdString() + "': needs " + std::to_string(needs) + " " + what +
           ", has " + std::to_string(has);
}

}  // namespace

// Gives one description for each visible label, check box, radio button, push button or read-only
// line edit whose text needs more room than it has. Each check allows one pixel of slack. A handle
// with no widget gives the single entry "no window".
std::vector<std::string> ClippedTexts(HWND window)
{
    std::vector<std::string> clipped;
    QWidget* top = platform::ui::WidgetOf(window);
    if (!top) return {"no window"};
    for (QWidget* w : top->findChildren<QWidget*>()) {
        // isVisibleTo(top) counts widgets that would show with top, even before top itself is
        // shown.
        if (!w->isVisibleTo(top)) continue;
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            const QString text = label->text();
            // Labels showing a picture are skipped.
            if (text.isEmpty() || !label->pixmap().isNull()) continue;
            const QRect room = label->contentsRect();
            // A wrapping label is also judged as one line when its plain text has no line break
            // and fits the contents width.
            const bool oneLine = !text.contains(u'\n') && fm.horizontalAdvance(Plain(text)) <= room.width();
            if (label->wordWrap() && oneLine) {
                // A line that fits across is read whole while its glyphs fit
                // in the height (a framed field keeps little room around them).
                const int ink = fm.tightBoundingRect(Plain(text)).height();
                if (ink > room.height() + 1) clipped.push_back(Describe(w, text, ink, room.height(), "px high"));
            } else if (label->wordWrap()) {
                // A label that wraps onto several lines needs the height its text takes at the
                // label's present width.
                const int needs = label->heightForWidth(label->width());
                // One pixel of rounding is no cut text.
                if (needs > label->height() + 1) clipped.push_back(Describe(w, text, needs, label->height(), "px high"));
            } else {
                int needs = 0;
                // A label that does not wrap needs the width of its widest line.
                for (const QString& line : text.split(u'\n')) needs = std::max(needs, fm.horizontalAdvance(Plain(line)));
                if (needs > room.width() + 1) clipped.push_back(Describe(w, text, needs, room.width(), "px"));
            }
        } else if (auto* check = qobject_cast<QCheckBox*>(w); check || qobject_cast<QRadioButton*>(w)) {
            auto* button = static_cast<QAbstractButton*>(w);
            if (button->text().isEmpty()) continue;
            // The size hint covers the check mark or dot as well as the text.
            const int needs = button->sizeHint().width();
            if (needs > button->width() + 1) clipped.push_back(Describe(w, button->text(), needs, button->width(), "px"));
        } else if (auto* push = qobject_cast<QPushButton*>(w)) {
            const QString text = Plain(push->text());
            if (text.isEmpty()) continue;
            // The text and its icon beside it, inside the button's frame.
            const int icon = push->icon().isNull() ? 0 : push->iconSize().width() + 4;
            const int frame = 2 * push->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, push);
            // Example: text 60 px wide, a 16 px icon and a frame width of 1 give needs = 60 + 20 +
            // 2 + 2 = 84.
            const int needs = fm.horizontalAdvance(text) + icon + frame + 2;
            if (needs > push->width() + 1) clipped.push_back(Describe(w, push->text(), needs, push->width(), "px"));
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            // Only read-only fields that hold text are checked; the text plus 6 px of margin must
            // fit across the field.
            if (!edit->isReadOnly() || edit->text().isEmpty()) continue;
            const int needs = fm.horizontalAdvance(edit->text()) + 6;
            if (needs > edit->width() + 1) clipped.push_back(Describe(w, edit->text(), needs, edit->width(), "px"));
        }
    }
    return clipped;
}

namespace {

// Each shown control of window (and of the pages and panels inside it) lies
// inside its parent's client area; the contents of a view that scrolls may
// reach past it in the direction its bar is shown.
void CollectOutside(HWND parent, std::vector<std::string>& faults)
{
    // Walks the shown children of parent and records each one that reaches past the client area.
    // It recurses into children that hold controls of their own.
    RECT client{};
    ::GetClientRect(parent, &client);
    const auto* scrolling = dynamic_cast<const CScrollView*>(CWnd::FromHandle(parent));
    // Each axis with a shown scroll bar is exempt from the check along that axis.
    const bool acrossScrolls = scrolling && scrolling->IsBarShown(SB_HORZ);
    const bool downScrolls = scrolling && scrolling->IsBarShown(SB_VERT);
    for (HWND child = ::GetWindow(parent, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
        if (!::IsWindowVisible(child)) continue;
        RECT r{};
        ::GetWindowRect(child, &r);
        // The child's corners in the parent's client coordinates.
        POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
        ::ScreenToClient(parent, &corners[0]);
        ::ScreenToClient(parent, &corners[1]);
        // A pixel of rounding at an edge is no control cut off.
        const bool insideAcross = acrossScrolls || (corners[0].x >= client.left - 1 && corners[1].x <= client.right + 1);
        const bool insideDown = downScrolls || (corners[0].y >= client.top - 1 && corners[1].y <= client.bottom + 1);
        if (!insideAcross || !insideDown) {
            CString text;
            CWnd::FromHandle(child)->GetWindowText(text);
            faults.push_back("control " + std::to_string(::GetDlgCtrlID(child)) + " '" + text.ToUtf8() + "' at (" +
                             std::to_string(corners[0].x) + ", " + std::to_string(corners[0].y) + ")-(" +
                             std::to_string(corners[1].x) + ", " + std::to_string(corners[1].y) +
                             ") lies outside its window (" + std::to_string(client.right) + " x " +
                             std::to_string(client.bottom) + ")");
        }
        // The controls of a page or panel inside the window.
        if (::GetWindow(child, GW_CHILD) && (::GetWindowLongPtrW(child, GWL_STYLE) & WS_CHILD)) {
            // Only children with the WS_CHILD style are entered, so the check stays within the
            // window.
            CollectOutside(child, faults);
        }
    }
}

}  // namespace

// Clipped texts first, then controls outside their window, then a missing caption text.
std::vector<std::string> LayoutFaults(HWND window)
{
    std::vector<std::string> faults = ClippedTexts(window);
    CollectOutside(window, faults);
    // A window with a caption bar names itself there.
    const LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
    // WS_CAPTION is two style bits, so both must be set for a caption bar.
    if (!(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION) {
        CString title;
        CWnd::FromHandle(window)->GetWindowText(title);
        title.Trim();
        if (title.IsEmpty()) faults.push_back("the window has no title");
    }
    return faults;
}

void ExpectReadable(HWND window, const std::string& name)
{
    // Pending layout and painting are delivered before the window is measured.
    Pump(0);
    for (const std::string& fault : LayoutFaults(window)) ADD_FAILURE() << name << ": " << fault;
}

HWND DialogDriver::Item(int id) const
{
    // A missing control fails the test but still returns null; each caller then does nothing with
    // it.
    const HWND hwnd = ::GetDlgItem(m_dialog, id);
    if (!hwnd) ADD_FAILURE() << "the dialog has no control " << id;
    return hwnd;
}

QWidget* DialogDriver::Widget(HWND hwnd) const { return hwnd ? platform::ui::WidgetOf(hwnd) : nullptr; }

// Presses and releases the left button at the middle of the control, as a person clicking it
// would.
void DialogDriver::Click(int id)
{
    const HWND hwnd = Item(id);
    QWidget* widget = Widget(hwnd);
    if (!widget) return;
    if (!::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd)) {
        ADD_FAILURE() << "control " << id << " cannot be clicked: it is hidden or disabled";
        return;
    }
    const QPoint middle = widget->rect().center();
    SendMouse(widget, QEvent::MouseButtonPress, middle);
    // The release is sent only while the handle still names a window, since the press may have
    // closed it.
    if (::IsWindow(hwnd)) SendMouse(widget, QEvent::MouseButtonRelease, middle);
    Pump(0);
}

// Sets the focus to the control, then sends each character to whichever widget took the focus,
// such as the editor inside a combo box.
void DialogDriver::Type(int id, std::u16string_view text)
{
    const HWND hwnd = Item(id);
    if (!hwnd) return;
    ::SetFocus(hwnd);
    QWidget* target = QApplication::focusWidget();
    if (!target) target = Widget(hwnd);
    for (char16_t c : text) {
        if (!target) return;
        const QString s(QChar{c});
        int key = QChar(c).toUpper().unicode();
        // Lowercase letters map to Key_A to Key_Z; any other character uses the code of its
        // uppercase form as the key.
        if (c >= u'a' && c <= u'z') key = Qt::Key_A + (c - u'a');
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, s);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, s);
        QCoreApplication::sendEvent(target, &press);
        QCoreApplication::sendEvent(target, &release);
    }
    Pump(0);
}

namespace {

// The widget under a point of a control's client area (a tab of a tab bar,
// the viewport of a list), with the point in its coordinates.
QWidget* WidgetAt(const DialogDriver& d, int id, POINT point, QPoint& at)
{
    const HWND hwnd = d.Item(id);
    QWidget* widget = d.Widget(hwnd);
    if (!widget) return nullptr;
    if (!::IsWindowVisible(hwnd) || !::IsWindowEnabled(hwnd)) {
        ADD_FAILURE() << "control " << id << " cannot be clicked: it is hidden or disabled";
        return nullptr;
    }
    at = QPoint(point.x, point.y);
    // childAt finds the deepest child under the point, and the point is mapped into that child's
    // coordinates.
    QWidget* target = widget->childAt(at);
    if (!target) return widget;
    at = target->mapFrom(widget, at);
    return target;
}

}  // namespace

void DialogDriver::ClickAt(int id, POINT point)
{
    QPoint at;
    // QPointer becomes null if the press deletes the target, so the release is then skipped.
    QPointer<QWidget> target = WidgetAt(*this, id, point, at);
    if (!target) return;
    SendMouse(target, QEvent::MouseButtonPress, at);
    if (target) SendMouse(target, QEvent::MouseButtonRelease, at);
    Pump(0);
}

void DialogDriver::DoubleClickAt(int id, POINT point)
{
    QPoint at;
    QPointer<QWidget> target = WidgetAt(*this, id, point, at);
    if (!target) return;
    // As the toolkit delivers one: press, release, double click, release.
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease,
                                    QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        if (target) SendMouse(target, type, at);
    }
    Pump(0);
}

// Selects the whole text, erases it with Backspace, then types the new text.
void DialogDriver::Retype(int id, std::u16string_view text)
{
    const HWND hwnd = Item(id);
    if (!hwnd) return;
    ::SetFocus(hwnd);
    char16_t className[32] = {};
    ::GetClassNameW(hwnd, className, 32);
    if (std::u16string_view(className) == u"ComboBox") {
        ::SendMessageW(hwnd, CB_SETEDITSEL, 0, MAKELPARAM(0, 0xFFFF));
    } else {
        ::SendMessageW(hwnd, EM_SETSEL, 0, -1);
    }
    // A person clears the selection first, so an empty text empties it.
    Key(Qt::Key_Backspace);
    Type(id, text);
}

void DialogDriver::Key(int qtKey, Qt::KeyboardModifiers modifiers)
{
    // Keys go to the focus of the dialog's window, even while the window
    // system has not yet made that window the active one.
    QWidget* dialogWidget = Widget(m_dialog);
    QWidget* target = QApplication::focusWidget();
    // When the focused widget belongs to another window, the focus widget of the dialog's own
    // window is used.
    if (dialogWidget && (!target || target->window() != dialogWidget->window())) {
        target = dialogWidget->window()->focusWidget();
    }
    if (!target) target = dialogWidget;
    if (!target) return;
    QString text;
    if (qtKey == Qt::Key_Return || qtKey == Qt::Key_Enter) text = QStringLiteral("\r");
    if (qtKey == Qt::Key_Escape) text = QString(QChar(27));
    if (qtKey == Qt::Key_Tab) text = QStringLiteral("\t");
    if (qtKey == Qt::Key_Space) text = QStringLiteral(" ");
    // Ctrl with a letter types its control character, as the keyboard does.
    if ((modifiers & Qt::ControlModifier) && qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) {
        // Example: Ctrl+C gives Key_C - Key_A + 1 = 3.
        text = QString(QChar(static_cast<char16_t>(qtKey - Qt::Key_A + 1)));
    }
    QKeyEvent press(QEvent::KeyPress, qtKey, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    // The release goes to the focus after the press, since the press (Tab, for one) may move it.
    QWidget* after = QApplication::focusWidget();
    QKeyEvent release(QEvent::KeyRelease, qtKey, modifiers, text);
    QCoreApplication::sendEvent(after ? after : target, &release);
    Pump(0);
}

void DialogDriver::ChooseComboEntry(int id, int index)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(id));
    if (!combo || index < 0 || index >= combo->count()) {
        ADD_FAILURE() << "combo box " << id << " has no entry " << index;
        return;
    }
    combo->setCurrentIndex(index);
    // setCurrentIndex alone does not emit activated, which only a user's choice sends; emitting it
    // runs the handlers that a real choice would.
    emit combo->activated(index);
    Pump(0);
}

void DialogDriver::ChooseComboEntry(int id, std::u16string_view text)
{
    auto* combo = qobject_cast<QComboBox*>(Widget(id));
    // findText matches the whole text exactly and with case by default.
    const int index = combo ? combo->findText(QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()))) : -1;
    if (index < 0) {
        ADD_FAILURE() << "combo box " << id << " has no such entry";
        return;
    }
    ChooseComboEntry(id, index);
}

CString DialogDriver::Text(int id) const
{
    CString text;
    // The text is empty when the control does not exist.
    if (CWnd* wnd = CWnd::FromHandle(Item(id))) wnd->GetWindowText(text);
    return text;
}

UINT DialogDriver::Check(int id) const { return static_cast<UINT>(::SendMessageW(Item(id), BM_GETCHECK, 0, 0)); }
bool DialogDriver::Enabled(int id) const { return ::IsWindowEnabled(Item(id)) != FALSE; }
bool DialogDriver::Visible(int id) const { return ::IsWindowVisible(Item(id)) != FALSE; }
// CB_ERR (-1) when nothing is selected.
int DialogDriver::ComboSelection(int id) const { return static_cast<int>(::SendMessageW(Item(id), CB_GETCURSEL, 0, 0)); }

int DialogDriver::Focus() const
{
    const HWND focus = ::GetFocus();
    // The id of whatever window has the focus, and 0 when none does.
    return focus ? ::GetDlgCtrlID(focus) : 0;
}

// Saves a PNG picture of the dialog, creating its folder first. The folder's errors are ignored,
// so only the save decides the result.
bool DialogDriver::Grab(const std::string& path) const
{
    QWidget* widget = Widget(m_dialog);
    if (!widget) return false;
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return widget->grab().save(QString::fromStdString(path), "PNG");
}

// Composes the visible windows into one picture at their screen positions over a dark background.
// It returns false when none of them is visible.
bool GrabWindows(const std::vector<HWND>& windows, const std::string& path)
{
    std::vector<std::pair<QRect, QWidget*>> parts;
    QRect all;
    for (HWND hwnd : windows) {
        QWidget* widget = ::IsWindow(hwnd) ? platform::ui::WidgetOf(hwnd) : nullptr;
        if (!widget || !widget->isVisible()) continue;
        const QRect rect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
        parts.emplace_back(rect, widget);
        all = all.united(rect);
    }
    if (parts.empty()) return false;
    QPixmap picture(all.size());
    picture.fill(QColor(0x40, 0x40, 0x48));
    {
        QPainter painter(&picture);
        // Each window is drawn offset by the top-left of the union of all of them.
        for (const auto& [rect, widget] : parts) painter.drawPixmap(rect.topLeft() - all.topLeft(), widget->grab());
    }
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    return picture.save(QString::fromStdString(path), "PNG");
}

void Pump(int milliseconds)
{
    // Runs at least once even for 0 ms. The signed difference still works when the tick count
    // wraps: end - now stays positive until end is reached.
    const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
    do {
        platform::PumpPendingMessages();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

bool WaitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    const DWORD start = GetTickCount();
    // The condition is checked once more at the timeout, so a last-moment success still counts.
    // Only the platform's pending messages are pumped here.
    while (!condition()) {
        if (GetTickCount() - start > static_cast<DWORD>(timeoutMs)) return condition();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        platform::PumpPendingMessages();
    }
    return true;
}

// Widgets deleted later (deleteLater) are destroyed now.
void FlushDeletedWidgets() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

INT_PTR RunModal(const std::function<INT_PTR()>& run, const std::function<HWND()>& dialogHwnd,
                 const std::function<void(DialogDriver&)>& script, int timeoutMs)
{
    return RunModalSteps(run, dialogHwnd, {script}, timeoutMs);
}

INT_PTR RunModalSteps(const std::function<INT_PTR()>& run, const std::function<HWND()>& dialogHwnd,
                      std::vector<std::function<void(DialogDriver&)>> steps, int timeoutMs)
{
    ScriptWindow helper;
    helper.dialog = dialogHwnd;
    helper.steps = std::move(steps);
    // A hidden window with an empty rectangle and no parent.
    if (!helper.CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPED, RECT{}, nullptr, 0)) {
        ADD_FAILURE() << "no helper window";
        return -1;
    }
    // Posted before run(), so the message waits in the queue until the dialog's modal loop picks
    // it up.
    helper.PostMessage(kRunScript);
    // The timeout counts from before run(), so the dialog's start-up is part of it.
    helper.SetTimer(kTimeoutTimer, static_cast<UINT>(timeoutMs));
    const INT_PTR result = run();
    if (!helper.ran) ADD_FAILURE() << "the dialog never came up";
    if (helper.ran && helper.next < helper.steps.size()) ADD_FAILURE() << "the dialog closed before the script's end";
    helper.DestroyWindow();
    return result;
}

std::string ArtifactFolder(const std::string& area)
{
    // By default "<program folder>/../artifacts/<area>": a program in /b/bin gives
    // /b/artifacts/<area>.
    const std::filesystem::path program = platform::GetProgramPath().ToUtf8();
    // The run on a real display keeps its pictures apart from the offscreen ones.
    const char* root = std::getenv("QV_ARTIFACTS_FOLDER");
    const std::filesystem::path base = root && *root ? std::filesystem::path(root)
                                                     : program.parent_path().parent_path() / "artifacts";
    const std::filesystem::path folder = base / area;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    return folder.string();
}

// Runs action with real message boxes. A timer polls for each new box, records its title, text,
// frame and font, saves a picture, then presses its default button (or accepts it). It returns the
// boxes in the order they appeared.
std::vector<RealBox> WithRealMessageBoxes(const std::function<void()>& action, const std::string& pictureStem)
{
    std::vector<RealBox> boxes;
    platform::IStandardDialogService* const dialogs = platform::GetStandardDialogService();
    platform::StandardServices realBoxes;
    // Only the boxes are real: the standard dialogs stay with whoever answered them.
    platform::SetStandardDialogService(dialogs);
    QTimer look;
    look.setInterval(20);
    QPointer<QMessageBox> last;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // last keeps a box from being recorded twice; a box under 50 px wide is taken as not yet
        // laid out.
        if (!shown || shown == last || !shown->isVisible() || shown->width() < 50) return;
        last = shown;
        // Laid out and painted before it is taken.
        Pump(100);
        boxes.push_back(RealBox{shown->windowTitle(), shown->text(), shown->frameGeometry(), shown->font()});
        // Pictures are numbered in order: stem-1.png, stem-2.png and so on.
        const QString file = QString::fromStdString(pictureStem + "-" + std::to_string(boxes.size()) + ".png");
        // On a real display the whole screen is taken, so the window frame shows as well.
        if (platform::ui::OnRealDisplay()) shown->screen()->grabWindow(0).save(file);
        else shown->grab().save(file);
        if (QPushButton* button = shown->defaultButton()) button->click();
        else shown->accept();
    });
    look.start();
    action();
    // Lets the last box's closing events be delivered before returning.
    Pump(50);
    return boxes;
}

}  // namespace uitest

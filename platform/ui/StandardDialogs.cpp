/*
 * Shows the platform's message boxes, file and colour dialogs and popup menus with Qt widgets.
 * StandardServices installs a message-box service and a dialog service into process-wide slots,
 * and its destructor restores the earlier ones. The free functions ShowFileDialog, ShowColorDialog
 * and ShowPopupMenu read the dialog slot. They return an empty or cancelled result when the slot
 * is empty or the service throws. Each service call goes through OnUiThread, which runs the work
 * at once on the user-interface thread and otherwise blocks the caller until that thread has run
 * it. Each dialog's modal loop runs while a NativeLoopScope is alive.
 */
#include "platform/ui/StandardDialogs.h"

#include "platform/core/MessageBox.h"
#include "platform/core/MessageDispatcher.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/FileDialog.h"
#include "platform/ui/FileDialogFolders.h"
#include "platform/ui/Menu.h"
#include "platform/ui/WidgetPeer.h"

#include <QApplication>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QMenu>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSpacerItem>

#include <atomic>
#include <functional>
#include <map>
#include <vector>

namespace platform {

namespace {

// The installed dialog service, or null; it is exchanged and loaded atomically, so setting and
// reading it need no lock.
std::atomic<IStandardDialogService*> g_service{nullptr};

// Runs f on the user-interface thread and waits for it; the thread pumps
// Qt's events in its waits, so the call gets through.
template <class R>
R OnUiThread(std::function<R()> f)
{
    // Runs inline on the user-interface thread, or when there is no application object to queue
    // to, because a blocking queued call to one's own thread cannot complete.
    if (ui::OnUiThread() || !qApp) return f();
    // R must be default-constructible. Capturing result and f by reference is valid because
    // BlockingQueuedConnection returns only after the lambda has run.
    R result{};
    QMetaObject::invokeMethod(
        qApp, [&] { result = f(); }, Qt::BlockingQueuedConnection);
    return result;
}

// The dialog's parent is the top-level window of the widget behind owner, or else the
// application's active window, which may be null and then gives a parentless dialog.
QWidget* OwnerWidget(HWND owner)
{
    if (QWidget* w = ui::WidgetOf(owner)) return w->window();
    return QApplication::activeWindow();
}

// True when the chosen resource language is Japanese; ButtonLabel uses it to pick the label
// column.
bool Japanese() { return ChooseResourceLanguage() == CString(u"ja"); }

// What a title bar takes besides the title: the window icon, the minimise,
// maximise and close buttons and the margins between them, with room to spare.
constexpr int kTitleBarDecorationWidth = 170;

// Shows a modal box painted at once and centred on its owner's frame (on the
// screen without one), before its loop runs: the toolkit centres it on the
// size it had before its text was laid out, and a window manager may show
// it before it is painted.
void ShowCentredOnOwner(QDialog& box, HWND owner)
{
    // Modality is set before show, so the box blocks input to the other windows from its first
    // frame.
    box.setWindowModality(Qt::ApplicationModal);
    box.show();
    // Waiting until the box is on screen means the frame geometry read below includes the
    // decorations and the laid-out text.
    ui::WaitUntilOnScreen(&box);
    QWidget* ownerWidget = ui::WidgetOf(owner);
    if (ownerWidget) ownerWidget = ownerWidget->window();
    // A hidden or minimised owner gives no useful centre, so the screen area around the box is
    // used instead.
    const QRect around = ownerWidget && ownerWidget->isVisible() && !ownerWidget->isMinimized()
                             ? ownerWidget->frameGeometry()
                             : ui::ScreenAreaFor(box.frameGeometry());
    const QRect frame = box.frameGeometry();
    // Subtracting (width-1)/2 puts the frame's own centre on the target's centre; for example, a
    // 301-pixel-wide frame is moved 150 pixels left of the centre point.
    box.move(around.center() - QPoint((frame.width() - 1) / 2, (frame.height() - 1) / 2));
    // Called after the move, so any correction applies to the final position.
    ui::KeepOnScreen(&box);
}

// Widens a message box so that a window manager's title bar shows its whole
// title beside the bar's icon and buttons (the toolkit leaves room for far
// fewer), however short the text: a box is never narrower than its title.
void KeepTitleWhole(QMessageBox& box)
{
    // The title width is measured with a bold copy of the box font.
    QFont titleFont = box.font();
    titleFont.setBold(true);
    // For example, a title 230 pixels wide in bold needs 400 pixels.
    const int needed = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarDecorationWidth;
    // A zero-height spacer in a new row across all current columns raises the layout's minimum
    // width without adding visible content. A box whose layout is not a grid gets nothing.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

// A button id with its English and Japanese labels; '&' marks the mnemonic letter.
struct ButtonText {
    int id;
    const char16_t* en;
    const char16_t* ja;
};

constexpr ButtonText kButtonTexts[] = {
    {IDOK, u"OK", u"OK"},           {IDCANCEL, u"Cancel", u"キャンセル"},  {IDABORT, u"&Abort", u"中止(&A)"},
    {IDRETRY, u"&Retry", u"再試行(&R)"}, {IDIGNORE, u"&Ignore", u"無視(&I)"}, {IDYES, u"&Yes", u"はい(&Y)"},
    {IDNO, u"&No", u"いいえ(&N)"},       {IDTRYAGAIN, u"&Try Again", u"再実行(&T)"},
    {IDCONTINUE, u"&Continue", u"続行(&C)"},
};

QString ButtonLabel(int id)
{
    const bool ja = Japanese();
    for (const ButtonText& t : kButtonTexts)
        if (t.id == id) return QString::fromUtf16(ja ? t.ja : t.en);
    // An id not in the table shows its number as the label.
    return QString::number(id);
}

class QtMessageBoxService final : public IMessageBoxService {
public:
    // Callable from any thread; the box is built and run on the user-interface thread.
    int Show(const MessageBoxRequest& request) override
    {
        return OnUiThread<int>([&request] { return ShowHere(request); });
    }

private:
    static int ShowHere(const MessageBoxRequest& request)
    {
        // One row of button ids for each MB_TYPEMASK value from MB_OK (0) to MB_CANCELTRYCONTINUE
        // (6); a zero ends a row early.
        static constexpr int kButtons[][3] = {
            {IDOK, 0, 0},         {IDOK, IDCANCEL, 0},   {IDABORT, IDRETRY, IDIGNORE}, {IDYES, IDNO, IDCANCEL},
            {IDYES, IDNO, 0},     {IDRETRY, IDCANCEL, 0}, {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
        };
        const UINT kind = request.type & MB_TYPEMASK;
        // A type outside the table falls back to a single OK button; for example, type 7 shows
        // only OK.
        const int* ids = kButtons[kind < std::size(kButtons) ? kind : 0];
        QMessageBox box(OwnerWidget(request.owner));
        box.setWindowTitle(ui::ToQString(request.caption));
        box.setText(ui::ToQString(request.text));
        // Only the four standard icon values are mapped; any other icon bits show no icon.
        switch (request.type & MB_ICONMASK) {
        case MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
        case MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
        case MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
        case MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }
        KeepTitleWhole(box);
        std::map<QAbstractButton*, int> results;
        std::vector<QPushButton*> order;
        QPushButton* escape = nullptr;
        for (int i = 0; i < 3 && ids[i]; ++i) {
            // Only Cancel gets the reject role; every other button is an action, so the result is
            // read through clickedButton and the results map rather than a standard-button code.
            const QMessageBox::ButtonRole role = ids[i] == IDCANCEL ? QMessageBox::RejectRole : QMessageBox::ActionRole;
            QPushButton* button = box.addButton(ButtonLabel(ids[i]), role);
            results[button] = ids[i];
            order.push_back(button);
            if (ids[i] == IDCANCEL) escape = button;
        }
        // A box with one button closes with it; without Cancel, Escape does nothing.
        if (order.size() == 1) escape = order.front();
        // Bits 8 to 11 give the default button's index, so MB_DEFBUTTON2 (0x100) becomes 1. An
        // index past the last button falls back to the first.
        const std::size_t defaultIndex = (request.type & MB_DEFMASK) >> 8;
        box.setDefaultButton(order[defaultIndex < order.size() ? defaultIndex : 0]);
        box.setEscapeButton(escape);
        // The window the user worked in is the active one again when the box
        // goes, whichever window the window manager would choose.
        const QPointer<QWidget> wasActive = QApplication::activeWindow();
        // Kept alive across showing the box and its modal loop.
        NativeLoopScope nativeLoop;
        ShowCentredOnOwner(box, request.owner);
        box.exec();
        box.hide();
        // Skipped when the earlier window has been destroyed (the QPointer is then null), is the
        // box itself, is hidden, does not accept input, or is already active.
        if (wasActive && wasActive != &box && wasActive->isVisible() && ui::AcceptsInput(wasActive) &&
            QApplication::activeWindow() != wasActive)
            wasActive->activateWindow();
        // A click returns that button's id. Closing the box any other way returns the escape
        // button's id, or the type's default result when there is no escape button.
        const auto it = results.find(box.clickedButton());
        if (it != results.end()) return it->second;
        return escape ? results[escape] : DefaultMessageBoxResult(request.type);
    }
};

// Turns a (description, ';'-separated patterns) pair into one Qt name filter of the form
// "description (patterns)".
QString QtFilter(const std::pair<CString, CString>& filter)
{
    QString patterns = ui::ToQString(filter.second);
    // For example, "*.txt;*.log" becomes "*.txt *.log".
    patterns.replace(u';', u' ');
    patterns = patterns.simplified();
    QString description = ui::ToQString(filter.first).trimmed();
    // Descriptions often show their patterns already ("Text (*.txt)"):
    // the toolkit's list would show them twice.
    if (description.endsWith(u')')) {
        const qsizetype open = description.lastIndexOf(u'(');
        if (open >= 0) {
            // Takes the text between the last '(' and the final ')'. "Text (*.txt)" gives "*.txt",
            // which equals the patterns, so the result is "Text (*.txt)" rather than "Text (*.txt)
            // (*.txt)".
            QString shown = description.mid(open + 1, description.size() - open - 2);
            shown.replace(u';', u' ');
            shown.replace(u',', u' ');
            // A parenthesised part that differs from the patterns, such as "Logs (old)", is kept.
            if (shown.simplified() == patterns) description = description.left(open).trimmed();
        }
    }
    return description + QStringLiteral(" (") + patterns + u')';
}

class QtStandardDialogService final : public IStandardDialogService {
public:
    // Each entry point blocks its caller until the dialog or menu closes.
    FileDialogResult ShowFileDialog(const FileDialogRequest& request) override
    {
        return OnUiThread<FileDialogResult>([&request] { return FileHere(request); });
    }

    ColorDialogResult ShowColorDialog(const ColorDialogRequest& request) override
    {
        return OnUiThread<ColorDialogResult>([&request] { return ColorHere(request); });
    }

    UINT ShowPopupMenu(const PopupMenuRequest& request) override
    {
        return OnUiThread<UINT>([&request] { return MenuHere(request); });
    }

private:
    static FileDialogResult FileHere(const FileDialogRequest& request)
    {
        FileDialogResult result;
        QFileDialog dialog(OwnerWidget(request.owner));
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (request.open) {
            dialog.setFileMode((request.flags & OFN_ALLOWMULTISELECT) ? QFileDialog::ExistingFiles
                                                                     : QFileDialog::ExistingFile);
        } else {
            dialog.setFileMode(QFileDialog::AnyFile);
            // The dialog asks before overwriting only when the request has OFN_OVERWRITEPROMPT.
            dialog.setOption(QFileDialog::DontConfirmOverwrite, !(request.flags & OFN_OVERWRITEPROMPT));
        }
        if (!request.title.IsEmpty()) dialog.setWindowTitle(ui::ToQString(request.title));
        QStringList filters;
        for (const auto& f : request.filters) filters << QtFilter(f);
        if (!filters.isEmpty()) {
            dialog.setNameFilters(filters);
            // filterIndex is 1-based, as in the request. It is clamped: 0 selects the first
            // filter, and 9 with three filters selects the third.
            const int index = std::clamp(request.filterIndex, 1, static_cast<int>(filters.size())) - 1;
            dialog.selectNameFilter(filters[index]);
        }
        if (!request.defaultExtension.IsEmpty()) dialog.setDefaultSuffix(ui::ToQString(request.defaultExtension));
        QString folder = ui::ToQString(request.initialFolder);
        // Backslashes become '/' for the toolkit; the chosen paths are turned back with
        // toNativeSeparators.
        folder.replace(u'\\', u'/');
        if (!folder.isEmpty()) dialog.setDirectory(folder);
        QString name = ui::ToQString(request.fileName);
        name.replace(u'\\', u'/');
        if (!name.isEmpty()) dialog.selectFile(name);
        NativeLoopScope nativeLoop;
        // A cancelled dialog returns ok false and no paths.
        if (dialog.exec() != QDialog::Accepted) return result;
        result.ok = true;
        for (const QString& path : dialog.selectedFiles()) result.paths.push_back(ui::ToCString(QDir::toNativeSeparators(path)));
        // Converted back to 1-based. A selected filter that is not in the list gives 0, and then
        // the requested index is kept.
        result.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
        if (result.filterIndex <= 0) result.filterIndex = request.filterIndex;
        return result;
    }

    static ColorDialogResult ColorHere(const ColorDialogRequest& request)
    {
        ColorDialogResult result;
        // The 16 custom colours are process-wide toolkit state: they are loaded from the request
        // before the dialog runs and read back after it.
        for (int i = 0; i < 16; ++i) QColorDialog::setCustomColor(i, ui::ToQColor(request.customColors[i]));
        QColorDialog dialog(ui::ToQColor(request.initial), OwnerWidget(request.owner));
        dialog.setOption(QColorDialog::DontUseNativeDialog, true);
        NativeLoopScope nativeLoop;
        const bool ok = dialog.exec() == QDialog::Accepted;
        // Read back even on cancel, so custom colours edited in a cancelled dialog still reach the
        // caller.
        for (int i = 0; i < 16; ++i) result.customColors[i] = ui::ToColorRef(QColorDialog::customColor(i));
        if (!ok) return result;
        result.ok = true;
        result.color = ui::ToColorRef(dialog.selectedColor());
        return result;
    }

    // Mirrors a menu handle's items into menu recursively. Submenus deeper than 16 levels are
    // added but left empty.
    static void Fill(QMenu& menu, HMENU handle, int depth)
    {
        for (const PopupMenuItem& item : MenuItemsOf(handle)) {
            if (item.flags & MF_SEPARATOR) {
                menu.addSeparator();
                continue;
            }
            QString text = ui::ToQString(item.text);
            // A tab separates a label from its shortcut text; four spaces keep both visible in one
            // label.
            text.replace(u'\t', QStringLiteral("    "));
            if (item.submenu) {
                QMenu* sub = menu.addMenu(text);
                if (depth < 16) Fill(*sub, item.submenu, depth + 1);
                sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
                continue;
            }
            QAction* action = menu.addAction(text);
            // The command id is stored in the action's data and returned when that action is
            // picked.
            action->setData(item.id);
            action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            // Only checked items become checkable, so unchecked items show no check box.
            if (item.flags & MF_CHECKED) {
                action->setCheckable(true);
                action->setChecked(true);
            }
        }
    }

    static UINT MenuHere(const PopupMenuRequest& request)
    {
        QMenu menu(OwnerWidget(request.owner));
        Fill(menu, request.menu, 0);
        NativeLoopScope nativeLoop;
        // request.at is used as a global screen position.
        QAction* chosen = menu.exec(QPoint(request.at.x, request.at.y));
        // 0 means the menu was dismissed without a choice.
        return chosen ? chosen->data().toUInt() : 0;
    }
};

}  // namespace

// Returns the service installed before, so a caller can restore it.
IStandardDialogService* SetStandardDialogService(IStandardDialogService* service) { return g_service.exchange(service); }
IStandardDialogService* GetStandardDialogService() { return g_service.load(); }

FileDialogResult ShowFileDialog(const FileDialogRequest& request)
{
    IStandardDialogService* service = g_service.load();
    // Without a service, a default-constructed result is returned.
    if (!service) return FileDialogResult{};
    try {
        // Where the last file of the kind was, never the program's working folder.
        const FileDialogResult result = service->ShowFileDialog(WithStartFolder(request));
        // Only the first chosen path updates the remembered folder for the request's kind of file.
        if (result.ok && !result.paths.empty()) RememberFolderFor(FileKindOf(request), result.paths.front());
        return result;
    } catch (...) {
        return FileDialogResult{};
    }
}

ColorDialogResult ShowColorDialog(const ColorDialogRequest& request)
{
    IStandardDialogService* service = g_service.load();
    ColorDialogResult cancelled;
    // The cancelled result carries the caller's custom colours unchanged, so a failure or a
    // missing service does not clear them.
    std::copy(std::begin(request.customColors), std::end(request.customColors), cancelled.customColors);
    if (!service) return cancelled;
    try {
        return service->ShowColorDialog(request);
    } catch (...) {
        return cancelled;
    }
}

UINT ShowPopupMenu(const PopupMenuRequest& request)
{
    IStandardDialogService* service = g_service.load();
    if (!service) return 0;
    try {
        return service->ShowPopupMenu(request);
    } catch (...) {
        return 0;
    }
}

// Owns both Qt services and whatever services were installed before them.
struct StandardServices::Impl {
    QtMessageBoxService boxes;
    QtStandardDialogService dialogs;
    IMessageBoxService* previousBoxes = nullptr;
    IStandardDialogService* previousDialogs = nullptr;
};

StandardServices::StandardServices() : m_impl(std::make_unique<Impl>())
{
    // Installing returns the previous service, which the destructor restores.
    m_impl->previousBoxes = SetMessageBoxService(&m_impl->boxes);
    m_impl->previousDialogs = SetStandardDialogService(&m_impl->dialogs);
}

StandardServices::~StandardServices()
{
    // Only put the earlier ones back when nobody replaced ours meanwhile.
    if (GetMessageBoxService() == &m_impl->boxes) SetMessageBoxService(m_impl->previousBoxes);
    if (GetStandardDialogService() == &m_impl->dialogs) SetStandardDialogService(m_impl->previousDialogs);
}

}  // namespace platform

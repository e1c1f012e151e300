/*
 * Builds an in-window Qt menu bar for a frame from a menu handle. SetMenu stores the handle and
 * Rebuild makes one top-level entry per non-separator item. Each popup stays empty until it is
 * about to show. Fill then sends the frame WM_INITMENUPOPUP so the update handlers can adjust the
 * menu, and recreates the popup's actions from the menu's current items. Chosen commands are
 * posted to the frame as WM_COMMAND. Height and Place let the frame reserve the bar's strip above
 * its client area.
 */
#include "platform/ui/FrameMenuBar.h"

#include "platform/ui/StandardDialogs.h"
#include "platform/ui/WidgetPeer.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace platform::ui {

namespace {

// Fill leaves popups nested deeper than this empty; top-level popups are depth 0.
constexpr int kMaxDepth = 16;

// Menus of both kinds mark mnemonics with '&' and write '&&' for an ampersand.
QString ItemText(const CString& text) { return ToQString(text); }

}  // namespace

FrameMenuBar::FrameMenuBar(QWidget* frameWidget, HWND frame) : m_frame(frame)
{
    m_bar = new QMenuBar(frameWidget);
    // The bar stays inside the frame widget so Place can position it and Height can count it in
    // the frame's layout.
    m_bar->setNativeMenuBar(false);
    // The bar stays hidden until Rebuild finds a valid menu.
    m_bar->hide();
}

FrameMenuBar::~FrameMenuBar()
{
    // m_bar is a QPointer, so it is null if the frame widget has already deleted its child bar.
    if (m_bar) {
        m_bar->hide();
        m_bar->deleteLater();
    }
}

void FrameMenuBar::SetMenu(HMENU menu)
{
    m_menu = menu;
    Rebuild();
}

void FrameMenuBar::Rebuild()
{
    if (!m_bar) return;
    m_bar->clear();
    // A destroyed menu handle is treated like no menu at all.
    if (!m_menu || !::IsMenu(m_menu)) {
        m_bar->hide();
        return;
    }
    const std::vector<PopupMenuItem> items = MenuItemsOf(m_menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PopupMenuItem& item = items[i];
        if (item.flags & MF_SEPARATOR) continue;
        if (item.submenu) {
            QMenu* popup = m_bar->addMenu(ItemText(item.text));
            popup->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            const HMENU sub = item.submenu;
            const int index = static_cast<int>(i);
            // The item's position in the bar is captured and later passed as WM_INITMENUPOPUP's
            // index.
            QObject::connect(popup, &QMenu::aboutToShow, this, [this, popup, sub, index] { Fill(popup, sub, index, 0); });
        } else {
            QAction* action = m_bar->addAction(ItemText(item.text));
            action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            const UINT id = item.id;
            // The lambda captures the frame handle by value rather than this. PostMessageW queues
            // the command, so it runs after the menu's signal has returned.
            const HWND frame = m_frame;
            QObject::connect(action, &QAction::triggered, this, [frame, id] {
                ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
            });
        }
    }
    m_bar->show();
}

void FrameMenuBar::Fill(QMenu* popup, HMENU menu, int index, int depth)
{
    if (!popup || depth > kMaxDepth) return;
    // The frame runs the update handlers on the menu first.
    if (::IsWindow(m_frame)) ::SendMessageW(m_frame, WM_INITMENUPOPUP, menu.ToWParam(), MAKELPARAM(index, FALSE));
    // The popup is cleared only after the update handlers have run, so each opening shows the
    // menu's current text, state and items.
    popup->clear();
    const std::vector<PopupMenuItem> items = MenuItemsOf(menu);
    for (std::size_t i = 0; i < items.size(); ++i) {
        const PopupMenuItem& item = items[i];
        if (item.flags & MF_SEPARATOR) {
            popup->addSeparator();
            continue;
        }
        // An item text such as "Open\tCtrl+O" becomes the label "Open" and the shortcut "Ctrl+O".
        const QStringList parts = ItemText(item.text).split(QChar(u'\t'));
        if (item.submenu) {
            QMenu* sub = popup->addMenu(parts.value(0));
            sub->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
            const HMENU subMenu = item.submenu;
            const int subIndex = static_cast<int>(i);
            QObject::connect(sub, &QMenu::aboutToShow, this,
                             [this, sub, subMenu, subIndex, depth] { Fill(sub, subMenu, subIndex, depth + 1); });
            continue;
        }
        QAction* action = popup->addAction(parts.value(0));
        if (parts.size() > 1) action->setShortcut(QKeySequence(parts.value(1)));
        // Shortcuts are the frame's accelerators; the menu only shows them.
        action->setShortcutContext(Qt::WidgetShortcut);
        action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
        // Only checked items are made checkable; unchecked items stay plain actions.
        if (item.flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        const UINT id = item.id;
        const HWND frame = m_frame;
        QObject::connect(action, &QAction::triggered, this, [frame, id] {
            ::PostMessageW(frame, WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
        });
    }
}

int FrameMenuBar::Height() const
{
    // Returns 0 without a bar, without a menu, or when every top-level item was a separator.
    if (!m_bar || !m_menu || m_bar->actions().isEmpty()) return 0;
    return m_bar->sizeHint().height();
}

void FrameMenuBar::Place(int width)
{
    if (!m_bar) return;
    const int h = Height();
    if (h == 0) {
        m_bar->hide();
        return;
    }
    m_bar->setGeometry(0, 0, width, h);
    m_bar->show();
    // The bar is raised so the client widgets laid out below it cannot cover it.
    m_bar->raise();
}

}  // namespace platform::ui

/*
 * Turns toolkit drags of local files into WM_DROPFILES messages. DragAcceptFiles sets or clears
 * WS_EX_ACCEPTFILES and, on the UI thread, adds or removes one shared event filter on the window's
 * widget. The filter accepts drags that carry local file URLs and, on a drop, hands the paths to
 * DeliverDroppedFiles. That function walks up to the nearest window with the style bit, stores the
 * paths under a new HDROP in a mutex-guarded table and sends WM_DROPFILES synchronously.
 * DragQueryFileW reads the same table, and the entry is erased once the send returns.
 */
#include "platform/ui/DropFiles.h"

#include "platform/ui/WidgetPeer.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

#include <algorithm>
#include <map>
#include <mutex>
#include <vector>

namespace {

// Maps each live HDROP value to its paths; the mutex guards both the map and the counter.
struct DropTable {
    std::mutex mutex;
    std::map<std::uint64_t, std::vector<CString>> drops;
    // Fed to HDROP::Make, so each delivery takes the next value.
    std::uint32_t next = 1;
};

DropTable& Table()
{
    // Allocated once and never destroyed, so it stays usable during program exit.
    static auto* table = new DropTable;
    return *table;
}

// Keeps only local-file URLs; the result is empty when there is no mime data, no URLs, or only
// non-local ones.
std::vector<CString> LocalFiles(const QMimeData* mime)
{
    std::vector<CString> out;
    if (!mime || !mime->hasUrls()) return out;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) out.push_back(platform::ui::ToCString(url.toLocalFile()));
    }
    return out;
}

// Takes drops for the windows that accept files.
class DropFilter final : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDropEvent*>(event);
            // Returning false lets the widget handle drags without local files in its usual way.
            if (LocalFiles(drag->mimeData()).empty()) return false;
            drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const std::vector<CString> paths = LocalFiles(drop->mimeData());
            platform::ui::WidgetPeer* peer = platform::ui::WidgetPeer::FromWidget(object);
            // A drop on a widget with no peer is not taken, because there is no HWND to deliver
            // to.
            if (paths.empty() || !peer) return false;
            drop->acceptProposedAction();
            platform::DeliverDroppedFiles(peer->Handle(), paths);
            return true;
        }
        default:
            return false;
        }
    }
};

DropFilter& Filter()
{
    static auto* filter = new DropFilter;
    return *filter;
}

}  // namespace

void DragAcceptFiles(HWND hWnd, BOOL accept)
{
    // An invalid handle is ignored.
    if (!::IsWindow(hWnd)) return;
    const DWORD ex = static_cast<DWORD>(::GetWindowLongPtrW(hWnd, GWL_EXSTYLE));
    const DWORD updated = accept ? (ex | WS_EX_ACCEPTFILES) : (ex & ~WS_EX_ACCEPTFILES);
    // The style is only written back when the bit actually changes.
    if (updated != ex) ::SetWindowLongPtrW(hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(updated));
    // The style bit is set from any thread, but the widget is touched only on the UI thread.
    if (!platform::ui::OnUiThread()) return;
    QWidget* widget = platform::ui::WidgetOf(hWnd);
    if (!widget) return;
    widget->setAcceptDrops(accept != FALSE);
    if (accept) {
        // Qt does not add the same filter twice to one object; it moves it to the front instead.
        widget->installEventFilter(&Filter());
    } else {
        widget->removeEventFilter(&Filter());
    }
}

UINT DragQueryFileW(HDROP drop, UINT index, LPWSTR buffer, UINT size)
{
    DropTable& t = Table();
    std::lock_guard lock(t.mutex);
    const auto it = t.drops.find(drop.Value());
    if (it == t.drops.end()) return 0;
    const std::vector<CString>& paths = it->second;
    // Example: for a drop of 3 files, index 0xFFFFFFFF returns 3.
    if (index == 0xFFFFFFFFu) return static_cast<UINT>(paths.size());
    if (index >= paths.size()) return 0;
    const CString& path = paths[index];
    const UINT length = static_cast<UINT>(path.GetLength());
    // With a null buffer, the result is the path's length without the terminating zero.
    if (!buffer) return length;
    if (size == 0) return 0;
    // Example: for a 10-character path and size 5, 4 characters and a zero are written, and 4 is
    // returned.
    const UINT n = std::min(length, size - 1);
    std::copy_n(path.GetString(), n, buffer);
    buffer[n] = 0;
    return n;
}

void DragFinish(HDROP drop)
{
    DropTable& t = Table();
    std::lock_guard lock(t.mutex);
    // Erasing an unknown or already finished handle does nothing.
    t.drops.erase(drop.Value());
}

namespace platform {

void DeliverDroppedFiles(HWND hWnd, const std::vector<CString>& paths)
{
    // The nearest window that accepts files takes the drop.
    HWND target = hWnd;
    // Stops at the first window with WS_EX_ACCEPTFILES, or with null once the parent chain runs
    // out.
    for (int depth = 0; target && depth < 256; ++depth) {
        if (::GetWindowLongPtrW(target, GWL_EXSTYLE) & WS_EX_ACCEPTFILES) break;
        target = ::GetParent(target);
    }
    // Nothing is sent when no ancestor accepts files or there are no paths.
    if (!target || paths.empty()) return;
    DropTable& t = Table();
    HDROP drop;
    {
        std::lock_guard lock(t.mutex);
        drop = HDROP::Make(t.next++, 1);
        t.drops[drop.Value()] = paths;
    }
    ::SendMessageW(target, WM_DROPFILES, static_cast<WPARAM>(drop.Value()), 0);
    // A handler that forgot DragFinish does not leak the drop.
    DragFinish(drop);
}

}  // namespace platform

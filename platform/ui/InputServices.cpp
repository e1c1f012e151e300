#include "platform/ui/InputServices.h"

#include "platform/core/CmdTarget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QThread>

namespace {

bool OnGuiThread()
{
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    return app && QThread::currentThread() == app->thread();
}

// GUI thread only: the waits begun; the first pushes the hourglass, the last
// takes it away.
int g_depth = 0;

void ChangeOnGuiThread(int change)
{
    if (change > 0) {
        if (++g_depth == 1) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    } else if (change < 0) {
        // An end without a begin must not take away someone else's cursor.
        if (g_depth == 0) return;
        if (--g_depth == 0) QGuiApplication::restoreOverrideCursor();
    }
}

void WaitCursorHook(int change)
{
    if (OnGuiThread()) {
        ChangeOnGuiThread(change);
    } else if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        // The cursor belongs to the GUI thread; a worker's wait is shown there.
        QMetaObject::invokeMethod(app, [change] { ChangeOnGuiThread(change); }, Qt::QueuedConnection);
    }
}

const bool g_installed = (platform::SetWaitCursorHook(&WaitCursorHook), true);

}  // namespace

BOOL SetCursorPos(int x, int y)
{
    if (!OnGuiThread()) return FALSE;
    QCursor::setPos(x, y);
    return TRUE;
}

namespace platform {

int WaitCursorDepth() { return OnGuiThread() ? g_depth : 0; }

}  // namespace platform

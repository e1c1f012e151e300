// What a controller window's session and its views use to tell the user and
// to hold the line: the texts of the resource module, message boxes through
// the platform's hook (which tests script), the manager's wait window and a
// paused status poll. Nothing here owns a window of its own.
#pragma once

#include "manager/core/ManagerWindows.h"
#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <memory>

class CWnd;

// The string of the current resource module.
CString LoadFrameText(UINT id);
// A message box of a string of the resource module.
int ShowMessage(UINT id, UINT type);

// A wait window of the manager's look: 362 x 100, "Tahoma" 9 pt, the text
// of a string; closed when the object goes.
class CWaitScope {
public:
    CWaitScope(UINT textId, CWnd* owner = nullptr);
    ~CWaitScope();
    CWaitScope(const CWaitScope&) = delete;
    CWaitScope& operator=(const CWaitScope&) = delete;

private:
    std::unique_ptr<IWaitWindow> m_window;
};

// Pauses the status poll of the current data manager for the scope; the
// poll of whichever data manager is current at the end resumes.
class CPollingPause {
public:
    CPollingPause();
    ~CPollingPause();
    CPollingPause(const CPollingPause&) = delete;
    CPollingPause& operator=(const CPollingPause&) = delete;
};

// The windows the controller data core talks to (ManagerWindows.h): the main
// frame as owner of messages and holder of the status cells and the current
// data manager, the registry of open controller windows, and the wait window.
#pragma once

#include "manager/core/ManagerWindows.h"
#include "manager/session/SessionAids.h"

#include <memory>

class CMainFrameWindows : public IManagerWindows {
public:
    HWND GetMainWindow() override;
    void SetStatusCells(std::shared_ptr<StatusCells> cells) override { m_cells = std::move(cells); }
    void SetCurrentDataManager(CDataManager* manager) override { m_current = manager; }
    bool IsPollingLocked() override { return m_pollingLocked; }
    const ControllerData* GetNewControllerData() override { return m_newData; }
    const ParamDefTable* GetParamDefTable(int number) override;
    CWnd* FindOpenWindow(const OpenWindowEntry& key) override;
    CString GetWindowTitle(HWND window) override;
    void BeginWaitCursor() override;
    void EndWaitCursor() override;
    std::unique_ptr<IWaitWindow> CreateWaitWindow() override;
    void CloseActiveWaitWindow() override;
    // The modeless controller windows come with the controller dialogs.
    std::unique_ptr<IDesktopTerminal> CreateDesktopTerminal(HWND parent) override;
    std::unique_ptr<IIoMonitor> CreateIoMonitor(HWND parent) override;
    std::unique_ptr<IStatusMonitor> CreateStatusMonitor(HWND parent) override;

    // Lets the controller dialogs find the manual panel of the active
    // controller window, and the room around that window.
    static void InstallLocators();
    void SetNewControllerData(const ControllerData* data) { m_newData = data; }

private:
    std::shared_ptr<StatusCells> m_cells;
    CDataManager* m_current = nullptr;
    bool m_pollingLocked = false;
    const ControllerData* m_newData = nullptr;
};

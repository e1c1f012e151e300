// The tree in the left pane of a controller window. Its items name the parts
// of the controller's data; choosing one shows its pane on the right. The
// child frame hands it nearly every command of the window: its handlers open
// the window's dialogs and leave the work with the controller (connect,
// disconnect, read, write, save, the initialisations, the simulator
// hand-over) to the window's session, whose views it shows.
#pragma once

#include "manager/session/ControllerSession.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/View.h"

#include <array>

class CChildFrame;
class CDataManager;
class CQuorvaneDoc;
class CRightpaneFormView;

class CLeftpaneTreeView : public CTreeView, private IControllerWindow {
    DECLARE_DYNCREATE(CLeftpaneTreeView)

public:
    static constexpr int kItemKinds = 8;

    CLeftpaneTreeView();
    ~CLeftpaneTreeView() override;

    void OnInitialUpdate() override;

    // The window's session; only once the view was made for its document.
    CControllerSession* Session() const;
    CQuorvaneDoc* Document() const;
    CDataManager* DataManager() const;
    ControllerData* CurrentData() const;
    CChildFrame* Frame() const;

    afx_msg LRESULT OnPrivateMessage(WPARAM wParam, LPARAM lParam);

protected:
    afx_msg void OnConnect();
    afx_msg void OnDisconnect();
    afx_msg void OnWrite();
    afx_msg void OnReadController();
    afx_msg void OnSaveAs();
    afx_msg void OnSave();
    afx_msg void OnRestore();
    afx_msg void OnSimulator();
    afx_msg BOOL OnInitCommand(UINT nID);
    afx_msg void OnShowPane();
    // The data-moving commands of the window: read a controller into this
    // window, move this window's data to a controller, choose another node.
    afx_msg void OnReadData();
    afx_msg void OnTransportData();
    afx_msg void OnChangeNode();
    afx_msg void OnUpdateReadData(CCmdUI* pCmdUI);
    afx_msg void OnUpdateTransportData(CCmdUI* pCmdUI);
    afx_msg void OnUpdateChangeNode(CCmdUI* pCmdUI);
    afx_msg void OnUpdateConnect(CCmdUI* pCmdUI);
    afx_msg void OnUpdateOnlineConnected(CCmdUI* pCmdUI);
    afx_msg void OnUpdateWrite(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI);
    afx_msg void OnUpdateRestore(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSimulator(CCmdUI* pCmdUI);
    afx_msg void OnUpdateInit(CCmdUI* pCmdUI);
    afx_msg void OnUpdateShowPane(CCmdUI* pCmdUI);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnDestroy();
    afx_msg void OnOpenItem(NMHDR* pNMHDR, LRESULT* pResult);
    afx_msg void OnItemExpanded(NMHDR* pNMHDR, LRESULT* pResult);
    // The controller's dialogs: alarms, comments, mode, and the modeless
    // terminal and monitors of the data manager.
    afx_msg void OnAlarmList();
    afx_msg void OnCommentList();
    afx_msg void OnModeChange();
    afx_msg void OnDesktopTerminal();
    afx_msg void OnIoMonitor();
    afx_msg void OnStatusMonitor();
    afx_msg void OnUpdateCommentList(CCmdUI* pCmdUI);
    afx_msg void OnUpdateModeChange(CCmdUI* pCmdUI);
    afx_msg void OnUpdateMonitor(CCmdUI* pCmdUI);
    DECLARE_MESSAGE_MAP()

private:
    struct ItemKind {
        int collapsedImage = 0;
        int expandedImage = 0;
        bool showsPane = false;
        int submenu = 0;
        HTREEITEM item = nullptr;
    };

    // What the session has the window show.
    void ShowController(int index) override;
    void ClosePanes() override;
    void RefreshPanes() override;
    void ShowCurrentPane() override;
    void LockPanes(bool lock, PaneLock which) override;
    void SetPanesBusy(bool busy) override;
    void ShowLinkState(int index, int linkState) override;
    void RebuildToolBar() override;
    void CloseWindow() override;
    void BringBack() override;
    bool WatchSimulator(bool watch) override;
    int AccessLevel() override;
    CSimulatorHandover& Simulator() override;
    bool HasSimulator() override;
    CString DocumentPath() override;
    bool IsDocumentModified() override;
    bool AskSavePath(const CString& proposed, CString& path) override;
    void DataSaved(const CString& path, bool isWindowFile) override;

    CRightpaneFormView* RightView() const;
    void FillTree();
    // The item shows the image of its kind for its expanded or collapsed state.
    void ShowExpansion(HTREEITEM item);
    void AddExpertItem();
    // Online, connected, with a controller, and not handing it to the simulator.
    bool IsConnectedHere() const;
    bool RunsSimulatorHere() const;
    // Runs the alarm or comment dialog modally on this window's controller,
    // then refreshes the window.
    template <class Dialog>
    void RunOnlineDialog();
    // Runs a dialog of the window with polling paused and the main frame busy.
    template <class Run>
    void RunWindowDialog(Run run);
    // The main frame takes no second command while one runs.
    static bool MainFrameIdle();

    CImageList m_images;
    std::array<ItemKind, kItemKinds> m_kinds{};
    bool m_simulatorTimer = false;
};

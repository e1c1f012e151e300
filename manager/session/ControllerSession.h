// The session of one controller window, beneath its views: what the window
// is connected to, its link state, and the work it does with its controller:
// build, connect, disconnect, read, write, save, restore, the
// initialisations, the mode, another node, the questions before the window
// closes and the hand-over to the simulator. Each piece of work pauses the
// status poll around its exchange and reports through the data manager's
// error text.
//
// It owns no window. It asks and tells the user through the platform's
// message boxes and the manager's wait window, and has the window's views
// show the outcome through IControllerWindow, which the window implements.
// The dialogs that talk to the controller take it: it holds the link, the
// protocol engine, the node, the data manager, the controller index and the
// frame of the window.
//
// The document of the window owns it beside its data manager; the window
// attaches itself when its views are made and detaches when they go.
#pragma once

#include "controller/ControllerData.h"
#include "platform/core/CString.h"
#include "platform/core/WinTypes.h"

#include <array>

class CCommManager;
class CControllerProtocol;
class CDataManager;
class CSimulatorHandover;
class CWnd;

// What the session asks of the controller window around it.
class IControllerWindow {
public:
    virtual ~IControllerWindow() = default;

    // The views show controller index: its panes built anew with the first
    // one shown, the tree filled for it.
    virtual void ShowController(int index) = 0;
    // The panes go (their controllers are about to be dropped).
    virtual void ClosePanes() = 0;
    // The panes show the window's data again.
    virtual void RefreshPanes() = 0;
    // The pane shown is shown anew (its data or the controller's mode changed).
    virtual void ShowCurrentPane() = 0;
    // Which panes a lock takes: the information pane always, and the grids
    // of the points and parameters, the manual panel, as named.
    struct PaneLock {
        bool grids = true;
        bool manual = true;
    };
    // The panes named locked (the simulator edits the data) or usable again.
    virtual void LockPanes(bool lock, PaneLock which) = 0;
    // The panes follow the controller's mode: busy while it runs its program.
    virtual void SetPanesBusy(bool busy) = 0;
    // The status panel shows controller index with a link state.
    virtual void ShowLinkState(int index, int linkState) = 0;
    // The tool bar shows the connect button while the link is marked as lost.
    virtual void RebuildToolBar() = 0;
    // The window closes (posted: the session's caller returns first).
    virtual void CloseWindow() = 0;
    // The window comes back to the user, the main window restored.
    virtual void BringBack() = 0;
    // The window's timer that watches the simulator; false when it could not start.
    virtual bool WatchSimulator(bool watch) = 0;

    // The program's, as the window reaches them.
    virtual int AccessLevel() = 0;
    virtual CSimulatorHandover& Simulator() = 0;
    // Whether the hand-over to the simulator was made: asking whether a
    // window runs the simulator must not make it.
    virtual bool HasSimulator() = 0;

    // The window's document: its file and whether it was changed.
    virtual CString DocumentPath() = 0;
    virtual bool IsDocumentModified() = 0;
    // The file name to save under, proposed first; false when the user cancels.
    virtual bool AskSavePath(const CString& proposed, CString& path) = 0;
    // The data were written to path; an offline window's data now are that file.
    virtual void DataSaved(const CString& path, bool isWindowFile) = 0;
};

// What a window is connected to, as its frame was made for it.
struct ControllerWindowTarget {
    int kind = 0;            // OpenWindowKind
    CString displayName;     // the name the window shows
    int comPort = 0;
    DWORD address = 0;
    CString path;            // offline: the data file read at build; empty for new data
    CWnd* frame = nullptr;   // the window's frame; compared, never used here
};

// The link states the status panel shows.
enum class LinkState { Disconnected = 0, Connected = 9, TimedOut = 255 };

// What an initialisation clears on the controller (the data manager's codes).
enum class ControllerInit { AlarmRecords = 1, Points = 2, TripData = 3, RunningTime = 4, CommunicationData = 5 };

class CControllerSession {
public:
    explicit CControllerSession(CDataManager& manager);
    ~CControllerSession();
    CControllerSession(const CControllerSession&) = delete;
    CControllerSession& operator=(const CControllerSession&) = delete;

    void Attach(IControllerWindow& window, const ControllerWindowTarget& target);
    void Detach();

    // What the dialogs take.
    CDataManager& DataManager() const { return m_manager; }
    CCommManager* Link() const;
    CControllerProtocol* Protocol() const;
    ControllerData* CurrentData() const;
    // The controller's own copy: what was last read from or written to it.
    ControllerData* Reference() const;
    // The node of the current controller (K38); 0 without one.
    int Node() const;
    CWnd* Frame() const { return m_target.frame; }

    int Kind() const { return m_target.kind; }
    bool IsOnline() const;
    const CString& DisplayName() const { return m_target.displayName; }
    bool IsConnected() const { return m_connected; }
    bool IsTimeoutMarked() const { return m_timeoutMark; }
    // Bit 0 of K20 while online and connected: the controller runs its program.
    bool IsBusy() const { return m_busy; }
    // Online, connected, and the data are not with the simulator.
    bool CanTalkToController() const;
    bool RunsSimulatorHere() const;
    bool AnyRunsSimulator() const;
    // The window's data differ from what was last read, written or saved.
    bool HasChanges() const;
    // How the windows of the current controller name it: the tree's first item.
    CString ControllerTitle() const;

    // Reads the window's data (its file, new data or the first controller of
    // the line): the node's position (1 or more), 0 on failure.
    int Build();
    void SelectController(int index);
    // The status panel shows the link state of the current controller.
    void Refresh();

    // The connect command: asks, then connects again.
    void Connect();
    // Opens the line again and makes sure the window's controller answers
    // at its node; then reads it anew. False when the window stays offline.
    bool ConnectAgain();
    // The disconnect command: asks, then closes the link.
    void Disconnect();
    // The link closes and the window says so; with the time-out mark it
    // offers to connect again.
    void CloseLink(bool timeoutMark);
    // The system suspends: the poll stops and the link closes, marked.
    void Suspend();
    // The link-status message of the data manager: state 0 failing, else back.
    void LinkStatus(WPARAM state);

    // The read command: asks, then reads the controller anew, edits dropped.
    void ReadAnew();
    // Reads the current controller anew; a failure is reported unless the
    // caller reports it itself.
    bool ReadController(bool discardEdits, CWnd* owner, bool reportFailure = true);
    // 0 on success; fromDialog: the caller asked already.
    int WriteToController(bool fromDialog);
    bool Save(bool askForName);
    // The restore command: asks, then the window's data are the controller's again.
    void Restore();
    // 0 to allow the close, 1 to refuse it.
    LRESULT MayClose(bool doNotAsk);

    // Asks, then clears what init names on the controller.
    void Initialise(ControllerInit init);
    // Writes a mode chosen for the controller; false when it was not written.
    bool ChangeMode(int mode);
    // Shows the controller at node chosen (after the user chose it).
    void ChangeNode(int chosen);
    // An offline window took data read from a controller.
    void DataReadIntoWindow();

    // The simulator takes the window's data; the window watches it on its timer.
    void StartSimulator();
    // A tick of that timer: once the simulator has ended, its data come back.
    void SimulatorTick();

    // The answers to the transport dialogs' messages (0 on success).
    LRESULT LendLink(int* node, CDataManager** link);
    LRESULT ReadForDialog(HWND owner);
    LRESULT Rescan(HWND owner);

private:
    int ParameterK(int n) const;
    bool ModeForbidsWrite() const;
    // The busy flag follows the controller's mode.
    void FollowMode();
    // FollowMode, and the panes take the busy state when it changed.
    void FollowModeOnPanes();
    // The window's locks on its panes: without a link (or while the
    // simulator holds the data) the manual panel and the user-name button.
    void LockForLink();
    // Panes built anew come unlocked: they take all of the window's locks.
    void LockNewPanes();
    void ReportLinkError(UINT stringId);

    CDataManager& m_manager;
    IControllerWindow* m_window = nullptr;
    ControllerWindowTarget m_target;
    // For each node the data manager's entry of the controller read from it.
    std::array<BYTE, 16> m_nodeMap{};
    bool m_offlineNew = false;
    bool m_connected = false;
    bool m_timeoutMark = false;
    bool m_busy = false;
};

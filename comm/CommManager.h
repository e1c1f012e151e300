// CCommManager: one link to the controllers, over a serial COM port, a TCP
// client connection, or no port at all for offline work.
//
//   CCommManager link;            // settings from "CommMan.ini"
//   link.Initialize();            // hidden window and locks, on the user-interface thread
//   link.AttatchWnd(myWindow);    // gets every link event (WM_COMM_LINK_EVENT)
//   link.SetPortType(PORT_SERIAL); link.SetComPort(3);
//   link.Open();                  // open; ready once the connected event (16) arrived
//   link.SendData(u"@?K1.1\r\n");  // on event 1: link.GetInBuffAtOnce()
//   link.Close();                 // the destructor writes the settings back
//
// Link events arrive on the hidden window, on the thread that called
// Initialize: 1 data read into the buffers, 2 output written, 16 connected,
// 32 closed, 256 line error (also when the line refused a write; the text
// stays queued). After the manager has handled one it sends it on to the
// attached window with the same parameters; the connected event always comes
// before the first data event. wParam is the number of the link
// that posted it: an event left over from a link that has since been closed
// is dropped.
#pragma once

#include "comm/CommSettings.h"
#include "comm/LinkEvent.h"

#include "platform/core/CodePage.h"
#include "platform/core/Synchronization.h"
#include "platform/core/Wnd.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class CSerialPort;
class CTcpPort;

namespace comm {
struct LinkShared;
struct SendChunk;
}

class CCommManager : public CWnd {
public:
    CCommManager();
    ~CCommManager() override;

    // Creates the hidden window and the buffer locks; once, before Open.
    // FALSE when the window cannot be created.
    BOOL Initialize();

    // 1 when the port was opened or the connection attempt started (the link
    // becomes ready with the connected event), and at once for PORT_OFFLINE;
    // 0 otherwise. An open link is closed first.
    int Open();
    // Stops the port's threads, closes it, empties the buffers; port type 0.
    void Close();
    int IsOpen();
    int IsReady();

    // Queues the text and empties the in buffer, so that the reply starts
    // fresh; 0 unless open and ready. An empty text changes nothing.
    int SendData(const CString& strData);
    // Everything received since the last send (not emptied by reading it).
    CString GetInBuff();
    // The text of the last read.
    CString GetInBuffAtOnce();
    // The same into out, whose room is reused: a reader that takes every read
    // does not allocate for each.
    void GetInBuffAtOnce(CString& out);
    // Waits up to timeoutMs for a reply on the line itself, holding the line
    // (see HoldLine in LinkShared) so that the port's reader keeps out of the
    // way: the reply is taken without a round through another thread.
    //  - On this window's thread, over TCP: while the window named by
    //    AllowReadsWithout is the attached one, the text read goes into the
    //    buffers and `delivered` is called, no read event made; otherwise
    //    data that comes is handled as a read event at once, the attached
    //    window included. The line is given back when the wait ends, and
    //    the wait ends as soon as anything is queued for the thread (a
    //    message, a send from another thread; within kOwnThreadSliceMs where
    //    the thread's queue cannot wake a socket wait, and in the first slice
    //    of a wait that reads for `delivered`, which waits in the receive
    //    itself), and keepWaiting is asked again then (WakeLineWait): the
    //    thread's messages do not wait for the line.
    //  - On another thread (a status poll), over either port, while the
    //    window named by AllowReadsWithout is the attached one: the text read
    //    goes into the buffers as a read would put it there and `delivered`
    //    is called on this thread, the window not told; the line is held
    //    until that thread calls GiveLineBack. The wait ends early (false)
    //    once keepWaiting says so.
    // False (and nothing handled) when nothing came, a read event is already
    // on its way, another thread holds the line, or neither case applies;
    // then lineBroken (when given) is set if the wait found the line gone (a
    // hang-up, a port that failed, a peer that closed): no reply will come.
    bool WaitForInputHere(int timeoutMs, const std::function<void()>& delivered = {},
                          const std::function<bool()>& keepWaiting = {}, bool* lineBroken = nullptr);
    // From any thread: a wait of this window's thread on the line ends now,
    // so that its caller looks at what keepWaiting looks at (a command ended
    // from another thread).
    void WakeLineWait();
    // Gives back the line the calling thread held for WaitForInputHere; the
    // port's reader reads again. Nothing when the thread holds no line.
    void GiveLineBack();
    // While this window's thread sleeps for a reply (pumping its messages)
    // over TCP, and the window named by AllowReadsWithout is the attached one,
    // the socket's watcher takes what comes off the line itself and calls
    // delivered on its own thread, as WaitForInputHere would: the reply wakes
    // the waiting command without a read event through this thread's
    // messages. False (nothing changed) when that cannot be; otherwise
    // StopHandingOverOnWatcher ends it, waiting for a hand-over in progress.
    bool HandOverOnWatcher(std::function<void()> delivered);
    void StopHandingOverOnWatcher();
    // While window is the attached one, a thread that waits for a reply may
    // take it off the line without a read event: window would only hand the
    // text to the command waiting for it. Null: never.
    void AllowReadsWithout(HWND window);
    // Text has come in that this window's thread has not read yet (its read
    // event waits in the queue). Any thread may ask.
    bool HasUnreadInput() const;
    // The calling thread is the one of this manager's window (the one that
    // gets the link's events).
    bool OnWindowThread() const;
    // The text handed to the port by the last write.
    CString GetOutBuffAtOnce();
    // Removes count characters at start from the in buffer; the new length.
    int DeleteInBuff(int nStart, int nCount);
    // Whether reads also append to the in buffer (set by Initialize).
    void SetAddToInBuff(BOOL bAdd);

    // The one window that link events are sent on to.
    void AttatchWnd(HWND hWnd);
    HWND DetatchWnd();

    // The whole record out; only its settings in (never another manager's
    // window, locks, flags or buffers).
    void GetCommSet(commsettag* pCommSet);
    void SetCommSet(const commsettag* pCommSet);
    PortType GetPortType();
    void SetPortType(PortType type);
    WORD GetDefPortType();
    void SetDefPortType(WORD wType);
    // The current port type becomes the default.
    void SetDefPortType();
    WORD GetComPort();
    void SetComPort(WORD wPort);
    WORD GetMaxComPort();
    void SetMaxComPort(WORD wPort);
    WORD GetTCPPort();
    void SetTCPPort(WORD wPort);
    CString GetHostName();
    void SetHostName(const CString& strHost);

    // Bounds of the serial transfers.
    static constexpr long kSerialWriteWindowBytes = 1024;
    static constexpr int kSerialWriteTimeoutMs = 1000;
    static constexpr int kSerialRetryTimeoutMs = 50;
    static constexpr int kSerialReadTimeoutMs = 1000;
    static constexpr std::size_t kMaxReadPassBytes = 64 * 1024;
    // The slices of a wait on the line on this window's thread: how long its
    // messages may wait at most.
    static constexpr int kOwnThreadSliceMs = 2;
    // The buffer locks are held for one buffer operation; this only guards against a fault.
    static constexpr DWORD kBufferLockTimeoutMs = 10000;

protected:
    afx_msg LRESULT OnCommNotify(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnWatchAgain(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

private:
    void ResetCommSet();
    void ReadIniFile();
    void WriteIniFile();
    // False when a handler that ran meanwhile destroyed the manager.
    bool Start(LPARAM lParam);
    void ReadProc();
    void WriteProc();
    void ReadSerial();
    void ReadTcp();
    // On the link's own thread, over TCP.
    bool WaitForInputOnOwnThread(int timeoutMs, const std::function<void()>& delivered,
                                 const std::function<bool()>& keepWaiting, bool* lineBroken);
    // On the socket's watcher thread while a hand-over is set: reads what
    // came and calls delivered; false when the read is left to its event.
    bool ReadOnWatcher(const std::function<void()>& delivered);
    // With m_portLock held, on the thread that holds the line: writes what
    // is queued once the send delay of its last line has ended, while it may
    // take the turn; false when it did not take a turn. progressed (when
    // given) tells whether the line took any of the text.
    // outLocked: the caller holds the out-buffer lock already.
    bool WriteHeldOut(bool* progressed = nullptr, bool outLocked = false);
    // With m_portLock held: reads what the held line brought into the
    // buffers; nothing read when it had nothing or failed (broken).
    bool ReadHeldSerial(int timeoutMs, bool& broken);
    bool ReadHeldTcp(int timeoutMs, bool& broken);
    // The read of ReadHeldTcp once the socket was found readable; with
    // waitMs, its first receive waits up to that long for the text to come
    // (nothing read then is no broken line).
    bool ReceiveHeldTcp(bool& broken, int waitMs = 0);
    // With the in-buffer lock: the text of a read into the buffers.
    void TakeRead(std::string_view bytes, bool first);
    void WriteSerial();
    void WriteTcp();
    // The same with the out-buffer lock held.
    void WriteSerialLocked();
    void WriteTcpLocked();
    // False when the text was not queued (the link closed meanwhile). Without
    // wakeWriter the caller writes at once and wakes the writer thread itself
    // for what is left.
    // With writeTcp the socket takes what is queued before the lock is let go.
    bool InitBuffs(const CString& strData, bool wakeWriter = true, bool writeTcp = false);
    // The same with the out-buffer lock held.
    bool InitBuffsLocked(const CString& strData, bool wakeWriter);
    bool AddToOutBufLocked(const CString& strData, bool wakeWriter);
    void DestroyPorts();
    void FinishDeferredClose();
    // Called with the out-buffer lock held.
    void TakeWritten(const comm::SendChunk& chunk, std::size_t written);

    BOOL m_bInitialized;
    CString m_strIniPath;
    commsettag m_CommSet;
    CSerialPort* m_pSerialPort;
    CTcpPort* m_pTcpPort;
    HWND m_hAttachedWnd;

    std::shared_ptr<comm::LinkShared> m_link;
    // The record's buffer locks, looked up once (Initialize): a poll cycle
    // takes them some twenty-five times.
    platform::MutexHandle m_outBufLock;
    platform::MutexHandle m_inBufLock;
    // Bytes of the out buffer's first character that already went out.
    std::size_t m_nOutSkipBytes = 0;
    // At least as many bytes as the serial driver still queues to send (the
    // count it gave last, plus what was written since); -1 when not known.
    // Under the out-buffer lock.
    long m_serialQueuedBound = -1;
    // A character cut between two reads waits here for its second half.
    platform::StreamDecoder m_decoder;
    // What a TCP read takes from the socket at once: all a long reply holds,
    // in one call, where the record's receive area would take several.
    std::vector<BYTE> m_tcpReadArea;
    // A failed write is reported once, until a write succeeds again.
    bool m_bWriteFailed = false;
    // The write in progress is one of the thread that holds the line: its
    // send delay is kept without a timer (LinkShared::HoldLazily). Under the
    // out-buffer lock.
    bool m_bLazyDelay = false;
    // A Close during a port call that pumps messages waits for the call's end.
    bool m_bCloseRequested = false;
    // After a reply taken on the line the socket's watcher stays paused until
    // this thread next looks at its messages, so that waking it again is no
    // part of the reply's way; any thread may ask.
    std::atomic<bool> m_watchHeld{false};
    // Guards the port pointers' changes against the threads that use the
    // ports without being the link's own: HasUnreadInput, and the writes and
    // line waits of a status poll.
    mutable std::mutex m_portLock;
    // Set while the link's thread waits for m_portLock to destroy the ports:
    // a line wait of another thread gives way at once.
    std::atomic<bool> m_portsGoing{false};
    // The window AllowReadsWithout named, and whether it is the attached one.
    HWND m_readsWithout;
    std::atomic<bool> m_waiterMayRead{false};
    // The thread of the hidden window, found once by Initialize: a poll's
    // commands ask for it each, without looking the window up.
    std::atomic<DWORD> m_windowThread{0};
    // Where a thread that holds the line reads to.
    std::vector<BYTE> m_holdArea;
    // The last reply the thread that holds a serial line read came while the
    // line still paused after its command (that thread's alone).
    bool m_replyWithinPause = false;
    // The text of the held serial line's last read, copied as it was read
    // (the holder's alone), and the thread that may take it in
    // GetInBuffAtOnce while the read is delivered (0: none).
    std::u16string m_heldRead;
    bool m_heldReadReady = false;
    std::atomic<DWORD> m_heldReadOwner{0};
};

#include "comm/CommManager.h"

#include "comm/LinkShared.h"
#include "comm/SendChunk.h"
#include "comm/SerialPort.h"
#include "comm/SettingsFolder.h"
#include "comm/TcpPort.h"

#include "platform/core/MessageBox.h"
#include "platform/core/MessageMap.h"
#include "platform/core/QueuedInput.h"
#include "platform/core/Synchronization.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

namespace {

// Holds one of the buffer locks for one buffer operation.
class BufferLock {
public:
    // Before Initialize there are no locks and no threads to guard against.
    explicit BufferLock(const platform::MutexHandle& mutex) : m_mutex(mutex)
    {
        if (!mutex.Get()) {
            m_held = true;
            return;
        }
        const DWORD result = mutex.Wait(CCommManager::kBufferLockTimeoutMs);
        m_held = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
        m_owned = m_held;
    }
    ~BufferLock()
    {
        if (m_owned) m_mutex.Release();
    }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;
    explicit operator bool() const { return m_held; }

private:
    const platform::MutexHandle& m_mutex;
    bool m_held = false;
    bool m_owned = false;
};

// Counts a port call that may pump messages. It holds the link's shared
// part, so it can tell afterwards whether the manager is still there.
class PortBusy {
public:
    explicit PortBusy(std::shared_ptr<comm::LinkShared> link) : m_link(std::move(link)) { ++m_link->portBusy; }
    ~PortBusy()
    {
        if (--m_link->portBusy == 0 && m_link->managerGone) m_link->orphanPort.reset();
    }
    PortBusy(const PortBusy&) = delete;
    PortBusy& operator=(const PortBusy&) = delete;
    bool ManagerGone() const { return m_link->managerGone; }

private:
    std::shared_ptr<comm::LinkShared> m_link;
};

}  // namespace

namespace {

// Sent by the manager to its own window: the socket's watcher may watch again.
constexpr UINT kWatchAgainMessage = WM_COMM_LINK_EVENT + 1;

}  // namespace

BEGIN_MESSAGE_MAP(CCommManager, CWnd)
    ON_MESSAGE(WM_COMM_LINK_EVENT, &CCommManager::OnCommNotify)
    ON_MESSAGE(kWatchAgainMessage, &CCommManager::OnWatchAgain)
    ON_WM_SYSCOMMAND()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CCommManager::CCommManager()
    : m_bInitialized(FALSE), m_pSerialPort(nullptr), m_pTcpPort(nullptr), m_link(std::make_shared<comm::LinkShared>()),
      m_readsWithout()
{
    ResetCommSet();
    ReadIniFile();
}

CCommManager::~CCommManager()
{
    // The watcher reads for this manager no more (a port may outlive it, below).
    StopHandingOverOnWatcher();
    if (m_link->portBusy > 0) {
        // Destroyed by a handler inside a port call: that call is still on the
        // stack, so its port lives on until the call has returned.
        m_link->managerGone = true;
        if (m_pTcpPort) {
            m_pTcpPort->CancelConnect();
            m_link->orphanPort = std::shared_ptr<CTcpPort>(m_pTcpPort);
            std::lock_guard guard(m_portLock);
            m_pTcpPort = nullptr;
        }
    }
    m_bCloseRequested = false;
    Close();
    DestroyPorts();
    if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
    m_outBufLock = {};
    m_inBufLock = {};
    for (HANDLE* mutex : {&m_CommSet.hOutBufMutex, &m_CommSet.hInBufMutex}) {
        if (*mutex) CloseHandle(*mutex);
        *mutex = nullptr;
    }
    WriteIniFile();
}

BOOL CCommManager::Initialize()
{
    if (m_bInitialized && ::IsWindow(m_hWnd)) return TRUE;
    const LPCTSTR className = AfxRegisterWndClass(0);
    if (className == nullptr) {
        MessageBoxW(HWND(), u"Couldn't register class! (Already registered?)", u"Error", MB_OK);
        return FALSE;
    }
    if (!m_hWnd || !::IsWindow(m_hWnd)) {
        if (!CreateEx(0, className, u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 100, 100}, nullptr, 0)) return FALSE;
    }
    m_CommSet.hNotifyWnd = m_hWnd;
    m_windowThread = ::GetWindowThreadProcessId(m_hWnd, nullptr);
    // Every link has its own locks: a name would make every manager of the process share them.
    if (!m_CommSet.hOutBufMutex) m_CommSet.hOutBufMutex = CreateMutexW(nullptr, FALSE, nullptr);
    if (!m_CommSet.hInBufMutex) m_CommSet.hInBufMutex = CreateMutexW(nullptr, FALSE, nullptr);
    if (!m_CommSet.hOutBufMutex || !m_CommSet.hInBufMutex) return FALSE;
    if (m_outBufLock.Get() != m_CommSet.hOutBufMutex) m_outBufLock = platform::MutexHandle(m_CommSet.hOutBufMutex);
    if (m_inBufLock.Get() != m_CommSet.hInBufMutex) m_inBufLock = platform::MutexHandle(m_CommSet.hInBufMutex);
    m_CommSet.bAddToInBuff = 1;
    m_bInitialized = TRUE;
    return TRUE;
}

int CCommManager::Open()
{
    if (!m_bInitialized || !::IsWindow(m_hWnd)) {
        MessageBoxW(HWND(), u"CommManager not Initialized", u"Error", MB_OK | MB_ICONWARNING);
        return 0;
    }
    // A handler running inside a port call's pump must not replace the port under it.
    if (m_link->portBusy > 0) return 0;
    const PortType type = m_CommSet.nPortType;
    if (m_CommSet.bOpen || m_pSerialPort || m_pTcpPort) {
        Close();
        comm::StorePortType(m_CommSet, type);
    }
    m_CommSet.bOpen = 0;
    m_CommSet.bReady = 0;
    m_CommSet.bReceiving = 0;
    m_CommSet.bWriteAllowed = 1;
    // Events still queued for an earlier link carry its number and are dropped.
    m_link->linkId.fetch_add(1);
    m_nOutSkipBytes = 0;
    m_serialQueuedBound = -1;
    m_decoder.Reset();
    m_bWriteFailed = false;
    m_link->lazyHoldEnds = 0;
    m_bCloseRequested = false;
    m_watchHeld = false;

    switch (type) {
    case PORT_SERIAL: {
        std::unique_lock guard(m_portLock);
        m_pSerialPort = new CSerialPort(&m_CommSet, m_link);
        guard.unlock();
        if (!m_pSerialPort->OpenPort()) {
            DestroyPorts();
            m_CommSet.bOpen = 0;
            return 0;
        }
        break;
    }
    case PORT_TCP: {
        {
            std::lock_guard guard(m_portLock);
            m_pTcpPort = new CTcpPort(&m_CommSet, m_link);
        }
        BOOL connected;
        {
            PortBusy busy(m_link);
            connected = m_pTcpPort->Connect();
            if (busy.ManagerGone()) return 0;
        }
        if (!connected || m_bCloseRequested) {
            m_bCloseRequested = false;
            DestroyPorts();
            m_CommSet.bOpen = 0;
            m_CommSet.bReady = 0;
            return 0;
        }
        break;
    }
    case PORT_OFFLINE:
        m_CommSet.bOpen = 1;
        m_CommSet.bReady = 1;
        return 1;
    default:
        return 0;
    }
    m_CommSet.nDefPortType = type;
    return 1;
}

void CCommManager::Close()
{
    if (m_link->portBusy > 0 && !m_link->managerGone) {
        // The port is inside a call that pumps messages; it is closed when that call returns.
        m_bCloseRequested = true;
        if (m_pTcpPort) m_pTcpPort->CancelConnect();
        return;
    }
    if (!m_CommSet.bOpen && !m_pSerialPort && !m_pTcpPort) return;
    DestroyPorts();
    ResetCommSet();
    // Events the closed link left queued are dropped, not passed on as news of a live link.
    m_link->linkId.fetch_add(1);
}

void CCommManager::DestroyPorts()
{
    // A thread that waits on the held line looks at it in short slices, and
    // its port stays until the slice has ended; it takes no further one.
    m_portsGoing = true;
    if (m_pSerialPort) m_pSerialPort->Port().CancelWaits();
    std::lock_guard guard(m_portLock);
    m_portsGoing = false;
    delete m_pSerialPort;
    m_pSerialPort = nullptr;
    delete m_pTcpPort;
    m_pTcpPort = nullptr;
}

void CCommManager::FinishDeferredClose()
{
    if (!m_bCloseRequested || m_link->portBusy > 0) return;
    m_bCloseRequested = false;
    Close();
}

int CCommManager::IsOpen() { return m_CommSet.bOpen; }

int CCommManager::IsReady() { return m_CommSet.bReady; }

int CCommManager::SendData(const CString& strData)
{
    if (!m_CommSet.bOpen || !m_CommSet.bReady) return 0;
    // On the link's own thread a socket takes the text at once, instead of
    // after a round through the writer thread and this thread's messages; the
    // writer thread is woken only for what it does not take. The port pointer
    // is looked at on that thread only: the thread that closes the link.
    if (OnWindowThread()) {
        const bool direct = m_pTcpPort != nullptr;
        if (!InitBuffs(strData, !direct, direct)) return 0;
        if (direct) {
            if (m_link->outPending.load()) m_link->SetOutPending(true);
        }
        return 1;
    }
    // On another thread (a status poll) the text goes to the port at once
    // when the writer thread sleeps with nothing to do, as a turn of its own:
    // no round through the writer thread nor the window's thread. A thread
    // that may hold the line for its reply keeps the line's send delays
    // itself: it waits out the rest of the last one here, and writes what is
    // left of the text while it waits for the reply.
    const DWORD self = ::GetCurrentThreadId();
    const bool holder = m_waiterMayRead.load() && m_link->HoldLine(self);
    if (const DWORD rest = holder ? m_link->LazyHoldLeftMs() : 0; rest > 0) Sleep(rest);
    std::lock_guard guard(m_portLock);
    // Queued and written under one hold of the out buffer: a poll's command
    // takes it once, not once for each step.
    BufferLock outLock(m_outBufLock);
    if (!outLock || (!strData.IsEmpty() && !InitBuffsLocked(strData, false))) return 0;
    if (holder && m_pTcpPort && m_pTcpPort->IsStarted()) m_pTcpPort->Client().PauseReadNotifications();
    // The reply is this thread's: the port's reader sleeps through it.
    if (holder && m_pSerialPort) m_pSerialPort->Port().WatchInput(false);
    if (!(holder && WriteHeldOut(nullptr, true))) {
        const bool port = m_pSerialPort || (m_pTcpPort && m_pTcpPort->IsStarted());
        if (port && m_link->TakeTurnHere()) {
            if (m_pSerialPort) WriteSerialLocked();
            else WriteTcpLocked();
            m_link->EndHandedOutTurn();
        } else if (m_link->outPending.load()) {
            m_link->SetOutPending(true);
        }
    }
    return 1;
}

bool CCommManager::WriteHeldOut(bool* progressed, bool outLocked)
{
    if (!m_link->outPending.load() || m_link->LazyHoldLeftMs() > 0) return false;
    if (!(m_pSerialPort || (m_pTcpPort && m_pTcpPort->IsStarted())) || !m_link->TakeTurnHere()) return false;
    {
        std::optional<BufferLock> lock;
        if (!outLocked) lock.emplace(m_outBufLock);
        const auto left = [&] { return std::pair(m_CommSet.strOutBuff.GetLength(), m_nOutSkipBytes); };
        const auto before = left();
        if (!outLocked && !*lock) {
            // The lock timed out (a fault): nothing is written.
        } else if (m_pSerialPort) {
            m_bLazyDelay = true;
            WriteSerialLocked();
            m_bLazyDelay = false;
        } else {
            WriteTcpLocked();
        }
        if (progressed) *progressed = left() != before;
    }
    // What is left waits for the end of this write's delay: still this thread's.
    m_link->EndHandedOutTurn(m_pSerialPort != nullptr && m_link->LazyHoldLeftMs() > 0);
    return true;
}

bool CCommManager::InitBuffs(const CString& strData, bool wakeWriter, bool writeTcp)
{
    if (strData.IsEmpty()) {
        if (writeTcp) WriteTcp();
        return true;
    }
    // The out buffer stays locked until the in buffer is empty: the text cannot
    // go out, nor its reply come in, before (a sender on another thread).
    BufferLock outLock(m_outBufLock);
    if (!outLock || !InitBuffsLocked(strData, wakeWriter)) return false;
    // Under the same hold of the lock: each hold costs more than the write.
    if (writeTcp) WriteTcpLocked();
    return true;
}

bool CCommManager::InitBuffsLocked(const CString& strData, bool wakeWriter)
{
    if (!AddToOutBufLocked(strData, wakeWriter)) return false;
    BufferLock inLock(m_inBufLock);
    if (inLock) m_CommSet.strInBuff.Empty();
    return true;
}

bool CCommManager::AddToOutBufLocked(const CString& strData, bool wakeWriter)
{
    // Looked at again under the lock, under which Close empties the buffer: a
    // text queued after that would wait there and go out on the next link.
    if (!m_CommSet.bOpen || !m_CommSet.bReady) return false;
    m_CommSet.strOutBuff += strData;
    if (wakeWriter) {
        m_link->SetOutPending(!m_CommSet.strOutBuff.IsEmpty());
    } else {
        m_link->outPending = !m_CommSet.strOutBuff.IsEmpty();
    }
    return true;
}

CString CCommManager::GetInBuff()
{
    BufferLock lock(m_inBufLock);
    return lock ? m_CommSet.strInBuff : CString();
}

CString CCommManager::GetInBuffAtOnce()
{
    BufferLock lock(m_inBufLock);
    return lock ? m_CommSet.strInBuffAtOnce : CString();
}

void CCommManager::GetInBuffAtOnce(CString& out)
{
    // The thread that read the text off its held line takes the copy it made
    // under the same hold of the lock as the read, not the lock again.
    if (m_heldReadOwner.load(std::memory_order_relaxed) == ::GetCurrentThreadId()) {
        m_heldReadOwner.store(0, std::memory_order_relaxed);
        out.str().swap(m_heldRead);
        return;
    }
    BufferLock lock(m_inBufLock);
    if (lock) {
        out.str().assign(m_CommSet.strInBuffAtOnce.view());
    } else {
        out.Empty();
    }
}

CString CCommManager::GetOutBuffAtOnce()
{
    BufferLock lock(m_outBufLock);
    return lock ? m_CommSet.strOutBuffAtOnce : CString();
}

int CCommManager::DeleteInBuff(int nStart, int nCount)
{
    BufferLock lock(m_inBufLock);
    if (!lock) return m_CommSet.strInBuff.GetLength();
    if (nStart >= 0 && nCount > 0) m_CommSet.strInBuff.Delete(nStart, nCount);
    return m_CommSet.strInBuff.GetLength();
}

void CCommManager::SetAddToInBuff(BOOL bAdd) { m_CommSet.bAddToInBuff = bAdd ? 1 : 0; }

void CCommManager::AttatchWnd(HWND hWnd)
{
    // A read the watcher hands over ends before another window takes the
    // link: from here on that window sees every read.
    std::lock_guard guard(m_link->watcherReadLock);
    m_hAttachedWnd = hWnd;
    m_waiterMayRead = m_readsWithout && m_hAttachedWnd == m_readsWithout;
}

HWND CCommManager::DetatchWnd()
{
    const HWND previous = m_hAttachedWnd;
    AttatchWnd(HWND());
    return previous;
}

void CCommManager::AllowReadsWithout(HWND window)
{
    m_readsWithout = window;
    AttatchWnd(m_hAttachedWnd);
}

void CCommManager::GetCommSet(commsettag* pCommSet)
{
    if (!pCommSet || pCommSet == &m_CommSet) return;
    BufferLock outLock(m_outBufLock);
    BufferLock inLock(m_inBufLock);
    *pCommSet = m_CommSet;
}

void CCommManager::SetCommSet(const commsettag* pCommSet)
{
    if (pCommSet) comm::CopyCommSettings(*pCommSet, m_CommSet);
}

PortType CCommManager::GetPortType() { return comm::LoadPortType(m_CommSet); }

void CCommManager::SetPortType(PortType type) { comm::StorePortType(m_CommSet, type); }

WORD CCommManager::GetDefPortType() { return static_cast<WORD>(m_CommSet.nDefPortType); }

void CCommManager::SetDefPortType(WORD wType) { m_CommSet.nDefPortType = wType; }

void CCommManager::SetDefPortType() { m_CommSet.nDefPortType = m_CommSet.nPortType; }

WORD CCommManager::GetComPort() { return static_cast<WORD>(m_CommSet.nComPort); }

void CCommManager::SetComPort(WORD wPort) { m_CommSet.nComPort = wPort; }

WORD CCommManager::GetMaxComPort() { return m_CommSet.wMaxComPort; }

void CCommManager::SetMaxComPort(WORD wPort) { m_CommSet.wMaxComPort = wPort; }

WORD CCommManager::GetTCPPort() { return m_CommSet.wTCPPort; }

void CCommManager::SetTCPPort(WORD wPort) { m_CommSet.wTCPPort = wPort; }

CString CCommManager::GetHostName() { return m_CommSet.strHostName; }

void CCommManager::SetHostName(const CString& strHost) { m_CommSet.strHostName = strHost; }

void CCommManager::ResetCommSet()
{
    m_CommSet.bWriteAllowed = 0;
    m_CommSet.bOpen = 0;
    m_CommSet.bReady = 0;
    m_CommSet.bReceiving = 0;
    {
        BufferLock lock(m_outBufLock);
        m_CommSet.strOutBuff.Empty();
        m_CommSet.strOutBuffAtOnce.Empty();
        m_link->outPending = false;
        m_nOutSkipBytes = 0;
    }
    {
        BufferLock lock(m_inBufLock);
        m_CommSet.strInBuff.Empty();
        m_CommSet.strInBuffAtOnce.Empty();
    }
    comm::StorePortType(m_CommSet, PORT_NONE);
}

void CCommManager::ReadIniFile()
{
    GetSettingsFilePath(kSettingsSubFolder, kCommSettingsFileName, m_strIniPath);
    comm::ReadCommSettings(m_strIniPath, m_CommSet);
}

void CCommManager::WriteIniFile()
{
    if (!m_strIniPath.IsEmpty()) comm::WriteCommSettings(m_strIniPath, m_CommSet);
}

bool CCommManager::WaitForInputHere(int timeoutMs, const std::function<void()>& delivered,
                                    const std::function<bool()>& keepWaiting, bool* lineBroken)
{
    if (timeoutMs <= 0 || !GetSafeHwnd()) return false;
    if (OnWindowThread()) return WaitForInputOnOwnThread(timeoutMs, delivered, keepWaiting, lineBroken);
    if (!delivered || !m_waiterMayRead.load()) return false;
    const DWORD self = ::GetCurrentThreadId();
    // In slices, the port lock taken for one slice at a time: a close on the
    // link's thread waits for one slice at most.
    constexpr int kSliceMs = 50;
    const DWORD start = GetTickCount();
    // The first slice begins as the clock is read: no time to ask it again for.
    bool first = true;
    for (;;) {
        const DWORD elapsed = first ? 0 : GetTickCount() - start;
        first = false;
        if (elapsed >= static_cast<DWORD>(timeoutMs) || (keepWaiting && !keepWaiting())) return false;
        const int slice = std::min<int>(kSliceMs, timeoutMs - static_cast<int>(elapsed));
        bool read = false;
        bool broken = false;
        {
            if (m_portsGoing.load()) {
                m_link->GiveLineBack(self);
                return false;
            }
            std::lock_guard guard(m_portLock);
            const bool tcp = m_pTcpPort && m_pTcpPort->IsStarted();
            if (!m_CommSet.bReady || (!m_pSerialPort && !tcp)) return false;
            const bool held = m_link->LineHolder() == self;
            if (!held) {
                if (!m_link->HoldLine(self)) return false;
                // The watcher (or the port's reader) looks no more for data
                // until the line is given back.
                if (tcp) m_pTcpPort->Client().PauseReadNotifications();
                else m_pSerialPort->Port().WatchInput(false);
            }
            // While the line pauses after the command, and its last reply came
            // within such a pause, the reply is looked for when the pause has
            // ended: one wake-up where waiting for it first makes two (the
            // reply, then the pause's end before the next line may go).
            if (m_pSerialPort && m_replyWithinPause) {
                if (const DWORD pause = m_link->LazyHoldLeftMs(); pause > 0) {
                    Sleep(std::min<DWORD>(pause, static_cast<DWORD>(slice)));
                    if (m_link->LazyHoldLeftMs() > 0) continue;
                    read = ReadHeldSerial(0, broken);
                    if (!read) m_replyWithinPause = false;
                }
            }
            // What is left of the command goes out when its send delay ends.
            if (!read && !broken) WriteHeldOut();
            int wait = slice;
            if (m_link->outPending.load() && m_link->LazyHoldLeftMs() > 0)
                wait = std::min<int>(wait, static_cast<int>(m_link->LazyHoldLeftMs()));
            if (!read && !broken) {
                read = m_pSerialPort ? ReadHeldSerial(wait, broken) : ReadHeldTcp(wait, broken);
                if (read && m_pSerialPort) m_replyWithinPause = m_link->LazyHoldLeftMs() > 0;
            }
        }
        if (read) {
            // A serial read's text is this thread's to take (GetInBuffAtOnce) as it is delivered.
            if (m_heldReadReady) m_heldReadOwner.store(self, std::memory_order_relaxed);
            delivered();
            m_heldReadOwner.store(0, std::memory_order_relaxed);
            m_heldReadReady = false;
            return true;
        }
        if (broken) {
            // The port's reader tells the window of a hang-up or a closed
            // peer; the waiting command need not wait for that.
            GiveLineBack();
            if (lineBroken) *lineBroken = true;
            return false;
        }
    }
}

void CCommManager::WakeLineWait()
{
    // Anything queued for the thread ends its wait on the line.
    if (const HWND window = GetSafeHwnd()) ::PostMessageW(window, WM_NULL, 0, 0);
}

bool CCommManager::OnWindowThread() const
{
    const HWND window = GetSafeHwnd();
    if (!window) return false;
    const DWORD thread = m_windowThread.load(std::memory_order_relaxed);
    return (thread != 0 ? thread : ::GetWindowThreadProcessId(window, nullptr)) == ::GetCurrentThreadId();
}

void CCommManager::GiveLineBack()
{
    const DWORD self = ::GetCurrentThreadId();
    // The link's own thread gives its line back when it pumps its messages.
    if (OnWindowThread()) return;
    if (m_link->LineHolder() != self) return;
    // What this thread still has to write goes out first, its delays kept
    // (within a bound: a line that takes nothing leaves the rest to the writer).
    const DWORD start = GetTickCount();
    while (m_link->outPending.load() && !m_portsGoing.load() && GetTickCount() - start < kSerialWriteTimeoutMs) {
        if (const DWORD rest = m_link->LazyHoldLeftMs(); rest > 0) Sleep(rest);
        std::lock_guard guard(m_portLock);
        bool progressed = false;
        if (!WriteHeldOut(&progressed) || !progressed) break;
    }
    std::lock_guard guard(m_portLock);
    m_link->GiveLineBack(self);
    // Text left is the writer's again.
    if (m_link->outPending.load()) m_link->SetOutPending(true);
    if (m_pTcpPort && m_pTcpPort->IsStarted()) m_pTcpPort->Client().ResumeReadNotifications();
    // The reader, asleep while the line was held, is woken only by what came
    // since (an action's end): a cycle of replies taken here costs it nothing.
    if (m_pSerialPort) m_pSerialPort->Port().WatchInput(true);
}

bool CCommManager::ReadHeldSerial(int timeoutMs, bool& broken)
{
    platform::SerialPort& port = m_pSerialPort->Port();
    if (m_holdArea.size() < kCommReceiveAreaBytes) m_holdArea.resize(kCommReceiveAreaBytes);
    std::size_t got = 0;
    const platform::SerialStatus status = port.Read(m_holdArea.data(), kCommReceiveAreaBytes, timeoutMs, got);
    if (status != platform::SerialStatus::Ok) {
        broken = status != platform::SerialStatus::TimedOut;
        return false;
    }
    if (got == 0) return false;
    BufferLock lock(m_inBufLock);
    if (!lock) return false;
    TakeRead(std::string_view(reinterpret_cast<const char*>(m_holdArea.data()), got), true);
    // The rest of what is queued in the same read, as ReadSerial takes it. A
    // read that did not fill the area found the queue empty: what comes after
    // it is the next wait's, and the driver need not be asked.
    std::size_t total = got;
    while (got == kCommReceiveAreaBytes && total < kMaxReadPassBytes && port.InputQueueBytes() > 0) {
        got = 0;
        if (port.Read(m_holdArea.data(), kCommReceiveAreaBytes, 0, got) != platform::SerialStatus::Ok || got == 0) break;
        TakeRead(std::string_view(reinterpret_cast<const char*>(m_holdArea.data()), got), false);
        total += got;
    }
    m_heldRead.assign(m_CommSet.strInBuffAtOnce.view());
    m_heldReadReady = true;
    return true;
}

bool CCommManager::ReadHeldTcp(int timeoutMs, bool& broken)
{
    if (timeoutMs > 0) return ReceiveHeldTcp(broken, timeoutMs);
    platform::TcpClient& client = m_pTcpPort->Client();
    if (!client.WaitReadable(0)) {
        broken = !client.IsConnected();
        return false;
    }
    return ReceiveHeldTcp(broken);
}

bool CCommManager::ReceiveHeldTcp(bool& broken, int waitMs)
{
    if (m_holdArea.size() < kMaxReadPassBytes) m_holdArea.resize(kMaxReadPassBytes);
    const int areaBytes = static_cast<int>(m_holdArea.size());
    // The wait comes before the in buffer is locked: a sender on another
    // thread does not wait for the reply with it.
    int waited = 0;
    if (waitMs > 0) {
        waited = m_pTcpPort->ReceiveWithin(m_holdArea.data(), areaBytes, waitMs, broken);
        if (waited <= 0) return false;
    }
    BufferLock lock(m_inBufLock);
    if (!lock) return false;
    std::size_t total = 0;
    while (total < kMaxReadPassBytes) {
        const int n = waited > 0 ? std::exchange(waited, 0) : m_pTcpPort->Receive(m_holdArea.data(), areaBytes);
        if (n <= 0) break;
        TakeRead(std::string_view(reinterpret_cast<const char*>(m_holdArea.data()), static_cast<std::size_t>(n)),
                 total == 0);
        total += static_cast<std::size_t>(n);
        if (n < areaBytes) break;
    }
    // Readable with nothing to read: the peer has closed.
    if (total == 0) broken = true;
    return total > 0;
}

void CCommManager::TakeRead(std::string_view bytes, bool first)
{
    std::u16string& text = m_CommSet.strInBuffAtOnce.str();
    if (first) text.clear();
    const std::size_t from = text.size();
    // Decoded a receive area at a time: a long reply makes no large passing
    // copies, which the allocator would hand back to the system and fetch
    // again for the next one.
    while (!bytes.empty()) {
        const std::size_t piece = std::min(bytes.size(), kCommReceiveAreaBytes);
        m_decoder.FeedInto(text, bytes.substr(0, piece));
        bytes.remove_prefix(piece);
    }
    if (m_CommSet.bAddToInBuff) m_CommSet.strInBuff.str().append(text, from, std::u16string::npos);
}

bool CCommManager::WaitForInputOnOwnThread(int timeoutMs, const std::function<void()>& delivered,
                                           const std::function<bool()>& keepWaiting, bool* lineBroken)
{
    if (!m_pTcpPort || !m_CommSet.bReady || !m_pTcpPort->IsStarted()) return false;
    platform::TcpClient& client = m_pTcpPort->Client();
    // A read the watcher has announced goes its usual way, in order; so does
    // the line while another thread holds it.
    if (!m_link->HoldLine(::GetCurrentThreadId())) return false;
    if (!m_watchHeld.exchange(true)) {
        // The watcher keeps still until this thread next pumps its messages
        // (while it waits for a later reply, or is idle): a run of commands
        // does not wake it for each.
        client.PauseReadNotifications();
        PostMessage(kWatchAgainMessage, m_link->linkId.load(), 0);
    }
    // One wait on the socket for the whole time, which also ends as soon as
    // anything is queued for this thread (taken after the post above; see
    // WakeLineWait for keepWaiting): the thread is not woken every few
    // milliseconds to look, and sets no short timer for each command, whose
    // arming and cancelling cost more than the reply's own wake-up. Without
    // the wake descriptor it looks in slices as before.
    const std::uint64_t queued = platform::QueuedInputVersion();
    platform::QueuedInputWake wake;
    const int sliceCap = wake.Descriptor() >= 0 ? std::numeric_limits<int>::max() : kOwnThreadSliceMs;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto waitOn = [&](auto&& wait) {
        for (;;) {
            if (platform::QueuedInputVersion() != queued || (keepWaiting && !keepWaiting())) return false;
            const std::int64_t left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) return false;
            if (wait(static_cast<int>(std::min<std::int64_t>(left, sliceCap)))) return true;
            // A line gone makes nothing readable any more.
            if (!client.IsConnected()) return false;
        }
    };
    // Readable; a wake-up empties the descriptor and the loop above looks why.
    const auto waitReadable = [&](int ms) {
        const platform::TcpClient::Wait result = client.WaitReadableOr(wake.Descriptor(), ms);
        if (result == platform::TcpClient::Wait::Woken) wake.Clear();
        return result == platform::TcpClient::Wait::Readable;
    };
    if (delivered && m_waiterMayRead.load()) {
        // The attached window would only hand the text to the waiting
        // command: it goes there from here, without a read event, before
        // the line is given back (no later read can overtake it).
        // Most replies come within a slice: for that long the wait is the
        // receive itself, one call where a wait and a receive make two, and
        // anything queued for the thread waits for the slice's end; after
        // it the wait on the socket also wakes for the queue.
        bool broken = false;
        bool firstSlice = true;
        const bool read = waitOn([&](int ms) {
            if (std::exchange(firstSlice, false)) {
                if (ReceiveHeldTcp(broken, std::min(ms, kOwnThreadSliceMs))) return true;
            } else if (waitReadable(ms)) {
                return ReceiveHeldTcp(broken) || broken;
            }
            broken = broken || !client.IsConnected();
            return broken;
        }) && !broken;
        if (read) delivered();
        m_link->GiveLineBack(::GetCurrentThreadId());
        if (broken && lineBroken) *lineBroken = true;
        return read;
    }
    const bool readable = waitOn(waitReadable);
    // The line is this thread's only while it waits on it: a poll may take it
    // while this thread is busy elsewhere (the watcher stays paused).
    m_link->GiveLineBack(::GetCurrentThreadId());
    if (!readable) return false;
    // As the watcher would have announced it.
    const std::shared_ptr<comm::LinkShared> link = m_link;
    const HWND self = GetSafeHwnd();
    link->AnnounceRead([&] {
        ::SendMessageW(self, WM_COMM_LINK_EVENT, link->linkId.load(), MakeLinkEvent(LINK_EVENT_READ));
        return true;
    });
    return true;
}

bool CCommManager::HandOverOnWatcher(std::function<void()> delivered)
{
    if (!delivered || !GetSafeHwnd() || ::GetWindowThreadProcessId(GetSafeHwnd(), nullptr) != ::GetCurrentThreadId())
        return false;
    if (!m_pTcpPort || !m_CommSet.bReady || !m_pTcpPort->IsStarted() || !m_waiterMayRead.load()) return false;
    {
        std::lock_guard guard(m_link->watcherReadLock);
        m_link->watcherRead = [this, delivered = std::move(delivered)] { return ReadOnWatcher(delivered); };
    }
    // The watcher, held still through a run of commands, looks at the line
    // again now (a poll that holds the line resumes it when it gives it back);
    // one that is not held is not woken for nothing.
    if (m_watchHeld.exchange(false) && m_link->LineHolder() == 0) m_pTcpPort->Client().ResumeReadNotifications();
    return true;
}

void CCommManager::StopHandingOverOnWatcher()
{
    std::lock_guard guard(m_link->watcherReadLock);
    m_link->watcherRead = nullptr;
}

bool CCommManager::ReadOnWatcher(const std::function<void()>& delivered)
{
    if (!m_waiterMayRead.load()) return false;
    // Never waits for the port lock: the link's thread holds it while it
    // stops this watcher. The read is then left to its event.
    std::unique_lock guard(m_portLock, std::try_to_lock);
    if (!guard.owns_lock() || !m_pTcpPort || !m_pTcpPort->IsStarted()) return false;
    const DWORD self = ::GetCurrentThreadId();
    if (!m_link->HoldLine(self)) return false;
    bool broken = false;
    const bool read = ReadHeldTcp(0, broken);
    guard.unlock();
    // Handed over before the line is given back: no later read overtakes it.
    if (read) delivered();
    m_link->GiveLineBack(self);
    return read;
}

LRESULT CCommManager::OnWatchAgain(WPARAM wParam, LPARAM)
{
    if (wParam != m_link->linkId.load() || !m_watchHeld.exchange(false)) return 0;
    // A poll that holds the line resumes the watcher when it gives it back.
    if (m_link->LineHolder() != 0) return 0;
    if (m_pTcpPort && m_pTcpPort->IsStarted()) m_pTcpPort->Client().ResumeReadNotifications();
    return 0;
}

bool CCommManager::HasUnreadInput() const
{
    if (m_link->readsAnnounced.load() > 0) return true;
    // Text that came while the watcher is held is unread too, though unannounced.
    if (!m_watchHeld.load()) return false;
    std::lock_guard guard(m_portLock);
    return m_pTcpPort && m_pTcpPort->Client().AvailableBytes() > 0;
}

LRESULT CCommManager::OnCommNotify(WPARAM wParam, LPARAM lParam)
{
    // A read event counts as unread until its text has reached the attached
    // window (or was found to be no one's).
    struct ReadHandled {
        comm::LinkShared* link;
        ~ReadHandled()
        {
            if (link) --link->readsAnnounced;
        }
    } handled{LOWORD(static_cast<std::uintptr_t>(lParam)) == LINK_EVENT_READ ? m_link.get() : nullptr};
    // A late event of a link that has been closed (and maybe opened anew) is not this link's.
    if (wParam != m_link->linkId.load()) return 0;
    switch (LOWORD(static_cast<std::uintptr_t>(lParam))) {
    case LINK_EVENT_READ: {
        const bool ready = m_CommSet.bReady;
        ReadProc();
        // Data that came before the connected event is announced again by the port's start.
        if (!ready) return 0;
        break;
    }
    case LINK_EVENT_WRITE:
        WriteProc();
        break;
    case LINK_EVENT_CONNECT:
        if (!Start(lParam)) return 0;
        break;
    case LINK_EVENT_CLOSE:
        Close();
        break;
    default:
        break;
    }
    if (m_hAttachedWnd) ::SendMessageW(m_hAttachedWnd, WM_COMM_LINK_EVENT, wParam, lParam);
    return 0;
}

void CCommManager::OnSysCommand(UINT nID, LPARAM lParam)
{
    // Closing the window during a host-name lookup waits until the lookup has ended.
    if ((nID & 0xFFF0) == SC_CLOSE && m_CommSet.nPortType == PORT_TCP && m_CommSet.bOpen && !m_CommSet.bReady &&
        m_pTcpPort && m_pTcpPort->IsResolving()) {
        PostMessage(WM_SYSCOMMAND, nID, lParam);
        return;
    }
    CWnd::OnSysCommand(nID, lParam);
}

void CCommManager::OnDestroy()
{
    // Without its window the link would get no more events; it must not run on unseen.
    Close();
    CWnd::OnDestroy();
}

bool CCommManager::Start(LPARAM lParam)
{
    if (m_pSerialPort) {
        m_pSerialPort->Start();
    } else if (m_pTcpPort) {
        {
            PortBusy busy(m_link);
            m_pTcpPort->Start(lParam);
            if (busy.ManagerGone()) return false;
        }
        FinishDeferredClose();
    }
    return true;
}

void CCommManager::ReadProc()
{
    if (m_pSerialPort) {
        ReadSerial();
        m_pSerialPort->EndRead();
    } else if (m_pTcpPort) {
        ReadTcp();
    }
}

void CCommManager::ReadSerial()
{
    if (!m_CommSet.bReady) return;
    m_CommSet.bReceiving = 1;
    if (m_pSerialPort->IsPortOpen()) {
        BufferLock lock(m_inBufLock);
        if (lock) {
            platform::SerialPort& port = m_pSerialPort->Port();
            m_CommSet.strInBuffAtOnce.str().clear();
            std::size_t total = 0;
            // A line that never falls silent must not keep this thread here for good.
            while (total < kMaxReadPassBytes) {
                const long queued = port.InputQueueBytes();
                if (queued <= 0) break;
                const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(queued), kCommReceiveAreaBytes);
                std::size_t got = 0;
                port.Read(m_CommSet.byRecvBuff, n, kSerialReadTimeoutMs, got);
                if (got == 0) break;
                TakeRead(std::string_view(reinterpret_cast<const char*>(m_CommSet.byRecvBuff), got), false);
                total += got;
            }
        }
    }
    m_CommSet.bReceiving = 0;
}

void CCommManager::ReadTcp()
{
    if (!m_CommSet.bReady) return;
    platform::TcpClient& client = m_pTcpPort->Client();
    const bool started = m_pTcpPort->IsStarted();
    if (started) client.PauseReadNotifications();
    m_CommSet.bReceiving = 1;
    {
        BufferLock lock(m_inBufLock);
        if (lock) {
            if (m_tcpReadArea.empty()) m_tcpReadArea.resize(kMaxReadPassBytes);
            const int areaBytes = static_cast<int>(m_tcpReadArea.size());
            // Decoded straight into the record's buffers, which keep their room
            // from read to read.
            m_CommSet.strInBuffAtOnce.str().clear();
            // Everything the socket holds in one pass, as a serial read does:
            // a reply of many blocks is not one round through the messages each.
            std::size_t total = 0;
            while (total < kMaxReadPassBytes) {
                const int n = m_pTcpPort->Receive(m_tcpReadArea.data(), areaBytes);
                if (n <= 0) break;
                total += static_cast<std::size_t>(n);
                TakeRead(std::string_view(reinterpret_cast<const char*>(m_tcpReadArea.data()), static_cast<std::size_t>(n)),
                         false);
                if (n < areaBytes) break;
            }
        }
    }
    if (started && !m_watchHeld.load()) client.ResumeReadNotifications();
    m_CommSet.bReceiving = 0;
}

void CCommManager::WriteProc()
{
    if (m_pSerialPort) {
        WriteSerial();
        m_pSerialPort->EndWrite();
    } else if (m_pTcpPort) {
        WriteTcp();
        m_pTcpPort->EndWrite();
    }
}

void CCommManager::TakeWritten(const comm::SendChunk& chunk, std::size_t written)
{
    CString& out = m_CommSet.strOutBuff;
    std::size_t skip = 0;
    // A chunk that went out whole needs no counting of its characters' bytes.
    const std::size_t done = written == chunk.bytes.size()
                                 ? chunk.characters
                                 : comm::CompletedCharacters(out.view().substr(0, chunk.characters), m_nOutSkipBytes,
                                                             written, skip);
    // Into the room the last write's text left.
    m_CommSet.strOutBuffAtOnce.str().assign(out.view().substr(0, done));
    out.Delete(0, static_cast<int>(done));
    m_nOutSkipBytes = skip;
}

void CCommManager::WriteSerial()
{
    BufferLock lock(m_outBufLock);
    if (lock) WriteSerialLocked();
}

void CCommManager::WriteSerialLocked()
{
    if (!m_CommSet.bOpen || !m_CommSet.bReady || !m_pSerialPort->IsPortOpen()) return;
    m_CommSet.strOutBuffAtOnce.Empty();
    CString& out = m_CommSet.strOutBuff;
    if (!out.IsEmpty() && m_CommSet.bWriteAllowed) {
        // The rest of the send delay of the line holder's last line becomes a
        // timed one for any other writer: its turn comes when it ends.
        if (const DWORD rest = m_link->LazyHoldLeftMs(); rest > 0 && !m_bLazyDelay) {
            m_pSerialPort->StartSendDelay(rest);
            m_link->outPending = true;
            return;
        }
        platform::SerialPort& port = m_pSerialPort->Port();
        // Never more than the driver's queue can take without overflowing.
        // The queue only drains between two writes, so the count last asked
        // plus what went out since bounds it: the driver is asked again only
        // when that bound leaves too little room for the text.
        if (m_serialQueuedBound < 0 ||
            m_serialQueuedBound + static_cast<long>(out.GetLength()) > kSerialWriteWindowBytes) {
            m_serialQueuedBound = port.OutputQueueBytes();
        }
        const long queued = m_serialQueuedBound;
        const long room = queued < 0 ? 0 : kSerialWriteWindowBytes - queued;
        if (room > 0) {
            const comm::SendPacing pacing{m_CommSet.wDelayPerLine, m_CommSet.wDelayPerChar, m_CommSet.wCRSend};
            const comm::SendChunk chunk =
                comm::PlanSendChunk(out.view(), m_nOutSkipBytes, pacing, static_cast<std::size_t>(room));
            if (chunk.characters > 0) {
                std::size_t written = 0;
                // While the line refuses output, later attempts wait only briefly, so the window stays live.
                port.Write(chunk.bytes.data(), chunk.bytes.size(),
                           m_bWriteFailed ? kSerialRetryTimeoutMs : kSerialWriteTimeoutMs, written);
                m_serialQueuedBound += static_cast<long>(written);
                TakeWritten(chunk, written);
                if (written == chunk.bytes.size()) {
                    m_bWriteFailed = false;
                    if (chunk.delayMs > 0 && m_bLazyDelay) m_link->HoldLazily(chunk.delayMs);
                    else if (chunk.delayMs > 0) m_pSerialPort->StartSendDelay(chunk.delayMs);
                } else if (!m_bWriteFailed) {
                    // What did not go out stays queued; the attached window learns of the failure once.
                    m_bWriteFailed = true;
                    PostMessage(WM_COMM_LINK_EVENT, m_link->linkId.load(), MakeLinkEvent(LINK_EVENT_ERROR));
                }
            }
        }
    }
    m_link->outPending = !out.IsEmpty();
}

void CCommManager::WriteTcp()
{
    BufferLock lock(m_outBufLock);
    if (lock) WriteTcpLocked();
}

void CCommManager::WriteTcpLocked()
{
    if (!m_CommSet.bOpen || !m_CommSet.bReady) return;
    m_CommSet.strOutBuffAtOnce.Empty();
    CString& out = m_CommSet.strOutBuff;
    if (!out.IsEmpty() && m_CommSet.bWriteAllowed && m_pTcpPort->IsStarted()) {
        const comm::SendChunk chunk =
            comm::PlanSendChunk(out.view(), m_nOutSkipBytes, {}, std::numeric_limits<std::size_t>::max());
        std::size_t sent = 0;
        // What the socket does not take now stays queued for the next turn.
        m_pTcpPort->Client().Send(chunk.bytes.data(), chunk.bytes.size(), sent, 0);
        TakeWritten(chunk, sent);
    }
    m_link->outPending = !out.IsEmpty();
}

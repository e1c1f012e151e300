#include "manager/core/ControllerProtocol.h"

#include "comm/AnswerLine.h"
#include "comm/CommManager.h"
#include "manager/core/SystemHelpers.h"
#include "platform/core/DecimalDigits.h"
#include "platform/core/KernelObject.h"
#include "platform/core/Messages.h"
#include "platform/core/Synchronization.h"
#include "platform/core/Time.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <string_view>

namespace {

constexpr std::array<const char16_t*, 71> kKeywords = {
    u"K",        u"M",         u"P",         u"S",         u"AC",        u"DC",        u"Q",
    u"ZL",       u"ZH",        u"N",         u"J",         u"F",         u"C",         u"T",
    u"INB",      u"IN",        u"OUTB",      u"OUT",       u"OPTB",      u"OPT",       u"WIN",
    u"WOUT",     u"IO",        u"WIO",       u"D",         u"MSG",       u"ALM",       u"WARN",
    u"RECF",     u"RECT",      u"RECP",      u"RECS",      u"RECM",      u"RECN",      u"RECC",
    u"RECV",     u"RECI",      u"RECO",      u"REC",       u"PNT",       u"CONT",      u"IF",
    u"ROBOT",    u"VER",       u"VER2",      u"H",         u"COMW",      u"SETID",     u"TYPE",
    u"COPY",     u"DEL",       u"INIT PNT",  u"INIT REC",  u"INIT TRIP", u"INIT TIME", u"INIT COMW",
    u"READ PNT", u"READ PRM",  u"READ HPRM", u"READ REC",  u"START",     u"ORG",       u"JOG+",
    u"JOG-",     u"INCH+",     u"INCH-",     u"TEACH",     u"STOP",      u"SRVO",      u"BRK",
    u"RESET",
};

constexpr const char16_t* kLineEnd = u"\r\n";
constexpr const char16_t* kTimeOutText = u"TimeOut";
constexpr const char16_t* kOverflowText = u"Overflow";
constexpr const char16_t* kInProgressText = u"Command in progress";
constexpr const char16_t* kInvalidNodeText = u"Invalid Node No.";
constexpr const char16_t* kNgAnswerText = u"Error!";
constexpr const char16_t* kTimeOutAnswerText = u"time out";
constexpr const char16_t* kNoOkAnswerText = u"OK not found";
constexpr const char16_t* kCancelledAnswerText = u"Cancelled";

// The text after the last command: only its last, unfinished line is kept.
constexpr int kMaxIdleChars = 4096;
// How long after a command went out its wait may sit on the line itself
// (when the link can), not pumping this thread's messages meanwhile: a reply
// that comes at once is taken without a round through another thread. The
// link's wait ends early once anything is queued for the thread; on a busy
// machine a reply delayed by a few milliseconds is still taken there, not
// through the socket's watcher, which costs two more wake-ups.
constexpr auto kLineWait = std::chrono::milliseconds(20);
// How long a reply that has come in but waits to be read (the thread that
// reads the link is busy) may extend the wait.
constexpr DWORD kUnreadGraceMs = 20000;

// Command lines are built for every command, dozens in a whole read: by
// plain appends, not through the wide printf. Numbers in decimal, texts as
// they are.
void AppendPart(CString& text, int number) { platform::AppendDecimal(text.str(), number); }
// Literals by view, their lengths known where the line is built.
void AppendPart(CString& text, std::u16string_view part) { text.str().append(part); }
void AppendPart(CString& text, const char16_t* part) { AppendPart(text, std::u16string_view(part)); }
void AppendPart(CString& text, const CString& part) { text += part; }

// A command's "@" or "@?" and keyword, appended.
void AppendKeyword(std::u16string& text, int kind, BOOL query)
{
    text.append(query ? std::u16string_view(u"@?") : std::u16string_view(u"@"));
    if (kind == kCmdCOM && query) {
        text.append(u"COMR");
    } else if (kind >= 0 && kind < static_cast<int>(kKeywords.size())) {
        text.append(kKeywords[static_cast<size_t>(kind)]);
    } else {
        text.append(u"???");
    }
}

template <class... Parts>
CString LineOf(CString text, const Parts&... parts)
{
    (AppendPart(text, parts), ...);
    return text;
}

// A query's line, keyword and parts with its line end, in room kept on the
// thread: the status poll builds several a cycle. Valid up to the next
// call on the thread; the command copies it as it starts.
template <class... Parts>
const CString& CommandLine(int kind, const Parts&... parts)
{
    thread_local CString line;
    line.Empty();
    AppendKeyword(line.str(), kind, TRUE);
    (AppendPart(line, parts), ...);
    return line;
}

class CommManagerLink : public ControllerLink {
public:
    CommManagerLink(CCommManager* link, CControllerProtocol* engine) : m_link(link), m_engine(engine) {}
    int SendData(const CString& text) override { return m_link->SendData(text); }
    CString GetInBuffAtOnce() override { return m_link->GetInBuffAtOnce(); }
    void GetInBuffAtOnce(CString& text) override { m_link->GetInBuffAtOnce(text); }
    int GetPortType() override { return m_link->GetPortType(); }
    bool HasUnreadInput() override { return m_link->HasUnreadInput(); }
    bool WaitForInput(DWORD ms, const std::function<bool()>& keepWaiting, bool& lineBroken) override
    {
        return m_link->WaitForInputHere(static_cast<int>(ms), [this] { m_engine->OnDataArrived(); }, keepWaiting,
                                        &lineBroken);
    }
    void WakeWaitForInput() override { m_link->WakeLineWait(); }
    bool BeginReaderHandOver() override
    {
        return m_link->HandOverOnWatcher([this] { m_engine->OnDataArrived(); });
    }
    void EndReaderHandOver() override { m_link->StopHandingOverOnWatcher(); }
    bool WaitsAwayFromWindows() override { return m_link->GetSafeHwnd() && !m_link->OnWindowThread(); }

private:
    CCommManager* m_link;
    CControllerProtocol* m_engine;
};

static_assert(kOfflinePortType == PORT_OFFLINE);

}  // namespace

CControllerProtocol::CControllerProtocol() : m_textEvent(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}

CControllerProtocol::~CControllerProtocol()
{
    if (m_textEvent) CloseHandle(m_textEvent);
}

void CControllerProtocol::SetLink(CCommManager* link)
{
    // The data manager sets its link again each time it applies settings;
    // the same link keeps its adapter, which a command may be using.
    if (link && link == m_commManager.load() && m_link.load() == m_commManagerLink.get()) return;
    std::unique_ptr<ControllerLink> adapter = link ? std::make_unique<CommManagerLink>(link, this) : nullptr;
    m_link.store(adapter.get());
    m_commManager.store(link);
    m_commManagerLink = std::move(adapter);
}

void CControllerProtocol::SetControllerLink(ControllerLink* link)
{
    m_commManager.store(nullptr);
    m_link.store(link);
}

void CControllerProtocol::ClearBusy()
{
    CString idleLines;
    {
        std::lock_guard guard(m_lock);
        NoteUnfinishedLocked();
        idleLines = EndInFlightLocked();
    }
    if (!idleLines.IsEmpty()) ScanForCommandEnd(idleLines.view());
    SignalText();
}

void CControllerProtocol::NoteUnfinishedLocked()
{
    const std::uint32_t id = m_inFlight.load();
    if (id == 0) return;
    const std::uint64_t answered = m_answeredUpTo.load();
    const std::uint32_t upTo = static_cast<std::uint32_t>(answered);
    if (answered >> 32 == id && upTo != 0) {
        m_unfinished = comm::UnfinishedAnswer{std::u16string(m_command.view()), static_cast<long>(upTo) - 1};
        return;
    }
    // The wait has read none of its lines yet; what came and is still untaken
    // (often the cut first line alone) tells where the rest goes on. Nothing
    // untaken: nothing came, or the wait took it a moment ago (it then holds
    // the whole reply, most likely).
    if (m_receive.IsEmpty()) return;
    comm::ReplyAttribution cut(m_command.view(), AnswerNeedOf(m_command.view()));
    if (!cut.AnswersManyLines()) return;
    std::u16string_view rest = m_receive.view();
    std::u16string_view line;
    while (CutReplyLine(rest, line)) {
        size_t at = 0;
        const ReplyToken token = FindLineToken(line, m_node, &at);
        // Its own OK came: the answer is whole.
        if (cut.Take(line, AttributionToken(token)) && token == ReplyToken::Ok) return;
    }
    long last = 0;
    if (const std::optional<long> read = cut.LastAnswerIndex()) {
        last = *read;
    } else if (comm::LineAddress asked; comm::ParseCommandAddress(m_command.view(), asked) && asked.first) {
        // A range's cut first line is the line of its first index.
        last = *asked.first;
    } else if (const std::optional<long> torn = comm::TornLineIndex(rest)) {
        // A bulk read's lines name no index known beforehand: the digits of the
        // cut line, if any came, are at most its index.
        last = *torn;
    } else {
        return;
    }
    m_unfinished = comm::UnfinishedAnswer{std::u16string(m_command.view()), last};
    m_restText.Empty();
}

void CControllerProtocol::FollowUnfinishedLocked(const CString& text)
{
    // The rest of a cut answer coming while no command is in flight: where it
    // has got to, and whether it ended (its OK, or any token) before the next
    // command goes out.
    m_restText += text;
    comm::LineAddress asked;
    const int node = comm::ParseCommandAddress(m_unfinished->command, asked) ? static_cast<int>(asked.node.value_or(0)) : 0;
    std::u16string_view rest = m_restText.view();
    std::u16string_view line;
    while (CutReplyLine(rest, line)) {
        size_t at = 0;
        if (FindLineToken(line, node, &at) != ReplyToken::None) {
            m_unfinished.reset();
            m_restText.Empty();
            return;
        }
        if (const std::optional<long> index = comm::AnswerLineIndex(line, m_unfinished->command))
            m_unfinished->lastIndex = std::max(m_unfinished->lastIndex, *index);
    }
    m_restText = CString(rest);
    if (m_restText.GetLength() > kMaxIdleChars) m_restText.Empty();
}

void CControllerProtocol::NoteAnsweredUpTo(std::uint32_t id, long last)
{
    // An index has at most nine digits: it fits the low half.
    m_answeredUpTo.store(std::uint64_t{id} << 32 | static_cast<std::uint32_t>(last + 1));
}

CString CControllerProtocol::EndInFlightLocked()
{
    m_node = 0;
    m_command.Empty();
    m_inFlight.store(0);
    return KeepUntakenForActionEnd();
}

CString CControllerProtocol::KeepUntakenForActionEnd()
{
    // What came after the command's own reply, never taken by its wait, may
    // hold the awaited action's END (or the start of its line): it is read
    // as text after the command.
    if (m_notifyWindow) m_idleText = m_endHead.IsEmpty() ? m_receive : m_endHead;
    m_endHead.Empty();
    return TakeIdleLines();
}

CString CControllerProtocol::TakeIdleLines()
{
    CString lines;
    const int cr = m_idleText.ReverseFind(u'\r');
    if (cr >= 0) {
        lines = m_idleText.Left(cr + 1);
        m_idleText.Delete(0, cr + 1);
    }
    if (m_idleText.GetLength() > kMaxIdleChars) m_idleText.Empty();
    return lines;
}

CString CControllerProtocol::GetLastErrorText() const
{
    std::lock_guard guard(m_lock);
    return m_lastError;
}

CString CControllerProtocol::GetActionEndText() const
{
    std::lock_guard guard(m_lock);
    return m_actionEnd;
}

int CControllerProtocol::GetLastNgCode() const
{
    const CString error = GetLastErrorText();
    if (error.Left(3) != u"NG.") return -1;
    const int equals = error.Find(u'=');
    if (equals < 0) return -1;
    const CString digits = error.Mid(equals + 1).Trim();
    if (digits.IsEmpty() || digits.GetLength() > 2) return -1;
    int code = 0;
    for (int i = 0; i < digits.GetLength(); ++i) {
        const char16_t ch = digits[i];
        int digit = -1;
        if (ch >= u'0' && ch <= u'9') digit = ch - u'0';
        if (ch >= u'A' && ch <= u'F') digit = ch - u'A' + 10;
        if (ch >= u'a' && ch <= u'f') digit = ch - u'a' + 10;
        if (digit < 0) return -1;
        code = code * 16 + digit;
    }
    return code;
}

void CControllerProtocol::SetLastErrorText(const CString& text)
{
    std::lock_guard guard(m_lock);
    m_lastError = text;
}

BOOL CControllerProtocol::IsOffline() const
{
    ControllerLink* link = m_link.load();
    return link && link->GetPortType() == kOfflinePortType ? TRUE : FALSE;
}

CString CControllerProtocol::KeywordOfCommand(int kind, BOOL query)
{
    CString text;
    AppendKeyword(text.str(), kind, query);
    return text;
}

int CControllerProtocol::BeginCommand(int node, const CString& text, HWND notifyWindow, std::uint32_t& id,
                                      std::optional<comm::UnfinishedAnswer>* rest)
{
    id = m_lastId.fetch_add(1) + 1;
    if (id == 0) id = m_lastId.fetch_add(1) + 1;  // 0 means idle
    std::uint32_t idle = 0;
    if (!m_inFlight.compare_exchange_strong(idle, id)) return kReplyBusy;

    ControllerLink* link = m_link.load();
    {
        std::lock_guard guard(m_lock);
        // Whatever came after the last command (a late reply, the rest of a
        // timed-out one) is no part of this command's answer; the unfinished
        // line of an awaited action's end is kept for the text that ends it.
        m_receive.Empty();
        // The rest of an unfinished answer may come before this command's reply.
        if (rest) *rest = std::move(m_unfinished);
        m_unfinished.reset();
        m_restText.Empty();
        m_reply.Empty();
        m_replyChars = 0;
        // Only a command to every node hands its whole reply back (Collect).
        m_keepReply = node == 0;
        m_endHead = m_notifyWindow && !notifyWindow ? m_idleText : CString();
        m_idleText.Empty();
        m_overflow = false;
        m_lineError.Empty();
        m_node = node;
        m_command = text;
        m_command.TrimRight(u"\r\n");
        if (notifyWindow) {
            m_notifyWindow = notifyWindow;
            m_awaitingEnd.store(true);
            m_notifyNode = node;
            m_actionStopped = false;
            m_actionEnd.Empty();
        }
    }
    m_sentAt.store(std::chrono::steady_clock::now().time_since_epoch().count());
    // Outside the lock: a link may hand over its reply before SendData returns.
    if (!link || !link->SendData(text)) {
        EndCommand(id);
        return kReplyRefused;
    }
    return kReplySent;
}

void CControllerProtocol::EndCommand(std::uint32_t id)
{
    CString idleLines;
    {
        std::lock_guard guard(m_lock);
        if (m_inFlight.load() != id) return;
        NoteUnfinishedLocked();
        idleLines = EndInFlightLocked();
    }
    if (!idleLines.IsEmpty()) ScanForCommandEnd(idleLines.view());
}

bool CControllerProtocol::EndOwnCommand(std::uint32_t id, const CString& lastError)
{
    CString idleLines;
    {
        std::lock_guard guard(m_lock);
        if (m_inFlight.load() != id) return false;
        m_lastError = lastError;
        idleLines = EndInFlightLocked();
    }
    if (!idleLines.IsEmpty()) ScanForCommandEnd(idleLines.view());
    return true;
}

int CControllerProtocol::Send(const CString& text)
{
    std::uint32_t id = 0;
    return BeginCommand(0, text, HWND(), id);
}

int CControllerProtocol::WaitLine(CString& line)
{
    const HandOverEnd end{*this};
    return WaitLineFor(0, line);
}

int CControllerProtocol::WaitLineFor(std::uint32_t id, CString& line, LineState* state)
{
    CString snapshot;
    DWORD start = GetTickCount();
    DWORD graceMs = 0;
    // The first look follows the clock's reading at once: no time to ask it again for.
    bool first = true;
    for (;;) {
        // Counted before the text is looked at: text that comes after the
        // look ends the wait below at once.
        const std::uint64_t signals = m_textSignals.load();
        CString copy;
        {
            std::lock_guard guard(m_lock);
            // An ended command takes nothing: what is there belongs to the next
            // one, whose wake-up this wait may have taken.
            if (id != 0 && m_inFlight.load() != id) {
                SignalText();
                return kWaitCancelled;
            }
            const int cr = m_receive.ReverseFind(u'\r');
            if (cr >= 0) {
                int taken = cr + 1;
                if (taken < m_receive.GetLength() && m_receive[taken] == u'\n') ++taken;
                if (taken == m_receive.GetLength()) {
                    // The usual case, all of it: the buffers change hands, nothing is copied.
                    line.str().swap(m_receive.str());
                    line.str().resize(static_cast<size_t>(cr) + 1);
                    m_receive.Empty();
                } else {
                    line.str().assign(m_receive.view().substr(0, static_cast<size_t>(cr) + 1));
                    m_receive.Delete(0, taken);
                }
                // What the reply's reader needs of the command, read with its line.
                if (state) {
                    state->node = m_node;
                    if (!m_lineError.IsEmpty()) {
                        m_lastError = m_lineError;
                        m_lineError.Empty();
                        state->lineError = true;
                    }
                }
                return kReplyLine;
            }
            if (m_overflow) {
                m_lastError = kOverflowText;
                return kReplyTimeout;
            }
            copy = m_receive;
        }

        const DWORD timeOut = static_cast<DWORD>(m_timeOutMs.load());
        const DWORD elapsed = first ? 0 : GetTickCount() - start;
        first = false;
        if (elapsed >= timeOut) {
            // Only a whole period without new text is a time-out.
            if (copy.IsEmpty() || copy == snapshot) {
                // Text that came in time but waits for a busy thread to read
                // it is not silence: the wait goes on, within a bound.
                ControllerLink* link = m_link.load();
                if (link && link->HasUnreadInput() && graceMs < kUnreadGraceMs) {
                    graceMs += timeOut > 0 ? timeOut : 1;
                    start = GetTickCount();
                    continue;
                }
                SetLastErrorText(kTimeOutText);
                return kReplyTimeout;
            }
            snapshot = copy;
            start = GetTickCount();
            continue;
        }
        WaitForText(id, timeOut - elapsed, signals);
    }
}

void CControllerProtocol::SignalText()
{
    ++m_textSignals;
    // Only a wait asleep on the event needs it: one that has not gone to
    // sleep yet sees the count change first (both sides count before they
    // look at the other's count).
    if (m_textSleepers.load() > 0) SetEvent(m_textEvent);
    // The same for a wait on the line of another thread; the thread that
    // waits there signals only text it read itself.
    if (const DWORD waiter = m_lineWaiter.load(); waiter != 0 && waiter != GetCurrentThreadId()) {
        if (ControllerLink* link = m_link.load()) link->WakeWaitForInput();
    }
}

void CControllerProtocol::WaitForText(std::uint32_t id, DWORD ms, std::uint64_t signals)
{
    const DWORD start = GetTickCount();
    // First on the line itself, where the link can: the reply is taken where
    // it arrives. A thread that serves no window (the status poll) sits there
    // for the whole wait; the user-interface thread only just after a send,
    // and only then looks at its messages, so that a run of commands keeps
    // the line.
    if (ControllerLink* link = m_link.load()) {
        DWORD lineMs = 0;
        if (link->WaitsAwayFromWindows()) {
            lineMs = ms;
        } else {
            const auto sent = std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(m_sentAt.load()));
            const auto left = kLineWait - (std::chrono::steady_clock::now() - sent);
            if (left.count() > 0)
                lineMs = std::min<DWORD>(ms, static_cast<DWORD>(std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        bool broken = false;
        if (lineMs > 0) {
            // Told while it waits: a command ended from another thread ends the wait.
            m_lineWaiter.store(GetCurrentThreadId());
            const bool read = link->WaitForInput(lineMs, [&] { return m_textSignals.load() == signals; }, broken);
            m_lineWaiter.store(0);
            if (read) return;
        }
        // No reply comes over a line that has gone: the command ends now, as
        // the link's own report of the loss would end it, not at its time-out
        // (which would tell of a controller that does not answer).
        if (broken) {
            EndWithLineError(id, kLinkErrorCode);
            return;
        }
        if (m_textSignals.load() != signals) return;
        // From here on, up to the command's end, the link's own reader takes
        // what comes off the line and hands it over itself, waking this wait:
        // no read event through this thread's messages. Begun before they are
        // pumped, which may let that reader look at the line again.
        if (!m_handOverLink.load() && link->BeginReaderHandOver()) m_handOverLink.store(link);
    }
    // The link's events reach the engine through this thread's messages when
    // it is the user-interface thread; a message or new text ends the wait.
    PumpMessages(1);
    if (m_textSignals.load() != signals) return;
    const DWORD elapsed = GetTickCount() - start;
    if (elapsed >= ms) return;
    // Counted as a sleeper before the count of texts is looked at: a reply
    // handed over after the look sets the event, one before changed the count.
    ++m_textSleepers;
    if (m_textSignals.load() == signals) MsgWaitForMultipleObjects(1, &m_textEvent, FALSE, ms - elapsed, QS_ALLINPUT);
    --m_textSleepers;
}

void CControllerProtocol::EndReaderHandOver()
{
    if (ControllerLink* link = m_handOverLink.exchange(nullptr)) link->EndReaderHandOver();
}

int CControllerProtocol::ClassifyReply(const CString& text)
{
    int node = 0;
    CString command;
    {
        std::lock_guard guard(m_lock);
        node = m_node;
        command = m_command;
    }
    CString own = text;
    const size_t actionsOwn = ScanForCommandEnd(text.view());
    if (actionsOwn != std::u16string_view::npos) {
        // A stopped action's NG is the action's, not a refusal of this command.
        std::u16string_view after = text.view().substr(actionsOwn);
        std::u16string_view line;
        CutReplyLine(after, line);
        own = CString(text.view().substr(0, actionsOwn)) + CString(after);
    }
    CString lastError;
    const int result = ClassifyReplyText(own.view(), node, command.view(), lastError);
    SetLastErrorText(lastError);
    return result;
}

size_t CControllerProtocol::ScanForCommandEnd(std::u16string_view text)
{
    HWND window;
    WPARAM ended = 0;
    size_t actionsOwn = std::u16string_view::npos;
    if (!m_awaitingEnd.load()) return actionsOwn;
    {
        std::lock_guard guard(m_lock);
        if (!m_notifyWindow) return actionsOwn;
        const std::u16string_view whole = text;
        std::u16string_view line;
        bool found = false;
        while (!found && CutReplyLine(text, line)) {
            size_t at = 0;
            switch (FindReplyToken(line, m_notifyNode, &at)) {
            case ReplyToken::End:
                ended = 1;
                found = true;
                m_actionEnd.Empty();
                break;
            case ReplyToken::Ng:
                ended = 0;
                found = true;
                m_actionEnd = CString(line.substr(at));
                // After a STOP the action's NG is expected: it ends the action
                // and is no refusal of whatever command is in flight now.
                if (m_actionStopped) actionsOwn = static_cast<size_t>(line.data() - whole.data());
                break;
            default: break;
            }
        }
        if (!found) return actionsOwn;
        window = m_notifyWindow;
        m_notifyWindow = HWND();
        m_awaitingEnd.store(false);
        m_actionStopped = false;
    }
    NotifyCommandEnded(window, ended);
    return actionsOwn;
}

void CControllerProtocol::NotifyCommandEnded(HWND window, WPARAM ended)
{
    if (IsWindow(window)) PostMessageW(window, kCommandEndedMessage, ended, 0);
}

void CControllerProtocol::OnDataArrived()
{
    ControllerLink* link = m_link.load();
    if (!link) return;
    // Kept from read to read: a long reply is not a fresh allocation each time.
    thread_local CString text;
    link->GetInBuffAtOnce(text);
    if (text.IsEmpty()) return;
    CString idleLines;
    {
        std::lock_guard guard(m_lock);
        if (m_inFlight.load() != 0) {
            if (!m_endHead.IsEmpty()) {
                // The rest of the action's line cut by this command's start.
                const int cr = text.Find(u'\r');
                if (cr >= 0) {
                    idleLines = m_endHead + text.Left(cr + 1);
                    m_endHead.Empty();
                } else {
                    m_endHead += text;
                    if (m_endHead.GetLength() > kMaxIdleChars) m_endHead.Empty();
                }
            }
            if (m_replyChars + static_cast<std::size_t>(text.GetLength()) > kMaxReplyChars) {
                m_overflow = true;
            } else {
                m_replyChars += static_cast<std::size_t>(text.GetLength());
                if (m_keepReply) m_reply += text;
                // Usually the whole reply comes in one read, to nothing waiting:
                // the buffers change hands (both keep their room), nothing is copied.
                if (m_receive.IsEmpty()) {
                    m_receive.str().swap(text.str());
                } else {
                    m_receive += text;
                }
            }
        } else {
            if (m_unfinished) FollowUnfinishedLocked(text);
            if (m_notifyWindow) {
                // An action's END may come long after its wait ended.
                m_idleText += text;
                idleLines = TakeIdleLines();
            }
        }
    }
    if (!idleLines.IsEmpty()) ScanForCommandEnd(idleLines.view());
    SignalText();
}

void CControllerProtocol::EndInFlightWithLineErrorLocked(int code)
{
    CString line;
    if (m_node > 0) {
        line.Format(u"NG.%d=%02x\r\n", m_node, code & 0xFF);
    } else {
        line.Format(u"NG.=%02x\r\n", code & 0xFF);
    }
    m_receive = line;
    // The command's own end, whoever's reply was coming in.
    m_lineError = line;
    m_lineError.TrimRight(u"\r\n");
}

void CControllerProtocol::EndWithLineError(std::uint32_t id, int code)
{
    {
        std::lock_guard guard(m_lock);
        // Only the waiting command: one that has ended meanwhile is no longer this wait's.
        const std::uint32_t inFlight = m_inFlight.load();
        if (inFlight == 0 || (id != 0 && inFlight != id)) return;
        EndInFlightWithLineErrorLocked(code);
    }
    SignalText();
}

void CControllerProtocol::InjectLinkError(int code)
{
    HWND window;
    {
        std::lock_guard guard(m_lock);
        CString line;
        if (m_inFlight.load() != 0) {
            EndInFlightWithLineErrorLocked(code);
        } else if (m_notifyWindow) {
            // No END will come over a broken line: the action's window learns now.
            line.Format(u"NG.%d=%02x", m_notifyNode, code & 0xFF);
            m_lastError = line;
            m_actionEnd = line;
            window = m_notifyWindow;
            m_notifyWindow = HWND();
            m_awaitingEnd.store(false);
        } else {
            return;
        }
    }
    if (window) NotifyCommandEnded(window, 0);
    SignalText();
}

int CControllerProtocol::StopCommand(int node)
{
    ControllerLink* link = m_link.load();
    if (!link) return 0;
    if (link->GetPortType() == kOfflinePortType) return 1;
    if (node < 0) return 0;
    {
        std::lock_guard guard(m_lock);
        if (m_notifyWindow && (node == 0 || node == m_notifyNode)) m_actionStopped = true;
    }
    CString text;
    if (node == 0) {
        text = u"@STOP\r\n";
    } else {
        text.Format(u"@STOP.%d\r\n", node);
    }
    return link->SendData(text) ? 1 : 0;
}

int CControllerProtocol::AwaitOwnReply(std::uint32_t id, comm::ReplyAttribution& attribution, bool runEnds)
{
    // Trades buffers with the receive text (see WaitLineFor): both keep their
    // room from command to command. It is only used between two waits, so a
    // command that runs inside a wait on this thread cannot disturb it.
    thread_local CString text;
    const HandOverEnd end{*this};
    // A command ended meanwhile (ClearBusy) ends as cancelled, also when the
    // text already taken holds its OK: it is looked at again as the command
    // ends, in the same hold of the lock.
    const auto ended = [&](int result, const CString& lastError) {
        if (EndOwnCommand(id, lastError)) return result;
        SignalText();
        return kWaitCancelled;
    };
    for (;;) {
        LineState state;
        const int waited = WaitLineFor(id, text, &state);
        if (waited == kWaitCancelled) return waited;
        if (waited != kReplyLine) {
            EndCommand(id);
            return waited;
        }
        // The line error's NG ends the command, whoever's reply was coming in.
        if (state.lineError) {
            EndCommand(id);
            return kReplyNg;
        }
        const int node = state.node;
        const size_t actionsOwn = ScanForCommandEnd(text.view());
        attribution.Reserve(text.view().size());
        std::u16string_view rest = text.view();
        std::u16string_view line;
        while (CutReplyLine(rest, line)) {
            if (actionsOwn != std::u16string_view::npos &&
                static_cast<size_t>(line.data() - text.view().data()) == actionsOwn)
                continue;
            // An answer line of the usual form holds no token: its key's "."
            // follows a digit, where a token's follows a letter.
            if (attribution.TakePlainAnswer(line)) continue;
            size_t at = 0;
            const ReplyToken token = FindLineToken(line, node, &at);
            // Lines of another command (a late reply, its echo, its OK) are passed over.
            if (!attribution.Take(line, AttributionToken(token))) continue;
            switch (token) {
            case ReplyToken::Ng: return ended(kReplyNg, CString(line.substr(at)));
            case ReplyToken::Ok: return ended(kReplyOk, CString());
            case ReplyToken::Run:
                if (runEnds) return ended(kReplyRun, CString());
                SetLastErrorText(CString());
                break;
            case ReplyToken::Loading: SetLastErrorText(CString()); break;
            case ReplyToken::End:
            case ReplyToken::None: break;
            }
        }
        // Should a cancel or a time-out cut the answer here, its rest is known by where it goes on.
        if (attribution.AnswersManyLines()) {
            if (const std::optional<long> last = attribution.LastAnswerIndex()) NoteAnsweredUpTo(id, *last);
        }
    }
}

BOOL CControllerProtocol::WaitForOk(std::uint32_t id, bool runEnds)
{
    comm::ReplyAttribution attribution(CommandInFlight().view(), comm::ReplyAttribution::Need::NoAnswer);
    const int result = AwaitOwnReply(id, attribution, runEnds);
    return result == kReplyOk || result == kReplyRun ? TRUE : FALSE;
}

CString CControllerProtocol::CommandInFlight() const
{
    std::lock_guard guard(m_lock);
    return m_command;
}

BOOL CControllerProtocol::SendAndWaitDone(int node, const CString& text)
{
    std::uint32_t id = 0;
    if (BeginCommand(node, text + kLineEnd, HWND(), id) != kReplySent) return FALSE;
    return WaitForOk(id, true);
}

BOOL CControllerProtocol::SendAndWaitOk(int node, const CString& text)
{
    std::uint32_t id = 0;
    if (BeginCommand(node, text + kLineEnd, HWND(), id) != kReplySent) return FALSE;
    return WaitForOk(id, false);
}

BOOL CControllerProtocol::Collect(std::uint32_t id, CString* out)
{
    const HandOverEnd end{*this};
    bool sawOk = false;
    for (;;) {
        CString line;
        const int waited = WaitLineFor(id, line);
        if (waited == kWaitCancelled) return FALSE;
        if (waited == kReplyTimeout) {
            // Every node has had a whole period to answer.
            CString reply;
            CString command;
            bool overflow = false;
            {
                std::lock_guard guard(m_lock);
                if (m_inFlight.load() != id) return FALSE;
                reply = m_reply;
                command = m_command;
                overflow = m_overflow;
                if (sawOk && !overflow) m_lastError.Empty();
            }
            EndCommand(id);
            if (!sawOk || overflow) return FALSE;
            // A late reply of an earlier command is no node's answer.
            if (out) {
                const CString withoutEcho = WithoutEcho(reply.view(), command.view());
                *out = CString(comm::KeepLinesOfCommand(withoutEcho.view(), command.view()));
            }
            return TRUE;
        }
        const int result = ClassifyReply(line);
        if (result == kReplyOk) sawOk = true;
        if (result == kReplyNg) {
            EndCommand(id);
            return FALSE;
        }
    }
}

BOOL CControllerProtocol::SendAndCollectOk(const CString& text)
{
    std::uint32_t id = 0;
    if (BeginCommand(0, text + kLineEnd, HWND(), id) != kReplySent) return FALSE;
    return Collect(id, nullptr);
}

BOOL CControllerProtocol::SendAndCollectText(const CString& text, CString& out)
{
    std::uint32_t id = 0;
    if (BeginCommand(0, text + kLineEnd, HWND(), id) != kReplySent) return FALSE;
    return Collect(id, &out);
}

BOOL CControllerProtocol::Query(int node, const CString& text, CString& answer)
{
    return QueryLine(node, text + kLineEnd, answer);
}

BOOL CControllerProtocol::QueryLine(int node, const CString& line, CString& answer)
{
    std::uint32_t id = 0;
    std::optional<comm::UnfinishedAnswer> rest;
    if (BeginCommand(node, line, HWND(), id, &rest) != kReplySent) {
        answer = kInProgressText;
        return FALSE;
    }
    // The command in flight is the line without its end (as BeginCommand keeps it).
    std::u16string_view command = line.view();
    while (!command.empty() && (command.back() == u'\r' || command.back() == u'\n')) command.remove_suffix(1);
    // Answer and command grow in room kept from the last query on this thread.
    thread_local std::u16string answerRoom;
    thread_local std::u16string commandRoom;
    comm::ReplyAttribution attribution(command, AnswerNeedOf(command), std::move(commandRoom));
    attribution.SwapAnswer(answerRoom);
    if (rest) attribution.ExpectRestOf(*rest);
    struct GiveBack {
        comm::ReplyAttribution& attribution;
        ~GiveBack()
        {
            attribution.SwapAnswer(answerRoom);
            answerRoom.clear();
            commandRoom = attribution.TakeCommand();
        }
    } giveBack{attribution};
    const int result = AwaitOwnReply(id, attribution, false);
    switch (result) {
    case kWaitCancelled:
        answer = kCancelledAnswerText;
        return FALSE;
    case kReplyOk:
        answer.str().assign(attribution.Answer());
        return TRUE;
    case kReplyNg:
        answer = kNgAnswerText;
        return FALSE;
    default:
        // An OK that closed no answer of this query: the controller answered nothing.
        answer = attribution.SawUnansweredOk() ? kNoOkAnswerText : kTimeOutAnswerText;
        return FALSE;
    }
}

BOOL CControllerProtocol::BroadcastSetId()
{
    if (IsOffline()) return TRUE;
    CString collected;
    return SendAndCollectText(KeywordOfCommand(kCmdSETID, FALSE), collected);
}

BOOL CControllerProtocol::Action(int kind, int node, BOOL noNotify, HWND window)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), u".", node);
    std::uint32_t id = 0;
    if (BeginCommand(node, text + kLineEnd, noNotify ? HWND() : window, id) != kReplySent) return FALSE;
    return WaitForOk(id, true);
}

BOOL CControllerProtocol::ActionIndexed(int kind, int node, int index, BOOL noNotify, HWND window)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), index, u".", node);
    std::uint32_t id = 0;
    if (BeginCommand(node, text + kLineEnd, noNotify ? HWND() : window, id) != kReplySent) return FALSE;
    return WaitForOk(id, true);
}

BOOL CControllerProtocol::Command(int kind, int node)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), u".", node);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::CommandIndexed(int kind, int node, int index)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), index, u".", node);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::CommandRange(int kind, int node, int first, int last)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), first, u"-", last, u".", node);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::WriteValue(int kind, int node, int index, int number)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 0) return FALSE;
    CString text;
    if (node == 0) {
        text = LineOf(KeywordOfCommand(kind, FALSE), index, u"=", number);
        return SendAndCollectOk(text);
    }
    text = LineOf(KeywordOfCommand(kind, FALSE), index, u".", node, u"=", number);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::WriteText(int kind, int node, const CString& value)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), u".", node, u"=", value);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::WriteIndexedText(int kind, int node, int index, const CString& value)
{
    if (IsBusy()) return FALSE;
    if (IsOffline()) return TRUE;
    if (node < 1) return FALSE;
    CString text;
    text = LineOf(KeywordOfCommand(kind, FALSE), index, u".", node, u"=", value);
    return SendAndWaitOk(node, text);
}

BOOL CControllerProtocol::QueryCommand(int kind, int node, CString& out, BOOL query)
{
    if (IsBusy()) {
        out = kInProgressText;
        return FALSE;
    }
    if (IsOffline()) return TRUE;
    if (node < 0) {
        out = kInvalidNodeText;
        return FALSE;
    }
    const CString keyword = KeywordOfCommand(kind, query);
    if (node == 0) return SendAndCollectText(keyword, out);
    CString text;
    text = LineOf(keyword, u".", node);
    return Query(node, text, out);
}

BOOL CControllerProtocol::QueryIndexed(int kind, int node, int index, CString& out)
{
    if (IsBusy()) {
        out = kInProgressText;
        return FALSE;
    }
    if (IsOffline()) return TRUE;
    if (node < 0) {
        out = kInvalidNodeText;
        return FALSE;
    }
    if (node == 0) return SendAndCollectText(LineOf(KeywordOfCommand(kind, TRUE), index), out);
    return QueryLine(node, CommandLine(kind, index, u".", node, kLineEnd), out);
}

BOOL CControllerProtocol::QueryRange(int kind, int node, int first, int last, CString& out)
{
    if (IsBusy()) {
        out = kInProgressText;
        return FALSE;
    }
    if (IsOffline()) return TRUE;
    if (node < 1) {
        out = kInvalidNodeText;
        return FALSE;
    }
    return QueryLine(node, CommandLine(kind, first, u"-", last, u".", node, kLineEnd), out);
}

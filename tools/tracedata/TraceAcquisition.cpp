/*
 * Reads and writes a controller's trace settings over the link and turns its streamed text into
 * samples. Settings go through command sessions on the reply receiver, while the K99 stream is
 * switched with raw sends. Incoming text reaches TakeText (through OnDataReceived) or
 * ExtractLines, and CutLines splits it at CR. HandleLine skips the first lines after each start
 * and parses the rest with ParseSampleLine into a ring of slots in the display set (monitor mode)
 * or the trigger set (trigger mode). In trigger mode, CheckTrigger and FixTriggerPositions fix the
 * slot window around the trigger, and a finished trace is posted to the execution window.
 */
#include "tools/tracedata/TraceAcquisition.h"

#include "tools/link/CommandSession.h"
#include "tools/link/MessagePump.h"
#include "tools/link/TextUtility.h"

#include "comm/CommManager.h"

#include "platform/core/Messages.h"

#include <limits>

namespace {

constexpr const char16_t* kLineEnd = u"\r\n";

// The integer after the first "=" of a reply line; false without one.
bool ValueAfterEquals(const CString& line, std::int32_t& value)
{
    const int equals = line.Find(u'=');
    if (equals < 0) return false;
    // _wtoi reads the digits right after "=" and gives 0 when none follow, which still counts as
    // success.
    value = _wtoi(line.GetString() + equals + 1);
    return true;
}

bool TextAfterEquals(const CString& line, CString& text)
{
    const int equals = line.Find(u'=');
    if (equals < 0) return false;
    // The text after "=" with surrounding white space trimmed, e.g. "NAME= ABC " gives "ABC".
    text = line.Mid(equals + 1);
    text.Trim();
    return true;
}

// Only lower-case letters count as hex digits; an upper-case letter ends the number.
bool IsHexDigit(char16_t c) { return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f'); }

std::int32_t DecimalValue(const char16_t* p, const char16_t* end)
{
    bool negative = false;
    // One leading sign is taken, and digits are read until the first non-digit, so the CR ending
    // the last field stops the scan.
    if (p < end && (*p == u'-' || *p == u'+')) negative = *p++ == u'-';
    std::int64_t value = 0;
    for (; p < end && *p >= u'0' && *p <= u'9'; ++p) {
        value = value * 10 + (*p - u'0');
        // Once past the int32 maximum the value is pinned to max + 1, which keeps the int64 from
        // overflowing and lets a negative value land exactly on the minimum: "-2147483648" gives
        // INT32_MIN, and "2147483648" is clamped to INT32_MAX.
        if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max() + 1LL;
    }
    if (negative) value = -value;
    if (value > std::numeric_limits<std::int32_t>::max()) value = std::numeric_limits<std::int32_t>::max();
    if (value < std::numeric_limits<std::int32_t>::min()) value = std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

std::int32_t BitValue(const char16_t* p, const char16_t* end, unsigned bit)
{
    std::uint64_t value = 0;
    // Each hex digit shifts four bits in, and only the last 16 digits survive in the 64-bit value.
    // Example: "1a" with bit 3 is 26 = 11010b, giving 1; a bit of 64 or more gives 0.
    for (; p < end && IsHexDigit(*p); ++p) {
        const unsigned digit = *p <= u'9' ? *p - u'0' : *p - u'a' + 10;
        value = (value << 4) | digit;
    }
    if (bit >= 64) return 0;
    return static_cast<std::int32_t>((value >> bit) & 1u);
}

}  // namespace

CTraceAcquisition::CTraceAcquisition(CTraceModel& model) : m_model(model) {}

CTraceAcquisition::~CTraceAcquisition() = default;

bool CTraceAcquisition::IsLive() const { return m_model.m_bLive && m_pCommMan; }

void CTraceAcquisition::TakeText(std::u16string_view text)
{
    if (text.empty()) return;
    // The receive text is shared with the reply receiver; when the lock is not taken, the text is
    // not stored.
    CReceiveLock lock(*m_receiver.LockHandle());
    if (!lock.Locked()) return;
    std::u16string& held = m_receiver.Text()->str();
    // While no trace runs the receive text carries command replies, which
    // belong to the waiting command.
    if (!m_model.m_bTracing) {
        held += text;
        return;
    }
    int handled = 0;
    if (held.empty()) {
        // The usual case: the lines are cut from the link's text itself, and
        // only an unfinished line is kept.
        held.assign(text.substr(CutLines(text, handled)));
    } else {
        // A partial line is already held, so the new text is appended and the complete lines are
        // cut from the joined string; the unfinished tail stays held.
        held += text;
        held.erase(0, CutLines(held, handled));
    }
}

int CTraceAcquisition::ExtractLines()
{
    CReceiveLock lock(*m_receiver.LockHandle());
    if (!lock.Locked() || !m_model.m_bTracing) return 0;
    std::u16string& held = m_receiver.Text()->str();
    int handled = 0;
    // Removes the characters CutLines consumed, leaving any line still lacking its CR.
    held.erase(0, CutLines(held, handled));
    return handled;
}

std::size_t CTraceAcquisition::CutLines(std::u16string_view text, int& handled)
{
    // Each slice runs from start through its CR, so every line given to HandleLine ends in CR. The
    // return is one past the last CR, or 0 when none was found.
    std::size_t start = 0;
    for (std::size_t cr = text.find(u'\r'); cr != std::u16string_view::npos; cr = text.find(u'\r', start)) {
        // An LF after a CR begins the next line, inside its skipped first field.
        HandleLine(text.substr(start, cr - start + 1));
        start = cr + 1;
        ++handled;
    }
    return start;
}

void CTraceAcquisition::HandleLine(std::u16string_view line)
{
    // The first kSkippedLines lines after each start are dropped, counted across calls in
    // m_nLinesSkipped, which the start calls reset.
    if (m_nLinesSkipped < kSkippedLines) {
        ++m_nLinesSkipped;
        return;
    }
    const std::int32_t n = m_model.m_nAllocatedNum;
    // Nothing is stored without buffers or with a negative N, yet CutLines still counts the line
    // as handled.
    if (n < 0 || !m_model.HasBuffers()) return;
    TraceTriggerState& state = m_model.m_TrigState;

    if (m_model.m_TraceSet.TRACE_MODE == 0) {
        // Monitor mode fills slots 0..N of the display set in turn. After slot N the pointer wraps
        // to 0 and m_bPtrLooped marks the buffer as full. A line that fails to parse leaves the
        // pointer where it was.
        const std::int32_t slot = m_model.m_nUpdatePointer;
        if (slot < 0 || slot > n) return;
        if (!ParseSampleLine(line, m_model.m_TraceSet, m_model.m_DispData, slot, n)) return;
        if (slot + 1 > n) {
            m_model.m_nUpdatePointer = 0;
            m_model.m_bPtrLooped = 1;
        } else {
            m_model.m_nUpdatePointer = slot + 1;
        }
        return;
    }

    if (!state.bActive) return;
    // In trigger mode, a write index outside 0..N is reset to 0 before the line goes into that
    // slot of the trigger set.
    std::int32_t w = state.nWriteIndex;
    if (w < 0 || w > n) w = 0;
    state.nWriteIndex = w;
    if (!ParseSampleLine(line, m_model.m_TraceSet, m_model.m_TrigData, w, n)) return;
    // The trigger is tested on the slot just written. The line that fires it therefore counts
    // toward nAfterTrigger, and it ends the trace when its slot is the stop index, as when the
    // pre-trigger count is N or more.
    CheckTrigger();
    if (state.bTriggered) {
        if (w == state.nStopIndex) state.bActive = 0;
        state.nAfterTrigger = state.nAfterTrigger + 1;
    }
    // CheckTrigger runs before this count, so the earliest line that can fire is the one after
    // nPreTaken reaches nPreTriggerCount.
    if (!state.bPreTriggerFull) {
        state.nPreTaken = state.nPreTaken + 1;
        if (state.nPreTaken >= state.nPreTriggerCount) state.bPreTriggerFull = 1;
    }
    // The message goes out only on the line that cleared bActive; later lines return at the
    // bActive check.
    if (!state.bActive && m_hExecWnd) PostMessageW(m_hExecWnd, WM_TRACE_COMPLETE, 0, 0);
    // The index wraps from N to 0, so the trigger set is a ring of N + 1 slots.
    state.nWriteIndex = w + 1 > n ? 0 : w + 1;
}

bool CTraceAcquisition::ParseSampleLine(std::u16string_view line, const tracesettag& traceSet, SampleSet& data,
                                        int nSlot, int nTraceNum)
{
    // The slot must lie within 0..N and inside the set's channel arrays.
    if (!data.IsAllocated() || nSlot < 0 || nSlot > nTraceNum || static_cast<std::size_t>(nSlot) >= data.Size())
        return false;
    const char16_t* p = line.data();
    const char16_t* const end = p + line.size();
    while (p < end && *p != u',') ++p;
    if (p == end) return false;
    ++p;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (p == end) return false;
        // An empty field (a comma, or the ending CR, comes next) stores 0 and steps over that
        // separator.
        if (*p == u',' || *p == u'\r') {
            data.pCh[ch][nSlot] = 0;
            ++p;
            continue;
        }
        const char16_t* tokenEnd = p;
        while (tokenEnd < end && *tokenEnd != u',') ++tokenEnd;
        // A field runs to the next comma; in the last field that includes the CR, where digit
        // scanning stops.
        if (traceSet.bBitTarget[ch]) data.pCh[ch][nSlot] = BitValue(p, tokenEnd, traceSet.SEL_BIT_CH[ch]);
        else data.pCh[ch][nSlot] = DecimalValue(p, tokenEnd);
        p = tokenEnd;
        // The comma after channels 1 to 3 is stepped over; after channel 4, p stays at the end of
        // the field.
        if (ch < kTraceChannelCount - 1 && p < end) ++p;
    }
    // Succeeds only when the whole line was consumed. Fewer than four fields fail earlier at p ==
    // end, and a fifth field leaves text behind.
    return p == end;
}

void CTraceAcquisition::CheckTrigger()
{
    TraceTriggerState& state = m_model.m_TrigState;
    // The trigger is looked for only until it fires in each arm, and only after the pre-trigger
    // part is full.
    if (state.bTriggered || !state.bPreTriggerFull) return;
    const TraceTriggerSettings& trigger = m_model.m_TrigSet;
    if (trigger.SOURCE >= kTraceChannelCount) return;
    const std::int32_t n = m_model.m_nAllocatedNum;
    const std::int32_t w = state.nWriteIndex;
    // The previous sample wraps, so for w = 0 it is slot N. Slope 0 fires on a rise to the level
    // (e.g. level 100, previous 90, now 120), and slope 1 on a fall to it. Any other slope never
    // fires here and leaves the trace to ManualTrigger.
    const std::int32_t prev = w == 0 ? n : w - 1;
    const std::int32_t* x = m_model.m_TrigData.pCh[trigger.SOURCE].data();
    const std::int32_t level = trigger.LEVEL;
    bool fire = false;
    if (trigger.SLOPE == 0) fire = x[w] >= level && x[prev] < level;
    else if (trigger.SLOPE == 1) fire = x[w] <= level && x[prev] > level;
    if (!fire) return;
    FixTriggerPositions(w);
    state.bTriggered = 1;
}

void CTraceAcquisition::FixTriggerPositions(std::int32_t t)
{
    TraceTriggerState& state = m_model.m_TrigState;
    const std::int32_t n = m_model.m_nAllocatedNum;
    const std::int32_t p = state.nPreTriggerCount;
    std::int32_t start = 0;
    std::int32_t stop = 0;
    // Sets the ring window around trigger slot t with p pre-trigger samples: p of 0 or less starts
    // at t, and p of N or more ends at t. With N = 999 and p = 200, t = 100 gives start 900 and
    // stop 899, while t = 500 gives start 300 and stop 299. Stop is always the slot just before
    // start.
    if (p <= 0) {
        start = t;
        stop = t == 0 ? n : t - 1;
    } else if (p >= n) {
        stop = t;
        start = t == n ? 0 : t + 1;
    } else if (p > t) {
        start = t - p + n + 1;
        stop = start - 1;
    } else {
        start = t - p;
        stop = start == 0 ? n : start - 1;
    }
    state.nTriggerIndex = t;
    state.nStartIndex = start;
    state.nStopIndex = stop;
}

CString CTraceAcquisition::OnDataReceived()
{
    if (!m_pCommMan) return CString();
    // The link's whole input is read at once into m_strArrived.
    m_pCommMan->GetInBuffAtOnce(m_strArrived);
    TakeText(m_strArrived.view());
    // While a trace is active the text is sample data, and nothing goes to the terminal.
    return m_model.m_TrigState.bActive ? CString() : m_strArrived;
}

CTraceAcquisition::LineError CTraceAcquisition::OnLineError()
{
    // During an active trace with error checking on, the error either becomes a warning or sets
    // bLinkError, which Stop and Abort return.
    if (m_model.m_TrigState.bActive && m_model.m_Options.ERROR_CHECK) {
        if (m_model.m_Options.ERROR_DISPLAY) return LineError::ShowWarning;
        m_model.m_TrigState.bLinkError = 1;
        return LineError::StopTrace;
    }
    CString line;
    // Otherwise a waiting command finds "NG.<node>" plus CRLF in the receive text.
    line.Format(u"NG.%d%s", m_nNodeNo, kLineEnd);
    m_receiver.Append(line);
    return LineError::Reported;
}

int CTraceAcquisition::GetTraceSet(tracesettag& traceSet)
{
    if (!IsLive()) return 0;
    m_pCommMan->SendData(kLineEnd);
    CCommandSession session = m_receiver.MakeSession(m_pCommMan);
    CString answer;
    // K94 to K97 come back in one answer, one line per channel, cut off in turn at CR.
    if (!session.GetKParamRange(m_nNodeNo, kTraceTargetParam, kTraceTargetParam + kTraceChannelCount - 1, answer))
        return 0;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        const CString line = CutTokenTo(answer, u'\r', 0);
        std::int32_t value = 0;
        if (!ValueAfterEquals(line, value)) return 0;
        const auto target = static_cast<std::uint16_t>(value);
        // The value is truncated to 16 bits. A changed target resets its bit selection to 0, and
        // an unchanged one keeps it.
        if (target != traceSet.SEL_DAT_CH[ch]) {
            traceSet.SEL_DAT_CH[ch] = target;
            traceSet.SEL_BIT_CH[ch] = 0;
        }
    }
    if (!session.GetKParam(m_nNodeNo, kTraceIntervalParam, answer)) return 0;
    std::int32_t interval = 0;
    if (!ValueAfterEquals(answer, interval)) return 0;
    traceSet.wInterval = static_cast<std::uint16_t>(interval);
    return 1;
}

int CTraceAcquisition::SetTraceSet(const tracesettag& traceSet)
{
    if (!IsLive()) return 0;
    m_pCommMan->SendData(kLineEnd);
    CCommandSession session = m_receiver.MakeSession(m_pCommMan);
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        // Only channels flagged in byTargetChange (bit 0 for channel 1) are written, and the
        // interval only when kIntervalChanged is set. The first refused write returns 0, and the
        // writes after it are not sent.
        if (!(traceSet.byTargetChange & (1u << ch))) continue;
        if (!session.SetKParam(m_nNodeNo, kTraceTargetParam + ch, traceSet.SEL_DAT_CH[ch])) return 0;
    }
    if (traceSet.byChangeFlags & kIntervalChanged) {
        if (!session.SetKParam(m_nNodeNo, kTraceIntervalParam, traceSet.wInterval)) return 0;
    }
    return 1;
}

int CTraceAcquisition::GetRobConSet(robconsettag& robCon)
{
    if (!IsLive()) return 0;
    CCommandSession session = m_receiver.MakeSession(m_pCommMan);
    CString answer;
    // Each read stops at the first failure; fields read before it keep their new values.
    if (!session.GetCont(m_nNodeNo, answer) || !TextAfterEquals(answer, robCon.strController)) return 0;
    if (!session.GetRobot(m_nNodeNo, answer) || !TextAfterEquals(answer, robCon.strRobot)) return 0;
    if (!session.GetVersion(m_nNodeNo, answer) || !TextAfterEquals(answer, robCon.strVersion)) return 0;
    std::int32_t value = 0;
    if (!session.GetKParam(m_nNodeNo, 72, answer) || !ValueAfterEquals(answer, value)) return 0;
    robCon.nK72 = value;
    if (!session.GetKParam(m_nNodeNo, 9, answer) || !ValueAfterEquals(answer, value)) return 0;
    robCon.nK9 = value;
    return 1;
}

BOOL CTraceAcquisition::InitSetting()
{
    if (!IsLive()) return FALSE;
    m_pCommMan->SendData(kLineEnd);
    CCommandSession session = m_receiver.MakeSession(m_pCommMan);
    // The stream is switched off before any read; if that write fails, nothing is read.
    if (!session.SetKParam(m_nNodeNo, kTraceStreamParam, 0)) return FALSE;
    m_model.m_bRobConRead = GetRobConSet(m_model.m_RobConSet) ? TRUE : FALSE;
    CString answer;
    // The axis's soft limits, which the position targets' ranges follow
    // (a trace then shows a move of the actuator, not a flat line).
    m_model.m_ControllerParams.clear();
    for (int k : {kSoftLimitMinusParam, kSoftLimitPlusParam}) {
        std::int32_t limit = 0;
        if (m_model.m_bRobConRead && session.GetKParam(m_nNodeNo, k, answer) && ValueAfterEquals(answer, limit))
            m_model.m_ControllerParams[k] = limit;
    }
    std::int32_t bank = 0;
    // The option bank keeps its previous value when the read fails, and it does not affect the
    // return.
    if (session.GetOptionBoard(m_nNodeNo, kTraceOptionBoard, answer) && ValueAfterEquals(answer, bank))
        m_model.m_nOptionBank = bank;
    return m_model.m_bRobConRead;
}

int CTraceAcquisition::CloseController(bool shiftHeld)
{
    // The controller is not closed while a trace runs. Without a link there is nothing to do, and
    // that counts as success.
    if (m_model.m_bTracing) return 0;
    if (!IsLive()) return 1;
    CCommandSession session = m_receiver.MakeSession(m_pCommMan);
    // The answer to switching the stream off is not checked.
    session.SetKParam(m_nNodeNo, kTraceStreamParam, 0);
    if (m_model.m_nOptionBank == 0 && !shiftHeld) {
        // Its answer is awaited here: once the window has given the link back,
        // a late "OK" would be taken for the answer to the next window's command.
        CString command;
        command.Format(u"@STOP.%d", m_nNodeNo);
        session.SendAndWait(m_nNodeNo, command);
    }
    return 1;
}

void CTraceAcquisition::SendStream(int nOn)
{
    if (!m_pCommMan) return;
    m_pCommMan->SendData(kLineEnd);
    CString line;
    // Sent straight through the link with no answer awaited, e.g. "@K99.3=1" plus CRLF for node 3;
    // nothing is sent without a link.
    line.Format(u"@K%d.%d=%d%s", kTraceStreamParam, m_nNodeNo, nOn, kLineEnd);
    m_pCommMan->SendData(line);
}

void CTraceAcquisition::StartMonitorTrace()
{
    m_model.ResetData();
    {
        // The receive text and skip count are reset under the receiver's lock, since TakeText and
        // ExtractLines use them under it.
        CReceiveLock lock(*m_receiver.LockHandle());
        m_receiver.Text()->Empty();
        m_nLinesSkipped = 0;
    }
    m_model.m_nUpdatePointer = 0;
    m_model.m_bPtrLooped = 0;
    m_model.m_bDataPresent = 1;
    m_model.m_bTracing = 1;
    // bActive is set in monitor mode too, so OnDataReceived passes no text to the terminal.
    m_model.m_TrigState.bActive = 1;
    m_model.m_TrigState.bLinkError = 0;
    // The samples must not pile up in the link's own buffer.
    if (m_pCommMan) m_pCommMan->SetAddToInBuff(FALSE);
    SendStream(1);
}

bool CTraceAcquisition::StopMonitorTrace()
{
    SendStream(0);
    m_model.m_bTracing = 0;
    m_model.m_TrigState.bActive = 0;
    if (m_pCommMan) m_pCommMan->SetAddToInBuff(TRUE);
    return m_model.m_TrigState.bLinkError != 0;
}

void CTraceAcquisition::ArmTrigger()
{
    TraceTriggerState& state = m_model.m_TrigState;
    const std::int32_t n = m_model.m_nAllocatedNum;
    // UpdatePreTriggerCount gives p and the trigger set is zeroed for N; nWriteIndex carries over
    // from the last run.
    const std::int32_t p = m_model.UpdatePreTriggerCount();
    state.nPreTaken = 0;
    state.nAfterTrigger = 0;
    ClearSampleSet(m_model.m_TrigData, n);
    const std::uint8_t source = m_model.m_TrigSet.SOURCE;
    if (source < kTraceChannelCount && m_model.m_TraceSet.SEL_DAT_CH[source] == 0) {
        // No target to watch: recording starts at once.
        std::int32_t w = state.nWriteIndex;
        if (w < 0 || w > n) w = 0;
        state.nWriteIndex = w;
        state.nTriggerIndex = w;
        state.nStartIndex = w;
        // Stop is the slot just before the write slot, so all N + 1 slots are recorded after this
        // arm.
        state.nStopIndex = w == 0 ? n : w - 1;
        state.nPostTriggerCount = n;
        state.bPreTriggerFull = 1;
        state.bTriggered = 1;
    } else {
        // A source of 4 or more watches no channel: the trace waits for the manual trigger.
        state.nPostTriggerCount = n - p;
        state.bTriggered = 0;
        state.bPreTriggerFull = 0;
    }
}

void CTraceAcquisition::StartTriggerTrace()
{
    {
        CReceiveLock lock(*m_receiver.LockHandle());
        m_receiver.Text()->Empty();
        m_nLinesSkipped = 0;
    }
    m_model.m_bPtrLooped = 0;
    // Each run starts from a zeroed trigger set and a clear error flag, so an error from the
    // previous run is not reported again.
    ArmTrigger();
    m_model.m_TrigState.bLinkError = 0;
    m_model.m_TrigState.bActive = 1;
    m_model.m_bTracing = 1;
    if (m_pCommMan) m_pCommMan->SetAddToInBuff(FALSE);
    SendStream(1);
}

void CTraceAcquisition::EndTriggerTrace()
{
    SendStream(0);
    m_model.m_bTracing = 0;
    if (m_pCommMan) m_pCommMan->SetAddToInBuff(TRUE);
    // The run is copied after the stream is switched off and input goes back to the link's buffer.
    m_model.CopyRunData();
    m_model.m_bDataPresent = 1;
}

void CTraceAcquisition::RepeatTriggerTrace()
{
    // The finished run is copied before ArmTrigger zeroes the trigger set. The stream stays on,
    // and the write index carries on from where it stopped.
    m_model.CopyRunData();
    m_model.m_bDataPresent = 1;
    ArmTrigger();
    m_model.m_TrigState.bActive = 1;
}

bool CTraceAcquisition::AbortTriggerTrace()
{
    // bActive is cleared first, and no run data is copied.
    m_model.m_TrigState.bActive = 0;
    SendStream(0);
    m_model.m_bTracing = 0;
    if (m_pCommMan) m_pCommMan->SetAddToInBuff(TRUE);
    return m_model.m_TrigState.bLinkError != 0;
}

void CTraceAcquisition::ManualTrigger()
{
    TraceTriggerState& state = m_model.m_TrigState;
    // Only an armed, untriggered trace whose pre-trigger part is full can be triggered by hand.
    // The trigger is fixed at the slot the next line will fill.
    if (!state.bActive || state.bTriggered || !state.bPreTriggerFull) return;
    FixTriggerPositions(state.nWriteIndex);
    state.bTriggered = 1;
}

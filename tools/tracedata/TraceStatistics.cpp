/*
 * Turns a loaded trace model into what the cursor and calculator windows show. Every sample read
 * goes through SampleAt, which maps a display position to a stored slot with TraceSlotOf, so the
 * ring order of a looped trace is handled in one place. TraceCalcStretch turns the calculator's
 * stretch mode and the cursors' visibility into a range of positions. ComputeChannelStatistics
 * walks that range, keeping the extremes as raw samples and summing engineering values.
 * ReadTraceCursors formats times with TracePositionTimeMs and values with TraceValueText and
 * TraceValueDifferenceText, one row per drawn channel.
 */
#include "tools/tracedata/TraceStatistics.h"

#include "tools/tracedata/TraceScaling.h"
#include "tools/tracedata/TraceText.h"

#include <algorithm>
#include <cmath>

namespace {

// Placeholder for any time or value whose cursor is hidden, and for every time when there is no
// model.
const char16_t* const kNone = u"-----";

// The last position is N, the trace count, so positions run 0..N and hold N + 1 samples.
std::int32_t LastPosition(const CTraceModel& model) { return model.m_nAllocatedNum; }

bool HasData(const CTraceModel& model)
{
    // A negative count marks a model without a usable trace even when the sample set is allocated.
    return model.m_DispData.IsAllocated() && model.m_nAllocatedNum >= 0;
}

std::int32_t CursorPosition(const CTraceModel& model, int nCursor)
{
    // The max with 0 keeps the upper bound at or above the lower one, which std::clamp requires.
    // Example: a stored cursor of 120 with N = 100 reads 100.
    return std::clamp(model.m_nCursorPos[nCursor], 0, std::max(LastPosition(model), 0));
}

double EngineeringOf(const CTraceModel& model, int nChannel, std::int64_t nRaw)
{
    return ScaleToEngineering(model.m_ScaleSet, nChannel, static_cast<double>(nRaw));
}

std::int32_t SampleAt(const CTraceModel& model, int nChannel, std::int32_t nPosition)
{
    // Channel index and position are not checked here; callers keep the channel within 0..3, and
    // TraceSlotOf keeps the slot within 0..N.
    return model.m_DispData.pCh[nChannel][TraceSlotOf(model, nPosition)];
}

}  // namespace

std::int32_t TraceSlotOf(const CTraceModel& model, std::int32_t nDisplay)
{
    const std::int32_t n = model.m_nAllocatedNum;
    // With no trace there is no valid slot, so 0 is returned.
    if (n < 0) return 0;
    const std::int32_t update = model.m_nUpdatePointer;
    // Only in the ring display mode, and only once the ring has wrapped, does display 0 start at
    // the update pointer. Example: N = 100 (101 slots) and update pointer 40 give slot 40 for
    // display 0 and (40 + 70) % 101 = 9 for display 70. The sum is done in 64 bits so it cannot
    // overflow.
    if (model.m_Options.GRAPH_DISP_MODE && update != -1 && model.m_bPtrLooped)
        return static_cast<std::int32_t>((static_cast<std::int64_t>(update) + nDisplay) % (static_cast<std::int64_t>(n) + 1));
    // Otherwise display position and slot are the same, clamped to 0..N.
    return std::clamp(nDisplay, 0, n);
}

CString TraceValueText(const CTraceModel& model, int nChannel, std::int32_t nRaw)
{
    CString text;
    // Scaled channels show the engineering value to four decimals with trailing zeros trimmed;
    // unscaled channels show the raw integer.
    if (IsScaledChannel(model.m_ScaleSet, nChannel)) {
        text.Format(u"%.4f", EngineeringOf(model, nChannel, nRaw));
        return TrimNumberText(text);
    }
    text.Format(u"%d", nRaw);
    return text;
}

CString TraceValueDifferenceText(const CTraceModel& model, int nChannel, std::int32_t nRawA, std::int32_t nRawB)
{
    CString text;
    if (IsScaledChannel(model.m_ScaleSet, nChannel)) {
        // B minus A, both converted first, so for a ratio scaling the offset cancels.
        text.Format(u"%.4f", EngineeringOf(model, nChannel, nRawB) - EngineeringOf(model, nChannel, nRawA));
        return TrimNumberText(text);
    }
    // Done in 64 bits because two 32-bit samples can differ by more than a 32-bit value holds:
    // 2147483647 - (-1) gives 2147483648.
    text.Format(u"%I64d", static_cast<long long>(static_cast<std::int64_t>(nRawB) - nRawA));
    return text;
}

bool CalcSettings::SameColumns(const CalcSettings& other) const
{
    // Compares only the shown columns; a different nStretch still counts as the same.
    return std::equal(std::begin(nShow), std::end(nShow), std::begin(other.nShow));
}

SampleStretch TraceCalcStretch(const CTraceModel& model, std::int32_t nStretchMode)
{
    SampleStretch stretch;
    if (!HasData(model)) return stretch;
    const std::int32_t n = LastPosition(model);
    // Modes 0, 1 and 2 use cursor A as the start; modes 0, 1 and 3 use cursor B as the end; mode 4
    // uses neither and spans 0..N.
    const bool useA = nStretchMode <= 2;
    const bool useB = nStretchMode <= 1 || nStretchMode == 3;
    // An unused or hidden cursor gives its end of the trace. Example: mode 2 with A shown at 30
    // gives 30..N.
    stretch.nFrom = useA && model.m_bCursorShown[0] ? CursorPosition(model, 0) : 0;
    stretch.nTo = useB && model.m_bCursorShown[1] ? CursorPosition(model, 1) : n;
    // A placed after B is swapped, so nFrom never exceeds nTo.
    if (stretch.nFrom > stretch.nTo) std::swap(stretch.nFrom, stretch.nTo);
    stretch.bValid = true;
    return stretch;
}

double TracePositionTimeMs(const CTraceModel& model, std::int64_t nPosition)
{
    // Times count from the trigger, so samples before it are negative. Example: position 50,
    // trigger at 20 and interval 5 give 150 ms.
    return static_cast<double>(nPosition - model.m_nTriggerPos) * model.m_TraceSet.wInterval;
}

bool ComputeChannelStatistics(const CTraceModel& model, int nChannel, const SampleStretch& stretch,
                              ChannelStatistics& stats)
{
    if (!stretch.bValid || !HasData(model) || nChannel < 0 || nChannel >= kTraceChannelCount) return false;
    // Both ends are clamped into 0..N with to never below from, so the count is at least 1 and the
    // division below cannot be by zero.
    const std::int32_t from = std::clamp(stretch.nFrom, 0, LastPosition(model));
    const std::int32_t to = std::clamp(stretch.nTo, from, LastPosition(model));
    stats = ChannelStatistics{};
    // Seeded with the first sample; the strict comparisons below then keep the first position of a
    // repeated extreme.
    stats.nMaxPos = stats.nMinPos = from;
    stats.nMaxRaw = stats.nMinRaw = SampleAt(model, nChannel, from);
    // Sums of engineering values: the mean of a linear scaling is the scaled
    // mean, but the mean of squares is not the scaled mean of squares.
    long double sum = 0.0L;
    long double sumOfSquares = 0.0L;
    // Extremes are compared as raw samples; this gives the same order as the engineering values
    // only when the scaling rises with the raw value.
    for (std::int32_t p = from; p <= to; ++p) {
        const std::int32_t raw = SampleAt(model, nChannel, p);
        if (raw > stats.nMaxRaw) {
            stats.nMaxRaw = raw;
            stats.nMaxPos = p;
        }
        if (raw < stats.nMinRaw) {
            stats.nMinRaw = raw;
            stats.nMinPos = p;
        }
        const long double value = ScaleToEngineering(model.m_ScaleSet, nChannel, raw);
        sum += value;
        sumOfSquares += value * value;
    }
    // Taken from the clamped ends: 0..100 gives 101.
    const long double count = static_cast<long double>(to) - from + 1;
    stats.dAverage = static_cast<double>(sum / count);
    // Root mean square: the square root of the mean of the squared engineering values.
    stats.dRms = static_cast<double>(std::sqrt(sumOfSquares / count));
    return true;
}

CString TraceRealText(double dValue)
{
    CString text;
    text.Format(u"%.4f", dValue);
    const CString trimmed = TrimNumberText(text);
    // "-0" of a value that rounds to nothing reads 0.
    return trimmed == u"-0" ? CString(u"0") : trimmed;
}

CursorReadout ReadTraceCursors(const CTraceModel* model)
{
    CursorReadout readout;
    // All three times start as the placeholder and are replaced only for shown cursors.
    readout.strATime = readout.strBTime = readout.strDifferenceTime = kNone;
    if (!model) return readout;
    const BOOL shownA = model->m_bCursorShown[0];
    const BOOL shownB = model->m_bCursorShown[1];
    // Times are computed for both cursors but are used only where that cursor is shown.
    const std::int32_t a = CursorPosition(*model, 0);
    const std::int32_t b = CursorPosition(*model, 1);
    const double timeA = TracePositionTimeMs(*model, a);
    const double timeB = TracePositionTimeMs(*model, b);
    if (shownA) readout.strATime = FormatTraceTime(timeA);
    if (shownB) readout.strBTime = FormatTraceTime(timeB);
    if (shownA && shownB) readout.strDifferenceTime = FormatTraceTime(timeB - timeA);
    // The times stay set even when no rows follow, so a trace without data still shows its cursor
    // times.
    if ((!shownA && !shownB) || !HasData(*model)) return readout;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        // Channels that are not drawn get no row, so rows can number from 0 to 4.
        if (!model->m_GraphSet.DRAW_CH[ch]) continue;
        CursorReadout::Row row;
        row.nChannel = ch;
        const std::int32_t rawA = SampleAt(*model, ch, a);
        const std::int32_t rawB = SampleAt(*model, ch, b);
        // A hidden cursor's column reads as the placeholder, and so does the difference unless
        // both cursors are shown.
        row.strA = shownA ? TraceValueText(*model, ch, rawA) : CString(kNone);
        row.strB = shownB ? TraceValueText(*model, ch, rawB) : CString(kNone);
        row.strDifference = shownA && shownB ? TraceValueDifferenceText(*model, ch, rawA, rawB) : CString(kNone);
        readout.rows.push_back(row);
    }
    return readout;
}

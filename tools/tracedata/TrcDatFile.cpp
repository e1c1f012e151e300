/*
 * Reads and writes the trace data file. The file is a start marker line and an empty line, then
 * the controller, trace, trigger, graph, range, scale and sample sections in that order, each
 * ending in an empty line, and finally the marker written backwards. Within a section, each value
 * line follows a label line. Writers build label lines from loaded strings, while readers read
 * each label line and discard it, so a file written under one language reads under another.
 * SaveTrcDat and LoadTrcDat run the sections in the same order and record in nPhase how far they
 * got. LoadTrcDat changes the caller's contents only after the whole file has been read.
 */
#include "tools/tracedata/TrcDatFile.h"

#include "platform/core/CodePage.h"
#include "resources/tools/ZeblLangLib_ids.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// Labels are only written; apart from the marker, readers read each label line without checking
// it, so these texts can change without affecting reading.
constexpr UINT IDS_TRD_CONTROLLER = 42001;
constexpr UINT IDS_TRD_VERSION = 42002;
constexpr UINT IDS_TRD_ROBOT = 42003;
constexpr UINT IDS_TRD_TRACE_MODE = 42004;
constexpr UINT IDS_TRD_TRACE_NUM = 42005;
constexpr UINT IDS_TRD_INTERVAL = 42006;
constexpr UINT IDS_TRD_TARGET = 42007;
constexpr UINT IDS_TRD_BIT = 42008;
constexpr UINT IDS_TRD_TRIGGER_FIRST = 42009;  // 42009..42013: mode, pre-trigger, source, level, slope
constexpr UINT IDS_TRD_DRAW = 42014;
constexpr UINT IDS_TRD_COLOUR = 42015;
constexpr UINT IDS_TRD_LINE_WIDTH = 42016;
constexpr UINT IDS_TRD_GRAPH_NO = 42017;
constexpr UINT IDS_TRD_POSITION = 42018;
constexpr UINT IDS_TRD_AUTO_RANGE = 42019;
constexpr UINT IDS_TRD_UPPER = 42020;
constexpr UINT IDS_TRD_LOWER = 42021;
constexpr UINT IDS_TRD_MANU_MAX = 42022;
constexpr UINT IDS_TRD_MANU_MIN = 42023;
constexpr UINT IDS_TRD_MANU_MAX_REAL = 42024;
constexpr UINT IDS_TRD_MANU_MIN_REAL = 42025;
constexpr UINT IDS_TRD_UNIT = 42026;
constexpr UINT IDS_TRD_LABEL = 42027;
constexpr UINT IDS_TRD_SPLIT = 42028;
constexpr UINT IDS_TRD_ZOOM = 42029;
constexpr UINT IDS_TRD_DATA = 42030;
constexpr UINT IDS_TRD_TRIGGER_POS = 42031;
constexpr UINT IDS_TRD_TITLE = 42032;
constexpr UINT IDS_TRD_TITLE_FRAME = 42033;
constexpr UINT IDS_TRD_FRAME_COLOUR = 42034;
constexpr UINT IDS_TRD_SCALE_TYPE = 42035;
constexpr UINT IDS_TRD_SCALE_FIRST = 42036;  // 42036..42041: ratio, offset, point 1, its value, point 2, its value

// An empty text is written as this word because runs of separators are read as one; an empty field
// would shift every later value. A text that is literally "NULL" therefore reads back empty.
constexpr const char16_t* kEmptyText = u"NULL";
constexpr const char16_t* kSeparator = u",";

CString Label(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

// A text as one value: no separator or line break inside it, "NULL" for none,
// so that the file always reads back.
CString FieldText(const CString& text)
{
    CString field = text;
    // A comma inside a text would split it into two tokens on reading, so it is stored as ";", and
    // that change stays after the file is read back.
    field.Replace(u',', u';');
    field.Replace(u'\r', u' ');
    field.Replace(u'\n', u' ');
    return field.IsEmpty() ? CString(kEmptyText) : field;
}

// Reverses FieldText for the "NULL" case only; the replaced commas and line breaks are not
// restored.
CString TextOfField(const CString& field) { return field == kEmptyText ? CString() : field; }

// The start marker is the same in every language, so a file written under one
// interface language opens under the other. Files of older versions carry the
// marker of the language they were written in; those are read as well.
constexpr const char16_t* kFileMarker = u"[Trace Data File]";
constexpr const char16_t* kOlderMarkers[] = {u"[トレースデータファイル]"};

bool HasMarker(const CString& line, bool reversed)
{
    auto contains = [&](CString marker) {
        // An empty marker is refused so that it cannot match a line.
        if (marker.IsEmpty()) return false;
        // The end line carries the marker reversed, so the end check searches reversed forms. A
        // marker found anywhere in the line counts.
        if (reversed) marker.MakeReverse();
        return line.Find(marker.GetString()) >= 0;
    };
    // The fixed marker, the marker in the current language, and the older markers are all
    // accepted.
    if (contains(kFileMarker) || contains(Label(IDS_TRD_MARKER))) return true;
    for (const char16_t* older : kOlderMarkers)
        if (contains(older)) return true;
    return false;
}

// The tokens of a value line; runs of separators count as one.
bool Tokens(const CString& line, int count, std::vector<CString>& tokens)
{
    tokens.clear();
    int start = 0;
    // Tokenize skips runs of separators, so "1,,2" gives two tokens. Fewer tokens than count
    // fails; tokens beyond count are ignored.
    while (static_cast<int>(tokens.size()) < count) {
        CString token = line.Tokenize(kSeparator, start);
        if (start < 0 || token.IsEmpty()) return false;
        tokens.push_back(token);
    }
    return true;
}

// A whole token as a 32-bit integer; false for anything else.
bool ParseInt(const CString& token, std::int32_t& value)
{
    CString text = token;
    text.Trim();
    int i = 0;
    bool negative = false;
    // One optional sign. A sign with no digits, or no text at all, is rejected.
    if (i < text.GetLength() && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    if (i >= text.GetLength()) return false;
    std::int64_t number = 0;
    for (; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return false;
        // Accumulated in 64 bits and stopped once past 2^31, so long digit strings cannot overflow
        // and "-2147483648" still reads. "2147483648" passes this check but is rejected below
        // because it is not negative.
        number = number * 10 + (c - u'0');
        if (number > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return false;
    }
    if (negative) number = -number;
    if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

bool ParseReal(const CString& token, double& value)
{
    CString text = token;
    text.Trim();
    const char16_t* end = nullptr;
    value = WideToDouble(text, &end);
    // The whole trimmed token must be consumed, at least one character must be read, and the value
    // must be finite: "1.5x" and "inf" both fail.
    return end && *end == 0 && end != text.GetString() && std::isfinite(value);
}

bool SplitIntsN(const CString& line, std::int32_t* values, int count)
{
    std::vector<CString> tokens;
    if (!Tokens(line, count, tokens)) return false;
    for (int i = 0; i < count; ++i)
        if (!ParseInt(tokens[i], values[i])) return false;
    return true;
}

bool InRange(const std::int32_t* values, std::int32_t low, std::int32_t high)
{
    // Inclusive bounds, checked for all four channels.
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        if (values[ch] < low || values[ch] > high) return false;
    return true;
}

}  // namespace

// Lines longer than kTrdLineLimit are refused; TrcDatFaultText reports that case by name.
CTrcDatFile::CTrcDatFile() : CStdioFile(platform::GetAnsiCodePage()) { SetLineLimit(kTrdLineLimit); }

BOOL CTrcDatFile::Put(const CString& text)
{
    WriteString(text);
    // The result comes from the file's failure state after the write, since WriteString's own
    // result is not used.
    return Failed() ? FALSE : TRUE;
}

bool CTrcDatFile::ReadLine(CString& line) { return ReadString(line) != FALSE; }

bool CTrcDatFile::ReadValueLine(CString& line)
{
    CString label;
    // The label line above each value line is read and discarded without being checked.
    return ReadLine(label) && ReadLine(line);
}

bool CTrcDatFile::ReadEmptyLine()
{
    CString line;
    // Any text where a section's closing empty line should be fails the read.
    return ReadLine(line) && line.IsEmpty();
}

CString CTrcDatFile::LabelLine(std::initializer_list<UINT> ids)
{
    CString line;
    for (UINT id : ids) {
        // Labels are joined with commas, and a line break closes the line.
        if (!line.IsEmpty()) line += kSeparator;
        line += Label(id);
    }
    return line + u"\n";
}

CString CTrcDatFile::ChannelLabelLine(UINT nLabelId)
{
    const CString label = Label(nLabelId);
    CString line;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (ch) line += kSeparator;
        // Each channel's label is the label text followed by " Ch.1" to " Ch.4".
        line.AppendFormat(u"%s Ch.%d", label.GetString(), ch + 1);
    }
    return line + u"\n";
}

CString CTrcDatFile::JoinTexts(const CString* texts)
{
    CString line;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        if (ch) line += kSeparator;
        line += FieldText(texts[ch]);
    }
    return line + u"\n";
}

CString CTrcDatFile::JoinReals(const double* values)
{
    CString line;
    // Reals are written with five decimals, so finer digits do not survive a save: 0.123456 is
    // stored as 0.12346.
    for (int ch = 0; ch < kTraceChannelCount; ++ch) line.AppendFormat(ch ? u",%.5f" : u"%.5f", values[ch]);
    return line + u"\n";
}

CString CTrcDatFile::JoinShorts(const std::uint16_t* values)
{
    CString line;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) line.AppendFormat(ch ? u",%d" : u"%d", static_cast<int>(values[ch]));
    return line + u"\n";
}

CString CTrcDatFile::JoinBytes(const std::uint8_t* values)
{
    CString line;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) line.AppendFormat(ch ? u",%d" : u"%d", static_cast<int>(values[ch]));
    return line + u"\n";
}

CString CTrcDatFile::JoinInts(const std::int32_t* values)
{
    CString line;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) line.AppendFormat(ch ? u",%d" : u"%d", values[ch]);
    return line + u"\n";
}

BOOL CTrcDatFile::SplitShorts(const CString& line, std::uint16_t* values)
{
    std::int32_t wide[kTraceChannelCount];
    if (!SplitIntsN(line, wide, kTraceChannelCount)) return FALSE;
    // Narrowing with no range check; ReadTraceSettings reads with SplitInts and checks with
    // InRange before narrowing.
    for (int ch = 0; ch < kTraceChannelCount; ++ch) values[ch] = static_cast<std::uint16_t>(wide[ch]);
    return TRUE;
}

BOOL CTrcDatFile::SplitBytes(const CString& line, std::uint8_t* values)
{
    std::int32_t wide[kTraceChannelCount];
    if (!SplitIntsN(line, wide, kTraceChannelCount)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) values[ch] = static_cast<std::uint8_t>(wide[ch]);
    return TRUE;
}

BOOL CTrcDatFile::SplitInts(const CString& line, std::int32_t* values)
{
    return SplitIntsN(line, values, kTraceChannelCount) ? TRUE : FALSE;
}

BOOL CTrcDatFile::SplitTexts(const CString& line, CString* values)
{
    std::vector<CString> tokens;
    if (!Tokens(line, kTraceChannelCount, tokens)) return FALSE;
    // "NULL" tokens become empty texts.
    for (int ch = 0; ch < kTraceChannelCount; ++ch) values[ch] = TextOfField(tokens[ch]);
    return TRUE;
}

BOOL CTrcDatFile::SplitReals(const CString& line, double* values)
{
    std::vector<CString> tokens;
    if (!Tokens(line, kTraceChannelCount, tokens)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        if (!ParseReal(tokens[ch], values[ch])) return FALSE;
    return TRUE;
}

// The empty line after the marker is required by ReadStartMark.
BOOL CTrcDatFile::WriteStartMark() { return Put(CString(kFileMarker) + u"\n\n"); }

BOOL CTrcDatFile::WriteEndMark()
{
    // Reversing the marker makes the end line differ from the start line; ReadEndMark searches for
    // it reversed.
    CString marker = kFileMarker;
    marker.MakeReverse();
    return Put(marker + u"\n");
}

BOOL CTrcDatFile::WriteControllerInfo(const robconsettag& robCon)
{
    CString values;
    values.Format(u"%s,%s,%s\n", FieldText(robCon.strController).GetString(),
                  FieldText(robCon.strVersion).GetString(), FieldText(robCon.strRobot).GetString());
    // Three labels, their values, then the section's empty line.
    return Put(LabelLine({IDS_TRD_CONTROLLER, IDS_TRD_VERSION, IDS_TRD_ROBOT}) + values + u"\n");
}

BOOL CTrcDatFile::WriteTraceSettings(const tracesettag& traceSet)
{
    CString values;
    // Mode, count, interval: the order ReadTraceSettings expects in its first line.
    values.Format(u"%d,%d,%d\n", traceSet.TRACE_MODE, traceSet.TRACE_NUM, static_cast<int>(traceSet.wInterval));
    return Put(LabelLine({IDS_TRD_TRACE_MODE, IDS_TRD_TRACE_NUM, IDS_TRD_INTERVAL}) + values +
               ChannelLabelLine(IDS_TRD_TARGET) + JoinShorts(traceSet.SEL_DAT_CH) + ChannelLabelLine(IDS_TRD_BIT) +
               JoinBytes(traceSet.SEL_BIT_CH) + u"\n");
}

BOOL CTrcDatFile::WriteTriggerSettings(const TraceTriggerSettings& trigSet)
{
    CString values;
    // Written as mode, pre-trigger, source, level, slope, which differs from the field order of
    // the struct; ReadTriggerSettings reads the same order.
    values.Format(u"%d,%d,%d,%d,%d\n", static_cast<int>(trigSet.MODE), static_cast<int>(trigSet.PRE_TRIGGER),
                  static_cast<int>(trigSet.SOURCE), trigSet.LEVEL, static_cast<int>(trigSet.SLOPE));
    return Put(LabelLine({IDS_TRD_TRIGGER_FIRST, IDS_TRD_TRIGGER_FIRST + 1, IDS_TRD_TRIGGER_FIRST + 2,
                          IDS_TRD_TRIGGER_FIRST + 3, IDS_TRD_TRIGGER_FIRST + 4}) +
               values + u"\n");
}

BOOL CTrcDatFile::WriteGraphSettings(const TraceGraphSettings& graphSet)
{
    CString head;
    head.Format(u"%s,%d,%d\n", FieldText(graphSet.TITLE).GetString(), graphSet.bTitleFrame,
                static_cast<int>(graphSet.crTitleFrame));
    std::int32_t colours[kTraceChannelCount];
    // Colours are written as signed integers and cast back on reading.
    for (int ch = 0; ch < kTraceChannelCount; ++ch) colours[ch] = static_cast<std::int32_t>(graphSet.crChannel[ch]);
    CString tail;
    tail.Format(u"%d,%d\n", graphSet.SPLIT_NUM, graphSet.ZOOM);
    return Put(LabelLine({IDS_TRD_TITLE, IDS_TRD_TITLE_FRAME, IDS_TRD_FRAME_COLOUR}) + head +
               ChannelLabelLine(IDS_TRD_DRAW) + JoinInts(graphSet.DRAW_CH) + ChannelLabelLine(IDS_TRD_COLOUR) +
               JoinInts(colours) + ChannelLabelLine(IDS_TRD_LINE_WIDTH) + JoinInts(graphSet.LINE_WIDTH_CH) +
               ChannelLabelLine(IDS_TRD_GRAPH_NO) + JoinInts(graphSet.GRAPH_NO_CH) +
               ChannelLabelLine(IDS_TRD_POSITION) + JoinInts(graphSet.POSITION_CH) + ChannelLabelLine(IDS_TRD_UNIT) +
               JoinTexts(graphSet.strUnit) + ChannelLabelLine(IDS_TRD_LABEL) + JoinTexts(graphSet.strLabel) +
               LabelLine({IDS_TRD_SPLIT, IDS_TRD_ZOOM}) + tail + u"\n");
}

BOOL CTrcDatFile::WriteRangeSettings(const TraceRangeSettings& rangeSet)
{
    return Put(ChannelLabelLine(IDS_TRD_AUTO_RANGE) + JoinInts(rangeSet.AUTO_RANGE_CH) +
               ChannelLabelLine(IDS_TRD_UPPER) + JoinInts(rangeSet.nUpperLimit) + ChannelLabelLine(IDS_TRD_LOWER) +
               JoinInts(rangeSet.nLowerLimit) + ChannelLabelLine(IDS_TRD_MANU_MAX) + JoinInts(rangeSet.MANU_MAX_CH) +
               ChannelLabelLine(IDS_TRD_MANU_MIN) + JoinInts(rangeSet.MANU_MIN_CH) +
               ChannelLabelLine(IDS_TRD_MANU_MAX_REAL) + JoinReals(rangeSet.MANU_MAX_REAL_CH) +
               ChannelLabelLine(IDS_TRD_MANU_MIN_REAL) + JoinReals(rangeSet.MANU_MIN_REAL_CH) + u"\n");
}

BOOL CTrcDatFile::WriteScaleSettings(const TraceScaleSettings& scaleSet)
{
    const double* rows[] = {scaleSet.RATIO_CH,   scaleSet.OFFSET_CH,  scaleSet.POINT_1_CH,
                            scaleSet.POINT_1_SC_CH, scaleSet.POINT_2_CH, scaleSet.POINT_2_SC_CH};
    CString text = ChannelLabelLine(IDS_TRD_SCALE_TYPE) + JoinInts(scaleSet.SCL_TYPE_CH);
    // Six real rows with labels IDS_TRD_SCALE_FIRST + 0..5; ReadScaleSettings expects them in this
    // order.
    for (int row = 0; row < 6; ++row) text += ChannelLabelLine(IDS_TRD_SCALE_FIRST + row) + JoinReals(rows[row]);
    return Put(text + u"\n");
}

BOOL CTrcDatFile::WriteData(BOOL bLooped, int nUpdatePointer, int nTriggerPos, int nTraceNum, const SampleSet& data)
{
    // No samples or a negative count means nothing is written.
    if (!data.IsAllocated() || nTraceNum < 0) return FALSE;
    if (!Put(ChannelLabelLine(IDS_TRD_DATA))) return FALSE;
    int slot = 0;
    // For a wrapped ring, writing starts at the update pointer and wraps after N, so the file
    // lists samples in display order and the reader can store row i at slot i. Example: N = 4 and
    // pointer 3 write slots 3, 4, 0, 1, 2. A pointer outside 0..N starts at slot 0.
    if (bLooped && nUpdatePointer >= 0 && nUpdatePointer <= nTraceNum) slot = nUpdatePointer;
    CString line;
    for (int row = 0; row <= nTraceNum; ++row) {
        if (slot > nTraceNum) slot = 0;
        line.Format(u"%d,%d,%d,%d\n", data.pCh[0][slot], data.pCh[1][slot], data.pCh[2][slot], data.pCh[3][slot]);
        // Each row is written without its own check; a failure is caught once by Failed() after
        // the loop.
        WriteString(line);
        ++slot;
    }
    if (Failed()) return FALSE;
    CString tail;
    // An empty line, the trigger-position label, the value, and the section's empty line; ReadData
    // reads them back in that order.
    tail.Format(u"\n%s\n%d\n\n", Label(IDS_TRD_TRIGGER_POS).GetString(), nTriggerPos);
    return Put(tail);
}

BOOL CTrcDatFile::ReadStartMark()
{
    CString line;
    // The start line must carry a marker and be followed by an empty line.
    if (!ReadLine(line) || !HasMarker(line, false)) return FALSE;
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadEndMark()
{
    CString line;
    return ReadLine(line) && HasMarker(line, true);
}

BOOL CTrcDatFile::ReadControllerInfo(robconsettag& robCon)
{
    CString line;
    std::vector<CString> tokens;
    // Three tokens are required, and "NULL" becomes empty.
    if (!ReadValueLine(line) || !Tokens(line, 3, tokens)) return FALSE;
    robCon.strController = TextOfField(tokens[0]);
    robCon.strVersion = TextOfField(tokens[1]);
    robCon.strRobot = TextOfField(tokens[2]);
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadTraceSettings(tracesettag& traceSet)
{
    CString line;
    std::int32_t head[3];
    if (!ReadValueLine(line) || !SplitIntsN(line, head, 3)) return FALSE;
    // The count range is checked here because ReadData allocates according to it.
    if (head[0] < 0 || head[0] > 1 || head[1] < 1 || head[1] > kMaxTraceNum) return FALSE;
    traceSet.TRACE_MODE = head[0];
    traceSet.TRACE_NUM = head[1];
    traceSet.wInterval = static_cast<std::uint16_t>(head[2]);
    std::int32_t targets[kTraceChannelCount];
    std::int32_t bits[kTraceChannelCount];
    // Targets must fit 16 bits and bits must be 0..31 before they are narrowed into the struct.
    if (!ReadValueLine(line) || !SplitInts(line, targets) || !InRange(targets, 0, 0xFFFF)) return FALSE;
    if (!ReadValueLine(line) || !SplitInts(line, bits) || !InRange(bits, 0, kMaxBitIndex)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        traceSet.SEL_DAT_CH[ch] = static_cast<std::uint16_t>(targets[ch]);
        traceSet.SEL_BIT_CH[ch] = static_cast<std::uint8_t>(bits[ch]);
    }
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadTriggerSettings(TraceTriggerSettings& trigSet)
{
    CString line;
    std::int32_t values[5];
    if (!ReadValueLine(line) || !SplitIntsN(line, values, 5)) return FALSE;
    // Pre-trigger must be 0..100 percent, source 0..4 (4 means no channel), and slope 0 or 1. MODE
    // and LEVEL are taken as read.
    if (values[1] < 0 || values[1] > 100) return FALSE;
    if (values[2] < 0 || values[2] > kNoTriggerSource || values[4] < 0 || values[4] > kMaxSlope) return FALSE;
    const auto pre = static_cast<std::uint8_t>(values[1]);
    trigSet.MODE = static_cast<std::uint8_t>(values[0]);
    trigSet.PRE_TRIGGER = pre;
    trigSet.SOURCE = static_cast<std::uint8_t>(values[2]);
    trigSet.LEVEL = values[3];
    trigSet.SLOPE = static_cast<std::uint8_t>(values[4]);
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadGraphSettings(TraceGraphSettings& graphSet)
{
    CString line;
    std::vector<CString> tokens;
    if (!ReadValueLine(line) || !Tokens(line, 3, tokens)) return FALSE;
    std::int32_t frame = 0;
    std::int32_t frameColour = 0;
    if (!ParseInt(tokens[1], frame) || !ParseInt(tokens[2], frameColour)) return FALSE;
    // Titles longer than the settings allow are cut, not refused.
    graphSet.TITLE = TextOfField(tokens[0]).Left(TraceGraphSettings::kMaxTitleLength);
    graphSet.bTitleFrame = frame;
    graphSet.crTitleFrame = static_cast<COLORREF>(frameColour);

    std::int32_t colours[kTraceChannelCount];
    // Draw flags must be 0 or 1; below that, line widths must be 1..3, graph numbers 0..3 and
    // positions 1..11. Any value out of range fails the whole read.
    if (!ReadValueLine(line) || !SplitInts(line, graphSet.DRAW_CH) || !InRange(graphSet.DRAW_CH, 0, 1)) return FALSE;
    if (!ReadValueLine(line) || !SplitInts(line, colours)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) graphSet.crChannel[ch] = static_cast<COLORREF>(colours[ch]);
    if (!ReadValueLine(line) || !SplitInts(line, graphSet.LINE_WIDTH_CH) || !InRange(graphSet.LINE_WIDTH_CH, 1, 3))
        return FALSE;
    if (!ReadValueLine(line) || !SplitInts(line, graphSet.GRAPH_NO_CH) ||
        !InRange(graphSet.GRAPH_NO_CH, 0, kMaxGraphs - 1))
        return FALSE;
    if (!ReadValueLine(line) || !SplitInts(line, graphSet.POSITION_CH) ||
        !InRange(graphSet.POSITION_CH, kMinPosition, kMaxPosition))
        return FALSE;
    if (!ReadValueLine(line) || !SplitTexts(line, graphSet.strUnit)) return FALSE;
    if (!ReadValueLine(line) || !SplitTexts(line, graphSet.strLabel)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        // Texts are cut to the lengths the window gives them.
        graphSet.strUnit[ch] = graphSet.strUnit[ch].Left(kMaxUnitLength);
        graphSet.strLabel[ch] = graphSet.strLabel[ch].Left(kMaxLabelLength);
    }
    std::int32_t tail[2];
    if (!ReadValueLine(line) || !SplitIntsN(line, tail, 2)) return FALSE;
    // The split must be 1..4 graphs and the zoom one of the eight levels.
    if (tail[0] < 1 || tail[0] > kMaxGraphs || tail[1] < 0 || tail[1] >= kZoomLevels) return FALSE;
    graphSet.SPLIT_NUM = tail[0];
    graphSet.ZOOM = tail[1];
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadRangeSettings(TraceRangeSettings& rangeSet)
{
    CString line;
    std::int32_t* ints[] = {rangeSet.AUTO_RANGE_CH, rangeSet.nUpperLimit, rangeSet.nLowerLimit, rangeSet.MANU_MAX_CH,
                            rangeSet.MANU_MIN_CH};
    for (std::int32_t* row : ints)
        if (!ReadValueLine(line) || !SplitInts(line, row)) return FALSE;
    // Each channel's integer manual maximum must exceed its minimum; the real limits are not
    // compared.
    if (!InRange(rangeSet.AUTO_RANGE_CH, 0, 1)) return FALSE;
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        if (rangeSet.MANU_MAX_CH[ch] <= rangeSet.MANU_MIN_CH[ch]) return FALSE;
    if (!ReadValueLine(line) || !SplitReals(line, rangeSet.MANU_MAX_REAL_CH)) return FALSE;
    if (!ReadValueLine(line) || !SplitReals(line, rangeSet.MANU_MIN_REAL_CH)) return FALSE;
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadScaleSettings(TraceScaleSettings& scaleSet)
{
    CString line;
    if (!ReadValueLine(line) || !SplitInts(line, scaleSet.SCL_TYPE_CH) || !InRange(scaleSet.SCL_TYPE_CH, 0, kMaxScaleType))
        return FALSE;
    double* rows[] = {scaleSet.RATIO_CH,      scaleSet.OFFSET_CH,  scaleSet.POINT_1_CH,
                      scaleSet.POINT_1_SC_CH, scaleSet.POINT_2_CH, scaleSet.POINT_2_SC_CH};
    for (double* row : rows)
        if (!ReadValueLine(line) || !SplitReals(line, row)) return FALSE;
    return ReadEmptyLine();
}

BOOL CTrcDatFile::ReadData(int nTraceNum, SampleSet& data, int& nTriggerPos)
{
    // The count comes from the trace settings already read, so the sample rows must match it.
    if (nTraceNum < 1 || nTraceNum > kMaxTraceNum) return FALSE;
    CString line;
    // Skips the channel label line of the data section.
    if (!ReadLine(line)) return FALSE;
    // The previous samples are released before new storage is requested, so a failed allocation
    // leaves no samples.
    FreeSampleSet(data);
    if (!AllocSampleSet(data, nTraceNum)) return FALSE;
    std::int32_t values[kTraceChannelCount];
    // N + 1 rows are read, one per position 0..N, each with four integers.
    for (int row = 0; row <= nTraceNum; ++row) {
        if (!ReadLine(line) || !SplitInts(line, values)) return FALSE;
        for (int ch = 0; ch < kTraceChannelCount; ++ch) data.pCh[ch][row] = values[ch];
    }
    std::int32_t position = 0;
    // The empty line after the samples, the trigger-position label, then the value.
    if (!ReadEmptyLine() || !ReadLine(line) || !ReadLine(line) || !ParseInt(line, position)) return FALSE;
    // The trigger position must be a valid position 0..N.
    if (position < 0 || position > nTraceNum) return FALSE;
    nTriggerPos = position;
    return ReadEmptyLine();
}

TrcDatResult SaveTrcDat(const CString& strPath, const CTraceModel& model, int& nPhase)
{
    // nPhase counts the sections finished; TrcDatFailureText shows nPhase + 1 as the step that
    // failed.
    nPhase = 0;
    CTrcDatFile file;
    // Written atomically: the finished file takes the path only at Close, and Abort leaves the
    // path as it was.
    if (!file.Open(strPath, CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic))
        return {TrcDatResult::Status::CannotOpen, TrcDatFaultText(file.GetFault(), strPath)};
    const bool written = [&] {
        if (!file.WriteStartMark()) return false;
        nPhase = 1;
        if (!file.WriteControllerInfo(model.m_RobConSet)) return false;
        nPhase = 2;
        if (!file.WriteTraceSettings(model.m_TraceSet)) return false;
        nPhase = 3;
        if (!file.WriteTriggerSettings(model.m_TrigSet)) return false;
        nPhase = 4;
        if (!file.WriteGraphSettings(model.m_GraphSet)) return false;
        nPhase = 5;
        if (!file.WriteRangeSettings(model.m_RangeSet)) return false;
        nPhase = 6;
        if (!file.WriteScaleSettings(model.m_ScaleSet)) return false;
        nPhase = 7;
        // The samples must be as many as the settings say.
        if (model.m_nAllocatedNum != model.m_TraceSet.TRACE_NUM) return false;
        // The ring state is passed along so the samples are written in display order.
        if (!file.WriteData(model.m_bPtrLooped, model.m_nUpdatePointer, model.m_nTriggerPos,
                            model.m_nAllocatedNum, model.m_DispData))
            return false;
        nPhase = 8;
        if (!file.WriteEndMark()) return false;
        nPhase = kTrdPhaseDone;
        return true;
    }();
    if (!written) {
        file.Abort();
        return {TrcDatResult::Status::Stopped};
    }
    // Putting the finished file in place can fail too (a full disk).
    if (!file.Close()) return {TrcDatResult::Status::Stopped};
    return {};
}

CString TrcDatFaultText(FileFault fault, const CString& strPath)
{
    CString text;
    // Only these two faults get a detail text; any other fault leaves it empty.
    if (fault == FileFault::kNotRegular) text.Format(IDS_TRACE_FILE_NOT_REGULAR, strPath.GetString());
    if (fault == FileFault::kLineTooLong)
        text.Format(IDS_TRACE_FILE_LINE_TOO_LONG, strPath.GetString(), static_cast<int>(kTrdLineLimit));
    return text;
}

TrcDatResult LoadTrcDat(const CString& strPath, TraceFileContents& file, int& nPhase)
{
    nPhase = 0;
    CTrcDatFile in;
    // Other writers are kept out while the file is read.
    if (!in.Open(strPath, CFile::modeRead | CFile::shareDenyWrite))
        return {TrcDatResult::Status::CannotOpen, TrcDatFaultText(in.GetFault(), strPath)};
    // Reading into a separate value means a failure leaves the caller's contents unchanged.
    TraceFileContents read;
    const bool ok = [&] {
        if (!in.ReadStartMark()) return false;
        nPhase = 1;
        if (!in.ReadControllerInfo(read.robCon)) return false;
        nPhase = 2;
        if (!in.ReadTraceSettings(read.traceSet)) return false;
        nPhase = 3;
        if (!in.ReadTriggerSettings(read.trigSet)) return false;
        nPhase = 4;
        if (!in.ReadGraphSettings(read.graphSet)) return false;
        nPhase = 5;
        if (!in.ReadRangeSettings(read.rangeSet)) return false;
        nPhase = 6;
        if (!in.ReadScaleSettings(read.scaleSet)) return false;
        nPhase = 7;
        int position = 0;
        if (!in.ReadData(read.traceSet.TRACE_NUM, read.data, position)) return false;
        read.nTriggerPos = position;
        nPhase = 8;
        if (!in.ReadEndMark()) return false;
        nPhase = kTrdPhaseDone;
        return true;
    }();
    // The fault is read before Close so a line-too-long fault can still be reported.
    const FileFault fault = in.GetFault();
    in.Close();
    if (!ok) return {TrcDatResult::Status::Stopped, TrcDatFaultText(fault, strPath)};
    // The caller's old samples are released before the new ones take their place; std::exchange
    // leaves read.data empty so the samples end up with a single owner.
    FreeSampleSet(file.data);
    file.robCon = read.robCon;
    file.traceSet = read.traceSet;
    file.trigSet = read.trigSet;
    file.graphSet = read.graphSet;
    file.rangeSet = read.rangeSet;
    file.scaleSet = read.scaleSet;
    file.data = std::exchange(read.data, SampleSet{});
    file.nTriggerPos = read.nTriggerPos;
    return {};
}

CString TrcDatFailureText(const TrcDatResult& result, UINT nStepMessageId, int nPhase)
{
    CString text;
    // An open failure gets its own message plus any detail, with no phase.
    if (result.status == TrcDatResult::Status::CannotOpen) {
        text.LoadString(IDS_TRD_CANNOT_OPEN);
        if (!result.detail.IsEmpty()) text += u"\n" + result.detail;
        return text;
    }
    text.LoadString(nStepMessageId);
    CString message;
    // The phase shown is one-based: a failure in the first section reads "Phase = 1".
    message.Format(u"%s\nPhase = %d", text.GetString(), nPhase + 1);
    if (!result.detail.IsEmpty()) message += u"\n" + result.detail;
    return message;
}

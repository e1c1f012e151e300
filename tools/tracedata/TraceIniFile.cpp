/*
 * Maps the fields of a CTraceModel that the settings file keeps to keys in sections of a profile
 * text, in both directions. Reading goes through ProfileText lookups: each key has a default, and
 * ReadIntIn replaces an out-of-range integer with that default rather than clamping it.
 * ChannelReader repeats one key pattern over the channels. Writing goes through IniWriter, which
 * formats numbers as text and remembers whether any write failed, so WriteTraceIniText can return
 * one result after attempting every key. ReadTraceIniFile and WriteTraceIniFile only load or
 * update the file and hand its text to the two text functions.
 */
#include "tools/tracedata/TraceIniFile.h"

#include "tools/PlacementFile.h"
#include "tools/ToolsLibrary.h"

#include "platform/core/Profile.h"

namespace {

// These strings are the section names as stored in the file, so renaming one orphans any values
// already saved under the old name.
constexpr const char16_t* kTraceSection = u"TRACE_SETTINGS";
constexpr const char16_t* kTargetSection = u"TARGET_SETTINGS";
constexpr const char16_t* kGraphSection = u"GRAPH_SETTINGS";
constexpr const char16_t* kScaleSection = u"SCALE_SETTINGS";
constexpr const char16_t* kRangeSection = u"RANGE_SETTINGS";
constexpr const char16_t* kTriggerSection = u"TRIGGER_SETTINGS";
constexpr const char16_t* kOptionSection = u"OPTION_SETTINGS";
constexpr const char16_t* kABCursorSection = u"AB_CUSOR_DIALOG";
constexpr const char16_t* kCalcSection = u"CALCULATOR_DIALOG";
constexpr const char16_t* kWindowSection = u"REAL TIME TRACE";
constexpr const char16_t* kViewerSection = u"TRDVIEWER_DIALOG";

// Used both when TRACE_NUM is missing and when its stored value falls outside 1..kMaxTraceNum.
constexpr int kDefaultIniTraceNum = 1000;
constexpr std::int32_t kDefaultIniLevel = 10;

// Key names count channels from 1, while the arrays count from 0. For example, channel 0 with
// "DRAW_CH%d" gives "DRAW_CH1".
CString ChannelKey(const char16_t* format, int channel)
{
    CString key;
    key.Format(format, channel + 1);
    return key;
}

int ReadInt(const char16_t* section, const CString& key, int defaultValue, const platform::ProfileText& path)
{
    return path.ReadInt(section, key, defaultValue);
}

// An out-of-range value is replaced by the default, not clamped. For example, LINE_WIDTH_CH has
// limits 1..3 and default 2, so a stored 5 becomes 2, not 3. Both limits are inclusive.
int ReadIntIn(const char16_t* section, const CString& key, int defaultValue, int low, int high,
              const platform::ProfileText& path)
{
    const int value = ReadInt(section, key, defaultValue, path);
    return value < low || value > high ? defaultValue : value;
}

// The default is given as text and goes through the same conversion as a stored value, so a
// missing key and a key holding the default text yield the same number.
double ReadReal(const char16_t* section, const CString& key, const char16_t* defaultText,
                const platform::ProfileText& path)
{
    const CString text = path.ReadString(section, key, defaultText);
    return WideToDouble(text);
}

// Like ReadReal, but converted to a long. There is no range check here, so a caller that needs
// limits applies them itself, as the manual range does.
std::int32_t ReadDecimal(const char16_t* section, const CString& key, const char16_t* defaultText,
                         const platform::ProfileText& path)
{
    const CString text = path.ReadString(section, key, defaultText);
    return WideToLong(text);
}

// Reads the per-channel keys of the file (one key a channel, "DRAW_CH1" to
// "DRAW_CH4"), each with the same default and limits.
class ChannelReader {
public:
    // Holds a reference to the profile text, so the reader must not outlive it. In
    // ReadTraceIniText both live for the same call.
    explicit ChannelReader(const platform::ProfileText& path) : m_path(path) {}

    // Each channel is read with ReadIntIn and cast to the array's element type, so the limits
    // passed must fit that type.
    template <class T>
    void IntsIn(T (&values)[kTraceChannelCount], const char16_t* section, const char16_t* keyFormat, int defaultValue,
                int low, int high) const
    {
        for (int ch = 0; ch < kTraceChannelCount; ++ch)
            values[ch] = static_cast<T>(ReadIntIn(section, ChannelKey(keyFormat, ch), defaultValue, low, high, m_path));
    }
    void Reals(double (&values)[kTraceChannelCount], const char16_t* section, const char16_t* keyFormat,
               const char16_t* defaultText) const
    {
        for (int ch = 0; ch < kTraceChannelCount; ++ch)
            values[ch] = ReadReal(section, ChannelKey(keyFormat, ch), defaultText, m_path);
    }
    void Decimals(std::int32_t (&values)[kTraceChannelCount], const char16_t* section, const char16_t* keyFormat,
                  const char16_t* defaultText) const
    {
        for (int ch = 0; ch < kTraceChannelCount; ++ch)
            values[ch] = ReadDecimal(section, ChannelKey(keyFormat, ch), defaultText, m_path);
    }

private:
    const platform::ProfileText& m_path;
};

// Collects the result of every write, so one failure is reported at the end.
class IniWriter {
public:
    // m_ok starts true and only ever turns false, so later successful writes cannot hide an
    // earlier failure.
    explicit IniWriter(platform::ProfileText& text) : m_text(text) {}

    void Text(const char16_t* section, const CString& key, const CString& value)
    {
        // Writing continues after a failure, so every remaining key is still attempted.
        if (!m_text.Write(section, key, value)) m_ok = false;
    }
    void Int(const char16_t* section, const CString& key, long long value)
    {
        CString text;
        // %I64d takes a 64-bit value, which is why Int takes long long: every int or int32 field
        // widens to it without loss.
        text.Format(u"%I64d", value);
        Text(section, key, text);
    }
    void Real(const char16_t* section, const CString& key, double value)
    {
        CString text;
        // Values are stored with five decimals, so 1.0 is written as "1.00000". Finer fractions
        // are rounded, which means a value read back can differ slightly from the one written.
        text.Format(u"%.5f", value);
        Text(section, key, text);
    }
    // Writes four keys (LEFT, TOP, RIGHT and BOTTOM) into the given section. The read side hands
    // the same section to ReadPlacementRect.
    void Rect(const char16_t* section, const RECT& rect)
    {
        Int(section, u"LEFT", rect.left);
        Int(section, u"TOP", rect.top);
        Int(section, u"RIGHT", rect.right);
        Int(section, u"BOTTOM", rect.bottom);
    }
    // The per-channel keys, one a channel.
    template <class T>
    void Ints(const char16_t* section, const char16_t* keyFormat, const T (&values)[kTraceChannelCount])
    {
        for (int ch = 0; ch < kTraceChannelCount; ++ch) Int(section, ChannelKey(keyFormat, ch), values[ch]);
    }
    void Reals(const char16_t* section, const char16_t* keyFormat, const double (&values)[kTraceChannelCount])
    {
        for (int ch = 0; ch < kTraceChannelCount; ++ch) Real(section, ChannelKey(keyFormat, ch), values[ch]);
    }
    bool Ok() const { return m_ok; }

private:
    platform::ProfileText& m_text;
    bool m_ok = true;
};

}  // namespace

CString GetTraceIniPath() { return GetToolsSettingsPath(kTraceIniFileName); }

// Loads the whole file into memory and parses it with ReadTraceIniText, so file reads and
// in-memory reads share one path.
void ReadTraceIniFile(CTraceModel& model, const CString& strPath)
{
    platform::ProfileText text;
    text.Load(strPath);
    ReadTraceIniText(model, text);
}

void ReadTraceIniText(CTraceModel& model, const platform::ProfileText& path)
{
    // Most fields are assigned unconditionally from the file or a default. The targets are read
    // only for a live model, and the viewer placement only when SAVED is nonzero; otherwise those
    // fields keep what the model held.
    const ChannelReader in(path);
    tracesettag& trace = model.m_TraceSet;
    trace.TRACE_MODE = ReadIntIn(kTraceSection, u"TRACE_MODE", 0, 0, 1, path);
    // TRACE_NUM must be read before the trigger section, because UpdatePreTriggerCount below
    // multiplies by it.
    trace.TRACE_NUM = ReadIntIn(kTraceSection, u"TRACE_NUM", kDefaultIniTraceNum, 1, kMaxTraceNum, path);
    if (model.m_bLive) {
        // Only a model with a link has targets. A viewer keeps whatever its target arrays already
        // hold.
        in.IntsIn(trace.SEL_DAT_CH, kTargetSection, u"SEL_DAT_CH%d", 0, 0, 0xFFFF);
        in.IntsIn(trace.SEL_BIT_CH, kTargetSection, u"SEL_BIT_CH%d", 0, 0, kMaxBitIndex);
    }

    TraceGraphSettings& graph = model.m_GraphSet;
    // A missing title gives an empty string. A longer title is cut to kMaxTitleLength characters
    // rather than rejected.
    graph.TITLE = path.ReadString(kGraphSection, u"TITLE", u"")
                      .Left(TraceGraphSettings::kMaxTitleLength);
    graph.SPLIT_NUM = ReadIntIn(kGraphSection, u"SPLIT_NUM", 1, 1, kMaxGraphs, path);
    graph.ZOOM = ReadIntIn(kGraphSection, u"ZOOM", 3, 0, kZoomLevels - 1, path);
    in.IntsIn(graph.DRAW_CH, kGraphSection, u"DRAW_CH%d", 1, 0, 1);
    in.IntsIn(graph.LINE_WIDTH_CH, kGraphSection, u"LINE_WIDTH_CH%d", 2, 1, 3);
    in.IntsIn(graph.GRAPH_NO_CH, kGraphSection, u"GRAPH_NO_CH%d", 0, 0, kMaxGraphs - 1);
    in.IntsIn(graph.POSITION_CH, kGraphSection, u"POSITION_CH%d", kDefaultPosition, kMinPosition, kMaxPosition);

    TraceScaleSettings& scale = model.m_ScaleSet;
    in.IntsIn(scale.SCL_TYPE_CH, kScaleSection, u"SCL_TYPE_CH%d", 0, 0, kMaxScaleType);
    // The scale reals are taken as read, with no range check.
    in.Reals(scale.RATIO_CH, kScaleSection, u"RATIO_CH%d", u"1.0");
    in.Reals(scale.OFFSET_CH, kScaleSection, u"OFFSET_CH%d", u"0.0");
    in.Reals(scale.POINT_1_CH, kScaleSection, u"POINT_1_CH%d", u"1.0");
    in.Reals(scale.POINT_1_SC_CH, kScaleSection, u"POINT_1_SC_CH%d", u"1.0");
    in.Reals(scale.POINT_2_CH, kScaleSection, u"POINT_2_CH%d", u"-1.0");
    in.Reals(scale.POINT_2_SC_CH, kScaleSection, u"POINT_2_SC_CH%d", u"-1.0");

    TraceRangeSettings& range = model.m_RangeSet;
    in.IntsIn(range.AUTO_RANGE_CH, kRangeSection, u"AUTO_RANGE_CH%d", 1, 0, 1);
    in.Decimals(range.MANU_MAX_CH, kRangeSection, u"MANU_MAX_CH%d", u"1000");
    in.Decimals(range.MANU_MIN_CH, kRangeSection, u"MANU_MIN_CH%d", u"-1000");
    // A manual range must have room between its limits; otherwise both take their defaults.
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        // The check runs only after both arrays are read, because it compares them. For example,
        // MANU_MAX 500 with MANU_MIN 500 leaves no room, so the pair becomes 1000 and -1000.
        if (range.MANU_MAX_CH[ch] <= range.MANU_MIN_CH[ch]) {
            range.MANU_MAX_CH[ch] = 1000;
            range.MANU_MIN_CH[ch] = -1000;
        }
    }
    in.Reals(range.MANU_MAX_REAL_CH, kRangeSection, u"MANU_MAX_REAL_CH%d", u"1000.0");
    in.Reals(range.MANU_MIN_REAL_CH, kRangeSection, u"MANU_MIN_REAL_CH%d", u"-1000.0");

    TraceTriggerSettings& trigger = model.m_TrigSet;
    trigger.MODE = static_cast<std::uint8_t>(ReadInt(kTriggerSection, u"MODE", 0, path));
    trigger.SOURCE = static_cast<std::uint8_t>(ReadIntIn(kTriggerSection, u"SOURCE", 0, 0, kNoTriggerSource, path));
    trigger.LEVEL = ReadDecimal(kTriggerSection, u"LEVEL", u"10", path);
    const std::uint8_t pre = static_cast<std::uint8_t>(ReadInt(kTriggerSection, u"PRE_TRIGGER", 0, path));
    // Percentages above 100 fall back to 0, not to 100.
    trigger.PRE_TRIGGER = pre > 100 ? 0 : pre;
    trigger.SLOPE = static_cast<std::uint8_t>(ReadIntIn(kTriggerSection, u"SLOPE", 0, 0, kMaxSlope, path));
    // This must come after both TRACE_NUM and PRE_TRIGGER are read. For example, PRE_TRIGGER 25
    // with TRACE_NUM 1000 stores a pre-trigger count of 250.
    model.UpdatePreTriggerCount();

    TraceOptions& options = model.m_Options;
    // Of the options, only RANGE_TYPE and COPY_TO are range-checked; the rest take any integer.
    options.RIPPLE_RANGE = ReadInt(kOptionSection, u"RIPPLE_RANGE", 1, path);
    options.RANGE_TYPE = ReadIntIn(kOptionSection, u"RANGE_TYPE", 0, 0, 1, path);
    options.AB_DETAILS = ReadInt(kOptionSection, u"AB_DETAILS", 1, path);
    options.GRAPH_POS_SEL = ReadInt(kOptionSection, u"GRAPH_POS_SEL", 1, path);
    options.GRAPH_DISP_MODE = ReadInt(kOptionSection, u"GRAPH_DISP_MODE", 0, path);
    options.COPY_TO = ReadIntIn(kOptionSection, u"COPY_TO", 0, 0, 1, path);
    options.COPY_AREA = ReadInt(kOptionSection, u"COPY_AREA", 0, path);
    options.ERROR_CHECK = ReadInt(kOptionSection, u"ERROR_CHECK", 1, path);
    options.ERROR_DISPLAY = ReadInt(kOptionSection, u"ERROR_DISPLAY", 0, path);

    TraceWindowLayout& layout = model.m_Layout;
    layout.nABCursorShownOnce = ReadInt(kABCursorSection, u"SHOWN_ONCE", 0, path);
    ReadPlacementRect(layout.rcABCursor, kABCursorSection, path);
    layout.nCalcShownOnce = ReadInt(kCalcSection, u"SHOWN_ONCE", 0, path);
    ReadPlacementRect(layout.rcCalc, kCalcSection, path);
    layout.OPEN_W_VIEWER = ReadInt(kWindowSection, u"OPEN_W_VIEWER", 0, path);
    layout.S_OPE_POINT = ReadInt(kWindowSection, u"S_OPE_POINT", 1, path);
    // The viewer placement is read only if a previous write marked it with SAVED. A file that
    // never held one leaves the model's viewer placement unchanged.
    if (ReadInt(kViewerSection, u"SAVED", 0, path) != 0) {
        ReadPlacementRect(layout.viewer.rcNormal, kViewerSection, path);
        layout.viewer.bZoomed = ReadPlacementZoomed(kViewerSection, path);
    }
    ReadPlacementRect(layout.window.rcNormal, kWindowSection, path);
    layout.window.bZoomed = ReadPlacementZoomed(kWindowSection, path);
}

// An empty path fails at once without touching any file. Otherwise the write goes through
// UpdatePrivateProfile, whose callback writes every key into the file's text with
// WriteTraceIniText.
bool WriteTraceIniFile(const CTraceModel& model, const CString& strPath)
{
    if (strPath.IsEmpty()) return false;
    return platform::UpdatePrivateProfile(strPath,
                                          [&](platform::ProfileText& text) { return WriteTraceIniText(model, text); });
}

bool WriteTraceIniText(const CTraceModel& model, platform::ProfileText& text)
{
    IniWriter out(text);
    // OPTIMISTIC is written before any other key, and ReadTraceIniText never reads it back.
    out.Text(kWindowSection, u"OPTIMISTIC", u"YES");

    const tracesettag& trace = model.m_TraceSet;
    out.Int(kTraceSection, u"TRACE_MODE", trace.TRACE_MODE);
    out.Int(kTraceSection, u"TRACE_NUM", trace.TRACE_NUM);
    // This mirrors the read side: only a live model owns targets, so a viewer never overwrites the
    // targets a live window saved.
    if (model.m_bLive) {
        out.Ints(kTargetSection, u"SEL_DAT_CH%d", trace.SEL_DAT_CH);
        out.Ints(kTargetSection, u"SEL_BIT_CH%d", trace.SEL_BIT_CH);
    }

    const TraceGraphSettings& graph = model.m_GraphSet;
    out.Text(kGraphSection, u"TITLE", graph.TITLE);
    out.Int(kGraphSection, u"SPLIT_NUM", graph.SPLIT_NUM);
    out.Int(kGraphSection, u"ZOOM", graph.ZOOM);
    out.Ints(kGraphSection, u"DRAW_CH%d", graph.DRAW_CH);
    out.Ints(kGraphSection, u"LINE_WIDTH_CH%d", graph.LINE_WIDTH_CH);
    out.Ints(kGraphSection, u"GRAPH_NO_CH%d", graph.GRAPH_NO_CH);
    out.Ints(kGraphSection, u"POSITION_CH%d", graph.POSITION_CH);

    const TraceScaleSettings& scale = model.m_ScaleSet;
    out.Ints(kScaleSection, u"SCL_TYPE_CH%d", scale.SCL_TYPE_CH);
    out.Reals(kScaleSection, u"RATIO_CH%d", scale.RATIO_CH);
    out.Reals(kScaleSection, u"OFFSET_CH%d", scale.OFFSET_CH);
    out.Reals(kScaleSection, u"POINT_1_CH%d", scale.POINT_1_CH);
    out.Reals(kScaleSection, u"POINT_1_SC_CH%d", scale.POINT_1_SC_CH);
    out.Reals(kScaleSection, u"POINT_2_CH%d", scale.POINT_2_CH);
    out.Reals(kScaleSection, u"POINT_2_SC_CH%d", scale.POINT_2_SC_CH);

    const TraceRangeSettings& range = model.m_RangeSet;
    out.Ints(kRangeSection, u"AUTO_RANGE_CH%d", range.AUTO_RANGE_CH);
    // The int32 limits go out through Int's 64-bit form and are parsed back by ReadDecimal.
    out.Ints(kRangeSection, u"MANU_MAX_CH%d", range.MANU_MAX_CH);
    out.Ints(kRangeSection, u"MANU_MIN_CH%d", range.MANU_MIN_CH);
    out.Reals(kRangeSection, u"MANU_MAX_REAL_CH%d", range.MANU_MAX_REAL_CH);
    out.Reals(kRangeSection, u"MANU_MIN_REAL_CH%d", range.MANU_MIN_REAL_CH);

    const TraceTriggerSettings& trigger = model.m_TrigSet;
    out.Int(kTriggerSection, u"MODE", trigger.MODE);
    out.Int(kTriggerSection, u"SOURCE", trigger.SOURCE);
    out.Int(kTriggerSection, u"LEVEL", trigger.LEVEL);
    out.Int(kTriggerSection, u"PRE_TRIGGER", trigger.PRE_TRIGGER);
    out.Int(kTriggerSection, u"SLOPE", trigger.SLOPE);

    const TraceOptions& options = model.m_Options;
    out.Int(kOptionSection, u"RIPPLE_RANGE", options.RIPPLE_RANGE);
    out.Int(kOptionSection, u"RANGE_TYPE", options.RANGE_TYPE);
    out.Int(kOptionSection, u"AB_DETAILS", options.AB_DETAILS);
    out.Int(kOptionSection, u"GRAPH_POS_SEL", options.GRAPH_POS_SEL);
    out.Int(kOptionSection, u"GRAPH_DISP_MODE", options.GRAPH_DISP_MODE);
    out.Int(kOptionSection, u"COPY_TO", options.COPY_TO);
    out.Int(kOptionSection, u"COPY_AREA", options.COPY_AREA);
    out.Int(kOptionSection, u"ERROR_CHECK", options.ERROR_CHECK);
    out.Int(kOptionSection, u"ERROR_DISPLAY", options.ERROR_DISPLAY);

    const TraceWindowLayout& layout = model.m_Layout;
    out.Int(kABCursorSection, u"SHOWN_ONCE", layout.nABCursorShownOnce);
    out.Rect(kABCursorSection, layout.rcABCursor);
    out.Int(kCalcSection, u"SHOWN_ONCE", layout.nCalcShownOnce);
    out.Rect(kCalcSection, layout.rcCalc);
    out.Int(kWindowSection, u"OPEN_W_VIEWER", layout.OPEN_W_VIEWER);
    out.Int(kWindowSection, u"S_OPE_POINT", layout.S_OPE_POINT);
    // A viewer rectangle with left 0 is not written. SAVED is written only together with the
    // rectangle, so the reader's SAVED check never meets a flag without its placement.
    if (layout.viewer.rcNormal.left != 0) {
        out.Rect(kViewerSection, layout.viewer.rcNormal);
        out.Text(kViewerSection, u"ZOOMED", layout.viewer.bZoomed ? u"1" : u"0");
        out.Text(kViewerSection, u"SAVED", u"1");
    }
    out.Rect(kWindowSection, layout.window.rcNormal);
    out.Text(kWindowSection, u"ZOOMED", layout.window.bZoomed ? u"1" : u"0");
    // Returns false if any single key failed, even though all later keys were still attempted.
    return out.Ok();
}

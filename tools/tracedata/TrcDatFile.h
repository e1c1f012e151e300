// The trace data file (".trd"): one finished trace with the controller it
// came from, every setting needed to draw it again and the samples of the
// four channels. A start marker, seven blocks of label and value lines, each
// ended by an empty line, and the start marker reversed as end marker. The
// marker is the same in every interface language (a file written in one
// opens in the other; the language's own marker of older files is accepted
// too); the label lines are strings 42001 to 42041 of the current resource
// module, which readers skip. 8-bit text in the ANSI code page, CR LF line
// ends.
//
// Saving writes a temporary file that replaces the target only when every
// line was stored, so a failed save leaves the old file as it was. Loading
// reads everything into a separate record and fails at the first block that
// is missing, short, not a number where a number belongs, or out of range
// (targets beyond 16 bits, bit indexes beyond 31, trigger source above 4,
// slope above 1, draw flags, auto-range flags and scale types out of range,
// a manual maximum not above its minimum); units and labels are cut to the
// 14 and 40 characters the window shows, the title to 50; the caller's trace is untouched until the whole file was read.
#pragma once

#include "tools/tracedata/TraceModel.h"

#include "platform/core/File.h"

// Resource strings of the file and of its messages.
inline constexpr UINT IDS_TRD_MARKER = 42000;
inline constexpr UINT IDS_TRD_CANNOT_OPEN = 48006;
inline constexpr UINT IDS_TRD_CANNOT_LOAD = 48011;
inline constexpr UINT IDS_TRD_CANNOT_SAVE = 48012;

// Steps of a save or load: 1 start marker, 2 to 8 the seven blocks, 9 end marker.
inline constexpr int kTrdPhaseDone = 9;

// The longest line of a trace data file, in bytes: its longest lines are
// four reals (at most about 320 characters each) and the three controller
// texts (255 characters each, two bytes a character at most).
inline constexpr std::size_t kTrdLineLimit = 4096;

class CTrcDatFile : public CStdioFile {
public:
    CTrcDatFile();

    BOOL WriteStartMark();
    BOOL WriteEndMark();
    BOOL WriteControllerInfo(const robconsettag& robCon);
    BOOL WriteTraceSettings(const tracesettag& traceSet);
    BOOL WriteTriggerSettings(const TraceTriggerSettings& trigSet);
    BOOL WriteGraphSettings(const TraceGraphSettings& graphSet);
    BOOL WriteRangeSettings(const TraceRangeSettings& rangeSet);
    BOOL WriteScaleSettings(const TraceScaleSettings& scaleSet);
    // N + 1 rows from the oldest sample of the ring (the update pointer when
    // it has looped, else slot 0), then the trigger position.
    BOOL WriteData(BOOL bLooped, int nUpdatePointer, int nTriggerPos, int nTraceNum, const SampleSet& data);

    BOOL ReadStartMark();
    BOOL ReadEndMark();
    BOOL ReadControllerInfo(robconsettag& robCon);
    BOOL ReadTraceSettings(tracesettag& traceSet);
    BOOL ReadTriggerSettings(TraceTriggerSettings& trigSet);
    BOOL ReadGraphSettings(TraceGraphSettings& graphSet);
    BOOL ReadRangeSettings(TraceRangeSettings& rangeSet);
    BOOL ReadScaleSettings(TraceScaleSettings& scaleSet);
    // Allocates the set for N and reads N + 1 rows; the trigger position must
    // lie in 0..N.
    BOOL ReadData(int nTraceNum, SampleSet& data, int& nTriggerPos);

    // Line builders: one value line of four values with its line end.
    static CString ChannelLabelLine(UINT nLabelId);
    static CString JoinTexts(const CString* texts);
    static CString JoinReals(const double* values);
    static CString JoinShorts(const std::uint16_t* values);
    static CString JoinBytes(const std::uint8_t* values);
    static CString JoinInts(const std::int32_t* values);
    // Value-line splitters: FALSE when a value is missing or not a number.
    static BOOL SplitShorts(const CString& line, std::uint16_t* values);
    static BOOL SplitBytes(const CString& line, std::uint8_t* values);
    static BOOL SplitInts(const CString& line, std::int32_t* values);
    static BOOL SplitTexts(const CString& line, CString* values);
    static BOOL SplitReals(const CString& line, double* values);

private:
    BOOL Put(const CString& text);
    bool ReadLine(CString& line);
    bool ReadValueLine(CString& line);
    bool ReadEmptyLine();
    CString LabelLine(std::initializer_list<UINT> ids);
};

// What a save or a load came to. Nothing here shows a message: the window
// that asked tells the user (TrcDatFailureText).
struct TrcDatResult {
    enum class Status {
        Done,
        CannotOpen,  // the file could not be created or opened: nothing was read or written
        Stopped,     // a step failed; the phase counter tells which
    };
    Status status = Status::Done;
    // The file's name and why it was refused, when it is not a regular file
    // or has a line beyond kTrdLineLimit; empty otherwise.
    CString detail;

    explicit operator bool() const { return status == Status::Done; }
};

// Saves the model's trace and settings. nPhase counts the steps done; any
// failed step, or storing the file, fails the save and leaves the old file as
// it was.
TrcDatResult SaveTrcDat(const CString& strPath, const CTraceModel& model, int& nPhase);
// Loads a file into a separate record; on failure nPhase holds the steps done.
TrcDatResult LoadTrcDat(const CString& strPath, TraceFileContents& file, int& nPhase);
// The file's name and why it was refused (not a regular file, a line too
// long); empty for other faults.
CString TrcDatFaultText(FileFault fault, const CString& strPath);
// The message of a failed save or load: string 48006 when the file could not
// be opened, else "%s\nPhase = %d" with nStepMessageId (48012 for a save,
// 48011 for a load) and the failing step (nPhase + 1); the result's detail
// follows on lines of its own.
CString TrcDatFailureText(const TrcDatResult& result, UINT nStepMessageId, int nPhase);

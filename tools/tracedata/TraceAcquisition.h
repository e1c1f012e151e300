// Trace acquisition of a live trace window: reads and writes the trace
// settings of the controller, switches its sample stream (K99) on and off,
// and, while a trace runs, cuts the streamed text into sample lines as it
// arrives from the link, stores their samples in the model's sample sets,
// detects the trigger and reports a finished trigger trace.
//
// The window owns one object and forwards to it: its link events
// (OnCommNotify), the trace control messages of the trace execution window
// (Start..., End..., Repeat..., Abort..., ManualTrigger) and its closing.
// What the window shows around them (menus, timers, messages) stays in the
// window. Without a window, a test drives the same calls.
//
// Threads: the link reads its port on the window's thread (the link's own
// reader thread only tells that input waits), so the samples are parsed and
// stored right where the text is handed over, on that thread, which also
// draws them: a sample crosses from the link's reader thread once, and the
// sample sets have one thread that writes and reads them.
//
// Sample line: fields separated by ",", ended by CR; the first field is
// skipped, then exactly four channel fields: decimal for a data target,
// lower-case hexadecimal for a bit target (the bit SEL_BIT of the value is
// stored); an empty field stores 0. The first three lines after each start
// are dropped.
#pragma once

#include "tools/link/ReplyReceiver.h"
#include "tools/tracedata/TraceModel.h"

#include <string_view>

class CCommManager;

// To the trace execution window: the trigger trace is complete.
inline constexpr UINT WM_TRACE_COMPLETE = 0xAA5;

// Controller parameters of the trace.
inline constexpr int kTraceTargetParam = 94;    // K94..K97: channels 1 to 4
inline constexpr int kTraceIntervalParam = 98;
inline constexpr int kTraceStreamParam = 99;
inline constexpr int kTraceOptionBoard = 8;
// The soft limits of the axis: the travel a position may take.
inline constexpr int kSoftLimitMinusParam = 1;
inline constexpr int kSoftLimitPlusParam = 2;

class CTraceAcquisition {
public:
    // What the window does after a line error.
    enum class LineError {
        Reported,   // a waiting command sees "NG." of the node
        ShowWarning,  // status-bar warning (ERROR_DISPLAY)
        StopTrace,  // the link-error flag is set: stop or abort the trace
    };

    static constexpr int kSkippedLines = 3;

    explicit CTraceAcquisition(CTraceModel& model);
    ~CTraceAcquisition();
    CTraceAcquisition(const CTraceAcquisition&) = delete;
    CTraceAcquisition& operator=(const CTraceAcquisition&) = delete;

    void SetCommMan(CCommManager* pCommMan) { m_pCommMan = pCommMan; }
    CCommManager* GetCommMan() const { return m_pCommMan; }
    void SetNodeNo(int nNodeNo) { m_nNodeNo = nNodeNo; }
    int GetNodeNo() const { return m_nNodeNo; }
    // Where WM_TRACE_COMPLETE is posted.
    void SetExecWindow(HWND hWnd) { m_hExecWnd = hWnd; }
    CReplyReceiver& Receiver() { return m_receiver; }

    // Link event 0x7E8. Data: taken as TakeText does; the text is returned
    // for the simple terminal while no trace is active.
    CString OnDataReceived();
    // Text from the link: appended to the receive text; while a trace runs,
    // its complete lines are cut off at once and their samples stored (a
    // line without its CR waits there for the rest).
    void TakeText(std::u16string_view text);
    LineError OnLineError();

    // Controller operations (1 success, 0 failure; 0 for a window without link).
    int GetTraceSet(tracesettag& traceSet);
    int SetTraceSet(const tracesettag& traceSet);
    int GetRobConSet(robconsettag& robCon);
    // At window start: stops a stream left running, reads the controller
    // information and option bank 8. The information-read flag.
    BOOL InitSetting();
    // The window closes: stream off and, unless option bank 8 is set or Shift
    // is held, the controller's program stopped. 0 while tracing.
    int CloseController(bool shiftHeld);

    // Trace control. Stop and Abort return true when a link error was
    // reported during the trace.
    void StartMonitorTrace();
    bool StopMonitorTrace();
    void StartTriggerTrace();
    void EndTriggerTrace();
    void RepeatTriggerTrace();
    bool AbortTriggerTrace();
    void ManualTrigger();

    // While a trace runs: cuts the complete lines off the receive text and
    // stores their samples; the lines handled.
    int ExtractLines();
    // Parses one sample line into slot nSlot of the set.
    static bool ParseSampleLine(std::u16string_view line, const tracesettag& traceSet, SampleSet& data, int nSlot,
                                int nTraceNum);
    int GetLinesSkipped() const { return m_nLinesSkipped; }

private:
    bool IsLive() const;
    void SendStream(int nOn);
    // Handles every complete line of text; how many characters (up to and
    // including the last CR) and lines that took.
    std::size_t CutLines(std::u16string_view text, int& handled);
    void HandleLine(std::u16string_view line);
    void CheckTrigger();
    void FixTriggerPositions(std::int32_t nTriggerSlot);
    void ArmTrigger();

    CTraceModel& m_model;
    CReplyReceiver m_receiver;
    CCommManager* m_pCommMan = nullptr;
    int m_nNodeNo = 0;
    HWND m_hExecWnd;
    // The link's last read; its room is kept from read to read.
    CString m_strArrived;
    int m_nLinesSkipped = 0;
};

/*
 * Manages a trace model's sample buffers and swaps a loaded trace file in and out over the live
 * state. The display and trigger sets are allocated for one count; when the second cannot be had,
 * the first is freed. m_nAllocatedNum records that count, or -1 when no set is held. ShowFile
 * stores the live settings and samples in two private backups before TakeFile moves the file in,
 * and CloseFile restores and drops both. A backup can be taken only while none is held.
 */
#include "tools/tracedata/TraceModel.h"

#include <utility>

// Indexed by the graph ZOOM, which the settings file read keeps within 0..kZoomLevels-1.
const std::int32_t CTraceModel::m_nZoomRate[kZoomLevels] = {1, 2, 4, 10, 20, 40, 100, 200};

// nNum is the allocated count when the backup was taken. data stays empty if the live display set
// was not allocated.
struct CTraceModel::DataBackup {
    SampleSet data;
    std::int32_t nNum = 0;
    std::int32_t nTriggerPos = 0;
    std::int32_t nUpdatePointer = -1;
    std::int32_t bLooped = 0;
    std::int32_t bDataPresent = 0;
};

// Of the options, only GRAPH_DISP_MODE is kept, since ShowFile changes only that one.
struct CTraceModel::SetBackup {
    robconsettag robCon;
    BOOL bRobConRead = FALSE;
    tracesettag traceSet;
    TraceTriggerSettings trigSet;
    TraceGraphSettings graphSet;
    TraceRangeSettings rangeSet;
    TraceScaleSettings scaleSet;
    BOOL bSettingsApplied = FALSE;
    std::int32_t nGraphDispMode = 0;
};

CTraceModel::CTraceModel(BOOL bLive) : m_bLive(bLive) {}

CTraceModel::~CTraceModel() { FreeBuffers(); }

bool CTraceModel::AllocBuffers()
{
    // The old sets are freed first, so a failed allocation leaves no buffers and m_nAllocatedNum
    // at -1.
    FreeBuffers();
    const std::int32_t n = m_TraceSet.TRACE_NUM;
    if (n < 1 || n > kMaxTraceNum) return false;
    if (!AllocSampleSet(m_DispData, n)) return false;
    // Releasing the display set here means the two sets are either both held or both gone.
    if (!AllocSampleSet(m_TrigData, n)) {
        FreeSampleSet(m_DispData);
        return false;
    }
    m_nAllocatedNum = n;
    ResetData();
    return true;
}

void CTraceModel::FreeBuffers()
{
    FreeSampleSet(m_DispData);
    FreeSampleSet(m_TrigData);
    m_nAllocatedNum = -1;
}

bool CTraceModel::ReallocBuffers() { return AllocBuffers(); }

void CTraceModel::ResetData()
{
    ClearSampleSet(m_DispData, m_nAllocatedNum);
    m_bDataPresent = 0;
    m_nTriggerPos = 0;
    m_nUpdatePointer = -1;
    m_bPtrLooped = 0;
    m_TrigState.nWriteIndex = 0;
}

void CTraceModel::CopyRunData()
{
    const std::int32_t n = m_nAllocatedNum;
    if (n < 0 || !HasBuffers()) return;
    std::int32_t slot = m_TrigState.nStartIndex;
    if (slot < 0 || slot > n) slot = 0;
    const std::int32_t trigger = m_TrigState.nTriggerIndex;
    // The ring has n+1 slots, 0..n, and the walk wraps from n back to 0. For example, with n 4 and
    // start 3, slots 3, 4, 0, 1, 2 fill display indexes 0..4, and a trigger in slot 0 gives a
    // trigger position of 2.
    for (std::int32_t i = 0; i <= n; ++i) {
        for (int ch = 0; ch < kTraceChannelCount; ++ch) m_DispData.pCh[ch][i] = m_TrigData.pCh[ch][slot];
        // If no slot matches the trigger index, m_nTriggerPos keeps its previous value.
        if (slot == trigger) m_nTriggerPos = i;
        slot = slot >= n ? 0 : slot + 1;
    }
}

std::int32_t CTraceModel::UpdatePreTriggerCount()
{
    // The product is formed in 64 bits before dividing, and the division truncates. For example,
    // 25 % of 1000 gives 250, and 33 % of 10 gives 3.
    const std::int32_t count =
        static_cast<std::int32_t>(static_cast<std::int64_t>(m_TrigSet.PRE_TRIGGER) * m_TraceSet.TRACE_NUM / 100);
    m_TrigState.nPreTriggerCount = count;
    return count;
}

void CTraceModel::TakeFileRecords(TraceFileContents& file)
{
    m_RobConSet.strController = file.robCon.strController;
    m_RobConSet.strVersion = file.robCon.strVersion;
    m_RobConSet.strRobot = file.robCon.strRobot;
    m_TraceSet = file.traceSet;
    m_TrigSet = file.trigSet;
    m_GraphSet = file.graphSet;
    m_RangeSet = file.rangeSet;
    m_ScaleSet = file.scaleSet;
    UpdatePreTriggerCount();
}

void CTraceModel::TakeFile(TraceFileContents& file)
{
    TakeFileRecords(file);
    FreeBuffers();
    // The file's sample set is moved in, leaving file.data empty.
    m_DispData = std::exchange(file.data, SampleSet{});
    m_nAllocatedNum = m_TraceSet.TRACE_NUM;
    // The trigger set follows the shown trace count, so every set has one size.
    if (!AllocSampleSet(m_TrigData, m_nAllocatedNum)) FreeSampleSet(m_DispData);
    m_nTriggerPos = file.nTriggerPos;
    m_nUpdatePointer = -1;
    m_bPtrLooped = 0;
    // If the trigger set failed, the display set was freed above, so no data is flagged present.
    m_bDataPresent = m_DispData.IsAllocated() ? 1 : 0;
    m_TrigState.nWriteIndex = 0;
    m_bSettingsApplied = TRUE;
}

void CTraceModel::ShowFile(TraceFileContents& file)
{
    // Each backup refuses when one is already held, so showing a second file keeps the state from
    // before the first.
    BackUpDataSet();
    BackUpData();
    TakeFile(file);
    m_Options.GRAPH_DISP_MODE = 0;
    m_bFileShown = true;
}

bool CTraceModel::CloseFile()
{
    if (!m_bFileShown) return false;
    // The restores release both backups, so a later ShowFile takes fresh ones.
    RestoreDataSet();
    RestoreData();
    m_bFileShown = false;
    return true;
}

BOOL CTraceModel::BackUpData()
{
    if (m_pDataBackup) return FALSE;
    auto backup = std::make_unique<DataBackup>();
    backup->nNum = m_nAllocatedNum;
    if (m_DispData.IsAllocated()) {
        // On allocation failure no backup is stored, so a later RestoreData returns FALSE.
        if (!AllocSampleSet(backup->data, m_nAllocatedNum)) return FALSE;
        CopySampleSet(backup->data, m_DispData, m_nAllocatedNum);
    }
    backup->nTriggerPos = m_nTriggerPos;
    backup->nUpdatePointer = m_nUpdatePointer;
    backup->bLooped = m_bPtrLooped;
    backup->bDataPresent = m_bDataPresent;
    m_pDataBackup = std::move(backup);
    return TRUE;
}

BOOL CTraceModel::RestoreData()
{
    if (!m_pDataBackup) return FALSE;
    std::unique_ptr<DataBackup> backup = std::move(m_pDataBackup);
    FreeBuffers();
    m_DispData = std::exchange(backup->data, SampleSet{});
    // The kept count applies only when samples were kept; otherwise the model ends with no
    // buffers.
    m_nAllocatedNum = m_DispData.IsAllocated() ? backup->nNum : -1;
    if (m_DispData.IsAllocated() && !AllocSampleSet(m_TrigData, m_nAllocatedNum)) {
        FreeSampleSet(m_DispData);
        m_nAllocatedNum = -1;
    }
    m_nTriggerPos = backup->nTriggerPos;
    m_nUpdatePointer = backup->nUpdatePointer;
    m_bPtrLooped = backup->bLooped;
    m_bDataPresent = m_DispData.IsAllocated() ? backup->bDataPresent : 0;
    m_TrigState.nWriteIndex = 0;
    return TRUE;
}

BOOL CTraceModel::BackUpDataSet()
{
    if (m_pSetBackup) return FALSE;
    auto backup = std::make_unique<SetBackup>();
    backup->robCon = m_RobConSet;
    backup->bRobConRead = m_bRobConRead;
    backup->traceSet = m_TraceSet;
    backup->trigSet = m_TrigSet;
    backup->graphSet = m_GraphSet;
    backup->rangeSet = m_RangeSet;
    backup->scaleSet = m_ScaleSet;
    backup->bSettingsApplied = m_bSettingsApplied;
    backup->nGraphDispMode = m_Options.GRAPH_DISP_MODE;
    m_pSetBackup = std::move(backup);
    return TRUE;
}

BOOL CTraceModel::RestoreDataSet()
{
    if (!m_pSetBackup) return FALSE;
    std::unique_ptr<SetBackup> backup = std::move(m_pSetBackup);
    m_RobConSet = backup->robCon;
    m_bRobConRead = backup->bRobConRead;
    m_TraceSet = backup->traceSet;
    m_TrigSet = backup->trigSet;
    m_GraphSet = backup->graphSet;
    m_RangeSet = backup->rangeSet;
    m_ScaleSet = backup->scaleSet;
    m_bSettingsApplied = backup->bSettingsApplied;
    m_Options.GRAPH_DISP_MODE = backup->nGraphDispMode;
    // The trigger state is not kept in the backup, so its pre-trigger count is recomputed from the
    // restored records.
    UpdatePreTriggerCount();
    return TRUE;
}

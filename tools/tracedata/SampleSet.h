// Sample sets of the trace: four arrays (channel 1 first) of N + 1 signed
// 32-bit samples, N being the trace count. A set is wholly allocated or
// wholly empty, judged by its first array. Every function returns 1 on
// success and 0 otherwise.
#pragma once

#include <cstdint>
#include <vector>

inline constexpr int kTraceChannelCount = 4;

// The set owns its arrays: freed with it, moved rather than copied (a set
// of a long trace is large, and two owners of one array were the way to a
// double free).
struct SampleSet {
    SampleSet() = default;
    SampleSet(SampleSet&&) noexcept = default;
    SampleSet& operator=(SampleSet&&) noexcept = default;
    SampleSet(const SampleSet&) = delete;
    SampleSet& operator=(const SampleSet&) = delete;

    std::vector<std::int32_t> pCh[kTraceChannelCount];

    bool IsAllocated() const { return !pCh[0].empty(); }
    // Samples per channel: N + 1, or 0 for an empty set.
    std::size_t Size() const { return pCh[0].size(); }
};

// 0 when the set is already allocated or N is negative. On a failed
// allocation: "Memory Error", the set stays empty, 0.
int AllocSampleSet(SampleSet& set, int nTraceNum);
int FreeSampleSet(SampleSet& set);
// N + 1 samples of each channel; 0 when either set is empty or holds fewer.
int CopySampleSet(SampleSet& destination, const SampleSet& source, int nTraceNum);
// N + 1 samples of each channel to 0; 0 when the set is empty or holds fewer.
int ClearSampleSet(SampleSet& set, int nTraceNum);
// Frees and allocates again for the new N; 0 (and still empty) when the set
// was not allocated.
int ReallocSampleSet(SampleSet& set, int nTraceNum);

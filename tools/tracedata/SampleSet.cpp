/*
 * Allocates, frees, copies and zeroes the four channel arrays of a SampleSet, each holding N + 1
 * samples. Alloc and Free act only on a set in the opposite state. Copy and Clear first check
 * through Holds that every channel has at least N + 1 samples, so a set allocated for a larger N
 * still passes.
 */
#include "tools/tracedata/SampleSet.h"

#include "platform/core/MessageBox.h"

#include <algorithm>
#include <limits>
#include <new>

int AllocSampleSet(SampleSet& set, int nTraceNum)
{
    if (set.IsAllocated()) return 0;
    // A negative N or the largest int is refused; N = 0 still allocates one sample per channel.
    if (nTraceNum < 0 || nTraceNum == std::numeric_limits<int>::max()) return 0;
    const std::size_t count = static_cast<std::size_t>(nTraceNum) + 1;
    try {
        for (std::vector<std::int32_t>& channel : set.pCh) channel.assign(count, 0);
    } catch (const std::bad_alloc&) {
        // Swapping with empty vectors releases the room of channels already assigned, so a failure
        // part way leaves the whole set empty.
        for (std::vector<std::int32_t>& channel : set.pCh) std::vector<std::int32_t>().swap(channel);
        AfxMessageBox(u"Memory Error", MB_OK | MB_ICONERROR);
        return 0;
    }
    return 1;
}

int FreeSampleSet(SampleSet& set)
{
    if (!set.IsAllocated()) return 0;
    // The room goes back too, not only the samples.
    for (std::vector<std::int32_t>& channel : set.pCh) std::vector<std::int32_t>().swap(channel);
    return 1;
}

namespace {

// The set is allocated and holds N + 1 samples in every channel.
bool Holds(const SampleSet& set, int nTraceNum)
{
    if (!set.IsAllocated() || nTraceNum < 0) return false;
    const std::size_t count = static_cast<std::size_t>(nTraceNum) + 1;
    // Every channel is checked, not only channel 1, which IsAllocated looks at.
    return std::all_of(std::begin(set.pCh), std::end(set.pCh), [&](const auto& channel) { return channel.size() >= count; });
}

}  // namespace

int CopySampleSet(SampleSet& destination, const SampleSet& source, int nTraceNum)
{
    if (!Holds(destination, nTraceNum) || !Holds(source, nTraceNum)) return 0;
    for (int ch = 0; ch < kTraceChannelCount; ++ch)
        std::copy_n(source.pCh[ch].begin(), static_cast<std::size_t>(nTraceNum) + 1, destination.pCh[ch].begin());
    return 1;
}

int ClearSampleSet(SampleSet& set, int nTraceNum)
{
    if (!Holds(set, nTraceNum)) return 0;
    for (std::vector<std::int32_t>& channel : set.pCh)
        std::fill_n(channel.begin(), static_cast<std::size_t>(nTraceNum) + 1, 0);
    return 1;
}

int ReallocSampleSet(SampleSet& set, int nTraceNum)
{
    if (!FreeSampleSet(set)) return 0;
    return AllocSampleSet(set, nTraceNum);
}

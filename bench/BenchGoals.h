// What every benchmark shares: the sides of a comparison take turns in
// rotating order (the side that goes first meets the warm-up after a pause,
// the scheduler's mood and the other programs' bursts, so none may always go
// first), figures are the median and the 90th percentile of single
// measurements (never the best of them), and each benchmark states its goals
// and whether they were met. bench/run-all gathers the goal lines of all the
// benchmarks into one table.
//
// A goal line is one line on the standard output:
//   GOAL<tab>path<tab>figure<tab>median<tab>p90<tab>goal<tab>met|not met
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <time.h>

namespace bench {

// The q-quantile of single measurements, nearest rank (0.5: the median).
inline double Quantile(std::vector<double> values, double q)
{
    if (values.empty()) return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    const double rank = std::ceil(q * static_cast<double>(values.size()));
    const std::size_t index = rank < 1 ? 0 : static_cast<std::size_t>(rank) - 1;
    return values[std::min(index, values.size() - 1)];
}

inline double Median(const std::vector<double>& values) { return Quantile(values, 0.5); }
inline double P90(const std::vector<double>& values) { return Quantile(values, 0.9); }

// Runs `rounds` rounds of every side once; round r starts with side
// (first + r) mod n and goes on in order. Each side returns the time (or any
// figure) of its own measured work, so that its set-up stays out. The result
// holds, per side, one figure per round. A caller that runs one round at a
// time passes its round count as `first`.
inline std::vector<std::vector<double>> Rotate(int rounds, const std::vector<std::function<double()>>& sides,
                                               int first = 0)
{
    std::vector<std::vector<double>> figures(sides.size());
    for (int r = first; r < first + rounds; ++r) {
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (static_cast<std::size_t>(r) + k) % sides.size();
            figures[side].push_back(sides[side]());
        }
    }
    return figures;
}

// Per round, the measured side over its baseline of the same round.
inline std::vector<double> Ratios(const std::vector<double>& measured, const std::vector<double>& baseline)
{
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(measured.size(), baseline.size()); ++i)
        if (baseline[i] > 0) ratios.push_back(measured[i] / baseline[i]);
    return ratios;
}

// The processor time of the calling thread so far, in ms. Beside a wall
// time it tells the work from the waits: on a busy machine the scheduler
// takes the processor away from a task of any length now and then.
inline double ThreadCpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Work of the processor alone (no memory beyond a few registers, no calls):
// the baseline of a goal given as a time, run in the same rounds as what it
// measures, so that both meet the same scheduler.
inline std::uint64_t PlainWork(std::uint64_t steps)
{
    std::uint64_t x = 0x9E3779B97F4A7C15ull;
    for (std::uint64_t i = 0; i < steps; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

// The steps of plain work that take `ms` of the thread's processor time.
inline std::uint64_t PlainStepsFor(double ms)
{
    constexpr std::uint64_t kProbe = 200000;
    std::vector<double> perStep;
    volatile std::uint64_t sink = 0;
    for (int i = 0; i < 31; ++i) {
        const double c0 = ThreadCpuMs();
        sink = sink + PlainWork(kProbe);
        perStep.push_back((ThreadCpuMs() - c0) / static_cast<double>(kProbe));
    }
    std::sort(perStep.begin(), perStep.end());
    return static_cast<std::uint64_t>(ms / perStep[perStep.size() / 2]);
}

// A limit on the median and one on the 90th percentile; NaN: none.
struct Limit {
    double median = std::numeric_limits<double>::quiet_NaN();
    double p90 = std::numeric_limits<double>::quiet_NaN();
    // For rates: the figure must be at least the limit.
    bool atLeast = false;
};

inline Limit AtMost(double median, double p90) { return Limit{median, p90, false}; }
inline Limit MedianAtMost(double median) { return Limit{median, std::numeric_limits<double>::quiet_NaN(), false}; }
inline Limit P90AtMost(double p90) { return Limit{std::numeric_limits<double>::quiet_NaN(), p90, false}; }
inline Limit AtLeast(double median, double p90) { return Limit{median, p90, true}; }

inline bool Holds(double figure, double limit, bool atLeast)
{
    if (std::isnan(limit)) return true;
    if (std::isnan(figure)) return false;
    return atLeast ? figure >= limit : figure <= limit;
}

inline std::string Number(double value)
{
    if (std::isnan(value)) return "-";
    char text[32];
    const double magnitude = std::fabs(value);
    std::snprintf(text, sizeof text, magnitude >= 100 ? "%.0f" : magnitude >= 10 ? "%.1f" : magnitude >= 1 ? "%.2f" : "%.3f",
                  value);
    return text;
}

// Prints the goal line of one figure and returns whether the goal was met.
// `path` names the row (e.g. "drawing layer"), `figure` what was measured
// and its unit (e.g. "fill, layer / QPainter").
inline bool Goal(const std::string& path, const std::string& figure, double median, double p90, const Limit& limit)
{
    const bool met = Holds(median, limit.median, limit.atLeast) && Holds(p90, limit.p90, limit.atLeast);
    const char* sign = limit.atLeast ? ">=" : "<=";
    std::string goal;
    if (!std::isnan(limit.median)) goal += std::string("median ") + sign + " " + Number(limit.median);
    if (!std::isnan(limit.p90)) goal += std::string(goal.empty() ? "" : ", ") + "p90 " + sign + " " + Number(limit.p90);
    std::printf("GOAL\t%s\t%s\t%s\t%s\t%s\t%s\n", path.c_str(), figure.c_str(), Number(median).c_str(),
                Number(p90).c_str(), goal.c_str(), met ? "met" : "not met");
    std::fflush(stdout);
    return met;
}

inline bool Goal(const std::string& path, const std::string& figure, const std::vector<double>& values,
                 const Limit& limit)
{
    return Goal(path, figure, Median(values), P90(values), limit);
}

// A figure printed for scale beside the goals (no goal of its own).
inline void Scale(const std::string& path, const std::string& figure, const std::vector<double>& values)
{
    std::printf("SCALE\t%s\t%s\t%s\t%s\n", path.c_str(), figure.c_str(), Number(Median(values)).c_str(),
                Number(P90(values)).c_str());
    std::fflush(stdout);
}

}  // namespace bench

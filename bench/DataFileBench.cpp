// Loading a controller data file (a whole controller: 255 points, every
// parameter) the way the manager opens one, against reading the same file's
// lines with std::getline, the two taking turns in rotating order. The rate
// is the file's size over the time of one load. Goal: at least 300 MB/s at
// the median and at the 90th percentile of the load times. Also the reading
// of lines through the text file class alone.
#include "BenchGoals.h"

#include "controller/ControllerData.h"
#include "controller/ControllerDataFile.h"
#include "platform/core/File.h"
#include "tests/support/TestFiles.h"

#include <benchmark/benchmark.h>


#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Builds a record that fills every point slot and every K and H parameter, with values that vary
// by number so that the file's lines differ from one another.
ControllerData FullController()
{
    ControllerData data;
    // The single parameter set has to exist before front() is taken below.
    data.paramSets.resize(1);
    data.controller = u"KX-Q05";
    data.robot = u"SA4-L06";
    for (int n = 1; n <= kPointCount; ++n) {
        PointRecord& p = data.points[static_cast<std::size_t>(n - 1)];
        p.number = n;
        p.m = 1 + n % 8;
        p.p = n * 1234 - 90000;
        p.s = 200 + n;
        p.ac = p.dc = 30;
        p.q = 100;
        p.zl = -5000;
        p.zh = 5000;
        p.j = n % 3;
        p.f = n % 5;
    }
    RobotParameterSet& set = data.paramSets.front();
    for (int k = 1; k <= kKParamCount; ++k) set.K(k) = k * 37 - 1000;
    for (int h = 0; h < kHParamCount; ++h) set.H(h) = h * 11;
    return data;
}

// One time in ms per round for each side, in round order, plus the written file's size in bytes,
// which every rate is divided by.
struct Figures {
    std::vector<double> load, lines, stdioLines;
    double bytes = 0;
};

Figures& TheFigures()
{
    // Static so that main can still read the figures after the benchmark run has returned.
    static Figures figures;
    return figures;
}

double Ms(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

void BM_LoadDataFile(benchmark::State& state)
{
    const testsupport::TempDir folder("qv-datafile-bench");
    const std::filesystem::path path = folder.Native("data.txt");
    const CString file = CString::FromUtf8(path.string());
    const ControllerDataStore store;
    // If the file cannot be written, the function returns before any round runs, so the figures
    // stay empty and main prints no goal.
    if (!store.WriteControllerDataFile(file.GetString(), FullController(), true, true, true)) {
        state.SkipWithError("the data file could not be written");
        return;
    }
    Figures& f = TheFigures();
    f.bytes = static_cast<double>(std::filesystem::file_size(path));
    for (auto _ : state) {
        // 300 rounds over three sides: round r starts with side r mod 3, so each side goes first
        // in 100 rounds.
        const auto sides = bench::Rotate(
            300, {[&] {
                      ControllerData data;
                      data.paramSets.resize(1);
                      const auto t0 = Clock::now();
                      // A fresh record for each round, so no load finds data left over from the
                      // one before it.
                      const bool read = store.ReadControllerDataFile(file.GetString(), data, true, true, true);
                      const double ms = Ms(t0);
                      // Index 254 holds point 255, the last one, so this checks that the whole
                      // table loaded; the round's time is still returned either way.
                      if (!read || data.points[254].number != 255) state.SkipWithError("the data file did not load");
                      return ms;
                  },
                  [&] {
                      const auto t0 = Clock::now();
                      // The stream is opened inside the timed span, as the load opens its file, so
                      // both times include opening.
                      std::ifstream in(path, std::ios::binary);
                      std::string line;
                      std::size_t count = 0;
                      while (std::getline(in, line)) count += line.size();
                      benchmark::DoNotOptimize(count);
                      return Ms(t0);
                  },
                  [&] {
                      const auto t0 = Clock::now();
                      CStdioFile text(CP_ACP);
                      std::size_t count = 0;
                      if (text.Open(file.GetString(), CFile::modeRead | CFile::typeText)) {
                          CString line;
                          while (text.ReadString(line)) count += static_cast<std::size_t>(line.GetLength());
                      }
                      benchmark::DoNotOptimize(count);
                      return Ms(t0);
                  }});
        // Overwritten on each iteration; with Iterations(1) the figures are those of a single
        // iteration's 300 rounds.
        f.load = sides[0];
        f.lines = sides[1];
        f.stdioLines = sides[2];
    }
}
BENCHMARK(BM_LoadDataFile)->Iterations(1)->Unit(benchmark::kMillisecond);

// MB/s of a file of `bytes` read in `ms`.
double Rate(double bytes, double ms) { return ms > 0 ? bytes / (1024.0 * 1024.0) / (ms / 1000.0) : 0; }

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const Figures& f = TheFigures();
    // Empty when the benchmark was filtered out or skipped before its rounds, and then nothing is
    // reported.
    if (f.load.empty()) return 0;
    std::printf("data file of %.0f bytes\n", f.bytes);
    // The slow tail of the loads is the 90th percentile of their times.
    bench::Goal("controller data file load", "whole file loaded (MB/s)", Rate(f.bytes, bench::Median(f.load)),
                Rate(f.bytes, bench::P90(f.load)), bench::AtLeast(300, 300));
    // Written out directly rather than through Scale, which takes quantiles of its values: here
    // the quantiles are of times, and each is then turned into a rate (for example, 1 MiB in 2 ms
    // gives 500 MB/s). A slower p90 time therefore gives a lower rate.
    std::printf("SCALE\tcontroller data file load\tlines read by the text file class (MB/s)\t%s\t%s\n",
                bench::Number(Rate(f.bytes, bench::Median(f.stdioLines))).c_str(),
                bench::Number(Rate(f.bytes, bench::P90(f.stdioLines))).c_str());
    std::printf("SCALE\tcontroller data file load\tlines read with std::getline (MB/s)\t%s\t%s\n",
                bench::Number(Rate(f.bytes, bench::Median(f.lines))).c_str(),
                bench::Number(Rate(f.bytes, bench::P90(f.lines))).c_str());
    // Per round, the load time over the getline time of the same round: above 1, loading is slower
    // than reading the bare lines.
    bench::Scale("controller data file load", "load / std::getline lines", bench::Ratios(f.load, f.lines));
    return 0;
}

// A rich tooltip measured and drawn: 30 lines of styled text, a table of
// 4 x 6 cells on a background effect and two icons. The warm tip takes turns
// with the same 30 lines drawn as plain text with QPainter (for scale) and
// with 0.6 ms of plain work (goals: the warm tip's p90 at most 0.6 ms, and on
// a busy machine at most the plain work's); the first tip shown in a fresh process,
// after the loop has run a moment as while the pointer travels to its tool
// (goal: at most 10 ms: fonts and glyphs are ready before the first hover).
// Also the cold drawer, the composed tip and long wrapping texts.
#include "BenchGoals.h"

#include "htmltip/GdiMarkupImage.h"
#include "htmltip/HtmlDrawer.h"
#include "htmltip/HtmlToolTip.h"
#include "htmltip/MarkupHandleTable.h"

#include "platform/ui/DC.h"
#include "platform/ui/UserInterface.h"
#include "platform/ui/WindowSurface.h"

#include <QFont>
#include <QCoreApplication>
#include <QEventLoop>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kLines = 30;

std::map<std::string, double>& Results()
{
    static std::map<std::string, double> results;
    return results;
}

HICON MakeIcon(int size)
{
    QImage image(size, size, QImage::Format_ARGB32);
    image.fill(qRgba(30, 120, 200, 255));
    return platform::IconFromImage(image);
}

struct Icons {
    htmltip::ScopedMarkupHandle small{htmltip::MarkupImageKind::Icon, htmltip::GdiMarkupImage::FromIcon(MakeIcon(16))};
    htmltip::ScopedMarkupHandle large{htmltip::MarkupImageKind::Icon, htmltip::GdiMarkupImage::FromIcon(MakeIcon(32))};
};

Icons& TheIcons()
{
    static Icons icons;
    return icons;
}

std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string RichMarkup()
{
    std::u16string markup = u"<icon handle=" + ToU16(std::to_string(TheIcons().small.Number())) +
                            u"> <h2>Axis 1</h2> <icon handle=" + ToU16(std::to_string(TheIcons().large.Number())) +
                            u"><br>";
    for (int i = 0; i < kLines; ++i) {
        markup += u"<b>K" + ToU16(std::to_string(i + 1)) + u"</b> <i>speed limit</i> <font color=#c00000>" +
                  ToU16(std::to_string(100 + i * 7)) + u"</font> mm/s, <u>accel.</u> 0." + ToU16(std::to_string(i % 10)) +
                  u" G<br>";
    }
    markup += u"<table border=1 cellpadding=2 bgeffect=softbump bgcolor=#ffffff bgmidcolor=#dde8ff "
              u"bgendcolor=#a0b8e0>";
    for (int r = 0; r < 6; ++r) {
        markup += u"<tr>";
        for (int c = 0; c < 4; ++c) markup += u"<td>P" + ToU16(std::to_string(r * 4 + c)) + u"</td>";
        markup += u"</tr>";
    }
    markup += u"</table>";
    return markup;
}

// Measure and draw, as a tooltip does when it shows.
SIZE MeasureAndDraw(CHtmlDrawer& drawer, CDC& measure, const CString& markup)
{
    const SIZE size = drawer.PrepareOutput(&measure, markup);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bitmap;
    bitmap.Attach(::CreateBitmap(size.cx, size.cy, 1, 32, nullptr));
    CBitmap* old = dc.SelectObject(&bitmap);
    const RECT all{0, 0, size.cx, size.cy};
    dc.FillSolidRect(&all, RGB(255, 255, 225));
    drawer.DrawPreparedOutput(&dc, all);
    dc.SelectObject(old);
    return size;
}

// The first show: a new drawer with nothing in its font cache.
void BM_RichTooltipCold(benchmark::State& state)
{
    const CString markup(RichMarkup());
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    for (auto _ : state) {
        CHtmlDrawer drawer;
        MeasureAndDraw(drawer, measure, markup);
    }
}

// The whole tip: layout, balloon shape, background, shadow and translucency.
void BM_RichTooltipComposed(benchmark::State& state)
{
    const CString markup(RichMarkup());
    CHtmlToolTip tip;
    tip.Create(nullptr, TRUE);
    tip.SetTransparency(10);
    for (auto _ : state) {
        tip.ShowHelpTooltip(POINT{400, 600}, markup.GetString());
        tip.Pop();
    }
    tip.DestroyWindow();
}

// The same, each show a tip of another size than the one before, so that
// nothing of the last show's shadow can be used again.
void BM_RichTooltipComposedNewShape(benchmark::State& state)
{
    const CString markups[2] = {CString(RichMarkup()), CString(RichMarkup() + u"<br>one line more")};
    CHtmlToolTip tip;
    tip.Create(nullptr, TRUE);
    tip.SetTransparency(10);
    int i = 0;
    for (auto _ : state) {
        tip.ShowHelpTooltip(POINT{400, 600}, markups[i++ % 2].GetString());
        tip.Pop();
    }
    tip.DestroyWindow();
}

// Text that wraps: a long run of words laid out at a fixed width. The time
// must grow with the length of the text, not with its square or cube.
std::u16string WrappingText(std::size_t bytes, bool strayLess)
{
    static const char16_t* const words[] = {u"speed", u"limit", u"acceleration", u"point", u"table", u"axis",
                                            u"home", u"jog", u"alarm", u"K12", u"mm/s", u"0.35"};
    std::u16string text;
    std::size_t i = 0;
    while (text.size() < bytes) {
        text += words[i % 12];
        // A "<" that starts no tag, every few words.
        text += strayLess && i % 7 == 3 ? u" < " : u" ";
        ++i;
    }
    text.resize(bytes);
    return text;
}

void BM_WrappingText(benchmark::State& state)
{
    const CString markup(WrappingText(static_cast<std::size_t>(state.range(0)), state.range(1) != 0));
    CHtmlDrawer drawer;
    drawer.SetMaxWidth(400);
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    SIZE size{};
    for (auto _ : state) size = drawer.PrepareOutput(&measure, markup);
    state.counters["height"] = size.cy;
}

// The machine may be shared: each figure is the median and the 90th percentile
// of many short measurements, not the best of them.
double Percentile90(const std::vector<double>& v)
{
    std::vector<double> sorted(v);
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty()) return 0.0;
    return sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
}

#define TIP_BENCH(fn)                         \
    BENCHMARK(fn)                             \
        ->Unit(benchmark::kMicrosecond)       \
        ->Iterations(20)                      \
        ->Repetitions(50)                     \
        ->ComputeStatistics("p90", Percentile90) \
        ->ReportAggregatesOnly(true)

TIP_BENCH(BM_RichTooltipCold);
TIP_BENCH(BM_RichTooltipComposed);
TIP_BENCH(BM_RichTooltipComposedNewShape);
BENCHMARK(BM_WrappingText)
    ->Unit(benchmark::kMillisecond)
    ->Args({2048, 0})
    ->Args({8192, 0})
    ->Args({65536, 0})
    ->Args({65536, 1})
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("p90", Percentile90)
    ->ReportAggregatesOnly(true);

// The warm tip against the plain lines and against plain work as long as the
// goal allows (0.6 ms of the processor), in turns of rotating order. Each
// turn keeps its wall time and the processor time of the thread in it: on a
// busy machine the scheduler takes the processor away for milliseconds from a
// task of any length now and then, which the wall time shows and the
// processor time does not. The plain work meets the same scheduler in the
// same rounds, so the tip against it, quantile by quantile, is the figure
// the machine leaves honest.
constexpr double kWarmGoalMs = 0.6;

struct Turns {
    std::vector<double> wall, cpu;
};
Turns g_warm, g_plain, g_work;

// A side that keeps its turn's wall and processor times.
template <class Work>
std::function<double()> Turn(Turns& turns, Work work)
{
    using Clock = std::chrono::steady_clock;
    return [&turns, work]() mutable {
        const double c0 = bench::ThreadCpuMs();
        const auto t0 = Clock::now();
        work();
        const double wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        turns.cpu.push_back(bench::ThreadCpuMs() - c0);
        turns.wall.push_back(wall);
        return wall;
    };
}

void BM_WarmAgainstPlain(benchmark::State& state)
{
    const CString markup(RichMarkup());
    CHtmlDrawer drawer;
    CDC measure;
    measure.CreateCompatibleDC(nullptr);
    MeasureAndDraw(drawer, measure, markup);
    std::vector<QString> lines;
    for (int i = 0; i < kLines; ++i)
        lines.push_back(QStringLiteral("K%1 speed limit %2 mm/s, accel. 0.%3 G").arg(i + 1).arg(100 + i * 7).arg(i % 10));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const std::uint64_t steps = bench::PlainStepsFor(kWarmGoalMs);
    volatile std::uint64_t sink = 0;
    for (auto _ : state) {
        g_warm = g_plain = g_work = Turns{};
        bench::Rotate(400, {Turn(g_warm, [&] { MeasureAndDraw(drawer, measure, markup); }),
                            Turn(g_plain,
                                 [&] {
                                     QImage image(300, 16 * kLines, QImage::Format_RGB32);
                                     image.fill(qRgb(255, 255, 225));
                                     QPainter p(&image);
                                     p.setFont(font);
                                     for (int i = 0; i < kLines; ++i)
                                         p.drawText(0, 13 + 16 * i, lines[static_cast<std::size_t>(i)]);
                                     p.end();
                                 }),
                            Turn(g_work, [&] { sink = sink + bench::PlainWork(steps); })});
    }
}

// The share of turns the scheduler interrupted: wall time beyond the
// processor time by more than 0.2 ms (a wake-up costs microseconds).
double InterruptedPercent(const Turns& turns)
{
    int interrupted = 0;
    for (std::size_t i = 0; i < turns.wall.size(); ++i)
        if (turns.wall[i] - turns.cpu[i] > 0.2) ++interrupted;
    return turns.wall.empty() ? 0.0 : 100.0 * interrupted / static_cast<double>(turns.wall.size());
}

BENCHMARK(BM_WarmAgainstPlain)->Iterations(1)->Unit(benchmark::kMillisecond);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && (r.aggregate_name == "median" || r.aggregate_name == "p90"))
                Results()[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args) + " " + r.aggregate_name] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};

// A fresh process with the window layer as the programs have it: the tip is
// made as a window makes it, the loop runs a moment (the pointer travels to
// the tool), then the first and the second tips are shown. Prints both times
// in ms.
int FirstTip()
{
    using Clock = std::chrono::steady_clock;
    const CString markup(RichMarkup());
    CHtmlToolTip tip;
    tip.Create(nullptr, TRUE);
    tip.SetTransparency(10);
    const auto until = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    double ms[2] = {};
    for (double& m : ms) {
        const auto t0 = Clock::now();
        tip.ShowHelpTooltip(POINT{400, 600}, markup.GetString());
        m = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        tip.Pop();
    }
    tip.DestroyWindow();
    std::printf("FIRSTTIP %.3f %.3f\n", ms[0], ms[1]);
    return 0;
}

// The first and second tip of fresh processes, one process after another.
void FreshProcesses(const char* self, std::vector<double>& first, std::vector<double>& second)
{
    for (int i = 0; i < 15; ++i) {
        const std::string command = std::string("'") + self + "' --first-tip";
        std::FILE* pipe = ::popen(command.c_str(), "r");
        if (!pipe) return;
        char line[256];
        while (std::fgets(line, sizeof line, pipe)) {
            double a = 0, b = 0;
            if (std::sscanf(line, "FIRSTTIP %lf %lf", &a, &b) == 2) {
                first.push_back(a);
                second.push_back(b);
            }
        }
        ::pclose(pipe);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    if (argc > 1 && std::string(argv[1]) == "--first-tip") {
        // As in the programs: the window layer runs on the toolkit's loop.
        QApplication app(argc, argv);
        platform::UserInterface ui;
        return FirstTip();
    }
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    auto& r = Results();
    auto line = [&](const char* label, const std::string& name, const char* goal) {
        // Figures come in each benchmark's own unit: microseconds, milliseconds for the layout.
        const double scale = name.rfind("BM_WrappingText", 0) == 0 ? 1.0 : 1000.0;
        std::printf("%-52s median %.3f ms, p90 %.3f ms  (%s)\n", label, r[name + " median"] / scale,
                    r[name + " p90"] / scale, goal);
    };
    line("rich tooltip measured and drawn (cold):", "BM_RichTooltipCold", "goal: under 1 ms");
    line("rich tooltip with shape, shadow and translucency:", "BM_RichTooltipComposed", "goal: under 2 ms");
    line("the same, each show a tip of a new size:", "BM_RichTooltipComposedNewShape", "goal: under 2 ms");
    line("64 KB of wrapping text laid out:", "BM_WrappingText/65536/0", "goal: under 5 ms");
    line("64 KB of wrapping text with stray \"<\" laid out:", "BM_WrappingText/65536/1", "goal: under 5 ms");
    if (!g_warm.wall.empty()) {
        bench::Goal("rich tooltip", "warm, measured and drawn (ms)", g_warm.wall, bench::P90AtMost(kWarmGoalMs));
        bench::Goal("rich tooltip", "warm / 0.6 ms of plain work in the same rounds, quantile by quantile",
                    bench::Median(g_warm.wall) / bench::Median(g_work.wall), bench::P90(g_warm.wall) / bench::P90(g_work.wall),
                    bench::P90AtMost(1.0));
        bench::Scale("rich tooltip", "warm, the thread's processor time (ms)", g_warm.cpu);
        bench::Scale("rich tooltip", "0.6 ms of plain work, wall (ms)", g_work.wall);
        bench::Scale("rich tooltip", "0.6 ms of plain work, the thread's processor time (ms)", g_work.cpu);
        bench::Scale("rich tooltip", "the same lines as plain QPainter text (ms)", g_plain.wall);
        bench::Scale("rich tooltip", "warm tip / plain text", bench::Ratios(g_warm.wall, g_plain.wall));
        std::printf("turns the scheduler interrupted (wall beyond processor time by 0.2 ms): warm tip %.1f %%, "
                    "plain work %.1f %%, plain text %.1f %%\n",
                    InterruptedPercent(g_warm), InterruptedPercent(g_work), InterruptedPercent(g_plain));
    }
    std::vector<double> first, second;
    if (benchmark::GetBenchmarkFilter().empty() || benchmark::GetBenchmarkFilter() == "all" ||
        benchmark::GetBenchmarkFilter() == ".") {
        FreshProcesses(argv[0], first, second);
        bench::Goal("rich tooltip", "first tip in a fresh process, composed (ms)", first, bench::AtMost(10, 10));
        bench::Scale("rich tooltip", "second tip in a fresh process (ms)", second);
    }
    return 0;
}

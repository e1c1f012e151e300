// The drawing layer against plain QPainter work on the same pixels, in the
// same run: filling and blitting a 1920 x 1080 memory DC, and a 100,000-point
// polyline, into a compatible bitmap and into a 32-bit DIB section. Goal: the
// layer's time over QPainter's at most 1.05 at the median of the rounds (the
// 90th percentile is printed beside it; on a busy machine it is the
// scheduler's, which the ratio of the thread's processor times shows).
#include "BenchGoals.h"

#include "platform/ui/DC.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kPolylinePoints = 100000;


std::vector<POINT> Wave()
{
    std::vector<POINT> pts(kPolylinePoints);
    for (int i = 0; i < kPolylinePoints; ++i) {
        const double t = static_cast<double>(i) / kPolylinePoints;
        pts[static_cast<std::size_t>(i)] =
            POINT{static_cast<LONG>(t * (kWidth - 1)), static_cast<LONG>(kHeight / 2 + std::sin(i * 0.05) * 400)};
    }
    return pts;
}

// A memory DC over a compatible bitmap of the screen size.
struct Canvas {
    CDC screen;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Canvas()
    {
        CClientDC desktop(HWND{});
        dc.CreateCompatibleDC(&desktop);
        bitmap.CreateCompatibleBitmap(&desktop, kWidth, kHeight);
        old = dc.SelectObject(&bitmap);
    }
    ~Canvas() { dc.SelectObject(old); }
};

// Each side of a pair draws a few times per turn; the two take turns in
// rotating order, and each round gives one ratio layer / QPainter. Beside the
// wall time of a turn, the processor time of the thread in it: on a busy
// machine a turn the scheduler interrupts takes many times its work, which
// the wall time shows and the processor time does not.
constexpr int kRounds = 61;
constexpr int kPerTurn = 3;

using Clock = std::chrono::steady_clock;

// A side's processor times, one per turn, beside the wall times it returns.
using CpuTimes = std::shared_ptr<std::vector<double>>;

template <class Work>
std::function<double()> Timed(CpuTimes cpu, Work work)
{
    return [cpu, work]() mutable {
        const double c0 = bench::ThreadCpuMs() * 1000;
        const auto t0 = Clock::now();
        for (int i = 0; i < kPerTurn; ++i) work();
        const double wall = std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kPerTurn;
        cpu->push_back((bench::ThreadCpuMs() * 1000 - c0) / kPerTurn);
        return wall;
    };
}

struct Figures {
    std::vector<double> wallRatios;
    std::vector<double> cpuRatios;
};

std::map<std::string, Figures>& Results()
{
    static std::map<std::string, Figures> results;
    return results;
}

// The layer's side and QPainter's, each made with the processor times it fills.
void Compare(benchmark::State& state, const std::string& what,
             const std::function<std::function<double()>(CpuTimes)>& layer,
             const std::function<std::function<double()>(CpuTimes)>& qt)
{
    for (auto _ : state) {
        const CpuTimes layerCpu = std::make_shared<std::vector<double>>();
        const CpuTimes qtCpu = std::make_shared<std::vector<double>>();
        const auto figures = bench::Rotate(kRounds, {layer(layerCpu), qt(qtCpu)});
        Figures& result = Results()[what];
        result.wallRatios = bench::Ratios(figures[0], figures[1]);
        result.cpuRatios = bench::Ratios(*layerCpu, *qtCpu);
        state.counters["layer_us"] = bench::Median(figures[0]);
        state.counters["qpainter_us"] = bench::Median(figures[1]);
        state.counters["ratio"] = bench::Median(result.wallRatios);
        state.counters["layer_cpu_us"] = bench::Median(*layerCpu);
        state.counters["qpainter_cpu_us"] = bench::Median(*qtCpu);
        state.counters["cpu_ratio"] = bench::Median(result.cpuRatios);
    }
}

std::function<std::function<double()>(CpuTimes)> QPainterPolyline(QImage& img, const std::vector<POINT>& pts)
{
    return [&img, &pts](CpuTimes cpu) {
        return Timed(cpu, [&img, &pts] {
            QPolygon poly(kPolylinePoints);
            for (int i = 0; i < kPolylinePoints; ++i)
                poly[i] = QPoint(pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y);
            QPainter p(&img);
            QPen pen(QColor(0, 0, 255), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
            pen.setCosmetic(true);
            p.setPen(pen);
            p.drawPolyline(poly);
        });
    };
}

// A side of the comparison: its work, timed.
template <class Work>
std::function<std::function<double()>(CpuTimes)> Side(Work work)
{
    return [work](CpuTimes cpu) { return Timed(cpu, work); };
}

void BM_Fill(benchmark::State& state)
{
    Canvas c;
    CBrush brush(RGB(30, 60, 90));
    const RECT all{0, 0, kWidth, kHeight};
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    Compare(state, "fill", Side([&] { c.dc.FillRect(&all, &brush); }), Side([&] {
                QPainter p(&img);
                p.fillRect(img.rect(), QColor(30, 60, 90));
            }));
}

void BM_Blit(benchmark::State& state)
{
    Canvas src, dst;
    QImage qsrc(kWidth, kHeight, QImage::Format_RGB32), qdst(kWidth, kHeight, QImage::Format_RGB32);
    qsrc.fill(Qt::gray);
    Compare(state, "blit", Side([&] { dst.dc.BitBlt(0, 0, kWidth, kHeight, &src.dc, 0, 0, SRCCOPY); }), Side([&] {
                QPainter p(&qdst);
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(0, 0, qsrc);
            }));
}

void BM_Polyline(benchmark::State& state)
{
    Canvas c;
    const std::vector<POINT> pts = Wave();
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = c.dc.SelectObject(&pen);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    Compare(state, "polyline", Side([&] { c.dc.Polyline(pts.data(), kPolylinePoints); }), QPainterPolyline(img, pts));
    c.dc.SelectObject(old);
}

// The same into a 32-bit DIB section, whose alpha bytes drawing must keep.
void BM_PolylineDib(benchmark::State& state)
{
    BITMAPINFO info{};
    info.bmiHeader.biWidth = kWidth;
    info.bmiHeader.biHeight = kHeight;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection({}, &info, DIB_RGB_COLORS, &bits, {}, 0);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    const HGDIOBJ oldBitmap = dc.SelectObject(HGDIOBJ(dib));
    const std::vector<POINT> pts = Wave();
    CPen pen(PS_SOLID, 1, RGB(0, 0, 255));
    CPen* old = dc.SelectObject(&pen);
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    Compare(state, "DIB polyline", Side([&] { dc.Polyline(pts.data(), kPolylinePoints); }), QPainterPolyline(img, pts));
    dc.SelectObject(old);
    dc.SelectObject(oldBitmap);
    DeleteObject(dib);
}

BENCHMARK(BM_Fill)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Blit)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Polyline)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PolylineDib)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const char* what : {"fill", "blit", "polyline", "DIB polyline"}) {
        const auto found = Results().find(what);
        if (found == Results().end()) continue;
        bench::Goal("drawing layer", std::string(what) + ", layer / QPainter", found->second.wallRatios,
                    bench::MedianAtMost(1.05));
        bench::Scale("drawing layer", std::string(what) + ", layer / QPainter, thread processor time",
                     found->second.cpuRatios);
    }
    return 0;
}

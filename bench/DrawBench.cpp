// The drawing layer against plain QPainter work on the same pixels, in the
// same run: filling and blitting a 1920 x 1080 memory DC, and a 100,000-point
// polyline, into a compatible bitmap and into a 32-bit DIB section. Goal: the
// layer's time over QPainter's at most 1.05 at the median and the 90th
// percentile of the rounds.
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
// rotating order, and each round gives one ratio layer / QPainter.
constexpr int kRounds = 61;
constexpr int kPerTurn = 3;

using Clock = std::chrono::steady_clock;

template <class Work>
std::function<double()> Timed(Work work)
{
    return [work]() mutable {
        const auto t0 = Clock::now();
        for (int i = 0; i < kPerTurn; ++i) work();
        return std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kPerTurn;
    };
}

std::map<std::string, std::vector<double>>& Ratios()
{
    static std::map<std::string, std::vector<double>> ratios;
    return ratios;
}

void Compare(benchmark::State& state, const std::string& what, std::function<double()> layer, std::function<double()> qt)
{
    for (auto _ : state) {
        const auto figures = bench::Rotate(kRounds, {layer, qt});
        Ratios()[what] = bench::Ratios(figures[0], figures[1]);
        state.counters["layer_us"] = bench::Median(figures[0]);
        state.counters["qpainter_us"] = bench::Median(figures[1]);
        state.counters["ratio"] = bench::Median(Ratios()[what]);
    }
}

std::function<double()> QPainterPolyline(QImage& img, const std::vector<POINT>& pts)
{
    return Timed([&img, &pts] {
        QPolygon poly(kPolylinePoints);
        for (int i = 0; i < kPolylinePoints; ++i) poly[i] = QPoint(pts[static_cast<std::size_t>(i)].x, pts[static_cast<std::size_t>(i)].y);
        QPainter p(&img);
        QPen pen(QColor(0, 0, 255), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawPolyline(poly);
    });
}

void BM_Fill(benchmark::State& state)
{
    Canvas c;
    CBrush brush(RGB(30, 60, 90));
    const RECT all{0, 0, kWidth, kHeight};
    QImage img(kWidth, kHeight, QImage::Format_RGB32);
    Compare(state, "fill", Timed([&] { c.dc.FillRect(&all, &brush); }), Timed([&] {
                QPainter p(&img);
                p.fillRect(img.rect(), QColor(30, 60, 90));
            }));
}

void BM_Blit(benchmark::State& state)
{
    Canvas src, dst;
    QImage qsrc(kWidth, kHeight, QImage::Format_RGB32), qdst(kWidth, kHeight, QImage::Format_RGB32);
    qsrc.fill(Qt::gray);
    Compare(state, "blit", Timed([&] { dst.dc.BitBlt(0, 0, kWidth, kHeight, &src.dc, 0, 0, SRCCOPY); }), Timed([&] {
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
    Compare(state, "polyline", Timed([&] { c.dc.Polyline(pts.data(), kPolylinePoints); }), QPainterPolyline(img, pts));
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
    Compare(state, "DIB polyline", Timed([&] { dc.Polyline(pts.data(), kPolylinePoints); }), QPainterPolyline(img, pts));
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
        if (Ratios().count(what))
            bench::Goal("drawing layer", std::string(what) + ", layer / QPainter", Ratios()[what], bench::AtMost(1.05, 1.05));
    }
    return 0;
}

// The trace window's speed, measured as a user waits for it: a trace-file
// window with a client area of 1920 x 1080, four graphs and four channels of
// 100,000 samples, driven by its messages; each figure runs from the message
// to the window's pixels handed to the toolkit (its paint and the idle
// update of its bars included).
//
//   redraw at zoom z    the zoom command that brings the window to zoom z
//                       (from z - 1 and z + 1 in turn): every graph and the
//                       time axis drawn anew. Goal: median at most 2 ms, p90
//                       at most 4 ms.
//   cursor drag step    one pointer move of 4 pixels dragging cursor A
//                       inside the graphs. Goal: at most 0.5 ms; only the
//                       cursor's old and new places and the A-B details
//                       lines it changes are drawn.
//
// Each measurement starts after a short pause, as a command finds the window
// thread waiting for input. Beside them, for scale: the copy of a whole
// 1920 x 1080 picture (taking turns with each redraw); the drag steps after
// which the view followed the cursor past the graphs' edge (each a redraw of
// the graphs); the whole client area drawn into a memory picture at each
// zoom with nothing kept (what this benchmark measured before it drove the
// window); the processor time of each kind of measurement, how many of them
// the scheduler interrupted (switched the thread out against its will) and
// the time of the others. On a machine with more runnable threads than
// processors a thread that never waits is switched out every few
// milliseconds for as long as the others' turns take: a measurement that
// meets such a switch shows that wait, not the drawing. Last, the cutting of
// the sample stream into stored samples, against the fastest line rate the
// link settings allow (230400 baud, the shortest sample line).
#include "BenchGoals.h"

#include "tools/trace/TRDViewerDlg.h"
#include "tools/trace/TraceDrawing.h"
#include "tools/tracedata/TraceAcquisition.h"
#include "tools/tracedata/TrcDatFile.h"
#include "tests/support/TestFiles.h"

#include "resources/tools/trace_ids.h"

#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "platform/ui/DC.h"
#include "platform/ui/UserInterface.h"
#include "platform/ui/WidgetPeer.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kSamples = 100000;
constexpr int kRounds = 60;
constexpr int kDragStep = 4;
const std::string kPath = "trace redraw, 4 x 100,000 samples, 1920x1080";

using Clock = std::chrono::steady_clock;

double CpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

long Preemptions()
{
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// Figures of one kind of measurement: the time waited, the processor time
// of the work, and whether the scheduler switched the thread out meanwhile.
struct Figures {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> calm;  // the time waited by the measurements not interrupted
    int interrupted = 0;
};

std::map<std::string, Figures>& Samples()
{
    static std::map<std::string, Figures> samples;
    return samples;
}

struct Sample {
    double wall = 0;
    double cpu = 0;
    bool interrupted = false;
};

// A user's command comes to a window thread that waits for input: a zoom
// click or the next pointer move of a drag finds it asleep in its message
// loop, never in the middle of a long run of work. Each measurement starts
// the same way, after a pause of 2 ms (shorter than the gap between two
// pointer moves). A thread that never waits is, to the scheduler, a busy
// one: it meets the end of its turn every few milliseconds, which the window
// thread of a program a person drives does not.
void AwaitNextCommand()
{
    ::usleep(2000);
}

Sample Run(const std::function<void()>& work)
{
    AwaitNextCommand();
    const long switches = Preemptions();
    const double cpu = CpuMs();
    const auto t0 = Clock::now();
    work();
    Sample s;
    s.wall = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    s.cpu = CpuMs() - cpu;
    s.interrupted = Preemptions() != switches;
    return s;
}

void File(const std::string& name, const Sample& s)
{
    Figures& f = Samples()[name];
    f.wall.push_back(s.wall);
    f.cpu.push_back(s.cpu);
    if (s.interrupted) ++f.interrupted;
    else f.calm.push_back(s.wall);
}

// Measures one piece of work and files it under name; returns the time waited.
double Measure(const std::string& name, const std::function<void()>& work)
{
    const Sample s = Run(work);
    File(name, s);
    return s.wall;
}

// The samples the window shows: a slow sine under a fast saw, per channel.
std::int32_t SampleAt(int ch, int i)
{
    return static_cast<std::int32_t>(900 * std::sin(i * 0.001 * (ch + 1)) + ((i * 7919 + ch * 31) % 200) - 100);
}

void FillModel(CTraceModel& model)
{
    model.m_TraceSet.TRACE_NUM = kSamples;
    model.m_TraceSet.TRACE_MODE = 1;
    model.AllocBuffers();
    model.m_GraphSet.SPLIT_NUM = 4;
    for (int ch = 0; ch < kTraceChannelCount; ++ch) {
        model.m_GraphSet.GRAPH_NO_CH[ch] = ch;
        for (int i = 0; i <= kSamples; ++i) model.m_DispData.pCh[ch][i] = SampleAt(ch, i);
    }
    model.m_bDataPresent = 1;
    model.m_nTriggerPos = kSamples / 5;
}

// The toolkit's paint events of a widget, to be sure each measurement
// painted (seen before the window layer takes them).
class PaintCounter : public QObject {
public:
    QObject* widget = nullptr;
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget && event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// A trace-file window of the trace above, its client area 1920 x 1080.
struct Window {
    CTRDViewerDlg* viewer = nullptr;
    HWND hwnd;
    PaintCounter paints;
    std::string error;

    Window()
    {
        const testsupport::TempDir folder("trace-bench");
        const CString file = folder.File("bench.trd");
        {
            CTraceModel model(FALSE);
            FillModel(model);
            int phase = 0;
            if (!SaveTrcDat(file, model, phase)) {
                error = "the trace file could not be written";
                return;
            }
        }
        viewer = new CTRDViewerDlg(nullptr);
        if (!viewer->Show(nullptr)) {
            error = "the window could not be made";
            return;
        }
        hwnd = viewer->GetSafeHwnd();
        const BOOL loaded = viewer->LoadFile(file);
        if (!loaded) {
            error = "the trace file could not be read";
            return;
        }
        CRect frame;
        CRect client;
        viewer->GetWindowRect(&frame);
        viewer->GetClientRect(&client);
        viewer->SetWindowPos(nullptr, 0, 0, kWidth + frame.Width() - client.Width(),
                             kHeight + frame.Height() - client.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        Settle();
        viewer->GetClientRect(&client);
        if (client.Width() != kWidth || client.Height() != kHeight)
            error = "the client area is " + std::to_string(client.Width()) + " x " + std::to_string(client.Height());
        paints.widget = platform::ui::WidgetOf(hwnd);
        qApp->installEventFilter(&paints);
        CTraceModel& model = viewer->Model();
        model.m_bCursorShown[0] = model.m_bCursorShown[1] = TRUE;
        model.m_nCursorPos[1] = kSamples / 2;
        Command(ID_KXW_ZOOM_IN);  // a repaint with the cursors shown
        Command(ID_KXW_ZOOM_OUT);
        Settle();
    }

    // What the window's thread does before it waits for the next input:
    // the paints asked for, then the idle update of the bars.
    void Settle()
    {
        QCoreApplication::processEvents();
        ::SendMessageW(hwnd, WM_IDLEUPDATECMDUI, TRUE, 0);
        QCoreApplication::processEvents();
    }
    void Command(UINT id)
    {
        ::SendMessageW(hwnd, WM_COMMAND, id, 0);
        Settle();
    }
    void Mouse(UINT message, WPARAM keys, int x, int y)
    {
        ::SendMessageW(hwnd, message, keys, MAKELPARAM(x, y));
        Settle();
    }
    const TraceLayout& Layout() const { return viewer->Layout(); }
    int CursorX(int c) const
    {
        const std::int32_t rate = TraceZoomRate(viewer->Model().m_GraphSet.ZOOM);
        return Layout().rcGraph.left +
               static_cast<int>(TraceSampleX(viewer->Model().m_nCursorPos[c], rate, viewer->View().nScrollPos));
    }
};

Window* g_window = nullptr;

// A 1920 x 1080 picture copied once, as each repaint's transfer does at most.
struct Copy {
    TraceCanvas picture;
    CDC dc;
    CBitmap bitmap;
    CBitmap* old = nullptr;
    Copy()
    {
        picture.Resize(kWidth, kHeight);
        CClientDC screen(HWND{});
        dc.CreateCompatibleDC(&screen);
        bitmap.CreateCompatibleBitmap(&screen, kWidth, kHeight);
        old = dc.SelectObject(&bitmap);
    }
    ~Copy() { dc.SelectObject(old); }
    void Run() { dc.BitBlt(0, 0, kWidth, kHeight, &picture.DC(), 0, 0, SRCCOPY); }
};

// The window brought to each zoom by the zoom command, from either side in
// turn; the copy of a whole picture takes turns with it.
void BM_Redraw(benchmark::State& state)
{
    if (!g_window->error.empty()) {
        state.SkipWithError(g_window->error.c_str());
        return;
    }
    Window& w = *g_window;
    const int zoom = static_cast<int>(state.range(0));
    const std::string name = "redraw at zoom " + std::to_string(zoom);
    Copy copy;
    int round = 0;
    for (auto _ : state) {
        for (int r = 0; r < kRounds; ++r, ++round) {
            // From the neighbour: zoom 0 and 7 have one only.
            const bool fromBelow = zoom == 7 || (zoom > 0 && round % 2 == 0);
            while (w.viewer->Model().m_GraphSet.ZOOM != (fromBelow ? zoom - 1 : zoom + 1))
                w.Command(w.viewer->Model().m_GraphSet.ZOOM < (fromBelow ? zoom - 1 : zoom + 1) ? ID_KXW_ZOOM_OUT
                                                                                                : ID_KXW_ZOOM_IN);
            bench::Rotate(1,
                          {[&] {
                               const int before = w.paints.count;
                               const double ms = Measure(name, [&] { w.Command(fromBelow ? ID_KXW_ZOOM_OUT : ID_KXW_ZOOM_IN); });
                               if (w.paints.count == before) state.SkipWithError("the zoom did not repaint");
                               return ms;
                           },
                           [&] { return Measure(name + " copy", [&] { copy.Run(); }); }},
                          round);
        }
    }
}

// Cursor A dragged by its line from the left of the graphs to their right
// edge and 16 steps on, 4 pixels a step; the last steps make the view follow.
void BM_CursorDrag(benchmark::State& state)
{
    if (!g_window->error.empty()) {
        state.SkipWithError(g_window->error.c_str());
        return;
    }
    Window& w = *g_window;
    while (w.viewer->Model().m_GraphSet.ZOOM != 3)
        w.Command(w.viewer->Model().m_GraphSet.ZOOM < 3 ? ID_KXW_ZOOM_OUT : ID_KXW_ZOOM_IN);
    const CRect graph = w.Layout().rcGraph;
    const int y = graph.top + graph.Height() / 3;
    for (auto _ : state) {
        for (int r = 0; r < 3; ++r) {
            // A to the left edge by a click in its set mode.
            ::SendMessageW(w.hwnd, WM_KEYDOWN, VK_HOME, 0);
            w.Settle();
            w.Command(ID_KXW_A_CURSOR_SET);
            w.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, graph.left + 20, y);
            w.Mouse(WM_LBUTTONUP, 0, graph.left + 20, y);
            w.Command(ID_KXW_A_CURSOR_SET);
            int x = w.CursorX(0);
            w.Mouse(WM_MOUSEMOVE, 0, x, y);
            w.Mouse(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
            while (x < graph.right + 16 * kDragStep) {
                x += kDragStep;
                const std::int64_t scrolled = w.viewer->View().nScrollPos;
                const int before = w.paints.count;
                const Sample s = Run([&] {
                    ::SendMessageW(w.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
                    w.Settle();
                });
                if (w.paints.count == before) state.SkipWithError("the drag did not repaint");
                // A step after which the view followed the cursor is a redraw: filed apart.
                File(w.viewer->View().nScrollPos == scrolled ? "cursor drag step" : "cursor drag step that scrolls", s);
            }
            w.Mouse(WM_LBUTTONUP, 0, x, y);
        }
    }
}

// The whole client area drawn into a memory picture at one zoom, with
// nothing kept from the last drawing (as the window did on every paint).
void BM_WholeClientInMemory(benchmark::State& state)
{
    CTraceModel model;
    FillModel(model);
    model.m_GraphSet.ZOOM = static_cast<int>(state.range(0));
    model.m_bCursorShown[0] = model.m_bCursorShown[1] = TRUE;
    model.m_nCursorPos[1] = kSamples / 2;
    TraceCanvas canvas;
    canvas.Resize(kWidth, kHeight);
    const TraceLayout layout = ComputeTraceLayout(model, CRect(0, 0, kWidth, kHeight), 26, 20);
    TraceView view;
    UpdateTraceScroll(view, layout, TraceTotalWidth(model), FALSE);
    view.nScrollPos = ClampTraceScroll(view.nTotalWidth / 3, view.nTotalWidth, layout.rcGraph.Width());
    TraceFonts fonts;
    fonts.Create(1);
    const std::string name = "whole client into memory at zoom " + std::to_string(state.range(0));
    for (auto _ : state)
        for (int r = 0; r < kRounds; ++r) Measure(name, [&] { DrawTraceClient(canvas, model, layout, view, fonts); });
}

// Cutting and storing: a batch of sample lines handed over at once, as a
// read of the link brings them after a busy moment.
void BM_StreamCutting(benchmark::State& state)
{
    const int lines = static_cast<int>(state.range(0));
    CTraceModel model;
    model.m_TraceSet.TRACE_NUM = kSamples;
    model.AllocBuffers();
    CTraceAcquisition acquisition(model);
    std::string text8;
    for (int i = 0; i < lines; ++i)
        text8 += std::to_string(i) + "," + std::to_string(i * 3 - 500000) + "," + std::to_string(-i) + "," +
                 std::to_string(i % 4096) + "," + std::to_string(1000000 - i) + "\r\n";
    const CString text = CString::FromUtf8(text8);
    std::vector<double> rates;
    for (auto _ : state) {
        for (int r = 0; r < 10; ++r) {
            acquisition.StartMonitorTrace();
            auto t0 = Clock::now();
            acquisition.TakeText(text.view());
            auto t1 = Clock::now();
            const int handled = lines - CTraceAcquisition::kSkippedLines;
            acquisition.StopMonitorTrace();
            rates.push_back(handled / std::chrono::duration<double>(t1 - t0).count());
        }
    }
    std::sort(rates.begin(), rates.end());
    // The fastest line rate: 230400 baud, 10 bits a character, "0,0,0,0,0" CR LF.
    const double lineRate = 230400.0 / 10.0 / 11.0;
    state.counters["median_samples_per_s"] = rates[rates.size() / 2];
    state.counters["p10_samples_per_s"] = rates[rates.size() / 10];
    state.counters["ratio_to_fastest_line_rate"] = rates[rates.size() / 2] / lineRate;
}

BENCHMARK(BM_Redraw)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CursorDrag)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WholeClientInMemory)->DenseRange(0, 7)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamCutting)->Arg(1000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);

void Report(const std::string& name, const Figures& f, const bench::Limit* goal)
{
    if (f.wall.empty()) return;
    if (goal) bench::Goal(kPath, name + " (ms)", f.wall, *goal);
    else bench::Scale(kPath, name + " (ms)", f.wall);
    bench::Scale(kPath, name + ": processor time (ms)", f.cpu);
    std::printf("SCALE\t%s\t%s: measurements the scheduler interrupted\t%d of %zu\t-\n", kPath.c_str(), name.c_str(),
                f.interrupted, f.wall.size());
    if (!f.calm.empty()) bench::Scale(kPath, name + ": the measurements not interrupted (ms)", f.calm);
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    QApplication app(argc, argv);
    platform::UserInterface ui;
    // The language library, as the window has it: its dialogs, font face and marker pictures.
    ::setenv("QV_LANG", "en", 1);
    if (const HMODULE language = ::LoadLibraryW(u"ZeblLangLib.dll")) AfxSetResourceHandle(language);
    else std::fprintf(stderr, "ZeblLangLib not found: drawing without its marker pictures\n");
    Window window;
    g_window = &window;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const bench::Limit redraw = bench::AtMost(2.0, 4.0);
    const bench::Limit drag = bench::AtMost(0.5, 0.5);
    for (const auto& [name, figures] : Samples()) {
        if (name.size() > 5 && name.compare(name.size() - 5, 5, " copy") == 0) {
            bench::Scale(kPath, name + " of a whole picture (ms)", figures.wall);
            continue;
        }
        const bool goal = name.rfind("redraw at zoom ", 0) == 0 || name == "cursor drag step";
        Report(name, figures, goal ? (name == "cursor drag step" ? &drag : &redraw) : nullptr);
    }
    if (window.viewer && ::IsWindow(window.hwnd)) window.viewer->DestroyWindow();
    return 0;
}

// The application object: its message loop with idle processing that
// keeps the bars up to date and ends with the main window, and the command
// line.
#include "platform/core/CmdUI.h"
#include "platform/ui/FrameWnd.h"
#include "platform/ui/ToolBar.h"
#include "platform/ui/WinApp.h"
#include "tests/support/Pumping.h"
#include "tests/support/ui/UiTest.h"

#include <QEventLoop>
#include <QTimer>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

constexpr UINT ID_TOOL_RUN = 33001;
constexpr UINT ID_TOOL_STOP = 33002;
constexpr UINT_PTR kFallbackTimer = 7;
constexpr UINT kFallbackMs = 10000;

class LoopFrame : public CFrameWnd {
public:
    CToolBar m_bar;
    bool m_running = false;

protected:
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CFrameWnd::OnCreate(lpcs) == -1) return -1;
        static const UINT kButtons[] = {ID_TOOL_RUN, ID_TOOL_STOP};
        if (!m_bar.Create(this)) return -1;
        m_bar.SetButtons(kButtons, 2);
        // Should the loop never end the test, the window ends it.
        SetTimer(kFallbackTimer, kFallbackMs);
        return 0;
    }
    void OnTimer(UINT_PTR id)
    {
        if (id != kFallbackTimer) return;
        ADD_FAILURE() << "the loop did not end by itself";
        DestroyWindow();
    }
    void OnRun() { m_running = true; }
    void OnStop() { m_running = false; }
    void OnUpdateRun(CCmdUI* pCmdUI) { pCmdUI->Enable(!m_running); }
    void OnUpdateStop(CCmdUI* pCmdUI) { pCmdUI->Enable(m_running); }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(LoopFrame, CFrameWnd)
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_COMMAND(ID_TOOL_RUN, &LoopFrame::OnRun)
    ON_COMMAND(ID_TOOL_STOP, &LoopFrame::OnStop)
    ON_UPDATE_COMMAND_UI(ID_TOOL_RUN, &LoopFrame::OnUpdateRun)
    ON_UPDATE_COMMAND_UI(ID_TOOL_STOP, &LoopFrame::OnUpdateStop)
END_MESSAGE_MAP()

// Clicks Run at the first idle round, checks the bar at the next, closes.
class LoopApp : public CWinApp {
public:
    LoopApp() : CWinApp(u"Loop Test") {}
    int m_idleRounds = 0;
    bool m_stopEnabledAfterRun = false;
    bool m_runEnabledAtStart = false;
    int m_exitCalls = 0;

    BOOL OnIdle(LONG lCount) override
    {
        const BOOL more = CWinApp::OnIdle(lCount);
        if (lCount != 0) return more;
        auto* frame = static_cast<LoopFrame*>(m_pMainWnd);
        if (!frame) return FALSE;
        ++m_idleRounds;
        CToolBarCtrl& bar = frame->m_bar.GetToolBarCtrl();
        if (m_idleRounds == 1) {
            m_runEnabledAtStart = bar.SendMessage(TB_ISBUTTONENABLED, ID_TOOL_RUN) != FALSE;
            frame->PostMessage(WM_COMMAND, ID_TOOL_RUN, 0);
        } else if (m_idleRounds == 2) {
            m_stopEnabledAfterRun = bar.SendMessage(TB_ISBUTTONENABLED, ID_TOOL_STOP) != FALSE &&
                                    bar.SendMessage(TB_ISBUTTONENABLED, ID_TOOL_RUN) == FALSE;
            frame->PostMessage(WM_CLOSE);
        }
        return more;
    }
    int ExitInstance() override
    {
        ++m_exitCalls;
        return CWinApp::ExitInstance();
    }
};

TEST(App, LoopRunsIdleRoundsAndEndsWithTheMainWindow)
{
    LoopApp app;
    auto* frame = new LoopFrame;
    ASSERT_TRUE(frame->Create(nullptr, u"Loop"));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    const int code = app.Run();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(app.m_exitCalls, 1);
    EXPECT_TRUE(app.m_runEnabledAtStart);
    EXPECT_TRUE(app.m_stopEnabledAfterRun);
    EXPECT_GE(app.m_idleRounds, 2);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    uitest::FlushDeletedWidgets();
}

// Notifications that another thread posts many times a second (as a polled
// line does) may share idle rounds, but the state the last one leaves
// reaches the bars all the same, and the loop still ends with the window.
class NotifiedFrame : public LoopFrame {
public:
    static constexpr UINT kNotification = WM_APP + 7;
    static constexpr int kCount = 60;
    std::atomic<int> m_handled{0};

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kNotification) {
            // The last notification starts the run, as a command would.
            if (++m_handled == kCount) SendMessage(WM_COMMAND, ID_TOOL_RUN, 0);
            return 0;
        }
        return LoopFrame::WindowProc(message, wParam, lParam);
    }
};

class NotifiedApp : public CWinApp {
public:
    NotifiedApp() : CWinApp(u"Loop Test") {}
    bool m_sawTheLastState = false;

    BOOL OnIdle(LONG lCount) override
    {
        const BOOL more = CWinApp::OnIdle(lCount);
        auto* frame = static_cast<NotifiedFrame*>(m_pMainWnd);
        if (lCount != 0 || !frame || frame->m_handled.load() < NotifiedFrame::kCount) return more;
        CToolBarCtrl& bar = frame->m_bar.GetToolBarCtrl();
        if (bar.SendMessage(TB_ISBUTTONENABLED, ID_TOOL_STOP) && !bar.SendMessage(TB_ISBUTTONENABLED, ID_TOOL_RUN)) {
            m_sawTheLastState = true;
            frame->PostMessage(WM_CLOSE);
        }
        return more;
    }
};

TEST(App, TheLastOfManyNotificationsReachesTheBars)
{
    NotifiedApp app;
    auto* frame = new NotifiedFrame;
    ASSERT_TRUE(frame->Create(nullptr, u"Loop"));
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    const HWND target = frame->GetSafeHwnd();
    std::thread line([target] {
        for (int i = 0; i < NotifiedFrame::kCount; ++i) {
            ::PostMessageW(target, NotifiedFrame::kNotification, 0, 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(3));
        }
    });
    const int code = app.Run();
    line.join();
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(app.m_sawTheLastState);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    uitest::FlushDeletedWidgets();
}

// A window whose every message posts the next one: the program's queue is
// never empty while the stream runs.
class StreamFrame : public LoopFrame {
public:
    static constexpr UINT kNext = WM_APP + 8;
    std::atomic<bool> m_streaming{true};
    int m_streamed = 0;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == kNext) {
            ++m_streamed;
            if (m_streaming.load()) PostMessage(kNext);
            return 0;
        }
        return LoopFrame::WindowProc(message, wParam, lParam);
    }
};

TEST(App, TheToolkitsEventsAreHandledWhileMessagesKeepComing)
{
    LoopApp app;
    auto* frame = new StreamFrame;
    ASSERT_TRUE(frame->Create(nullptr, u"Loop"));
    // The loop test's app would click and close at its idle rounds: none
    // come while the stream runs, and the window is closed here.
    app.m_pMainWnd = frame;
    frame->ShowWindow(SW_SHOW);
    frame->PostMessage(StreamFrame::kNext);
    int streamedBefore = -1;
    // An event of the toolkit (as input or a paint is), queued while the stream runs.
    QTimer::singleShot(50, [frame, &streamedBefore] {
        streamedBefore = frame->m_streamed;
        frame->m_streaming = false;
        frame->PostMessage(WM_CLOSE);
    });
    app.Run();
    EXPECT_GT(streamedBefore, 0) << "the toolkit's event came only after the stream";
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
    uitest::FlushDeletedWidgets();
}

// Takes numbered posts from several threads; each poster's numbers must come
// in its order.
class CountingWnd : public CWnd {
public:
    static constexpr UINT kNumbered = WM_APP + 9;
    std::array<std::atomic<long>, 4> handled{};
    bool outOfOrder = false;

    bool Create() { return CreateEx(0, AfxRegisterWndClass(0), u"", WS_OVERLAPPEDWINDOW, RECT{0, 0, 10, 10}, nullptr, 0); }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kNumbered) return CWnd::WindowProc(message, wParam, lParam);
        std::atomic<long>& count = handled[wParam];
        if (lParam != count.load() + 1) outOfOrder = true;
        count.store(lParam);
        return 0;
    }
};

// The toolkit's thread sleeps in its loop whenever it has taken all there
// was; a post that lands as it decides to sleep must still wake it, in the
// program's message loop and in the toolkit's own (a modal window's).
TEST(App, PostsFromManyThreadsWakeTheLoopThatSleepsBetweenThem)
{
    struct Case {
        const char* name;
        bool toolkitLoop;
    };
    for (const Case& c : {Case{"message loop", false}, Case{"toolkit's loop", true}}) {
        SCOPED_TRACE(c.name);
        CountingWnd wnd;
        ASSERT_TRUE(wnd.Create());
        const HWND target = wnd.m_hWnd;
        QEventLoop toolkitLoop;
        std::atomic<int> lostAt{-1};
        std::thread coordinator([&] {
            std::vector<std::thread> posters;
            for (int p = 0; p < 4; ++p) {
                posters.emplace_back([&, p] {
                    long posted = 0;
                    for (int round = 0; round < 300 && lostAt.load() < 0; ++round) {
                        const int burst = (round + p) % 3 == 0 ? 1 : (round + p) % 3 == 1 ? 3 : 40;
                        for (int i = 0; i < burst; ++i)
                            ::PostMessageW(target, CountingWnd::kNumbered, static_cast<WPARAM>(p), ++posted);
                        // Nothing else wakes the loop: a lost wake shows as
                        // a round that outlasts half the patience.
                        const auto deadline = std::chrono::steady_clock::now() + testsupport::kPatience / 2;
                        while (wnd.handled[p].load() != posted && lostAt.load() < 0) {
                            if (std::chrono::steady_clock::now() > deadline) lostAt = round;
                            if (round % 2 == 0) std::this_thread::yield();
                        }
                    }
                });
            }
            for (std::thread& poster : posters) poster.join();
            // Through the toolkit, so that a loop left asleep still ends.
            QMetaObject::invokeMethod(
                &toolkitLoop,
                [&] {
                    if (c.toolkitLoop)
                        toolkitLoop.quit();
                    else
                        PostQuitMessage(0);
                },
                Qt::QueuedConnection);
        });
        if (c.toolkitLoop)
            toolkitLoop.exec();
        else
            platform::RunMessageLoop();
        coordinator.join();
        EXPECT_EQ(lostAt.load(), -1) << "a post was not seen in this round";
        EXPECT_FALSE(wnd.outOfOrder) << "a poster's messages came out of its order";
        wnd.DestroyWindow();
    }
}

}  // namespace

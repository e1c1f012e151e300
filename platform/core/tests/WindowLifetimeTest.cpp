/*
 * Tests how windows and their CWnd objects live and die in the platform window layer. It checks
 * that destruction runs once in a set order, that dead handles stay dead even when their slot is
 * reused, and that a parent takes its children with it. It also covers detach and attach,
 * cross-thread limits, and where a posted message goes after PreTranslateMessage changes it.
 * CProbeWnd counts what it handles, logs destroy steps into an optional shared vector, and can be
 * told to misbehave in OnDestroy or to delete itself in PostNcDestroy. CPingTakerWnd and
 * CMeddlingWnd build on it to swallow or alter pings posted to their children. A peer factory test
 * checks that peers answer default handling and are deleted with the window.
 */
#include "platform/core/Wnd.h"
#include "platform/core/tests/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using msgtest::kSmallRect;

// Test-only message; its handler doubles wParam so a test can tell the handler's answer from a
// default 0.
constexpr UINT WM_PING = WM_APP + 1;
// Id of the timer set on the window about to be destroyed.
constexpr UINT_PTR kTimerId = 7;

// Counts what happens to it; its destroy handler may misbehave on request.
class CProbeWnd : public CWnd {
public:
    // Shared log for ordering tests; left null, nothing is logged.
    std::vector<std::string>* log = nullptr;
    std::string name = "w";
    int pings = 0;
    int destroys = 0;
    int ncDestroys = 0;
    int postNcDestroys = 0;
    int timers = 0;
    // Makes OnDestroy destroy the window again while it is already being destroyed.
    bool destroyAgainInDestroy = false;
    // Makes OnDestroy send WM_CLOSE during destruction.
    bool closeInDestroy = false;
    // Makes PostNcDestroy delete the object; only heap-allocated windows may set it.
    bool deleteSelfAfterDestroy = false;

    // With a parent it makes a child window and uses id as the control id; without one it makes a
    // top-level window.
    bool Create(CWnd* parent = nullptr, UINT id = 0)
    {
        return CreateEx(0, AfxRegisterWndClass(0), u"", parent ? WS_CHILD : WS_OVERLAPPEDWINDOW, kSmallRect, parent,
                        id) != FALSE;
    }

    // Records the call and returns twice wParam, so 21 answers 42.
    LRESULT OnPing(WPARAM wParam, LPARAM)
    {
        ++pings;
        lastPing = wParam;
        return static_cast<LRESULT>(wParam) * 2;
    }
    WPARAM lastPing = 0;
    void OnDestroy()
    {
        ++destroys;
        if (log)
            log->push_back(name + " destroy");
        if (destroyAgainInDestroy)
            DestroyWindow();
        if (closeInDestroy)
            SendMessage(WM_CLOSE);
    }
    LRESULT OnNcDestroy(WPARAM, LPARAM)
    {
        ++ncDestroys;
        if (log)
            log->push_back(name + " nc-destroy");
        // Passes the message on to default handling so destruction continues after the count.
        return Default();
    }
    void OnTimer(UINT_PTR) { ++timers; }
    // Last step of destruction; counted and logged before the optional self-delete, after which no
    // member may be touched.
    void PostNcDestroy() override
    {
        ++postNcDestroys;
        if (log)
            log->push_back(name + " post-nc-destroy");
        if (deleteSelfAfterDestroy)
            delete this;
    }

protected:
    DECLARE_MESSAGE_MAP()
};

// Routes the ping and WM_NCDESTROY through ON_MESSAGE, and destroy and timer through their
// standard entries.
BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    ON_MESSAGE(WM_PING, &CProbeWnd::OnPing)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_NCDESTROY, &CProbeWnd::OnNcDestroy)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CSelfDeletingWnd : public CWnd {
public:
    // Deletes the object during WM_DESTROY, before WM_NCDESTROY and PostNcDestroy still run for
    // the window.
    void OnDestroy() { delete this; }

protected:
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfDeletingWnd, CWnd)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

TEST(WindowLifetime, DestroyedHandleIsDeadForEveryCall)
{
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    const HWND hwnd = wnd.m_hWnd;
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), &wnd);
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 21, 0), 42);
    // Posted before the window goes: never delivered afterwards.
    EXPECT_TRUE(PostMessageW(hwnd, WM_PING, 1, 0));
    ASSERT_NE(SetTimer(hwnd, kTimerId, 10, nullptr), 0u);

    EXPECT_TRUE(wnd.DestroyWindow());
    // DestroyWindow clears the object's handle.
    EXPECT_FALSE(wnd.m_hWnd);
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    EXPECT_FALSE(PostMessageW(hwnd, WM_PING, 1, 0));
    // A send to a dead handle reaches no handler and yields 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 21, 0), 0);
    EXPECT_FALSE(DestroyWindow(hwnd));
    EXPECT_FALSE(wnd.DestroyWindow());
    EXPECT_FALSE(KillTimer(hwnd, kTimerId)) << "the timer died with the window";
    EXPECT_EQ(SetTimer(hwnd, kTimerId, 10, nullptr), 0u);
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), 0u);

    // 60 ms covers several 10 ms timer periods and the queued ping; the counts below show neither
    // arrived.
    msgtest::PumpFor(std::chrono::milliseconds(60));
    EXPECT_EQ(wnd.pings, 1) << "only the send before the destruction";
    EXPECT_EQ(wnd.timers, 0);
    EXPECT_EQ(wnd.destroys, 1);
    EXPECT_EQ(wnd.ncDestroys, 1);
    EXPECT_EQ(wnd.postNcDestroys, 1);
}

TEST(WindowLifetime, DestructionRunsOnceWhateverTheHandlersDo)
{
    struct Row {
        const char* name;
        bool destroyAgain;
        bool close;
        bool viaClose;
    };
    const Row rows[] = {
        {"plain", false, false, false},
        {"destroy handler destroys again", true, false, false},
        {"destroy handler closes the window", false, true, false},
        {"WM_CLOSE destroys by default", false, false, true},
        {"WM_SYSCOMMAND SC_CLOSE closes by default", false, false, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        CProbeWnd wnd;
        wnd.destroyAgainInDestroy = row.destroyAgain;
        wnd.closeInDestroy = row.close;
        ASSERT_TRUE(wnd.Create());
        const HWND hwnd = wnd.m_hWnd;
        // The SYSCOMMAND row is picked by its name, because viaClose alone does not separate it
        // from the WM_CLOSE row.
        if (!row.viaClose)
            EXPECT_TRUE(wnd.DestroyWindow());
        else if (std::string(row.name).find("SYSCOMMAND") != std::string::npos)
            wnd.SendMessage(WM_SYSCOMMAND, SC_CLOSE | 0x2, 0);
        else
            wnd.SendMessage(WM_CLOSE);
        EXPECT_FALSE(IsWindow(hwnd));
        // Each path, including re-entrant destroy or close from OnDestroy, must count every step
        // exactly once.
        EXPECT_EQ(wnd.destroys, 1);
        EXPECT_EQ(wnd.ncDestroys, 1);
        EXPECT_EQ(wnd.postNcDestroys, 1);
    }
}

TEST(WindowLifetime, OldHandleStaysInvalidWhenItsSlotIsReused)
{
    CProbeWnd first;
    ASSERT_TRUE(first.Create());
    const HWND old = first.m_hWnd;
    first.DestroyWindow();

    CProbeWnd second;
    ASSERT_TRUE(second.Create());
    // Index gives the handle's slot; the new window reuses it.
    EXPECT_EQ(second.m_hWnd.Index(), old.Index()) << "the freed slot is taken again";
    // The same slot but a different handle value, so the old handle must not reach the new window.
    EXPECT_NE(second.m_hWnd, old);
    EXPECT_FALSE(IsWindow(old));
    EXPECT_EQ(SendMessageW(old, WM_PING, 1, 0), 0);
    EXPECT_FALSE(PostMessageW(old, WM_PING, 1, 0));
    msgtest::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(second.pings, 0);
}

TEST(WindowLifetime, ParentTakesItsChildrenWithIt)
{
    std::vector<std::string> log;
    CProbeWnd parent;
    CProbeWnd child;
    parent.log = child.log = &log;
    parent.name = "parent";
    child.name = "child";
    ASSERT_TRUE(parent.Create());
    ASSERT_TRUE(child.Create(&parent, 5));
    EXPECT_EQ(child.GetParent(), &parent);
    EXPECT_EQ(child.GetDlgCtrlID(), 5);
    EXPECT_EQ(child.GetStyle() & WS_CHILD, WS_CHILD);

    EXPECT_EQ(GetDlgItem(parent.m_hWnd, 5), child.m_hWnd);
    EXPECT_FALSE(GetDlgItem(parent.m_hWnd, 6));

    const HWND childHwnd = child.m_hWnd;
    parent.DestroyWindow();
    EXPECT_FALSE(IsWindow(childHwnd));
    EXPECT_FALSE(child.m_hWnd);
    // WM_DESTROY goes parent first, then child; the child's nc-destroy and post-nc-destroy come
    // before the parent's.
    EXPECT_EQ(log, (std::vector<std::string>{"parent destroy", "child destroy", "child nc-destroy",
                                             "child post-nc-destroy", "parent nc-destroy",
                                             "parent post-nc-destroy"}));
}

// Takes the pings posted to its children before they are handled.
class CPingTakerWnd : public CProbeWnd {
public:
    int taken = 0;
    // Returning TRUE swallows a ping posted to any descendant; pings to the window itself pass
    // through.
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message != WM_PING || msg->hwnd == m_hWnd)
            return FALSE;
        ++taken;
        return TRUE;
    }
};

// The leaf is under second, not first, so only its ancestors' PreTranslateMessage sees the pings,
// and leaf handles none of them.
TEST(WindowLifetime, PostedMessagesMeetTheParentsTheWindowHasNow)
{
    // The walk up from a window is made again after a change of a parent's
    // object, also by a thread that walked it before.
    CPingTakerWnd first;
    CPingTakerWnd second;
    CProbeWnd leaf;
    ASSERT_TRUE(first.Create());
    ASSERT_TRUE(second.Create());
    ASSERT_TRUE(leaf.Create(&second, 1));
    struct Step {
        const char* what;
        std::function<void()> change;
        int first;
        int second;
        int leaf;
    };
    CPingTakerWnd third;
    const Step steps[] = {
        {"under the second", [] {}, 0, 1, 0},
        {"again", [] {}, 0, 2, 0},
        {"the second's object swapped",
         [&] {
             // Moves second's handle to third, so the parent of leaf now has a different object.
             const HWND parent = second.Detach();
             ASSERT_TRUE(third.Attach(parent));
         },
         0, 2, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        ASSERT_TRUE(PostMessageW(leaf.m_hWnd, WM_PING, 1, 0));
        msgtest::PumpFor(std::chrono::milliseconds(20));
        EXPECT_EQ(first.taken, step.first);
        EXPECT_EQ(second.taken, step.second);
        EXPECT_EQ(leaf.pings, step.leaf);
    }
    // After the swap, second stays at 2 and the new object takes the third ping.
    EXPECT_EQ(third.taken, 1) << "the object now attached takes it";
    third.DestroyWindow();
}

// Lets an action loose on the first ping posted to one of its children
// before it is handled, and lets it go on.
class CMeddlingWnd : public CProbeWnd {
public:
    // Runs once, on the first ping to a child.
    std::function<void(MSG*)> onChildPing;
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_PING && msg->hwnd != m_hWnd && onChildPing) {
            // Moved out and cleared before it runs, so it fires on one ping only and the test can
            // check it ran.
            const std::function<void(MSG*)> action = std::move(onChildPing);
            onChildPing = nullptr;
            action(msg);
        }
        // Never swallows, so the message goes on to wherever the action left it.
        return FALSE;
    }
};

TEST(WindowLifetime, APostedMessageGoesWherePreTranslateMessageLeftIt)
{
    // What the chain's PreTranslateMessage did to the window, its object or
    // the message itself decides where every loop delivers it; a window it
    // destroyed gets nothing (AddressSanitizer catches a call on its
    // deleted object).
    enum class Loop { kMessageLoop, kPumpPending, kPumpOne };
    // Each case runs under all three loop kinds.
    const std::pair<const char*, Loop> loops[] = {
        {"RunMessageLoop", Loop::kMessageLoop},
        {"PumpPendingMessages", Loop::kPumpPending},
        {"PumpOneMessage", Loop::kPumpOne},
    };
    struct Windows {
        CMeddlingWnd parent;
        // Heap-allocated so a case can destroy and delete it; set to null once deleted.
        CProbeWnd* child = new CProbeWnd;
        CProbeWnd other;
        CProbeWnd stranger;
    };
    struct Case {
        const char* what;
        std::function<void(Windows&, MSG*)> change;
        // Pings and the last one's wParam, of the child's object (-1: it
        // was deleted), of the other window and of the stranger object.
        int childPings;
        int otherPings;
        int strangerPings;
        // Expected wParam at the window reached; 3 is the posted value.
        WPARAM lastPing;
    };
    const Case cases[] = {
        {"left alone", [](Windows&, MSG*) {}, 1, 0, 0, 3},
        {"its parameter changed", [](Windows&, MSG* msg) { msg->wParam = 9; }, 1, 0, 0, 9},
        {"sent to another window", [](Windows& w, MSG* msg) { msg->hwnd = w.other.m_hWnd; }, 0, 1, 0, 3},
        {"the window's object swapped",
         [](Windows& w, MSG*) {
             const HWND hwnd = w.child->Detach();
             ASSERT_TRUE(w.stranger.Attach(hwnd));
         },
         0, 0, 1, 3},
        {"the window destroyed and its object deleted",
         [](Windows& w, MSG*) {
             w.child->deleteSelfAfterDestroy = true;
             ASSERT_TRUE(w.child->DestroyWindow());
             w.child = nullptr;
         },
         -1, 0, 0, 0},
    };
    for (const auto& [loopName, loop] : loops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(loopName) + ", " + c.what);
            Windows w;
            ASSERT_TRUE(w.parent.Create());
            ASSERT_TRUE(w.child->Create(&w.parent, 1));
            ASSERT_TRUE(w.other.Create());
            // Built fresh each iteration so it binds this iteration's Windows.
            w.parent.onChildPing = [&](MSG* msg) { c.change(w, msg); };
            ASSERT_TRUE(PostMessageW(w.child->m_hWnd, WM_PING, 3, 0));
            switch (loop) {
            case Loop::kMessageLoop:
                // Posted after the ping, so the loop handles the ping first and then returns 0.
                PostQuitMessage(0);
                EXPECT_EQ(platform::RunMessageLoop(), 0);
                break;
            case Loop::kPumpPending:
                EXPECT_TRUE(platform::PumpPendingMessages());
                break;
            case Loop::kPumpOne:
                EXPECT_TRUE(platform::PumpOneMessage());
                break;
            }
            EXPECT_FALSE(w.parent.onChildPing) << "the parent saw the ping first";
            if (c.childPings < 0) {
                EXPECT_EQ(w.child, nullptr);
            } else {
                ASSERT_NE(w.child, nullptr);
                EXPECT_EQ(w.child->pings, c.childPings);
            }
            EXPECT_EQ(w.other.pings, c.otherPings);
            EXPECT_EQ(w.stranger.pings, c.strangerPings);
            // The object that should have received the ping: other or stranger if one counted it,
            // otherwise the child, which is null when deleted.
            const CProbeWnd* reached = c.otherPings ? &w.other : c.strangerPings ? &w.stranger : w.child;
            if (reached)
                EXPECT_EQ(reached->lastPing, c.lastPing);
            if (w.stranger.m_hWnd)
                w.stranger.DestroyWindow();
            // Deletes the child when it still exists; delete of null does nothing.
            delete w.child;
        }
    }
}

// A posted close destroys the window, and PostNcDestroy deletes the object exactly once.
TEST(WindowLifetime, WindowThatOwnsItselfIsDeletedOnce)
{
    // AddressSanitizer catches a second delete or a use after it.
    auto* wnd = new CProbeWnd;
    wnd->deleteSelfAfterDestroy = true;
    ASSERT_TRUE(wnd->Create());
    const HWND hwnd = wnd->m_hWnd;
    ASSERT_TRUE(PostMessageW(hwnd, WM_CLOSE, 0, 0));
    ASSERT_TRUE(msgtest::PumpUntil([&] { return !IsWindow(hwnd); }));
}

// Deleting the object must take the handle down with it.
TEST(WindowLifetime, DeletingTheObjectDestroysItsWindow)
{
    auto* wnd = new CProbeWnd;
    ASSERT_TRUE(wnd->Create());
    const HWND hwnd = wnd->m_hWnd;
    delete wnd;
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 1, 0), 0);
}

TEST(WindowLifetime, ObjectDeletedByItsOwnDestroyHandler)
{
    // AddressSanitizer catches the destruction touching the deleted object.
    auto* wnd = new CSelfDeletingWnd;
    ASSERT_TRUE(wnd->CreateEx(0, u"X", u"", 0, kSmallRect, nullptr, 0));
    const HWND hwnd = wnd->m_hWnd;
    EXPECT_TRUE(DestroyWindow(hwnd));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(WindowLifetime, DetachedWindowLivesOnAndCanBeAttachedAgain)
{
    CProbeWnd first;
    ASSERT_TRUE(first.Create());
    // Looked up once before: what this thread remembers of the window must
    // follow the detach and the attach.
    EXPECT_EQ(SendMessageW(first.m_hWnd, WM_PING, 1, 0), 2);
    const HWND hwnd = first.Detach();
    EXPECT_FALSE(first.m_hWnd);
    EXPECT_TRUE(IsWindow(hwnd));
    EXPECT_EQ(CWnd::FromHandle(hwnd), nullptr);
    // Without an attached object the ping gets default handling, which answers 0.
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 5, 0), 0) << "no object, default handling";

    CProbeWnd second;
    ASSERT_TRUE(second.Attach(hwnd));
    // A handle already attached to an object cannot be attached to a second one.
    EXPECT_FALSE(first.Attach(hwnd)) << "taken";
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 5, 0), 10);
    EXPECT_TRUE(PostMessageW(hwnd, WM_PING, 5, 0));
    msgtest::PumpFor(std::chrono::milliseconds(20));
    // The send and the post both reach second; first keeps only its ping from before the detach.
    EXPECT_EQ(second.pings, 2);
    EXPECT_EQ(first.pings, 1);
    second.DestroyWindow();
    EXPECT_EQ(second.destroys, 1);
    EXPECT_EQ(first.destroys, 0);
}

TEST(WindowLifetime, PostsToAWindowThatWentFailFromEveryThread)
{
    // A thread that posted to a window before keeps no way to it once it is gone.
    CProbeWnd wnd;
    ASSERT_TRUE(wnd.Create());
    const HWND hwnd = wnd.m_hWnd;
    msgtest::LoopThread other;
    bool postedBefore = false;
    // The other thread posts first, so it has reached this window before it is destroyed.
    other.Call([&] { postedBefore = PostMessageW(hwnd, WM_PING, 1, 0) != FALSE; });
    EXPECT_TRUE(postedBefore);
    EXPECT_TRUE(PostMessageW(hwnd, WM_PING, 1, 0));
    msgtest::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(wnd.pings, 2);

    wnd.DestroyWindow();
    CProbeWnd next;
    ASSERT_TRUE(next.Create());
    // The new window must reuse the old slot, so a post by slot alone would reach it.
    ASSERT_EQ(next.m_hWnd.Index(), hwnd.Index()) << "the slot is taken again";
    bool postedAfter = true;
    other.Call([&] { postedAfter = PostMessageW(hwnd, WM_PING, 1, 0) != FALSE; });
    EXPECT_FALSE(postedAfter);
    EXPECT_FALSE(PostMessageW(hwnd, WM_PING, 1, 0));
    // The new window in the same slot is reached by its own handle only.
    other.Call([&] { postedAfter = PostMessageW(next.m_hWnd, WM_PING, 3, 0) != FALSE; });
    EXPECT_TRUE(postedAfter);
    msgtest::PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(next.pings, 1);
}

// Only the thread that made a window may destroy it, but any thread may send to it.
TEST(WindowLifetime, WindowOfAnotherThreadCanOnlyBeDestroyedThere)
{
    msgtest::LoopThread thread;
    auto* wnd = new CProbeWnd;
    thread.Call([&] { ASSERT_TRUE(wnd->Create()); });
    const HWND hwnd = wnd->m_hWnd;
    EXPECT_EQ(GetWindowThreadProcessId(hwnd, nullptr), thread.Id());
    EXPECT_NE(thread.Id(), GetCurrentThreadId());
    // This thread did not create the window, so it cannot destroy it.
    EXPECT_FALSE(DestroyWindow(hwnd)) << "not this thread's window";
    EXPECT_TRUE(IsWindow(hwnd));
    // The send crosses to the owning thread's loop and answers 4 * 2.
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 4, 0), 8);

    // Deleting the object here leaves no handle that points at it.
    delete wnd;
    // Deleting the object from here still takes its window down.
    EXPECT_FALSE(IsWindow(hwnd));
    EXPECT_EQ(SendMessageW(hwnd, WM_PING, 4, 0), 0);
}

class CPeer : public platform::IWindowPeer {
public:
    explicit CPeer(int* deleted) : m_deleted(deleted) {}
    // Counts its own deletion through the pointer given at construction.
    ~CPeer() override { ++*m_deleted; }
    // Answers WM_GETTEXTLENGTH with 11 and leaves every other message to normal handling.
    bool DefaultProc(HWND, UINT message, WPARAM, LPARAM, LRESULT& result) override
    {
        if (message != WM_GETTEXTLENGTH)
            return false;
        result = 11;
        return true;
    }

private:
    int* m_deleted;
};

TEST(WindowLifetime, PeerFromTheFactoryTakesDefaultsAndDiesWithTheWindow)
{
    // Static because the factory lambda captures nothing, so it can reach only these.
    static int deleted = 0;
    static int made = 0;
    // Reset because statics keep their values between runs of the test.
    deleted = made = 0;
    // Installs the factory for this test and puts the previous one back when the scope ends.
    struct FactoryScope {
        platform::WindowPeerFactory previous = platform::SetWindowPeerFactory(
            [](CWnd&, const CREATESTRUCTW& cs) -> std::unique_ptr<platform::IWindowPeer> {
                // Only windows that can be shown get a peer.
                if (!(cs.style & WS_VISIBLE))
                    return nullptr;
                ++made;
                return std::make_unique<CPeer>(&deleted);
            });
        ~FactoryScope() { platform::SetWindowPeerFactory(previous); }
    } scope;

    CProbeWnd hidden;
    // No WS_VISIBLE, so the factory returns null and the text length comes from normal handling.
    ASSERT_TRUE(hidden.CreateEx(0, u"X", u"", WS_OVERLAPPEDWINDOW, kSmallRect, nullptr, 0));
    EXPECT_EQ(hidden.GetPeer(), nullptr);
    EXPECT_EQ(hidden.SendMessage(WM_GETTEXTLENGTH), 0);

    CProbeWnd shown;
    ASSERT_TRUE(shown.CreateEx(0, u"X", u"", WS_POPUP | WS_VISIBLE, kSmallRect, nullptr, 0));
    ASSERT_NE(shown.GetPeer(), nullptr);
    // The shown window's peer supplies 11.
    EXPECT_EQ(shown.SendMessage(WM_GETTEXTLENGTH), 11);
    EXPECT_EQ(made, 1);
    shown.DestroyWindow();
    // Destroying the shown window deletes its peer.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(hidden.GetPeer(), nullptr);
}

}  // namespace

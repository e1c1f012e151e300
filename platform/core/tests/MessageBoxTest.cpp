/*
 * Exercises the message-box path. MessageBoxW, CWnd::MessageBox and AfxMessageBox each build a
 * platform::MessageBoxRequest and pass it to the installed platform::IMessageBoxService, and the
 * service's return value becomes the box's result. With no service installed, the tests expect the
 * box's default button as the answer. The service, the application title and the application
 * handler are process-wide settings, so each test installs them through scope objects that put
 * back what was there; the first test relies on no service being left installed. The last test
 * checks that a box shown during a pumping wait runs as a nested loop of its own.
 */
#include "platform/core/MessageBox.h"
#include "platform/core/MessageDispatcher.h"
#include "platform/core/Wnd.h"
#include "platform/core/tests/MessageTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Records the boxes and answers with a fixed button.
class RecordingService : public platform::IMessageBoxService {
public:
    // Returned from every Show call; tests change it between calls.
    int answer = IDOK;
    // Copies of each request in call order, so owner, text, caption and type can be checked
    // afterwards.
    std::vector<platform::MessageBoxRequest> shown;

    int Show(const platform::MessageBoxRequest& request) override
    {
        shown.push_back(request);
        return answer;
    }
};

using AppTitleScope = testsupport::ScopedValue<&platform::GetAppTitle, &platform::SetAppTitle>;

TEST(MessageBox, WithoutServiceTheDefaultButtonAnswers)
{
    // These expectations hold only without a service, so a service leaked by another test fails
    // here first.
    ASSERT_EQ(platform::GetMessageBoxService(), nullptr);
    struct Row {
        const char* name;
        UINT type;
        int result;
    };
    // The answer is the button picked by MB_DEFBUTTONn. A default number past the box's buttons
    // falls back to the first button, so MB_OK with DEFBUTTON2 gives IDOK and Abort/Retry/Ignore
    // with DEFBUTTON4 gives IDABORT. Icon and modality bits do not change the answer.
    const Row rows[] = {
        {"OK", MB_OK | MB_ICONINFORMATION, IDOK},
        {"OK, second default that does not exist", MB_OK | MB_DEFBUTTON2, IDOK},
        {"OK/Cancel", MB_OKCANCEL | MB_ICONQUESTION, IDOK},
        {"OK/Cancel, Cancel default", MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {"Yes/No", MB_YESNO | MB_ICONWARNING, IDYES},
        {"Yes/No, No default", MB_YESNO | MB_DEFBUTTON2 | MB_TASKMODAL, IDNO},
        {"Yes/No/Cancel, third default", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {"Retry/Cancel", MB_RETRYCANCEL | MB_ICONERROR, IDRETRY},
        {"Abort/Retry/Ignore, second default", MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
        {"Abort/Retry/Ignore, fourth default beyond the buttons", MB_ABORTRETRYIGNORE | MB_DEFBUTTON4, IDABORT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(MessageBoxW({}, u"headless", u"Test", row.type), row.result);
    }
}

TEST(MessageBox, ServiceGetsOwnerTextCaptionAndType)
{
    RecordingService service;
    platform::ScopedMessageBoxService scope(&service);
    AppTitleScope title(u"Quorvane");
    CWnd owner;
    // A real owner window, so the requests carry a live handle that the rows can compare.
    ASSERT_TRUE(owner.CreateEx(0, u"X", u"", WS_OVERLAPPEDWINDOW, msgtest::kSmallRect, nullptr, 0));

    service.answer = IDNO;
    // A plain MessageBoxW with a null caption is expected to get Error. CWnd::MessageBox and
    // AfxMessageBox instead fill a null caption from the application title.
    EXPECT_EQ(MessageBoxW(owner.m_hWnd, u"Connection refused", nullptr, MB_ICONWARNING | MB_TASKMODAL), IDNO);
    service.answer = IDRETRY;
    EXPECT_EQ(owner.MessageBox(u"Retry?", nullptr, MB_RETRYCANCEL), IDRETRY);
    EXPECT_EQ(owner.MessageBox(u"Own caption", u"Error", MB_OK), IDRETRY);
    // AfxMessageBox passes no owner, so its request holds an empty HWND.
    EXPECT_EQ(AfxMessageBox(u"From the application", MB_YESNO), IDRETRY);

    struct Row {
        const char* name;
        HWND owner;
        const char16_t* text;
        const char16_t* caption;
        UINT type;
    };
    const Row rows[] = {
        {"plain box without caption", owner.m_hWnd, u"Connection refused", u"Error", MB_ICONWARNING | MB_TASKMODAL},
        {"window box takes the application title", owner.m_hWnd, u"Retry?", u"Quorvane", MB_RETRYCANCEL},
        {"window box with its own caption", owner.m_hWnd, u"Own caption", u"Error", MB_OK},
        {"application box", HWND{}, u"From the application", u"Quorvane", MB_YESNO},
    };
    // One request per call above, recorded in order, so row i matches the i-th call.
    ASSERT_EQ(service.shown.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        EXPECT_EQ(service.shown[i].owner, rows[i].owner);
        EXPECT_EQ(service.shown[i].text, rows[i].text);
        EXPECT_EQ(service.shown[i].caption, rows[i].caption);
        EXPECT_EQ(service.shown[i].type, rows[i].type);
    }
}

TEST(MessageBox, ApplicationHandlerTakesEveryApplicationBox)
{
    RecordingService service;
    platform::ScopedMessageBoxService scope(&service);
    // Static so the capture-less handler lambda can reach it; clear() resets it because a static
    // outlives a single run of the test.
    static std::vector<UINT> helpIds;
    helpIds.clear();
    struct HandlerScope {
        // Installs the handler and keeps the one it replaces, which the destructor puts back.
        platform::AppMessageBoxHandler previous = platform::SetAppMessageBoxHandler([](LPCTSTR text, UINT type, UINT helpId) {
            helpIds.push_back(helpId);
            // What an application's handler does after its own work.
            return platform::ShowAppMessageBox({}, text, type);
        });
        ~HandlerScope() { platform::SetAppMessageBoxHandler(previous); }
    } handler;

    service.answer = IDCANCEL;
    // The handler records help id 42 and forwards the text and type to ShowAppMessageBox, so the
    // service's IDCANCEL comes back.
    EXPECT_EQ(AfxMessageBox(u"Closing", MB_OKCANCEL, 42), IDCANCEL);
    // By string id: the text of the current resource module (this program's
    // own strings), the help id the prompt's unless given.
    EXPECT_EQ(AfxMessageBox(110u, MB_OK), IDCANCEL);
    // With no help id given, the string id 110 is passed as the help id; an explicit 7 takes its
    // place.
    EXPECT_EQ(AfxMessageBox(110u, MB_OK, 7), IDCANCEL);
    EXPECT_EQ(helpIds, (std::vector<UINT>{42, 110, 7}));
    ASSERT_EQ(service.shown.size(), 3u);
    EXPECT_EQ(service.shown[0].text, u"Closing");
    // The second box shows the resource text for id 110, not the number itself.
    EXPECT_EQ(service.shown[1].text, u"ENG");
}

// A box shown from a native event handled inside a pumping wait is a nested
// loop of its own: inside it, the thread's messages are dispatched again.
TEST(MessageBox, BoxIsANestedNativeLoop)
{
    class InsideWaitProbe : public platform::IMessageBoxService {
    public:
        int shown = 0;
        // Starts true, so the false expectation proves that Show ran and cleared it.
        bool insideWait = true;
        int Show(const platform::MessageBoxRequest&) override
        {
            ++shown;
            insideWait = platform::IsInsideMessageWait();
            return IDOK;
        }
    } probe;
    // Its one native event is a click whose handler shows a box.
    class ClickingDispatcher : public platform::IMessageDispatcher {
    public:
        bool sawWait = false;
        void Wake() override {}
        // Runs while PeekMessageW waits on native events; showing a box from here is the nested
        // case under test.
        void ProcessNativeEvents(DWORD) override
        {
            sawWait = platform::IsInsideMessageWait();
            MessageBoxW({}, u"clicked", u"Test", MB_OK);
        }
    } dispatcher;
    platform::ScopedMessageBoxService scope(&probe);
    msgtest::DispatcherScope installed(&dispatcher);
    MSG msg;
    // Peeking without removing still lets the dispatcher process native events, which runs the
    // click handler once.
    PeekMessageW(&msg, {}, 0, 0, PM_NOREMOVE);
    EXPECT_TRUE(dispatcher.sawWait);
    EXPECT_EQ(probe.shown, 1);
    // The dispatcher saw the wait flag true, yet inside the box it reads false: the box runs its
    // own loop rather than joining the outer wait.
    EXPECT_FALSE(probe.insideWait);
}

}  // namespace

// Helpers of the tools library's tests: a window that hands link events to
// a handler, a link to the controller emulator, and scopes that restore the
// reply time-out, the language module and environment variables.
#pragma once

#include "tools/ToolsLibrary.h"
#include "tools/link/CommandSession.h"

#include "platform/core/ResourceModule.h"

#include "comm/CommManager.h"
#include "comm/tests/LinkTestSupport.h"

#include "tests/support/LinkDriving.h"
#include "tests/support/ScopedValue.h"
#include "tests/support/TestFiles.h"
#include "tests/support/emulator/Emulator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

namespace toolstest {

using testsupport::ScopedEnv;

using namespace linktest;

// The attached window of a dialog: every link event goes to the handler.
class LinkWindow : public CWnd {
public:
    using Handler = std::function<void(LPARAM)>;

    explicit LinkWindow(Handler handler) : m_handler(std::move(handler))
    {
        CreateEx(0, AfxRegisterWndClass(0), u"", 0, RECT{}, nullptr, 0);
    }
    ~LinkWindow() override { DestroyWindow(); }

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_COMM_LINK_EVENT) return CWnd::WindowProc(message, wParam, lParam);
        if (m_handler) m_handler(lParam);
        return 0;
    }

private:
    Handler m_handler;
};

// A link to the emulator, ready to send.
class EmulatorLink {
public:
    EmulatorLink() { link.Initialize(); }

    bool OpenTcp(uint16_t port) { return testsupport::OpenTcpAndWait(link, port); }
    bool OpenSerial(int comNumber) { return testsupport::OpenSerialAndWait(link, comNumber, testsupport::SendDelays::None); }

    CCommManager link;
};

// The command session's reply time-out for a scope.
using ScopedReplyTimeOut = testsupport::ScopedValue<&CCommandSession::GetTimeOut, &CCommandSession::SetTimeOut>;

// The exported dialogs load another file as their language library.
using ScopedLangLibraryName = testsupport::ScopedValue<&GetLangLibraryName, &SetLangLibraryName>;

// The tests' language module as the process's resource module, in a
// language, for the library's inner windows that a test makes by itself.
class ScopedTestLanguage {
public:
    explicit ScopedTestLanguage(const char* lang = "en") : m_env("QV_LANG", lang), m_swap(u"toolstest-lang.dll")
    {
        m_loaded = m_swap.Load();
        if (m_loaded) m_current.emplace(m_swap.GetModule());
    }
    bool Loaded() const { return m_loaded; }

private:
    ScopedEnv m_env;
    CLangLibrarySwap m_swap;
    bool m_loaded = false;
    std::optional<platform::ScopedResourceHandle> m_current;
};

// A string of the exported dialogs' language library, in the language of
// QV_LANG, as their windows show it: a test's own code runs in no dialog's
// resource scope, not even inside the dialog's modal run.
inline CString LangLibraryText(UINT id)
{
    CLangLibrarySwap library;
    CString text;
    if (!library.Load()) return text;
    const platform::ResourceScope scope(library.GetModule());
    text.LoadString(id);
    return text;
}

}  // namespace toolstest

// Opening documents, links and help: the exact argument vector handed to the
// desktop's opener, and the targets that are refused before anything starts.
#include "platform/ui/Shell.h"

#include "platform/core/Process.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

class TempFolder : public testsupport::TempDir {
public:
    TempFolder() : TempDir("qv-shell") {}
    // Make creates any missing parent folders and writes one byte, so the file exists; missing
    // targets are refused with SE_ERR_FNF. It returns the path as a CString.
    CString Make(const std::string& name) const
    {
        const fs::path p = Path() / name;
        fs::create_directories(p.parent_path());
        std::ofstream(p) << "x";
        return CString::FromUtf8(p.string());
    }
};

// Records what would have been started; nothing is opened.
class OpenerRecorder {
public:
    // For the object's lifetime, every opener call is recorded instead of run, and started tells
    // the caller whether the opener came up.
    OpenerRecorder()
        : m_hook([this](const std::vector<CString>& arguments) {
              calls.push_back(arguments);
              return started;
          })
    {
    }
    std::vector<std::vector<CString>> calls;
    bool started = true;

private:
    // The hook is declared last, so it is built after calls and started, which its lambda uses,
    // and removed before they are destroyed.
    platform::ScopedDesktopOpenHook m_hook;
};

// This is the exact vector expected: the opener program followed by the one target, with no
// options or extra words.
std::vector<CString> Opener(const CString& target) { return {CString(u"xdg-open"), target}; }

TEST(ShellExecute, HandsTheOpenerExactlyOneTarget)
{
    TempFolder tmp;
    const CString report = tmp.Make("report.pdf");
    // Shell characters mean nothing in an argument vector.
    const CString odd = tmp.Make("a b;$(touch pwned)`x`'\".txt");
    const CString folder = CString::FromUtf8(tmp.Path().string());
    struct Case {
        const char* name;
        const char16_t* operation;
        CString file;
        CString directory;
        // expected is the single argument the opener must receive. An empty directory is passed as
        // null.
        CString expected;
    };
    // Relative names are resolved against the directory given. Backslashes count as separators,
    // and "sub/../report.pdf" is reduced to the report's own path. Links are passed on unchanged,
    // query string included.
    const Case cases[] = {
        {"absolute file", u"open", report, {}, report},
        {"null operation means open", nullptr, report, {}, report},
        {"operation in capitals", u"OPEN", report, {}, report},
        {"relative to the folder given", u"open", CString(u"report.pdf"), folder, report},
        {"backslash separators", u"open", CString(u"sub\\notes.txt"), folder, tmp.Make("sub/notes.txt")},
        {"dots resolved", u"open", CString(u"sub/../report.pdf"), folder, report},
        {"shell characters", u"open", odd, {}, odd},
        {"folder explored", u"explore", folder, {}, folder},
        {"web link", u"open", CString(u"https://example.org/a?b=1&c=2"), {}, CString(u"https://example.org/a?b=1&c=2")},
        {"mail link", u"open", CString(u"mailto:service@example.org"), {}, CString(u"mailto:service@example.org")},
        {"file link", u"open", CString(u"file:///tmp/x.html"), {}, CString(u"file:///tmp/x.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerRecorder opener;
        // The parameters string does not appear in the recorded vector; only the resolved target
        // is passed.
        const HINSTANCE r = ShellExecuteW({}, c.operation, c.file, u"ignored parameters",
                                          c.directory.IsEmpty() ? nullptr : c.directory.GetString(), 1);
        // ShellExecute reports success with a value above 32; the SE_ERR_ codes checked elsewhere
        // are small numbers.
        EXPECT_GT(r.Value(), 32u);
        ASSERT_EQ(opener.calls.size(), 1u);
        EXPECT_EQ(opener.calls[0], Opener(c.expected));
    }
    EXPECT_FALSE(fs::exists(tmp.Path() / "pwned"));
}

TEST(ShellExecute, RefusesBeforeAnythingStarts)
{
    TempFolder tmp;
    const CString report = tmp.Make("report.pdf");
    // A real file named "-rf" exists, so its refusal below comes from the leading dash, not from a
    // missing file.
    tmp.Make("-rf");
    const CString folder = CString::FromUtf8(tmp.Path().string());
    struct Case {
        const char* name;
        const char16_t* operation;
        const char16_t* file;
        const char16_t* directory;
        std::uint64_t result;
    };
    // Three failures are told apart. A target that looks like an option gets SE_ERR_ACCESSDENIED.
    // A missing, null or empty file gets SE_ERR_FNF. An unknown operation, or a link scheme that
    // is not let through, gets SE_ERR_NOASSOC.
    const Case cases[] = {
        {"option-like target", u"open", u"-rf", folder.GetString(), SE_ERR_ACCESSDENIED},
        {"option-like link", u"open", u"--help", nullptr, SE_ERR_ACCESSDENIED},
        {"missing file", u"open", u"no-such-file.txt", folder.GetString(), SE_ERR_FNF},
        {"no file", u"open", nullptr, nullptr, SE_ERR_FNF},
        {"empty file", u"open", u"", nullptr, SE_ERR_FNF},
        {"unknown operation", u"print", report.GetString(), nullptr, SE_ERR_NOASSOC},
        {"script link", u"open", u"javascript:alert(1)", nullptr, SE_ERR_NOASSOC},
        {"handler link", u"open", u"x-scheme-handler:run", nullptr, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerRecorder opener;
        EXPECT_EQ(ShellExecuteW({}, c.operation, c.file, nullptr, c.directory, 1).Value(), c.result);
        // In every refusal the opener is never called.
        EXPECT_TRUE(opener.calls.empty());
    }
}

TEST(ShellExecute, AnOpenerThatFailsIsReported)
{
    TempFolder tmp;
    OpenerRecorder opener;
    // The opener is reached but reports it did not start. The call is still recorded once, and the
    // result becomes SE_ERR_NOASSOC.
    opener.started = false;
    EXPECT_EQ(ShellExecuteW({}, u"open", tmp.Make("a.txt"), nullptr, nullptr, 1).Value(),
              static_cast<std::uint64_t>(SE_ERR_NOASSOC));
    EXPECT_EQ(opener.calls.size(), 1u);
}

TEST(HtmlHelp, OpensTheHelpFileOrItsPage)
{
    TempFolder tmp;
    const CString help = tmp.Make("help/index.html");
    const CString page = tmp.Make("help/setup.html");
    // HH_HELP_CONTEXT with data 65537 opens the page named by that number in decimal, next to the
    // help file.
    const CString context = tmp.Make("help/65537.html");
    // 65538.html exists in two places. The copy in the folder named after the help file ("index")
    // is preferred over the one beside it.
    const CString ownContext = tmp.Make("help/index/65538.html");
    tmp.Make("help/65538.html");
    // outside.html does exist, so a "../outside.html" page falls back to the help file only
    // because it leaves the help folder.
    tmp.Make("outside.html");
    const CString base = help;
    struct Case {
        const char* name;
        CString file;
        UINT command;
        DWORD_PTR data;
        CString expected;
    };
    // Anything after "::" names a page, and a ">window" suffix is dropped. If a page is missing,
    // outside the help, looks like an option, or a context has no page, the help file itself is
    // opened. Every case returns kHelpViewerWindow.
    const Case cases[] = {
        {"contents", base, HH_DISPLAY_TOC, 0, help},
        {"page in the file name", base + u"::/setup.html", HH_DISPLAY_TOPIC, 0, page},
        {"window name ignored", base + u"::/setup.html>main", HH_DISPLAY_TOPIC, 0, page},
        {"page as data", base, HH_DISPLAY_TOPIC, reinterpret_cast<DWORD_PTR>(u"setup.html"), page},
        {"context with its page", base, HH_HELP_CONTEXT, 65537, context},
        {"context without a page", base, HH_HELP_CONTEXT, 70000, help},
        {"context with a page of the help file's own", base, HH_HELP_CONTEXT, 65538, ownContext},
        {"missing page", base + u"::/gone.html", HH_DISPLAY_TOPIC, 0, help},
        {"page outside the help", base + u"::/../outside.html", HH_DISPLAY_TOPIC, 0, help},
        {"option-like page", base + u"::/-x", HH_DISPLAY_TOPIC, 0, help},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenerRecorder opener;
        EXPECT_EQ(HtmlHelpW({}, c.file, c.command, c.data), platform::kHelpViewerWindow);
        ASSERT_EQ(opener.calls.size(), 1u);
        EXPECT_EQ(opener.calls[0], Opener(c.expected));
    }

    OpenerRecorder opener;
    const CString missing = CString::FromUtf8((tmp.Path() / "none.html").string());
    // These return null and start nothing: a help file that does not exist, no file name, and
    // HH_CLOSE_ALL.
    EXPECT_FALSE(HtmlHelpW({}, missing, HH_DISPLAY_TOC, 0));
    EXPECT_FALSE(HtmlHelpW({}, nullptr, HH_DISPLAY_TOC, 0));
    EXPECT_FALSE(HtmlHelpW({}, help, HH_CLOSE_ALL, 0));
    EXPECT_TRUE(opener.calls.empty());
}

// A caller that keeps the opener's child sees how it ended: the stand-in gets
// the target as its one argument and its exit code comes back.
TEST(DesktopOpener, TheStartedOpenerCanBeWatchedToItsEnd)
{
    TempFolder tmp;
    const CString page = tmp.Make("page.html");
    const CString marker = CString::FromUtf8((tmp.Path() / "argument").string());
    const CString script = tmp.Make("opener.sh");
    {
        std::ofstream out(script.ToUtf8(), std::ios::binary | std::ios::trunc);
        // The script writes its first argument, unquoted, into the marker file and exits with 3.
        // That lets the test see both the exact argument and the exit code.
        out << "#!/bin/sh\nprintf '%s' \"$1\" > '" << marker.ToUtf8() << "'\nexit 3\n";
    }
    // owner_all includes the execute bit, which the script needs to be started as a program.
    fs::permissions(script.ToUtf8(), fs::perms::owner_all);
    {
        // For this scope the opener is the script instead of the desktop's own.
        platform::ScopedDesktopOpenerProgram stand(script);
        platform::Process child;
        ASSERT_TRUE(platform::StartDesktopOpener(page, child));
        ASSERT_TRUE(child.IsStarted());
        // The wait is bounded at 30000 ms; WAIT_OBJECT_0 means the child ended within it.
        ASSERT_EQ(child.Wait(30000), static_cast<DWORD>(WAIT_OBJECT_0));
        DWORD code = 0;
        ASSERT_TRUE(child.GetExitCode(&code));
        EXPECT_EQ(code, 3u);
        EXPECT_EQ(testsupport::Slurp(marker.ToUtf8()), page.ToUtf8());

        platform::Process refused;
        EXPECT_FALSE(platform::StartDesktopOpener(u"-x", refused)) << "an option-like target";
        EXPECT_FALSE(refused.IsStarted());
    }
    {
        platform::ScopedDesktopOpenerProgram missing(CString::FromUtf8((tmp.Path() / "none").string()));
        platform::Process child;
        // The program path does not exist, so the start fails and StartDesktopOpener returns
        // false.
        EXPECT_FALSE(platform::StartDesktopOpener(page, child)) << "an opener that cannot start";
    }
    // A hook takes the call: it says whether the page opened and nothing is started.
    OpenerRecorder opener;
    platform::Process child;
    // With a hook installed the hook's answer is returned, and the Process is left unstarted.
    EXPECT_TRUE(platform::StartDesktopOpener(page, child));
    EXPECT_FALSE(child.IsStarted());
    ASSERT_EQ(opener.calls.size(), 1u);
    EXPECT_EQ(opener.calls[0], Opener(page));
}

}  // namespace

/*
 * Starts child processes with posix_spawn from an argument vector and tracks one child per Process
 * object by its pid. Poll collects the child's end with a non-blocking waitpid and caches it in
 * m_ended and m_exitCode. IsRunning, GetExitCode, Wait, Kill and Detach all go through Poll, so
 * once the end is seen the pid is never waited on or signalled again. A child still running when
 * the object lets go is handed to a detached thread that waits for it. SplitCommandLine and
 * JoinCommandLine convert between a Windows-style command line and argument lists.
 */
#include "platform/core/Process.h"

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/Paths.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace platform {

namespace {

DWORD DecodeStatus(int status)
{
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    // A child ended by SIGKILL (9) reports kSignalExitBase + 9.
    if (WIFSIGNALED(status)) return kSignalExitBase + static_cast<DWORD>(WTERMSIG(status));
    return kUnknownExitCode;
}

// Waits for a child that nobody watches any more, so that it does not stay
// a zombie when it ends.
void ReapInBackground(pid_t pid)
{
    try {
        std::thread([pid] {
            // The blocking wait is retried only on EINTR; any other failure ends the thread.
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (...) {
        // No thread to be had: the child becomes a zombie until this process ends.
    }
}

}  // namespace

Process::~Process() { Detach(); }

void Process::Detach()
{
    // Poll runs first, so a child that has already ended is reaped here instead of by a thread.
    if (m_pid > 0 && !Poll()) ReapInBackground(m_pid);
    m_pid = -1;
    m_ended = false;
    m_exitCode = STILL_ACTIVE;
}

bool Process::Start(const CString& program, const std::vector<CString>& arguments, const CString& workingFolder)
{
    // A child still running refuses a new start; one that has ended is forgotten along with its
    // exit code.
    if (m_pid > 0 && !Poll()) return false;
    m_pid = -1;
    m_ended = false;
    m_exitCode = STILL_ACTIVE;

    CString path = NormalizePath(program);
    if (path.IsEmpty()) return false;
    // A bare name such as "tool" becomes the file "tool" in the program's folder; JoinPath drops
    // the folder's trailing slash.
    if (path.Find(u'/') < 0) path = JoinPath(GetProgramFolder(), path);

    try {
        std::vector<std::string> args;
        args.push_back(NativePath(path));
        for (const CString& a : arguments) args.push_back(a.ToUtf8());
        std::vector<char*> argv;
        // argv points into the strings held by args, so args must not change or go out of scope
        // before posix_spawn returns.
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawnattr_t attr;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawnattr_init(&attr);
        const std::string folder = workingFolder.IsEmpty() ? std::string() : NativePath(workingFolder);
        // The chdir happens only in the child; this process keeps its working folder.
        if (!folder.empty()) ::posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
        // Serial ports, sockets and lock files of this process stay here.
        ::posix_spawn_file_actions_addclosefrom_np(&actions, 3);
        sigset_t none;
        sigset_t all;
        sigemptyset(&none);
        sigfillset(&all);
        ::posix_spawnattr_setsigmask(&attr, &none);
        ::posix_spawnattr_setsigdefault(&attr, &all);
        ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

        pid_t pid = -1;
        const int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, &attr, argv.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        ::posix_spawnattr_destroy(&attr);
        // posix_spawn reports failure through its return value, not errno.
        if (rc != 0) return false;
        m_pid = pid;
        return true;
    } catch (...) {
        return false;  // out of memory
    }
}

bool Process::Poll()
{
    if (m_pid <= 0) return true;
    if (m_ended) return true;
    int status = 0;
    pid_t r;
    while ((r = ::waitpid(m_pid, &status, WNOHANG)) < 0 && errno == EINTR) {
    }
    // With WNOHANG, a return of 0 means the child still runs.
    if (r == 0) return false;
    m_ended = true;
    // Any failure other than EINTR also marks the child as ended, with kUnknownExitCode, so it is
    // never polled again.
    m_exitCode = r == m_pid ? DecodeStatus(status) : kUnknownExitCode;
    return true;
}

bool Process::IsRunning() { return m_pid > 0 && !Poll(); }

BOOL Process::GetExitCode(DWORD* code)
{
    if (m_pid <= 0 || !code) return FALSE;
    *code = Poll() ? m_exitCode : STILL_ACTIVE;
    return TRUE;
}

DWORD Process::Wait(DWORD timeoutMs)
{
    if (m_pid <= 0 || timeoutMs == INFINITE) return WAIT_FAILED;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Pauses double from 1 ms up to 20 ms (1, 2, 4, 8, 16, 20, 20 …) and are cut to the time left,
    // so a short-lived child is seen quickly without a busy loop.
    int pauseMs = 1;
    while (!Poll()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return WAIT_TIMEOUT;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(pauseMs)));
        pauseMs = std::min(pauseMs * 2, 20);
    }
    return WAIT_OBJECT_0;
}

bool Process::Kill()
{
    // Once Poll has reaped the child, its pid may belong to another process, so an ended child is
    // never signalled.
    if (m_pid <= 0 || Poll()) return false;
    return ::kill(m_pid, SIGKILL) == 0;
}

std::vector<CString> SplitCommandLine(const CString& text, bool firstIsProgram)
{
    const std::u16string_view s = text.view();
    std::vector<CString> args;
    std::size_t i = 0;
    auto isBlank = [](char16_t c) { return c == u' ' || c == u'\t'; };
    auto skipBlanks = [&] {
        while (i < s.size() && isBlank(s[i])) ++i;
    };

    skipBlanks();
    if (firstIsProgram && i < s.size()) {
        std::u16string program;
        bool quoted = false;
        for (; i < s.size(); ++i) {
            if (s[i] == u'"') {
                quoted = !quoted;
            } else if (!quoted && isBlank(s[i])) {
                break;
            } else {
                program.push_back(s[i]);
            }
        }
        args.emplace_back(std::move(program));
    }
    // Quotes may open and close several times within one argument, so a"b c"d gives the single
    // argument ab cd.
    for (;;) {
        skipBlanks();
        if (i >= s.size()) break;
        std::u16string arg;
        bool quoted = false;
        while (i < s.size() && (quoted || !isBlank(s[i]))) {
            const char16_t c = s[i];
            if (c == u'\\') {
                std::size_t j = i;
                while (j < s.size() && s[j] == u'\\') ++j;
                const std::size_t count = j - i;
                // Three backslashes before a quote give one backslash and a literal quote (3/2 =
                // 1, and the count is odd). Four give two backslashes, and the quote then toggles
                // quoting.
                if (j < s.size() && s[j] == u'"') {
                    arg.append(count / 2, u'\\');
                    if (count % 2) {
                        arg.push_back(u'"');
                        ++j;
                    }
                } else {
                    arg.append(count, u'\\');
                }
                i = j;
            } else if (c == u'"') {
                // Inside quotes, two quotes in a row give one literal quote and quoting stays on.
                if (quoted && i + 1 < s.size() && s[i + 1] == u'"') {
                    arg.push_back(u'"');
                    i += 2;
                } else {
                    quoted = !quoted;
                    ++i;
                }
            } else {
                arg.push_back(c);
                ++i;
            }
        }
        args.emplace_back(std::move(arg));
    }
    return args;
}

CString JoinCommandLine(const std::vector<CString>& arguments)
{
    std::u16string line;
    for (const CString& a : arguments) {
        if (!line.empty()) line.push_back(u' ');
        const std::u16string_view s = a.view();
        // An empty argument, or one with a blank, tab or quote, is quoted. Others go as they are,
        // because unquoted backslashes that do not precede a quote are literal.
        if (!s.empty() && s.find_first_of(u" \t\"") == std::u16string_view::npos) {
            line += s;
            continue;
        }
        line.push_back(u'"');
        std::size_t backslashes = 0;
        for (char16_t c : s) {
            if (c == u'\\') {
                ++backslashes;
                continue;
            }
            if (c == u'"') {
                // Backslashes before a quote are doubled, and one more escapes the quote: the
                // argument a\"b is written as "a\\\"b".
                line.append(backslashes * 2 + 1, u'\\');
            } else {
                line.append(backslashes, u'\\');
            }
            backslashes = 0;
            line.push_back(c);
        }
        // Backslashes before the closing quote are doubled so they stay literal.
        line.append(backslashes * 2, u'\\');
        line.push_back(u'"');
    }
    return CString(std::move(line));
}

}  // namespace platform

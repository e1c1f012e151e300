/*
 * Holds the controllers of one line and turns incoming bytes into replies queued per session. Feed
 * splits a session's bytes into lines. ProcessLine parses each line, asks the fault script, runs
 * the command on each addressed controller and hands echo and reply to Queue, which timestamps
 * output chunks as the fault demands. A transport then drains them with TakeDue and schedules
 * itself with NextDue. The line, its controllers and the script share one recursive mutex, while
 * the received-line log has its own lock and condition variable for the Wait methods.
 */
#include "tests/support/emulator/LineEmulator.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <stdexcept>

namespace emu {
namespace {

// Any code page other than 1252 is treated as 932, matching the clamp in SetCodePage.
const char* CodePageName(int codePage) { return codePage == 1252 ? "CP1252" : "CP932"; }

// Converts with iconv; a character the target cannot hold becomes "?".
std::string Convert(std::string_view text, const char* to, const char* from)
{
    // If iconv cannot open the conversion, the text is returned unchanged.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::string(text);
    }
    std::string out;
    std::string input(text);
    char* in = input.data();
    size_t inLeft = input.size();
    char buffer[256];
    while (inLeft > 0) {
        char* outPtr = buffer;
        // The 256-byte buffer is reused on each pass. E2BIG only means it filled up, so its bytes
        // are appended and the loop goes on.
        size_t outLeft = sizeof buffer;
        size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, static_cast<size_t>(outPtr - buffer));
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // Skip one undecodable input character (a whole UTF-8 sequence when that is the source).
            size_t skip = 1;
            if (std::string_view(from) == "UTF-8") {
                // For UTF-8 input, the continuation bytes (10xxxxxx) after the failing byte are
                // skipped with it, so a three-byte character the code page lacks yields a single
                // '?'.
                while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) {
                    ++skip;
                }
            }
            out += '?';
            in += skip;
            inLeft -= skip;
        }
    }
    iconv_close(cd);
    return out;
}

}  // namespace

LineEmulator::LineEmulator()
    : m_lock(std::make_shared<std::recursive_mutex>()), m_script(m_lock)
{
    // The direct session exists from construction, so Exchange and Collect work without
    // OpenSession. CloseSession never removes it.
    m_sessions[kDirectSession];
}

LineEmulator::~LineEmulator() = default;

ControllerModel& LineEmulator::AddController(int node, std::string type)
{
    std::lock_guard guard(*m_lock);
    // Each controller gets the line's mutex, so a test's setters and the line's processing exclude
    // each other. Nodes are not checked for duplicates, and FindController returns the first
    // match.
    m_controllers.push_back(std::make_unique<ControllerModel>(node, std::move(type), m_lock));
    return *m_controllers.back();
}

ControllerModel* LineEmulator::FindController(int node)
{
    std::lock_guard guard(*m_lock);
    for (auto& c : m_controllers) {
        if (c->Node() == node) {
            return c.get();
        }
    }
    return nullptr;
}

ControllerModel& LineEmulator::Controller(int node)
{
    // Unlike FindController, which returns null, this throws for an unknown node.
    if (ControllerModel* c = FindController(node)) {
        return *c;
    }
    throw std::out_of_range("no emulated controller has node " + std::to_string(node));
}

size_t LineEmulator::ControllerCount() const
{
    std::lock_guard guard(*m_lock);
    return m_controllers.size();
}

ControllerModel& LineEmulator::ControllerAt(size_t position)
{
    std::lock_guard guard(*m_lock);
    // at throws std::out_of_range for a position past the end.
    return *m_controllers.at(position);
}

FaultScript& LineEmulator::Script() { return m_script; }

void LineEmulator::SetEcho(bool on) { std::lock_guard guard(*m_lock); m_echo = on; }
void LineEmulator::SetAnswerForm(AnswerForm form) { std::lock_guard guard(*m_lock); m_answerForm = form; }

void LineEmulator::HoldUnsolicitedForNextLine(bool on)
{
    std::lock_guard guard(*m_lock);
    m_holdUnsolicited = on;
}

void LineEmulator::SetCodePage(int codePage)
{
    std::lock_guard guard(*m_lock);
    m_codePage = codePage == 1252 ? 1252 : 932;
}

int LineEmulator::CodePage() const { std::lock_guard guard(*m_lock); return m_codePage; }

std::string LineEmulator::ToLine(std::string_view utf8) const
{
    return Convert(utf8, CodePageName(CodePage()), "UTF-8");
}

std::string LineEmulator::FromLine(std::string_view bytes) const
{
    return Convert(bytes, "UTF-8", CodePageName(CodePage()));
}

int LineEmulator::OpenSession()
{
    std::lock_guard guard(*m_lock);
    // Session ids come from a counter and are not reused. operator[] creates an empty entry.
    int id = m_nextSession++;
    m_sessions[id];
    return id;
}

void LineEmulator::CloseSession(int session)
{
    std::lock_guard guard(*m_lock);
    if (session == kDirectSession) {
        return;
    }
    m_sessions.erase(session);
    for (auto& c : m_controllers) {
        // Controllers are told too, since a motion and a stream each record the session they
        // belong to.
        c->CloseSession(session);
    }
}

void LineEmulator::Feed(int session, std::string_view bytes, Clock::time_point now)
{
    std::lock_guard guard(*m_lock);
    {
        // Bytes are logged before the session lookup, so bytes sent to an unknown or closed
        // session are recorded but otherwise dropped.
        std::lock_guard log(m_logLock);
        m_bytes.append(bytes);
    }
    auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        return;
    }
    Session& s = it->second;
    for (char c : bytes) {
        // A CR LF pair ends one line, not two, because the LF right after a CR is swallowed. A
        // lone CR or LF also ends a line: "A\r\nB\n" gives "A" and "B", and "\n\n" gives two empty
        // lines.
        if (c == '\n' && s.lastWasCr) {
            s.lastWasCr = false;
            continue;
        }
        s.lastWasCr = c == '\r';
        if (c == '\r' || c == '\n') {
            std::string line;
            line.swap(s.input);
            // The overflow flag travels with its line and is reset, so only the line that outgrew
            // kMaxLineBytes is refused.
            const bool overflow = s.overflow;
            s.overflow = false;
            ProcessLine(session, line, overflow, now);
        } else if (s.input.size() < kMaxLineBytes) {
            s.input += c;
        } else {
            // Bytes past kMaxLineBytes are dropped. The kept start of the line still reaches
            // ProcessLine, flagged.
            s.overflow = true;
        }
    }
}

std::vector<ControllerModel*> LineEmulator::Addressed(long node)
{
    std::vector<ControllerModel*> found;
    // A negative node addresses no controller.
    if (node < 0) {
        return found;
    }
    for (auto& c : m_controllers) {
        // Node 0 addresses every controller. The stable sort puts broadcast replies in node order
        // whatever the AddController order, and equal nodes keep insertion order.
        if (node == 0 || c->Node() == node) {
            found.push_back(c.get());
        }
    }
    if (node == 0) {
        std::stable_sort(found.begin(), found.end(),
                         [](ControllerModel* a, ControllerModel* b) { return a->Node() < b->Node(); });
    }
    return found;
}

void LineEmulator::ProcessLine(int session, const std::string& line, bool overflow, Clock::time_point now)
{
    {
        std::lock_guard log(m_logLock);
        // Every line is logged, empty ones included, before any parsing. Waiters are woken after
        // the log lock is released.
        m_lines.push_back(line);
    }
    m_logChanged.notify_all();

    // A reply held for the next line lands now, ahead of whatever this line brings.
    if (Session& s = m_sessions[session]; !s.held.empty()) {
        s.out.push_back(OutputChunk{now, std::move(s.held)});
        s.held.clear();
    }

    ParsedLine parsed = ParseCommandLine(line);
    // Too long for the controller's buffer: refused whatever it says.
    if (overflow && parsed.kind != ParsedLine::Kind::NotCommand) {
        parsed.kind = ParsedLine::Kind::Malformed;
        parsed.errorCode = ng::kBadCommand;
        parsed.node = 0;
    }
    if (parsed.kind == ParsedLine::Kind::Empty || parsed.kind == ParsedLine::Kind::NotCommand) {
        return;
    }
    const bool isCommand = parsed.kind == ParsedLine::Kind::Command;
    const std::string_view keyword = isCommand ? KeywordText(parsed.command.keyword) : std::string_view{};
    // The script is asked before addressing, so a rule's use is consumed even when no controller
    // answers.
    std::optional<Fault> fault = m_script.Take(line, keyword);

    const long node = isCommand ? parsed.command.node : parsed.node;
    std::vector<ControllerModel*> targets = Addressed(node);
    if (targets.empty()) {
        return;  // nobody on the line has that node: silence
    }
    const long tokenNode = node;
    std::string echo = m_echo ? line + "\r\n" : std::string();
    std::string reply;
    // An Ng fault replaces the reply with one NG line per addressed controller and skips Execute,
    // so the command has no effect.
    if (fault && fault->kind == Fault::Kind::Ng) {
        for (size_t i = 0; i < targets.size(); ++i) {
            reply += ControllerModel::NgReply(tokenNode, fault->code);
        }
    } else if (!isCommand) {
        for (size_t i = 0; i < targets.size(); ++i) {
            reply += ControllerModel::NgReply(tokenNode, parsed.errorCode);
        }
    } else {
        const CommandLine& command = parsed.command;
        // A bare SETID to node 0 numbers the controllers 1, 2, 3 in the order they were added. It
        // then readdresses them so they answer in their new node order.
        if (command.keyword == Keyword::SETID && node == 0 && !command.query && !command.value &&
            !command.first) {
            // Every controller on the line takes the next number in line order.
            int next = 1;
            for (auto& c : m_controllers) {
                c->SetNode(next++);
            }
            targets = Addressed(0);
        }
        // tokenNode is the command's node, so the reply tokens of a broadcast carry 0.
        ExecContext context{now, session, tokenNode, m_answerForm};
        for (ControllerModel* c : targets) {
            reply += c->Execute(command, context);
        }
    }
    Queue(m_sessions[session], std::move(echo), std::move(reply), fault, tokenNode, now);
}

void LineEmulator::Queue(Session& session, std::string echo, std::string reply, const std::optional<Fault>& fault,
                         long tokenNode, Clock::time_point now)
{
    auto push = [&session](Clock::time_point due, std::string bytes) {
        if (!bytes.empty()) {
            session.out.push_back(OutputChunk{due, std::move(bytes)});
        }
    };
    // The held reply, echo included unless echoAtOnce, is appended to session.held and released by
    // the session's next line. Two held replies in a row pile up and go out together.
    if (fault && fault->kind == Fault::Kind::HeldForNext) {
        if (fault->echoAtOnce) {
            push(now, std::move(echo));
        } else {
            reply.insert(0, echo);
        }
        session.held += reply;
        return;
    }
    // From here the echo is part of the reply, so Partial, Split and DropLink may cut into it, and
    // NoReply or Garbage removes it too.
    reply.insert(0, echo);
    if (!fault || fault->kind == Fault::Kind::Ng) {
        push(now, std::move(reply));
        return;
    }
    // A negative delay counts as 0.
    const auto delay = std::chrono::milliseconds(std::max(0, fault->delayMs));
    switch (fault->kind) {
    case Fault::Kind::NoReply:
        break;
    case Fault::Kind::Late:
        push(now + delay, std::move(reply));
        break;
    case Fault::Kind::Partial:
        push(now, reply.substr(0, fault->bytes));
        break;
    case Fault::Kind::Split:
        // Chunk i is due i gaps after now. A 10-byte reply with bytes 4 and 50 ms gives chunks of
        // 4, 4 and 2 bytes at 0, 50 and 100 ms.
        for (size_t pos = 0, i = 0; pos < reply.size(); pos += fault->bytes, ++i) {
            push(now + delay * static_cast<int>(i), reply.substr(pos, fault->bytes));
        }
        break;
    case Fault::Kind::Garbage:
        push(now, fault->text);
        break;
    case Fault::Kind::DropLink: {
        push(now, reply.substr(0, fault->bytes));
        // The drop marker is a chunk without bytes, queued after the cut reply with the same due
        // time.
        OutputChunk drop{now, {}, true, fault->reopenAfterMs};
        session.out.push_back(std::move(drop));
        break;
    }
    case Fault::Kind::Loading:
        // LOADING goes out at once with the command's node token, and the real reply follows after
        // the delay.
        push(now, ControllerModel::Token("LOADING", tokenNode));
        push(now + delay, std::move(reply));
        break;
    case Fault::Kind::Ng:
    case Fault::Kind::HeldForNext:
        break;
    }
}

void LineEmulator::TakeDue(int session, Clock::time_point now, bool linkIdle, std::deque<OutputChunk>& out)
{
    std::lock_guard guard(*m_lock);
    auto it = m_sessions.find(session);
    if (it == m_sessions.end()) {
        return;
    }
    Session& s = it->second;
    std::string unsolicited;
    for (auto& c : m_controllers) {
        // The idle flag handed to each controller turns false once output is queued or an earlier
        // controller produced some. This keeps samples from mixing with other lines in one poll.
        c->Poll(now, session, linkIdle && s.out.empty() && unsolicited.empty(), unsolicited);
    }
    if (!unsolicited.empty()) {
        // With HoldUnsolicitedForNextLine on, motion ends and samples wait in held until the
        // session's next line.
        if (m_holdUnsolicited) {
            s.held += unsolicited;
        } else {
            s.out.push_back(OutputChunk{now, std::move(unsolicited)});
        }
    }
    // Chunks leave strictly in queue order. A Late reply that is not yet due holds back every
    // chunk queued after it, even ones due now.
    while (!s.out.empty() && s.out.front().due <= now) {
        out.push_back(std::move(s.out.front()));
        s.out.pop_front();
    }
}

std::optional<Clock::time_point> LineEmulator::NextDue(int session) const
{
    std::lock_guard guard(*m_lock);
    std::optional<Clock::time_point> next;
    auto it = m_sessions.find(session);
    if (it != m_sessions.end() && !it->second.out.empty()) {
        // Only the front chunk counts, because TakeDue releases chunks in queue order. The
        // earliest controller event may come sooner.
        next = it->second.out.front().due;
    }
    for (const auto& c : m_controllers) {
        std::optional<Clock::time_point> t = c->NextEvent(session);
        if (t && (!next || *t < *next)) {
            next = t;
        }
    }
    return next;
}

std::string LineEmulator::Exchange(std::string_view line, Clock::time_point now)
{
    std::string bytes(line);
    bytes += "\r\n";
    // The line is processed at once. Delayed parts of a Late, Split or Loading reply are not in
    // the result and need a later Collect with a later time.
    Feed(kDirectSession, bytes, now);
    return Collect(now);
}

std::string LineEmulator::Collect(Clock::time_point now)
{
    std::deque<OutputChunk> chunks;
    // The direct session is always passed as idle, so trace samples may come with the collected
    // bytes.
    TakeDue(kDirectSession, now, true, chunks);
    std::string bytes;
    for (const OutputChunk& chunk : chunks) {
        bytes += chunk.bytes;
    }
    return bytes;
}

std::vector<std::string> LineEmulator::ReceivedLines() const
{
    std::lock_guard log(m_logLock);
    return m_lines;
}

std::vector<std::string> LineEmulator::ReceivedCommands() const
{
    std::lock_guard log(m_logLock);
    std::vector<std::string> commands;
    for (const std::string& line : m_lines) {
        // Commands are the logged lines that start with '@'.
        if (!line.empty() && line.front() == '@') {
            commands.push_back(line);
        }
    }
    return commands;
}

std::string LineEmulator::ReceivedBytes() const
{
    std::lock_guard log(m_logLock);
    return m_bytes;
}

void LineEmulator::ClearLog()
{
    std::lock_guard log(m_logLock);
    // Only the log is cleared. Sessions, queued output and the fault script stay as they are.
    m_lines.clear();
    m_bytes.clear();
}

bool LineEmulator::WaitForCommands(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock log(m_logLock);
    // The count includes commands logged before the call, so call ClearLog first to wait for new
    // ones only.
    return m_logChanged.wait_for(log, timeout, [&] {
        return static_cast<size_t>(std::count_if(m_lines.begin(), m_lines.end(), [](const std::string& l) {
                   return !l.empty() && l.front() == '@';
               })) >= count;
    });
}

bool LineEmulator::WaitForLine(std::string_view line, std::chrono::milliseconds timeout) const
{
    std::unique_lock log(m_logLock);
    // Matches a whole logged line exactly, without its line end.
    return m_logChanged.wait_for(
        log, timeout, [&] { return std::find(m_lines.begin(), m_lines.end(), line) != m_lines.end(); });
}

}  // namespace emu

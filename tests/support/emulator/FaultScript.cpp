/*
 * Builds Fault values through named factories and keeps the ordered rules that pick the fault, if
 * any, for each command line. Every setter and Take locks the mutex shared with the line, so a
 * test may script faults while the line's thread calls Take.
 */
#include "tests/support/emulator/FaultScript.h"

#include <utility>

namespace emu {

// A default-built Fault is already Kind::NoReply.
Fault Fault::NoReply() { return Fault{}; }

Fault Fault::Late(int delayMs)
{
    Fault f;
    f.kind = Kind::Late;
    f.delayMs = delayMs;
    return f;
}

Fault Fault::Partial(size_t bytes)
{
    Fault f;
    f.kind = Kind::Partial;
    f.bytes = bytes;
    return f;
}

Fault Fault::Split(size_t chunkBytes, int gapMs)
{
    Fault f;
    f.kind = Kind::Split;
    // A chunk size of 0 becomes 1, because Queue steps through the reply by this size and would
    // otherwise never advance.
    f.bytes = chunkBytes == 0 ? 1 : chunkBytes;
    f.delayMs = gapMs;
    return f;
}

Fault Fault::Ng(int code)
{
    Fault f;
    f.kind = Kind::Ng;
    f.code = code;
    return f;
}

Fault Fault::Garbage(std::string bytes)
{
    Fault f;
    f.kind = Kind::Garbage;
    f.text = std::move(bytes);
    return f;
}

Fault Fault::DropLink(size_t afterBytes, int reopenAfterMs)
{
    Fault f;
    f.kind = Kind::DropLink;
    f.bytes = afterBytes;
    f.reopenAfterMs = reopenAfterMs;
    return f;
}

Fault Fault::HeldForNext(bool echoAtOnce)
{
    Fault f;
    f.kind = Kind::HeldForNext;
    f.echoAtOnce = echoAtOnce;
    return f;
}

Fault Fault::Loading(int delayMs)
{
    Fault f;
    f.kind = Kind::Loading;
    f.delayMs = delayMs;
    return f;
}

FaultScript::FaultScript(std::shared_ptr<std::recursive_mutex> lock) : m_lock(std::move(lock)) {}

void FaultScript::NextReply(Fault fault, int times)
{
    std::lock_guard guard(*m_lock);
    // A count of 0 or below queues nothing, so NextReply has no never-ending rule, unlike
    // OnKeyword and OnLine.
    if (times > 0) {
        m_next.push_back(Rule{Rule::Match::Any, {}, std::move(fault), times});
    }
}

void FaultScript::OnKeyword(std::string keyword, Fault fault, int times)
{
    std::lock_guard guard(*m_lock);
    // Only 0 is ignored. A negative count is kept and never runs out, because use counts down only
    // from above 0.
    if (times != 0) {
        m_rules.push_back(Rule{Rule::Match::Keyword, std::move(keyword), std::move(fault), times});
    }
}

void FaultScript::OnLine(std::string linePrefix, Fault fault, int times)
{
    std::lock_guard guard(*m_lock);
    if (times != 0) {
        m_rules.push_back(Rule{Rule::Match::Prefix, std::move(linePrefix), std::move(fault), times});
    }
}

void FaultScript::Decide(Decider decider)
{
    std::lock_guard guard(*m_lock);
    m_decider = std::move(decider);
}

void FaultScript::Clear()
{
    std::lock_guard guard(*m_lock);
    m_next.clear();
    m_rules.clear();
    m_decider = nullptr;
}

bool FaultScript::Empty() const
{
    std::lock_guard guard(*m_lock);
    return m_next.empty() && m_rules.empty() && !m_decider;
}

std::optional<Fault> FaultScript::Take(std::string_view line, std::string_view keyword)
{
    std::lock_guard guard(*m_lock);
    auto use = [](std::vector<Rule>& rules, std::vector<Rule>::iterator it) {
        Fault fault = it->fault;
        // The fault is copied before erase invalidates the iterator. A rule with a positive count
        // is removed when the count reaches 0.
        if (it->remaining > 0 && --it->remaining == 0) {
            rules.erase(it);
        }
        return fault;
    };
    if (!m_next.empty()) {
        // The NextReply queue wins over every other rule and is used front first.
        return use(m_next, m_next.begin());
    }
    for (auto it = m_rules.begin(); it != m_rules.end(); ++it) {
        // Keyword rules compare the whole keyword. Prefix rules compare the start of the line, so
        // an empty prefix matches every line.
        const bool matches = it->match == Rule::Match::Keyword ? keyword == it->text
                                                               : line.substr(0, it->text.size()) == it->text;
        if (matches) {
            return use(m_rules, it);
        }
    }
    if (m_decider) {
        // The decider is consulted only when no rule matched, and its answer is returned as is,
        // nullopt included.
        return m_decider(line, keyword);
    }
    return std::nullopt;
}

}  // namespace emu

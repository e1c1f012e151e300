/*
 * Holds the polled controller values behind one mutex and counts each store that actually alters
 * them, so the poll thread can wake the watching windows once per cycle. Setters and Store count a
 * change only when a value differs, and MarkChanged counts one outright. TellChanges compares the
 * change count with the count last told and posts each registered window's message only when the
 * two differ.
 */
#include "manager/core/StatusCells.h"

#include "platform/core/Messages.h"

#include <algorithm>

namespace {

// Stores value into cell; true when it differs from what the cell held.
template <class T>
bool Changed(T& cell, const T& value)
{
    // Comparing before storing keeps a rewrite of the same value from counting as a change.
    if (cell == value) return false;
    cell = value;
    return true;
}

}  // namespace

StatusSnapshot StatusCells::Snapshot() const
{
    std::lock_guard guard(m_lock);
    return m_values;
}

WORD StatusCells::Inputs() const
{
    std::lock_guard guard(m_lock);
    return m_values.inputs;
}

WORD StatusCells::Outputs() const
{
    std::lock_guard guard(m_lock);
    return m_values.outputs;
}

WideIoBlock StatusCells::WideIo() const
{
    std::lock_guard guard(m_lock);
    return m_values.wideIo;
}

DWORD StatusCells::Options() const
{
    std::lock_guard guard(m_lock);
    return m_values.options;
}

ControllerStatus StatusCells::Status() const
{
    std::lock_guard guard(m_lock);
    return m_values.status;
}

void StatusCells::SetInputs(WORD word)
{
    std::lock_guard guard(m_lock);
    if (Changed(m_values.inputs, word)) ++m_changes;
}

void StatusCells::SetOutputs(WORD word)
{
    std::lock_guard guard(m_lock);
    if (Changed(m_values.outputs, word)) ++m_changes;
}

void StatusCells::SetWideIo(const WideIoBlock& block)
{
    std::lock_guard guard(m_lock);
    if (Changed(m_values.wideIo, block)) ++m_changes;
}

void StatusCells::SetOptions(DWORD value)
{
    std::lock_guard guard(m_lock);
    if (Changed(m_values.options, value)) ++m_changes;
}

void StatusCells::SetStatus(const ControllerStatus& status, const StatusSource& source)
{
    std::lock_guard guard(m_lock);
    // The status comparison runs before the ||, so the status is stored even when the source also
    // changed; inside the || it would be skipped whenever the source differed.
    const bool statusChanged = Changed(m_values.status, status);
    if (Changed(m_values.source, source) || statusChanged) ++m_changes;
}

bool StatusCells::StatusOf(const StatusSource& source, ControllerStatus& out) const
{
    std::lock_guard guard(m_lock);
    if (m_values.source != source) return false;
    out = m_values.status;
    return true;
}

void StatusCells::Store(const StatusSnapshot& values)
{
    std::lock_guard guard(m_lock);
    if (Changed(m_values, values)) ++m_changes;
}

void StatusCells::WatchChanges(HWND window, UINT message)
{
    std::lock_guard guard(m_lock);
    // A window already watching only gets its message replaced, so each window is posted at most
    // once per TellChanges.
    for (Watcher& w : m_watchers) {
        if (w.window != window) continue;
        w.message = message;
        return;
    }
    m_watchers.push_back({window, message});
}

void StatusCells::StopWatching(HWND window)
{
    std::lock_guard guard(m_lock);
    std::erase_if(m_watchers, [&](const Watcher& w) { return w.window == window; });
}

void StatusCells::MarkChanged()
{
    std::lock_guard guard(m_lock);
    ++m_changes;
}

void StatusCells::TellChanges()
{
    // Few watchers (one panel a controller window): copied out, posted
    // outside the lock.
    thread_local std::vector<Watcher> told;
    {
        std::lock_guard guard(m_lock);
        // Two counters instead of a flag: a change made while the copy below is being posted
        // raises m_changes past m_told and is told on the next call.
        if (m_changes == m_told) return;
        m_told = m_changes;
        // The thread_local copy keeps its capacity between calls, and PostMessageW runs outside
        // the lock so no setter waits on it.
        told = m_watchers;
    }
    for (const Watcher& w : told) ::PostMessageW(w.window, w.message, 0, 0);
}

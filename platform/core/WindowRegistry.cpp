/*
 * Keeps the process-wide table of windows and hands out handles made of a slot index and that
 * slot's generation. Each method except Instance takes the shared mutex: exclusively when it
 * changes a slot, shared when it only reads. It then goes through Lookup, which turns away a
 * handle whose slot is unused or whose generation has moved on. Freed slots go on a free list for
 * Add to reuse. The epoch counter is bumped whenever a slot is freed or its object replaced, so
 * what a thread looked up earlier can be checked for staleness.
 */
#include "platform/core/WindowRegistry.h"

#include <mutex>

namespace platform::detail {

// constinit makes the counter zero before any dynamic initialisation, so Epoch can be read without
// first reaching Instance.
constinit std::atomic<std::uint64_t> WindowRegistry::s_epoch{0};

WindowRegistry& WindowRegistry::Instance()
{
    // Never destroyed: windows of static objects may outlive every other static.
    static auto* registry = new WindowRegistry;
    return *registry;
}

const WindowRegistry::Slot* WindowRegistry::Lookup(HWND hwnd) const
{
    // The null check comes first, so a null handle never indexes the table; an index past the end
    // yields nullptr.
    if (!hwnd || hwnd.Index() >= m_slots.size())
        return nullptr;
    const Slot& slot = m_slots[hwnd.Index()];
    // Slot 3 freed once has its generation moved from 1 to 2, so a handle made as (3, 1) fails
    // here even after Add reuses slot 3.
    if (!slot.used || slot.generation != hwnd.Generation())
        return nullptr;
    return &slot;
}

WindowRegistry::Slot* WindowRegistry::Lookup(HWND hwnd)
{
    // Shares the const lookup; the const_cast only undoes the const added on the line itself,
    // since this object is not const.
    return const_cast<Slot*>(static_cast<const WindowRegistry*>(this)->Lookup(hwnd));
}

HWND WindowRegistry::Add(CWnd* wnd, std::shared_ptr<ThreadQueue> queue, const WindowAttributes& attributes)
{
    std::unique_lock lock(m_mutex);
    std::uint32_t index;
    // Takes the most recently freed index; Free already bumped its generation, so the new handle
    // differs from every earlier one for that slot.
    if (!m_free.empty()) {
        index = m_free.back();
        m_free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(m_slots.size());
        // The table is a deque, so appending leaves earlier slots where they are.
        m_slots.emplace_back();
    }
    Slot& slot = m_slots[index];
    slot.wnd = wnd;
    slot.queue = std::move(queue);
    slot.attributes = attributes;
    slot.used = true;
    slot.destroying = false;
    return HWND::Make(index, slot.generation);
}

// Callers hold the exclusive lock, and the index must name a used slot.
std::unique_ptr<IWindowPeer> WindowRegistry::Free(std::uint32_t index)
{
    Slot& slot = m_slots[index];
    s_epoch.fetch_add(1, std::memory_order_acq_rel);
    // The peer is moved out so that its destructor runs in the caller, after the lock is released.
    std::unique_ptr<IWindowPeer> peer = std::move(slot.peer);
    slot.wnd = nullptr;
    slot.queue.reset();
    slot.attributes = {};
    slot.used = false;
    slot.destroying = false;
    // Generation 0 would make a null handle for slot 0.
    if (++slot.generation == 0)
        slot.generation = 1;
    m_free.push_back(index);
    return peer;
}

std::unique_ptr<IWindowPeer> WindowRegistry::Remove(HWND hwnd)
{
    std::unique_lock lock(m_mutex);
    if (!Lookup(hwnd))
        return nullptr;
    return Free(hwnd.Index());
}

std::vector<std::unique_ptr<IWindowPeer>> WindowRegistry::RemoveAllOf(const ThreadQueue* queue)
{
    std::vector<std::unique_ptr<IWindowPeer>> peers;
    std::unique_lock lock(m_mutex);
    // Scans every slot; each matching window is freed and its generation bumped in the same pass.
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        if (m_slots[i].used && m_slots[i].queue.get() == queue)
            peers.push_back(Free(i));
    }
    return peers;
}

bool WindowRegistry::IsValid(HWND hwnd) const
{
    std::shared_lock lock(m_mutex);
    return Lookup(hwnd) != nullptr;
}

bool WindowRegistry::Find(HWND hwnd, CWnd** wnd, std::shared_ptr<ThreadQueue>* queue) const
{
    std::shared_lock lock(m_mutex);
    const Slot* slot = Lookup(hwnd);
    if (!slot)
        return false;
    // Either out-pointer may be null here, unlike Entry, which writes all four unchecked.
    if (wnd)
        *wnd = slot->wnd;
    if (queue)
        *queue = slot->queue;
    return true;
}

CWnd* WindowRegistry::Object(HWND hwnd) const
{
    std::shared_lock lock(m_mutex);
    const Slot* slot = Lookup(hwnd);
    return slot ? slot->wnd : nullptr;
}

bool WindowRegistry::Entry(HWND hwnd, CWnd** wnd, HWND* parent, const ThreadQueue** queue, HMODULE* resources) const
{
    std::shared_lock lock(m_mutex);
    const Slot* slot = Lookup(hwnd);
    if (!slot)
        return false;
    *wnd = slot->wnd;
    *parent = slot->attributes.parent;
    *queue = slot->queue.get();
    *resources = slot->attributes.resources;
    return true;
}

bool WindowRegistry::ReplaceObject(HWND hwnd, CWnd* expected, CWnd* replacement)
{
    std::unique_lock lock(m_mutex);
    Slot* slot = Lookup(hwnd);
    // Compare-and-set: with expected null, Attach binds only a window that has no object. The
    // epoch moves only on success.
    if (!slot || slot->wnd != expected)
        return false;
    slot->wnd = replacement;
    s_epoch.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

bool WindowRegistry::BeginDestroy(HWND hwnd)
{
    std::unique_lock lock(m_mutex);
    Slot* slot = Lookup(hwnd);
    // The flag stays set until Free clears it, so a second call for the same window returns false.
    if (!slot || slot->destroying)
        return false;
    slot->destroying = true;
    return true;
}

std::vector<HWND> WindowRegistry::Children(HWND parent) const
{
    std::vector<HWND> children;
    std::shared_lock lock(m_mutex);
    for (std::uint32_t i = 0; i < m_slots.size(); ++i) {
        const Slot& slot = m_slots[i];
        // A null parent matches every window that was made without one.
        if (slot.used && slot.attributes.parent == parent)
            children.push_back(HWND::Make(i, slot.generation));
    }
    return children;
}

IWindowPeer* WindowRegistry::Peer(HWND hwnd) const
{
    std::shared_lock lock(m_mutex);
    const Slot* slot = Lookup(hwnd);
    return slot ? slot->peer.get() : nullptr;
}

std::unique_ptr<IWindowPeer> WindowRegistry::ReplacePeer(HWND hwnd, std::unique_ptr<IWindowPeer> peer)
{
    std::unique_lock lock(m_mutex);
    Slot* slot = Lookup(hwnd);
    // For an unknown handle the new peer is handed straight back, so the caller still owns it and
    // nothing is lost.
    if (!slot)
        return peer;
    std::swap(slot->peer, peer);
    return peer;
}

bool WindowRegistry::Attributes(HWND hwnd, WindowAttributes* attributes) const
{
    std::shared_lock lock(m_mutex);
    const Slot* slot = Lookup(hwnd);
    if (!slot)
        return false;
    *attributes = slot->attributes;
    return true;
}

bool WindowRegistry::SetAttribute(HWND hwnd, int index, LONG_PTR value, LONG_PTR* previous)
{
    std::unique_lock lock(m_mutex);
    Slot* slot = Lookup(hwnd);
    if (!slot)
        return false;
    // Parent and resources cannot change here, which is why the epoch is not bumped.
    WindowAttributes& a = slot->attributes;
    switch (index) {
    case GWL_STYLE:
        *previous = static_cast<LONG_PTR>(a.style);
        a.style = static_cast<DWORD>(value);
        return true;
    case GWL_EXSTYLE:
        *previous = static_cast<LONG_PTR>(a.exStyle);
        a.exStyle = static_cast<DWORD>(value);
        return true;
    case GWLP_ID:
        *previous = static_cast<LONG_PTR>(a.id);
        a.id = static_cast<UINT>(value);
        return true;
    case GWLP_USERDATA:
        *previous = a.userData;
        a.userData = value;
        return true;
    // An unknown index leaves *previous untouched.
    default:
        return false;
    }
}

}  // namespace platform::detail

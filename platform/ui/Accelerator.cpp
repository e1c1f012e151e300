/*
 * Keeps every accelerator table the process loads in one locked registry. LoadAcceleratorsW parses
 * an accelerator resource into ACCEL entries, files them under a fresh index and returns a
 * generation-1 handle, reusing the handle of any earlier table whose resource bytes are identical.
 * TranslateAcceleratorW copies a table's entries out under the lock, matches the message against
 * them with no lock held, and sends the first match as WM_COMMAND.
 */
#include "platform/ui/Accelerator.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/core/ResourceModule.h"
#include "platform/ui/ResourceTemplates.h"
#include "platform/ui/WindowApi.h"

namespace {

struct Tables {
    std::mutex mutex;
    std::map<std::uint32_t, std::vector<ACCEL>> byIndex;
    // Shared tables by their resource bytes, so a swapped resource module
    // never hands out another module's table.
    std::map<std::string, HACCEL> shared;
    std::uint32_t nextIndex = 1;
};

Tables& AllTables()
{
    // Allocated once and never deleted, so no destructor runs on it during static teardown.
    static Tables* tables = new Tables;  // used until the last window goes
    return *tables;
}

bool Copy(HACCEL table, std::vector<ACCEL>& out)
{
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    const auto it = t.byIndex.find(table.Index());
    // A null handle, any generation other than 1, or an index never filed gives false; the entries
    // are copied so the caller can match keys without holding the lock.
    if (!table || table.Generation() != 1 || it == t.byIndex.end()) return false;
    out = it->second;
    return true;
}

// GetKeyState returns a negative value while the key is down.
bool Down(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

HACCEL LoadAcceleratorsW(HMODULE module, LPCWSTR name)
{
    const platform::ResourceKey key(name);
    const std::optional<std::string_view> bytes = module ? platform::FindResourceBytes(module, kRtAccelerator, key)
                                                         : platform::FindResourceBytes(kRtAccelerator, key);
    if (!bytes) return {};
    std::string content(*bytes);
    Tables& t = AllTables();
    {
        std::lock_guard lock(t.mutex);
        if (const auto it = t.shared.find(content); it != t.shared.end()) return it->second;
    }
    const std::optional<std::vector<platform::AcceleratorEntry>> parsed = platform::ParseAccelerators(*bytes);
    if (!parsed) return {};
    std::vector<ACCEL> entries;
    entries.reserve(parsed->size());
    for (const platform::AcceleratorEntry& e : *parsed) entries.push_back(ACCEL{e.flags, e.key, e.command});
    std::lock_guard lock(t.mutex);
    // Parsing ran unlocked, so another thread may have filed the same bytes meanwhile; its handle
    // is returned, which keeps one handle per content.
    if (const auto it = t.shared.find(content); it != t.shared.end()) return it->second;
    const std::uint32_t index = t.nextIndex++;
    t.byIndex[index] = std::move(entries);
    const HACCEL handle = HACCEL::Make(index, 1);
    t.shared.emplace(std::move(content), handle);
    return handle;
}

BOOL DestroyAcceleratorTable(HACCEL table)
{
    Tables& t = AllTables();
    std::lock_guard lock(t.mutex);
    // Every table is shared: other windows hold the same handle, so it stays.
    const bool known = t.byIndex.find(table.Index()) != t.byIndex.end();
    return table && table.Generation() == 1 && known ? TRUE : FALSE;
}

int TranslateAcceleratorW(HWND hwnd, HACCEL table, MSG* msg)
{
    if (!msg || !hwnd) return 0;
    const UINT m = msg->message;
    const bool keyDown = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
    const bool character = m == WM_CHAR || m == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    std::vector<ACCEL> entries;
    if (!Copy(table, entries)) return 0;
    const bool shift = Down(VK_SHIFT);
    const bool control = Down(VK_CONTROL);
    // System key messages count as Alt held, whatever the key state says.
    const bool alt = Down(VK_MENU) || m == WM_SYSKEYDOWN || m == WM_SYSCHAR;
    for (const ACCEL& a : entries) {
        const bool virtualKey = (a.fVirt & FVIRTKEY) != 0;
        if (virtualKey != keyDown || a.key != static_cast<WORD>(msg->wParam)) continue;
        if (((a.fVirt & FALT) != 0) != alt) continue;
        // Shift and Ctrl are compared only for virtual-key entries, and the first entry that
        // passes every test is the one sent.
        if (virtualKey && (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control)) continue;
        ::SendMessageW(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

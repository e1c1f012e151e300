/*
 * Keeps one table of modules (the program, code libraries and resource-only modules) and hands out
 * handles that pack a slot index with a generation, so a handle to a freed slot stops matching
 * once the slot is reused. LoadLibraryExW checks the name, then looks in the program folder for
 * lib<stem>.so or, failing that or for data-only loads, a resource module file. FreeLibrary counts
 * loads back down and clears the slot at zero. GetModuleHandleW and ModuleFromAddress only find
 * modules: a library the process already has loaded gets a pinned entry on first ask. One mutex
 * guards the table; dlopen, dlclose and resource file reads run outside it. Failures set the last
 * error, and loads also keep a per-thread text for GetLastModuleError.
 */
#include "platform/core/Module.h"

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/LastError.h"
#include "platform/core/Paths.h"
#include "platform/core/ResourceModule.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <vector>

namespace {

// Found-resource handles keep 12 bits of slot (ResourceModule.cpp).
constexpr std::uint32_t kMaxModuleSlots = 4095;
// Slot 0 is never used, so a handle with index 0 is always rejected; slot 1 is reserved for the
// program.
constexpr std::uint32_t kProgramSlot = 1;

enum class ModuleKind { Program, Library, ResourceOnly };

// One slot of the table; an unused slot keeps only its generation so the next owner gets a new
// one.
struct ModuleEntry {
    bool used = false;
    // Raised each time the slot is reused; a handle must carry the same value to be accepted.
    std::uint32_t generation = 0;
    ModuleKind kind = ModuleKind::Library;
    std::string path;  // canonical native path of the file
    CString stem;      // resource module stem
    void* dl = nullptr;
    // Number of LoadLibrary calls not yet freed; stays 0 for the program and for libraries
    // registered by lookup only.
    long loads = 0;
    bool pinned = false;  // the program and linked libraries: never unloaded
    // Set once the resource module has been looked for, so GetModuleResources searches at most
    // once even when none exists.
    bool resourcesRead = false;
    std::shared_ptr<const platform::ResourceModule> resources;
};

struct ModuleTable {
    std::mutex mutex;
    // Starts with two slots: index 0 unused and index 1 for the program.
    std::vector<ModuleEntry> slots = std::vector<ModuleEntry>(2);  // 0 is never used
};

ModuleTable& Table()
{
    static ModuleTable* table = new ModuleTable;  // outlives every static destructor that may free a module
    return *table;
}

// Text of this thread's last load failure, returned by GetLastModuleError.
thread_local std::u16string t_lastError;

void SetError(DWORD code, const CString& text)
{
    t_lastError = text.str();
    SetLastError(code);
}

// Empty when realpath fails, for example for a missing file; entries store and compare canonical
// paths so two spellings of one file map to one slot.
std::string Canonical(const std::string& native)
{
    char buf[PATH_MAX];
    if (!::realpath(native.c_str(), buf)) return std::string();
    return buf;
}

// Follows symbolic links; false for folders and missing files.
bool IsRegularFile(const std::string& native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Locked: the program's entry, created on first use.
ModuleEntry& ProgramEntryLocked(ModuleTable& table)
{
    ModuleEntry& e = table.slots[kProgramSlot];
    if (!e.used) {
        e.used = true;
        e.generation = 1;
        e.kind = ModuleKind::Program;
        e.path = platform::NativePath(platform::GetProgramPath());
        e.stem = platform::FileNameOf(platform::GetProgramPath());
        // dlopen with a null name gives the program's global symbol scope, so GetProcAddress on
        // the program handle searches it.
        e.dl = ::dlopen(nullptr, RTLD_NOW);
        e.pinned = true;
    }
    return e;
}

// Locked: the entry of a live handle (null: the program), or null.
ModuleEntry* EntryLocked(ModuleTable& table, HMODULE module)
{
    // A null handle stands for the program.
    if (!module) return &ProgramEntryLocked(table);
    const std::uint32_t index = module.Index();
    if (index == 0 || index >= table.slots.size()) return nullptr;
    ModuleEntry& e = table.slots[index];
    // Rejects a handle whose slot was freed, or freed and given to another module.
    if (!e.used || e.generation != module.Generation()) return nullptr;
    return &e;
}

HMODULE HandleOf(const ModuleTable& table, const ModuleEntry& e)
{
    // The index is the slot's position in the vector, valid only while the lock is held, since a
    // later emplace_back may move the slots.
    return HMODULE::Make(static_cast<std::uint32_t>(&e - table.slots.data()), e.generation);
}

ModuleEntry* FindByPathLocked(ModuleTable& table, const std::string& path)
{
    // Creates the program entry first, so a path naming the program is found as it.
    ProgramEntryLocked(table);
    for (ModuleEntry& e : table.slots) {
        if (e.used && e.path == path) return &e;
    }
    return nullptr;
}

// Locked: a free slot, or null when the table is full.
ModuleEntry* NewEntryLocked(ModuleTable& table)
{
    // Reuses the lowest free slot from 2 up before growing the vector.
    for (std::size_t i = kProgramSlot + 1; i < table.slots.size(); ++i) {
        if (!table.slots[i].used) {
            ModuleEntry& e = table.slots[i];
            // Skips 0 on wrap-around: a slot at 0xFFFFFFFF gets generation 1. A freed slot at
            // generation 3 returns as 4, so old handles with 3 fail.
            const std::uint32_t generation = e.generation + 1 == 0 ? 1 : e.generation + 1;
            e = ModuleEntry();
            e.used = true;
            e.generation = generation;
            return &e;
        }
    }
    // With 4096 slots the highest index is 4095, the largest that fits in 12 bits, so growth stops
    // there.
    if (table.slots.size() > kMaxModuleSlots) return nullptr;
    table.slots.emplace_back();
    ModuleEntry& e = table.slots.back();
    e.used = true;
    e.generation = 1;
    return &e;
}

std::string FindInProgramFolder(const CString& fileName)
{
    return platform::NativePath(platform::FindFileInFolder(platform::GetProgramFolder(), fileName));
}

struct ParsedName {
    CString stem;         // "X"
    CString libraryFile;  // "libX.so"
};

// Splits a module name into its stem and library file; refuses folders other
// than the program folder and names that are no library names.
bool ParseModuleName(LPCWSTR fileName, ParsedName& out, CString& error)
{
    // A null name is treated as empty.
    const CString name = platform::NormalizePath(CString(fileName ? fileName : u""));
    if (name.IsEmpty()) {
        error = u"empty module name";
        return false;
    }
    const CString folder = platform::FolderOf(name);
    // A folder part is accepted only when it resolves to the program folder; a folder that does
    // not exist fails because realpath yields nothing.
    if (!folder.IsEmpty()) {
        const std::string wanted = Canonical(platform::NativePath(folder));
        const std::string programFolder = Canonical(platform::NativePath(platform::GetProgramFolder()));
        if (wanted.empty() || programFolder.empty() || wanted != programFolder) {
            error.Format(u"%s: only modules in the program folder are loaded", name.GetString());
            return false;
        }
    }
    const CString file = platform::FileNameOf(name);
    CString stem;
    // "libfoo.so" and "foo.so" both give stem "foo"; "lib.so" gives an empty stem and is refused
    // below.
    if (file.GetLength() > 3 && file.Right(3) == u".so") {
        stem = file.Left(file.GetLength() - 3);
        if (stem.Left(3) == u"lib") stem = stem.Mid(3);
    } else {
        const CString ext = platform::ExtensionOf(file);
        // "foo", "foo.dll" or "FOO.DLL" pass; any other extension, such as "foo.txt", is refused.
        if (!ext.IsEmpty() && ext.CompareNoCase(u".dll") != 0) {
            error.Format(u"%s: not a library name", name.GetString());
            return false;
        }
        stem = platform::StemOf(file);
    }
    if (stem.IsEmpty() || stem == u"." || stem == u"..") {
        error.Format(u"%s: not a library name", name.GetString());
        return false;
    }
    out.stem = stem;
    // The code library is always looked for as lib<stem>.so, whatever form the name took.
    out.libraryFile = u"lib" + stem + u".so";
    return true;
}

HMODULE LoadCodeModule(const ParsedName& parsed, const std::string& file)
{
    const std::string path = Canonical(file);
    if (path.empty()) {
        SetError(ERROR_MOD_NOT_FOUND, CString::FromUtf8(file + ": cannot be opened"));
        return nullptr;
    }
    // Outside the lock: a library's start-up code may load modules itself.
    void* dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // dlerror gives the loader's own reason when it has one.
    if (!dl) {
        const char* why = ::dlerror();
        SetError(ERROR_BAD_FORMAT, CString::FromUtf8(why ? why : (path + ": cannot be loaded").c_str()));
        return nullptr;
    }
    ModuleTable& table = Table();
    std::unique_lock lock(table.mutex);
    ModuleEntry* e = FindByPathLocked(table, path);
    // The program's file loaded a second time is refused and the extra reference closed.
    if (e && e->kind == ModuleKind::Program) {
        lock.unlock();
        ::dlclose(dl);
        SetError(ERROR_INVALID_PARAMETER, CString::FromUtf8(path + ": is the program"));
        return nullptr;
    }
    // A file already in the table reuses its entry; dlopen of a loaded file raises the loader's
    // count, and FreeLibrary closes once per load.
    if (!e) {
        e = NewEntryLocked(table);
        if (!e) {
            lock.unlock();
            ::dlclose(dl);
            SetError(ERROR_NOT_ENOUGH_MEMORY, u"too many modules loaded");
            return nullptr;
        }
        e->kind = ModuleKind::Library;
        e->path = path;
        e->stem = parsed.stem;
        e->dl = dl;
    }
    // Each load holds one reference of the loader too; FreeLibrary gives it back.
    ++e->loads;
    return HandleOf(table, *e);
}

// Loads a resource-only module; repeated loads of the same file share one entry and its parsed
// resources.
HMODULE LoadResourceOnlyModule(const ParsedName& parsed, const CString& resourceFile)
{
    const std::string path = Canonical(platform::NativePath(resourceFile));
    if (path.empty()) {
        SetError(ERROR_MOD_NOT_FOUND, resourceFile + u": cannot be opened");
        return nullptr;
    }
    ModuleTable& table = Table();
    {
        std::lock_guard lock(table.mutex);
        // Already loaded: only the count rises and the file is not read again.
        if (ModuleEntry* e = FindByPathLocked(table, path)) {
            ++e->loads;
            return HandleOf(table, *e);
        }
    }
    // The file is read outside the lock, so other module calls are not held up by it.
    CString error;
    std::shared_ptr<const platform::ResourceModule> resources =
        platform::ResourceModule::FromFile(CString::FromUtf8(path), error);
    if (!resources) {
        SetError(ERROR_BAD_FORMAT, error);
        return nullptr;
    }
    std::lock_guard lock(table.mutex);
    // Looks again, as another thread may have added the same file while this one read it; then its
    // entry wins and the resources just read are dropped.
    ModuleEntry* e = FindByPathLocked(table, path);
    if (!e) {
        e = NewEntryLocked(table);
        if (!e) {
            SetError(ERROR_NOT_ENOUGH_MEMORY, u"too many modules loaded");
            return nullptr;
        }
        e->kind = ModuleKind::ResourceOnly;
        e->path = path;
        e->stem = parsed.stem;
        e->resourcesRead = true;
        e->resources = std::move(resources);
    }
    ++e->loads;
    return HandleOf(table, *e);
}

}  // namespace

// The second parameter is ignored.
HMODULE LoadLibraryExW(LPCWSTR fileName, HANDLE, DWORD flags)
{
    try {
        ParsedName parsed;
        CString error;
        if (!ParseModuleName(fileName, parsed, error)) {
            SetError(ERROR_MOD_NOT_FOUND, error);
            return nullptr;
        }
        // Data-only loads skip the code library and go straight to the resource module.
        const bool dataOnly = (flags & (LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) != 0;
        if (!dataOnly) {
            const std::string library = FindInProgramFolder(parsed.libraryFile);
            if (!library.empty()) return LoadCodeModule(parsed, library);
        }
        const CString resourceFile = platform::FindResourceModuleFile(parsed.stem);
        if (!resourceFile.IsEmpty()) return LoadResourceOnlyModule(parsed, resourceFile);
        CString missing;
        missing.Format(u"%s: neither %s nor a resource module %s.<lang>.qres in %s", fileName,
                       parsed.libraryFile.GetString(), parsed.stem.GetString(),
                       platform::GetProgramFolder().GetString());
        SetError(ERROR_MOD_NOT_FOUND, missing);
        return nullptr;
    } catch (...) {
        SetError(ERROR_NOT_ENOUGH_MEMORY, u"out of memory");
        return nullptr;
    }
}

HMODULE LoadLibraryW(LPCWSTR fileName) { return LoadLibraryExW(fileName, nullptr, 0); }

// Undoes one load; the entry is cleared when its count reaches zero, unless pinned.
BOOL FreeLibrary(HMODULE module)
{
    if (!module) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    ModuleTable& table = Table();
    void* dl = nullptr;
    std::shared_ptr<const platform::ResourceModule> resources;
    {
        std::lock_guard lock(table.mutex);
        ModuleEntry* e = EntryLocked(table, module);
        if (!e) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        // Loads already at zero: the program or a library registered by lookup; nothing changes
        // and the call succeeds.
        if (e->loads == 0) return TRUE;  // the program or a linked library
        --e->loads;
        if (e->kind == ModuleKind::Library) dl = e->dl;
        // A pinned library whose load count falls back to zero keeps its entry.
        if (e->loads == 0 && !e->pinned) {
            // Moved out so the resources are released after the lock, when the last holder lets
            // go.
            resources = std::move(e->resources);
            const std::uint32_t generation = e->generation;
            *e = ModuleEntry();
            // The old generation stays so NewEntryLocked can raise it for the next owner.
            e->generation = generation;
        }
    }
    // dlclose runs outside the lock, so tear-down code in the library that calls back into these
    // functions does not block on the mutex.
    if (dl) ::dlclose(dl);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName)
{
    // Ordinals and empty names find nothing; only symbol names are looked up.
    if (!procName || IS_INTRESOURCE(procName) || !*procName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = nullptr;
    {
        ModuleTable& table = Table();
        std::lock_guard lock(table.mutex);
        ModuleEntry* e = EntryLocked(table, module);
        if (!e) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        dl = e->dl;
    }
    // Resource-only modules have no loader handle, so every lookup in them fails.
    const FARPROC proc = dl ? reinterpret_cast<FARPROC>(::dlsym(dl, procName)) : nullptr;
    if (!proc) SetLastError(ERROR_PROC_NOT_FOUND);
    return proc;
}

// Finds a module without loading it; null names the program.
HMODULE GetModuleHandleW(LPCWSTR moduleName)
{
    ModuleTable& table = Table();
    if (!moduleName) {
        std::lock_guard lock(table.mutex);
        return HandleOf(table, ProgramEntryLocked(table));
    }
    try {
        ParsedName parsed;
        CString error;
        if (!ParseModuleName(moduleName, parsed, error)) return nullptr;
        std::string path;
        const std::string library = FindInProgramFolder(parsed.libraryFile);
        if (!library.empty()) {
            path = Canonical(library);
        } else {
            const CString resourceFile = platform::FindResourceModuleFile(parsed.stem);
            if (!resourceFile.IsEmpty()) path = Canonical(platform::NativePath(resourceFile));
        }
        if (path.empty()) return nullptr;
        {
            std::lock_guard lock(table.mutex);
            if (ModuleEntry* e = FindByPathLocked(table, path)) return HandleOf(table, *e);
        }
        // A resource module is found only once loaded; an unloaded one gives null.
        if (library.empty()) return nullptr;
        // A library linked to the program: known once asked for, never unloaded.
        void* dl = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (!dl) return nullptr;
        std::lock_guard lock(table.mutex);
        // Another thread may have registered the file meanwhile; its entry is used and this
        // reference closed.
        if (ModuleEntry* e = FindByPathLocked(table, path)) {
            ::dlclose(dl);
            return HandleOf(table, *e);
        }
        ModuleEntry* e = NewEntryLocked(table);
        if (!e) {
            ::dlclose(dl);
            return nullptr;
        }
        e->kind = ModuleKind::Library;
        e->path = path;
        e->stem = parsed.stem;
        e->dl = dl;
        e->pinned = true;
        return HandleOf(table, *e);
    } catch (...) {
        return nullptr;
    }
}

// Copies the canonical path, truncated to fit. Example: size 5 and an 8-character path copy 4
// characters and the terminator, then return 5 with ERROR_INSUFFICIENT_BUFFER.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size)
{
    if (!buffer || size == 0) return 0;
    std::u16string path;
    try {
        ModuleTable& table = Table();
        std::lock_guard lock(table.mutex);
        ModuleEntry* e = EntryLocked(table, module);
        if (!e) {
            buffer[0] = 0;
            SetLastError(ERROR_INVALID_HANDLE);
            return 0;
        }
        path = platform::ToWide(e->path, CP_UTF8);
    } catch (...) {
        buffer[0] = 0;
        return 0;
    }
    const std::size_t n = std::min<std::size_t>(path.size(), size - 1);
    path.copy(buffer, n);
    buffer[n] = 0;
    if (path.size() > n) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    return static_cast<DWORD>(n);
}

namespace platform {

// Same search order as LoadLibraryExW, without loading: the code library, else the resource module
// file; empty for a bad or unknown name.
CString ResolveModuleFile(const CString& name)
{
    try {
        ParsedName parsed;
        CString error;
        if (!ParseModuleName(name.GetString(), parsed, error)) return CString();
        const std::string library = FindInProgramFolder(parsed.libraryFile);
        if (!library.empty()) return CString::FromUtf8(library);
        return FindResourceModuleFile(parsed.stem);
    } catch (...) {
        return CString();
    }
}

// dladdr names the object holding the address; an empty file name counts as the program.
HMODULE ModuleFromAddress(const void* address)
{
    Dl_info info {};
    if (!address || ::dladdr(address, &info) == 0) return nullptr;
    const std::string program = Canonical(NativePath(GetProgramPath()));
    const std::string file = info.dli_fname && *info.dli_fname ? Canonical(info.dli_fname) : program;
    if (file.empty()) return nullptr;
    if (file == program) return GetModuleHandleW(nullptr);
    ModuleTable& table = Table();
    {
        std::lock_guard lock(table.mutex);
        if (ModuleEntry* e = FindByPathLocked(table, file)) return HandleOf(table, *e);
    }
    void* dl = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!dl) return nullptr;
    std::lock_guard lock(table.mutex);
    if (ModuleEntry* e = FindByPathLocked(table, file)) {
        ::dlclose(dl);
        return HandleOf(table, *e);
    }
    ModuleEntry* e = NewEntryLocked(table);
    if (!e) {
        ::dlclose(dl);
        return nullptr;
    }
    // "/x/libfoo.so" gives stem "foo", the stem ParseModuleName would give.
    CString stem = StemOf(CString::FromUtf8(file));
    if (stem.Left(3) == u"lib") stem = stem.Mid(3);
    e->kind = ModuleKind::Library;
    e->path = file;
    e->stem = stem;
    e->dl = dl;
    e->pinned = true;
    return HandleOf(table, *e);
}

// Not cleared by a later success, so read it right after a failed load.
CString GetLastModuleError() { return CString(t_lastError); }

CString FindFileInFolder(const CString& folder, const CString& name)
{
    // Only bare file names are looked up.
    if (folder.IsEmpty() || name.IsEmpty() || name.Find(u'/') >= 0 || name.Find(u'\\') >= 0) return CString();
    const CString exact = JoinPath(folder, name);
    // An exact match wins before the case-insensitive scan.
    if (IsRegularFile(NativePath(exact))) return exact;

    const std::string nativeFolder = NativePath(folder);
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir) return CString();
    CString found;
    int matches = 0;
    const auto length = static_cast<std::size_t>(name.GetLength());
    while (const dirent* d = ::readdir(dir)) {
        // Case folds each character into one of the same width, so a plain
        // ASCII name of another length cannot match: most of a folder's names
        // are passed over without being converted.
        const std::string_view bytes(d->d_name);
        if (bytes.size() != length &&
            std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
            continue;
        const CString entry = CString::FromUtf8(d->d_name);
        if (entry.CompareNoCase(name) != 0) continue;
        const CString candidate = JoinPath(folder, entry);
        if (!IsRegularFile(NativePath(candidate))) continue;
        found = candidate;
        ++matches;
    }
    ::closedir(dir);
    // Two case variants, such as "Foo.so" and "FOO.so", give no result rather than an arbitrary
    // one.
    return matches == 1 ? found : CString();
}

// Looks for the resource module of the entry's stem on first call and keeps the result, null
// included; resource-only modules already have it from their load.
std::shared_ptr<const ResourceModule> GetModuleResources(HMODULE module)
{
    ModuleTable& table = Table();
    std::lock_guard lock(table.mutex);
    ModuleEntry* e = EntryLocked(table, module);
    if (!e) return nullptr;
    if (!e->resourcesRead) {
        e->resourcesRead = true;
        const CString file = FindResourceModuleFile(e->stem);
        if (!file.IsEmpty()) {
            CString error;
            e->resources = ResourceModule::FromFile(file, error);
        }
    }
    return e->resources;
}

}  // namespace platform

/*
 * Implements the registry key and value calls over one UTF-8 text file, in which each key path is
 * a bracketed section and each value is one line. A handle is a slot index plus a generation
 * number that maps to a key path and an access mask, and every call turns its handle back into
 * that path before it touches the store. Reads parse the file anew on each call. Writes go through
 * Mutate, which holds a process mutex and a lock file, parses the file again, applies the change
 * and writes the whole store back. While a ScopedRegistryInMemory lives, an in-memory store
 * replaces the file for both reads and writes.
 */
#include "platform/core/Registry.h"

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/FileBytes.h"
#include "platform/core/Paths.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How long a writer waits for another program to finish its change.
constexpr int kStoreLockTimeoutMs = 10000;
// JoinKeyPath refuses any single path component longer than this, counted in UTF-16 units.
constexpr std::size_t kMaxKeyNameChars = 255;
constexpr std::u16string_view kDefaultStoreName = u"Velbrook/registry.ini";

// The predefined handles and the path names they resolve to; a stored key path is valid only when
// its first component is one of these names.
struct Root {
    HKEY handle;
    std::u16string_view name;
};
constexpr Root kRoots[] = {
    {HKEY_CLASSES_ROOT, u"HKEY_CLASSES_ROOT"},
    {HKEY_CURRENT_USER, u"HKEY_CURRENT_USER"},
    {HKEY_LOCAL_MACHINE, u"HKEY_LOCAL_MACHINE"},
};

// Every character goes through FoldCase, and the length stays the same, so a folded path and its
// stored spelling line up position by position (Children relies on this).
std::u16string Fold(std::u16string_view s)
{
    std::u16string out(s);
    for (char16_t& c : out) c = FoldCase(c);
    return out;
}

// Compared character by character: asked for every key of every parse, it
// must not build folded copies each time.
bool IsRootPath(std::u16string_view path)
{
    // Names of a different length are skipped before any character is compared;
    // "hkey_current_user" then matches the second entry.
    for (const Root& r : kRoots) {
        if (path.size() != r.name.size()) continue;
        std::size_t i = 0;
        while (i < path.size() && FoldCase(path[i]) == FoldCase(r.name[i])) ++i;
        if (i == path.size()) return true;
    }
    return false;
}

// CopyData gives values of these types a terminating zero character when they are handed out.
bool IsStringType(DWORD type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// An empty name is the key's default value, written as "@"; data holds the raw bytes, which for
// REG_SZ are UTF-16LE including the terminator.
struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// A Store holds each Key under its folded path; values keep the order in which they were first
// set, and that order is the index RegEnumValueW uses.
struct Key {
    std::u16string path;  // full path as first spelled, root included
    std::vector<Value> values;

    Value* FindValue(std::u16string_view name)
    {
        // The non-const overload reuses the const search, so the matching rule lives in one place.
        return const_cast<Value*>(static_cast<const Key*>(this)->FindValue(name));
    }
    const Value* FindValue(std::u16string_view name) const
    {
        // The wanted name is folded once, outside the loop; each stored name is folded on every
        // comparison, so the search is linear with a copy per value.
        const std::u16string folded = Fold(name);
        for (const Value& v : values) {
            if (Fold(v.name) == folded) return &v;
        }
        return nullptr;
    }
};

// ---------------------------------------------------------------------------
// Text form of the store

void AppendHex(std::u16string& out, unsigned value, int digits)
{
    // Writes exactly the given number of digits, most significant first, and drops higher bits:
    // value 0x1F with 4 digits gives "001f", with 1 digit "f".
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out.push_back(kDigits[(value >> shift) & 0xF]);
}

std::u16string QuoteText(std::u16string_view s)
{
    std::u16string out = u"\"";
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char16_t c = s[i];
        const bool high = c >= 0xD800 && c <= 0xDBFF;
        const bool low = c >= 0xDC00 && c <= 0xDFFF;
        if (c == u'\\') {
            out += u"\\\\";
        } else if (c == u'"') {
            out += u"\\\"";
        } else if (c == u'\n') {
            out += u"\\n";
        } else if (c == u'\r') {
            out += u"\\r";
        } else if (c == u'\t') {
            out += u"\\t";
        } else if (c < 0x20 || c == 0x7F || low || (high && !(i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF))) {
            // Controls and unpaired surrogates have no plain UTF-8 form.
            out += u"\\u";
            AppendHex(out, c, 4);
        } else {
            out.push_back(c);
            // A high surrogate followed by a low one is copied as a pair, so the next step does
            // not see the low half on its own and escape it.
            if (high) out.push_back(s[++i]);
        }
    }
    out.push_back(u'"');
    return out;
}

// Returns -1 for anything that is not a hex digit; every caller treats that as a parse failure.
int HexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads a quoted text at s[pos] ('"' there); pos moves past the closing quote.
bool UnquoteText(std::u16string_view s, std::size_t& pos, std::u16string& out)
{
    out.clear();
    // The caller must point pos at the opening quote; when it fails, out is left cleared and pos
    // is left wherever the scan stopped.
    if (pos >= s.size() || s[pos] != u'"') return false;
    for (++pos; pos < s.size(); ++pos) {
        const char16_t c = s[pos];
        if (c == u'"') {
            ++pos;
            return true;
        }
        if (c != u'\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing to escape, so the text is rejected.
        if (++pos >= s.size()) return false;
        switch (s[pos]) {
        case u'\\': out.push_back(u'\\'); break;
        case u'"': out.push_back(u'"'); break;
        case u'n': out.push_back(u'\n'); break;
        case u'r': out.push_back(u'\r'); break;
        case u't': out.push_back(u'\t'); break;
        case u'u': {
            // The four digits sit at pos+1 to pos+4, so pos+4 must still be inside the line.
            if (pos + 4 >= s.size()) return false;
            unsigned v = 0;
            for (int k = 1; k <= 4; ++k) {
                const int d = HexDigit(s[pos + k]);
                if (d < 0) return false;
                v = v * 16 + static_cast<unsigned>(d);
            }
            out.push_back(static_cast<char16_t>(v));
            pos += 4;
            break;
        }
        default: return false;
        }
    }
    // Reaching the end of the line without a closing quote is a failure.
    return false;
}

// Accepts blanks only before the first pair, then two-digit pairs separated by single commas:
// "0a,ff" gives {0x0a, 0xff}, only blanks give no bytes, and "0a," or "0a, ff" fail.
bool ParseHexBytes(std::u16string_view s, std::vector<BYTE>& out)
{
    out.clear();
    std::size_t pos = 0;
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
    if (pos == s.size()) return true;
    for (;;) {
        if (pos + 2 > s.size()) return false;
        const int hi = HexDigit(s[pos]);
        const int lo = HexDigit(s[pos + 1]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<BYTE>(hi * 16 + lo));
        pos += 2;
        if (pos == s.size()) return true;
        if (s[pos] != u',') return false;
        ++pos;
    }
}

// Pairs of bytes become one unit each, low byte first; an odd last byte is dropped, so three bytes
// give one character.
std::u16string ToUtf16(const std::vector<BYTE>& data)
{
    std::u16string s(data.size() / 2, u'\0');
    for (std::size_t i = 0; i < s.size(); ++i) s[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    return s;
}

std::vector<BYTE> FromUtf16(std::u16string_view s)
{
    std::vector<BYTE> data;
    data.reserve(s.size() * 2);
    for (char16_t c : s) {
        data.push_back(static_cast<BYTE>(c & 0xFF));
        data.push_back(static_cast<BYTE>(c >> 8));
    }
    return data;
}

// Picks the line form by type and bytes. REG_SZ with an even length that ends in a zero unit
// becomes quoted text; REG_DWORD with exactly four bytes becomes "dword:"; REG_BINARY becomes
// "hex:"; everything else becomes "hex(type):". A REG_SZ without a terminator therefore keeps its
// exact bytes.
std::u16string FormatValue(const Value& v)
{
    std::u16string line = v.name.empty() ? u"@" : QuoteText(v.name);
    line += u"=";
    const std::size_t n = v.data.size();
    if (v.type == REG_SZ && n >= 2 && n % 2 == 0 && v.data[n - 1] == 0 && v.data[n - 2] == 0) {
        // Shown as text without its terminator; read back with it.
        const std::u16string text = ToUtf16(v.data);
        // The trailing zero unit is left out; ParseValue appends it again.
        return line + QuoteText(std::u16string_view(text).substr(0, text.size() - 1));
    }
    if (v.type == REG_DWORD && n == 4) {
        line += u"dword:";
        // The bytes are read little-endian: 78 56 34 12 are written as "dword:12345678".
        AppendHex(line, static_cast<unsigned>(v.data[0] | (v.data[1] << 8) | (v.data[2] << 16) | (v.data[3] << 24)), 8);
        return line;
    }
    if (v.type == REG_BINARY) {
        line += u"hex:";
    } else {
        line += u"hex(";
        // The smallest number of hex digits that shows the type, from 1 to 8: type 7 gives
        // "hex(7):" and type 0x20 gives "hex(20):".
        int digits = 1;
        while (digits < 8 && (v.type >> (digits * 4)) != 0) ++digits;
        AppendHex(line, v.type, digits);
        line += u"):";
    }
    for (std::size_t i = 0; i < n; ++i) {
        if (i) line.push_back(u',');
        AppendHex(line, v.data[i], 2);
    }
    return line;
}

// Reads a line in the form FormatValue writes, filling v only as far as it got; it returns false
// for anything else, and Parse then counts the line as bad.
bool ParseValue(std::u16string_view s, Value& v)
{
    std::size_t pos = 0;
    if (!s.empty() && s[0] == u'@') {
        v.name.clear();
        pos = 1;
    } else if (!UnquoteText(s, pos, v.name)) {
        return false;
    }
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
    if (pos >= s.size() || s[pos] != u'=') return false;
    ++pos;
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t')) ++pos;
    const std::u16string_view rest = s.substr(pos);
    // A quoted value must end the line; anything after the closing quote rejects the whole line.
    if (!rest.empty() && rest[0] == u'"') {
        std::u16string text;
        std::size_t p = 0;
        if (!UnquoteText(rest, p, text) || p != rest.size()) return false;
        // The terminator that FormatValue dropped is put back, so the bytes equal the stored ones
        // again.
        text.push_back(u'\0');
        v.type = REG_SZ;
        v.data = FromUtf16(text);
        return true;
    }
    if (rest.substr(0, 6) == u"dword:") {
        const std::u16string_view digits = rest.substr(6);
        // Exactly eight digits, as FormatValue always writes them.
        if (digits.size() != 8) return false;
        unsigned value = 0;
        for (char16_t c : digits) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            value = value * 16 + static_cast<unsigned>(d);
        }
        v.type = REG_DWORD;
        v.data = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                  static_cast<BYTE>(value >> 24)};
        return true;
    }
    if (rest.substr(0, 4) == u"hex:") {
        v.type = REG_BINARY;
        return ParseHexBytes(rest.substr(4), v.data);
    }
    if (rest.substr(0, 4) == u"hex(") {
        const std::size_t close = rest.find(u"):");
        // close == 4 means the type has no digits; close > 12 means more than eight.
        if (close == std::u16string_view::npos || close == 4 || close > 12) return false;
        unsigned type = 0;
        for (char16_t c : rest.substr(4, close - 4)) {
            const int d = HexDigit(c);
            if (d < 0) return false;
            type = type * 16 + static_cast<unsigned>(d);
        }
        v.type = type;
        return ParseHexBytes(rest.substr(close + 2), v.data);
    }
    return false;
}

// ---------------------------------------------------------------------------
// The store in memory

struct Store {
    // The map is ordered by folded path, so every key below "a" sits in one run starting at "a\";
    // badLines counts the lines the last Parse dropped.
    std::map<std::u16string, Key> keys;  // by folded full path
    int badLines = 0;

    // Root keys exist whether or not the file has a section for them.
    bool Exists(std::u16string_view path) const { return IsRootPath(path) || keys.count(Fold(path)) != 0; }

    Key* Find(std::u16string_view path)
    {
        const auto it = keys.find(Fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }
    const Key* Find(std::u16string_view path) const
    {
        const auto it = keys.find(Fold(path));
        return it == keys.end() ? nullptr : &it->second;
    }

    // Creates the key and every missing key above it; true when it was missing.
    bool Ensure(std::u16string_view path)
    {
        // With "HKEY_CURRENT_USER\A\B", the root prefix is skipped and "…\A" and "…\A\B" are
        // inserted, so created is true. Only the full path's insertion counts toward created;
        // parents inserted on the way do not.
        bool created = false;
        std::size_t slash = path.find(u'\\');
        while (true) {
            const std::u16string_view prefix = path.substr(0, slash);
            // A root name gets a map entry only when it is the whole path, for example so that a
            // section "[HKEY_CURRENT_USER]" can hold values.
            if (!IsRootPath(prefix) || prefix.size() == path.size()) {
                auto [it, inserted] = keys.try_emplace(Fold(prefix));
                if (inserted) {
                    it->second.path = prefix;
                    created = created || prefix.size() == path.size();
                }
            }
            if (slash == std::u16string_view::npos) break;
            slash = path.find(u'\\', slash + 1);
        }
        // A root is never reported as created, even when its entry was just inserted.
        return created && !IsRootPath(path);
    }

    // Direct sub-keys, in order of their folded names.
    std::vector<std::u16string> Children(std::u16string_view path) const
    {
        // Each entry in the prefix run whose remaining spelling has no further backslash is a
        // direct child. Ensure stores every parent, so for "a\b", "a\b\c" and "a\d" the children
        // of "a" are "b" and "d".
        std::vector<std::u16string> names;
        const std::u16string prefix = Fold(path) + u"\\";
        for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0;
             ++it) {
            const std::u16string_view rest = std::u16string_view(it->second.path).substr(prefix.size());
            if (rest.find(u'\\') == std::u16string_view::npos) names.emplace_back(rest);
        }
        return names;
    }

    // Removes everything below the key, and the key itself unless keepKey.
    void EraseTree(std::u16string_view path, bool keepKey)
    {
        // Erases the whole run of folded paths that start with "path\", which is every descendant.
        const std::u16string prefix = Fold(path) + u"\\";
        auto it = keys.lower_bound(prefix);
        while (it != keys.end() && it->first.compare(0, prefix.size(), prefix) == 0) it = keys.erase(it);
        if (keepKey) {
            // A key that is kept loses its values but keeps its map entry.
            if (Key* k = Find(path)) k->values.clear();
        } else {
            keys.erase(Fold(path));
        }
    }

    // Splits the bytes on LF, drops a trailing CR, decodes each line from UTF-8 and strips leading
    // blanks. A header takes the text between '[' and the last ']'. A header that does not start
    // with a root makes the header and every value line up to the next good header count as bad.
    // Repeated sections merge through the folded path, and a value name that repeats keeps the
    // later line.
    void Parse(std::string_view bytes)
    {
        keys.clear();
        badLines = 0;
        Key* current = nullptr;
        while (!bytes.empty()) {
            const std::size_t lf = bytes.find('\n');
            std::string_view raw = bytes.substr(0, lf);
            bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            const std::u16string line = platform::ToWide(raw, CP_UTF8);
            std::u16string_view text = line;
            while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
            if (text.empty() || text.front() == u';') continue;
            if (text.front() == u'[') {
                const std::size_t close = text.rfind(u']');
                // A '[' without any ']' gives an empty path, which fails the root test below.
                const std::u16string_view path = close == std::u16string_view::npos ? u"" : text.substr(1, close - 1);
                const std::size_t slash = path.find(u'\\');
                if (!IsRootPath(path.substr(0, slash))) {
                    ++badLines;
                    current = nullptr;
                    continue;
                }
                Ensure(path);
                current = Find(path);
                continue;
            }
            Value v;
            if (!current || !ParseValue(text, v)) {
                ++badLines;
                continue;
            }
            if (Value* old = current->FindValue(v.name)) {
                *old = std::move(v);
            } else {
                current->values.push_back(std::move(v));
            }
        }
    }

    // Writes a comment line, then every key in folded order with its values in stored order. A key
    // with no values still gets its section, so empty keys survive a rewrite. The result is UTF-8.
    std::string Serialize() const
    {
        std::u16string out = u"; Settings of the Velbrook programs: one section per key, one line per value.\n";
        for (const auto& [folded, key] : keys) {
            out += u"\n[" + key.path + u"]\n";
            for (const Value& v : key.values) out += FormatValue(v) + u"\n";
        }
        return platform::FromWide(out, CP_UTF8);
    }
};

// ---------------------------------------------------------------------------
// The store file

std::mutex g_pathLock;
// Set by SetRegistryStorePath; when it is not empty it takes precedence over the environment and
// the default location.
CString g_storeOverride;

using platform::detail::ReadFileBytes;
using platform::detail::ReadResult;

// The store kept in memory instead of the file, when it is.
std::mutex g_memoryLock;
// True while a ScopedRegistryInMemory lives. Readers hold a shared_ptr to an immutable snapshot,
// so replacing g_memoryStore never invalidates a store in use.
bool g_inMemory = false;
std::shared_ptr<const Store> g_memoryStore;

std::shared_ptr<const Store> MemoryStore()
{
    std::lock_guard<std::mutex> guard(g_memoryLock);
    return g_inMemory ? g_memoryStore : nullptr;
}

// Each call parses into a fresh store, which is then shared only as const.
std::shared_ptr<const Store> ParsedStore(std::string_view text)
{
    auto store = std::make_shared<Store>();
    store->Parse(text);
    return store;
}

// A store that cannot be read reads as empty.
std::shared_ptr<const Store> LoadStore()
{
    if (std::shared_ptr<const Store> memory = MemoryStore()) return memory;
    // The path is looked up on every call. A missing file and an unreadable one both read as empty
    // here, while Mutate refuses to write over an unreadable one.
    const CString path = platform::GetRegistryStorePath();
    std::string bytes;
    if (!path.IsEmpty() && ReadFileBytes(platform::NativePath(path), bytes) != ReadResult::Ok) bytes.clear();
    return ParsedStore(bytes);
}

// flock on a file beside the store, released when closed (also when the
// holder dies); the wait for it is bounded.
class StoreLock {
public:
    ~StoreLock()
    {
        if (m_fd >= 0) ::close(m_fd);
    }
    // Retries a non-blocking flock, sleeping 1, 2, 4, 8, 16 and then 20 ms between tries until the
    // deadline. EINTR is retried as well; any other error gives up at once.
    bool Acquire(const std::string& path)
    {
        // The lock file is created when missing, and it is closed by the destructor even when the
        // lock was never obtained.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStoreLockTimeoutMs);
        int pauseMs = 1;
        while (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            if (errno != EWOULDBLOCK && errno != EINTR) return false;
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            pauseMs = std::min(pauseMs * 2, 20);
        }
        return true;
    }

private:
    int m_fd = -1;
};

// Serialises Mutate inside this process; the flock serialises it against other processes.
std::mutex g_writeLock;

// Reads the store anew under the lock, applies change and writes the store
// back when change reports that it changed something.
LSTATUS Mutate(const std::function<LSTATUS(Store&, bool&)>& change)
{
    // Held across the whole read, change and write, so two writers in this process cannot both
    // start from the same old text and lose one change.
    std::lock_guard<std::mutex> guard(g_writeLock);
    if (const std::shared_ptr<const Store> memory = MemoryStore()) {
        // The change works on a copy, so the snapshot that readers hold stays as it was.
        Store store = *memory;
        bool changed = false;
        const LSTATUS status = change(store, changed);
        if (status != ERROR_SUCCESS || !changed) return status;
        // Through the text, as the file would take it and give it back.
        std::shared_ptr<const Store> written = ParsedStore(store.Serialize());
        std::lock_guard<std::mutex> memoryGuard(g_memoryLock);
        // When the scope ended while the change ran, the result is dropped.
        if (g_inMemory) g_memoryStore = std::move(written);
        return ERROR_SUCCESS;
    }
    const CString path = platform::GetRegistryStorePath();
    if (path.IsEmpty()) return ERROR_WRITE_FAULT;
    const std::string native = platform::NativePath(path);
    // The store's folder is made first, so the lock file and the store can be created in it.
    platform::CreateFolderPath(platform::FolderOf(path));
    StoreLock lock;
    if (!lock.Acquire(native + ".lock")) return ERROR_WRITE_FAULT;

    std::string bytes;
    const ReadResult read = ReadFileBytes(native, bytes);
    // A store that exists but cannot be read is never replaced.
    if (read == ReadResult::Failed) return ERROR_WRITE_FAULT;
    Store store;
    // A missing file starts as an empty store, which the change may then fill and write.
    if (read == ReadResult::Ok) store.Parse(bytes);

    bool changed = false;
    const LSTATUS status = change(store, changed);
    // A failed or empty change writes nothing, so the file keeps its bytes, comments and bad
    // lines.
    if (status != ERROR_SUCCESS || !changed) return status;
    // Lines that could not be read would be lost by the rewrite: keep the
    // old file beside the store first.
    if (store.badLines > 0 && !CFile::WriteAll(CString(platform::ToWide(native + ".bad", CP_UTF8)), bytes)) {
        return ERROR_WRITE_FAULT;
    }
    // The whole store is serialised again, so any lines that Parse dropped are missing from the
    // new file.
    return CFile::WriteAll(path, store.Serialize()) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

// ---------------------------------------------------------------------------
// Handles

struct Slot {
    // The generation moves on each time the slot is handed out, so an old handle to a reused index
    // fails Resolve; generation 0 is never given out, so a zero handle is always invalid.
    std::uint32_t generation = 0;
    bool used = false;
    std::u16string path;
    REGSAM access = 0;
};

std::mutex g_handleLock;
std::vector<Slot>& Slots()
{
    // Allocated once and never freed, so the table is still there when other static objects'
    // destructors close handles.
    static auto* slots = new std::vector<Slot>();
    return *slots;
}

HKEY NewHandle(std::u16string path, REGSAM access)
{
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto& slots = Slots();
    std::size_t index = 0;
    while (index < slots.size() && slots[index].used) ++index;
    if (index == slots.size()) slots.emplace_back();
    Slot& slot = slots[index];
    slot.used = true;
    // A fresh slot goes from 0 to 1; UINT32_MAX wraps to 1, which skips the never-valid 0.
    slot.generation = slot.generation == UINT32_MAX ? 1 : slot.generation + 1;
    slot.path = std::move(path);
    slot.access = access;
    // The handle carries the slot index and the generation that Resolve checks.
    return HKEY::Make(static_cast<std::uint32_t>(index), slot.generation);
}

// Roots resolve to their names with full access and need no slot; any other handle needs a used
// slot with the same generation. Path and access are copied out, so the handle lock is released
// before the store is read.
bool Resolve(HKEY key, std::u16string& path, REGSAM& access)
{
    for (const Root& r : kRoots) {
        if (key == r.handle) {
            path = r.name;
            access = KEY_ALL_ACCESS;
            return true;
        }
    }
    if (key.Generation() == 0) return false;
    std::lock_guard<std::mutex> guard(g_handleLock);
    const auto& slots = Slots();
    if (key.Index() >= slots.size()) return false;
    const Slot& slot = slots[key.Index()];
    if (!slot.used || slot.generation != key.Generation()) return false;
    path = slot.path;
    access = slot.access;
    return true;
}

// base + '\' + subKey with empty parts dropped; false for a name that the
// store could not hold.
bool JoinKeyPath(const std::u16string& base, LPCWSTR subKey, std::u16string& path)
{
    // Empty parts are skipped: with base "HKEY_CURRENT_USER", the subkey "Software\\App\" gives
    // "HKEY_CURRENT_USER\Software\App". A null or empty subkey gives the base itself.
    path = base;
    if (!subKey) return true;
    std::u16string_view rest(subKey);
    while (!rest.empty()) {
        const std::size_t slash = rest.find(u'\\');
        const std::u16string_view part = rest.substr(0, slash);
        rest.remove_prefix(slash == std::u16string_view::npos ? rest.size() : slash + 1);
        if (part.empty()) continue;
        if (part.size() > kMaxKeyNameChars) return false;
        for (char16_t c : part) {
            // Control characters are refused, so no key name can carry a line break into a section
            // header.
            if (c < 0x20) return false;
        }
        path += u"\\";
        path += part;
    }
    return true;
}

// The size protocol shared by query and enumeration.
LSTATUS CopyData(const Value& v, LPDWORD type, LPBYTE data, LPDWORD size)
{
    // Strings are handed out terminated: 61 00 becomes 61 00 00 00, and three bytes are first
    // padded to four and then checked. With no data buffer, only the required size is reported.
    if (type) *type = v.type;
    std::vector<BYTE> bytes = v.data;
    if (IsStringType(v.type)) {
        // Hand strings out terminated even when they were stored without.
        if (bytes.size() % 2) bytes.push_back(0);
        if (bytes.size() < 2 || bytes[bytes.size() - 1] != 0 || bytes[bytes.size() - 2] != 0) {
            bytes.push_back(0);
            bytes.push_back(0);
        }
    }
    if (!data) {
        if (size) *size = static_cast<DWORD>(bytes.size());
        return ERROR_SUCCESS;
    }
    if (!size) return ERROR_INVALID_PARAMETER;
    // When the buffer is too small, *size becomes the required size and nothing is copied.
    if (*size < bytes.size()) {
        *size = static_cast<DWORD>(bytes.size());
        return ERROR_MORE_DATA;
    }
    if (!bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    *size = static_cast<DWORD>(bytes.size());
    return ERROR_SUCCESS;
}

// On input *chars counts room for the NUL; on success it holds the length without it. When the
// name does not fit, ERROR_MORE_DATA is returned and *chars is left unchanged.
LSTATUS CopyName(std::u16string_view name, LPWSTR out, LPDWORD chars)
{
    if (!out || !chars) return ERROR_INVALID_PARAMETER;
    if (*chars < name.size() + 1) return ERROR_MORE_DATA;
    name.copy(out, name.size());
    out[name.size()] = 0;
    *chars = static_cast<DWORD>(name.size());
    return ERROR_SUCCESS;
}

// A null name means the default value, stored under the empty name.
std::u16string_view ValueName(LPCWSTR name) { return name ? std::u16string_view(name) : std::u16string_view(); }

}  // namespace

// The new handle gets the access asked for; it is not checked against the base handle's access.
// The base is checked before the target, so a deleted base reports ERROR_KEY_DELETED rather than
// ERROR_FILE_NOT_FOUND.
LSTATUS RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD, REGSAM access, PHKEY result)
{
    try {
        if (!result) return ERROR_INVALID_PARAMETER;
        *result = HKEY();
        std::u16string base;
        REGSAM baseAccess = 0;
        if (!Resolve(key, base, baseAccess)) return ERROR_INVALID_HANDLE;
        std::u16string path;
        if (!JoinKeyPath(base, subKey, path)) return ERROR_INVALID_PARAMETER;
        // The store is loaded again for each call, so writes made by other processes in the
        // meantime are seen.
        const std::shared_ptr<const Store> store = LoadStore();
        if (!store->Exists(base)) return ERROR_KEY_DELETED;
        if (!store->Exists(path)) return ERROR_FILE_NOT_FOUND;
        *result = NewHandle(path, access);
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD, REGSAM access, LPVOID, PHKEY result,
                        LPDWORD disposition)
{
    try {
        if (!result) return ERROR_INVALID_PARAMETER;
        *result = HKEY();
        std::u16string base;
        REGSAM baseAccess = 0;
        if (!Resolve(key, base, baseAccess)) return ERROR_INVALID_HANDLE;
        std::u16string path;
        if (!JoinKeyPath(base, subKey, path)) return ERROR_INVALID_PARAMETER;
        bool created = false;
        // The existence checks run inside Mutate, on the store just read under the lock, so they
        // see the latest file.
        const LSTATUS status = Mutate([&](Store& store, bool& changed) {
            if (!store.Exists(base)) return ERROR_KEY_DELETED;
            // Creating a key needs KEY_CREATE_SUB_KEY on the base handle; opening a key that
            // already exists does not.
            if (!store.Exists(path) && !(baseAccess & KEY_CREATE_SUB_KEY)) return ERROR_ACCESS_DENIED;
            // Only a new full path counts as a change; for an existing key nothing is written.
            created = changed = store.Ensure(path);
            return ERROR_SUCCESS;
        });
        if (status != ERROR_SUCCESS) return status;
        *result = NewHandle(path, access);
        if (disposition) *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

// Closing a root does nothing. A freed slot keeps its generation, so its next use moves to a new
// one.
LSTATUS RegCloseKey(HKEY key)
{
    for (const Root& r : kRoots) {
        if (key == r.handle) return ERROR_SUCCESS;
    }
    std::lock_guard<std::mutex> guard(g_handleLock);
    auto& slots = Slots();
    if (key.Generation() == 0 || key.Index() >= slots.size()) return ERROR_INVALID_HANDLE;
    Slot& slot = slots[key.Index()];
    if (!slot.used || slot.generation != key.Generation()) return ERROR_INVALID_HANDLE;
    slot.used = false;
    slot.path.clear();
    return ERROR_SUCCESS;
}

LSTATUS RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD, LPDWORD type, LPBYTE data, LPDWORD size)
{
    try {
        std::u16string path;
        REGSAM access = 0;
        if (!Resolve(key, path, access)) return ERROR_INVALID_HANDLE;
        if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        // Data without a size is rejected before the store is read.
        if (data && !size) return ERROR_INVALID_PARAMETER;
        const std::shared_ptr<const Store> store = LoadStore();
        if (!store->Exists(path)) return ERROR_KEY_DELETED;
        const Key* k = store->Find(path);
        // A root with no section has no Key entry, and any value asked of it is not found.
        const Value* v = k ? k->FindValue(ValueName(name)) : nullptr;
        if (!v) return ERROR_FILE_NOT_FOUND;
        return CopyData(*v, type, data, size);
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegSetValueExW(HKEY key, LPCWSTR name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    try {
        std::u16string path;
        REGSAM access = 0;
        if (!Resolve(key, path, access)) return ERROR_INVALID_HANDLE;
        if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        if (!data && size) return ERROR_INVALID_PARAMETER;
        Value value;
        value.name = ValueName(name);
        value.type = type;
        if (size) value.data.assign(data, data + size);
        return Mutate([&](Store& store, bool& changed) {
            if (!store.Exists(path)) return ERROR_KEY_DELETED;
            // A root may exist without an entry; Ensure gives it one, so the Find below is not
            // null.
            store.Ensure(path);
            Key* k = store.Find(path);
            if (Value* old = k->FindValue(value.name)) {
                // Setting the same type and bytes again writes nothing.
                if (old->type == value.type && old->data == value.data) return ERROR_SUCCESS;
                old->type = value.type;
                old->data = value.data;
            } else {
                k->values.push_back(value);
            }
            changed = true;
            return ERROR_SUCCESS;
        });
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegDeleteValueW(HKEY key, LPCWSTR name)
{
    try {
        std::u16string path;
        REGSAM access = 0;
        if (!Resolve(key, path, access)) return ERROR_INVALID_HANDLE;
        if (!(access & KEY_SET_VALUE)) return ERROR_ACCESS_DENIED;
        return Mutate([&](Store& store, bool& changed) {
            if (!store.Exists(path)) return ERROR_KEY_DELETED;
            Key* k = store.Find(path);
            const Value* v = k ? k->FindValue(ValueName(name)) : nullptr;
            if (!v) return ERROR_FILE_NOT_FOUND;
            // v points into k->values, so its offset from data() is its index.
            k->values.erase(k->values.begin() + (v - k->values.data()));
            changed = true;
            return ERROR_SUCCESS;
        });
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegDeleteTreeW(HKEY key, LPCWSTR subKey)
{
    try {
        std::u16string base;
        REGSAM access = 0;
        if (!Resolve(key, base, access)) return ERROR_INVALID_HANDLE;
        std::u16string path;
        if (!JoinKeyPath(base, subKey, path)) return ERROR_INVALID_PARAMETER;
        // Deleting the handle's own key or a root clears its values and subkeys but keeps the key;
        // a named subkey below it is removed along with its tree.
        const bool keepKey = path == base || IsRootPath(path);
        return Mutate([&](Store& store, bool& changed) {
            // A missing own key means it was deleted under the handle; a missing named subkey is
            // simply not found.
            if (!store.Exists(path)) return path == base ? ERROR_KEY_DELETED : ERROR_FILE_NOT_FOUND;
            store.EraseTree(path, keepKey);
            changed = true;
            return ERROR_SUCCESS;
        });
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPDWORD type, LPBYTE data,
                      LPDWORD size)
{
    try {
        std::u16string path;
        REGSAM access = 0;
        if (!Resolve(key, path, access)) return ERROR_INVALID_HANDLE;
        if (!(access & KEY_QUERY_VALUE)) return ERROR_ACCESS_DENIED;
        const std::shared_ptr<const Store> store = LoadStore();
        if (!store->Exists(path)) return ERROR_KEY_DELETED;
        const Key* k = store->Find(path);
        // Indexes follow the stored order of values; an index past the end ends the enumeration.
        if (!k || index >= k->values.size()) return ERROR_NO_MORE_ITEMS;
        const Value& v = k->values[index];
        // The name is copied before the data, so a name that does not fit returns before any data
        // is written.
        if (data && !size) return ERROR_INVALID_PARAMETER;
        const LSTATUS named = CopyName(v.name, name, nameChars);
        if (named != ERROR_SUCCESS) return named;
        return CopyData(v, type, data, size);
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

LSTATUS RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD, LPWSTR keyClass,
                      LPDWORD classChars, LPVOID)
{
    try {
        std::u16string path;
        REGSAM access = 0;
        if (!Resolve(key, path, access)) return ERROR_INVALID_HANDLE;
        if (!(access & KEY_ENUMERATE_SUB_KEYS)) return ERROR_ACCESS_DENIED;
        const std::shared_ptr<const Store> store = LoadStore();
        if (!store->Exists(path)) return ERROR_KEY_DELETED;
        // The children are computed anew from a fresh store on each call.
        const std::vector<std::u16string> children = store->Children(path);
        if (index >= children.size()) return ERROR_NO_MORE_ITEMS;
        const LSTATUS named = CopyName(children[index], name, nameChars);
        if (named != ERROR_SUCCESS) return named;
        // Keys have no class, so the class comes back as an empty string whenever there is room
        // for it.
        if (keyClass && classChars && *classChars > 0) {
            keyClass[0] = 0;
            *classChars = 0;
        }
        return ERROR_SUCCESS;
    } catch (...) {
        return ERROR_WRITE_FAULT;
    }
}

namespace platform {

// Looked up in this order: the override, then an environment variable, then a fixed name under the
// app data folder. Empty when none of them applies; writes then fail with ERROR_WRITE_FAULT and
// reads see an empty store.
CString GetRegistryStorePath()
{
    {
        std::lock_guard<std::mutex> guard(g_pathLock);
        if (!g_storeOverride.IsEmpty()) return g_storeOverride;
    }
    // The variable's bytes are taken as UTF-8.
    if (const char* env = std::getenv("QV_REGISTRY_FILE"); env && *env) return CString(ToWide(env, CP_UTF8));
    const CString folder = GetAppDataFolder();
    if (folder.IsEmpty()) return CString();
    return JoinPath(folder, CString(kDefaultStoreName));
}

void SetRegistryStorePath(const CString& path)
{
    std::lock_guard<std::mutex> guard(g_pathLock);
    // Normalised once here, so every later call sees the same spelling of the path.
    g_storeOverride = NormalizePath(path);
}

// From here on every registry call reads and writes this parsed text instead of the file; bad
// lines in the text are dropped.
ScopedRegistryInMemory::ScopedRegistryInMemory(std::string_view text)
{
    std::shared_ptr<const Store> store = ParsedStore(text);
    std::lock_guard<std::mutex> guard(g_memoryLock);
    g_memoryStore = std::move(store);
    g_inMemory = true;
}

ScopedRegistryInMemory::~ScopedRegistryInMemory()
{
    std::lock_guard<std::mutex> guard(g_memoryLock);
    g_inMemory = false;
    g_memoryStore.reset();
}

// The text is serialised, so it is exactly what the file would hold after the same writes.
std::string ScopedRegistryInMemory::Text() const
{
    const std::shared_ptr<const Store> store = MemoryStore();
    return store ? store->Serialize() : std::string();
}

}  // namespace platform

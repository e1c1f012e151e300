/*
 * Reads and writes INI-style profile files through functions shaped like the Windows
 * GetPrivateProfileString family. A Document holds the file as raw byte lines, each classified as
 * a section header, an entry or other text. Reads search the classified lines, and writes replace,
 * insert or erase single lines, so comments and unknown text keep their bytes. ProfileText wraps a
 * Document with change and damage flags. UpdatePrivateProfile loads a file under a per-file mutex,
 * applies a change and writes the file back only when something changed. Names compare without
 * case through FoldCase.
 */
#include "platform/core/Profile.h"

#include "platform/core/CodePage.h"
#include "platform/core/File.h"
#include "platform/core/FileBytes.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <utility>

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// A line feed is not counted as blank because Parse has already split on it.
bool IsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f' || c == u'\r'; }

std::u16string_view TrimBlanks(std::u16string_view s)
{
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool IsQuote(char16_t c) { return c == u'"' || c == u'\''; }

std::u16string_view Unquote(std::u16string_view s)
{
    // Only one pair of matching outer quotes is removed: "a" gives a, while "a' stays as written.
    if (s.size() >= 2 && IsQuote(s.front()) && s.back() == s.front()) return s.substr(1, s.size() - 2);
    return s;
}

bool EqualNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

bool HasLineBreak(std::u16string_view s) { return s.find_first_of(u"\r\n") != std::u16string_view::npos; }

struct Line {
    enum class Kind { Other, Section, Entry };
    std::string raw;  // bytes without the line end
    Kind kind = Kind::Other;
    std::u16string name;   // section or key name, blanks dropped
    std::u16string value;  // entry value as read back
};

// A profile file held as its lines, so a write can change one line and keep
// every other byte.
struct Document {
    bool bom = false;
    UINT codePage = CP_ACP;
    std::vector<Line> lines;

    // Decodes the raw bytes in the document's code page, then classifies the line. Blank and ';'
    // lines are Other, '[name]' is a Section with any text after ']' ignored, 'key=value' is an
    // Entry, and anything else stays Other but is kept.
    void Classify(Line& line) const
    {
        const std::u16string wide = platform::ToWide(line.raw, codePage);
        const std::u16string_view text = TrimBlanks(wide);
        line.kind = Line::Kind::Other;
        line.name.clear();
        line.value.clear();
        if (text.empty() || text.front() == u';') return;
        if (text.front() == u'[') {
            const std::size_t close = text.find(u']');
            // A '[' without ']' is ordinary text, so the entries below it still belong to the
            // section above.
            if (close == std::u16string_view::npos) return;
            line.kind = Line::Kind::Section;
            line.name = TrimBlanks(text.substr(1, close - 1));
            return;
        }
        const std::size_t eq = text.find(u'=');
        if (eq == std::u16string_view::npos) return;
        const std::u16string_view key = TrimBlanks(text.substr(0, eq));
        if (key.empty()) return;
        line.kind = Line::Kind::Entry;
        line.name = key;
        // The first '=' splits the line, so "a = b=c" has key a and value b=c. The value then
        // loses its outer blanks and one pair of matching quotes.
        line.value = Unquote(TrimBlanks(text.substr(eq + 1)));
    }

    void Parse(std::string_view bytes)
    {
        lines.clear();
        // A leading UTF-8 byte-order mark selects UTF-8 and is kept for Serialize; without it, the
        // ANSI code page is used.
        bom = bytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
        if (bom) bytes.remove_prefix(kUtf8Bom.size());
        codePage = bom ? CP_UTF8 : platform::GetAnsiCodePage();
        while (!bytes.empty()) {
            const std::size_t lf = bytes.find('\n');
            std::string_view raw = bytes.substr(0, lf);
            // A last line without a line feed is still taken, and a file ending in a line feed
            // gets no empty last line.
            bytes.remove_prefix(lf == std::string_view::npos ? bytes.size() : lf + 1);
            if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
            Line line;
            line.raw = std::string(raw);
            Classify(line);
            lines.push_back(std::move(line));
        }
    }

    std::string Serialize() const
    {
        std::string out;
        if (bom) out += kUtf8Bom;
        for (const Line& line : lines) {
            out += line.raw;
            // Every line is written back with CRLF, so an LF-only file becomes CRLF once it is
            // rewritten.
            out += "\r\n";
        }
        return out;
    }

    Line MakeLine(std::u16string_view text) const
    {
        Line line;
        line.raw = platform::FromWide(text, codePage);
        Classify(line);
        return line;
    }

    // [first, end) of the first section with the name; nullopt when none.
    std::optional<std::pair<std::size_t, std::size_t>> FindSection(std::u16string_view name,
                                                                   std::size_t from = 0) const
    {
        // A section runs to the next header. Only the first section of a name is found, so reads
        // ignore later duplicates.
        for (std::size_t i = from; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Kind::Section || !EqualNoCase(lines[i].name, name)) continue;
            std::size_t end = i + 1;
            while (end < lines.size() && lines[end].kind != Line::Kind::Section) ++end;
            return std::make_pair(i, end);
        }
        return std::nullopt;
    }

    const Line* FindEntry(std::u16string_view section, std::u16string_view key) const
    {
        const auto range = FindSection(section);
        if (!range) return nullptr;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            if (lines[i].kind == Line::Kind::Entry && EqualNoCase(lines[i].name, key)) return &lines[i];
        }
        return nullptr;
    }

    std::vector<std::u16string> SectionNames() const
    {
        std::vector<std::u16string> names;
        NameSet seen;
        for (const Line& line : lines) {
            // Each section name appears once, in order of first appearance and spelled as first
            // written.
            if (line.kind == Line::Kind::Section && seen.Add(line.name)) names.push_back(line.name);
        }
        return names;
    }

    // The entries of the first section of the name: each key once, at its
    // first line, which is the one a read finds.
    std::vector<const Line*> Entries(std::u16string_view section) const
    {
        std::vector<const Line*> entries;
        const auto range = FindSection(section);
        if (!range) return entries;
        NameSet seen;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            if (lines[i].kind == Line::Kind::Entry && seen.Add(lines[i].name)) entries.push_back(&lines[i]);
        }
        return entries;
    }

    std::vector<std::u16string> KeyNames(std::u16string_view section) const
    {
        std::vector<std::u16string> names;
        for (const Line* entry : Entries(section)) names.push_back(entry->name);
        return names;
    }

    // Names met so far, compared without case, in one hash look-up each, so
    // listing a file of many names stays linear.
    class NameSet {
    public:
        bool Add(std::u16string_view name)
        {
            // Folded before hashing, so "Main" and "MAIN" count as one name.
            std::u16string folded(name);
            for (char16_t& c : folded) c = FoldCase(c);
            return m_names.insert(std::move(folded)).second;
        }

    private:
        std::unordered_set<std::u16string> m_names;
    };

    // Each returns true when it changed the document.
    bool SetEntry(std::u16string_view section, std::u16string_view key, std::u16string_view value)
    {
        std::u16string text(value);
        // A value that would lose its outer blanks or quotes when read is
        // written inside one more pair of quotes, so it reads back as given.
        const bool needsQuotes = TrimBlanks(value).size() != value.size() || Unquote(value).size() != value.size();
        if (needsQuotes) text = u"\"" + text + u"\"";

        const auto range = FindSection(section);
        if (!range) {
            // A blank line goes before a new section unless the file is empty or already ends in a
            // blank line.
            if (!lines.empty() && !TrimBlanks(platform::ToWide(lines.back().raw, codePage)).empty()) {
                lines.push_back(MakeLine(u""));
            }
            lines.push_back(MakeLine(u"[" + std::u16string(section) + u"]"));
            lines.push_back(MakeLine(std::u16string(key) + u"=" + text));
            return true;
        }
        // A new key goes right after the section's last entry, not after trailing comments; in an
        // empty section it goes right below the header.
        std::size_t insertAt = range->first + 1;
        for (std::size_t i = range->first + 1; i < range->second; ++i) {
            Line& line = lines[i];
            if (line.kind != Line::Kind::Entry) continue;
            if (EqualNoCase(line.name, key)) {
                // A value that already reads back as asked keeps its line.
                if (line.value == value) return false;
                // The key keeps its old spelling, but the line is rebuilt as 'name=value', so its
                // old spacing is lost.
                line = MakeLine(line.name + u"=" + text);
                return true;
            }
            insertAt = i + 1;
        }
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt),
                     MakeLine(std::u16string(key) + u"=" + text));
        return true;
    }

    // Every copy of the key in every section of that name goes, so no older
    // duplicate comes to light afterwards.
    bool DeleteEntry(std::u16string_view section, std::u16string_view key)
    {
        bool changed = false;
        bool inSection = false;
        // i advances only when nothing was erased, because an erase shifts the next line into i.
        for (std::size_t i = 0; i < lines.size();) {
            const Line& line = lines[i];
            // inSection changes at every header, so entries above the first section never match.
            if (line.kind == Line::Kind::Section) inSection = EqualNoCase(line.name, section);
            if (inSection && line.kind == Line::Kind::Entry && EqualNoCase(line.name, key)) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
            } else {
                ++i;
            }
        }
        return changed;
    }

    bool DeleteSection(std::u16string_view section)
    {
        bool changed = false;
        // Repeats until no section of the name is left, so duplicate sections go too.
        while (const auto range = FindSection(section)) {
            std::size_t end = range->second;
            // Comments and blank lines just above the next section belong to it.
            if (end < lines.size()) {
                while (end > range->first + 1 && lines[end - 1].kind == Line::Kind::Other) --end;
            }
            // For the file's last section nothing is trimmed, so its trailing comments and blanks
            // are erased with it.
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(range->first),
                        lines.begin() + static_cast<std::ptrdiff_t>(end));
            changed = true;
        }
        return changed;
    }
};

using platform::detail::ReadFileBytes;
using platform::detail::ReadResult;

// One lock per file, so that two writers in this process cannot both read
// the old content and each drop the other's change.
std::mutex& WriterLock(const std::string& native)
{
    // The key is the folder resolved by realpath plus the file name, so './a.ini' and its absolute
    // path share one mutex. The file itself need not exist; when the folder cannot be resolved,
    // the path is used as given.
    std::string key = native;
    const std::size_t slash = native.rfind('/');
    // slash == 0 keeps "/" as the folder of '/a.ini'.
    const std::string folder = slash == std::string::npos ? "." : native.substr(0, slash == 0 ? 1 : slash);
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        key = std::string(real) + "/" + native.substr(slash == std::string::npos ? 0 : slash + 1);
        std::free(real);
    }
    static std::mutex mapLock;
    // The map is never deleted, so the locks stay usable while static objects are destroyed.
    static auto* locks = new std::map<std::string, std::unique_ptr<std::mutex>>();
    std::lock_guard<std::mutex> guard(mapLock);
    auto& slot = (*locks)[key];
    if (!slot) slot = std::make_unique<std::mutex>();
    return *slot;
}

DWORD CopyValue(std::u16string_view text, LPWSTR out, DWORD size)
{
    // Returns the units copied without the terminator: "hello" into size 4 gives "hel" and 3.
    if (!out || size == 0) return 0;
    std::size_t n = std::min<std::size_t>(text.size(), size - 1);
    // Never leave half of a surrogate pair at the end.
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    text.copy(out, n);
    out[n] = 0;
    return static_cast<DWORD>(n);
}

DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR out, DWORD size)
{
    if (!out || size == 0) return 0;
    if (size == 1) {
        out[0] = 0;
        return 0;
    }
    std::u16string list;
    for (const auto& n : names) {
        list += n;
        list.push_back(0);
    }
    // The names 'a' and 'bc' form a\0bc\0 (5 units), which needs size 6 for the final null; 5 is
    // returned.
    if (list.size() + 1 <= size) {
        list.copy(out, list.size());
        out[list.size()] = 0;
        // An empty list still ends in two nulls; size is at least 2 here because size 1 returned
        // earlier.
        if (list.empty()) out[1] = 0;
        return static_cast<DWORD>(list.size());
    }
    // The list is cut to size-2 units and the rest is filled with nulls. With size 5 and a\0bc\0,
    // out holds a\0b and two nulls, and 3 is returned.
    std::size_t n = size - 2;
    if (n > 0 && list[n - 1] >= 0xD800 && list[n - 1] <= 0xDBFF) --n;
    list.copy(out, n);
    for (std::size_t i = n; i < size; ++i) out[i] = 0;
    return size - 2;
}

std::u16string DefaultText(LPCWSTR defaultValue)
{
    std::u16string_view d = defaultValue ? std::u16string_view(defaultValue) : std::u16string_view();
    while (!d.empty() && (d.back() == u' ' || d.back() == u'\t')) d.remove_suffix(1);
    return std::u16string(d);
}

bool ValidSectionName(std::u16string_view name)
{
    // A ']' would end the header early, and a line break would start a new line.
    return !name.empty() && !HasLineBreak(name) && name.find(u']') == std::u16string_view::npos;
}

bool ValidKeyName(std::u16string_view name)
{
    // An '=' would split the key, and a leading '[' or ';' would read back as a header or a
    // comment.
    return !name.empty() && !HasLineBreak(name) && name.find(u'=') == std::u16string_view::npos &&
           name.front() != u'[' && name.front() != u';';
}

}  // namespace

namespace platform {

struct ProfileText::Lines {
    Document doc;
};

ProfileText::ProfileText() : m_lines(std::make_unique<Lines>())
{
    // An empty text writes in the ANSI code page, which is how a file without a byte-order mark is
    // read.
    m_lines->doc.codePage = GetAnsiCodePage();
}

ProfileText::ProfileText(std::string_view bytes) : ProfileText()
{
    try {
        // If Parse fails, the text is left empty rather than partly parsed.
        m_lines->doc.Parse(bytes);
    } catch (...) {
        m_lines->doc = Document();
        m_lines->doc.codePage = GetAnsiCodePage();
    }
}

ProfileText::~ProfileText() = default;

ProfileText::ProfileText(const ProfileText& other)
    : m_lines(std::make_unique<Lines>(*other.m_lines)), m_changed(other.m_changed), m_damaged(other.m_damaged)
{
}

ProfileText& ProfileText::operator=(const ProfileText& other)
{
    if (this != &other) {
        *m_lines = *other.m_lines;
        m_changed = other.m_changed;
        m_damaged = other.m_damaged;
    }
    return *this;
}

bool ProfileText::Load(LPCWSTR file)
{
    *this = ProfileText();
    // A missing or empty file name gives an empty text and counts as success.
    if (!file || !*file) return true;
    try {
        std::string bytes;
        const ReadResult read = ReadFileBytes(NativePath(file), bytes);
        if (read == ReadResult::Ok) m_lines->doc.Parse(bytes);
        // Only Ok parses, and every result but Failed counts as success, so other results leave an
        // empty text that a later write can fill.
        return read != ReadResult::Failed;
    } catch (...) {
        *this = ProfileText();
        return false;
    }
}

std::string ProfileText::Bytes() const { return m_lines->doc.Serialize(); }

DWORD ProfileText::GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD size) const
{
    try {
        const Document& doc = m_lines->doc;
        // A null section lists all section names, and a null key lists the section's keys, each as
        // a double-null list.
        if (!section) return CopyList(doc.SectionNames(), out, size);
        const std::u16string_view sectionName = TrimBlanks(section);
        if (!key) return CopyList(doc.KeyNames(sectionName), out, size);
        const Line* entry = doc.FindEntry(sectionName, TrimBlanks(key));
        // A missing key gives the trimmed default.
        return CopyValue(entry ? std::u16string(entry->value) : DefaultText(defaultValue), out, size);
    } catch (...) {
        return CopyValue(u"", out, size);
    }
}

UINT ProfileText::GetInt(LPCWSTR section, LPCWSTR key, INT defaultValue) const
{
    if (!section || !key) return static_cast<UINT>(defaultValue);
    const Line* entry = m_lines->doc.FindEntry(TrimBlanks(section), TrimBlanks(key));
    // A key present with an empty value gives the default, not 0.
    if (!entry || entry->value.empty()) return static_cast<UINT>(defaultValue);
    return static_cast<UINT>(WideToLong(entry->value.c_str()));
}

CString ProfileText::ReadString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue) const
{
    try {
        if (!section || !key) return CString(DefaultText(defaultValue));
        const Line* entry = m_lines->doc.FindEntry(TrimBlanks(section), TrimBlanks(key));
        return CString(entry ? entry->value : DefaultText(defaultValue));
    } catch (...) {
        return CString();
    }
}

int ProfileText::ReadInt(LPCWSTR section, LPCWSTR key, int defaultValue) const
{
    // The cast through UINT and back returns a default of -1 as -1.
    return static_cast<int>(GetInt(section, key, defaultValue));
}

std::vector<CString> ProfileText::SectionNames() const
{
    std::vector<CString> result;
    try {
        for (auto& n : m_lines->doc.SectionNames()) result.emplace_back(std::move(n));
    } catch (...) {
        result.clear();
    }
    return result;
}

std::vector<CString> ProfileText::Keys(LPCWSTR section) const
{
    std::vector<CString> result;
    if (!section) return result;
    try {
        for (auto& n : m_lines->doc.KeyNames(TrimBlanks(section))) result.emplace_back(std::move(n));
    } catch (...) {
        result.clear();
    }
    return result;
}

std::vector<std::pair<CString, CString>> ProfileText::Entries(LPCWSTR section) const
{
    std::vector<std::pair<CString, CString>> result;
    if (!section) return result;
    try {
        // Each key appears once, with the value of its first line.
        for (const Line* entry : m_lines->doc.Entries(TrimBlanks(section))) result.emplace_back(entry->name, entry->value);
    } catch (...) {
        result.clear();
    }
    return result;
}

bool ProfileText::Write(LPCWSTR section, LPCWSTR key, LPCWSTR value)
{
    // A null key deletes the section, a null value deletes the key, and otherwise the key is set.
    // Names are trimmed first, as reads trim them.
    if (!section) return false;
    const std::u16string_view sectionName = TrimBlanks(section);
    const std::u16string_view keyName = key ? TrimBlanks(key) : std::u16string_view();
    if (!ValidSectionName(sectionName)) return false;
    if (key && !ValidKeyName(keyName)) return false;
    // A line break in the value would split it across two lines.
    if (key && value && HasLineBreak(value)) return false;
    Document& doc = m_lines->doc;
    try {
        // A name or value the file's code page cannot hold would be written
        // as another one (a section "[?]" beside the one asked for) and not
        // read back: refused, as the other names that could not be.
        const auto holds = [&](std::u16string_view text) {
            bool lossy = false;
            const std::string encoded = FromWide(text, doc.codePage, &lossy);
            return !lossy && ToWide(encoded, doc.codePage) == text;
        };
        if (!holds(sectionName) || (key && !holds(keyName)) || (key && value && !holds(value))) return false;
        bool changed = false;
        if (!key) {
            changed = doc.DeleteSection(sectionName);
        } else if (!value) {
            changed = doc.DeleteEntry(sectionName, keyName);
        } else {
            changed = doc.SetEntry(sectionName, keyName, value);
        }
        // m_changed stays set once any write has changed the text, so a later write with no effect
        // does not clear it.
        m_changed = m_changed || changed;
        // True even when nothing changed, so deleting a missing key succeeds.
        return true;
    } catch (...) {
        // Short of memory half-way: the text may hold half a change, and is
        // never written back.
        m_damaged = true;
        return false;
    }
}

bool ProfileText::WriteInt(LPCWSTR section, LPCWSTR key, int value)
{
    const std::u16string text = ToWide(std::to_string(value), CP_UTF8);
    return Write(section, key, text.c_str());
}

bool UpdatePrivateProfile(LPCWSTR file, const std::function<bool(ProfileText&)>& change)
{
    if (!file || !*file) return false;
    try {
        // The mutex is held across read, change and write, so two threads of this process cannot
        // interleave. A std::mutex does not exclude other processes.
        std::lock_guard<std::mutex> guard(WriterLock(NativePath(file)));
        ProfileText text;
        // An existing file that cannot be read must not be replaced by one
        // that holds only the new keys.
        if (!text.Load(file)) return false;
        // The callback's result becomes the call's answer; a failed write-back makes the whole
        // call fail.
        const bool taken = change(text);
        if (text.m_damaged) return false;
        // With nothing changed, the file is not rewritten and keeps its bytes.
        if (!text.Changed()) return taken;
        return CFile::WriteAll(file, text.Bytes()) && taken;
    } catch (...) {
        return false;
    }
}

}  // namespace platform

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out, DWORD size,
                               LPCWSTR file)
{
    platform::ProfileText text;
    // Load's result is not checked: an unreadable file reads as empty, so defaults come back.
    text.Load(file);
    return text.GetString(section, key, defaultValue, out, size);
}

UINT GetPrivateProfileIntW(LPCWSTR section, LPCWSTR key, INT defaultValue, LPCWSTR file)
{
    // A null name returns the default before the file is read.
    if (!section || !key) return static_cast<UINT>(defaultValue);
    platform::ProfileText text;
    text.Load(file);
    return text.GetInt(section, key, defaultValue);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR file)
{
    // All null asks to flush a cache; there is none.
    if (!section) return (!key && !value) ? TRUE : FALSE;
    // The result is Write's, unless writing the file back fails.
    return platform::UpdatePrivateProfile(file, [&](platform::ProfileText& text) { return text.Write(section, key, value); })
               ? TRUE
               : FALSE;
}

namespace platform {

CString ReadPrivateProfileString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPCWSTR file)
{
    // A null name returns the trimmed default without reading the file.
    if (!section || !key) return CString(DefaultText(defaultValue));
    ProfileText text;
    text.Load(file);
    return text.ReadString(section, key, defaultValue);
}

int ReadPrivateProfileInt(LPCWSTR section, LPCWSTR key, int defaultValue, LPCWSTR file)
{
    // Goes through the Windows-shaped reader and casts back, so negative values survive.
    return static_cast<int>(GetPrivateProfileIntW(section, key, defaultValue, file));
}

std::vector<CString> PrivateProfileSectionNames(LPCWSTR file)
{
    ProfileText text;
    text.Load(file);
    return text.SectionNames();
}

std::vector<CString> PrivateProfileKeys(LPCWSTR section, LPCWSTR file)
{
    if (!section) return {};
    ProfileText text;
    text.Load(file);
    return text.Keys(section);
}

bool WritePrivateProfileInt(LPCWSTR section, LPCWSTR key, int value, LPCWSTR file)
{
    // The value is written as decimal text, such as "-42".
    const std::u16string text = platform::ToWide(std::to_string(value), CP_UTF8);
    return WritePrivateProfileStringW(section, key, text.c_str(), file) != FALSE;
}

}  // namespace platform

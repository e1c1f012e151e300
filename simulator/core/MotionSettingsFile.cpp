/*
 * Saves and loads the motion list as a profile file. One section holds the program version; the
 * data section holds MotionType and one "start,end,dwell" value per row under MotionData1,
 * MotionData2 and so on. Saving copies the existing file to a scratch file beside it, writes the
 * keys into the copy through the profile API, and only then writes the result over the target, so
 * the file's other sections are kept. Reading checks each row and stops at the first empty or
 * invalid one. LoadMotionSettings replays the entries through the list's edit and commit calls, so
 * loaded cells are normalised like typed ones.
 */
#include "simulator/core/MotionSettingsFile.h"

#include "platform/core/File.h"
#include "platform/core/Paths.h"
#include "platform/core/Profile.h"
#include "platform/core/VersionInfo.h"

#include <string>

namespace {

bool IsDigit(char16_t ch) { return ch >= u'0' && ch <= u'9'; }

// MotionDataKey(3) gives "MotionData3".
CString MotionDataKey(int row)
{
    CString key;
    key.Format(u"MotionData%d", row);
    return key;
}

// A copy of the target beside it that is removed whatever happens; named
// as every temporary file is, so that one a killed process left is removed
// by a later save into the folder.
class ScratchCopy {
public:
    explicit ScratchCopy(const CString& target)
        : m_path(CString::FromUtf8(platform::TemporaryPathBeside(platform::NativePath(target))))
    {
    }
    ~ScratchCopy() { platform::DeleteFilePath(m_path); }
    ScratchCopy(const ScratchCopy&) = delete;
    ScratchCopy& operator=(const ScratchCopy&) = delete;

    const CString& Path() const { return m_path; }

private:
    CString m_path;
};

bool WriteKeys(const CString& file, const CString& appVersion, const MotionList& list)
{
    if (!WritePrivateProfileStringW(kMotionFileSection, u"AppVer", appVersion, file)) return false;
    // Keys of a longer list saved earlier must not survive.
    if (!WritePrivateProfileStringW(kMotionDataSection, nullptr, nullptr, file)) return false;
    if (!platform::WritePrivateProfileInt(kMotionDataSection, u"MotionType", static_cast<int>(list.Mode()), file))
        return false;
    // Rows stop at the first empty value. BuildMotionDataValue returns empty only for rows past
    // Count(), because a real row always holds its two commas.
    for (int row = 1; row <= kMaxMotions; ++row) {
        const CString value = BuildMotionDataValue(list, row);
        if (value.IsEmpty()) break;
        if (!WritePrivateProfileStringW(kMotionDataSection, MotionDataKey(row), value, file)) return false;
    }
    return true;
}

// Section names are compared without regard to case.
bool HasSection(const std::vector<CString>& sections, const char16_t* name)
{
    for (const CString& section : sections) {
        if (section.CompareNoCase(name) == 0) return true;
    }
    return false;
}

}  // namespace

// An optional sign as the first character, digits, and one '.' when decimals are allowed: "-12.5"
// passes only with decimalsAllowed, while "1.2.3", "1e3" and any text with blanks fail.
bool IsNumberText(std::u16string_view text, bool decimalsAllowed)
{
    if (text.empty()) return false;
    bool point = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (IsDigit(ch)) continue;
        if ((ch == u'+' || ch == u'-') && i == 0) continue;
        if (ch == u'.' && decimalsAllowed && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

// After trimming blanks, a point field is 'P' and at most three more characters forming a whole
// number in 1..255. "P12" passes, while "P0", "P256" and "P1234" fail. A plain number, decimals
// allowed, passes only when numberAllowed.
bool CheckPointField(const CString& text, bool numberAllowed)
{
    CString trimmed(text);
    trimmed.Trim(u" \t");
    if (!trimmed.IsEmpty() && trimmed[0] == u'P') {
        if (trimmed.GetLength() > 4) return false;
        const CString number = trimmed.Mid(1);
        if (!IsNumberText(number.view(), false)) return false;
        const long value = WideToLong(number.GetString());
        return value >= 1 && value <= 255;
    }
    return numberAllowed && IsNumberText(trimmed.view(), true);
}

bool ParseMotionData(int row, const CString& value, MotionMode mode, MotionEntry& entry)
{
    // The value needs more than three characters and two commas. The start and end are trimmed,
    // but the dwell is not, and the dwell must be a whole number.
    if (value.GetLength() <= 3) return false;
    const int first = value.Find(u',');
    if (first < 0) return false;
    const int second = value.Find(u',', first + 1);
    if (second < 0) return false;
    CString start = value.Left(first);
    CString end = value.Mid(first + 1, second - first - 1);
    const CString dwell = value.Mid(second + 1);
    start.Trim(u" \t");
    end.Trim(u" \t");
    // A plain number start is allowed only in individual mode or on row 1. Elsewhere the start
    // must name a point and is stored empty, because the list fills it from the previous end. The
    // end must always name a point. For example, "10.5,P3,100" on row 1 gives start "10.5", end
    // "P3" and dwell "100".
    const bool numberAllowed = mode == MotionMode::kIndividual || row == 1;
    const bool startOk = CheckPointField(start, numberAllowed);
    const bool endOk = CheckPointField(end, false);
    const bool dwellOk = IsNumberText(dwell.view(), false);
    if (!(startOk && endOk && dwellOk)) return false;
    entry.start = numberAllowed ? start : CString();
    entry.end = end;
    entry.dwell = dwell;
    return true;
}

CString BuildMotionDataValue(const MotionList& list, int row)
{
    // A row out of range gives empty text, which ends the loop in WriteKeys.
    if (row < 1 || row > list.Count()) return CString();
    const MotionRow& motion = list.Row(row);
    return motion.start + u"," + motion.end + u"," + motion.dwell;
}

CString GetAppProductVersion()
{
    platform::VersionRecord record;
    // Empty when the program's version record can't be read.
    if (!platform::ReadVersionRecord(platform::GetProgramPath(), record)) return CString();
    return record.Text(u"ProductVersion");
}

bool WriteMotionSettingsFile(const CString& path, const CString& appVersion, const MotionList& list)
{
    if (path.IsEmpty()) return false;
    std::string bytes;
    // An existing file that can't be read aborts before anything is written; a missing one starts
    // from no bytes.
    if (platform::FileExists(path) && !CFile::ReadAll(path, bytes)) return false;
    ScratchCopy scratch(path);
    if (!CFile::WriteAll(scratch.Path(), bytes)) return false;
    if (!WriteKeys(scratch.Path(), appVersion, list)) return false;
    std::string written;
    if (!CFile::ReadAll(scratch.Path(), written)) return false;
    // The target is overwritten only after every key reached the copy. ScratchCopy's destructor
    // removes the scratch path on each return.
    return CFile::WriteAll(path, written);
}

namespace {

// A continued motion starts where the one before ended, so its start cell is
// not its own. A file naming another start point there would be dropped
// without a word, and the motions run would not be the ones in the file: such
// a file is refused at that row instead.
bool ContinuesThePreviousEnd(int row, const CString& value, const MotionSettings& read)
{
    // Only continued rows after a parsed first row are checked. The text before the first comma,
    // trimmed, must equal the previous entry's end exactly: "P4,P7,0" after an end of "P4" passes,
    // while "P5,P7,0" is refused.
    if (read.mode != MotionMode::kContinuous || row < 2 || read.entries.empty()) return true;
    CString start = value.Left(value.Find(u','));
    start.Trim(u" \t");
    return start == read.entries.back().end;
}

}  // namespace

MotionFileStatus ReadMotionSettingsFile(const CString& path, MotionSettings& settings, int* invalidRow)
{
    std::string bytes;
    if (path.IsEmpty() || !platform::FileExists(path) || !CFile::ReadAll(path, bytes))
        return MotionFileStatus::kUnreadable;
    const std::vector<CString> sections = platform::PrivateProfileSectionNames(path);
    // A file is unreadable when it is missing, can't be read, or has neither of the two sections.
    if (!HasSection(sections, kMotionFileSection) && !HasSection(sections, kMotionDataSection))
        return MotionFileStatus::kUnreadable;

    MotionSettings read;
    const int type = platform::ReadPrivateProfileInt(kMotionDataSection, u"MotionType", 0, path);
    // An odd MotionType gives individual mode. Any even value gives continuous, including a
    // missing key, which reads as 0.
    read.mode = (type & 1) ? MotionMode::kIndividual : MotionMode::kContinuous;
    MotionFileStatus status = MotionFileStatus::kOk;
    for (int row = 1; row <= kMaxMotions; ++row) {
        const CString value = platform::ReadPrivateProfileString(kMotionDataSection, MotionDataKey(row), u"", path);
        if (value.IsEmpty()) break;
        MotionEntry entry;
        if (!ParseMotionData(row, value, read.mode, entry) || !ContinuesThePreviousEnd(row, value, read)) {
            // At an invalid row, reading stops and invalidRow, if given, gets the row number.
            if (invalidRow) *invalidRow = row;
            status = MotionFileStatus::kInvalidValue;
            break;
        }
        read.entries.push_back(entry);
    }
    // The rows read before an invalid one are still handed back, together with kInvalidValue.
    settings = std::move(read);
    return status;
}

void LoadMotionSettings(MotionList& list, const MotionSettings& settings, int decimals, char16_t decimalSeparator)
{
    // The list is emptied and set to the file's mode before rows are added, so SetMode here is not
    // refused by existing rows.
    list.Clear();
    list.SetMode(settings.mode);
    int row = 0;
    for (const MotionEntry& entry : settings.entries) {
        // Stops quietly if Add refuses, for example when a row is full or the previous row is
        // incomplete.
        if (list.Add() != MotionList::AddResult::kAdded) break;
        ++row;
        const struct {
            int column;
            const CString& text;
        } cells[] = {{kMotionStartColumn, entry.start}, {kMotionEndColumn, entry.end}, {kMotionDwellColumn, entry.dwell}};
        for (const auto& cell : cells) {
            // A continued row's start is locked and already holds the previous end, copied by Add.
            // Each end is set while its row is still the last, before the next Add locks it.
            if (cell.column == kMotionStartColumn && list.IsCellLocked(row, cell.column)) continue;
            // Each cell is committed at once, so starts and dwells are normalised with the given
            // decimals and separator.
            if (list.SetCellText(row, cell.column, cell.text))
                list.CommitCell(row, cell.column, decimals, decimalSeparator);
        }
    }
}

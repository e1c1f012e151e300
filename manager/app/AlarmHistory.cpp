/*
 * Reads the controller's alarm records through a query the caller supplies, writes them with a
 * header as the history text, and parses that text back into list rows. CollectAlarmRecords feeds
 * ReadAlarmHistoryText, which hands the records, the current time text and AlarmMessageText to
 * BuildAlarmHistoryText. ParseAlarmHistoryText and AlarmHistoryRow::Code read back the record
 * lines that format writes. Every text written into a field passes through OneLine first. The last
 * functions move the text between memory and a file.
 */
#include "manager/app/AlarmHistory.h"

#include "manager/app/StatusDisplay.h"
#include "manager/core/AlarmText.h"
#include "controller/NumberText.h"
#include "platform/core/File.h"
#include "resources/manager/resource_ids.h"

#include <algorithm>
#include <clocale>
#include <locale.h>

namespace {

// Fields of a record line hold no separator of the file's own.
CString OneLine(const CString& text)
{
    CString clean = text;
    // For example "A\tB" becomes "A B", so the text stays one field.
    clean.Replace(u'\t', u' ');
    clean.Replace(u'\r', u' ');
    clean.Replace(u'\n', u' ');
    return clean;
}

void AppendField(CString& line, const CString& field)
{
    // Every field ends with a TAB, including the last one. The parser stops after eleven fields,
    // so the empty rest after the final TAB is not read as a twelfth field.
    line += OneLine(field);
    line += u'\t';
}

CString Format(const char16_t* format, int value)
{
    CString text;
    text.Format(format, value);
    return text;
}

constexpr std::size_t kTimeTextLimit = 128;

}  // namespace

AlarmCollection CollectAlarmRecords(int maxCount, const std::function<AlarmQuery(int, AlarmRecord&)>& query)
{
    AlarmCollection collection;
    // Indices start at 1, and maxCount is inclusive. A maxCount of 0 or below makes no query and
    // gives an empty collection.
    for (int index = 1; index <= maxCount; ++index) {
        AlarmRecord record;
        const AlarmQuery result = query(index, record);
        // Only a time-out is flagged. The records read before it are kept, and any other failure
        // simply ends the list.
        if (result == AlarmQuery::TimedOut) {
            collection.timedOut = true;
            break;
        }
        // A code of 0 ends the list without being kept, and no later index is asked. With codes at
        // 1 and 2 and 0 at 3, three queries are made and two records kept.
        if (result != AlarmQuery::Ok || record.code == 0) break;
        collection.records.push_back(record);
    }
    return collection;
}

// Fifteen codes pass this test.
bool IsShownMessageCode(BYTE code) { return code >= 0x40 && code <= 0x4F && code != 0x41; }

CString FormatAlarmTimeText(const std::tm& localTime)
{
    CString format;
    format.LoadString(IDS_ALARM_TIME_FORMAT);
    const std::string pattern = format.ToUtf8();
    // A missing or empty format string gives an empty time text.
    if (pattern.empty()) return CString();
    // A private C locale is made for this one call and handed to strftime_l, so the process locale
    // is never switched. It is freed before the result is converted.
    const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (c == static_cast<locale_t>(nullptr)) return CString();
    char buffer[kTimeTextLimit];
    // strftime_l returns 0 when the text and its terminator do not fit in 128 chars. That 0
    // becomes an empty text.
    const std::size_t length = ::strftime_l(buffer, sizeof buffer, pattern.c_str(), &localTime, c);
    ::freelocale(c);
    return length == 0 ? CString() : CString::FromUtf8(std::string_view(buffer, length));
}

CString CurrentAlarmTimeText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // If localtime_r fails, the time text is empty and the history still starts with a bare "//"
    // line.
    if (::localtime_r(&now, &local) == nullptr) return CString();
    return FormatAlarmTimeText(local);
}

CString AlarmMessageText(BYTE code)
{
    AlarmTextRecord texts;
    if (LoadAlarmText(code, texts) != kAlarmFound) return CString();
    return texts.shortText;
}

CString BuildAlarmHistoryText(const CString& timeText, const ControllerData& header,
                              const std::vector<AlarmRecord>& records, int positionDecimals,
                              const std::function<CString(BYTE)>& messageOf)
{
    // Header lines start with "//", which ParseAlarmHistoryText skips, so only record lines become
    // rows.
    CString text = u"//" + OneLine(timeText) + u"\n";
    const std::pair<const char16_t*, const CString*> lines[] = {{u"CONT", &header.controller},
                                                                {u"ROBOT", &header.robot},
                                                                {u"IF", &header.interfaceText},
                                                                {u"VER", &header.version},
                                                                {u"DBVER", &header.dbVersion}};
    for (const auto& [key, value] : lines) text += u"//" + CString(key) + u"=" + OneLine(*value) + u"\n";
    for (const AlarmRecord& r : records) {
        CString line;
        // "%2X" pads to two upper-case digits with a leading blank, e.g. 0x5 gives " 5". Code()
        // trims the blank before reading the value back.
        AppendField(line, Format(u"%2X", r.code));
        AppendField(line, messageOf ? messageOf(r.code) : CString());
        AppendField(line, FormatDuration(static_cast<unsigned>(r.time)));
        AppendField(line, FormatFixedDecimals(r.position, positionDecimals));
        AppendField(line, FormatFixedDecimals(r.speed, 2));
        AppendField(line, StatusCodeText(r.state));
        AppendField(line, Format(u"%d", r.nValue));
        AppendField(line, Format(u"%d", r.cValue));
        AppendField(line, FormatFixedDecimals(r.vValue, 1));
        // Inputs and outputs are written as four lower-case hex digits, e.g. 0x1A gives "001a".
        AppendField(line, Format(u"%04x", r.inputs));
        AppendField(line, Format(u"%04x", r.outputs));
        text += line + u"\n";
    }
    return text;
}

AlarmHistoryRead ReadAlarmHistoryText(const ControllerData& data,
                                      const std::function<AlarmQuery(int, AlarmRecord&)>& queryRecord)
{
    AlarmHistoryRead read;
    const AlarmCollection collection = CollectAlarmRecords(kAlarmHistoryMaxRecords, queryRecord);
    // The count is set before the time-out check, so the caller learns how many records arrived
    // even when no text is built.
    read.recordCount = static_cast<int>(collection.records.size());
    if (collection.timedOut) {
        read.timedOut = true;
        return read;
    }
    const RobotParameterSet* values = data.FirstParamSet();
    // Without a parameter set, positions are written with 0 decimals.
    const int decimals = values ? PositionDecimals(*values) : 0;
    read.text = BuildAlarmHistoryText(CurrentAlarmTimeText(), data, collection.records, decimals, AlarmMessageText);
    return read;
}

int AlarmHistoryRow::Code() const
{
    // The first field is trimmed, then read as one or two hex digits of either case. " 4A" gives
    // 74, while "", "4G" or "100" give -1.
    CString code = fields[0];
    code.Trim();
    if (code.IsEmpty() || code.GetLength() > 2) return -1;
    int value = 0;
    for (const char16_t c : code.view()) {
        int digit = -1;
        if (c >= u'0' && c <= u'9') digit = c - u'0';
        else if (c >= u'A' && c <= u'F') digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f') digit = c - u'a' + 10;
        if (digit < 0) return -1;
        value = value * 16 + digit;
    }
    return value;
}

std::vector<AlarmHistoryRow> ParseAlarmHistoryText(const CString& text)
{
    std::vector<AlarmHistoryRow> rows;
    const std::u16string_view all = text.view();
    std::size_t start = 0;
    // A text ending in "\n" ends the loop there, so no empty trailing line is produced.
    while (start < all.size()) {
        std::size_t end = all.find(u'\n', start);
        if (end == std::u16string_view::npos) end = all.size();
        std::u16string_view line = all.substr(start, end - start);
        start = end + 1;
        // Dropping a CR before the LF lets a text with CR LF ends parse the same as one with LF
        // ends.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        if (line.empty() || line.substr(0, 2) == u"//") continue;
        AlarmHistoryRow row;
        std::size_t from = 0;
        // A short line stops once from passes its end, leaving the later fields empty. "41\tText"
        // fills fields 0 and 1 only.
        for (int field = 0; field < kAlarmHistoryFields && from <= line.size(); ++field) {
            std::size_t tab = line.find(u'\t', from);
            if (tab == std::u16string_view::npos) tab = line.size();
            row.fields[static_cast<std::size_t>(field)] = CString(line.substr(from, tab - from));
            from = tab + 1;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// The match can be anywhere in the text, so a CONT value that merely begins with KX-LB also hides
// the column.
bool HidesNValueColumn(const CString& text) { return text.Find(u"CONT=KX-LB") >= 0; }

bool SaveAlarmHistoryFile(const CString& path, const CString& text)
{
    CStdioFile file;
    if (!file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::typeText | CFile::modeAtomic)) return false;
    file.WriteString(text);
    // After a failed write, Abort is called instead of Close, so under the atomic mode the target
    // file is not replaced.
    if (file.Failed()) {
        file.Abort();
        return false;
    }
    return file.Close() != FALSE;
}

bool LoadAlarmHistoryFile(const CString& path, CString& text, FileFault* fault)
{
    // The text is emptied first, so a failed read leaves it empty.
    text.Empty();
    std::vector<CString> lines;
    if (!platform::ReadTextLines(path, lines, CP_ACP, kAlarmHistoryLineLimit, fault)) return false;
    // Each line gets "\n" again, whatever line end the file used.
    for (const CString& line : lines) text += line + u"\n";
    return true;
}

CString AlarmFileNameFromTitle(const CString& title)
{
    CString name = title;
    // For example "Robot*: 1" becomes "Robot= 1".
    name.Remove(u'*');
    name.Replace(u':', u'=');
    return name;
}

/*
 * Builds and reads an alarm text table, a flat byte string of fixed-size records. Each record has
 * a one-byte code at offset 0 and three zero-terminated text fields at fixed offsets.
 * BuildAlarmTable turns a line-based source of "code|short|long1|long2" records into such a table,
 * encoding the texts in a code page and rejecting malformed, duplicate or overlong records.
 * FindAlarmText scans a table for a code and decodes its fields. LoadAlarmText does the same on
 * the table held in an "ALM" resource and falls back to a string resource for an unknown code.
 */
#include "manager/core/AlarmText.h"

#include "controller/NumberText.h"
#include "platform/core/CodePage.h"
#include "platform/core/ResourceModule.h"

namespace {

// A text field ends at its first zero byte or at the field's end, never beyond.
CString FieldText(std::string_view record, std::size_t offset, std::size_t size)
{
    // substr stops at the record's end if the field would run past it.
    std::string_view field = record.substr(offset, size);
    const std::size_t nul = field.find('\0');
    if (nul != std::string_view::npos) field = field.substr(0, nul);
    return CString(platform::ToWide(field, CP_ACP));
}

// Puts one text into its zero-terminated field; false when it does not fit.
bool PutField(std::string& record, std::size_t offset, std::size_t size, std::u16string_view text, UINT codePage,
              const char* what, int lineNumber, CString& error)
{
    bool lost = false;
    // lost is set when some character has no form in the code page.
    const std::string bytes = platform::FromWide(text, codePage, &lost);
    if (lost) {
        error.Format(u"line %d: the %hs has a character that code page %u cannot hold", lineNumber, what, codePage);
        return false;
    }
    // ">=" keeps one byte for the terminating zero: a field of size 16 holds at most 15 text
    // bytes.
    if (bytes.size() >= size) {
        error.Format(u"line %d: the %hs takes %d bytes, at most %d fit", lineNumber, what, static_cast<int>(bytes.size()),
                     static_cast<int>(size - 1));
        return false;
    }
    // Replacing bytes.size() bytes with as many bytes overwrites in place; the rest of the field
    // keeps the zeros the record was made with.
    record.replace(offset, bytes.size(), bytes);
    return true;
}

}  // namespace

bool BuildAlarmTable(std::u16string_view source, UINT codePage, std::string& table, CString& error)
{
    std::string out;
    // One flag for each possible code byte catches duplicates.
    bool seen[256] = {};
    int lineNumber = 0;
    std::size_t start = 0;
    while (start < source.size()) {
        std::size_t end = source.find(u'\n', start);
        if (end == std::u16string_view::npos) end = source.size();
        std::u16string_view line = source.substr(start, end - start);
        // After the last line start passes the source's end, which ends the loop.
        start = end + 1;
        ++lineNumber;
        // Strips the CR of a CRLF line end.
        if (!line.empty() && line.back() == u'\r') line.remove_suffix(1);
        // Blank lines and lines starting with '#' are skipped, but they still count in the line
        // numbers used in errors.
        if (line.empty() || line.front() == u'#') continue;

        std::u16string_view fields[4];
        std::size_t count = 0;
        std::size_t from = 0;
        // When no bar is left, the rest of the line is the last field, and from is set past the
        // line's end to mark that the line was used up.
        for (; count < 4; ++count) {
            const std::size_t bar = line.find(u'|', from);
            fields[count] = line.substr(from, bar == std::u16string_view::npos ? bar : bar - from);
            if (bar == std::u16string_view::npos) {
                ++count;
                from = line.size() + 1;
                break;
            }
            from = bar + 1;
        }
        // "41|a|b|c" passes. "41|a|b" gives count 3. "41|a|b|c|d" and "41|a|b|c|" stop after four
        // fields with from still inside the line, meaning there is a fifth.
        if (count != 4 || from <= line.size()) {
            error.Format(u"line %d: a record needs exactly four fields separated by |", lineNumber);
            return false;
        }
        // A negative result from ParseHexByte counts as failure, and the size check demands
        // exactly two digits.
        const int code = ParseHexByte(fields[0]);
        if (fields[0].size() != 2 || code < 0) {
            error.Format(u"line %d: the code must be two hexadecimal digits", lineNumber);
            return false;
        }
        if (seen[code]) {
            error.Format(u"line %d: code %02X appears twice", lineNumber, code);
            return false;
        }
        seen[code] = true;
        // Each record starts as all zero bytes, so every field is zero-terminated and padded.
        std::string record(kAlarmRecordSize, '\0');
        record[0] = static_cast<char>(code);
        if (!PutField(record, kAlarmShortTextOffset, kAlarmShortTextSize, fields[1], codePage, "short text", lineNumber,
                      error) ||
            !PutField(record, kAlarmLongText1Offset, kAlarmLongTextSize, fields[2], codePage, "first long text",
                      lineNumber, error) ||
            !PutField(record, kAlarmLongText2Offset, kAlarmLongTextSize, fields[3], codePage, "second long text",
                      lineNumber, error))
            return false;
        out += record;
    }
    // The caller's table is replaced only on success; after an error it is untouched and error
    // holds the message. An empty source gives an empty table and true.
    table = std::move(out);
    return true;
}

int FindAlarmText(std::string_view table, int code, AlarmTextRecord& out)
{
    // Only the low byte of code is compared: 0x141 looks for 0x41.
    const auto wanted = static_cast<unsigned char>(code & 0xFF);
    // A trailing partial record is never read, and the first record with the code wins.
    for (std::size_t at = 0; at + kAlarmRecordSize <= table.size(); at += kAlarmRecordSize) {
        const std::string_view record = table.substr(at, kAlarmRecordSize);
        if (static_cast<unsigned char>(record[0]) != wanted) continue;
        out.code = wanted;
        out.shortText = FieldText(record, kAlarmShortTextOffset, kAlarmShortTextSize);
        out.longText1 = FieldText(record, kAlarmLongText1Offset, kAlarmLongTextSize);
        out.longText2 = FieldText(record, kAlarmLongText2Offset, kAlarmLongTextSize);
        return kAlarmFound;
    }
    return kAlarmNotFound;
}

int LoadAlarmText(int code, AlarmTextRecord& out)
{
    const auto table = platform::FindResourceBytes(u"ALM", kAlarmTableResource);
    // With no table, out is left as it was.
    if (!table) return kAlarmTableMissing;
    const int result = FindAlarmText(*table, code, out);
    // For an unknown code only shortText is set, to the unknown-alarm string; the other fields of
    // out keep what they held.
    if (result == kAlarmNotFound) out.shortText.LoadString(kUnknownAlarmStringId);
    return result;
}

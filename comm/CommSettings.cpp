/*
 * Loads and saves one link's settings through a profile text with the sections General, Serial and
 * TCPIP. Serial choices are stored as texts and turned into indices through the choice tables, so
 * a text that no table holds becomes that table's fallback. Numbers are checked against a range,
 * and a value outside it takes the key's default. CopyCommSettings moves only the settings fields
 * from one record to another.
 */
#include "comm/CommSettings.h"

#include "platform/core/Profile.h"

#include <limits>

namespace comm {

namespace {

// Eleven texts in index order; kBaudRateChoices names index 7, "38400", as its fallback.
const char16_t* const kBaudRateTexts[] = {u"300",   u"600",   u"1200",  u"2400",   u"4800",  u"9600",
                                          u"19200", u"38400", u"57600", u"115200", u"230400"};
const char16_t* const kDataBitTexts[] = {u"7", u"8"};
const char16_t* const kParityTexts[] = {u"odd", u"even", u"none"};
const char16_t* const kStopBitTexts[] = {u"1", u"2"};
const char16_t* const kFlowControlTexts[] = {u"x", u"hard", u"none"};

// Values are read through a buffer of this many characters, as the file has
// always been read; longer values are cut.
constexpr DWORD kValueChars = 260;

constexpr const char16_t* kGeneral = u"General";
constexpr const char16_t* kSerial = u"Serial";
constexpr const char16_t* kTcpIp = u"TCPIP";

CString ReadText(const char16_t* section, const char16_t* key, const char16_t* defaultValue,
                 const platform::ProfileText& file)
{
    char16_t buffer[kValueChars] = {};
    file.GetString(section, key, defaultValue, buffer, kValueChars);
    return CString(buffer);
}

// The file's number when it fits [low, high], else the key's default: a
// value cut down to its low bits would silently name another port or address.
long long ReadNumber(const char16_t* section, const char16_t* key, long long defaultValue, long long low,
                     long long high, const platform::ProfileText& file)
{
    // An empty default here makes a missing key and an empty value alike return defaultValue.
    // Example: IPAddress1 = 300 is above 255, so it reads as 192.
    const CString text = ReadText(section, key, u"", file);
    if (text.IsEmpty()) return defaultValue;
    const long long value = WideToInt64(text.GetString());
    return value < low || value > high ? defaultValue : value;
}

int ReadChoice(const char16_t* key, const char16_t* defaultText, const ChoiceTable& table,
               const platform::ProfileText& file)
{
    // A text that is not in the table gives its fallback. Example: BaudRate = 14400 reads as index
    // 7 and is later written back as "38400".
    return ChoiceIndex(table, ReadText(kSerial, key, defaultText, file));
}

WORD ReadLineEnd(const char16_t* key, const platform::ProfileText& file)
{
    // Only "CRLF", in any case, gives CR_LF; a missing key or any other text gives CR_ONLY.
    return ReadText(kSerial, key, u"", file).CompareNoCase(u"CRLF") == 0 ? CR_LF : CR_ONLY;
}

bool WriteNumber(const char16_t* section, const char16_t* key, long long value, platform::ProfileText& file)
{
    CString text;
    text.Format(u"%I64d", value);
    return file.Write(section, key, text.GetString());
}

}  // namespace

// Each count must match its text array, because ChoiceIndex and ChoiceText index texts only below
// count.
const ChoiceTable kBaudRateChoices{kBaudRateTexts, 11, 7};
const ChoiceTable kDataBitChoices{kDataBitTexts, 2, 1};
const ChoiceTable kParityChoices{kParityTexts, 3, 0};
const ChoiceTable kStopBitChoices{kStopBitTexts, 2, 0};
const ChoiceTable kFlowControlChoices{kFlowControlTexts, 3, 2};

int ChoiceIndex(const ChoiceTable& table, const CString& text)
{
    for (int i = 0; i < table.count; ++i) {
        if (text.CompareNoCase(table.texts[i]) == 0) return i;
    }
    return table.fallback;
}

const char16_t* ChoiceText(const ChoiceTable& table, int index)
{
    // A negative or too large index writes the fallback's text. Example: nBaudRate 20 gives
    // "38400".
    return table.texts[index >= 0 && index < table.count ? index : table.fallback];
}

void CopyCommSettings(const commsettag& from, commsettag& to)
{
    // A copy onto itself does nothing.
    if (&from == &to) return;
    // Goes through the atomic accessors, because worker threads may read to's port type while it
    // changes.
    StorePortType(to, LoadPortType(from));
    to.nDefPortType = from.nDefPortType;
    to.wTCPPort = from.wTCPPort;
    for (int i = 0; i < 4; ++i) to.byIPAddress[i] = from.byIPAddress[i];
    to.strHostName = from.strHostName;
    to.nComPort = from.nComPort;
    to.nBaudRate = from.nBaudRate;
    to.nDataBit = from.nDataBit;
    to.nParityBit = from.nParityBit;
    to.nStopBit = from.nStopBit;
    to.nFlowControl = from.nFlowControl;
    to.wMaxComPort = from.wMaxComPort;
    to.wCRReceive = from.wCRReceive;
    to.wCRSend = from.wCRSend;
    to.wDelayPerChar = from.wDelayPerChar;
    to.wDelayPerLine = from.wDelayPerLine;
}

void ReadCommSettings(const CString& file, commsettag& record)
{
    platform::ProfileText text;
    // After Load the text is parsed as usual, so keys it lacks take their defaults.
    text.Load(file.GetString());
    ReadCommSettings(text, record);
}

void ReadCommSettings(const platform::ProfileText& file, commsettag& r)
{
    constexpr long long kWordMax = std::numeric_limits<WORD>::max();
    // Anything outside PORT_NONE..PORT_OFFLINE, such as 7, falls back to 0.
    r.nDefPortType = static_cast<std::int32_t>(ReadNumber(kGeneral, u"DefaultPort", 0, PORT_NONE, PORT_OFFLINE, file));
    r.nBaudRate = ReadChoice(u"BaudRate", u"38400", kBaudRateChoices, file);
    r.nDataBit = ReadChoice(u"DataBit", u"8", kDataBitChoices, file);
    r.nParityBit = ReadChoice(u"ParityBit", u"odd", kParityChoices, file);
    r.nStopBit = ReadChoice(u"StopBit", u"1", kStopBitChoices, file);
    r.nFlowControl = ReadChoice(u"FlowControl", u"none", kFlowControlChoices, file);
    r.wMaxComPort = static_cast<WORD>(ReadNumber(kSerial, u"MaxComPort", 20, 1, kWordMax, file));
    // A port below 1 or above 65535 falls back to port 1.
    r.nComPort = static_cast<std::int32_t>(ReadNumber(kSerial, u"PrevComPort", 1, 1, kWordMax, file));
    // The queue sizes are kept in the file for older versions; the driver's own are used.
    r.wCRReceive = ReadLineEnd(u"CRReceive", file);
    r.wCRSend = ReadLineEnd(u"CRSend", file);
    r.wDelayPerChar = static_cast<WORD>(ReadNumber(kSerial, u"DelayPerChar", 0, 0, kWordMax, file));
    r.wDelayPerLine = static_cast<WORD>(ReadNumber(kSerial, u"DelayPerLine", 5, 0, kWordMax, file));
    const char16_t* const ipKeys[4] = {u"IPAddress1", u"IPAddress2", u"IPAddress3", u"IPAddress4"};
    const int ipDefaults[4] = {192, 168, 0, 2};
    // Each octet is checked on its own, so one bad key only resets that byte to its part of
    // 192.168.0.2.
    for (int i = 0; i < 4; ++i) r.byIPAddress[i] = static_cast<BYTE>(ReadNumber(kTcpIp, ipKeys[i], ipDefaults[i], 0, 255, file));
    r.wTCPPort = static_cast<WORD>(ReadNumber(kTcpIp, u"PortNumber", 23, 0, kWordMax, file));
}

BOOL WriteCommSettings(const CString& file, const commsettag& record)
{
    // An empty path returns FALSE before any file is touched.
    if (file.IsEmpty()) return FALSE;
    // The lambda fills the profile text in memory, and its bool result becomes the BOOL returned
    // here.
    return platform::UpdatePrivateProfile(file.GetString(),
                                          [&](platform::ProfileText& text) { return WriteCommSettings(text, record); })
               ? TRUE
               : FALSE;
}

bool WriteCommSettings(platform::ProfileText& file, const commsettag& r)
{
    bool ok = WriteNumber(kGeneral, u"DefaultPort", r.nDefPortType, file);
    const auto writeChoice = [&](const char16_t* key, const ChoiceTable& table, int index) {
        // ok comes after &&, so each later write still runs after one has failed; the result is
        // false if any write failed.
        ok = file.Write(kSerial, key, ChoiceText(table, index)) && ok;
    };
    writeChoice(u"BaudRate", kBaudRateChoices, r.nBaudRate);
    writeChoice(u"DataBit", kDataBitChoices, r.nDataBit);
    writeChoice(u"ParityBit", kParityChoices, r.nParityBit);
    writeChoice(u"StopBit", kStopBitChoices, r.nStopBit);
    writeChoice(u"FlowControl", kFlowControlChoices, r.nFlowControl);
    ok = WriteNumber(kSerial, u"MaxComPort", r.wMaxComPort, file) && ok;
    ok = WriteNumber(kSerial, u"PrevComPort", r.nComPort, file) && ok;
    const char16_t* const ipKeys[4] = {u"IPAddress1", u"IPAddress2", u"IPAddress3", u"IPAddress4"};
    // The octets are written as plain numbers. The line-end and delay fields are left out of this
    // function.
    for (int i = 0; i < 4; ++i) ok = WriteNumber(kTcpIp, ipKeys[i], r.byIPAddress[i], file) && ok;
    ok = WriteNumber(kTcpIp, u"PortNumber", r.wTCPPort, file) && ok;
    return ok;
}

}  // namespace comm

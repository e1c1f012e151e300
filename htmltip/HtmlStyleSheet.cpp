/*
 * Keeps a style sheet's rules in two maps keyed by the lower-cased selector: one holds the
 * declarations as given, the other the same declarations lower-cased for applying. Parse rebuilds
 * both from a text and keeps that text; Set and Remove change single rules. Every change,
 * including a parse, advances the generation counter, so a user can tell whether results worked
 * out from the rules still match them.
 */
#include "htmltip/HtmlStyleSheet.h"

#include "htmltip/HtmlStyleParser.h"
#include "htmltip/MarkupScanner.h"

#include <algorithm>

namespace htmltip {

// The sheet always starts with text and rules: construction parses the default sheet.
HtmlStyleSheet::HtmlStyleSheet() { SetDefault(); }

CString HtmlStyleSheet::DefaultText()
{
    return CString(
        u"body {font-size: 10pt; color:black; font-family:Verdana}\r\n"
        u"p {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        u"h1 {font-size: 14pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        u"h2 {font-size: 13pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
        u"h3 {font-size: 12pt; color:#ff9900; font-family:Arial; font-weight:bold}\r\n"
        u"h4 {font-size: 10pt; color:black; font-family:Verdana; font-weight:bold}\r\n"
        u"h5 {font-size: 9pt; color:#ff9900; font-family:Verdana; font-weight:bold}\r\n"
        u"h6 {font-size: 65%; color:#626262; font-family:Verdana; font-weight:normal}\r\n"
        u"pre {font-size: 9pt; font-family:\"Courier\"; background-color:#fbedbb}\r\n"
        u"code {color:#990000; font-family:Arial}\r\n"
        u"a:link {text-decoration:none; color:blue}\r\n"
        u"a:hover {text-decoration:underline; color:blue}\r\n"
        u"sub {font-size:65%; vertical-align:bottom}\r\n"
        u"sup {font-size:65%; vertical-align:top}\r\n"
        u"big {font-size:125%}\r\n"
        u"small {font-size:75%}\r\n"
        u".cpp-comment {color:green; font-style:italic}\r\n");
}

void HtmlStyleSheet::SetDefault() { Parse(DefaultText()); }

void HtmlStyleSheet::Parse(const CString& text)
{
    // Both maps are emptied and the generation moves on even when the new text holds no rule, so
    // users see the change.
    m_rules.clear();
    m_lowerCase.clear();
    ++m_generation;
    // The text is stored first and scanned in place, so the selector and declaration views point
    // into m_text.
    m_text = text;
    const std::u16string_view source = m_text.view();
    MarkupScanner scanner(source);
    while (scanner.SkipToWordStart()) {
        // A selector is one word ending at a blank or "{", such as "a:link"; its declarations lie
        // between the next "{" and the following "}".
        const std::u16string_view selector = scanner.TakeUntilOneOf(u" \t\r\n{");
        if (scanner.AtEnd()) break;
        const std::size_t open = source.find(u'{', scanner.Position());
        // A missing brace ends the parse: the rules before it stay, and the unfinished one is
        // dropped.
        if (open == std::u16string_view::npos) break;
        const std::size_t close = source.find(u'}', open + 1);
        if (close == std::u16string_view::npos) break;
        const std::u16string_view declarations = source.substr(open + 1, close - open - 1);
        // An empty block makes no rule; a selector met twice keeps the later block, since Set
        // overwrites.
        if (!declarations.empty()) Set(selector, declarations);
        scanner.SetPosition(close + 1);
    }
}

std::optional<std::u16string> HtmlStyleSheet::Find(std::u16string_view selector) const
{
    // Looked up by lower-cased selector, as Set stores keys; the declarations come back as given.
    const auto found = m_rules.find(ToLowerText(selector));
    if (found == m_rules.end()) return std::nullopt;
    return found->second;
}

const std::u16string* HtmlStyleSheet::FindLowerCase(std::u16string_view selector) const
{
    // Selectors mostly come in lower case already: looked up as they are.
    const bool lower = std::all_of(selector.begin(), selector.end(), [](char16_t ch) { return ToLowerChar(ch) == ch; });
    // A selector already in lower case is looked up as the view itself through the transparent
    // comparator, without building a string.
    const auto found = lower ? m_lowerCase.find(selector) : m_lowerCase.find(ToLowerText(selector));
    return found == m_lowerCase.end() ? nullptr : &found->second;
}

void HtmlStyleSheet::Set(std::u16string_view selector, std::u16string_view declarations)
{
    const std::u16string key = ToLowerText(selector);
    // Both maps change under the same key, so they always hold the same selectors.
    m_rules[key] = std::u16string(declarations);
    m_lowerCase[key] = ToLowerText(declarations);
    ++m_generation;
}

void HtmlStyleSheet::Remove(std::u16string_view selector)
{
    const std::u16string key = ToLowerText(selector);
    // Removing an absent selector still counts as a change.
    m_rules.erase(key);
    m_lowerCase.erase(key);
    ++m_generation;
}

}  // namespace htmltip

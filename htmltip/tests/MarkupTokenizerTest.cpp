// Tokenizer, attribute reader, text preparation with entities, and the tag table.
#include "htmltip/MarkupScanner.h"
#include "htmltip/MarkupTokenizer.h"
#include "htmltip/MarkupVocabulary.h"
#include "htmltip/tests/FakeCanvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace htmltip;
using htmltip::test::ToNarrow;

namespace {

// Runs as "[text]", tags as "<name|parameters>".
std::string Tokens(std::u16string_view text)
{
    // Default reading of the tokenizer. The same token object is refilled by each call to Next
    // until it returns false.
    MarkupTokenizer tokenizer(text);
    MarkupToken token;
    std::string out;
    // A token can carry a run, a tag or both. The run is printed first, so an expected string such
    // as "[a]<b|>" fits either one token holding both or two tokens in that order.
    while (tokenizer.Next(token)) {
        // Empty runs print nothing, so a token that holds only a tag adds no "[]".
        if (!token.run.empty()) out += "[" + ToNarrow(token.run) + "]";
        // The bar is printed even when the parameters are empty, so "<b|>" means a tag with no
        // parameters.
        if (token.hasTag) out += "<" + ToNarrow(token.tagName) + "|" + ToNarrow(token.parameters) + ">";
    }
    return out;
}

// One tokenizer case: a label for the failure trace, the input text and the expected output in the
// format of Tokens.
struct TokenCase {
    const char* name;
    const char16_t* text;
    const char* tokens;
};

// Worked example: in "x<<<b>y" the first two less-thans make one literal "<", and the third opens
// tag b. The result is "[x<]<b|>[y]". A less-than that is never followed by a greater-than is
// dropped and the text around it stays one run, as in "a<b c" giving "[ab c]".
const TokenCase kTokenCases[] = {
        {"plain text", u"plain", "[plain]"},
        {"empty text", u"", ""},
        {"run, tag, run, closing tag", u"a<b>c</b>", "[a]<b|>[c]</b|>"},
        {"parameters after a blank", u"<font color=red>x", "<font|color=red>[x]"},
        {"parameters from the equals sign", u"<br=3>", "<br|=3>"},
        {"blanks before parameters dropped", u"<br  =3>", "<br|=3>"},
        {"blank after the name only", u"<b >x", "<b|>[x]"},
        {"escaped less-than", u"a<<b", "[a<b]"},
        {"less-than at the very end", u"a<", "[a<]"},
        {"less-than alone", u"<", "[<]"},
        {"less-than without greater-than is dropped", u"a<b c", "[ab c]"},
        {"empty tag shows the greater-than", u"a<>b", "[a>b]"},
        {"three less-thans: escape then tag", u"x<<<b>y", "[x<]<b|>[y]"},
        {"greater-than after a tag is text", u"<b>>", "<b|>[>]"},
        {"tag text runs to the first greater-than", u"<a href=\"x>y\">", "<a|href=\"x>[y\">]"},
        {"many less-thans without greater-than", u"a<b<c<d", "[abcd]"},
        {"less-thans before one greater-than", u"a<b<c>d", "[a]<b<c|>[d]"},
        {"stray less-than after a tag", u"<x>y<z", "<x|>[yz]"},
        {"tags after a stray less-than", u"a<b>c<d<e>f<g>h<", "[a]<b|>[c]<d<e|>[f]<g|>[h<]"},
};

TEST(MarkupTokenizer, CutsRunsAndTags)
{
    for (const TokenCase& c : kTokenCases) {
        // Labels any failure inside this iteration with the case name, because all cases share one
        // test.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Tokens(c.text), c.tokens);
    }
}

// Tags as "<name@start-end>"; with 'nothingElse', "!" where a token of the
// tag-names reading carries a run or parameters.
std::string Tags(std::u16string_view text, MarkupTokenizer::Reading reading, bool nothingElse)
{
    // Builds the tokenizer with the reading under test; Tokens above always uses the default
    // reading.
    MarkupTokenizer tokenizer(text, reading);
    MarkupToken token;
    std::string out;
    while (tokenizer.Next(token)) {
        // With nothingElse set, "!" is added for any run or parameters. The Whole reading is
        // called with it false and never produces "!", so any such content from the TagNames
        // reading makes the two strings differ.
        if (nothingElse && (!token.run.empty() || !token.parameters.empty())) out += "!";
        // Start and end offsets are printed, so the two readings must agree on where each tag
        // lies, not only on its name.
        if (token.hasTag)
            out += "<" + ToNarrow(token.tagName) + "@" + std::to_string(token.tagStart) + "-" +
                   std::to_string(token.tagEnd) + ">";
    }
    return out;
}

// The reading that only looks for tags finds each tag where the whole
// reading does, with the same name, in every text of the table above and in
// texts made of the characters that decide where tags are.
TEST(MarkupTokenizer, TagNamesReadingFindsTheSameTags)
{
    std::vector<std::u16string> texts;
    for (const TokenCase& c : kTokenCases) texts.emplace_back(c.text);
    // Nine characters. The doubled "<" and ">" make the marks that split tags twice as likely as
    // the others.
    const std::u16string alphabet = u"<<>>ab =\t";
    // A fixed seed gives the same 2000 texts on every run, so a failure can be reproduced from its
    // trace.
    unsigned seed = 7;
    for (int i = 0; i < 2000; ++i) {
        std::u16string text;
        // Linear congruential step, wrapping modulo 2^32 in unsigned arithmetic. The bits from 16
        // up are used, which makes the length range over 0 to 23.
        seed = seed * 1103515245u + 12345u;
        const int length = static_cast<int>((seed >> 16) % 24);
        for (int k = 0; k < length; ++k) {
            seed = seed * 1103515245u + 12345u;
            // The index ranges over 0 to 8, one per alphabet character.
            text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        texts.push_back(text);
    }
    for (const std::u16string& text : texts) {
        SCOPED_TRACE(ToNarrow(text));
        // The Whole reading is the reference; the TagNames reading must match it tag for tag.
        EXPECT_EQ(Tags(text, MarkupTokenizer::Reading::TagNames, true),
                  Tags(text, MarkupTokenizer::Reading::Whole, false));
    }
}

TEST(MarkupAttributeReader, ReadsNamesAndValues)
{
    const struct {
        const char* name;
        const char16_t* parameters;
        const char* attributes;
    } cases[] = {
        {"two plain values", u"color=red size=2", "color=red;size=2;"},
        {"double quotes keep blanks", u"face=\"Courier New\" size=3", "face=Courier New;size=3;"},
        {"single quotes", u"face='a b'", "face=a b;"},
        {"name without value", u"nowrap", "nowrap=;"},
        {"blanks around the equals sign", u"  size = 4 ", "size=4;"},
        {"unterminated quote runs to the end", u"face=\"open", "face=open;"},
        {"name without value then another", u"a=1 b", "a=1;b=;"},
        {"leading punctuation skipped", u"-x=1", "x=1;"},
        {"empty", u"", ""},
        {"only punctuation", u"=\"'", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Next fills one attribute per call until the parameters run out. A name with no value
        // prints as "name=;", as in "nowrap=;".
        MarkupAttributeReader reader(c.parameters);
        MarkupAttribute attribute;
        std::string out;
        while (reader.Next(attribute)) out += ToNarrow(attribute.name) + "=" + ToNarrow(attribute.value) + ";";
        EXPECT_EQ(out, c.attributes);
    }
}

TEST(MarkupVocabulary, PreparesEntitiesAndLineBreaks)
{
    // A default-constructed vocabulary carries the entity and tag tables that both tests rely on.
    const MarkupVocabulary vocabulary;
    const struct {
        const char* name;
        const char16_t* text;
        bool newLineAsBreak;
        const char16_t* prepared;
    } cases[] = {
        {"amp", u"a &amp; b", true, u"a & b"},
        {"lt becomes the escaped less-than", u"&lt;b&gt;", true, u"<<b>"},
        {"escaped entity text ends as a literal less-than", u"a &amp;lt;b&amp;gt; c", true, u"a <<b> c"},
        {"nbsp is an ordinary blank", u"a&nbsp;b", true, u"a b"},
        {"quote", u"&quot;x&quot;", true, u"\"x\""},
        {"bullet is the 1252 code unit", u"&bull;", true, u"\x0095"},
        {"euro is the 1252 code unit", u"&euro;", true, u"\x0080"},
        {"trade is the 1252 code unit", u"&trade;", true, u"\x0099"},
        {"copy, reg, para, pound, iquest", u"&copy;&reg;&para;&pound;&iquest;", true, u"\x00A9\x00AE\x00B6\x00A3\x00BF"},
        {"unknown entity stays", u"&nosuch; & &amp", true, u"&nosuch; & &amp"},
        {"entities are case-sensitive", u"&AMP;", true, u"&AMP;"},
        {"carriage return removed, line feed breaks", u"a\r\nb", true, u"a<br>b"},
        {"tab becomes a tab tag", u"a\tb", true, u"a<t>b"},
        {"option off removes line feeds and tabs", u"a\nb\tc\r", false, u"abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected value is wrapped in a u16string, so the comparison is by content, not by
        // pointer.
        EXPECT_EQ(vocabulary.PrepareText(c.text, c.newLineAsBreak), std::u16string(c.prepared));
    }
}

TEST(MarkupVocabulary, LooksUpTags)
{
    // In these cases a leading slash sets closing and the rest is looked up. Lookup is
    // case-sensitive: "B" gives None. An unknown or empty name gives None with an empty style.
    const MarkupVocabulary vocabulary;
    const struct {
        const char16_t* tag;
        TagKind kind;
        const char16_t* style;
        bool closing;
    } cases[] = {
        {u"b", TagKind::Bold, u"bold", false},
        {u"/b", TagKind::Bold, u"bold", true},
        {u"B", TagKind::None, u"", false},
        {u"em", TagKind::Italic, u"italic", false},
        {u"/strike", TagKind::StrikeOut, u"strikeout", true},
        {u"middle", TagKind::VCenter, u"vcenter", false},
        {u"/bottom", TagKind::Bottom, u"vcenter", true},
        {u"h3", TagKind::NamedStyle, u"h3", false},
        {u"sup", TagKind::NamedStyle, u"sup", false},
        {u"span", TagKind::Span, u"span", false},
        {u"a", TagKind::Link, u"link", false},
        {u"hr", TagKind::Rule, u"", false},
        {u"\n", TagKind::Break, u"", false},
        {u"\t", TagKind::Tab, u"", false},
        {u"ilst", TagKind::ImageList, u"", false},
        {u"string", TagKind::String, u"", false},
        {u"p", TagKind::None, u"", false},
        {u"table", TagKind::None, u"", false},
        {u"", TagKind::None, u"", false},
        {u"/", TagKind::None, u"", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToNarrow(c.tag));
        const TagInfo info = vocabulary.LookupTag(c.tag);
        EXPECT_EQ(info.kind, c.kind);
        EXPECT_EQ(info.styleName, std::u16string(c.style));
        EXPECT_EQ(info.closing, c.closing);
    }
}

TEST(MarkupScanner, PrimitivesStopAtTheEnd)
{
    // The scanner starts on two blanks, and TakeWord still returns "ab", so it skips blanks before
    // the word.
    MarkupScanner scanner(u"  ab=cd");
    EXPECT_EQ(scanner.TakeWord(), u"ab");
    EXPECT_TRUE(scanner.SkipBlanksAndTake(u'='));
    // With no character from the set ahead, SkipToOneOf returns the end marker u'\0' and leaves
    // the scanner at the end.
    EXPECT_EQ(scanner.SkipToOneOf(u"#"), u'\0');
    EXPECT_TRUE(scanner.AtEnd());
    // At the end, the primitives report false; asking to take u'\0' does not count the end as a
    // matching character.
    EXPECT_FALSE(scanner.SkipToWordStart());
    EXPECT_FALSE(scanner.SkipBlanksAndTake(u'\0'));

    MarkupScanner operators(u" *x");
    // With the true argument, "*" counts as a word start. The scanner stops on it without
    // consuming it, which Peek then shows.
    EXPECT_TRUE(operators.SkipToWordStart(true));
    EXPECT_EQ(operators.Peek(), u'*');
}

TEST(ParseUnsignedNumber, ReadsTheBaseFromThePrefix)
{
    const struct {
        const char16_t* text;
        std::uint32_t value;
        bool digits;
    } cases[] = {
        {u"255", 255, true},     {u"0x1F", 31, true},     {u"0XfF", 255, true},       {u"017", 15, true},
        {u"019", 1, true},       {u"0x", 0, true},        {u"12px", 12, true},        {u"abc", 0, false},
        {u"", 0, false},         {u"99999999999", 0xFFFFFFFFu, true},                 {u"0xFFFFFFFFFF", 0xFFFFFFFFu, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(ToNarrow(c.text));
        // Starting at false lets a case with no digits pass whether the call writes false or
        // leaves the flag alone.
        bool digits = false;
        EXPECT_EQ(ParseUnsignedNumber(c.text, &digits), c.value);
        EXPECT_EQ(digits, c.digits);
    }
}

}  // namespace

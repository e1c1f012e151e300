#include "platform/core/CString.h"
#include "platform/core/CodePage.h"
#include "tests/support/LanguageScopes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::AnsiCodePageScope;

TEST(CodePage, JapaneseThroughCp932AndBack)
{
    const std::u16string text = u"軸名 ﾛﾎﾞｯﾄ①\\~ABC";
    const std::string bytes = platform::FromWide(text, CP_SHIFT_JIS);
    // "軸" is 0x8E 0xB2 in CP932; half-width katakana are single bytes.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x8E);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xB2);
    EXPECT_EQ(platform::ToWide(bytes, CP_SHIFT_JIS), text);

    AnsiCodePageScope scope(CP_SHIFT_JIS);
    CString fromAnsi(bytes.c_str());
    EXPECT_EQ(fromAnsi.str(), text);
}

TEST(CodePage, UndecodableBytesBecomeReplacements)
{
    // 0x81 is a lead byte whose trail is missing; 0xA0 and 0xFD are undefined.
    const std::string bad = std::string("A\xA0", 2) + "\xFD" + "B\x81";
    const std::u16string wide = platform::ToWide(bad, CP_SHIFT_JIS);
    EXPECT_EQ(wide.front(), u'A');
    EXPECT_NE(wide.find(u'B'), std::u16string::npos);
    EXPECT_EQ(wide.back(), 0xFFFD);
    // Characters outside the code page become '?'.
    bool usedDefault = false;
    EXPECT_EQ(platform::FromWide(u"a\U0001F600b", CP_SHIFT_JIS, &usedDefault), "a?b");
    EXPECT_TRUE(usedDefault);
    EXPECT_EQ(platform::FromWide(u"€ü漢", CP_WESTERN, &usedDefault), "\x80\xFC?");
}

TEST(CodePage, Cp1252AndUtf8)
{
    EXPECT_EQ(platform::ToWide("\x80\x81\xE9", CP_WESTERN), u"\u20AC\u0081é");
    EXPECT_EQ(platform::FromWide(u"\u20AC\u0081é", CP_WESTERN), "\x80\x81\xE9");
    EXPECT_EQ(platform::ToWide("h\xC3\xA9\xF0\x9F\x98\x80", CP_UTF8), u"hé\U0001F600");
    EXPECT_EQ(platform::FromWide(u"hé\U0001F600", CP_UTF8), "h\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(platform::ToWide("\xC3", CP_UTF8), u"\uFFFD");
    EXPECT_EQ(platform::ToWide("\xE0\x80\x80", CP_UTF8), u"\uFFFD");
}

TEST(CodePage, StreamDecoderJoinsSplitCharacters)
{
    const std::string bytes = platform::FromWide(u"aあいb", CP_SHIFT_JIS);  // a, 2, 2, b
    ASSERT_EQ(bytes.size(), 6u);
    platform::StreamDecoder decoder(CP_SHIFT_JIS);
    std::u16string out;
    out += decoder.Feed(bytes.substr(0, 2));  // "a" and half of "あ"
    EXPECT_EQ(out, u"a");
    EXPECT_TRUE(decoder.HasPending());
    out += decoder.Feed(bytes.substr(2, 3));
    out += decoder.Feed(bytes.substr(5));
    EXPECT_EQ(out, u"aあいb");
    EXPECT_FALSE(decoder.HasPending());

    // Appended in place: the same text from the same pieces, in each code
    // page, plain runs before, between and after cut characters (a CP932
    // trail byte below 0x80 included: "ソ" is 0x83 0x5C).
    const struct {
        UINT cp;
        std::u16string text;
    } cases[] = {
        {CP_SHIFT_JIS, u"ab\\~ソあ表x\r\n"},
        {CP_UTF8, u"PNT1.1=é\U0001F600z\r\n"},
        {CP_WESTERN, u"OK.1\r\n\u20ACé\r\n"},
        // Plain runs longer than the blocks they are widened in, a cut
        // character on either side of a block's end.
        {CP_SHIFT_JIS, u"PNT1.1=M1,P-89000,S201,AC30,DC30,Q0,ZL-5000,ZH5000,N1,J0,F0,C1,T100 あ"
                       u"PNT2.1=M1,P-88000,S202,AC30,DC30,Q0,ZL-5000,ZH5000,N2,J0,F0,C2,T100\r\n表"},
    };
    for (const auto& c : cases) {
        const std::string encoded = platform::FromWide(c.text, c.cp);
        for (std::size_t cut = 0; cut <= encoded.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "code page " << c.cp << ", cut at " << cut);
            platform::StreamDecoder pieces(c.cp);
            std::u16string into = u"kept";
            pieces.FeedInto(into, std::string_view(encoded).substr(0, cut));
            pieces.FeedInto(into, std::string_view(encoded).substr(cut));
            EXPECT_EQ(into, u"kept" + c.text);
            EXPECT_FALSE(pieces.HasPending());
        }
    }
}

}  // namespace

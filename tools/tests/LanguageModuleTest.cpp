// The language module as the library reads it: both languages carry the same
// texts, and the trace-target tables parse for every controller type.
#include "tools/tracedata/TraceTargetTable.h"
#include "tools/tests/DialogTestSupport.h"

#include "resources/tools/ZeblLangLib_ids.h"

#include "comm/tests/CommTestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace toolstest;

// The string ids a module holds in the ranges the library uses.
std::set<UINT> StringIds()
{
    // Loads every id from 10000 up to but not including 60000 against the resource module current
    // at the call, so the set reflects whichever ScopedResources is open around it; that is 50,000
    // LoadString calls each time.
    std::set<UINT> ids;
    for (UINT id = 10000; id < 60000; ++id) {
        CString text;
        if (text.LoadString(id)) ids.insert(id);
    }
    return ids;
}

TEST(LanguageModuleTest, BothLanguagesHoldTheSameTexts)
{
    // Each language's ids are collected inside its own ScopedResources block, so the two modules
    // are never loaded at once and each set comes only from its own module.
    std::set<UINT> english;
    {
        uitest::ScopedResources module(u"ZeblLangLib", "en");
        ASSERT_TRUE(module.Loaded());
        english = StringIds();
        CString code;
        code.LoadString(IDS_LANGUAGE);
        EXPECT_EQ(code, CString(u"ENG"));
    }
    std::set<UINT> japanese;
    {
        uitest::ScopedResources module(u"ZeblLangLib", "ja");
        ASSERT_TRUE(module.Loaded());
        japanese = StringIds();
        CString code;
        code.LoadString(IDS_LANGUAGE);
        EXPECT_EQ(code, CString(u"JPN"));
    }
    EXPECT_EQ(english, japanese);
    // Equal sets alone would pass if both modules were empty of these texts, so a few ids the
    // library relies on must also be present.
    for (UINT id : {IDS_TRC_START_MARK, IDS_TRC_POINT_2_SCALED, IDS_TRACE_BIT_DEFAULT, IDS_INITIALISE_ASK}) {
        EXPECT_TRUE(english.count(id)) << id;
    }
}

TEST(LanguageModuleTest, TheTraceTargetTablesParseForEveryControllerType)
{
    struct Case {
        const char* lang;
        UINT codePage;
        const char16_t* type;
        const char16_t* firstName;
    };
    // The ANSI code page is switched together with the language, so the Japanese tables are parsed
    // under 932 and the English ones under 1252.
    const Case cases[] = {
        {"en", 1252, u"Q05", u"Command position"},
        {"en", 1252, u"N3", u"Command position"},
        {"ja", 932, u"Q05", u"指令位置"},
        {"ja", 932, u"KX-LB", u"指令位置"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.lang) + " " + CString(c.type).ToUtf8());
        AnsiCodePageScope codePage(c.codePage);
        uitest::ScopedResources module(u"ZeblLangLib", c.lang);
        ASSERT_TRUE(module.Loaded());
        CTraceTargetTable table;
        // The 3 passed here pairs with the 0.001 scale expected of the first row below.
        ASSERT_EQ(table.Load(c.type, 3), CTraceTargetTable::Result::Ok);
        ASSERT_FALSE(table.Rows().empty());
        EXPECT_EQ(table.Rows().front().strName, CString(c.firstName));
        EXPECT_DOUBLE_EQ(table.Rows().front().dScale, 0.001) << "positions follow the controller's decimals";
        bool bitNames = false;
        // Every row needs a strictly ordered range, and a row with bits needs one name per bit;
        // bitNames then requires that at least one row of each table has bits.
        for (const TraceTargetRow& row : table.Rows()) {
            EXPECT_LT(row.nLowerLimit, row.nUpperLimit) << row.strName.ToUtf8();
            if (row.nBitCount > 0) {
                EXPECT_EQ(row.bitNames.size(), static_cast<std::size_t>(row.nBitCount)) << row.strName.ToUtf8();
                bitNames = true;
            }
        }
        EXPECT_TRUE(bitNames);
    }
}

}  // namespace

/*
 * Checks how CTraceTargetTable turns a controller type's table, or a text handed to Parse, into
 * rows of targets, and how the static text helpers describe them. K72Scale maps a
 * position-decimals value to a power of ten. Load reads the rows from the loaded language module
 * and replaces the rows held before. SelectRow finds a target's row and bit in the rows that are
 * currently loaded. Parse resolves limit names through the controller parameters passed to it, and
 * refuses lines that break the table's format.
 */
#include "tools/tracedata/TraceTargetTable.h"
#include "tools/tests/ToolsTestSupport.h"

#include "tests/support/ScriptedMessageBox.h"

#include <gtest/gtest.h>

namespace {

using namespace toolstest;

// K72 out of range takes the rule of every window: below 0 as 0, above 9 as 9.
TEST(TraceTargetTableTest, TheK72ScaleIsAPowerOfTenOfThePositionDecimals)
{
    // Each case pairs a K72 value with its expected scale, including the int32 minimum, written as
    // -2147483647 - 1 because that value has no positive literal of the same type.
    struct Case {
        std::int32_t k72;
        double scale;
    };
    for (const Case& c : {Case{0, 1.0}, Case{1, 0.1}, Case{3, 0.001}, Case{6, 1e-6}, Case{9, 1e-9}, Case{-2, 1.0},
                          Case{12, 1e-9}, Case{100000, 1e-9}, Case{-2147483647 - 1, 1.0}}) {
        SCOPED_TRACE(c.k72);
        EXPECT_DOUBLE_EQ(K72Scale(c.k72), c.scale);
    }
}

TEST(TraceTargetTableTest, LoadsTheTablesOfTheControllerTypeFromTheLanguageModule)
{
    // Messages are caught rather than shown, and the English module is loaded because Load reads
    // its tables from it.
    ScriptedMessageBox boxes;
    ScopedTestLanguage language("en");
    ASSERT_TRUE(language.Loaded());

    CTraceTargetTable table;
    ASSERT_EQ(table.Load(u"LB", 3), CTraceTargetTable::Result::Ok);
    ASSERT_EQ(table.Rows().size(), 3u) << "comments, empty lines and what follows EOD are not rows";
    const TraceTargetRow& position = table.Rows()[0];
    EXPECT_EQ(position.strName, CString(u"Position"));
    EXPECT_EQ(position.nLowerLimit, -100000);
    // The scale comes from the row's K72 column through K72Scale: 3 gives 10^-3.
    EXPECT_DOUBLE_EQ(position.dScale, 0.001) << "K72 = 3";
    const TraceTargetRow& inputs = table.Rows()[1];
    EXPECT_EQ(inputs.nBitCount, 8);
    // A bit row's unit column is NULL, so its unit text is empty.
    EXPECT_EQ(CTraceTargetTable::UnitText(inputs), CString());
    EXPECT_EQ(CTraceTargetTable::BitEntryText(inputs, 0), CString(u"0: Start"));
    EXPECT_EQ(CTraceTargetTable::BitEntryText(inputs, 1), CString(u"1: Hold")) << "an empty name adds nothing";
    // A bit with no name in the table falls back to "Bit n".
    EXPECT_EQ(CTraceTargetTable::BitEntryText(inputs, 3), CString(u"3: Bit 3"));
    EXPECT_EQ(CTraceTargetTable::BitEntryText(inputs, 7), CString(u"7: Bit 7"));
    // For a bit row, the label is the row name and the bit's name. A data row gives only its name,
    // whatever bit is passed.
    EXPECT_EQ(CTraceTargetTable::LabelText(inputs, 2), CString(u"Inputs: Reset"));
    EXPECT_EQ(CTraceTargetTable::LabelText(position, 0), CString(u"Position"));
    EXPECT_DOUBLE_EQ(table.Rows()[2].dScale, 0.1);

    // Each case gives the target and bit asked for, the row index SelectRow should return and the
    // bit it should write back.
    struct Select {
        const char* name;
        std::int32_t target;
        std::int32_t bit;
        int row;
        std::int32_t selectedBit;
    };
    const Select selections[] = {
        {"a data target", 3, 5, 2, 0},
        {"a bit inside the target", 2, 7, 1, 7},
        {"a bit beyond the target's bits", 2, 9, 0, 0},
        {"an unknown target", 42, 0, 0, 0},
    };
    for (const Select& s : selections) {
        SCOPED_TRACE(s.name);
        // The bit starts at -1, so every case shows that SelectRow wrote it. A data target resets
        // it to 0, and a bit past the row's 8 bits falls back to row 0 and bit 0.
        std::int32_t bit = -1;
        EXPECT_EQ(table.SelectRow(s.target, s.bit, bit), s.row);
        EXPECT_EQ(bit, s.selectedBit);
    }

    // A second Load replaces the rows of the first.
    ASSERT_EQ(table.Load(u"KX-LB3", 2), CTraceTargetTable::Result::Ok);
    ASSERT_EQ(table.Rows().size(), 2u);
    EXPECT_EQ(table.Rows()[0].strName, CString(u"Current"));
    EXPECT_EQ(CTraceTargetTable::BitEntryText(table.Rows()[1], 1), CString(u"1: Bit 1")) << "a NULL name";
    EXPECT_EQ(CTraceTargetTable::BitEntryText(table.Rows()[1], 2), CString(u"2: Overheat"));
    ASSERT_EQ(table.Load(u"N3", 2), CTraceTargetTable::Result::Ok);
    EXPECT_EQ(table.Rows()[0].nNumber, 1);
    EXPECT_EQ(table.Rows()[0].nUpperLimit, 3000);
}

TEST(TraceTargetTableTest, LimitsMayNameTheControllersParameters)
{
    // The travel of the connected axis, its soft limits K1 and K2.
    const CTraceTargetTable::Parameters axis{{1, -300}, {2, 30000}};
    // Limit columns may hold a parameter name (K1, K2, or k1 in another case) instead of a number.
    // K7 is not among the given parameters.
    const std::string data = "1,Position,mm,0,K1,K2,K72\r\n2,Speed,mm/s,0,-5000,5000,K72\r\n3,Load,%,0,k1,K7,1\r\n";
    CTraceTargetTable table;
    ASSERT_EQ(table.Parse(data, "", 2, axis), CTraceTargetTable::Result::Ok);
    ASSERT_EQ(table.Rows().size(), 3u);
    EXPECT_EQ(table.Rows()[0].nLowerLimit, -300);
    EXPECT_EQ(table.Rows()[0].nUpperLimit, 30000);
    EXPECT_EQ(table.Rows()[1].nLowerLimit, -5000) << "numbers stand as they are";
    // A lowercase name resolves like the uppercase one.
    EXPECT_EQ(table.Rows()[2].nLowerLimit, -300);
    EXPECT_EQ(table.Rows()[2].nUpperLimit, 1000) << "a parameter not read keeps the default";
    // Without the controller (a trace file shown), the defaults.
    ASSERT_EQ(table.Parse(data, "", 2), CTraceTargetTable::Result::Ok);
    // Without parameters, each named limit takes the defaults -1000 and 1000.
    EXPECT_EQ(table.Rows()[0].nLowerLimit, -1000);
    EXPECT_EQ(table.Rows()[0].nUpperLimit, 1000);
}

TEST(TraceTargetTableTest, AShortLineABitCountNoTargetHasOrAMissingTableIsRefused)
{
    CTraceTargetTable table;
    // Six fields is one short, and an empty unit is refused where NULL is expected.
    EXPECT_EQ(table.Parse("1,Position,mm,0,-100,100\r\n", "", 2), CTraceTargetTable::Result::Malformed);
    EXPECT_EQ(table.Parse("1,Position,,0,-100,100,1\r\n", "", 2), CTraceTargetTable::Result::Malformed);
    EXPECT_EQ(table.Parse("1,Position,mm,0,-100,100,1\n2,Speed,mm/s,0,-5,5,2\n", "", 2),
              CTraceTargetTable::Result::Ok)
        << "LF alone ends a line too";
    EXPECT_EQ(table.Rows().size(), 2u);

    // A target has at most 32 bits (indexes 0 to 31): a count beyond that, or
    // below 0, is no table's, and the set-up would list that many bits.
    const struct {
        const char* line;
        CTraceTargetTable::Result result;
    } counts[] = {
        {"3,Inputs,NULL,32,0,1,1\n", CTraceTargetTable::Result::Ok},
        {"3,Inputs,NULL,33,0,1,1\n", CTraceTargetTable::Result::Malformed},
        {"3,Inputs,NULL,-1,0,1,1\n", CTraceTargetTable::Result::Malformed},
        {"3,Inputs,NULL,2147483647,0,1,1\n", CTraceTargetTable::Result::Malformed},
    };
    for (const auto& count : counts) {
        SCOPED_TRACE(count.line);
        EXPECT_EQ(table.Parse(count.line, "", 2), count.result);
    }

    // QV_LANG selects the program's own module, which has no tables. The failed Load leaves no
    // rows, and SelectRow then returns -1.
    ScopedEnv english("QV_LANG", "en");
    EXPECT_EQ(table.Load(u"LB", 2), CTraceTargetTable::Result::Missing) << "the program's own module has no tables";
    EXPECT_TRUE(table.Rows().empty());
    std::int32_t bit = 0;
    EXPECT_EQ(table.SelectRow(1, 0, bit), -1);
}

}  // namespace

/*
 * Checks what the manager's resource module provides in Japanese and English: the two parameter
 * definition tables and the alarm texts. It also checks that the emulator's demo controller
 * matches the set built from the actuator database. ManagerModule makes the module for one
 * language current while it is in scope; without it the test program's own resources are used and
 * nothing loads. LoadChecked rebuilds a table from its raw TEXT resource while collecting refused
 * lines, so a table that loads but silently drops rows still fails. The other tests hold the
 * definitions to the ranges, choices, variants and kinds the windows and wizard use, and hold
 * every reply code to its text.
 */
#include "controller/ControllerData.h"
#include "controller/LibraryBindings.h"
#include "manager/core/AlarmText.h"
#include "manager/core/ParamDef.h"
#include "platform/core/Module.h"
#include "platform/core/ResourceModule.h"
#include "tests/support/emulator/CommandLine.h"
#include "tests/support/emulator/DemoController.h"
#include "tests/support/emulator/StateFile.h"

#include "controller/tests/Fixtures.h"
#include "tests/support/LanguageScopes.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

using testsupport::ManagerModule;
using testsupport::ScopedEnv;

// The languages each module test is run in.
const char* const kLanguages[] = {"ja", "en"};

// Table 0 reads its own resource, and any other number reads the second one. The checks are
// EXPECTs, not ASSERTs, so a slot is always returned; callers test it before use.
ParamDefTableSlot LoadChecked(int tableNumber)
{
    const auto bytes = platform::FindResourceBytes(u"TEXT", tableNumber == 0 ? kParamDefTableResource0 : kParamDefTableResource1);
    EXPECT_TRUE(bytes.has_value());
    ParamDefTableSlot slot;
    std::vector<int> dropped;
    if (bytes) {
        // dropped collects the lines BuildParamDefTable refused, and it must end empty.
        EXPECT_TRUE(BuildParamDefTable(*bytes, slot, &dropped));
    }
    EXPECT_EQ(dropped, std::vector<int>{}) << "lines the loader refused";
    return slot;
}

// A null definition gives an empty list, so a missing variant compares as empty instead of being
// dereferenced.
std::vector<std::int32_t> Values(const ParamDef* def) { return def ? def->choiceValues : std::vector<std::int32_t>{}; }

// GetVariant's result counts only when its variantKey is the key asked for. Otherwise null is
// returned, so a lookup answered by another variant reads as missing.
const ParamDef* Variant(const ParamDefTable& t, int k, std::int32_t key)
{
    const ParamDef* d = t[static_cast<std::size_t>(KParamIndex(k))].GetVariant(key);
    return d && d->variantKey == key ? d : nullptr;
}

TEST(ManagerTables, BothTablesLoadWholeInBothLanguages)
{
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        ManagerModule module(lang);
        ASSERT_TRUE(module.Loaded()) << platform::GetLastModuleError().ToUtf8();
        for (int table = 0; table < 2; ++table) {
            SCOPED_TRACE(testing::Message() << "table " << table);
            ParamDefTableSlot slot;
            ASSERT_TRUE(LoadParamDefTable(slot, table));
            ParamDefTableSlot checked = LoadChecked(table);
            ASSERT_TRUE(checked);
            // By the numbering checked below, index 8 holds K9, and its name in the module's
            // language shows the right module is current.
            EXPECT_EQ((*slot)[8].name, std::string(lang) == "ja" ? u"速度オーバーライド" : u"Speed override");
            for (int i = 0; i < kParamCount; ++i) {
                // Index i holds K(i+1) below kKParamCount and H(i − kKParamCount) from there on.
                // For example, index 0 is K1, and index kKParamCount is H0.
                SCOPED_TRACE(i < kKParamCount ? "K" + std::to_string(i + 1) : "H" + std::to_string(i - kKParamCount));
                const ParamDef& d = (*slot)[static_cast<std::size_t>(i)];
                EXPECT_EQ(d.number, i < kKParamCount ? i + 1 : i - kKParamCount);
                EXPECT_FALSE(d.name.IsEmpty());
                EXPECT_EQ(d.variantKey, 0);
                // Walks the row and every variant chained through next. Only the head row must
                // have variantKey 0.
                for (const ParamDef* v = &d; v; v = v->next.get()) {
                    // A kind must be one of M, I, O, C and H; a kind of 0 counts as M.
                    EXPECT_NE(std::string("MIOCH").find(v->kind ? v->kind : 'M'), std::string::npos);
                    // Whoever may edit a row may see it.
                    EXPECT_EQ(((v->access & 0xFF) << 8) & ~v->access, 0);
                    if (v->IsList()) {
                        EXPECT_GT(v->ChoiceCount(), 0);
                        // For a list, maximum equals the choice count, the values are unique and
                        // each text is non-empty. Any other row needs minimum ≤ maximum.
                        EXPECT_EQ(v->maximum, v->ChoiceCount());
                        EXPECT_EQ(std::set<std::int32_t>(v->choiceValues.begin(), v->choiceValues.end()).size(),
                                  v->choiceValues.size());
                        for (const CString& text : v->choiceTexts) EXPECT_FALSE(text.IsEmpty());
                    } else {
                        EXPECT_LE(v->minimum, v->maximum);
                    }
                }
            }
            // The move hands the loaded table to again, so the next load meets a filled slot and
            // must fail. FreeParamDefTable then releases that table.
            ParamDefTableSlot again = std::move(slot);
            EXPECT_FALSE(LoadParamDefTable(again, table));  // a held table stays
            FreeParamDefTable(again);
        }
    }
}

// Runs on the English module and checks both tables against the numbers the windows and wizard
// read from them.
TEST(ManagerTables, DefinitionsMatchHowTheWindowsUseThem)
{
    ManagerModule module("en");
    ASSERT_TRUE(module.Loaded());
    for (int table = 0; table < 2; ++table) {
        SCOPED_TRACE(testing::Message() << "table " << table);
        ParamDefTableSlot slot;
        ASSERT_TRUE(LoadParamDefTable(slot, table));
        const ParamDefTable& t = *slot;
        // k(n) gives the definition row of Kn.
        auto k = [&](int n) -> const ParamDef& { return t[static_cast<std::size_t>(KParamIndex(n))]; };

        // Positions in the controller's decimals, ranges given in thousandths.
        for (int n : {1, 2, 3, 7, 8, 11, 16, 54}) {
            SCOPED_TRACE("K" + std::to_string(n));
            // These K rows take their decimals from kDecimalsFromK72, and their ranges are
            // derived, not fixed.
            EXPECT_EQ(k(n).decimals, kDecimalsFromK72);
            EXPECT_TRUE(k(n).flags & kParamFlagDerivedRange);
        }
        // Ranges taken from other parameters.
        for (int n : {6, 13, 51, 70, 76, 77, 78, 79}) EXPECT_TRUE(k(n).flags & kParamFlagDerivedRange) << "K" << n;
        // The manual dialog: override and jog speed in percent, an inching step of at most 1 mm.
        EXPECT_EQ(std::make_pair(k(9).minimum, k(9).maximum), std::make_pair(1, 100));
        EXPECT_EQ(std::make_pair(k(10).minimum, k(10).maximum), std::make_pair(1, 100));
        EXPECT_EQ(std::make_pair(k(11).minimum, k(11).maximum), std::make_pair(1, 1000));
        // Units the information pane shows them in.
        EXPECT_EQ(k(43).decimals, 3);
        EXPECT_EQ(k(44).decimals, 2);
        EXPECT_EQ(k(47).decimals, 0);
        EXPECT_EQ(std::make_pair(k(38).minimum, k(38).maximum), std::make_pair(0, 15));
        EXPECT_EQ(Values(&k(20)), (std::vector<std::int32_t>{0, 1, 2, 4, 5, 6}));
        // K72's list and its key-1 variant's list must both be {2, 3}, so the wizard's index plus
        // 2 is the value: index 0 gives 2, index 1 gives 3.
        EXPECT_EQ(Values(&k(72)), (std::vector<std::int32_t>{2, 3}));
        // The wizard takes K72 as the index of key 1's list plus 2.
        EXPECT_EQ(Values(Variant(t, 72, 1)), (std::vector<std::int32_t>{2, 3}));
        // Choices the wizard selects by index and the information pane shows by value.
        for (int n : {14, 15, 66, 74, 75}) {
            SCOPED_TRACE("K" + std::to_string(n));
            const std::vector<std::int32_t> v = Values(&k(n));
            ASSERT_FALSE(v.empty());
            // Each value equals its position, so the index the wizard selects and the value the
            // pane shows agree; the third choice has value 2.
            for (std::size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i], static_cast<std::int32_t>(i));
        }
        // Variants the wizard and the grid ask for.
        for (std::int32_t key : {1, 2, 3}) EXPECT_NE(Variant(t, 66, key), nullptr) << "K66 key " << key;
        EXPECT_NE(Variant(t, 74, 1), nullptr);
        // K123 to K125 need a variant for every key from 0 through 10.
        for (int n : {123, 124, 125})
            for (std::int32_t key = 0; key <= 10; ++key) EXPECT_NE(Variant(t, n, key), nullptr) << "K" << n << " key " << key;
        // The kind decides the letter a row is shown under: no K row may be of kind H, and every H
        // row must be.
        for (int n = 1; n <= kKParamCount; ++n) EXPECT_NE(k(n).kind, 'H') << "K" << n << " would show as H";
        for (int n = 0; n < kHParamCount; ++n) EXPECT_EQ(t[static_cast<std::size_t>(HParamIndex(n))].kind, 'H');

        // The two tables differ from K80 on. Table 0 has K83 to K87 with kind 0, distinct K81 and
        // K82 variants for keys 3 and 4, and a kind on K82. Table 1 gives K83 to K87 one shared
        // non-zero kind and leaves K80 to K82 at 0.
        if (table == 0) {
            for (int n = 83; n <= 87; ++n) EXPECT_EQ(k(n).kind, 0) << "K" << n;
            // K81 keys 3 and 4 differ by one at both ends: 1 to 64 against 0 to 63.
            EXPECT_EQ(std::make_pair(Variant(t, 81, 3)->minimum, Variant(t, 81, 3)->maximum), std::make_pair(1, 64));
            EXPECT_EQ(std::make_pair(Variant(t, 81, 4)->minimum, Variant(t, 81, 4)->maximum), std::make_pair(0, 63));
            EXPECT_EQ(Variant(t, 82, 3)->ChoiceCount(), 5);
            EXPECT_EQ(Variant(t, 82, 4)->ChoiceCount(), 3);
            EXPECT_NE(k(82).kind, 0);  // the network row of EtherNet/IP models
        } else {
            // K87 is kept four rows below K83.
            for (int n = 83; n <= 87; ++n) EXPECT_EQ(k(n).kind, k(83).kind) << "K" << n;
            EXPECT_NE(k(83).kind, 0);
            EXPECT_EQ(Values(&k(83)), (std::vector<std::int32_t>{0, 1, 2, 3, 5, 6, 7}));
            const std::vector<std::int32_t> filter = Values(&k(87));
            EXPECT_NE(std::find(filter.begin(), filter.end(), 2), filter.end());
            EXPECT_NE(std::find(filter.begin(), filter.end(), 4), filter.end());
            for (int n = 80; n <= 82; ++n) EXPECT_EQ(k(n).kind, 0) << "K" << n;
        }
    }
}

// For a code in the table, LoadAlarmText fills the code and all three texts. For a code not in the
// table it returns kAlarmNotFound, puts the unknown-alarm string in shortText and leaves longText1
// as it was.
TEST(ManagerTables, AlarmTextsInBothLanguages)
{
    for (const char* lang : kLanguages) {
        SCOPED_TRACE(lang);
        ManagerModule module(lang);
        ASSERT_TRUE(module.Loaded());
        CString unknown;
        // The unknown-alarm text comes from the current module, so the comparison follows the
        // language.
        ASSERT_TRUE(unknown.LoadString(kUnknownAlarmStringId));

        AlarmTextRecord found;
        ASSERT_EQ(LoadAlarmText(0x49, found), kAlarmFound);
        EXPECT_EQ(found.code, 0x49);
        EXPECT_FALSE(found.shortText.IsEmpty() || found.longText1.IsEmpty() || found.longText2.IsEmpty());
        if (std::string(lang) == "ja") {
            EXPECT_EQ(found.shortText, u"通信異常");
        }

        AlarmTextRecord missing;
        missing.longText1 = u"kept";
        EXPECT_EQ(LoadAlarmText(0xFE, missing), kAlarmNotFound);
        EXPECT_EQ(missing.shortText, unknown);
        EXPECT_EQ(missing.longText1, u"kept");
    }
}

// A refusal is shown with the text of its code: each code says what the
// controller means by it (the emulator answers with the same codes).
TEST(ManagerTables, EveryReplyCodeSaysWhyTheControllerRefused)
{
    // 0x41 and 0x49 are written out, while the other codes are the emulator's own constants, so
    // the emulator and the module's table must agree on them.
    struct Row {
        const char* meaning;
        int code;
        const char16_t* en;
        const char16_t* ja;
    };
    const Row rows[] = {
        {"the last command was carried out", 0x41, u"Normal", u"正常"},
        {"teaching while the teach bit is clear", emu::ng::kTeachRefused, u"Teaching not allowed", u"ティーチング不可"},
        {"unknown keyword or bad form", emu::ng::kBadCommand, u"Unknown command", u"コマンド異常"},
        {"index outside the table", emu::ng::kBadAddress, u"Address out of range", u"番号範囲外"},
        {"value missing or out of range", emu::ng::kBadValue, u"Value out of range", u"設定値範囲外"},
        {"not possible in the present state", emu::ng::kNotNow, u"Not possible now", u"実行不可"},
        {"a line error on the link", 0x49, u"Communication error", u"通信異常"},
    };
    for (const char* lang : kLanguages) {
        ManagerModule module(lang);
        ASSERT_TRUE(module.Loaded());
        const bool ja = std::string(lang) == "ja";
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(lang) + ": " + row.meaning);
            AlarmTextRecord found;
            // The code is narrowed to BYTE, the type the alarm lookup takes.
            ASSERT_EQ(LoadAlarmText(static_cast<BYTE>(row.code), found), kAlarmFound);
            EXPECT_EQ(found.shortText, ja ? row.ja : row.en);
        }
    }
}

// The run command's controller is one a person can work with: its robot's
// parameters as the actuator database gives them (positions at the
// controller's decimals, as new data get them), the servo on and teaching
// allowed. Only the node and the trace settings are the emulator's own.
TEST(DemoController, IsSetUpAsItLeavesTheFactoryForItsActuator)
{
    // The demo state is loaded from the emulator's state file, and its controller is expected at
    // node 1.
    emu::LineEmulator line;
    std::string error;
    ASSERT_TRUE(emu::LoadState(emu::kDemoControllerState, line, error)) << error;
    emu::ControllerModel* demo = line.FindController(1);
    ASSERT_NE(demo, nullptr);
    EXPECT_NE(demo->OptionStatus() & emu::ControllerModel::kServoOnBit, 0u) << "servo on";
    EXPECT_NE(demo->OptionStatus() & emu::ControllerModel::kTeachAllowedBit, 0u) << "teaching allowed";

    ManagerModule module("en");
    ASSERT_TRUE(module.Loaded());
    ControllerData factory;
    factory.paramSets.resize(1);
    // Builds the factory set for the demo's controller and actuator from the database into the
    // single parameter set made above.
    ASSERT_TRUE(FillControllerDataFromDatabase(factory, u"KX-Q05", u"SA4-L06"));
    ParamDefTableSlot table = LoadChecked(0);
    ASSERT_TRUE(table);
    RobotParameterSet& set = *factory.FirstParamSet();
    // Rescales the positions to the decimals named by the set's K72, as new data get them, so they
    // compare with the demo's values.
    ASSERT_TRUE(RescaleParamValues(*table, set, set.K(72)));
    // wanted collects the whole expected set, and same carries on past a mismatch, so a failure
    // prints every value at once.
    std::ostringstream wanted;
    bool same = true;
    // K1 to K138 are compared, except the node parameter and the inclusive range of trace
    // parameters.
    for (int k = 1; k <= 138; ++k) {
        if (k == emu::ControllerModel::kNodeParameter ||
            (k >= emu::ControllerModel::kTraceTargetParameter && k <= emu::ControllerModel::kTraceStreamParameter))
            continue;
        wanted << "K" << k << "=" << set.K(k) << "\n";
        same = same && demo->Parameter(k) == set.K(k);
    }
    for (int h = 0; h < 8; ++h) {
        wanted << "H" << h << "=" << set.H(h) << "\n";
        same = same && demo->HParameter(h) == set.H(h);
    }
    EXPECT_TRUE(same) << "the factory set is:\n" << wanted.str();
    // A positive K43 and K44 show the database gave a stroke and a maximum speed, not zeros on
    // both sides.
    EXPECT_GT(demo->Parameter(43), 0) << "a stroke";
    EXPECT_GT(demo->Parameter(44), 0) << "a maximum speed";
}

// Without the module, the table load fails and leaves the slot empty, and the alarm lookup reports
// kAlarmTableMissing instead of kAlarmNotFound.
TEST(ManagerTables, WithoutTheModuleNothingLoads)
{
    // The test program's own resources are current: no tables, no alarms.
    ParamDefTableSlot slot;
    EXPECT_FALSE(LoadParamDefTable(slot, 0));
    EXPECT_FALSE(slot);
    AlarmTextRecord record;
    EXPECT_EQ(LoadAlarmText(1, record), kAlarmTableMissing);

    ManagerModule module("en");
    ASSERT_TRUE(module.Loaded());
    // Even with the module, table number 2 is refused, while 0 and 1 load in the tests above.
    EXPECT_FALSE(LoadParamDefTable(slot, 2));
    EXPECT_FALSE(slot);
}

}  // namespace

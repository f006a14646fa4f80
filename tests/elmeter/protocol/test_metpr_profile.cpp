// Profiles and journals read through the profile command against the test meter, which keeps their rows
// and filters them by the client's range itself: the exact selector bytes, column scalers (one refused),
// event names from the shipped reference, rows that do not match their capture list, and a profile of
// 10 000 rows read in blocks.

#include <gtest/gtest.h>

#include "metpr_reference_util.h"
#include "script/zr_scmd_profile.h"

using namespace metpr_test;

namespace {

const std::string C_VoltageJournal = "0.0.99.98.0.255";
const TByteVector C_May20 = TestDateTime(2024, 5, 20, 0, 0);

void Aim(T_ScriptCmd_GetProfile& pCmd, const std::string& pObis)
{
    pCmd.LN = TObis(Str_ConvertToString(pObis));
}

class MetPrProfile : public ::testing::Test {
protected:
    T_MeterRig Rig;
};

// Rows from 10:00 to 12:00 of a half-hourly profile: one Get of the capture list, then the buffer with the
// range selector on the clock column, byte for byte; the meter answers the five rows of the range.
TEST_F(MetPrProfile, ARangeOfDatesGoesAsTheRangeSelector)
{
    TestMeter_AddProfile(Rig.Meter, C_LoadProfile, TestMeter_LoadProfile(48, C_May20));
    Rig.AsReader();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetProfile cmd;
    Aim(cmd, C_LoadProfile);
    cmd.Rows.Selector.SelectorType = T_MeterValue_ProfileRows::S_Selector::C_ByDate;
    cmd.Rows.Selector.FromDate = Moment(2024, 5, 20, 10, 0);
    cmd.Rows.Selector.ToDate = Moment(2024, 5, 20, 12, 0);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess) << StrConvert_WStrToUtf8(cmd.GetFrStr_FullInfo());
    EXPECT_EQ(cmd.Period.Value, 1800u);
    EXPECT_EQ(cmd.EntryUse.Value, 48u);
    EXPECT_EQ(cmd.EntryMax.Value, 10000u);
    EXPECT_EQ(cmd.SortMethod.Value, 1u);

    const std::vector<std::string> buffer{Op("GET", 7, C_LoadProfile, 2)};
    const std::vector<std::string> exchange = Rig.Meter.Exchange();
    EXPECT_EQ(exchange.front(), Op("GET", 7, C_LoadProfile, 3));
    EXPECT_EQ(exchange.back(), buffer.back());
    // Selector 1 (range): the clock's time restricts, from and to, every column.
    const TByteVector selector = Hex(L"01 02 04 02 04 12 00 08 09 06 00 00 01 00 00 FF 0F 02 12 00 00"
                                     L" 09 0C 07 E8 05 14 FF 0A 00 00 00 80 00 FF"
                                     L" 09 0C 07 E8 05 14 FF 0C 00 00 00 80 00 FF 01 00");
    EXPECT_EQ(Rig.Meter.Selections(7, C_LoadProfile, 2), std::vector<TByteVector>{selector});

    EXPECT_EQ(cmd.ProfileShortName, L"Профиль 1");
    ASSERT_EQ(cmd.Rows.ProfileColumns.GetCount(), 5u);
    ASSERT_EQ(cmd.Rows.GetCount(), 5u);
    for (unsigned i = 0; i < 5; ++i) {
        const auto& row = cmd.Rows.Items[i];
        const unsigned r = 20 + i;
        ASSERT_TRUE(row.TimeStamp.IsGood());
        EXPECT_EQ(row.TimeStamp.Value.Hours, 10 + i / 2);
        EXPECT_EQ(row.TimeStamp.Value.Minutes, i % 2 == 0 ? 0 : 30);
        ASSERT_EQ(row.Cells.size(), 5u);
        EXPECT_DOUBLE_EQ(row.Cells[1].Value.Double, r * 0.001);
        EXPECT_DOUBLE_EQ(row.Cells[4].Value.Double, (4 * r + 1) * 0.001);
    }
}

// The meter refuses the scaler of one column: that column keeps exponent 0, shows raw numbers and says why;
// the other columns are scaled and the profile is read.
TEST_F(MetPrProfile, AColumnWhoseScalerCannotBeReadKeepsExponentZero)
{
    TestMeter_AddProfile(Rig.Meter, C_LoadProfile, TestMeter_LoadProfile(3, C_May20));
    Rig.Meter.AddObject(3, "1.0.2.29.0.255", 3, T_AxdrWriter().Structure(2).Integer(-3).Enum(30).Bytes(), {{}, {}});
    Rig.AsReader();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetProfile cmd;
    Aim(cmd, C_LoadProfile);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    const auto& columns = cmd.Rows.ProfileColumns.Items;
    ASSERT_EQ(columns.size(), 5u);
    EXPECT_EQ(columns[2].Scaler.Scaler, 0);
    EXPECT_NE(columns[2].Error.find(L"Масштаб не прочитан, показатель 0"), std::wstring::npos) << columns[2].Error;
    EXPECT_NE(columns[2].GetFrStr().find(columns[2].Error), std::wstring::npos);
    for (unsigned c : {1u, 3u, 4u}) {
        EXPECT_EQ(columns[c].Scaler.Scaler, -3) << c;
        EXPECT_TRUE(columns[c].Error.empty()) << c;
    }
    const auto& row = cmd.Rows.Items[2];
    EXPECT_DOUBLE_EQ(row.Cells[1].Value.Double, 0.002);
    ASSERT_EQ(row.Cells[2].GetTag(), TVariant::Tag_UInt);
    EXPECT_EQ(row.Cells[2].Value.UInt, 4u);
}

// The voltage journal's event codes are named from the shipped eventref.dat; a code it does not know shows as
// its number.
TEST_F(MetPrProfile, EventCodesAreNamedFromTheReference)
{
    TestMeter_AddProfile(Rig.Meter, C_VoltageJournal, TestMeter_EventJournal("0.0.96.11.0.255", {1, 2, 77}, C_May20));
    Rig.AsReader();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetProfile cmd;
    Aim(cmd, C_VoltageJournal);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    ASSERT_EQ(cmd.Rows.GetCount(), 3u);
    EXPECT_TRUE(cmd.Rows.ProfileColumns.Items[1].IsEventCode);
    EXPECT_EQ(cmd.Rows.Items[0].EventName, L"Фаза А — пропадание напряжения");
    EXPECT_EQ(cmd.Rows.Items[1].EventName, L"Фаза А — восстановление напряжения");
    EXPECT_EQ(cmd.Rows.Items[2].EventName, L"77");
    EXPECT_EQ(cmd.ProfileShortName, L"напряжений");
}

// A row shorter than the capture list gets empty cells, a longer one is cut; both say so, and the log
// counts them.
TEST_F(MetPrProfile, EveryRowHasOneCellPerColumn)
{
    T_TestProfile profile = TestMeter_LoadProfile(4, C_May20);
    profile.Rows[1].resize(2);
    profile.Rows[2].push_back(T_AxdrWriter().Unsigned(9).Bytes());
    profile.Rows[2].push_back(T_AxdrWriter().Unsigned(8).Bytes());
    TestMeter_AddProfile(Rig.Meter, C_LoadProfile, profile);
    Rig.AsReader();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetProfile cmd;
    Aim(cmd, C_LoadProfile);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    ASSERT_EQ(cmd.Rows.GetCount(), 4u);
    for (const auto& row : cmd.Rows.Items)
        EXPECT_EQ(row.Cells.size(), 5u);
    const auto& shorter = cmd.Rows.Items[1];
    EXPECT_EQ(shorter.MeterCells, 2u);
    EXPECT_EQ(shorter.Cells[2].GetTag(), TVariant::Tag_Unknown);
    EXPECT_EQ(shorter.GetFrStr_Reshape(),
              L"В строке значений 2, столбцов в списке захвата 5: недостающие ячейки пусты");
    const auto& longer = cmd.Rows.Items[2];
    EXPECT_EQ(longer.MeterCells, 7u);
    EXPECT_DOUBLE_EQ(longer.Cells[4].Value.Double, 0.009);
    EXPECT_EQ(longer.GetFrStr_Reshape(),
              L"В строке значений 7, столбцов в списке захвата 5: лишние значения отброшены");
    EXPECT_FALSE(cmd.Rows.Items[3].IsReshaped());
    EXPECT_NE(Rig.Log.Text().find(L"строк, не совпавших со списком захвата, 2"), std::wstring::npos);
}

// 10 000 half-hourly rows (about 350 KiB) come in blocks of the meter's 1024-byte PDUs; every row arrives
// whole and in order.
TEST_F(MetPrProfile, TenThousandRowsReadInBlocks)
{
    constexpr std::size_t C_Rows = 10000;
    TestMeter_AddProfile(Rig.Meter, C_LoadProfile, TestMeter_LoadProfile(C_Rows, C_May20));
    Rig.AsReader();
    ASSERT_NO_FATAL_FAILURE(StartDetected(Rig));
    T_ScriptCmd_GetProfile cmd;
    Aim(cmd, C_LoadProfile);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    ASSERT_EQ(cmd.Rows.GetCount(), C_Rows);
    for (std::size_t r = 0; r < C_Rows; ++r) {
        const auto& row = cmd.Rows.Items[r];
        ASSERT_EQ(row.Cells.size(), 5u) << r;
        ASSERT_FALSE(row.IsReshaped()) << r;
        ASSERT_EQ(row.Cells[0].GetTag(), TVariant::Tag_DT) << r;
        ASSERT_DOUBLE_EQ(row.Cells[2].Value.Double, 2 * r * 0.001) << r;
    }
    const TDateTime& last = cmd.Rows.Items.back().TimeStamp.Value;
    // 9999 half hours after 2024-05-20 00:00 is 2024-12-14 07:30.
    EXPECT_EQ(last.Month, 12);
    EXPECT_EQ(last.Day, 14);
    EXPECT_EQ(last.Hours, 7);
    EXPECT_EQ(last.Minutes, 30);
    std::size_t blocks = 0;
    for (const std::string& line : Rig.Meter.Exchange())
        blocks += line.rfind("GET-NEXT", 0) == 0 ? 1 : 0;
    EXPECT_GT(blocks, 250u);
}

} // namespace

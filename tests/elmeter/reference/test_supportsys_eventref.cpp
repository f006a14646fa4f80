/*
 * Tests TSPS_EventCodeReference, which reads eventref.dat from a folder and answers lookups by
 * OBIS code and event code. The file has one brace block per event object, with a name and an OBIS
 * code, holding nested Code blocks with FullName and ShortName lines. The fixture writes the text
 * as UTF-8 and calls Init on the folder. The last test goes through TSupportSys and shows that its
 * event lookups answer only after a meter model has been set.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "zr_elmeter_limits.h"
#include "reference/zr_supportsys.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

using S_RefItem = TSPS_EventCodeReference::S_RefItem;

const TObis C_Voltage(L"0.0.96.11.0.255");
const TObis C_Current(L"0.0.96.11.1.255");

class EventRef : public ::testing::Test {
protected:
    TTempDir Dir;
    TSPS_EventCodeReference Ref;

    // Each call rewrites the same file and re-inits the same Ref, so a later Load replaces the
    // earlier table.
    bool Load(const std::wstring& pText)
    {
        WriteBytes(Dir.Path() / "eventref.dat", U8(pText));
        return Ref.Init(Dir.Folder());
    }
};

TEST_F(EventRef, ReadsTheCodesOfEveryEventObject)
{
    // The lower-case tag, Code 0 and Code x are skipped, and Code 4 is kept with no names. The
    // second Code 2 block replaces the first, with its last FullName line winning. The object with
    // the invalid code "1.2.3" is dropped, leaving two objects.
    ASSERT_TRUE(Load(L"# journals\n"
                     L"{ Voltage 0.0.96.11.0.255   # voltage events\n"
                     L"  { Code 1\n"
                     L"    FullName = \"Фаза А — пропадание напряжения\"\n"
                     L"    ShortName = \"Ua нет\"\n"
                     L"  }\n"
                     L"  { Code 2\n"
                     L"    FullName = \"first\"\n"
                     L"    Other = \"ignored\"\n"
                     L"  }\n"
                     L"  { code 3\n    FullName = \"lower-case tag: not a code\"\n  }\n"
                     L"  { Code 0\n    FullName = \"zero\"\n  }\n"
                     L"  { Code x\n    FullName = \"not a number\"\n  }\n"
                     L"  { Code 4\n  }\n"
                     L"  { Code 2\n    FullName = \"later wins\"\n    FullName = \"last line wins\"\n  }\n"
                     L"}\n"
                     L"{ Bad 1.2.3\n  { Code 1\n    FullName = \"object without a code\"\n  }\n}\n"
                     L"{ Current 0.0.96.11.1.255\n  { Code 7\n    FullName = \"Обрыв\"\n  }\n}\n"));
    const S_RefItem one = Ref.FindItem(C_Voltage, 1);
    EXPECT_EQ(one.Code, 1);
    EXPECT_EQ(one.Obis, C_Voltage);
    EXPECT_EQ(one.FullName, L"Фаза А — пропадание напряжения");
    EXPECT_EQ(one.ShortName, L"Ua нет");
    EXPECT_EQ(Ref.FindItem(C_Voltage, 2).FullName, L"last line wins");
    // A code that is not in the table gives an item with Code 0 instead of failing.
    EXPECT_EQ(Ref.FindItem(C_Voltage, 3).Code, 0);
    EXPECT_EQ(Ref.FindItem(C_Voltage, 4).Code, 4);
    EXPECT_EQ(Ref.FindItem(C_Voltage, 4).FullName, L"");
    // Code 3 was skipped, so the table holds only codes 1, 2 and 4 for this object.
    EXPECT_EQ(Ref.Items.at(C_Voltage.IntVal).size(), 3u);
    EXPECT_EQ(Ref.FindItem(C_Current, 7).FullName, L"Обрыв");
    EXPECT_EQ(Ref.Items.size(), 2u);
    EXPECT_TRUE(Ref.IsObisExist(C_Current));
    EXPECT_FALSE(Ref.IsObisExist(TObis(L"0.0.96.11.2.255")));
}

TEST_F(EventRef, AFileThatDoesNotParseLeavesAnEmptyTable)
{
    ASSERT_TRUE(Load(L"{ Voltage 0.0.96.11.0.255\n { Code 1\n FullName = \"x\"\n }\n}\n"));
    // Without the closing brace the parse fails, and the table from the previous load is cleared.
    EXPECT_FALSE(Load(L"{ Voltage 0.0.96.11.0.255\n { Code 1\n FullName = \"x\"\n }\n"));
    EXPECT_TRUE(Ref.Items.empty());
    EXPECT_FALSE(Ref.Init(Dir.Folder() + L"missing/"));
    ASSERT_TRUE(Load(L"{ Voltage 0.0.96.11.0.255\n { Code 1\n }\n}\n"));
    // One byte over C_SPS_RefFileMaxSize makes Init fail and leaves the table empty.
    std::filesystem::resize_file(Dir.Path() / "eventref.dat", C_SPS_RefFileMaxSize + 1);
    EXPECT_FALSE(Ref.Init(Dir.Folder()));
    EXPECT_TRUE(Ref.Items.empty());
}

TEST(EventRefQueries, LookupsNeedADetectedModel)
{
    TTempDir dir;
    WriteBytes(dir.Path() / "eventref.dat",
               U8(L"{ V 0.0.96.11.0.255\n { Code 5\n FullName = \"Фаза С — пропадание напряжения\"\n }\n}\n"
                  L"{ C 0.0.96.11.1.255\n { Code 1\n }\n}\n"));
    TSupportSys sys;
    TSupportSys::T_InitParams params;
    params.PathToLocalDB = dir.Folder();
    TError err;
    ASSERT_TRUE(sys.Init(err, params));

    S_RefItem item;
    // Preset so the test can see that failed lookups leave the item unwritten.
    item.FullName = L"untouched";
    // No model is set yet, so even a code that exists is not returned.
    EXPECT_FALSE(sys.Get_EventCodeInfo(C_Voltage, 5, item));
    EXPECT_FALSE(sys.Get_EventCodeInfo(C_Voltage, 0, item));
    EXPECT_EQ(item.FullName, L"untouched");
    EXPECT_FALSE(sys.Get_ObisIsEventCode(C_Voltage));

    T_MeterStartInfo meter = MakerMeter(L"101-1", L"1");
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    ASSERT_TRUE(sys.SetModel(err, meter, mode, changed));
    EXPECT_TRUE(sys.Get_EventCodeInfo(C_Voltage, 5, item));
    EXPECT_EQ(item.FullName, L"Фаза С — пропадание напряжения");
    // Code 6 is absent and fails, yet code 0 below succeeds with an empty name for a known event
    // object.
    EXPECT_FALSE(sys.Get_EventCodeInfo(C_Voltage, 6, item));
    EXPECT_TRUE(sys.Get_EventCodeInfo(C_Voltage, 0, item));
    EXPECT_EQ(item.FullName, L"");
    EXPECT_TRUE(sys.Get_ObisIsEventCode(C_Voltage));
    EXPECT_FALSE(sys.Get_ObisIsEventCode(TObis(L"0.0.96.11.4.255")));

    // Get_EventCodesObisList appends both event objects after the entries already in the list
    // rather than replacing them.
    std::vector<TObis> list = {TObis(L"1.1.1.1.1.1"), TObis(L"2.2.2.2.2.2")};
    ASSERT_TRUE(sys.Get_EventCodesObisList(list));
    EXPECT_EQ(list, (std::vector<TObis>{TObis(L"1.1.1.1.1.1"), TObis(L"2.2.2.2.2.2"), C_Voltage, C_Current}));
}

} // namespace

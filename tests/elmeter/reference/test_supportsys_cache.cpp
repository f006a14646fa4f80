/*
 * Tests the per-model scaler cache. GetFileNameOfModel turns a model sign into a file name that
 * lies inside the reference folder. A TSPS_ObjectCache keeps scalers keyed by OBIS code and
 * interface class and writes them to the current model's file; a second cache that selects the
 * same model reads them back. The fixture calls Init on a fresh temporary folder before each test,
 * so SetModel must come before SetCache_Scaler can write. Other tests cover switching models, two
 * signs sharing one file, malformed files, and which log entries each log level writes.
 */
#include <gtest/gtest.h>

#include "reference_test_support.h"
#include "zr_elmeter_limits.h"
#include "reference/zr_supportsys_cache.h"

using namespace Korvel::Elmeter;
using namespace Korvel::Elmeter::Test;
using namespace Korvel::System;

namespace {

// Two distinct OBIS keys, so the tests can show that entries stored under different codes are kept
// apart.
const TObis C_EnergyImport(L"1.0.1.8.0.255");
const TObis C_MaxDemand(L"1.0.1.6.0.255");

// Negative scalers are valid input here, as the max-demand case stores -2 and reads it back
// unchanged.
T_DLMS_Scaler Scaler(E_COSEM_Unit pUnit, int8_t pScaler)
{
    T_DLMS_Scaler scaler;
    scaler.Edizm = pUnit;
    scaler.Scaler = pScaler;
    return scaler;
}

// Name becomes the gtest case name through the lambda at the end of INSTANTIATE_TEST_SUITE_P.
struct S_NameCase {
    const char* Name;
    std::wstring Sign;
    std::wstring File;
};

class ImcFileName : public ::testing::TestWithParam<S_NameCase> {};

TEST_P(ImcFileName, StaysInTheFolder)
{
    // GetFileNameOfModel is static and returns only the file name; the folder is added by
    // SetModel, as CurFileName shows later.
    EXPECT_EQ(TSPS_ObjectCache::GetFileNameOfModel(GetParam().Sign), GetParam().File);
}

// Each character outside letters, digits, '-' and '_' becomes one '_': "../a/b\\c" has 8
// characters and gives "___a_b_c". Non-ASCII letters are replaced too, so "Овра.1" gives five
// underscores then "1". The name is cut to C_SPS_ImcNameMaxChars before ".imc" is added, and an
// empty sign gives no file name at all.
INSTANTIATE_TEST_SUITE_P(
    Signs, ImcFileName,
    ::testing::Values(S_NameCase{"DotsBecomeUnderscores", L"1.2.3", L"1_2_3.imc"},
                      S_NameCase{"LettersDigitsHyphenKept", L"ZRCOVRA101-x_Y", L"ZRCOVRA101-x_Y.imc"},
                      S_NameCase{"SlashesAndParentParts", L"../a/b\\c", L"___a_b_c.imc"},
                      S_NameCase{"ControlCharacterAndColon", std::wstring(L"a\x01" L"b:c"), L"a_b_c.imc"},
                      S_NameCase{"NonAscii", L"Овра.1", L"_____1.imc"},
                      S_NameCase{"CappedLength", std::wstring(100, L'A'), std::wstring(C_SPS_ImcNameMaxChars, L'A') + L".imc"},
                      S_NameCase{"EmptySignNoFile", L"", L""}),
    [](const ::testing::TestParamInfo<S_NameCase>& pInfo) { return std::string(pInfo.param.Name); });

class ScalerCache : public ::testing::Test {
protected:
    TTempDir Dir;
    TLogCapture Logs;
    TSPS_ObjectCache Cache;

    void SetUp() override
    {
        TError err;
        // With log level 4, notices such as the missed-lookup message are written; the level-2
        // test below shows they are dropped at a lower level.
        ASSERT_TRUE(Cache.Init(err, Dir.Folder(), &Logs.Master, 4));
    }
    // Uses its own TError, so a test sees only whether the lookup hit.
    bool Find(TSPS_ObjectCache& pCache, TObis pObis, E_COSEM_ICID pClass, T_DLMS_Scaler& pResult)
    {
        TError err;
        return pCache.GetCache_Scaler(err, pObis, pClass, pResult);
    }
};

TEST_F(ScalerCache, StoredScalersReadBackFromTheModelsFile)
{
    TError err;
    // The file name keeps only the digits and separators of this sign, while CurModel keeps the
    // full sign.
    ASSERT_TRUE(Cache.SetModel(err, L"Овра.1.2"));
    EXPECT_EQ(Cache.CurFileName, Dir.Folder() + L"_____1_2.imc");
    ASSERT_TRUE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 3)));
    ASSERT_TRUE(Cache.SetCache_Scaler(C_MaxDemand, C_ICID_Demand, Scaler(C_COSEM_Unit_Watt, -2)));
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() / "_____1_2.imc"));

    // A second cache with no log and level 0 only reads the file the first one wrote, so these
    // checks prove the scalers were persisted and not just held in memory.
    TSPS_ObjectCache again;
    ASSERT_TRUE(again.Init(err, Dir.Folder(), nullptr, 0));
    ASSERT_TRUE(again.SetModel(err, L"Овра.1.2"));
    EXPECT_EQ(again.CurModel, L"Овра.1.2"); // the sign travels as UTF-16
    T_DLMS_Scaler found;
    ASSERT_TRUE(Find(again, C_EnergyImport, C_ICID_Register, found));
    EXPECT_EQ(found.Edizm, C_COSEM_Unit_WattHour);
    EXPECT_EQ(found.Scaler, 3);
    ASSERT_TRUE(Find(again, C_MaxDemand, C_ICID_Demand, found));
    EXPECT_EQ(found.Scaler, -2);
    EXPECT_FALSE(Find(again, C_EnergyImport, C_ICID_Extended, found)); // the class is part of the key
    // Only the two stored pairs come back from the file.
    EXPECT_EQ(again.Scalers.size(), 2u);
}

TEST_F(ScalerCache, TheClassChoosesTheScalerAttribute)
{
    TError err;
    ASSERT_TRUE(Cache.SetModel(err, L"1.2.3"));
    ASSERT_TRUE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 0)));
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() / "1_2_3.imc"));
    T_DLMS_Scaler found;
    // The OBIS code matches but the class differs, so the lookup misses and a notice is logged.
    EXPECT_FALSE(Find(Cache, C_EnergyImport, C_ICID_Demand, found)); // attribute 4
    EXPECT_TRUE(Logs.Contains(L"Запрошенный скалер "));

    err.Clear();
    // The cache keeps no scaler for C_ICID_Data: the lookup returns false without raising an
    // error, and the store below is refused, so the size stays 1.
    EXPECT_FALSE(Cache.GetCache_Scaler(err, C_EnergyImport, C_ICID_Data, found));
    EXPECT_FALSE(err.IsError());
    EXPECT_FALSE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Data, Scaler(C_COSEM_Unit_WattHour, 0)));
    EXPECT_EQ(Cache.Scalers.size(), 1u);
}

// Selecting model B empties the in-memory scalers; selecting A again reloads them from A's file.
TEST_F(ScalerCache, AnotherModelStartsEmptyAndSwitchingBackReloads)
{
    TError err;
    ASSERT_TRUE(Cache.SetModel(err, L"A.1"));
    ASSERT_TRUE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 1)));
    ASSERT_TRUE(Cache.SetModel(err, L"B.1"));
    T_DLMS_Scaler found;
    EXPECT_FALSE(Find(Cache, C_EnergyImport, C_ICID_Register, found));
    ASSERT_TRUE(Cache.SetModel(err, L"A.1"));
    EXPECT_TRUE(Find(Cache, C_EnergyImport, C_ICID_Register, found));
}

// "A.1" and "A_1" both map to A_1.imc. The file records the sign that wrote it, so A_1 does not
// take A.1's scalers; it starts empty and logs which model owns the file.
TEST_F(ScalerCache, SignsSharingAFileNameNeverShareScalers)
{
    TError err;
    ASSERT_TRUE(Cache.SetModel(err, L"A.1"));
    ASSERT_TRUE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 1)));
    ASSERT_TRUE(Cache.SetModel(err, L"A_1"));
    EXPECT_EQ(Cache.CurModel, L"A_1");
    EXPECT_TRUE(Cache.Scalers.empty());
    EXPECT_TRUE(Logs.Contains(L"принадлежит модели 'A.1'"));
}

TEST_F(ScalerCache, ASignThatNamesAnotherFolderIsStoredInTheReferenceFolder)
{
    TError err;
    // "../../x/\x01y" has 10 characters; the 8 that are not letters become '_', giving
    // "______x__y.imc" directly in the folder.
    ASSERT_TRUE(Cache.SetModel(err, L"../../x/\x01y"));
    ASSERT_TRUE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 1)));
    EXPECT_EQ(std::filesystem::path(Cache.CurFileName).parent_path(), Dir.Path());
    EXPECT_TRUE(std::filesystem::exists(Dir.Path() / "______x__y.imc"));
}

TEST_F(ScalerCache, StoreBeforeAnyModelKeepsThePairAndFails)
{
    // With no model there is no file to write, so the call fails, yet the pair is still added to
    // the in-memory map.
    EXPECT_FALSE(Cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 1)));
    EXPECT_EQ(Cache.Scalers.size(), 1u);
}

// Bytes are written as the model's file before SetModel; Logged is a text fragment expected in the
// log.
struct S_BadFileCase {
    const char* Name;
    std::string Bytes;
    const wchar_t* Logged;
};

class ScalerCacheBadFile : public ScalerCache, public ::testing::WithParamInterface<S_BadFileCase> {};

// A bad file does not make SetModel fail. The model is selected with an empty cache, and the load
// error is logged with a common prefix plus the case's own detail.
TEST_P(ScalerCacheBadFile, LeavesTheCacheEmptyAndTheModelSet)
{
    WriteBytes(Dir.Path() / "M_1.imc", GetParam().Bytes);
    TError err;
    ASSERT_TRUE(Cache.SetModel(err, L"M.1"));
    EXPECT_TRUE(Cache.Scalers.empty());
    EXPECT_TRUE(Logs.Contains(L"Ошибка загрузки файла "));
    EXPECT_TRUE(Logs.Contains(GetParam().Logged));
}

// The std::string(ptr, 3) constructor keeps the embedded zero byte that a plain literal would cut
// off.
INSTANTIATE_TEST_SUITE_P(
    Files, ScalerCacheBadFile,
    ::testing::Values(S_BadFileCase{"NotZRS", "\xFE\x01\x02", L"Неправильный формат файла"},
                      S_BadFileCase{"Truncated", std::string("\x21\x00\x05", 3), L"[ERR]"},
                      S_BadFileCase{"RootNotATaggedStructure", std::string("\x12\x00\x05", 3),
                                    L"корневой объект ожидался TaggedStruct"}),
    [](const ::testing::TestParamInfo<S_BadFileCase>& pInfo) { return std::string(pInfo.param.Name); });

TEST_F(ScalerCache, AFileWithoutTheScalerArrayIsRefused)
{
    ZRS_Variant file;
    // A valid file that holds only field 1, the model sign, and has no scaler array.
    file.SetTag_TagStruct8()->SetFieldAs_Utf16(1, L"M.1");
    TError err;
    ASSERT_TRUE(file.SaveToFile(err, Dir.W("M_1.imc")));
    // The sign is read before the array is checked, so CurModel is set even though the load fails
    // with the parse error.
    EXPECT_FALSE(Cache.LoadFromFile(err, Dir.W("M_1.imc")));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка парсинга: ожидался массив структур");
    EXPECT_EQ(Cache.CurModel, L"M.1");
    EXPECT_TRUE(Cache.Scalers.empty());
}

// At level 2 the notices for adding a scaler and registering a model are not written, yet the text
// still contains an [ERR] entry.
TEST(ScalerCacheLog, LevelTwoWritesNoNotices)
{
    TTempDir dir;
    TLogCapture logs;
    TSPS_ObjectCache cache;
    TError err;
    ASSERT_TRUE(cache.Init(err, dir.Folder(), &logs.Master, 2));
    ASSERT_TRUE(cache.SetModel(err, L"Q"));
    ASSERT_TRUE(cache.SetCache_Scaler(C_EnergyImport, C_ICID_Register, Scaler(C_COSEM_Unit_WattHour, 1)));
    T_DLMS_Scaler found;
    EXPECT_FALSE(cache.GetCache_Scaler(err, C_MaxDemand, C_ICID_Demand, found));
    const std::wstring text = logs.Text();
    EXPECT_EQ(text.find(L"Добавляется скалер"), std::wstring::npos);
    EXPECT_EQ(text.find(L"Регистрируется модель"), std::wstring::npos);
    EXPECT_NE(text.find(L"[ERR]"), std::wstring::npos);
}

} // namespace

/*
 * Checks the firmware-upgrade script commands: the read command's field table and COSEM bindings,
 * the write command's defaults, the signature helper that turns a CRC into spaced hex character
 * codes, loading an image file into the write command, and carrying the loaded image through a
 * script copy. The FWFiles fixture gives every test a private temporary folder and writes small
 * files into it, so the file-based tests build their inputs on disk. Bytes turns text into a
 * TSmartBuffer so buffers can be compared directly against expected contents.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "script/scmd_test_util.h"
#include "zr_elmeter_limits.h"
#include "script/zr_scmd_base.h"
#include "script/zr_scmd_fwupgrade.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// A folder of its own per test process: ctest runs the tests in parallel.
class FWFiles : public ::testing::Test {
protected:
    // Private folder for the running test; SetUp creates it and TearDown removes it with
    // everything inside.
    std::filesystem::path Dir;

    void SetUp() override
    {
        // The process id and the test name together make the folder unique, so parallel processes
        // and successive tests in one process never share files; e.g. pid 4021 running LoadBinFile
        // gets zr_fwupgrade_4021_LoadBinFile.
        Dir = std::filesystem::temp_directory_path() /
              ("zr_fwupgrade_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clearing first removes leftovers from an earlier run that ended without TearDown, so
        // each test starts with an empty folder.
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override { std::filesystem::remove_all(Dir); }

    // Writes pBytes as a binary file named pName inside Dir and returns its full path as a wide
    // string, the form the command API takes; an empty pBytes yields a zero-length file.
    std::wstring Write(const char* pName, const std::string& pBytes) const
    {
        const std::filesystem::path path = Dir / pName;
        // The temporary ofstream is flushed and closed at the end of this statement, so the file
        // is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << pBytes;
        return path.wstring();
    }
};

// Copies the characters of pText byte for byte into a buffer; embedded zero bytes are kept because
// the iterator range, not a terminator, sets the length.
TSmartBuffer Bytes(const std::string& pText)
{
    return TSmartBuffer(TByteVector(pText.begin(), pText.end()));
}

} // namespace

TEST(ScmdFWUpgrade, FieldsAndTheirObjects)
{
    T_ScriptCmd_GetFWUpgrade cmd;
    // Each row is the expected field at that index: its display name, the value it must point at,
    // and the COSEM object, class, attribute and write access bound to it.
    struct Row {
        std::wstring Name;
        const T_MeterValueBase* Value;
        const wchar_t* Obis;
        int Class, Attr;
        bool Writable;
    };
    const std::vector<Row> rows = {
        {L"Размер блока", &cmd.ImageBlockSize, L"0.0.44.0.0.255", 18, 2, false},
        {L"Статус блоков", &cmd.BlockStatus, L"0.0.44.0.0.255", 18, 3, false},
        {L"Ожидаемый блок", &cmd.FirstNoTransferedBlock, L"0.0.44.0.0.255", 18, 4, false},
        {L"Передача блоков разрешена", &cmd.TrasferEnabled, L"0.0.44.0.0.255", 18, 5, false},
        {L"Статус загрузки прошивки", &cmd.TransferStatus, L"0.0.44.0.0.255", 18, 6, false},
        {L"Загруженные образы", &cmd.ImageInfo, L"0.0.44.0.0.255", 18, 7, false},
        {L"Обновление прошивки запрещено", &cmd.FWUpgradeDisabled, L"0.0.135.200.0.255", 1, 2, false},
        {L"Текущая версия ПО", &cmd.CurWareVer, L"0.0.96.1.8.255", 1, 2, false},
        {L"Расписание", &cmd.ExecutionTime, L"0.0.15.0.2.255", 22, 0, true},
    };
    // The loop compares GetFieldOnIndex index by index against the table, so the count must match
    // before it runs.
    ASSERT_EQ(cmd.GetCount_Fields(), rows.size());
    for (unsigned i = 0; i < rows.size(); ++i) {
        const S_FieldInfo field = cmd.GetFieldOnIndex(i);
        EXPECT_EQ(field.Name, rows[i].Name) << i;
        EXPECT_EQ(field.Ptr, rows[i].Value) << i;
        EXPECT_EQ(field.Ptr->SourceCosemObject.Obis, TObis(rows[i].Obis)) << i;
        EXPECT_EQ(field.Ptr->SourceCosemObject.ClassID, rows[i].Class) << i;
        EXPECT_EQ(field.Ptr->SourceCosemObject.AttrMetNo, rows[i].Attr) << i;
        EXPECT_TRUE(field.Ptr->AccessMode_Read) << i;
        EXPECT_EQ(field.Ptr->AccessMode_Write, rows[i].Writable) << i;
        // Every field except the block status reports read mode 1; the block status alone reports
        // 0.
        EXPECT_EQ(field.Ptr->ReadMode, field.Ptr == &cmd.BlockStatus ? 0 : 1) << i;
    }
    // The schedule is a composite whose parts sit on attributes 2, 3 and 4 of its object; only the
    // time list among them is writable, which is why the schedule row is the one marked writable.
    EXPECT_EQ(cmd.ExecutionTime.Script.SourceCosemObject.AttrMetNo, 2);
    EXPECT_FALSE(cmd.ExecutionTime.Script.AccessMode_Write);
    EXPECT_EQ(cmd.ExecutionTime.Type.SourceCosemObject.AttrMetNo, 3);
    EXPECT_FALSE(cmd.ExecutionTime.Type.AccessMode_Write);
    EXPECT_EQ(cmd.ExecutionTime.Times.SourceCosemObject.AttrMetNo, 4);
    EXPECT_TRUE(cmd.ExecutionTime.Times.AccessMode_Write);

    // A dictionary value prints its name followed by the number in parentheses; the dictionary
    // holds eight entries.
    cmd.TransferStatus.SetGood(T_ScriptCmd_GetFWUpgrade::C_ITS_ActivationSuccesful);
    EXPECT_EQ(cmd.TransferStatus.GetFrStr_Value(false), L"Активировано. ОК. (6)");
    cmd.TransferStatus.SetGood(T_ScriptCmd_GetFWUpgrade::C_ITS_NotInitiated);
    EXPECT_EQ(cmd.TransferStatus.GetFrStr_Value(false), L"Не инициализирована (0)");
    EXPECT_EQ(cmd.TransferStatus.Dict.size(), 8u);

    // A new write command neither transfers nor acts, and waits 30000 ms for verification and
    // 120000 ms for activation.
    T_ScriptCmd_SetFWUpgrade set;
    EXPECT_EQ(set.TransferMode, T_ScriptCmd_SetFWUpgrade::C_NoTransfer);
    EXPECT_EQ(set.ActionMode, T_ScriptCmd_SetFWUpgrade::C_NoAction);
    EXPECT_EQ(set.TimeWaitMS_Verify, 30000u);
    EXPECT_EQ(set.TimeWaitMS_Activate, 120000u);
    // Only the transfer and action results are registered as set results.
    ScmdTest::ExpectSetResults(set, {&set.Result_Transfer, &set.Result_Action});
}

// The four hex digits of the CRC-16/KERMIT, spelt as the hex codes of their characters.
TEST(ScmdFWUpgrade, SignatureOfBytes)
{
    // Each case pairs input bytes with the expected signature; e.g. "abc" gives CRC 0x58E9, whose
    // digits 5, 8, E, 9 have the ASCII codes 35, 38, 45, 39.
    struct Case {
        const char* Name;
        std::string Bytes;
        std::wstring Sign;
    };
    const Case cases[] = {
        {"abc: CRC 58E9", "abc", L"35 38 45 39"},
        {"one zero byte: CRC 0", std::string(1, '\0'), L"30 30 30 30"},
        {"the check string: CRC 2189", "123456789", L"32 31 38 39"},
    };
    for (const Case& c : cases) {
        TError err;
        // Preset to a marker so the test can tell that success overwrites the output and failure
        // leaves it alone.
        std::wstring sign = L"old";
        ASSERT_TRUE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, Bytes(c.Bytes), sign)) << c.Name;
        EXPECT_EQ(sign, c.Sign) << c.Name;
        EXPECT_FALSE(err.IsError()) << c.Name;
    }

    TError err;
    std::wstring sign = L"old";
    // An empty buffer fails with C_ERC_NoData and leaves the output string untouched.
    EXPECT_FALSE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, TSmartBuffer(), sign));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
    EXPECT_EQ(err.GetFrStr(), L"Нет данных для подсчёта CRC");
    EXPECT_EQ(sign, L"old");
}

TEST_F(FWFiles, SignatureOfAFile)
{
    TError err;
    std::wstring sign;
    // The file form reads the file and gives the same signature as the buffer form for the same
    // bytes.
    ASSERT_TRUE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, Write("abc.bin", "abc"), sign));
    EXPECT_EQ(sign, L"35 38 45 39");

    EXPECT_FALSE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, (Dir / "missing.bin").wstring(), sign));
    EXPECT_EQ(err.GetLastCode(), C_ERC_CommonOpen);
    // Cleared so the following checks see only the error from the next call.
    err.Clear();
    EXPECT_FALSE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, Write("empty.bin", ""), sign));
    EXPECT_EQ(err.GetFrStr(), L"Нет данных для подсчёта CRC");
    // Neither failure touched the signature left by the first call.
    EXPECT_EQ(sign, L"35 38 45 39");
}

TEST_F(FWFiles, LoadBinFile)
{
    const std::wstring abc = Write("abc.bin", "abc");
    // Each case sets the file name and a preset signature, then states whether loading succeeds,
    // the error code, and the signature expected afterwards; an empty Sign means the preset must
    // stay.
    struct Case {
        const char* Name;
        std::wstring FileName;
        std::wstring PresetSign;
        bool Ok;
        E_ErrorCode Code;
        std::wstring Sign;
    };
    // An empty name, a missing path, a folder and an empty file all fail; a preset signature is
    // kept instead of a computed one, and with a preset even an empty file loads.
    const Case cases[] = {
        {"no file name", L"", L"", false, C_ERC_NoData, L""},
        {"a missing file", (Dir / "missing.bin").wstring(), L"", false, C_ERC_CommonOpen, L""},
        {"a folder", Dir.wstring(), L"", false, C_ERC_CommonOpen, L""},
        {"an empty file", Write("empty.bin", ""), L"", false, C_ERC_NoData, L""},
        {"the signature computed", abc, L"", true, C_ERC_NoError, L"35 38 45 39"},
        {"a preset signature stays", abc, L"41 42", true, C_ERC_NoError, L"41 42"},
        {"an empty file with a preset signature", Write("empty2.bin", ""), L"41 42", true, C_ERC_NoError, L"41 42"},
    };
    for (const Case& c : cases) {
        T_ScriptCmd_SetFWUpgrade cmd;
        cmd.FileName = c.FileName;
        cmd.BinSign = c.PresetSign;
        // Seeded with known bytes so a failed load can be shown to leave the previous image in
        // place.
        cmd.WareBin = Bytes("old");
        TError err;
        EXPECT_EQ(cmd.LoadBinFile(err), c.Ok) << c.Name;
        EXPECT_EQ(err.GetLastCode(), c.Code) << c.Name;
        if (c.Ok) {
            // On success the image holds exactly the file's bytes, which are empty for the empty
            // file loaded with a preset signature.
            EXPECT_EQ(cmd.WareBin, Bytes(c.FileName == abc ? "abc" : "")) << c.Name;
        } else {
            EXPECT_EQ(cmd.WareBin, Bytes("old")) << "a failed load leaves the image as it was: " << c.Name;
        }
        EXPECT_EQ(cmd.BinSign, c.Sign.empty() ? c.PresetSign : c.Sign) << c.Name;
    }

    // A default-constructed command has no file name; its error text differs from the empty-file
    // text although the case table shows both end in C_ERC_NoData.
    T_ScriptCmd_SetFWUpgrade noName;
    TError err;
    ASSERT_FALSE(noName.LoadBinFile(err));
    EXPECT_EQ(err.GetFrStr(), L"Не указан файл прошивки");
}

// A file larger than any image is refused without being held in memory whole.
TEST_F(FWFiles, OversizedFileIsRefused)
{
    const std::filesystem::path path = Dir / "huge.bin";
    Write("huge.bin", "x");
    // The one-byte file is grown to C_FWImage_MaxFileSize + 1 bytes, the smallest size that must
    // be refused; the limit is widened to std::uintmax_t before adding one so the sum cannot
    // overflow its own type.
    std::filesystem::resize_file(path, std::uintmax_t{C_FWImage_MaxFileSize} + 1);

    T_ScriptCmd_SetFWUpgrade cmd;
    cmd.FileName = path.wstring();
    TError err;
    // Refusal reports C_ERC_LimitExceeded and leaves both image and signature empty.
    EXPECT_FALSE(cmd.LoadBinFile(err));
    EXPECT_EQ(err.GetLastCode(), C_ERC_LimitExceeded);
    EXPECT_NE(err.GetFrStr().find(L"Файл прошивки слишком велик"), std::wstring::npos) << err.GetFrStr();
    EXPECT_TRUE(cmd.WareBin.empty());
    EXPECT_TRUE(cmd.BinSign.empty());

    err.Clear();
    std::wstring sign;
    // The signature helper applies the same size limit to files.
    EXPECT_FALSE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, path.wstring(), sign));
    EXPECT_EQ(err.GetLastCode(), C_ERC_LimitExceeded);
}

TEST_F(FWFiles, CopiesCarryTheImage)
{
    // The command is built inside a script because RoundTrip copies whole scripts; ownership of
    // the script passes to RoundTrip.
    auto script = std::make_unique<T_MeterScript>();
    auto* cmd = ScmdTest::AddTo<T_ScriptCmd_SetFWUpgrade>(*script, C_SCTag_FWUprgadeSet);
    ASSERT_NE(cmd, nullptr);
    cmd->FileName = Write("abc.bin", "abc");
    TError err;
    ASSERT_TRUE(cmd->LoadBinFile(err));
    // Every field is moved off its default so a copy that dropped any of them would show up.
    cmd->TransferMode = T_ScriptCmd_SetFWUpgrade::C_UploadContinue;
    cmd->ActionMode = T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule;
    cmd->TimeWaitMS_Verify = 1000;
    cmd->TimeWaitMS_Activate = 2000;
    cmd->ExecutionTime.Times.Values.push_back(TDateTime(2025, 1, 2, 3, 4, 5, 0));
    cmd->ExecutionTime.Times.SetGood();
    // Set(true, ...) records success, which reads back as C_ResSum_CompleteSuccess.
    cmd->Result_Transfer.Set(true, TError());

    T_MeterScript back;
    auto* copy = ScmdTest::RoundTrip<T_ScriptCmd_SetFWUpgrade>(std::move(script), back);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->WareBin, Bytes("abc"));
    EXPECT_EQ(copy->BinSign, L"35 38 45 39");
    EXPECT_EQ(copy->FileName, (Dir / "abc.bin").wstring());
    EXPECT_EQ(copy->TransferMode, T_ScriptCmd_SetFWUpgrade::C_UploadContinue);
    EXPECT_EQ(copy->ActionMode, T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule);
    EXPECT_EQ(copy->TimeWaitMS_Verify, 1000u);
    EXPECT_EQ(copy->TimeWaitMS_Activate, 2000u);
    EXPECT_EQ(copy->ExecutionTime.Times.Values.size(), 1u);
    EXPECT_EQ(copy->Result_Transfer.Result, C_ResSum_CompleteSuccess);

    // Preparing the copy for a run resets the transfer result to C_ResSum_NotNeeded but keeps the
    // loaded image, since the image is the input to send.
    back.PrepareBeforeStart();
    EXPECT_EQ(copy->Result_Transfer.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(copy->WareBin, Bytes("abc")) << "the image to send stays";
}

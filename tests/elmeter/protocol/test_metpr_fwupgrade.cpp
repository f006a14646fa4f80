// The firmware upgrade against the test meter's image transfer: images of whole and of not whole blocks, the
// resumed transfer, the refusal while the meter is busy, verification and activation with the connection opened
// anew while the meter verifies and restarts, the scheduled activation, and a verification that never ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "metpr_own_meter.h"
#include "test_image_transfer.h"
#include "script/zr_scmd_fwupgrade.h"

using namespace metpr_test;

namespace {

const std::string C_Obis_Image = "0.0.44.0.0.255";
const std::string C_Action_Verify = "ACTION 18 0.0.44.0.0.255 3";
const std::string C_Action_Activate = "ACTION 18 0.0.44.0.0.255 4";
const std::vector<std::string> C_ReadState{"GET 18 0.0.44.0.0.255 2", "GET 18 0.0.44.0.0.255 4",
                                           "GET 18 0.0.44.0.0.255 6"};

using E_Transfer = T_ScriptCmd_SetFWUpgrade::E_TransferMode;
using E_Action = T_ScriptCmd_SetFWUpgrade::E_ActionMode;

std::size_t CountFrom(const std::vector<std::string>& pExchange, const std::string& pAfter, const std::string& pLine)
{
    auto it = std::find(pExchange.begin(), pExchange.end(), pAfter);
    return static_cast<std::size_t>(std::count(it, pExchange.end(), pLine));
}

class MetPrFirmware : public ::testing::Test {
protected:
    // The meter outlives the rig that serves it.
    T_ImageTestMeter Meter;
    T_MeterRig Rig;
    TByteVector Image;
    T_ImageTestMeter::S_Image Setup;

    // An image of pSize bytes in a file; the meter holds its first pBlocks blocks when asked.
    void MakeImage(std::size_t pSize, uint32_t pBlocks = 0)
    {
        Image = Pattern(pSize, 3);
        std::ofstream(Rig.Folder.Path() / "image.bin", std::ios::binary)
            .write(reinterpret_cast<const char*>(Image.data()), static_cast<std::streamsize>(Image.size()));
        if (pBlocks > 0) {
            Setup.Preloaded = Image;
            Setup.PreloadedBlocks = pBlocks;
            Setup.PreloadedImageSize = static_cast<uint32_t>(Image.size());
        }
    }

    void Open()
    {
        Meter.SetImage(Setup);
        Rig.Params.TimeOutRead = 250;
        StartOwnMeter(Rig, Meter, E_Line::Tcp);
        Rig.AsHlsAes();
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        Rig.Spodes().FWUpgradePauses = {20, 50, 300};
        Meter.ClearExchange();
    }

    void Prepare(T_ScriptCmd_SetFWUpgrade& pCmd, E_Transfer pTransfer, E_Action pAction)
    {
        pCmd.TransferMode = pTransfer;
        pCmd.ActionMode = pAction;
        pCmd.FileName = Rig.Folder.W("image.bin");
        pCmd.TimeWaitMS_Verify = 5000;
        pCmd.TimeWaitMS_Activate = 8000;
    }

    TByteVector Signature() const
    {
        TError err;
        std::wstring sign;
        T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(err, TSmartBuffer(Image), sign);
        return Hex(sign);
    }
};

} // namespace

// k blocks of B bytes, or k and one of a single byte: each block in one Action whose octet-string carries its
// length in the one A-XDR form (128 bytes: 81 80); the image is initiated with its signature and size.
struct S_SizeCase {
    const char* Name;
    std::size_t Size;
    std::vector<uint32_t> Blocks;
};

class MetPrFirmwareSizes : public MetPrFirmware, public ::testing::WithParamInterface<S_SizeCase> {};

std::string SizeName(const ::testing::TestParamInfo<S_SizeCase>& pInfo)
{
    return pInfo.param.Name;
}

TEST_P(MetPrFirmwareSizes, SendsTheImageBlockByBlock)
{
    const S_SizeCase& c = GetParam();
    MakeImage(c.Size);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadFromFirst, T_ScriptCmd_SetFWUpgrade::C_NoAction);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_Transfer.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_Action.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(Meter.BlockNumbers(), c.Blocks);
    EXPECT_EQ(Meter.ReceivedImage(), Image);
    EXPECT_EQ(Meter.Identifier(), Signature());
    EXPECT_EQ(Meter.Calls(18, C_Obis_Image, 1),
              std::vector<TByteVector>{T_AxdrWriter()
                                           .Structure(2)
                                           .OctetString(Signature())
                                           .DoubleLongUnsigned(static_cast<uint32_t>(c.Size))
                                           .Bytes()});

    const std::vector<TByteVector> blocks = Meter.Calls(18, C_Obis_Image, 2);
    ASSERT_EQ(blocks.size(), c.Blocks.size());
    const TByteVector first{0x02, 0x02, 0x06, 0x00, 0x00, 0x00, 0x00, 0x09, 0x81, 0x80};
    EXPECT_TRUE(std::equal(first.begin(), first.end(), blocks.front().begin()));
    EXPECT_EQ(blocks.front().size(), first.size() + 128);
    const std::size_t lastSize = c.Size % 128 == 0 ? 128 : c.Size % 128;
    EXPECT_EQ(blocks.back().size(), 7 + (lastSize == 128 ? 3 : 2) + lastSize);
    EXPECT_EQ(cmd.FirstNoTransferedBlock.Value, c.Blocks.size());
    EXPECT_EQ(Meter.Exchange().back(), "GET 18 0.0.44.0.0.255 6");
}

INSTANTIATE_TEST_SUITE_P(Images, MetPrFirmwareSizes,
                         ::testing::Values(S_SizeCase{"ThreeWholeBlocks", 3 * 128, {0, 1, 2}},
                                           S_SizeCase{"ThreeBlocksAndOneByte", 3 * 128 + 1, {0, 1, 2, 3}}),
                         SizeName);

// The meter has blocks 0 to 6 of ten: the transfer goes on from block 7 without a new initiation.
TEST_F(MetPrFirmware, ResumesFromTheMetersFirstMissingBlock)
{
    Setup.BlockSize = 64;
    Setup.Status = 1;
    MakeImage(10 * 64, 7);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadContinue, T_ScriptCmd_SetFWUpgrade::C_NoAction);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.Result_Transfer.Result, C_ResSum_CompleteSuccess);
    EXPECT_TRUE(Meter.Calls(18, C_Obis_Image, 1).empty());
    EXPECT_EQ(Meter.BlockNumbers(), (std::vector<uint32_t>{7, 8, 9}));
    EXPECT_EQ(Meter.ReceivedImage(), Image);
    EXPECT_EQ(cmd.FirstNoTransferedBlock.Value, 10u);
}

// A meter busy activating takes no transfer: nothing is sent after the state was read.
TEST_F(MetPrFirmware, RefusedWhileTheMeterActivates)
{
    Setup.Status = 5;
    MakeImage(3 * 128);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadFromFirst, T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate);
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain,
              L"Счётчик находится в режиме активации/проверки прошивки. Требуется подождать завершения операции");
    EXPECT_EQ(cmd.Result_Transfer.Result, C_ResSum_CompleteError);
    EXPECT_EQ(cmd.Result_Action.Result, C_ResSum_NotNeeded);
    EXPECT_EQ(Meter.Exchange(), C_ReadState);
}

// The whole road: the image sent, its verification watched with the connection opened anew for every look,
// the activation, the meter silent while it restarts, and back with the new firmware.
TEST_F(MetPrFirmware, UploadsVerifiesAndActivatesAcrossTheRestart)
{
    Setup.VerifyTime = std::chrono::milliseconds(300);
    Setup.RestartTime = std::chrono::milliseconds(1200);
    MakeImage(5 * 128 + 7);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadFromFirst, T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_Action.Result, C_ResSum_CompleteSuccess) << cmd.Result_Action.Error.GetFrStr();
    EXPECT_EQ(Meter.ReceivedImage(), Image);
    EXPECT_EQ(Meter.Restarts(), 1u);
    EXPECT_EQ(Meter.Status(), 6);

    const std::vector<std::string> exchange = Meter.Exchange();
    EXPECT_GE(CountFrom(exchange, C_Action_Verify, "SNRM"), 2u) << "the verification watched on new connections";
    EXPECT_GE(Meter.Unheard(), 2u) << "opens tried while the meter restarts";
    EXPECT_EQ(CountFrom(exchange, C_Action_Activate, "SNRM"), 1u);
    EXPECT_EQ(exchange.back(), "GET 18 0.0.44.0.0.255 6");

    T_ScriptCmd_GetFWUpgrade read;
    ASSERT_TRUE(Rig.Run(read)) << Rig.Err.GetFrStr();
    EXPECT_EQ(read.CurWareVer.Value, L"02.05-01.03.2025");
    EXPECT_EQ(read.TransferStatus.Value, 6);
}

// An activation time of two entries: one Set of execution_time, each entry {time, date} with the milliseconds
// dropped.
TEST_F(MetPrFirmware, SchedulesTheActivationAtTwoTimes)
{
    Setup.Status = 3;
    MakeImage(4 * 128, 4);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadContinue, T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule);
    cmd.ExecutionTime.Times.Values = {TDateTime(2025, 3, 1, 2, 30, 15, 450), TDateTime(2025, 3, 2, 3, 0, 0, 990)};
    cmd.ExecutionTime.Times.SetForWrite(1);
    ASSERT_TRUE(Rig.Run(cmd)) << Rig.Err.GetFrStr();
    EXPECT_EQ(cmd.Result_Action.Result, C_ResSum_CompleteSuccess);
    EXPECT_TRUE(Meter.BlockNumbers().empty());
    EXPECT_EQ(CountFrom(Meter.Exchange(), C_ReadState.front(), "SET 22 0.0.15.0.2.255 4"), 1u);

    const TByteVector written = Meter.Value(22, "0.0.15.0.2.255", 4);
    ASSERT_EQ(written.size(), 2u + 2 * (2 + 6 + 7));
    EXPECT_EQ(TByteVector(written.begin(), written.begin() + 4), (TByteVector{0x01, 0x02, 0x02, 0x02}));
    EXPECT_EQ(TByteVector(written.begin() + 4, written.begin() + 10), (TByteVector{0x09, 0x04, 2, 30, 15, 0}));
    EXPECT_EQ(TByteVector(written.begin() + 10, written.begin() + 16), (TByteVector{0x09, 0x05, 0x07, 0xE9, 3, 1}));
    EXPECT_EQ(TByteVector(written.begin() + 19, written.begin() + 25), (TByteVector{0x09, 0x04, 3, 0, 0, 0}));
    for (const TDateTime& time : cmd.ExecutionTime.Times.Values)
        EXPECT_EQ(time.mSeconds, 0);
}

// A verification whose end never comes ends in the time-out error; no activation follows.
TEST_F(MetPrFirmware, AVerificationThatNeverEndsTimesOutWithoutActivation)
{
    Setup.Status = 1;
    Setup.VerifyNeverEnds = true;
    MakeImage(2 * 128, 2);
    Open();
    T_ScriptCmd_SetFWUpgrade cmd;
    Prepare(cmd, T_ScriptCmd_SetFWUpgrade::C_UploadContinue, T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate);
    cmd.TimeWaitMS_Verify = 600;
    EXPECT_FALSE(Rig.Run(cmd));
    EXPECT_TRUE(Rig.Err.IsTimeOut());
    EXPECT_EQ(cmd.ResultError.GetLastItem()->MesMain, L"Не дождался результата проверки/активации");
    EXPECT_EQ(cmd.Result_Transfer.Result, C_ResSum_CompleteSuccess);
    EXPECT_EQ(cmd.Result_Action.Result, C_ResSum_CompleteError);
    const std::vector<std::string> exchange = Meter.Exchange();
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), C_Action_Verify), 1);
    EXPECT_EQ(std::count(exchange.begin(), exchange.end(), C_Action_Activate), 0);
    EXPECT_EQ(Meter.Status(), 2);
}

#pragma once

// The meter's firmware upgrade: the state of its image transfer (class 18), the upgrade lock, the current
// firmware version and the activation schedule; the write command uploads an image file block by block
// and then verifies, activates or schedules it. The image identifier (the file signature) is computed
// here, also for the pages that show it before anything is sent.

#include <cstdint>

#include "zr_error.h"
#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_base.h"
#include "values/zr_scmd_result.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ScriptCmd_GetFWUpgrade : public T_ScriptCmdBase {
public:
    // image_transfer_status of the image transfer object.
    enum E_ImageTransferStatus : int32_t {
        C_ITS_NotInitiated = 0,
        C_ITS_Initiated = 1,
        C_ITS_VerificationInitiated = 2,
        C_ITS_VerificationSuccesful = 3,
        C_ITS_VerificationFailed = 4,
        C_ITS_ActivationInitiated = 5,
        C_ITS_ActivationSuccesful = 6,
        C_ITS_ActivationFailed = 7,
    };

    T_MeterValue_UInt ImageBlockSize;
    // Not read unless the caller asks.
    T_MeterValue_BitString BlockStatus;
    T_MeterValue_UInt FirstNoTransferedBlock;
    T_MeterValue_Bool TrasferEnabled;
    T_MeterValue_Bool FWUpgradeDisabled;
    // An E_ImageTransferStatus number.
    T_MeterValue_SIntWithDict TransferStatus;
    // The images waiting for activation.
    T_MeterValue_ImageTrInfo ImageInfo;
    T_MeterValue_WareVersion CurWareVer;
    // The activation schedule; its execution times are what a scheduled activation writes.
    T_MeterValue_ActionSchedule ExecutionTime;

    T_ScriptCmd_GetFWUpgrade() : T_ScriptCmd_GetFWUpgrade(C_SCTag_FWUprgadeGet) {}

protected:
    explicit T_ScriptCmd_GetFWUpgrade(E_ScriptCmdTag pTag);
};

class T_ScriptCmd_SetFWUpgrade : public T_ScriptCmd_GetFWUpgrade {
public:
    enum E_TransferMode : int32_t {
        C_NoTransfer = 0,
        // Initiates the transfer and sends every block.
        C_UploadFromFirst = 1,
        // Goes on from the meter's first block not yet transferred.
        C_UploadContinue = 2,
    };
    enum E_ActionMode : int32_t {
        C_NoAction = 0,
        C_VerifyOnly = 1,
        C_VerifyAndActivate = 2,
        // The activation time comes from ExecutionTime.
        C_VerifyAndSchedule = 3,
    };

    E_TransferMode TransferMode = C_NoTransfer;
    E_ActionMode ActionMode = C_NoAction;
    Korvel::System::UnicodeString FileName;
    T_ScriptCmdResult Result_Transfer;
    T_ScriptCmdResult Result_Action;
    // The image bytes (LoadBinFile).
    Korvel::System::TSmartBuffer WareBin;
    // The image identifier as hexadecimal text; the transfer is initiated with the bytes it spells. One the
    // caller sets is kept.
    Korvel::System::UnicodeString BinSign;
    // Longest waits for the verification and the activation result, milliseconds.
    uint64_t TimeWaitMS_Verify = 30000;
    uint64_t TimeWaitMS_Activate = 120000;

    T_ScriptCmd_SetFWUpgrade();

    // The file FileName into WareBin, and its signature into BinSign when that is empty. A file larger
    // than C_FWImage_MaxFileSize is refused. On failure WareBin and BinSign stay as they were.
    bool LoadBinFile(Korvel::System::TError& pErr);

    // The signature of an image: its CRC-16/KERMIT as four upper-case hexadecimal digits, whose
    // character codes are written as hexadecimal byte pairs ("abc" → "35 38 45 39").
    static bool GetFileSign_ASCIICRC(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName,
                                     Korvel::System::UnicodeString& pResult);
    static bool GetFileSign_ASCIICRC(Korvel::System::TError& pErr, const Korvel::System::TSmartBuffer& pSrc,
                                     Korvel::System::UnicodeString& pResult);

    bool VM_Assign(const T_ScriptCmdBase& pSrc) override;

private:
    // The whole file, refused above the image limit.
    static bool LoadImageFile(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFileName,
                              Korvel::System::TSmartBuffer& pResult);
};

} // namespace Korvel::Elmeter

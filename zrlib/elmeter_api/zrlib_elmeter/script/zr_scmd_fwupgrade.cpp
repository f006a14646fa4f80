/*
 * Sets up the firmware-upgrade read and write commands. The read command binds its values to
 * attributes of the image transfer object, two data objects and a single-action schedule, names
 * the transfer states and registers the fields. The write command adds its transfer and action
 * results and loads the image file. LoadBinFile reads the named file up to a size limit, keeps
 * BinSign when it is given or else computes it as a CRC, and only on success replaces WareBin and
 * BinSign together. VM_Assign copies the fields through the base, then the upgrade settings that
 * are not fields.
 */
#include "script/zr_scmd_fwupgrade.h"

#include <algorithm>
#include <exception>
#include <string>

#include "zr_crypto.h"
#include "zr_elmeter_limits.h"
#include "values/zr_meterenums.h"
#include "values/zr_obis.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

// ---------------------------------------------------------------------------------------------------------
// Read

T_ScriptCmd_GetFWUpgrade::T_ScriptCmd_GetFWUpgrade(E_ScriptCmdTag pTag) : T_ScriptCmdBase(pTag)
{
    const TObis imageTransfer(L"0.0.44.0.0.255");
    // All image-transfer values share one object and differ only in attribute number, 2 through 7.
    ImageBlockSize.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 2);
    BlockStatus.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 3);
    // The block status keeps its read-only binding, but its read mode is set to 0.
    BlockStatus.ReadMode = 0;
    FirstNoTransferedBlock.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 4);
    TrasferEnabled.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 5);
    TransferStatus.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 6);
    ImageInfo.SetObis_RO(imageTransfer, C_ICID_ImageTransfer, 7);
    FWUpgradeDisabled.SetObis_RO(TObis(L"0.0.135.200.0.255"), C_ICID_Data, 2);
    CurWareVer.SetObis_RO(TObis(L"0.0.96.1.8.255"), C_ICID_Data, 2);
    const TObis activation(L"0.0.15.0.2.255");
    // The schedule as a whole is bound read-write at attribute 0. Its script and type parts are
    // read only, and only its times part is writable.
    ExecutionTime.SetObis_RW(activation, C_ICID_SingleActionShedule, 0);
    ExecutionTime.Script.SetObis_RO(activation, C_ICID_SingleActionShedule, 2);
    ExecutionTime.Type.SetObis_RO(activation, C_ICID_SingleActionShedule, 3);
    ExecutionTime.Times.SetObis_RW(activation, C_ICID_SingleActionShedule, 4);

    TransferStatus.Dict = {
        {C_ITS_NotInitiated, L"Не инициализирована"},
        {C_ITS_Initiated, L"Инициализирована"},
        {C_ITS_VerificationInitiated, L"Запущена проверка"},
        {C_ITS_VerificationSuccesful, L"Проверено. ОК."},
        {C_ITS_VerificationFailed, L"Проверка не прошла"},
        {C_ITS_ActivationInitiated, L"Активация запущена"},
        {C_ITS_ActivationSuccesful, L"Активировано. ОК."},
        {C_ITS_ActivationFailed, L"Ошибка активации"},
    };

    AddField(L"Размер блока", &ImageBlockSize);
    AddField(L"Статус блоков", &BlockStatus);
    AddField(L"Ожидаемый блок", &FirstNoTransferedBlock);
    AddField(L"Передача блоков разрешена", &TrasferEnabled);
    AddField(L"Статус загрузки прошивки", &TransferStatus);
    AddField(L"Загруженные образы", &ImageInfo);
    AddField(L"Обновление прошивки запрещено", &FWUpgradeDisabled);
    AddField(L"Текущая версия ПО", &CurWareVer);
    AddField(L"Расписание", &ExecutionTime);
}

// ---------------------------------------------------------------------------------------------------------
// Write

T_ScriptCmd_SetFWUpgrade::T_ScriptCmd_SetFWUpgrade() : T_ScriptCmd_GetFWUpgrade(C_SCTag_FWUprgadeSet)
{
    AddSetResult(&Result_Transfer);
    AddSetResult(&Result_Action);
}

bool T_ScriptCmd_SetFWUpgrade::LoadImageFile(TError& pErr, const UnicodeString& pFileName, TSmartBuffer& pResult)
{
    // One byte past the limit is enough to tell an oversized file, without reading all of it.
    TSmartBuffer bytes;
    // A file of the limit plus five bytes loads as the limit plus one and is refused, while a file
    // of exactly the limit passes. A failed read returns the error set by LoadFromFile.
    if (!bytes.LoadFromFile(pErr, pFileName, 0, C_FWImage_MaxFileSize + 1))
        return false;
    if (bytes.size() > C_FWImage_MaxFileSize) {
        pErr.Set(Korvel::System::C_ERC_LimitExceeded, L"Файл прошивки слишком велик",
                 pFileName + L": больше " + std::to_wstring(C_FWImage_MaxFileSize) + L" байт");
        return false;
    }
    // pResult is written only on success, so on any failure it keeps its previous contents.
    pResult = bytes;
    return true;
}

bool T_ScriptCmd_SetFWUpgrade::LoadBinFile(TError& pErr)
{
    try {
        // An empty file name fails before any file is touched.
        if (FileName.empty()) {
            pErr.Set_NoData(L"Не указан файл прошивки", L"");
            return false;
        }
        TSmartBuffer bytes;
        if (!LoadImageFile(pErr, FileName, bytes))
            return false;
        // A sign already in BinSign is kept and is not checked against the file. Only an empty
        // sign is computed from the loaded bytes.
        UnicodeString sign = BinSign;
        if (sign.empty() && !GetFileSign_ASCIICRC(pErr, bytes, sign))
            return false;
        // Both members change only after the bytes and the sign are in hand, so any failure leaves
        // them as they were.
        WareBin = bytes;
        BinSign = sign;
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_ScriptCmd_SetFWUpgrade::LoadBinFile");
        return false;
    }
}

bool T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(TError& pErr, const UnicodeString& pFileName,
                                                    UnicodeString& pResult)
{
    try {
        TSmartBuffer bytes;
        // Loads the file under the same size limit as LoadBinFile, then signs its bytes. An
        // exception from either step is turned into pErr naming the file.
        return LoadImageFile(pErr, pFileName, bytes) && GetFileSign_ASCIICRC(pErr, bytes, pResult);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Исключение при обработке файла '" + pFileName + L"'");
        return false;
    }
}

bool T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(TError& pErr, const TSmartBuffer& pSrc, UnicodeString& pResult)
{
    try {
        // Empty data fails instead of giving a CRC of nothing.
        if (pSrc.empty()) {
            pErr.Set_NoData(L"Нет данных для подсчёта CRC", L"");
            return false;
        }
        // The CRC runs on in pieces, so that no length is cut to the width of the CRC routine's count.
        constexpr std::size_t C_Piece = C_FWImage_MaxFileSize;
        // Each piece's call is given the CRC so far, so the pieces chain into one CRC over the
        // whole buffer.
        uint16_t crc = 0;
        for (std::size_t pos = 0; pos < pSrc.size(); pos += C_Piece) {
            // A buffer no larger than the file limit is handled in one pass, and the min keeps the
            // last piece inside the buffer.
            const auto count = static_cast<unsigned>(std::min(C_Piece, pSrc.size() - pos));
            crc = Korvel::System::Crypto_GetCRC16_WARE(pSrc.data() + pos, count, crc);
        }
        TSmartBuffer digits;
        // Each character of the CRC's hex text is stored as one byte, and those bytes are then
        // written out in hex. The sign is therefore the hex of the ASCII digits: the characters
        // "1A" become bytes 0x31 and 0x41.
        for (wchar_t digit : Korvel::System::Str_UIntToHex(crc, 2))
            digits.Put_Byte(static_cast<uint8_t>(digit));
        pResult = digits.GetAsHexString(digits.GetSize());
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"Исключение при подсчёте CRC");
        return false;
    }
}

bool T_ScriptCmd_SetFWUpgrade::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    // Nothing is copied unless the source is a firmware write command and the base copy of the
    // fields succeeds.
    const auto* src = SourceAs<T_ScriptCmd_SetFWUpgrade>(pSrc);
    if (src == nullptr || !T_ScriptCmdBase::VM_Assign(pSrc))
        return false;
    // The modes, the file name, the loaded image with its sign and the two wait times are not
    // registered fields, so they are copied here.
    TransferMode = src->TransferMode;
    ActionMode = src->ActionMode;
    FileName = src->FileName;
    WareBin = src->WareBin;
    BinSign = src->BinSign;
    TimeWaitMS_Verify = src->TimeWaitMS_Verify;
    TimeWaitMS_Activate = src->TimeWaitMS_Activate;
    return true;
}

} // namespace Korvel::Elmeter

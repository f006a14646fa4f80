// The firmware upgrade of the SPODES handler through the image transfer object (class 18, 0.0.44.0.0.255):
// image_transfer_initiate, image_block_transfer, image_verify and image_activate are its methods 1 to 4; the
// activation can also be scheduled through the single action schedule 0.0.15.0.2.255. While the meter verifies
// or activates an image (and restarts) the connection is opened anew for every look at its status.
//
// A wait that runs out is a failure: an activation never follows a verification whose end was not seen, and
// nothing reports success for an image the meter did not confirm.

#include <algorithm>
#include <cstdint>
#include <string>

#include "protocol/zr_metpr_spodes.h"
#include "protocol/zr_metpr_spodes_xdrmake.h"
#include "script/zr_scmd_fwupgrade.h"
#include "zr_system.h"

namespace Korvel::Elmeter {

using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_OctetString;
using Korvel::System::TXDR_Structure;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

using T_Cmd = T_ScriptCmd_GetFWUpgrade;

const wchar_t* const C_Obis_ImageTransfer = L"0.0.44.0.0.255";
const wchar_t* const C_Obis_ActivationSchedule = L"0.0.15.0.2.255";
constexpr unsigned C_Method_Initiate = 1;
constexpr unsigned C_Method_BlockTransfer = 2;
constexpr unsigned C_Method_Verify = 3;
constexpr unsigned C_Method_Activate = 4;
// Attribute of the single action schedule that FWUp_Schedule writes with the array of activation
// times.
constexpr unsigned C_Attr_ExecutionTime = 4;
// Error text shared by both waits when their time limit is reached; WaitRanOut adds which wait it
// was and the elapsed milliseconds.
const wchar_t* const C_WaitRanOut = L"Не дождался результата проверки/активации";

// Keeps only the low 32 bits of a meter value, so 0x100000040 becomes 0x40; block sizes and block
// numbers are used as 32-bit values throughout.
uint32_t Low32(uint64_t pValue)
{
    return static_cast<uint32_t>(pValue & UINT32_MAX);
}

// The status is only meaningful after TransferStatus was read good; the switches below compare it
// with the C_ITS_ constants and treat any other number as unsupported.
int64_t StatusOf(const T_ScriptCmd_GetFWUpgrade& pCmd)
{
    return pCmd.TransferStatus.Value;
}

// Blocks of pBlockSize bytes that hold pImageSize bytes, the last one short.
uint64_t BlockCount(uint64_t pImageSize, uint32_t pBlockSize)
{
    // Example: 1000 bytes in blocks of 128 gives 7 + 1 = 8 blocks, the last one holding 104 bytes;
    // an empty image gives 0. Callers reject a zero block size before calling, since it would
    // divide by zero here.
    return pImageSize / pBlockSize + (pImageSize % pBlockSize != 0 ? 1 : 0);
}

// Always returns false, so a switch can end with `return Unsupported(...)` and report the raw
// status number.
bool Unsupported(TError& pErr, int64_t pStatus)
{
    pErr.Set_BadState(L"Не поддерживаемый статус", std::to_wstring(pStatus));
    return false;
}

// Always returns false and marks the error as a timeout, naming the wait and how long it lasted.
bool WaitRanOut(TError& pErr, const wchar_t* pWhat, uint64_t pElapsed)
{
    pErr.Set_TimeOut(C_WaitRanOut, UnicodeString(pWhat) + L": прошло " + std::to_wstring(pElapsed) + L" мс");
    return false;
}

} // namespace

// ================= read =================

bool T_MetPr_Spodes::ExecCMD_GetFWUpgrade(TError& pErr, T_ScriptCmd_GetFWUpgrade* pCmd)
{
    if (!Check_CfgOrReader(pErr, true))
        return false;
    T_MeterValue_ActionSchedule& schedule = pCmd->ExecutionTime;
    // Loaded in this order; the first load that fails ends the read, and the values after it keep
    // whatever they held before.
    T_MeterValueBase* const values[] = {&pCmd->ImageBlockSize,    &pCmd->BlockStatus,    &pCmd->FirstNoTransferedBlock,
                                        &pCmd->TransferStatus,    &pCmd->TrasferEnabled, &pCmd->ImageInfo,
                                        &pCmd->FWUpgradeDisabled, &pCmd->CurWareVer,     &schedule.Script,
                                        &schedule.Type,           &schedule.Times};
    for (T_MeterValueBase* value : values)
        if (!LoadMeterValue(pErr, *value, false))
            return false;
    // The schedule only groups its parts; each part tells its own outcome.
    if (schedule.Script.IsGood() || schedule.Type.IsGood() || schedule.Times.IsGood())
        schedule.SetGood();
    // A value the meter refused does not fail the command: its own status carries the refusal.
    return true;
}

// ================= write =================

bool T_MetPr_Spodes::FWUp_ReadState(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd)
{
    // Only these three values are read, each with ReadMode 1; upload and actions need all three.
    for (T_MeterValueBase* value : {static_cast<T_MeterValueBase*>(&pCmd.ImageBlockSize),
                                    static_cast<T_MeterValueBase*>(&pCmd.FirstNoTransferedBlock),
                                    static_cast<T_MeterValueBase*>(&pCmd.TransferStatus)}) {
        value->ReadMode = 1;
        if (!LoadMeterValue(pErr, *value, false))
            return false;
    }
    // The checks run in this order, so when several values are bad, only the status message is
    // reported.
    if (!pCmd.TransferStatus.IsGood()) {
        pErr.Set_BadState(L"Не смог определить текущее состояние процесса передачи блоков", L"");
        return false;
    }
    if (!pCmd.FirstNoTransferedBlock.IsGood()) {
        pErr.Set_BadState(L"Не смог определить номер текущего блока для передачи", L"");
        return false;
    }
    if (!pCmd.ImageBlockSize.IsGood()) {
        pErr.Set_BadState(L"Не смог определить размер блока для передачи", L"");
        return false;
    }
    return true;
}

bool T_MetPr_Spodes::ExecCMD_SetFWUpgrade(TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd)
{
    T_ScriptCmd_SetFWUpgrade& cmd = *pCmd;
    // The result is only acted on after the no-work case below, so a command with neither transfer
    // nor action succeeds with a cleared error even when this check failed.
    const bool configurator = Check_CfgOrReader(pErr, true);
    const bool transfer = cmd.TransferMode != T_ScriptCmd_SetFWUpgrade::C_NoTransfer;
    const bool action = cmd.ActionMode != T_ScriptCmd_SetFWUpgrade::C_NoAction;
    if (!transfer && !action) {
        pErr.Clear();
        return true;
    }
    // The chain short-circuits left to right; the image file is loaded only for a transfer, and
    // the meter state is always read because both the upload and the actions depend on it.
    if (!configurator || !SetStat_StepInfo(pErr, L"Считываю файл") || (transfer && !cmd.LoadBinFile(pErr)) ||
        !SetStat_StepInfo(pErr, L"Считываю текущее состояние") || !FWUp_ReadState(pErr, cmd))
        return false;

    if (transfer) {
        if (!SetStat_StepInfo(pErr, L"Начинаю передачу блоков"))
            return false;
        const bool sent = ECMD_SetFWUp_Upload(pErr, pCmd);
        LogRes(L"Загрузка блоков ", sent, pErr);
        cmd.Result_Transfer.Set(sent, pErr);
        if (!sent)
            return false;
        // Re-reading the next block number and the status lets the actions below judge the meter
        // as it is after the upload, not as it was before it.
        const bool reread = LoadMeterValue(pErr, cmd.FirstNoTransferedBlock, false) &&
                            LoadMeterValue(pErr, cmd.TransferStatus, false);
        LogRes(L"Контрольное чтение статуса ", reread, pErr);
        if (!reread)
            return false;
    }
    // Clears what the upload step left in the error, so only a failure of the actions can be
    // reported from here on.
    pErr.Clear();

    if (!action) {
        LogMes(L"Действий после загрузки боков не заявлено");
    } else {
        if (!SetStat_StepInfo(pErr, L"Перехожу к проверке/активации прошивки"))
            return false;
        const bool done = ECMD_SetFWUp_ExecActions(pErr, pCmd);
        LogRes(L"Результат проверки/активации", done, pErr);
        // Result_Action keeps the outcome alongside Result_Transfer, so a caller can see which
        // stage failed.
        cmd.Result_Action.Set(done, pErr);
        if (!done)
            return false;
    }
    pErr.Clear();
    // An empty step text ends the progress display.
    return SetStat_StepInfo(pErr, L"");
}

// ================= block transfer =================

bool T_MetPr_Spodes::ECMD_SetFWUp_Upload(TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd)
{
    T_ScriptCmd_SetFWUpgrade& cmd = *pCmd;
    bool initiate = false;
    // Not initiated or after an activation, a new transfer always starts; after initiation or
    // verification, the transfer restarts only for C_UploadFromFirst and otherwise resumes; while
    // a verification or activation runs, nothing is sent. An unknown status resumes from the
    // meter's next block.
    switch (StatusOf(cmd)) {
    case T_Cmd::C_ITS_NotInitiated:
    case T_Cmd::C_ITS_ActivationSuccesful:
    case T_Cmd::C_ITS_ActivationFailed:
        initiate = true;
        break;
    case T_Cmd::C_ITS_Initiated:
    case T_Cmd::C_ITS_VerificationSuccesful:
    case T_Cmd::C_ITS_VerificationFailed:
        initiate = cmd.TransferMode == T_ScriptCmd_SetFWUpgrade::C_UploadFromFirst;
        break;
    case T_Cmd::C_ITS_VerificationInitiated:
    case T_Cmd::C_ITS_ActivationInitiated:
        pErr.Set_BadState(
            L"Счётчик находится в режиме активации/проверки прошивки. Требуется подождать завершения операции", L"");
        return false;
    default:
        break;
    }
    const uint32_t blockSize = Low32(cmd.ImageBlockSize.Value);
    // A zero block size would make BlockCount divide by zero, so it is refused here first.
    if (blockSize == 0) {
        pErr.Set_BadState(L"Не смог определить необходимое количество блоков - размер блока счётчика нулевой", L"");
        return false;
    }
    const uint64_t imageSize = cmd.WareBin.size();
    const uint64_t total = BlockCount(imageSize, blockSize);
    // Only an empty image gives zero blocks.
    if (total == 0) {
        pErr.Set_BadState(L"Не смог определить необходимое количество блоков", L"");
        return false;
    }
    const UnicodeString sizes = L"Размер прошивки: " + std::to_wstring(imageSize) + L", Размер блока: " +
                                std::to_wstring(blockSize) + L", Сигнатура: '" + cmd.BinSign +
                                L"', Кол-во блоков всего: " + std::to_wstring(total);
    // The meter's first untransferred block; the resume point unless a new transfer is initiated.
    uint32_t first = Low32(cmd.FirstNoTransferedBlock.Value);
    if (initiate) {
        LogMes(L"Инициирую начало передачи. " + sizes);
        TSmartBuffer ident;
        // BinSign must be a hex record of bytes; those bytes are sent as the image identifier.
        if (!ident.SetFromHexString(cmd.BinSign)) {
            pErr.Set_InvalidData(L"Сигнатура образа не является шестнадцатеричной записью байтов", cmd.BinSign);
            return false;
        }
        TXDR_Variant params;
        TXDR_Variant answer;
        // image_transfer_initiate takes a structure of {identifier octet-string, image size as
        // unsigned 32}; the size is cut to 32 bits.
        auto* st = XDR_Hold<TXDR_Structure>(params);
        st->AddItemValue_OSFromBuffer(ident.data(), 0, static_cast<uint32_t>(ident.size()));
        st->AddItemValue_UInt32(static_cast<uint32_t>(imageSize));
        if (!ActionRequest(pErr, TObis(C_Obis_ImageTransfer), C_ICID_ImageTransfer, C_Method_Initiate, params, answer))
            return false;
        // After initiation the meter expects block 0, so the local copy is reset without reading
        // it again.
        cmd.FirstNoTransferedBlock.SetGood(uint64_t{0});
        first = 0;
    } else {
        LogMes(L"Продолжаю передачу. " + sizes);
    }
    // Blocks before `first` are taken as already held by the meter and are not sent again.
    const bool sent = FWUp_SendBlocks(pErr, cmd, first, static_cast<uint32_t>(total));
    LogRes(L"Передача блоков прошивки", sent, pErr);
    return sent;
}

// Each block in one Action, its bytes an octet-string with the one A-XDR length form (128 bytes: 81 80).
bool T_MetPr_Spodes::FWUp_SendBlocks(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, uint32_t pFirstBlock,
                                     uint32_t pTotal)
{
    const uint32_t blockSize = Low32(pCmd.ImageBlockSize.Value);
    const uint64_t imageSize = pCmd.WareBin.size();
    // Starts at the byte offset of the first block; if that offset is at or past the image end,
    // nothing is sent and the result is true. Example: 1000 bytes, block 128, first 7 gives offset
    // 896 and one block of 104 bytes.
    for (uint64_t n = pFirstBlock, offset = n * blockSize; offset < imageSize; ++n) {
        const uint64_t size = std::min<uint64_t>(blockSize, imageSize - offset);
        LogMes(L"Передача блока # " + std::to_wstring(n) + L" Offset: " + std::to_wstring(offset) + L" Size: " +
               std::to_wstring(size));
        // pTotal is never zero here, because the upload rejects a zero block count; the percentage
        // uses the block number before sending, so the last block shows less than 100%.
        if (!SetStat_StepInfo(pErr, L"Передача блока " + std::to_wstring(n) + L" из " + std::to_wstring(pTotal) +
                                        L" (" + std::to_wstring(n * 100 / pTotal) + L"%)"))
            return false;
        TXDR_Variant params;
        TXDR_Variant answer;
        auto* st = XDR_Hold<TXDR_Structure>(params);
        // image_block_transfer takes {block number, block bytes}; offsets and sizes are passed as
        // 32-bit values.
        st->AddItemValue_UInt32(static_cast<uint32_t>(n));
        st->AddItemValue_OSFromBuffer(pCmd.WareBin.data(), static_cast<uint32_t>(offset), static_cast<uint32_t>(size));
        if (!ActionRequest(pErr, TObis(C_Obis_ImageTransfer), C_ICID_ImageTransfer, C_Method_BlockTransfer, params,
                           answer))
            return false;
        // The offset advances by the bytes just sent, so only the last block can be short.
        offset += size;
    }
    return true;
}

// ================= verification, activation, schedule =================

bool T_MetPr_Spodes::ECMD_SetFWUp_ExecActions(TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd)
{
    T_ScriptCmd_SetFWUpgrade& cmd = *pCmd;
    if (cmd.ActionMode == T_ScriptCmd_SetFWUpgrade::C_NoAction) {
        LogMes(L"Действий по проверке/активации не указано - считаю выполненым");
        return true;
    }
    // The block count is worked out again from the loaded file and the meter's block size.
    const uint32_t blockSize = Low32(cmd.ImageBlockSize.Value);
    if (blockSize == 0) {
        pErr.Set_BadState(L"Не смог определить общее количество блоков", L"");
        return false;
    }
    const uint64_t total = BlockCount(cmd.WareBin.size(), blockSize);
    const uint32_t loaded = Low32(cmd.FirstNoTransferedBlock.Value);
    // Every block must be on the meter first; example: 8 blocks expected and the next
    // untransferred block 7 means one is missing, so the command is refused.
    if (total == 0 || loaded < total) {
        pErr.Set_BadState(L"Нет полностью загруженного образа для проверки или активации",
                          L"Всего блоков должно быть: " + std::to_wstring(total) + L", загружено блоков: " +
                              std::to_wstring(loaded));
        return false;
    }

    LogMes(L"Разбираю текущий статус");
    bool verify = false;
    bool startVerify = false;
    // Decides whether to start a verification, only wait for a running one, or go straight to the
    // action; every activation state and every failed or unknown state ends here with an error.
    switch (StatusOf(cmd)) {
    case T_Cmd::C_ITS_NotInitiated:
        pErr.Set_BadState(L"Инициация перепрошивки в счётчике не выполнена", L"");
        LogMes(L"Передача блоков не инциализирована - ошибка");
        return false;
    case T_Cmd::C_ITS_Initiated:
        LogMes(L"Требуется проверка");
        verify = startVerify = true;
        break;
    case T_Cmd::C_ITS_VerificationInitiated:
        LogMes(L"Проверка в процессе");
        verify = true;
        break;
    case T_Cmd::C_ITS_VerificationSuccesful:
        LogMes(L"Проверка уже выполнена");
        break;
    case T_Cmd::C_ITS_VerificationFailed:
        pErr.Set_BadState(L"Верификация прошивки не прошла", L"");
        LogMes(L"Проверка не прошла");
        return false;
    case T_Cmd::C_ITS_ActivationInitiated:
        pErr.Set_BadState(L"Запущен процесс активации прошивки. Если прошивка не активируется потребуется повторная "
                          L"перезаливка.",
                          L"");
        LogMes(L"Активация в процессе");
        return false;
    case T_Cmd::C_ITS_ActivationSuccesful:
    case T_Cmd::C_ITS_ActivationFailed:
        pErr.Set_BadState(L"Уже была выполнена активация прошивки", L"");
        LogMes(L"Новая прошивка активирована");
        return false;
    default:
        return Unsupported(pErr, StatusOf(cmd));
    }
    LogMes(L"TotalBlocks = " + std::to_wstring(total) + L", CurBlockNum=" + std::to_wstring(loaded));

    if (verify && !FWUp_Verify(pErr, cmd, startVerify))
        return false;
    // Only these two modes act after verification; any other mode ends once verification
    // succeeded.
    switch (cmd.ActionMode) {
    case T_ScriptCmd_SetFWUpgrade::C_VerifyAndActivate:
        return FWUp_Activate(pErr, cmd);
    case T_ScriptCmd_SetFWUpgrade::C_VerifyAndSchedule:
        return FWUp_Schedule(pErr, cmd);
    default:
        return true;
    }
}

// image_verify and image_activate take no parameters, so an empty variant is sent.
bool T_MetPr_Spodes::FWUp_StartAction(TError& pErr, unsigned pMethod)
{
    TXDR_Variant none;
    TXDR_Variant answer;
    if (ActionRequest(pErr, TObis(C_Obis_ImageTransfer), C_ICID_ImageTransfer, pMethod, none, answer))
        return true;
    // A timeout is forgiven because a busy meter may not answer the start; the polling loop that
    // follows decides the outcome. Any other error fails at once.
    if (!pErr.IsTimeOut())
        return false;
    LogWrn(L"Ответа на запуск не получено, счётчик может быть занят - перехожу к ожиданию");
    pErr.Clear();
    return true;
}

bool T_MetPr_Spodes::FWUp_Reopen(TError& pErr, bool& pOpened)
{
    TError openErr;
    // A failed open is not an error by itself: pOpened stays false and the caller pauses and tries
    // again; openErr is dropped unless it is a cancel.
    pOpened = OpenConnect(openErr);
    if (pOpened || !openErr.IsCancel())
        return true;
    // The engine answers a cancel once: one noticed inside the open must end the wait.
    pErr = openErr;
    return false;
}

bool T_MetPr_Spodes::FWUp_ReadStatus(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, bool& pKnown)
{
    pCmd.TransferStatus.ReadMode = 1;
    // A failed exchange, unlike a refused value, ends the wait.
    if (!LoadMeterValue(pErr, pCmd.TransferStatus, false))
        return false;
    // A meter that refuses its status is not ready yet: it is looked at again like one that did not answer.
    pKnown = pCmd.TransferStatus.IsGood();
    if (pKnown)
        LogMes(L"Прочитан статус: " + pCmd.TransferStatus.GetFrStr_Value(false));
    return true;
}

bool T_MetPr_Spodes::FWUp_Verify(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, bool pStart)
{
    if (pStart) {
        LogMes(L"Требуется запуск верификации - запускаю");
        if (!FWUp_StartAction(pErr, C_Method_Verify))
            return false;
    }
    // The time limit counts from after the start request, so its own timeout does not use up the
    // wait.
    const uint64_t start = Korvel::System::GetTickCount_Milli();
    LogMes(L"Переходу к ожиданию результатов верификации");
    for (;;) {
        const uint64_t elapsed = Korvel::System::GetTickCount_Milli() - start;
        // The limit is checked before each look, so at least one status read is tried when
        // TimeWaitMS_Verify is above zero.
        if (elapsed >= pCmd.TimeWaitMS_Verify)
            return WaitRanOut(pErr, L"Проверка образа", elapsed);
        if (!SetStat_StepInfo(pErr, L"Проверка образа (" + std::to_wstring(elapsed / 1000) + L" сек)"))
            return false;
        bool opened = false;
        bool known = false;
        // When the open failed, `known` stays false, and the loop only pauses and tries again.
        if (!FWUp_Reopen(pErr, opened) || (opened && !FWUp_ReadStatus(pErr, pCmd, known)))
            return false;
        if (!known) {
            if (!Pause(pErr, FWUpgradePauses.VerifyPollMs))
                return false;
            LogMes(L"Открытие соединения не срослось. Пауза и повтор.");
            continue;
        }
        switch (StatusOf(pCmd)) {
        case T_Cmd::C_ITS_NotInitiated:
            // A meter may still show not initiated just after the start; that is accepted only for
            // VerifyStartMs and then taken as a failed start.
            if (elapsed > FWUpgradePauses.VerifyStartMs) {
                pErr.Set_BadState(L"Сбой проверки прошивки - счётчик не начал процедуру", L"");
                return false;
            }
            break;
        // States that a verification cannot lead to; the image has to be loaded again.
        case T_Cmd::C_ITS_Initiated:
        case T_Cmd::C_ITS_ActivationInitiated:
        case T_Cmd::C_ITS_ActivationSuccesful:
        case T_Cmd::C_ITS_ActivationFailed:
            pErr.Set_BadState(L"Сбой процедуры верификации прошивки. Счётчик перешёл в неправильное состояние. "
                              L"Требуется перезаливка.",
                              L"");
            return false;
        case T_Cmd::C_ITS_VerificationInitiated:
            break;
        case T_Cmd::C_ITS_VerificationSuccesful:
            return true;
        case T_Cmd::C_ITS_VerificationFailed:
            pErr.Set_InvalidData(L"Прошивка не прошла проверку", L"");
            return false;
        default:
            return Unsupported(pErr, StatusOf(pCmd));
        }
        // Pauses between looks while the verification is still running or not yet seen to start.
        if (!Pause(pErr, FWUpgradePauses.VerifyPollMs))
            return false;
    }
}

bool T_MetPr_Spodes::FWUp_Activate(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd)
{
    if (!FWUp_StartAction(pErr, C_Method_Activate))
        return false;
    // Timed from after the start request, as in FWUp_Verify.
    const uint64_t start = Korvel::System::GetTickCount_Milli();
    LogMes(L"Переходу к ожиданию результатов активации");
    for (;;) {
        const uint64_t elapsed = Korvel::System::GetTickCount_Milli() - start;
        if (elapsed >= pCmd.TimeWaitMS_Activate)
            return WaitRanOut(pErr, L"Активация прошивки", elapsed);
        // The meter restarts meanwhile: until it is back every open fails, and is only tried again.
        if (!Pause(pErr, FWUpgradePauses.ActivatePollMs))
            return false;
        bool opened = false;
        bool known = false;
        // The step text is updated only after the reopen attempt; a cancel noticed during the open
        // ends the wait before it.
        if (!FWUp_Reopen(pErr, opened) ||
            !SetStat_StepInfo(pErr, L"Активация прошивки (" + std::to_wstring(elapsed / 1000) + L" сек)") ||
            (opened && !FWUp_ReadStatus(pErr, pCmd, known)))
            return false;
        if (!known)
            continue;
        switch (StatusOf(pCmd)) {
        // Both statuses are taken as a completed activation.
        case T_Cmd::C_ITS_NotInitiated:
        case T_Cmd::C_ITS_ActivationSuccesful:
            return true;
        case T_Cmd::C_ITS_Initiated:
        case T_Cmd::C_ITS_VerificationInitiated:
        case T_Cmd::C_ITS_VerificationFailed:
            pErr.Set_BadState(L"Сбой активации прошивки. Счётчик перешёл в неправильное состояние. Требуется "
                              L"перезаливка.",
                              L"");
            return false;
        // A status still at verified within the wait means the activation did not take.
        case T_Cmd::C_ITS_VerificationSuccesful:
            pErr.Set_InvalidData(L"Прошивка не активировалась, статус остался 'Проверена'", L"");
            return false;
        // Still activating: the loop goes on, and the pause at its top spaces out the looks.
        case T_Cmd::C_ITS_ActivationInitiated:
            break;
        case T_Cmd::C_ITS_ActivationFailed:
            pErr.Set_InvalidData(L"Прошивка не активировалась", L"");
            return false;
        default:
            return Unsupported(pErr, StatusOf(pCmd));
        }
    }
}

// execution_time: one {time, date} per entry, in this order as the schedule class defines it and as the
// meter reads it back.
bool T_MetPr_Spodes::FWUp_Schedule(TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd)
{
    T_MeterValue_ExecTime& times = pCmd.ExecutionTime.Times;
    // Only the times are written, and only when their write was asked; the script and type of the
    // schedule are not sent here.
    if (!times.IsWriteNeeded()) {
        pErr.Set_NoData(L"Не установлено расписание активации (или не включена запись этого атрибута)", L"");
        return false;
    }
    TXDR_Array entries;
    for (TDateTime& time : times.Values) {
        // Seconds are zeroed in the command's own values, so the same values are written and kept
        // afterwards.
        time.mSeconds = 0;
        auto* entry = static_cast<TXDR_Structure*>(entries.AddItem(Korvel::System::ZRC_XDRT_Structure));
        entry->AddItemValue_OSAsTime(time);
        entry->AddItemValue_OSAsDate(time);
    }
    // Attribute 4 of the single action schedule is replaced as a whole by this array; an empty
    // Values list writes an empty array.
    const bool ok = SetRequest(pErr, TObis(C_Obis_ActivationSchedule), C_ICID_SingleActionShedule, C_Attr_ExecutionTime,
                               entries);
    LogRes(L"Запись раписания активации прошивки ", ok, pErr);
    return ok;
}

} // namespace Korvel::Elmeter

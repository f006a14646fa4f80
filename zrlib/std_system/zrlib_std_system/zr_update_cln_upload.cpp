// The upload command of the update client's worker: each ware is announced to the server, which then names
// the files it wants one after the other; each goes whole or, when larger than the ware's part size, in
// parts, and a finish exchange closes the ware. All wares go over the one connection.

#include <algorithm>
#include <exception>

#include "zr_strings.h"
#include "zr_update_cln_thread.h"

namespace Korvel::System {

namespace {

UnicodeString UplCount(uint64_t pValue) { return Str_ToString_UInt(pValue); }

// Exactly pSize bytes of the file from pOffset: a file that has shrunk since it was listed is a read error,
// and one that has grown gives no more than was announced.
bool UplReadPart(TError& pErr, const T_UPD_FileInfo& pFile, uint64_t pOffset, uint32_t pSize, TSmartBuffer& pBody)
{
    if (!pBody.LoadFromFile(pErr, pFile.GenericPath, static_cast<std::streamoff>(pOffset), pSize))
        return false;
    if (pBody.size() == pSize)
        return true;
    pErr.Set(C_ERC_CommonRead, L"Файл изменился после составления списка файлов", pFile.GenericPath);
    return false;
}

} // namespace

// Only records what the worker thread needs and starts the command; the transfer itself runs later
// in DoExec_UploadWare. The current command's ware is taken from the thread's init parameters,
// whatever wares pParams lists.
bool T_UPD_ClnThread::UploadWare(TError& pErr, S_UploadWareParams& pParams, T_UPD_BackFun pBackFun,
                                 void* pBackFunParam)
{
    CurCmdWare_ID = InitParams.Ware_ID;
    CurCmdWare_OS = InitParams.Ware_OS;
    try {
        // Copying the parameters can throw, for instance when memory runs out; the exception is
        // reported through pErr and no command is started.
        CurParams_UploadWare = pParams;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_ClnThread::UploadWare");
        return false;
    }
    return StartCmd(pErr, C_Cmd_UploadWare, pBackFun, pBackFunParam, L"T_UPD_ClnThread::UploadWare");
}

bool T_UPD_ClnThread::DoExec_UploadWare(TError& pErr)
{
    LogMes_Hi(L"T_UPD_ClnThread::DoExec_UploadWare");
    bool ok = true;
    // Wares go one after another over the connection the thread already holds. Each gets its
    // result entry before its exchange starts, so after a break the results end with the failed
    // ware and hold nothing for the wares after it.
    for (S_WareInfo& ware : CurParams_UploadWare.Wares) {
        S_WareResult& result = Result.UploadWaresResult.Results.emplace_back();
        result.Ware_ID = ware.WareID;
        result.Ware_OS = ware.WareOS;
        if (!UploadOneSys(pErr, ware, result)) {
            // The exchange itself failed: this ware with it, and no later one can go over this connection.
            result.UploadResult = false;
            // An error the ware already recorded, such as a server cancel, is kept; otherwise the
            // exchange error is copied into it.
            if (!result.UploadError.IsError())
                result.UploadError = pErr;
            ok = false;
            break;
        }
    }
    // GoodBye is sent only when every exchange succeeded. After a failure the connection is closed
    // without it; it is closed in both cases.
    if (ok)
        ok = SendCmd_GoodBye(pErr, T_UPD_Cmd_GoodBye::C_Reason_Normal);
    CloseConnect();
    return ok;
}

// Returns false only when the connection can no longer be used. A ware that is refused or can't be
// uploaded returns true with pResult marked failed, so DoExec_UploadWare moves on to the next
// ware.
bool T_UPD_ClnThread::UploadOneSys(TError& pErr, S_WareInfo& pWare, S_WareResult& pResult)
{
    if (pWare.MaxPartSize == 0) {
        // Parts of no bytes would never end the file.
        pResult.UploadResult = false;
        pResult.UploadError.Set_InvalidData(L"Недопустимый размер части файла", L"MaxPartSize = 0");
        // Nothing was sent for this ware, so the connection stays usable for the next one.
        return true;
    }
    T_UPD_Pdu answer;
    if (!SendCmd_UploadWareRQ(pErr, pWare) || !ReceivePDU(pErr, answer))
        return false;
    switch (answer.GetTag()) {
    case C_UPD_PDUCmd_GoodBye:
        // The server closing the session ends the whole command. The error comes from the GoodBye
        // reason, and the server state is recorded for the caller.
        Result.ServerState = C_ServSt_GoodBye;
        SetErrorOnGoodBye(pErr, answer);
        return false;
    case C_UPD_PDUCmd_UploadWareResponse:
        return OnUploadResponse(pErr, *answer.Cmd_UploadRE(), pWare, pResult);
    default:
        pErr.Set_Internal(L"Неправильный ответ на запрос UploadWare", GetName_E_UPD_PDU_CmdTag(answer.GetTag()));
        return false;
    }
}

bool T_UPD_ClnThread::SendCmd_UploadWareRQ(TError& pErr, S_WareInfo& pWare)
{
    T_UPD_Pdu pdu;
    T_UPD_Cmd_UploadWareRequest* cmd = pdu.SetCmd_UplWaresReq();
    cmd->SubCmd = T_UPD_Cmd_UploadWareRequest::C_StartUpdate;
    cmd->Ware_ID = pWare.WareID;
    cmd->Ware_OS = pWare.WareOS;
    cmd->AddSysIsNotPresent = pWare.AddWareIfNotExist;
    // The whole file list goes with the request. From then on the server names files only by their
    // IDs, which UploadWareFiles looks up in this same pWare.Files.
    cmd->Files = pWare.Files;
    cmd->OverwriteFiles = pWare.UploadOverwrite;
    cmd->MaxPartSize = pWare.MaxPartSize;
    return SendPdu(pErr, pdu);
}

bool T_UPD_ClnThread::OnUploadResponse(TError& pErr, T_UPD_Cmd_UploadWareResponse& pResponse, S_WareInfo& pWare,
                                       S_WareResult& pResult)
{
    // A refusal fails the ware only; nothing more is sent for it.
    switch (pResponse.Result) {
    case T_UPD_Cmd_UploadWareResponse::C_Res_OK:
        // When a file fails at ware level, UploadWareFiles still returns true, so the finish
        // exchange runs and carries pResult.UploadResult to the server.
        return UploadWareFiles(pErr, pResponse, pWare, pResult) && FinishWareUpload(pErr, pResult);
    case T_UPD_Cmd_UploadWareResponse::C_Res_WareNotSupported:
        pResult.UploadError.Set_NotSupported(L"Этот софт не поддерживается", L"");
        break;
    case T_UPD_Cmd_UploadWareResponse::C_Res_OSNotSupported:
        pResult.UploadError.Set_NotSupported(L"Операционная система не подерживается", L"");
        break;
    case T_UPD_Cmd_UploadWareResponse::C_Res_BusyForUpload:
        pResult.UploadError.Set_Busy(L"Софт заливает другой пользователь", pResponse.LockedUser);
        break;
    default:
        // A decision this client does not know is no permission to upload.
        pResult.UploadError.Set_InvalidData(L"Неизвестное решение сервера по заливке",
                                            L"Result = " + UplCount(pResponse.Result));
        break;
    }
    pResult.UploadResult = false;
    return true;
}

bool T_UPD_ClnThread::UploadWareFiles(TError& pErr, T_UPD_Cmd_UploadWareResponse& pResponse, S_WareInfo& pWare,
                                      S_WareResult& pResult)
{
    // The server sets the order: it names the first file in its response and each next one in its
    // answer to the last part of the current file, and an ID of 0 ends the loop. For example,
    // First_FileID 5 followed by answers naming 9 and then 0 sends files 5 and 9. UploadResult
    // becomes true only if no ware-level failure stopped the loop.
    S_UploadProgress progress;
    progress.Total = pResponse.SizeTotal;
    uint32_t fileID = pResponse.First_FileID;
    bool goOn = true;
    try {
        while (goOn && fileID != 0) {
            const T_UPD_FileInfoPTR file = pWare.Files.GetItemOnID(fileID);
            // An ID the client never announced fails the ware. Returning true still lets the
            // finish exchange tell the server.
            if (!file) {
                pResult.UploadError.Set_Internal(L"Запрошенный файл не найден в списке", L"");
                pResult.UploadResult = false;
                return true;
            }
            if (!UploadFile(pErr, pWare, *file, pResult, progress, fileID, goOn))
                return false;
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_ClnThread::UploadWareFiles");
        return false;
    }
    if (goOn)
        pResult.UploadResult = true;
    return true;
}

bool T_UPD_ClnThread::UploadFile(TError& pErr, const S_WareInfo& pWare, const T_UPD_FileInfo& pFile,
                                 S_WareResult& pResult, S_UploadProgress& pProgress, uint32_t& pFileID, bool& pGoOn)
{
    // A file goes in parts of at most MaxPartSize bytes, each in its own FileTransfer unit that
    // the server answers before the next one goes. Example: Size 10 with MaxPartSize 4 gives parts
    // of 4, 4 and 2 at offsets 0, 4 and 8, with left at 6, 2 and 0; only the third part has
    // LastPart set.
    const bool inParts = pFile.Size > pWare.MaxPartSize;
    if (inParts)
        LogMes_Hi(L"Файл большой '" + pFile.GenericPath + L"' (" + UplCount(pFile.Size) +
                  L") Буду резать на куски по " + UplCount(pWare.MaxPartSize));
    else
        LogMes_Hi(L"Считываю файл целиком " + pFile.GenericPath);
    uint64_t offset = 0;
    uint64_t left = pFile.Size;
    unsigned block = 1;
    // A do loop, so an empty file still sends one unit, with partSize 0, left 0 and LastPart true.
    do {
        const auto partSize = static_cast<uint32_t>(std::min<uint64_t>(pWare.MaxPartSize, left));
        left -= partSize;
        if (inParts)
            LogMes_Hi(L"Считываю блок № " + UplCount(block++) + L" ( смещение " + UplCount(offset) + L"), Размер " +
                      UplCount(partSize) + L", Осталось байт " + UplCount(left));
        T_UPD_Pdu pdu;
        T_UPD_Cmd_FileTransfer* put = pdu.SetCmd_FileTransfer();
        TError readErr;
        // A read failure fails only this ware. pGoOn stops the file loop and returning true keeps
        // the connection, so the finish exchange still follows.
        if (!UplReadPart(readErr, pFile, offset, partSize, put->Body)) {
            LogErr(L"Ошибка чтения файла " + readErr.GetFrStr());
            pResult.UploadError = readErr;
            pResult.UploadResult = false;
            pGoOn = false;
            return true;
        }
        // Put is used when the file fits in one part and PutPart otherwise; the answer the server
        // may give differs between the two, as TakeFileAnswer checks.
        put->SubCmd = inParts ? T_UPD_Cmd_FileTransfer::C_SCmd_PutPart : T_UPD_Cmd_FileTransfer::C_SCmd_Put;
        put->FileID = pFile.ID;
        put->FileSize = pFile.Size;
        put->FileTime = pFile.TimeEdit;
        put->Name = pFile.TrgName;
        put->RelPath = pFile.TrgRelPath;
        put->LastPart = left == 0;
        put->Offset = offset;
        // The offset is advanced only after it is written into the unit, so each unit carries the
        // start of its own bytes.
        offset += partSize;
        T_UPD_Pdu answer;
        if (!SendPdu(pErr, pdu) || !ReceivePDU(pErr, answer) ||
            !TakeFileAnswer(pErr, answer, inParts, left != 0, pResult, pFileID, pGoOn))
            return false;
        // The server's answer ended this ware's file loop without breaking the connection.
        if (!pGoOn)
            return true;
        // The percentage reached before this part is counted.
        if (!BackFun(pErr, C_UPD_BFReason_Progress, pProgress.Percent))
            return false;
        pProgress.Sent += partSize;
        pProgress.Percent = PercentOf(pProgress.Sent, pProgress.Total);
    } while (left != 0);
    return true;
}

bool T_UPD_ClnThread::TakeFileAnswer(TError& pErr, const T_UPD_Pdu& pAnswer, bool pInParts, bool pPartsLeft,
                                     S_WareResult& pResult, uint32_t& pFileID, bool& pGoOn)
{
    // Returns false when the connection should be dropped. While parts remain, only GetPart is
    // accepted; after the last part, or after a whole file, only Get is accepted, and it carries
    // the next file ID (0 for none). GetPart on a whole file, or any unknown sub-command, fails
    // just the ware.
    const T_UPD_Cmd_FileTransfer* answer = TransferAnswer(pErr, pAnswer);
    if (answer == nullptr)
        return false;
    switch (answer->SubCmd) {
    case T_UPD_Cmd_FileTransfer::C_SCmd_GetPart:
        // GetPart after a whole-file Put falls through to the ware-level failure at the end.
        if (!pInParts)
            break;
        if (pPartsLeft)
            return true;
        pErr.Set_InvalidData(L"Ошибка протокола обмена: ожидалась команда FileTransfer.Get", L"");
        return false;
    case T_UPD_Cmd_FileTransfer::C_SCmd_Get:
        if (pPartsLeft) {
            pErr.Set_InvalidData(L"Ошибка протокола обмена: ожидалась команда FileTransfer.GetPart", L"");
            return false;
        }
        pFileID = answer->FileID;
        return true;
    case T_UPD_Cmd_FileTransfer::C_SCmd_Cancel:
        // A cancel ends the whole command, not just this ware, and also sets the ware's own error.
        pErr.Set_Internal(L"Сервер прекратил передачу файлов по внутренним причинам", L"");
        pResult.UploadError.Set_Internal(L"Передача прервалась", L"");
        return false;
    default:
        break;
    }
    pResult.UploadError.Set_Internal(L"Неправильная подкоманда FileTransfer", UplCount(answer->SubCmd));
    pResult.UploadResult = false;
    pGoOn = false;
    return true;
}

const T_UPD_Cmd_FileTransfer* T_UPD_ClnThread::TransferAnswer(TError& pErr, const T_UPD_Pdu& pAnswer)
{
    // A GoodBye is turned into pErr and the server state, and any other unit that isn't a
    // FileTransfer is a protocol error. In both cases nullptr tells the caller to drop the
    // connection.
    if (pAnswer.GetTag() == C_UPD_PDUCmd_GoodBye) {
        Result.ServerState = C_ServSt_GoodBye;
        SetErrorOnGoodBye(pErr, pAnswer);
        return nullptr;
    }
    const T_UPD_Cmd_FileTransfer* answer = pAnswer.Cmd_FileTransfer();
    if (answer == nullptr)
        pErr.Set_InvalidData(L"Ошибка протокола обмена", GetName_E_UPD_PDU_CmdTag(pAnswer.GetTag()));
    return answer;
}

bool T_UPD_ClnThread::FinishWareUpload(TError& pErr, S_WareResult& pResult)
{
    try {
        T_UPD_Pdu pdu;
        T_UPD_Cmd_FileTransfer* finish = pdu.SetCmd_FileTransfer();
        // Sends the client's verdict on the ware and waits for the server's.
        finish->SubCmd = T_UPD_Cmd_FileTransfer::C_SCmd_Finish_Req;
        finish->FinishResult = pResult.UploadResult;
        T_UPD_Pdu answer;
        if (!SendPdu(pErr, pdu) || !ReceivePDU(pErr, answer))
            return false;
        const T_UPD_Cmd_FileTransfer* reply = TransferAnswer(pErr, answer);
        if (reply == nullptr)
            return false;
        if (reply->SubCmd != T_UPD_Cmd_FileTransfer::C_SCmd_Finish_Res) {
            pErr.Set_InvalidData(L"Нарушение протокола обмена", UplCount(reply->SubCmd));
            return false;
        }
        // A negative server verdict turns a successful ware into a failure, but an earlier, more
        // specific error is kept.
        if (!reply->FinishResult) {
            pResult.UploadResult = false;
            if (!pResult.UploadError.IsError())
                pResult.UploadError.Set_Internal(L"Сервер не смог финализировать заливку", L"");
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_ClnThread::FinishWareUpload");
        return false;
    }
}

} // namespace Korvel::System

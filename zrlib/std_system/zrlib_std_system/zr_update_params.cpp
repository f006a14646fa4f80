/*
 * Gives T_UPD_Result its readable texts and looks up the outcome of one upload. The lookups only
 * read the fields that a command has filled in.
 */
#include "zr_update_params.h"

namespace Korvel::System {

void T_UPD_Result::Clear()
{
    CmdResult = true;
    CmdError.Clear();
    ServerState = C_ServSt_Unknown;
    WareState = C_WareSt_Unknown;
}

UnicodeString T_UPD_Result::GetFrStr_ComResult() const
{
    return CmdResult ? UnicodeString(L"Успешно") : L"Ошибка: " + CmdError.GetFrStr();
}

UnicodeString T_UPD_Result::GetFrStr_ServerState() const
{
    switch (ServerState) {
        case C_ServSt_Unknown: return L"Неизвестно";
        case C_ServSt_Running: return L"Запущен";
        case C_ServSt_Busy: return L"Заблокирован на обслуживание";
        case C_ServSt_NoRunning: return L"Не ответил (не запущен/неправильный адрес)";
        case C_ServSt_GoodBye: return L"Разорвал соединение";
    }
    // A state outside the five named ones falls through the switch and is shown by its number:
    // state 7 gives "State # 7".
    return L"State # " + Str_ToString_UInt(ServerState);
}

UnicodeString T_UPD_Result::GetFrStr_WareState() const { return GetName_E_UPD_WareState(WareState); }

bool T_UPD_Result::GetUploadResult(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS,
                                   TError& UploadError) const
{
    // The first result matching both the ware and the system wins. Its error is copied out whether
    // or not that upload succeeded.
    for (const S_Result_UploadOneWare& result : UploadWaresResult.Results) {
        if (result.Ware_ID == pWare_ID && result.Ware_OS == pWare_OS) {
            UploadError = result.UploadError;
            return result.UploadResult;
        }
    }
    UploadError.Set_NotFound(L"Запрошенный софт не обновлялся в этом сеансе", L"");
    return false;
}

} // namespace Korvel::System

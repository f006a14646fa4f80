// The passport command of the SPODES handler: the meter keeps its nameplate data as the one row of a
// profile (class 7) whose columns are the nameplate objects; each cell goes to the command's field bound to
// its column's logical name. The association's PDU sizes and the model's phases complete it.

#include <string>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_passport.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::UnicodeString;

bool T_MetPr_Spodes::ExecCMD_GetPassport(TError& pErr, T_ScriptCmd_GetPassport* pCmd)
{
    // Refusals that concern this command alone: the command fails with them and the script goes on.
    TError refusal;
    const TObis ln = Informer().Get_Info_ProfilePassportLN();
    if (ln.IntVal == 0) {
        refusal.Set_NotSupported(L"Объект профиля пасспортных данных не поддерживается", L"");
        pCmd->SetResultSummary(false, refusal, false);
        return true;
    }

    T_MeterValue_ProfileRows rows;
    if (!LoadProfileColumns(pErr, ln, rows.ProfileColumns)) {
        pCmd->SetResultSummary(false, pErr, false);
        return false;
    }
    const T_MeterValue_ProfileColumns& columns = rows.ProfileColumns;
    if (!columns.IsGood()) {
        LogErr(L"Ошибка чтения списка захвата профиля пасспортных данных");
        refusal.Set_DevError(columns.BadReason, 0, L"Ошибка чтения списка захвата профиля пасспортных данных",
                             ln.GetAsDecString());
        pCmd->SetResultSummary(false, refusal, false);
        return true;
    }
    LogMes(L"Список захвата профиля");
    for (const T_MeterValue_ProfileColumns::S_Item& item : columns.Items)
        LogMes(item.GetFrStr());

    bool ok = LoadProfileBuffer(pErr, ln, rows);
    if (ok && rows.GetCount() == 0) {
        pErr.Set_InvalidData(L"Устройство вернуло профиль паспортных данных без строк",
                             rows.IsBad() ? rows.GetFrStr_Value(true) : UnicodeString());
        ok = false;
    }
    if (ok && rows.Items[0].MeterCells != columns.GetCount()) {
        pErr.Set_Parse(L"Профиль паспортных данных вернул разное количество элементов в строке и в списке захвата",
                       std::to_wstring(rows.Items[0].MeterCells) + L" != " + std::to_wstring(columns.GetCount()));
        ok = false;
    }
    if (!ok) {
        pCmd->SetResultSummary(false, pErr, false);
        return false;
    }

    ECMD_GetPassport_Distribute(pCmd, rows);
    pCmd->MaxPDUSize_Server.SetGood(uint64_t{DLMS_MaxPDUSize});
    pCmd->MaxPDUSize_Client.SetGood(uint64_t{MaxPDUSize_Client});
    // The phases come from the model; without one they stay as they are and the command still succeeds.
    TSPS_MeterMainInfo model;
    TError modelErr;
    if (Informer().Get_CurMeterMain(modelErr, model)) {
        pCmd->Phases.SetGood(uint64_t{model.PhasesNum()});
        pCmd->PhasesType = model.TypePhases;
        pCmd->PhasesConnectType.SetGood(model.GetFrStr_TypePhases());
    }
    pCmd->SetResultSummary(true, pErr, false);
    return true;
}

void T_MetPr_Spodes::ECMD_GetPassport_Distribute(T_ScriptCmd_GetPassport* pCmd, const T_MeterValue_ProfileRows& pRows)
{
    const T_MeterValue_ProfileColumns& columns = pRows.ProfileColumns;
    const T_MeterValue_ProfileRows::TRow& row = pRows.Items[0];
    for (unsigned i = 0; i < columns.GetCount(); ++i) {
        const T_MeterValue_ProfileColumns::S_Item& column = columns.Items[i];
        if (column.ColObject.LN.IntVal == 0) {
            LogMes(L"Колонка " + std::to_wstring(i) + L" - Нет ОБИС колонки");
            continue;
        }
        // Two columns bound to one field: the later cell wins.
        const S_FieldInfo* field = pCmd->Fields_GetOnObis(column.ColObject.LN);
        if (field == nullptr) {
            LogMes(L"Колонка " + std::to_wstring(i) + L" - Нет поля с ОБИС " + column.ColObject.LN.GetAsDecString());
            continue;
        }
        const Korvel::System::TVariant& cell = row.Cells[i];
        field->Ptr->SetFromVariant(cell);
        if (field->Ptr->GetTypeTag() == C_MVT_Scaled && column.IsScaled())
            dynamic_cast<T_MeterValue_Scaled&>(*field->Ptr).Scaler = column.Scaler;
        LogMes(field->Name + L"=" + cell.GetFrStr_TagName() + L"." + cell.GetFrStr() + L"(" +
               field->Ptr->GetFrStr_Value(true) + L")");
    }
}

} // namespace Korvel::Elmeter

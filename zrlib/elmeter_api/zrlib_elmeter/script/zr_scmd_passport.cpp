/*
 * Sets up the passport and current-readings commands. The passport binds each value to its meter
 * object from one table and registers it as a field, and keeps PhasesType outside the fields. The
 * readings keep six vectors and six read modes that the base does not know, so they are copied and
 * cleared by hand. The two variant vectors go through CopyVariants, so each value keeps its object
 * binding.
 */
#include "script/zr_scmd_passport.h"

namespace Korvel::Elmeter {

namespace {

// A holder's copy leaves its object binding behind; a command's copy must carry it too.
void CopyVariants(std::vector<T_MeterValue_Variant>& pDst, const std::vector<T_MeterValue_Variant>& pSrc)
{
    // The copy is built first and swapped in only at the end, so pDst is replaced whole and its
    // old contents leave with the temporary; the loop relies on copy and pSrc having the same
    // length.
    std::vector<T_MeterValue_Variant> copy(pSrc);
    for (std::size_t i = 0; i < copy.size(); ++i)
        copy[i].Object = pSrc[i].Object;
    pDst.swap(copy);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Passport

// Registration order is the pages' order; it differs from the member order (client PDU size first).
T_ScriptCmd_GetPassport::T_ScriptCmd_GetPassport() : T_ScriptCmdBase(C_SCTag_GetPasport)
{
    struct S_Field {
        const wchar_t* Name;
        T_MeterValueBase* Value;
        const wchar_t* Obis; // null: no object of its own
    };
    // PartnersID and AppContextName share the association object 0.0.40.0.0.255; the seven entries
    // with null keep whatever object binding the value already had.
    const S_Field fields[] = {
        {L"Серийный номер", &SerialNumber, L"0.0.96.1.0.255"},
        {L"Модель", &DeviceType, L"0.0.96.1.1.255"},
        {L"Версия модели", &FWVersion, L"0.0.96.1.2.255"},
        {L"Производитель", &ManufactureName, L"0.0.96.1.3.255"},
        {L"Серийный номер абонентского дисплея", &SerialNumberRemote, L"0.0.96.1.5.255"},
        {L"Год выпуска", &ManufactureYear, L"0.0.96.1.4.255"},
        {L"Версия СПОДЭС", &SpodesVersion, L"0.0.96.1.6.255"},
        {L"Версия прошивки", &FWIdent, L"0.0.96.1.8.255"},
        {L"Вариант исполнения", &Assembly, L"0.0.96.1.9.255"},
        {L"Место установки", &PlacePoint, L"0.0.96.1.10.255"},
        {L"Константа активной энергии", &ConstantActive, L"1.0.0.3.3.255"},
        {L"Константа реактивной энергии", &ConstantReactive, L"1.0.0.3.4.255"},
        {L"Номинальное напряжение", &NominalVoltage, L"1.0.0.6.0.255"},
        {L"Номинальный ток", &BaseCurrent, L"1.0.0.6.1.255"},
        {L"Номинальная частота", &NominalFrequency, L"1.0.0.6.2.255"},
        {L"Максимальный ток", &MaxCurrent, L"1.0.0.6.3.255"},
        {L"Коэффициент трансформации по току", &KoeffTransCurr, L"1.0.0.4.2.255"},
        {L"Коэффициент трансформации по напряжению", &KoeffTransVolt, L"1.0.0.4.3.255"},
        {L"Согласованное напряжение питания", &AgreedPowerVolt, L"1.0.0.6.4.255"},
        {L"Идентификаторы точек соединения", &PartnersID, L"0.0.40.0.0.255"},
        {L"Контекст соединения", &AppContextName, L"0.0.40.0.0.255"},
        {L"Максимальный размер PDU, которое можно принять от устройства", &MaxPDUSize_Client, nullptr},
        {L"Максимальный размер PDU, принимаемого устройством", &MaxPDUSize_Server, nullptr},
        {L"Версия DLMS", &DLMSVer, nullptr},
        {L"Качество сервиса (QOS)", &QOS, nullptr},
        {L"Информация о шифровании", &CipherInfo, nullptr},
        {L"Механизм аутентификации", &AuthMechName, nullptr},
        {L"Количество фаз", &Phases, nullptr},
        {L"Тип подключения", &PhasesConnectType, nullptr},
    };
    for (const S_Field& field : fields) {
        if (field.Obis != nullptr)
            field.Value->SourceCosemObject.Obis = TObis(field.Obis);
        // Fields are registered in table order, with or without an object.
        AddField(field.Name, field.Value);
    }
}

bool T_ScriptCmd_GetPassport::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetPassport>(pSrc);
    if (src == nullptr)
        return false;
    // PhasesType is not a field, so it is copied here before the base copies the fields; it has
    // already been copied even if the base copy fails.
    PhasesType = src->PhasesType;
    return T_ScriptCmdBase::VM_Assign(pSrc);
}

void T_ScriptCmd_GetPassport::VM_ClearResult()
{
    // Goes back to unknown, so a cleared command carries no meter type.
    PhasesType = C_Elmeter_Unknown;
    T_ScriptCmdBase::VM_ClearResult();
}

// ---------------------------------------------------------------------------------------------------------
// Current readings

bool T_ScriptCmd_GetCurReading::VM_Assign(const T_ScriptCmdBase& pSrc)
{
    const auto* src = SourceAs<T_ScriptCmd_GetCurReading>(pSrc);
    if (src == nullptr)
        return false;
    // The read modes are copied with the data, so the copy reads the same groups.
    PhasesValues = src->PhasesValues;
    TarifValues = src->TarifValues;
    ElNetValues = src->ElNetValues;
    OtherValues = src->OtherValues;
    // Not plain assignment, which would drop each value's object binding.
    CopyVariants(OtherData, src->OtherData);
    CopyVariants(Counters, src->Counters);
    ReadMode_ByTarif = src->ReadMode_ByTarif;
    ReadMode_ByPhases = src->ReadMode_ByPhases;
    ReadMode_ElNet = src->ReadMode_ElNet;
    ReadMode_Other = src->ReadMode_Other;
    ReadMode_OtherData = src->ReadMode_OtherData;
    ReadMode_Counters = src->ReadMode_Counters;
    return true;
}

void T_ScriptCmd_GetCurReading::VM_ClearResult()
{
    PhasesValues.clear();
    TarifValues.clear();
    ElNetValues.clear();
    OtherValues.clear();
    OtherData.clear();
    Counters.clear();
}

} // namespace Korvel::Elmeter

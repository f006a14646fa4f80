// The status command of the SPODES handler: the meter's status word and, on three-phase meters of newer
// SPODES versions, the phase-sequence object that replaces the status word's bit for it.

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_base.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;

bool T_MetPr_Spodes::ExecCMD_GetStatus(TError& pErr, T_ScriptCmd_GetStatus* pCmd)
{
    TSZRS_StatusObjectsInfo info;
    if (!Check_CfgOrReader(pErr, false) || !Informer().Get_Info_StatusObjects(pErr, info))
        return false;
    T_MeterValue_Status& status = pCmd->Status;
    T_MeterValue_SIntWithDict& phases = status.PhaseSequenceFld;
    for (T_MeterValueBase* field : status.PrintFields)
        field->SetAccessMode_RO();
    status.SourceCosemObject.Set(info.MainObject.Obis, info.MainObject.ClassID, info.MainObject.AttrMetNo,
                                 C_AAD_ReadWrite);
    status.ObjectName_Full = Informer().GetObisName_Full(info.MainObject.Obis);

    const bool hasPhaseObject = !info.PhaseSequence.IsEmpty();
    if (hasPhaseObject) {
        status.AbnormalPhases.SetAccessMode_NP();
        T_DLMS_AttrMetDescriptorWS object = info.PhaseSequence;
        object.AccessMode = C_AAD_ReadWrite;
        phases.SetObjectWithAccessMode(object);
        phases.ObjectName_Full = Informer().GetObisName_Full(info.PhaseSequence.Obis);
    } else {
        // The same command may have served a meter with the separate object before.
        status.AbnormalPhases.SetAccessMode_RO();
        phases.ObjectName_Full = L"Чередование фаз";
    }
    phases.Dict = {{0, L"Невозможно определить"}, {1, L"Прямое"}, {2, L"Обратное"}};

    bool ok = LoadMeterValue(pErr, status, false);
    if (ok && hasPhaseObject)
        ok = LoadMeterValue(pErr, phases, false);
    if (ok && info.IsOnePhase) {
        status.AbnormalPhases.SetAccessMode_NP();
        phases.SetAccessMode_NP();
    }
    return ok;
}

} // namespace Korvel::Elmeter

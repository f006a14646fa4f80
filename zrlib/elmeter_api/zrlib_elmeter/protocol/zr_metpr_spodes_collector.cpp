// The data collector's list of the meters it serves (SPODUS): one Get of the list object, which the value
// parses meter by meter with their channels.

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_base.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;

namespace {

const wchar_t* const C_Obis_CollectorMeters = L"0.0.94.7.128.255";

} // namespace

bool T_MetPr_Spodes::ExecCMD_AUSPD_GetMeters(TError& pErr, T_ScriptCmd_AUSPD_GetMeters* pCmd)
{
    const bool allowed = Check_SPODUS(pErr) && Check_CfgOrReader(pErr, true);
    pCmd->Value.SetObis_RO(TObis(C_Obis_CollectorMeters), C_ICID_Data, 2);
    return allowed && LoadMeterValue(pErr, pCmd->Value, false);
}

} // namespace Korvel::Elmeter

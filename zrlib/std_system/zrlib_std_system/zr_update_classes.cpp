#include "zr_update_classes.h"

#include <initializer_list>

namespace Korvel::System {

namespace {

struct S_UpdName {
    uint32_t Value;
    const wchar_t* Name;
};

UnicodeString UpdNameOf(uint32_t pValue, std::initializer_list<S_UpdName> pTable, const wchar_t* pFallbackPrefix)
{
    for (const S_UpdName& item : pTable)
        if (item.Value == pValue) return item.Name;
    return pFallbackPrefix + Str_ToString_UInt(pValue);
}

} // namespace

UnicodeString GetName_E_UPD_BackFunReason(E_UPD_BackFunReason pValue)
{
    return UpdNameOf(pValue,
                     {{C_UPD_BFReason_Start, L"Start"},
                      {C_UPD_BFReason_Complete, L"Complete"},
                      {C_UPD_BFReason_Progress, L"Progress"},
                      {C_UPD_BFReason_CheckCancel, L"CheckCancel"},
                      {C_UPD_BFReason_StartError, L"StartError"}},
                     L"Reason # ");
}

UnicodeString GetName_E_UPD_OperatingSystem(E_UPD_OperatingSystem pValue)
{
    return UpdNameOf(pValue,
                     {{C_UPD_OS_Unknown, L"Unknown"},
                      {C_UPD_OS_Win32, L"Windows Win32"},
                      {C_UPD_OS_Win64, L"Windows Win64"},
                      {C_UPD_OS_LinuxAstra, L"Linux (Astra, Debian)"},
                      {C_UPD_OS_Linux2, L"Linux (v2)"},
                      {C_UPD_OS_Linux3, L"Linux (v3)"},
                      {C_UPD_OS_Linux4, L"Linux (v4)"},
                      {C_UPD_OS_Android, L"Android"},
                      {C_UPD_OS_Any, L"Any OS"}},
                     L"OS # ");
}

UnicodeString Get_Name_E_UPD_SoftWareID(E_UPD_SoftWareID pValue)
{
    return UpdNameOf(pValue,
                     {{C_SoftWare_Unknown, L"Unknown"},
                      {C_SoftWare_UpdateServer, L"UpdateServer"},
                      {C_SoftWare_Updater, L"Updater"},
                      {C_SoftWare_RelayServer, L"RelayServer"},
                      {C_SoftWare_Poller, L"Poller"},
                      {C_SoftWare_PollerServer, L"PollerServer"},
                      {C_SoftWare_DataBaseServer, L"DataBaseServer"},
                      {C_SoftWare_MeterFirmware, L"MeterFirmware"},
                      {C_SoftWare_CommModuleFirmware, L"CommModuleFirmware"},
                      {C_SoftWare_MOSTModemFirmware, L"MOSTModemFirmware"},
                      {C_SoftWare_ATModuleFirmware, L"ATModuleFirmware"},
                      {C_SoftWare_RadioAdapterFirmware, L"RadioAdapterFirmware"},
                      {C_SoftWare_ZigBeeGatewayFirmware, L"ZigBeeGatewayFirmware"},
                      {C_SoftWare_ReferenceFiles, L"ReferenceFiles"},
                      {C_SoftWare_Documentation, L"Documentation"},
                      {C_SoftWare_ReportBuilder, L"ReportBuilder"},
                      {C_SoftWare_MobileClient, L"MobileClient"},
                      {C_SoftWare_WebClient, L"WebClient"},
                      {C_SoftWare_OvraMeter, L"OvraMeter"},
                      {C_SoftWare_ServiceTools, L"ServiceTools"},
                      {C_SoftWare_Reserved20, L"Reserved20"}},
                     L"Ware ID # ");
}

UnicodeString GetName_E_UPD_ServerState(E_UPD_ServerState pValue)
{
    return UpdNameOf(pValue,
                     {{C_ServSt_Unknown, L"Unknown"},
                      {C_ServSt_Running, L"Running"},
                      {C_ServSt_Busy, L"Busy"},
                      {C_ServSt_NoRunning, L"NoRunning"},
                      {C_ServSt_GoodBye, L"GoodBuy"}},
                     L"State # ");
}

UnicodeString GetName_E_UPD_WareState(E_UPD_WareState pValue)
{
    return UpdNameOf(pValue,
                     {{C_WareSt_Unknown, L"Unknown"},
                      {C_WareSt_Supported, L"Supported"},
                      {C_WareSt_NoSupported, L"NoSupported"},
                      {C_WareSt_Busy, L"Busy"},
                      {C_WareSt_NoWareOS, L"NoWareOS"}},
                     L"State # ");
}

UnicodeString GetName_E_UPD_PDU_CmdTag(E_UPD_PDU_CmdTag pValue)
{
    return UpdNameOf(pValue,
                     {{C_UPD_PDUCmd_None, L"None"},
                      {C_UPD_PDUCmd_Hello, L"Hello"},
                      {C_UPD_PDUCmd_Ready, L"Ready"},
                      {C_UPD_PDUCmd_Busy, L"Busy"},
                      {C_UPD_PDUCmd_GoodBye, L"GoodBuy"},
                      {C_UPD_PDUCmd_TestRequest, L"Test"},
                      {C_UPD_PDUCmd_TestResponse, L"TestResponse"},
                      {C_UPD_PDUCmd_UpdInfoRequest, L"UpdInfoRequest"},
                      {C_UPD_PDUCmd_UpdInfoResponse, L"UpdInfoResponse"},
                      {C_UPD_PDUCmd_GetWaresRequest, L"GetWaresRequest"},
                      {C_UPD_PDUCmd_GetWaresResponse, L"GetWaresResponse"},
                      {C_UPD_PDUCmd_UploadWareRequest, L"UploadWareRequest"},
                      {C_UPD_PDUCmd_UploadWareResponse, L"UploadWareResponse"},
                      {C_UPD_PDUCmd_FileTransfer, L"FileTransfer"}},
                     L"Tag # ");
}

UnicodeString GetName_SoftwareAndOS(E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    return Get_Name_E_UPD_SoftWareID(pWare) + L" (" + GetName_E_UPD_OperatingSystem(pOS) + L")";
}

} // namespace Korvel::System

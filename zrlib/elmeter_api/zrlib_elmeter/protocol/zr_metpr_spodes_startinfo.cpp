// The start information of the SPODES handler: the identification objects of the meter, read right after
// the association opens, one reader per field.

#include "zr_metpr_spodes.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;

namespace {

constexpr unsigned C_ValueAttribute = 2;
const wchar_t* const C_Obis_Serial = L"0.0.96.1.0.255";
const wchar_t* const C_Obis_DeviceType = L"0.0.96.1.1.255";
const wchar_t* const C_Obis_FWVersion = L"0.0.96.1.8.255";
const wchar_t* const C_Obis_SpodesVersion = L"0.0.96.1.6.255";
const wchar_t* const C_Obis_LDN = L"0.0.42.0.0.255";
const wchar_t* const C_Obis_Clock = L"0.0.1.0.0.255";
const wchar_t* const C_Obis_Manufacturer = L"0.0.96.1.3.255";
// The maker's code in front of a logical device name.
constexpr unsigned C_LDN_MakerCodeBytes = 3;
// The bytes of a COSEM date-time.
constexpr unsigned C_DateTimeBytes = 12;

// The value as text, or the field bad with the meter's refusal.
void TakeText(const T_DLMS_DataResult& pResult, T_MeterValue_String& pField, bool pAsAscii)
{
    if (!pResult.IsData())
        pField.SetBad(pResult.GetErrorCode());
    else
        pField.SetGood(pAsAscii ? pResult.Data.GetFrStr_ValueAsAscii() : pResult.Data.GetFrStr_Value());
}

} // namespace

bool T_MetPr_Spodes::VM_LoadStartInfo(TError& pErr, T_MeterStartInfo& pInfo)
{
    pInfo.Clear();
    pInfo.ClientAddr = CurConnectParams != nullptr ? CurConnectParams->GetDLMSClientAddress() : 0;
    const bool ok = LSI_Serial(pErr, pInfo) && LSI_TypeMeter(pErr, pInfo) && LSI_FirmVareVersion(pErr, pInfo) &&
                    LSI_SpodesVer(pErr, pInfo) && LSI_LDN(pErr, pInfo) && LSI_LocalDateTime(pErr, pInfo) &&
                    (!pInfo.ManufactureName.IsEmpty() || LSI_ManufactureName(pErr, pInfo));
    if (ok)
        pInfo.LastRefresh.SetNow();
    else
        pInfo.Clear();
    return ok;
}

bool T_MetPr_Spodes::LSI_Read(TError& pErr, const wchar_t* pObis, T_DLMS_DataResult& pResult)
{
    return GetRequest(pErr, TObis(pObis), C_ICID_Data, C_ValueAttribute, pResult);
}

bool T_MetPr_Spodes::LSI_Serial(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_Serial, result))
        return false;
    TakeText(result, pInfo.Serial, false);
    return true;
}

bool T_MetPr_Spodes::LSI_TypeMeter(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_DeviceType, result))
        return false;
    TakeText(result, pInfo.DeviceType, true);
    return true;
}

bool T_MetPr_Spodes::LSI_FirmVareVersion(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_FWVersion, result))
        return false;
    TakeText(result, pInfo.FWVersion, true);
    return true;
}

// The version text only; its major and minor numbers are not derived yet.
bool T_MetPr_Spodes::LSI_SpodesVer(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_SpodesVersion, result))
        return false;
    TakeText(result, pInfo.SpodesVersionTxt, true);
    return true;
}

// The name as text and the maker's code of its first bytes; the maker-specific forms of the name are not
// decoded yet.
bool T_MetPr_Spodes::LSI_LDN(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_LDN, result))
        return false;
    TakeText(result, pInfo.LDN, true);
    const Korvel::System::TXDR_OctetString* octets = result.Data.OctetString();
    if (octets != nullptr && octets->Value.size() > C_LDN_MakerCodeBytes) {
        pInfo.IsLDNContainSign = false;
        pInfo.IsLDNContainStar = false;
        pInfo.ManufactureSign.SetGood(octets->Value.GetAsAsciiStrW(C_LDN_MakerCodeBytes, false));
    }
    return true;
}

bool T_MetPr_Spodes::LSI_LocalDateTime(TError& pErr, T_MeterStartInfo& pInfo)
{
    return Load_DateTime(pErr, pInfo.LocalDateTime);
}

bool T_MetPr_Spodes::LSI_ManufactureName(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_Manufacturer, result))
        return false;
    TakeText(result, pInfo.ManufactureName, true);
    return true;
}

bool T_MetPr_Spodes::Load_DateTime(TError& pErr, T_MeterValue_DateTime& pValue)
{
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, TObis(C_Obis_Clock), C_ICID_Clock, C_ValueAttribute, result))
        return false;
    if (!result.IsData()) {
        pValue.SetBad(result.GetErrorCode());
        return true;
    }
    const Korvel::System::TXDR_OctetString* octets = result.Data.OctetString();
    Korvel::System::TDateTime time;
    if (octets != nullptr && octets->DLMS_GetDateTime(time, C_DateTimeBytes))
        pValue.SetGood(time);
    else
        pValue.SetBad(Korvel::System::C_ERC_Parse);
    return true;
}

} // namespace Korvel::Elmeter

// The start information of the SPODES handler: the identification objects of the meter, read right after
// the association opens, one reader per field; and the identification of a communication module.

#include <cstdint>
#include <utility>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "reference/zr_supportsys.h"
#include "reference/zr_supportsys_hcf_models.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;

namespace {

constexpr unsigned C_ValueAttribute = 2;
const wchar_t* const C_Obis_Serial = L"0.0.96.1.0.255";
const wchar_t* const C_Obis_DeviceType = L"0.0.96.1.1.255";
const wchar_t* const C_Obis_FWVersion = L"0.0.96.1.8.255";
const wchar_t* const C_Obis_SpodesVersion = L"0.0.96.1.6.255";
const wchar_t* const C_Obis_LDN = L"0.0.42.0.0.255";
const wchar_t* const C_Obis_MeterClock = L"0.0.1.0.0.255";
const wchar_t* const C_Obis_Manufacturer = L"0.0.96.1.3.255";
// The maker's code in front of a logical device name, and the series mark that older names carry after it.
constexpr std::size_t C_LDN_MakerCodeBytes = 3;
constexpr std::size_t C_LDN_SeriesMarkBytes = 4;
// The meter's serial number closes the maker's newer names: four bytes, big-endian.
constexpr std::size_t C_LDN_SerialBytes = 4;
// The name of the maker whose code is C_SPS_ModelCodes.ManufacturerMark.
const wchar_t* const C_MakerName = L"Корвел ИП";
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

// pCount bytes from pStart as text, one character per byte.
UnicodeString BytesText(const TSmartBuffer& pBytes, std::size_t pStart, std::size_t pCount)
{
    TSmartBuffer part;
    part.SetFromBuffer(pBytes, static_cast<unsigned>(pStart), static_cast<unsigned>(pCount));
    return pCount == 0 ? UnicodeString() : part.GetAsAsciiStrW(0, false);
}

bool BytesAre(const TSmartBuffer& pBytes, std::size_t pStart, const wchar_t* pText)
{
    return BytesText(pBytes, pStart, UnicodeString(pText).size()) == pText;
}

// A name of the maker: the older form with the series mark, a text with a "*", or a text closed by the serial
// number.
void DecodeMakerLDN(const T_DLMS_DataResult& pResult, const TSmartBuffer& pBytes, T_MeterStartInfo& pInfo)
{
    pInfo.ManufactureName.SetGood(C_MakerName);
    if (pBytes.size() >= C_LDN_MakerCodeBytes + C_LDN_SeriesMarkBytes &&
        BytesAre(pBytes, C_LDN_MakerCodeBytes, C_SPS_ModelCodes.SeriesMark)) {
        pInfo.LDN.SetGood(pResult.Data.GetFrStr_ValueAsAscii());
        pInfo.IsLDNContainSign = true;
        return;
    }
    const UnicodeString text = BytesText(pBytes, 0, pBytes.size());
    if (pBytes.IsContains_ASCIIStr() && text.find(L'*') != UnicodeString::npos) {
        pInfo.LDN.SetGood(text);
        pInfo.IsLDNContainStar = true;
        return;
    }
    const std::size_t head = pBytes.size() - C_LDN_SerialBytes;
    uint32_t serial = 0;
    for (std::size_t i = head; i < pBytes.size(); ++i)
        serial = serial << 8 | pBytes[i];
    pInfo.LDN.SetGood(BytesText(pBytes, 0, head) + std::to_wstring(serial));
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

bool T_MetPr_Spodes::LSI_SpodesVer(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_SpodesVersion, result))
        return false;
    DecodeSpodesVersion(result, pInfo);
    return true;
}

bool T_MetPr_Spodes::LSI_LDN(TError& pErr, T_MeterStartInfo& pInfo)
{
    T_DLMS_DataResult result;
    if (!LSI_Read(pErr, C_Obis_LDN, result))
        return false;
    DecodeLDN(result, pInfo);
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

// "major.minor": a major above 0 gives both numbers (a minor that is no number gives all ones); any other
// text leaves both bad with C_ERC_Convert.
void T_MetPr_Spodes::DecodeSpodesVersion(const T_DLMS_DataResult& pResult, T_MeterStartInfo& pInfo)
{
    pInfo.SpodesVersionHi.Clear();
    pInfo.SpodesVersionLo.Clear();
    if (!pResult.IsData()) {
        const Korvel::System::E_ErrorCode code = pResult.GetErrorCode();
        pInfo.SpodesVersionTxt.SetBad(code);
        pInfo.SpodesVersionHi.SetBad(code);
        pInfo.SpodesVersionLo.SetBad(code);
        return;
    }
    const UnicodeString text = pResult.Data.GetFrStr_ValueAsAscii();
    pInfo.SpodesVersionTxt.SetGood(text);
    std::vector<UnicodeString> parts;
    Korvel::System::Str_Split(text, L".", parts);
    if (parts.size() == 2) {
        const int major = Korvel::System::Str_ConvertToIntDef(parts[0], -1);
        const int minor = Korvel::System::Str_ConvertToIntDef(parts[1], -1);
        if (major > 0) {
            pInfo.SpodesVersionHi.SetGood(static_cast<uint64_t>(major));
            pInfo.SpodesVersionLo.SetGood(static_cast<uint64_t>(static_cast<int64_t>(minor)));
        }
    }
    if (!pInfo.SpodesVersionHi.IsGood())
        pInfo.SpodesVersionHi.SetBad(Korvel::System::C_ERC_Convert);
    if (!pInfo.SpodesVersionLo.IsGood())
        pInfo.SpodesVersionLo.SetBad(Korvel::System::C_ERC_Convert);
}

void T_MetPr_Spodes::DecodeLDN(const T_DLMS_DataResult& pResult, T_MeterStartInfo& pInfo)
{
    pInfo.IsLDNContainSign = false;
    pInfo.IsLDNContainStar = false;
    pInfo.ManufactureSign.Clear();
    if (!pResult.IsData()) {
        pInfo.LDN.SetBad(pResult.GetErrorCode());
        return;
    }
    const Korvel::System::TXDR_OctetString* octets = pResult.Data.OctetString();
    if (octets == nullptr || octets->Value.size() <= C_LDN_MakerCodeBytes) {
        pInfo.LDN.SetGood(pResult.Data.GetFrStr_ValueAsAscii());
        return;
    }
    const TSmartBuffer& bytes = octets->Value;
    const UnicodeString sign = BytesText(bytes, 0, C_LDN_MakerCodeBytes);
    pInfo.ManufactureSign.SetGood(sign);
    if (sign == C_SPS_ModelCodes.ManufacturerMark)
        DecodeMakerLDN(pResult, bytes, pInfo);
    else
        pInfo.LDN.SetGood(BytesText(bytes, 0, bytes.size()));
}

bool T_MetPr_Spodes::Load_DateTime(TError& pErr, T_MeterValue_DateTime& pValue)
{
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, TObis(C_Obis_MeterClock), C_ICID_Clock, C_ValueAttribute, result))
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

// The six identification objects of the module, where the reference data places them in the meter, each
// read only after the one before it succeeded.
bool T_MetPr_Spodes::VM_LoadStartInfo_CM(TError& pErr, T_CMStartInfo& pInfo)
{
    pInfo.Clear();
    const std::pair<E_MeterObjectID, T_MeterValueBase*> objects[] = {
        {C_MeterObject_CM_Serial, &pInfo.Serial},
        {C_MeterObject_CM_Model, &pInfo.Model},
        {C_MeterObject_CM_WareVer, &pInfo.FWVersion},
        {C_MeterObject_CM_Manufacture, &pInfo.Manufacture},
        {C_MeterObject_CM_DateMnf, &pInfo.ManufactureDate},
        {C_MeterObject_CM_ProtocolVer, &pInfo.ProtocolVersion},
    };
    for (const auto& [id, value] : objects) {
        T_DLMS_AttrMetDescriptorWS object;
        if (!Informer().Get_Info_MeterObect(pErr, id, object, 0))
            return false;
        value->SetObjectWithAccessMode(object);
    }
    for (const auto& object : objects) {
        if (!object.second->SourceCosemObject.IsEmpty() && !LoadMeterValue(pErr, *object.second, true))
            return false;
    }
    pInfo.LastRefresh.SetNow();
    return true;
}

} // namespace Korvel::Elmeter

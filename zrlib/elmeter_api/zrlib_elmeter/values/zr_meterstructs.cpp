/*
 * Moves the meter-model records between the wire and memory. Descriptors and Get results are
 * parsed from a TSmartBuffer and descriptors and capture objects are encoded back into one.
 * Scalers are turned into factors and display text. EncodeToXDR assembles a data collector's
 * profile-filter request as a TXDR_Variant tree through AddVariantItem and the helpers in the
 * anonymous namespace. Failures are reported through TError, and buffer exceptions are caught and
 * turned into errors. T_DLMS_AttrMetDescriptorWS::Parse and ParseFromXDRStruct read into a scratch
 * record and assign only at the end, so a failed parse leaves the target as it was.
 */
#include "values/zr_meterstructs.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <utility>

namespace Korvel::Elmeter {

using Korvel::System::AnsiString;
using Korvel::System::C_ERC_NoError;
using Korvel::System::Str_ConvertToString;
using Korvel::System::TByteVector;
using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::TVariant;
using Korvel::System::TXDR_ArBase;
using Korvel::System::TXDR_Base;
using Korvel::System::TXDR_Structure;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

// Bounds of the Koeffs lookup: scalers from -10 to 10 are read from the table and others are
// computed with pow. For example, scaler -3 gives index 7, which is 1e-3.
constexpr int C_ScalerTableMin = -10;
constexpr int C_ScalerTableMax = 10;

// Builds "<obis> <class id> (<class name>)". The id is cast to E_COSEM_ICID only to fetch its
// name, so the number itself is always printed.
UnicodeString ObisAndClassText(TObis pObis, int pClassID)
{
    return pObis.GetAsDecString() + L" " + Str_ConvertToString(pClassID) + L" (" +
           GetName_E_COSEM_ICID(static_cast<E_COSEM_ICID>(pClassID)) + L")";
}

// Space-separated hex; ParseFromXDRStruct uses it to store every octet string as text.
UnicodeString HexOf(const TByteVector& pBytes)
{
    return Korvel::System::Str_BytesToHex(pBytes, L' ');
}

// {long-unsigned class id, octet-string logical name, integer attribute, long-unsigned data index}
void AddCaptureObjectItems(TXDR_ArBase& pStruct, const T_DLMS_CaptureObjectDefinition& pObj)
{
    // Each field is narrowed to its wire type: 16 bits for the class id, a signed 8-bit integer
    // for the attribute and 16 bits for the data index. Values wider than these do not survive the
    // casts.
    pStruct.AddItemValue_UInt16(static_cast<uint16_t>(pObj.ICID));
    pStruct.AddItemValue_OSAsObis(pObj.LN.IntVal);
    pStruct.AddItemValue_Int8(static_cast<int8_t>(pObj.AttrNo));
    pStruct.AddItemValue_UInt16(static_cast<uint16_t>(pObj.DataIdx));
}

void AddSignedItem(TXDR_ArBase& pTarget, int64_t pValue)
{
    // Picks the narrowest signed type that holds the value. For example, 100 gives Int8, 1000
    // gives Int16, 100000 gives Int32, and anything outside 32 bits gives Int64.
    if (pValue >= std::numeric_limits<int8_t>::min() && pValue <= std::numeric_limits<int8_t>::max())
        pTarget.AddItemValue_Int8(static_cast<int8_t>(pValue));
    else if (pValue >= std::numeric_limits<int16_t>::min() && pValue <= std::numeric_limits<int16_t>::max())
        pTarget.AddItemValue_Int16(static_cast<int16_t>(pValue));
    else if (pValue >= std::numeric_limits<int32_t>::min() && pValue <= std::numeric_limits<int32_t>::max())
        pTarget.AddItemValue_Int32(static_cast<int32_t>(pValue));
    else
        pTarget.AddItemValue_Int64(pValue);
}

void AddUnsignedItem(TXDR_ArBase& pTarget, uint64_t pValue)
{
    // The unsigned counterpart: 255 gives UInt8, 256 gives UInt16, 70000 gives UInt32, and values
    // above 32 bits give UInt64.
    if (pValue <= std::numeric_limits<uint8_t>::max())
        pTarget.AddItemValue_UInt8(static_cast<uint8_t>(pValue));
    else if (pValue <= std::numeric_limits<uint16_t>::max())
        pTarget.AddItemValue_UInt16(static_cast<uint16_t>(pValue));
    else if (pValue <= std::numeric_limits<uint32_t>::max())
        pTarget.AddItemValue_UInt32(static_cast<uint32_t>(pValue));
    else
        pTarget.AddItemValue_UInt64(pValue);
}

// A copy made through the wire form; an empty source adds nothing.
void AddCopiedItem(TXDR_ArBase& pTarget, TXDR_Variant pCopy)
{
    // The parameter is taken by value, so the caller's variant keeps its element; only this local
    // copy's root is moved into Items.
    if (pCopy.Cur)
        pTarget.Items.push_back(std::move(pCopy.Cur));
}

} // namespace

// ---------------------------------------------------------------- T_DLMS_AttrMetDescriptor

void T_DLMS_AttrMetDescriptor::Set(TObis pObis, uint16_t pClassID, uint8_t pAttrNo, E_AccessMode pAccessMode)
{
    // Unlike Clear, Set overwrites the access mode as well.
    Obis = pObis;
    ClassID = pClassID;
    AttrMetNo = pAttrNo;
    AccessMode = pAccessMode;
}

void T_DLMS_AttrMetDescriptor::Clear()
{
    ClassID = 0;
    Obis.Clear();
    AttrMetNo = 0;
}

bool T_DLMS_AttrMetDescriptor::operator<(const T_DLMS_AttrMetDescriptor& pOther) const
{
    // Orders by logical name, then class id, then attribute number. This is a strict weak
    // ordering, so descriptors that differ only in access mode are equivalent keys.
    if (Obis.IntVal != pOther.Obis.IntVal)
        return Obis.IntVal < pOther.Obis.IntVal;
    if (ClassID != pOther.ClassID)
        return ClassID < pOther.ClassID;
    return AttrMetNo < pOther.AttrMetNo;
}

UnicodeString T_DLMS_AttrMetDescriptor::GetFrStr() const
{
    // The uint8_t attribute number is widened so it is converted as a number, not as a character
    // type.
    return ObisAndClassText(Obis, ClassID) + L"." + Str_ConvertToString(static_cast<unsigned int>(AttrMetNo));
}

bool T_DLMS_AttrMetDescriptor::Parse(TError& pErr, TSmartBuffer& pBuf, const wchar_t* sMet)
{
    // All nine bytes are checked up front, so the three reads below cannot run past the end. On
    // failure nothing is consumed and no field changes.
    if (!pBuf.CheckLeft(pErr, C_WireSize, sMet))
        return false;
    // The class id is read big-endian, matching Put_UInt16(..., true) in Encode.
    ClassID = pBuf.Get_UInt16(true);
    Obis = pBuf.DLMS_Get_Obis();
    AttrMetNo = pBuf.Get_Byte();
    return true;
}

bool T_DLMS_AttrMetDescriptor::Encode(TError& pErr, TSmartBuffer& pBuf, const wchar_t* sMet) const
{
    // Buffer writes may throw. Any std::exception becomes a TError entry with sMet as its context,
    // and false is returned.
    try {
        pBuf.Put_UInt16(ClassID, true);
        pBuf.DLMS_Put_Obis(static_cast<int64_t>(Obis.IntVal));
        pBuf.Put_Byte(AttrMetNo);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, sMet);
        return false;
    }
}

// ---------------------------------------------------------------- T_DLMS_AttrMetDescriptorWS

T_DLMS_AttrMetDescriptorWS& T_DLMS_AttrMetDescriptorWS::operator=(const T_DLMS_AttrMetDescriptor& pSrc)
{
    // Copies the four base fields, then drops any selective access left from before, so the result
    // addresses the whole attribute.
    T_DLMS_AttrMetDescriptor::operator=(pSrc);
    SelectorType = 0;
    SelectorXDR.Reset();
    return *this;
}

bool T_DLMS_AttrMetDescriptorWS::Parse(TError& pErr, TSmartBuffer& pBuf, const wchar_t* sMet)
{
    // Read into a scratch record so that a failure leaves this one as it was.
    T_DLMS_AttrMetDescriptorWS read;
    // The base Parse never sets AccessMode, and the move-assignment below replaces every field.
    // Without this copy, a successful parse would reset the mode to C_AAD_NotAvailable.
    read.AccessMode = AccessMode;
    if (!read.T_DLMS_AttrMetDescriptor::Parse(pErr, pBuf, sMet))
        return false;
    // The selector byte follows the nine descriptor bytes, so a buffer that ends right after the
    // descriptor is an error.
    if (!pBuf.CheckLeft(pErr, 1, sMet))
        return false;
    read.SelectorType = pBuf.Get_Byte();
    // Selector 0 means that no access parameters follow. Any other value is both the selector and
    // the presence flag, and exactly one A-XDR element is parsed.
    if (read.SelectorType != 0 && !read.SelectorXDR.Parse(pErr, pBuf))
        return false;
    *this = std::move(read);
    return true;
}

bool T_DLMS_AttrMetDescriptorWS::Encode(TError& pErr, TSmartBuffer& pBuf, const wchar_t* sMet) const
{
    try {
        if (!T_DLMS_AttrMetDescriptor::Encode(pErr, pBuf, sMet))
            return false;
        // Only the low byte of the 32-bit SelectorType goes on the wire.
        const auto selector = static_cast<uint8_t>(SelectorType);
        pBuf.Put_Byte(selector);
        // Parameters are written only for a non-zero selector, mirroring Parse. SetLastDetails
        // attaches sMet to the error the variant's Encode left.
        if (selector != 0 && !SelectorXDR.Encode(pErr, pBuf)) {
            pErr.SetLastDetails(sMet);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, sMet);
        return false;
    }
}

// ---------------------------------------------------------------- T_DLMS_DataResult

bool T_DLMS_DataResult::Parse(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Context = L"T_DLMS_DataResult::Parse";
    try {
        if (!pBuf.CheckLeft(pErr, 1, C_Context))
            return false;
        // The choice byte of Get-Data-Result picks between data and a refusal.
        const unsigned char choice = pBuf.Get_Byte();
        if (choice == 0) {
            // Data present: the result is set to NotPresent, the same value Clear uses, meaning
            // there is no refusal.
            DataAccessResult = C_DLMS_DARes_NotPresent;
            return Data.Parse(pErr, pBuf);
        }
        if (choice == 1) {
            if (!pBuf.CheckLeft(pErr, 1, C_Context))
                return false;
            // The refusal code is stored as read, with no range check against the enumeration.
            DataAccessResult = static_cast<E_DLMS_DataAccessResult>(pBuf.Get_Byte());
            // Data left from an earlier read would hide the refusal.
            Data.Reset();
            return true;
        }
        // Any other choice is invalid data, reported with the byte in decimal; control then falls
        // through to return false.
        pErr.Set_InvalidData(L"Неправильный тип Choice в поле GetDataResult",
                             Str_ConvertToString(static_cast<unsigned int>(choice)));
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, C_Context);
    }
    return false;
}

Korvel::System::E_ErrorCode T_DLMS_DataResult::GetErrorCode() const
{
    return GetErrorCode_E_DLMS_DataAccessResult(DataAccessResult);
}

void T_DLMS_DataResult::Clear()
{
    DataAccessResult = C_DLMS_DARes_NotPresent;
    Data.Reset();
}

UnicodeString T_DLMS_DataResult::GetFrStr() const
{
    // Data takes precedence: the refusal name is shown only when Data has no root element.
    return IsData() ? Data.GetFrStr_TypeAndValue() : GetName_E_DLMS_DataAccessResult(DataAccessResult);
}

void T_DLMS_DataResult::SetRefusalError(TError& pErr) const
{
    // No secondary code; the raw DataAccessResult goes into the numeric context slot, and the text
    // fields are empty.
    pErr.Set(GetErrorCode(), C_ERC_NoError, DataAccessResult, L"", L"", L"", L"");
}

bool T_DLMS_DataResult::GetAs_UInt(TError& pErr, uint64_t& pResult) const
{
    // IsData looks only at Data.Cur, so a record holding data converts it even if DataAccessResult
    // was changed afterwards.
    if (IsData())
        return Data.GetAsAnyUInt(pErr, pResult);
    SetRefusalError(pErr);
    return false;
}

bool T_DLMS_DataResult::GetAs_SInt(TError& pErr, int64_t& pResult) const
{
    if (IsData())
        return Data.GetAsAnySInt(pErr, pResult);
    SetRefusalError(pErr);
    return false;
}

bool T_DLMS_DataResult::GetAs_AnyNumber(TError& pErr, double& pResult) const
{
    if (IsData())
        return Data.GetAsAnyFloat(pErr, pResult);
    SetRefusalError(pErr);
    return false;
}

// ---------------------------------------------------------------- T_DLMS_Scaler

const double T_DLMS_Scaler::Koeffs[21] = {1e-10, 1e-9, 1e-8, 1e-7, 1e-6, 1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,
                                          1e1,   1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10};

double T_DLMS_Scaler::GetKoeff() const
{
    // Scaler is an int8_t, so the pow branch covers -128..-11 and 11..127. For example, scaler 12
    // gives pow(10, 12).
    if (Scaler >= C_ScalerTableMin && Scaler <= C_ScalerTableMax)
        return Koeffs[Scaler - C_ScalerTableMin];
    return std::pow(10.0, Scaler);
}

int T_DLMS_Scaler::GetPrecision() const
{
    // Without a unit the caller gets -1 (no fixed decimals). Otherwise a negative scaler gives its
    // magnitude: -2 gives 2 decimals, and scaler 3 gives 0.
    if (Edizm == C_COSEM_Unit_NoSpecified)
        return -1;
    return Scaler < 0 ? -Scaler : 0;
}

UnicodeString T_DLMS_Scaler::GetFrStr_Edizm() const
{
    return GetSINameRU_E_COSEM_Unit(Edizm);
}

UnicodeString T_DLMS_Scaler::GetFrStr() const
{
    // A register without a unit shows empty text, even when its scaler is non-zero.
    if (Edizm == C_COSEM_Unit_NoSpecified)
        return UnicodeString();
    UnicodeString text = GetFrStr_Edizm();
    // A non-zero scaler is appended as a power of ten. For example, scaler -1 gives "<unit> *
    // 10^-1"; scaler 0 adds nothing.
    if (Scaler != 0)
        text += L" * 10^" + Str_ConvertToString(static_cast<int>(Scaler));
    return text;
}

bool T_DLMS_Scaler::Parse(TError& pErr, T_DLMS_DataResult& pResult)
{
    // A refusal carries no structure to read.
    if (!pResult.IsData()) {
        pErr.Set_InvalidData(L"Нет данных масштаба", L"T_DLMS_Scaler::Parse");
        return false;
    }
    TXDR_Structure* scalerUnit = pResult.Data.Structure();
    if (scalerUnit == nullptr) {
        pErr.Set_Parse(L"Парсинг единицы измерения/масштаба: ожидался тип XDR.structure", L"");
        return false;
    }
    // The scaler and unit are read into locals and assigned only after both items succeed, so a
    // failure keeps the previous values.
    int8_t scaler = 0;
    uint8_t unit = 0;
    if (!Korvel::System::XDR_GetItem_SInt8(pErr, *scalerUnit, 0, scaler) ||
        !Korvel::System::XDR_GetItem_Enum(pErr, *scalerUnit, 1, unit))
        return false;
    Scaler = scaler;
    // The unit byte is cast to the enumeration unchecked.
    Edizm = static_cast<E_COSEM_Unit>(unit);
    return true;
}

// ---------------------------------------------------------------- T_DLMS_CaptureObjectDefinition

bool T_DLMS_CaptureObjectDefinition::IsScaled() const
{
    // Only these three classes carry a scaler_unit attribute, so only their columns are scaled.
    return ICID == C_ICID_Register || ICID == C_ICID_Extended || ICID == C_ICID_Demand;
}

bool T_DLMS_CaptureObjectDefinition::operator==(const T_DLMS_CaptureObjectDefinition& pOther) const
{
    return ICID == pOther.ICID && LN == pOther.LN && AttrNo == pOther.AttrNo && DataIdx == pOther.DataIdx;
}

UnicodeString T_DLMS_CaptureObjectDefinition::GetFrStr() const
{
    // A disabled column is marked with a leading "x ".
    UnicodeString text = Enabled ? L"" : L"x ";
    text += ObisAndClassText(LN, ICID) + L" " + Str_ConvertToString(AttrNo) + L"[" + Str_ConvertToString(DataIdx) +
            L"]";
    return text;
}

bool T_DLMS_CaptureObjectDefinition::Encode(TError&, TSmartBuffer& pBuf) const
{
    // Writes the same four-field structure as AddCaptureObjectItems, but straight into the buffer
    // with explicit type tags. 4 is the element count and 6 the octet-string length of a logical
    // name.
    pBuf.Put_Byte(Korvel::System::ZRC_XDRT_Structure);
    pBuf.Put_Byte(4);
    pBuf.Put_Byte(Korvel::System::ZRC_XDRT_UInt16);
    pBuf.Put_UInt16(static_cast<uint16_t>(ICID), true);
    pBuf.Put_Byte(Korvel::System::ZRC_XDRT_OctetString);
    pBuf.Put_Byte(6);
    pBuf.DLMS_Put_Obis(static_cast<int64_t>(LN.IntVal));
    pBuf.Put_Byte(Korvel::System::ZRC_XDRT_Int8);
    pBuf.Put_Byte(static_cast<unsigned char>(AttrNo));
    pBuf.Put_Byte(Korvel::System::ZRC_XDRT_UInt16);
    pBuf.Put_UInt16(static_cast<uint16_t>(DataIdx), true);
    return true;
}

// ---------------------------------------------------------------- T_ObisInfo

UnicodeString T_ObisInfo::GetFrStr_SetTypeName(E_SetType pSetType)
{
    // Each enumerator returns the text used in the saved OBIS lists.
    switch (pSetType) {
    case C_Set_Unknown: return L"";
    case C_Set_Spodes1: return L"Spodes1";
    case C_Set_Spodes2: return L"Spodes2";
    case C_Set_Spodes3: return L"Spodes3";
    case C_Set_Spodes4: return L"Spodes4";
    case C_Set_Spodes5: return L"Spodes5";
    case C_Set_Spodes6: return L"Spodes6";
    case C_Set_SpodesKM1: return L"SpodesKM1";
    case C_Set_SpodesKM2: return L"SpodesKM2";
    case C_Set_Spodus1: return L"Spodus1";
    case C_Set_Spodus2: return L"Spodus2";
    case C_Set_Spodus3: return L"Spodus3";
    // The saved OBIS lists use these texts, without the K of the enumerators.
    case C_Set_SpodusKM1: return L"SpodusM1";
    case C_Set_SpodusKM2: return L"SpodusM2";
    }
    // Any value outside the enumerators falls through to "# <number>". For example, 7 gives "# 7".
    return L"# " + Str_ConvertToString(static_cast<int>(pSetType));
}

// ---------------------------------------------------------------- T_LimiterAction

T_LimiterAction::T_LimiterAction(E_LimiterActionType pType, uint16_t pScriptID)
    : ID_ConditionStart(pScriptID), Type(pType)
{
    // Only Disable and Relay_OFF are presets. C_LimAct_Other keeps pScriptID as its start id, end
    // 0, the default Obis and an empty name.
    if (pType == C_LimAct_Disable) {
        Name = L"Нет";
        ID_ConditionStart = 0;
        ID_ConditionEnd = 0;
    } else if (pType == C_LimAct_Relay_OFF) {
        // Relay_OFF ignores pScriptID and always uses start id 1.
        Obis = TObis(L"0.0.10.0.106.255");
        Name = L"Выключить нагрузку";
        ID_ConditionStart = 1;
        ID_ConditionEnd = 0;
    }
}

// ---------------------------------------------------------------- T_InterfacesInfo

void T_InterfacesInfo::Clear()
{
    // All C_HDLCPortCount ports are reset: unsupported, with their logical names cleared.
    for (unsigned int i = 0; i < C_HDLCPortCount; ++i) {
        HDLC_Supported[i] = false;
        HDLC_Codes[i].Clear();
    }
    MasterModeSupported = false;
    RFTransmitSupport = false;
    PortSetSupported = false;
    EthernetSupported = false;
    // This is the inherited base Clear: the access modes, SelectorType and SelectorXDR of these
    // descriptors stay as they were.
    for (T_DLMS_AttrMetDescriptorWS* obj :
         {&MasterModeObject, &RFTransmit, &PortSet, &EthernetObject_Main, &EthernetObject_OperMode,
          &EthernetObject_IP4, &EthernetObject_IP6, &EthernetObject_MAC, &EthernetObject_ServerBase,
          &EthernetObject_ServerFact, &EthernetObject_Server1, &EthernetObject_Server2})
        obj->Clear();
}

// ---------------------------------------------------------------- T_AUSPD_MeterItem

UnicodeString T_AUSPD_MeterItem::GetFrStr_MeterID() const
{
    return Str_ConvertToString(MeterID);
}

UnicodeString T_AUSPD_MeterItem::GetFrStr_MetrModel() const
{
    return Str_ConvertToString(MeterModel);
}

void T_AUSPD_MeterItem::SetMeterID(const std::string& pValue)
{
    // The ASCII text is stored as raw bytes; GetFrStr_MeterID converts them back for display.
    Korvel::System::StrConvert_AsciiToBytes(pValue, MeterID);
}

void T_AUSPD_MeterItem::SetMeterModel(const std::string& pValue)
{
    Korvel::System::StrConvert_AsciiToBytes(pValue, MeterModel);
}

// ---------------------------------------------------------------- T_AUSPD_ProfileFilter

TVariant T_AUSPD_ProfileFilter::UnknownVariant()
{
    // The default for a filter's bounds. AddVariantItem writes Tag_Unknown as null-data, so an
    // unset From or To goes out as null.
    TVariant value;
    value.SetTag(TVariant::Tag_Unknown);
    return value;
}

// A range filter on attribute 2 of the clock object: From and To are set and Values stays empty,
// so the value list is sent as null.
T_AUSPD_ProfileFilter::S_Filter& T_AUSPD_ProfileFilter::AddDateRange(const TDateTime& pFrom, const TDateTime& pTo)
{
    S_Filter filter;
    filter.FilteringObject.ICID = C_ICID_Clock;
    filter.FilteringObject.LN = TObis(L"0.0.1.0.0.255");
    filter.FilteringObject.AttrNo = 2;
    filter.FromValue.Set_DT(pFrom);
    filter.ToValue.Set_DT(pTo);
    Filters.push_back(std::move(filter));
    // The reference points into the vector and is invalidated by the next push_back.
    return Filters.back();
}

T_AUSPD_ProfileFilter::S_Filter& T_AUSPD_ProfileFilter::AddLDN(const std::wstring& pName)
{
    S_Filter filter;
    filter.FilteringObject.ICID = C_ICID_Data;
    // A value-list filter with a single entry: From and To stay unknown and are therefore encoded
    // as null.
    filter.FilteringObject.LN = TObis(L"0.0.94.7.128.10");
    filter.FilteringObject.AttrNo = 2;
    TVariant name;
    name.Set_WStr(pName);
    filter.Values.push_back(std::move(name));
    Filters.push_back(std::move(filter));
    return Filters.back();
}

bool T_AUSPD_ProfileFilter::AddVariantItem(TXDR_ArBase& pTarget, const TVariant& pValue)
{
    switch (pValue.GetTag()) {
    // An unset value and an explicit null both become null-data.
    case TVariant::Tag_Unknown:
    case TVariant::Tag_NULL: pTarget.AddItemValue_NULL(); return true;
    case TVariant::Tag_SInt: AddSignedItem(pTarget, pValue.Value.SInt); return true;
    case TVariant::Tag_UInt: AddUnsignedItem(pTarget, pValue.Value.UInt); return true;
    case TVariant::Tag_Bool: pTarget.AddItemValue_Bool(pValue.Value.Bool); return true;
    // Doubles are sent as 32-bit floats, so precision beyond float is lost.
    case TVariant::Tag_Double: pTarget.AddItemValue_Float32(pValue.Value.Double); return true;
    case TVariant::Tag_DT: {
        TDateTime copy = *pValue.Value.DT;
        pTarget.AddItemValue_OSAsDateTime(copy);
        return true;
    }
    case TVariant::Tag_AStr: pTarget.AddItemValue_OSFromAnsiStr(*pValue.Value.AStr); return true;
    // Wide strings go through the same octet-string adder as ANSI ones.
    case TVariant::Tag_WStr: pTarget.AddItemValue_OSFromAnsiStr(*pValue.Value.WStr); return true;
    case TVariant::Tag_XDRVariant: AddCopiedItem(pTarget, *pValue.Value.XDRVariant); return true;
    case TVariant::Tag_XDRBase: {
        TXDR_Variant copy;
        copy = pValue.Value.XDRBase;
        AddCopiedItem(pTarget, std::move(copy));
        return true;
    }
    case TVariant::Tag_Bytes: {
        const TByteVector& bytes = *pValue.Value.Bytes;
        pTarget.AddItemValue_OSFromBuffer(bytes.data(), 0, static_cast<uint32_t>(bytes.size()));
        return true;
    }
    }
    // Reached only by a tag no case names; nothing was appended.
    return false;
}

bool T_AUSPD_ProfileFilter::EncodeToXDR(TXDR_Variant& pResult) const
{
    // Starts from an empty variant. If an exception is thrown, whatever was built so far stays in
    // pResult and false is returned.
    pResult.Reset();
    try {
        TXDR_Structure* root = pResult.SetTag_Struct();
        // The root structure holds, in order: the profile's logical name, the array of selected
        // columns and the array of filters.
        root->AddItemValue_OSAsObis(ProfileLN.IntVal);

        auto* columns = static_cast<TXDR_ArBase*>(root->AddItem(Korvel::System::ZRC_XDRT_Array));
        for (const T_DLMS_CaptureObjectDefinition& column : SelectedColumns)
            AddCaptureObjectItems(*static_cast<TXDR_ArBase*>(columns->AddItem(Korvel::System::ZRC_XDRT_Structure)),
                                  column);

        auto* filters = static_cast<TXDR_ArBase*>(root->AddItem(Korvel::System::ZRC_XDRT_Array));
        // Each AddVariantItem call comes before the &&, so every value is still attempted after a
        // failure and allAdded only records whether all succeeded.
        bool allAdded = true;
        for (const S_Filter& filter : Filters) {
            auto* item = static_cast<TXDR_ArBase*>(filters->AddItem(Korvel::System::ZRC_XDRT_Structure));
            AddCaptureObjectItems(*static_cast<TXDR_ArBase*>(item->AddItem(Korvel::System::ZRC_XDRT_Structure)),
                                  filter.FilteringObject);
            allAdded = AddVariantItem(*item, filter.FromValue) && allAdded;
            allAdded = AddVariantItem(*item, filter.ToValue) && allAdded;
            // A filter with no value list gets null in place of the array, keeping four items per
            // filter.
            if (filter.Values.empty()) {
                item->AddItemValue_NULL();
                continue;
            }
            auto* values = static_cast<TXDR_ArBase*>(item->AddItem(Korvel::System::ZRC_XDRT_Array));
            for (const TVariant& value : filter.Values)
                allAdded = AddVariantItem(*values, value) && allAdded;
        }
        return allAdded;
    } catch (const std::exception&) {
        return false;
    }
}

// ---------------------------------------------------------------- T_ProtectParametersElement

bool T_ProtectParametersElement::ParseFromXDRStruct(TError& pErr, TXDR_Structure* pStruct, Korvel::System::TErrText sErr)
{
    using namespace Korvel::System;
    // Every element that is static_cast below is type-checked first. This covers the outer
    // structure, its enum and the options structure.
    if (!XDR_CheckTypeFor_Struct(pErr, pStruct, sErr, false) ||
        !XDR_CheckTypeFor_Enum(pErr, pStruct->GetItemOnIndex(0), sErr, false) ||
        !XDR_CheckTypeFor_Struct(pErr, pStruct->GetItemOnIndex(1), sErr, false))
        return false;
    auto* options = static_cast<TXDR_Structure*>(pStruct->GetItemOnIndex(1));
    // The options structure holds four octet strings (transaction id, originator and recipient
    // system titles, other info) followed by the key-info structure.
    for (unsigned int i = 0; i < 4; ++i)
        if (!XDR_CheckTypeFor_OctetString(pErr, options->GetItemOnIndex(i), sErr, false))
            return false;
    if (!XDR_CheckTypeFor_Struct(pErr, options->GetItemOnIndex(4), sErr, false))
        return false;

    // A scratch record that is move-assigned into *this only after every read succeeds.
    T_ProtectParametersElement read;
    uint8_t type = 0;
    TByteVector bytes[4];
    if (!XDR_GetItem_Enum(pErr, *pStruct, 0, type))
        return false;
    for (unsigned int i = 0; i < 4; ++i)
        if (!XDR_GetItem_OctetString(pErr, *options, i, bytes[i]))
            return false;
    read.Type = static_cast<E_ProtectionType>(type);
    read.Options.HEX_TransID = HexOf(bytes[0]);
    read.Options.HEX_SysTitleOrigin = HexOf(bytes[1]);
    read.Options.HEX_SysTitleRecipient = HexOf(bytes[2]);
    read.Options.HEX_OtherInfo = HexOf(bytes[3]);

    auto* keyInfo = static_cast<TXDR_Structure*>(options->GetItemOnIndex(4));
    S_ProtectionKeyInfo& key = read.Options.KeyInfo;
    // An empty key-info structure leaves KeyInfo.IsEmpty true, meaning no key information.
    if (!keyInfo->Items.empty()) {
        uint8_t keyType = 0;
        if (!XDR_GetItem_Enum(pErr, *keyInfo, 0, keyType))
            return false;
        key.IsEmpty = false;
        key.KeyType = static_cast<E_ProtectionKeyType>(keyType);
        // An identified key has an enum option as item 1.
        if (keyType == C_ProtectionKey_Identified) {
            uint8_t option = 0;
            if (!XDR_GetItem_Enum(pErr, *keyInfo, 1, option))
                return false;
            key.IdentifiedOptions = static_cast<E_IdentifiedOptions>(option);
        } else if (keyType == C_ProtectionKey_Wrapped || keyType == C_ProtectionKey_Agreed) {
            if (!XDR_CheckTypeFor_Struct(pErr, keyInfo->GetItemOnIndex(1), sErr, false))
                return false;
            auto* keyData = static_cast<TXDR_Structure*>(keyInfo->GetItemOnIndex(1));
            TByteVector second;
            if (keyType == C_ProtectionKey_Wrapped) {
                uint8_t kekId = 0;
                if (!XDR_GetItem_Enum(pErr, *keyData, 0, kekId) || !XDR_GetItem_OctetString(pErr, *keyData, 1, second))
                    return false;
                key.WrapedOptions.KEK_Id = static_cast<E_WrappedOptions>(kekId);
                key.WrapedOptions.HEX_Data = HexOf(second);
            } else {
                TByteVector params;
                if (!XDR_GetItem_OctetString(pErr, *keyData, 0, params) ||
                    !XDR_GetItem_OctetString(pErr, *keyData, 1, second))
                    return false;
                key.AgreedOptions.HEX_Params = HexOf(params);
                key.AgreedOptions.HEX_Data = HexOf(second);
            }
        }
    }
    *this = std::move(read);
    return true;
}

} // namespace Korvel::Elmeter

// The value services of the SPODES handler: typed values read and written by their source object, register
// scalers through the model's cache, profile columns and buffers, and the data collector's filtered profile.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "transport/zr_exchstatistic.h"
#include "protocol/zr_metpr_spodes.h"
#include "reference/zr_supportsys.h"
#include "zr_system.h"

namespace Korvel::Elmeter {

using Korvel::System::E_XDRTag;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::TVariant;
using Korvel::System::TXDR_Base;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

// The profile's attribute numbers as COSEM numbers them: 2 is the buffer of rows and 3 is the list
// of capture objects (the columns).
constexpr unsigned C_ProfileBufferAttr = 2;
constexpr unsigned C_ProfileCaptureObjectsAttr = 3;
// The read mode of a profile's columns that asks for the capture list alone, without the scalers.
constexpr uint16_t C_ReadMode_CaptureListOnly = 2;
// The data collector's filter object and its method that answers the filtered rows.
const wchar_t* const C_Obis_AdvProfileFilter = L"0.0.94.7.201.255";
// The method number that LoadProfileBuffer_8201 passes to ActionRequest on the filter object, with
// the encoded filter as its parameter.
constexpr unsigned C_AdvProfileFilter_Read = 2;

// The message CheckWriteObject sets when a write gets an empty descriptor; both WriteMeterValue
// overloads check this before they encode anything.
const wchar_t* const C_NoObjectText =
    L"Передан для записи объект, в котором отсутствует ОБИС-код или другие атрибуты объекта";

// An A-XDR integer of type TXdr holding pValue.
template <class TXdr, class TValue>
std::unique_ptr<TXDR_Base> XdrInt(TValue pValue)
{
    // The value goes in after any narrowing cast the caller made. The result converts to
    // std::unique_ptr<TXDR_Base>, so the callers can assign it straight to their output.
    auto item = std::make_unique<TXdr>();
    item->SetValue(pValue);
    return item;
}

// The raw number of a register value in an integer type of [pMin, pMax]; refused, never cut, when it is out.
bool RawInRange(TError& pErr, int64_t pRaw, int64_t pMin, int64_t pMax, E_XDRTag pTag)
{
    // Both bounds are inclusive. For example, a raw 300 for ZRC_XDRT_UInt8 fails 300 <= 255, so
    // the write is refused and the error text carries the raw number.
    if (pRaw >= pMin && pRaw <= pMax)
        return true;
    pErr.Set_InvalidData(L"Значение не помещается в тип XDR " + Korvel::System::GetName_E_XDRTag(pTag),
                         L"Значение без масштаба: " + std::to_wstring(pRaw));
    return false;
}

// The A-XDR element that writes a register value, by its XDRTag.
bool ScaledToXdr(TError& pErr, const T_MeterValue_Scaled& pValue, std::unique_ptr<TXDR_Base>& pResult)
{
    using namespace Korvel::System;
    // A value that carries no XDR tag is written as a signed 32-bit integer. After a read,
    // LoadMeterValueScaled stores the tag the meter sent, so a value written back keeps the
    // meter's own type.
    const E_XDRTag tag = pValue.XDRTag == ZRC_XDRT_None ? ZRC_XDRT_Int32 : pValue.XDRTag;
    // The float branch writes Value as it stands, cast to float. It has no raw-integer step and no
    // range check.
    if (tag == ZRC_XDRT_Float32) {
        auto item = std::make_unique<TXDR_Float32>();
        item->SetValue(static_cast<float>(pValue.Value));
        pResult = std::move(item);
        return true;
    }
    // GetRAWInt gives the number without the scaler. Each integer branch checks the range before
    // the cast, so the cast never truncates. The unsigned branches start at 0, so a negative raw
    // value is refused.
    int64_t raw = 0;
    switch (tag) {
    case ZRC_XDRT_Int32:
        if (!pValue.GetRAWInt(pErr, raw) || !RawInRange(pErr, raw, INT32_MIN, INT32_MAX, tag))
            return false;
        pResult = XdrInt<TXDR_SInt32>(static_cast<int32_t>(raw));
        return true;
    case ZRC_XDRT_UInt32:
        if (!pValue.GetRAWInt(pErr, raw) || !RawInRange(pErr, raw, 0, UINT32_MAX, tag))
            return false;
        pResult = XdrInt<TXDR_UInt32>(static_cast<uint32_t>(raw));
        return true;
    case ZRC_XDRT_UInt8:
        if (!pValue.GetRAWInt(pErr, raw) || !RawInRange(pErr, raw, 0, UINT8_MAX, tag))
            return false;
        pResult = XdrInt<TXDR_UInt8>(static_cast<uint8_t>(raw));
        return true;
    case ZRC_XDRT_UInt16:
        if (!pValue.GetRAWInt(pErr, raw) || !RawInRange(pErr, raw, 0, UINT16_MAX, tag))
            return false;
        pResult = XdrInt<TXDR_UInt16>(static_cast<uint16_t>(raw));
        return true;
    // Any other tag is refused, including Int8, Int16 and the 64-bit types, which BitsToXdr does
    // accept.
    default:
        pErr.Set_NotSupported(L"Объект универсальной записи не поддерживает данный тип XDR",
                              GetName_E_XDRTag(tag));
        return false;
    }
}

// The A-XDR element that writes a bit string, by its XDRTag: the bits, or their integer of the type's width.
bool BitsToXdr(TError& pErr, const T_MeterValue_BitString& pValue, std::unique_ptr<TXDR_Base>& pResult)
{
    using namespace Korvel::System;
    // A missing tag is not defaulted here as it is in ScaledToXdr, so ZRC_XDRT_None falls to the
    // refusal. GetIntValue is given the width of the target type, and its result is cast with no
    // range check.
    switch (pValue.XDRTag) {
    case ZRC_XDRT_BitString: {
        auto item = std::make_unique<TXDR_BitString>();
        item->Value = pValue.Value;
        pResult = std::move(item);
        return true;
    }
    case ZRC_XDRT_Int32: pResult = XdrInt<TXDR_SInt32>(static_cast<int32_t>(pValue.GetIntValue(32))); return true;
    case ZRC_XDRT_UInt32: pResult = XdrInt<TXDR_UInt32>(static_cast<uint32_t>(pValue.GetIntValue(32))); return true;
    case ZRC_XDRT_Int8: pResult = XdrInt<TXDR_SInt8>(static_cast<int8_t>(pValue.GetIntValue(8))); return true;
    case ZRC_XDRT_Int16: pResult = XdrInt<TXDR_SInt16>(static_cast<int16_t>(pValue.GetIntValue(16))); return true;
    case ZRC_XDRT_UInt8: pResult = XdrInt<TXDR_UInt8>(static_cast<uint8_t>(pValue.GetIntValue(8))); return true;
    case ZRC_XDRT_UInt16: pResult = XdrInt<TXDR_UInt16>(static_cast<uint16_t>(pValue.GetIntValue(16))); return true;
    case ZRC_XDRT_Int64: pResult = XdrInt<TXDR_SInt64>(static_cast<int64_t>(pValue.GetIntValue(64))); return true;
    case ZRC_XDRT_UInt64: pResult = XdrInt<TXDR_UInt64>(pValue.GetIntValue(64)); return true;
    default:
        pErr.Set_NotSupported(L"Объект универсальной записи BitString не поддерживает данный тип XDR",
                              GetName_E_XDRTag(pValue.XDRTag));
        return false;
    }
}

// Only the emptiness of the descriptor is checked here. Class and attribute limits are left to
// each WriteMeterValue overload.
bool CheckWriteObject(TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject)
{
    if (!pObject.IsEmpty())
        return true;
    pErr.Set_NoData(C_NoObjectText, L"T_MetPr_Spodes::WriteMeterValue");
    return false;
}

// An event code as the profile's cell holds it.
bool CellAsInt(const TVariant& pCell, int64_t& pResult)
{
    // Only signed and unsigned integer cells count; every other tag fails. An unsigned value above
    // INT32_MAX is refused before the conversion. A signed one is checked by the range test below,
    // so the result always fits the int that FillEventNames passes on. For example, UInt 7 gives
    // 7, and SInt -3000000000 fails.
    switch (pCell.GetTag()) {
    case TVariant::Tag_SInt: pResult = pCell.Value.SInt; break;
    case TVariant::Tag_UInt:
        if (pCell.Value.UInt > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
            return false;
        pResult = static_cast<int64_t>(pCell.Value.UInt);
        break;
    default: return false;
    }
    return pResult >= std::numeric_limits<int32_t>::min() && pResult <= std::numeric_limits<int32_t>::max();
}

// The raw class number becomes the enum taken by the GetRequest and LoadScaler overloads. No check
// is made that the number is a known class.
E_COSEM_ICID ClassOf(const T_DLMS_AttrMetDescriptor& pObject)
{
    return static_cast<E_COSEM_ICID>(pObject.ClassID);
}

// The meter's refusal of a value in the value's own words: an object it does not know is not supported, a read
// it denies is denied; any other answer leaves the value bad. The answer stays the value's reason either way.
void SetRefused(T_MeterValueBase& pValue, Korvel::System::E_ErrorCode pAnswer)
{
    // For example, C_ERC_DLMS_AccesDenied marks the value access-denied and then records that code
    // as BadReason.
    switch (pAnswer) {
    case Korvel::System::C_ERC_DLMS_ObjectUndefined: pValue.SetNotSup(); break;
    case Korvel::System::C_ERC_DLMS_AccesDenied: pValue.SetAccDen(); break;
    default: pValue.SetBad(pAnswer); return;
    }
    pValue.BadReason = pAnswer;
}

// Registers, extended and demand registers: their values mean something only with their scaler.
bool HasScaler(const T_DLMS_AttrMetDescriptor& pObject)
{
    // The same test gates the scaler read in LoadMeterValueScaled and LoadMeterValueVariant.
    // LoadScaler accepts only the register, extended and demand classes.
    return pObject.IsRegister() || pObject.ClassID == C_ICID_Demand;
}

} // namespace

// ================= values =================

bool T_MetPr_Spodes::LoadMeterValue(TError& pErr, T_MeterValueBase& pValue, bool pSetObisNames)
{
    // A value that needs no read returns success untouched, and its OBIS names are not set either.
    if (!pValue.IsReadNeeded())
        return true;
    bool ok = true;
    // Only a value tagged scaled, whose dynamic type confirms it, takes the scaler path. Any other
    // value, or a mismatched tag, goes through the generic request and parse.
    auto* scaled = pValue.TypeTag == C_MVT_Scaled ? dynamic_cast<T_MeterValue_Scaled*>(&pValue) : nullptr;
    if (scaled != nullptr) {
        ok = LoadMeterValueScaled(pErr, *scaled);
    } else {
        T_DLMS_DataResult result;
        // A false return here ends the load. A meter refusal that arrives in the result still goes
        // to ParseFromResult.
        ok = GetRequest(pErr, pValue.SourceCosemObject, result);
        if (ok) {
            // The attribute number is copied into the result so the parse knows which attribute it
            // is decoding.
            result.AttrMetNo = pValue.SourceCosemObject.AttrMetNo;
            // A payload the value's class cannot take ends in the value, never in the caller's stack.
            TError parseErr;
            if (!pValue.ParseFromResult(parseErr, result, 0)) {
                LogErr(L"Разбор значения " + pValue.SourceCosemObject.GetFrStr() + L": " + parseErr.GetFrStr());
                // The parse failure is logged and kept in the value, while ok stays true, so
                // callers such as VM_LoadStartInfo_CM go on to the next value.
                pValue.SetBad(parseErr);
            }
        }
    }
    // The names are filled after either branch, even when the read failed, because the descriptor
    // is known either way.
    if (pSetObisNames) {
        pValue.ObjectName_Full = Informer().GetObisName_Full(pValue.SourceCosemObject.Obis);
        pValue.ObjectName_Short = Informer().GetObisName_Short(pValue.SourceCosemObject.Obis);
    }
    return ok;
}

// The descriptor is overwritten only when a read is needed. A value that needs no read keeps its
// old source object.
bool T_MetPr_Spodes::LoadMeterValue(TError& pErr, TObis pObis, uint16_t pClassID, uint8_t pAttribute,
                                    T_MeterValueBase& pValue, bool pSetObisNames)
{
    if (!pValue.IsReadNeeded())
        return true;
    pValue.SourceCosemObject.Obis = pObis;
    pValue.SourceCosemObject.ClassID = pClassID;
    pValue.SourceCosemObject.AttrMetNo = pAttribute;
    return LoadMeterValue(pErr, pValue, pSetObisNames);
}

// The value is read before its scaler. A caller that already holds the scaler passes it in
// pScaler, which skips the cache and the meter. A meter's refusal of the value returns true, while
// a transport fault or a failed scaler returns false.
bool T_MetPr_Spodes::LoadMeterValueScaled(TError& pErr, T_MeterValue_Scaled& pValue, const T_DLMS_Scaler* pScaler)
{
    if (!pValue.IsReadNeeded())
        return true;
    // Emptying the value first means a refusal or a failure never leaves an earlier reading in it.
    pValue.SetEmpty();
    const T_DLMS_AttrMetDescriptor& object = pValue.SourceCosemObject;
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, object.Obis, ClassOf(object), object.AttrMetNo, result))
        return false;
    if (!result.IsData()) {
        SetRefused(pValue, result.GetErrorCode());
        return true;
    }
    if (HasScaler(object)) {
        if (pScaler != nullptr) {
            pValue.Scaler = *pScaler;
        } else if (!LoadScaler(pErr, object.Obis, ClassOf(object), pValue.Scaler)) {
            // A refused scaler leaves the value bad with the meter's own answer, not with our wrapper of it.
            pValue.SetBad(pErr.IsDevError() ? pErr.GetLastSubCode() : pErr.GetLastCode());
            return false;
        }
    }
    TError convertErr;
    double raw = 0;
    // The raw number is stored with its scaler beside it. The tag the meter used is kept so that
    // ScaledToXdr can write the same type back.
    if (result.GetAs_AnyNumber(convertErr, raw)) {
        pValue.SetGoodRaw(raw);
        pValue.XDRTag = result.Data.GetTag();
    } else {
        pValue.SetBad(convertErr);
    }
    return true;
}

bool T_MetPr_Spodes::LoadMeterValueVariant(TError& pErr, T_MeterValue_Variant& pValue)
{
    // The descriptor is copied, not referenced, so the request uses it as given even if Clear
    // resets pValue.Object.
    const T_DLMS_AttrMetDescriptor object = pValue.Object;
    pValue.Clear();
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, object, result))
        return false;
    if (!result.IsData()) {
        SetRefused(*pValue.Get(), result.GetErrorCode());
        return true;
    }
    if (HasScaler(object)) {
        T_DLMS_Scaler scaler;
        TError scalerErr;
        double raw = 0;
        // The scaler and the number conversion share one error. The && skips the conversion once
        // the scaler has failed, and Set_Scaled gets the outcome, the error and both inputs.
        const bool ok = LoadScaler(scalerErr, object.Obis, ClassOf(object), scaler) &&
                        result.GetAs_AnyNumber(scalerErr, raw);
        pValue.Set_Scaled(ok, scalerErr, raw, scaler);
        // The meter's refusal of the scaler stays in the value; a fault of ours (a time-out, a cancel, a
        // malformed answer) must also reach the caller, or a handler would read on past it.
        if (!ok && !scalerErr.IsDevError()) {
            // The items are appended, so whatever pErr already held stays in front of them.
            pErr.Items.insert(pErr.Items.end(), scalerErr.Items.begin(), scalerErr.Items.end());
            return false;
        }
        return true;
    }
    TError convertErr;
    // A payload that Set_FromXDR cannot take is only logged, and the load still succeeds.
    if (!pValue.Set_FromXDR(convertErr, result.Data))
        LogErr(convertErr.GetFrStr());
    return true;
}

// The COSEM scaler_unit attribute is 3 for registers and extended registers and 4 for demand
// registers. The cache is asked first, and its error is dropped, so a miss simply falls through to
// the meter.
bool T_MetPr_Spodes::LoadScaler(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, T_DLMS_Scaler& pScaler)
{
    unsigned attribute = 0;
    switch (pClassID) {
    case C_ICID_Register:
    case C_ICID_Extended: attribute = 3; break;
    case C_ICID_Demand: attribute = 4; break;
    default:
        pErr.Set_CoderFool(L"Запрос масштаба для неподдерживаемого класса", L"T_MetPr_Spodes::LoadScaler");
        return false;
    }
    TError cacheErr;
    if (Informer().Cache()->GetCache_Scaler(cacheErr, pObis, pClassID, pScaler))
        return true;
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, pObis, pClassID, attribute, result))
        return false;
    if (!result.IsData()) {
        // The meter's refusal becomes a device error carrying its code. LoadMeterValueScaled,
        // LoadMeterValueVariant and LoadProfileColumns test IsDevError to tell this case from a
        // transport fault.
        pErr.Set_DevError(result.GetErrorCode(), 0, L"Ошибка при получение единицы измерения и масштаба", L"");
        return false;
    }
    // Only a scaler read and parsed well reaches the cache: a refused or malformed one would be served to
    // every later connection to a meter of this model.
    T_DLMS_Scaler read;
    // Parsing into a local leaves pScaler unchanged when the parse fails.
    if (!read.Parse(pErr, result))
        return false;
    pScaler = read;
    Informer().Cache()->SetCache_Scaler(pObis, pClassID, read);
    return true;
}

bool T_MetPr_Spodes::WriteMeterValue(TError& pErr, const T_MeterValue_Scaled& pValue)
{
    const T_DLMS_AttrMetDescriptor& object = pValue.SourceCosemObject;
    if (!CheckWriteObject(pErr, pValue.SourceCosemObject))
        return false;
    // Only attribute 2 of a plain register can be written. Extended and demand registers are
    // refused as a coding fault, before any encoding.
    if (object.ClassID != C_ICID_Register || object.AttrMetNo != 2) {
        pErr.Set_CoderFool(L"Метод универсальной записи не работает с объектом " + std::to_wstring(object.ClassID) +
                               L"." + std::to_wstring(object.AttrMetNo),
                           L"");
        return false;
    }
    std::unique_ptr<TXDR_Base> item;
    // SetRequest runs only after ScaledToXdr has succeeded, so item is never empty when it is
    // dereferenced.
    return ScaledToXdr(pErr, pValue, item) &&
           SetRequest(pErr, object.Obis, ClassOf(object), object.AttrMetNo, *item);
}

bool T_MetPr_Spodes::WriteMeterValue(TError& pErr, const T_MeterValue_BitString& pValue)
{
    const T_DLMS_AttrMetDescriptor& object = pValue.SourceCosemObject;
    if (!CheckWriteObject(pErr, pValue.SourceCosemObject))
        return false;
    std::unique_ptr<TXDR_Base> item;
    return BitsToXdr(pErr, pValue, item) && SetRequest(pErr, object.Obis, ClassOf(object), object.AttrMetNo, *item);
}

// ================= profiles =================

bool T_MetPr_Spodes::LoadProfileColumns(TError& pErr, TObis pObis, T_MeterValue_ProfileColumns& pColumns)
{
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, pObis, C_ICID_ProfileGeneric, C_ProfileCaptureObjectsAttr, result))
        return false;
    if (!result.IsData()) {
        pColumns.SetBad(result.GetErrorCode());
        return true;
    }
    TError parseErr;
    if (!pColumns.ParseFromResult(parseErr, result, C_ProfileCaptureObjectsAttr))
        pColumns.SetBad(parseErr);
    // Columns that were refused or not parsed return success with no names, scalers or event flags
    // filled.
    if (!pColumns.IsGood())
        return true;
    for (T_MeterValue_ProfileColumns::S_Item& item : pColumns.Items)
        item.FullName = Informer().GetObisName_Full(item.ColObject.LN);
    // Read mode C_ReadMode_CaptureListOnly skips the scalers, so each column keeps whatever scaler
    // it had before.
    if (pColumns.ReadMode != C_ReadMode_CaptureListOnly) {
        for (T_MeterValue_ProfileColumns::S_Item& item : pColumns.Items) {
            if (!item.ColObject.IsScaled() || LoadScaler(pErr, item.ColObject.LN, item.ColObject.ICID, item.Scaler))
                continue;
            // Any fault that is not the meter's refusal, such as a time-out, aborts the whole
            // column load.
            if (!pErr.IsDevError())
                return false;
            // A column whose scaler the meter refuses shows its raw numbers and says why; the rest of the
            // profile still reads.
            item.Error = L"Масштаб не прочитан, показатель 0: " + pErr.GetFrStr();
            LogErr(L"Столбец " + item.ColObject.GetFrStr() + L". " + item.Error);
            // The last item of pErr, the refusal just copied into item.Error, is dropped so the
            // call can still return success.
            pErr.Items.pop_back();
            // A scaler of 0 gives a factor of 10^0 = 1, so the column shows the meter's raw
            // numbers.
            item.Scaler.Scaler = 0;
        }
    }
    // These flags are what FillEventNames looks for to find the event-code column.
    for (T_MeterValue_ProfileColumns::S_Item& item : pColumns.Items)
        item.IsEventCode = Informer().Get_ObisIsEventCode(item.ColObject.LN);
    return true;
}

bool T_MetPr_Spodes::LoadProfileBuffer(TError& pErr, TObis pObis, T_MeterValue_ProfileRows& pRows)
{
    TSmartBuffer selector;
    // The selector comes from pRows, and if it cannot be encoded, no request is sent.
    if (!pRows.EncodeSelector(pErr, selector))
        return false;
    T_DLMS_DataResult result;
    if (!GetRequest(pErr, pObis, C_ICID_ProfileGeneric, C_ProfileBufferAttr, selector, result))
        return false;
    if (!result.IsData()) {
        pRows.SetBad(result.GetErrorCode());
        return true;
    }
    TError parseErr;
    if (!pRows.ParseFromResult(parseErr, result, C_ProfileBufferAttr))
        pRows.SetBad(parseErr);
    if (pRows.IsGood())
        FillEventNames(pRows);
    return true;
}

// The request always goes to C_Obis_AdvProfileFilter, whatever OBIS the caller passes.
bool T_MetPr_Spodes::LoadProfileBuffer_8201(TError& pErr, TObis, const T_AUSPD_ProfileFilter& pFilter,
                                            T_MeterValue_ProfileRows& pRows)
{
    TXDR_Variant params;
    if (!pFilter.EncodeToXDR(params)) {
        pErr.Set_Encode(L"не удалось сформировать объект фильтра класса 8201", L"");
        return false;
    }
    // The timings are logged at three points: after the request, after the copy and after the
    // parse.
    Korvel::System::TTimeMeterMilli watch;
    TXDR_Variant data;
    const bool ok = ActionRequest(pErr, TObis(C_Obis_AdvProfileFilter), C_ICID_AdvProfileFilter,
                                  C_AdvProfileFilter_Read, params, data);
    LogMes(L"Время запроса (мс) = " + std::to_wstring(watch.Loop()));
    if (!ok)
        return false;

    // The columns are rebuilt in the order of SelectedColumns so that the cells of the filtered
    // rows line up with them. Known columns keep their names, scalers and event flags, and new
    // ones are added bare. For example, known [A, B, C] with selected [C, D] gives [C, a new D].
    T_MeterValue_ProfileColumns& columns = pRows.ProfileColumns;
    std::vector<T_MeterValue_ProfileColumns::S_Item> known = columns.Items;
    columns.Items.clear();
    for (const T_DLMS_CaptureObjectDefinition& selected : pFilter.SelectedColumns) {
        const auto found = std::find_if(known.begin(), known.end(), [&selected](const auto& pItem) {
            return pItem.ColObject == selected;
        });
        if (found != known.end())
            columns.Items.push_back(*found);
        else
            columns.AddCaptureObject(selected.LN, static_cast<unsigned short>(selected.ICID),
                                     static_cast<unsigned char>(selected.AttrNo));
    }
    T_DLMS_DataResult result;
    result.Data = std::move(data);
    // Labelling the data as attribute 2 lets the filtered answer go through the same row parser as
    // an ordinary buffer read.
    result.AttrMetNo = C_ProfileBufferAttr;
    LogMes(L"Время копирования (мс) = " + std::to_wstring(watch.Loop()));
    if (!result.IsData()) {
        // An action answer without data marks the rows as having no data, and the call still
        // succeeds.
        pRows.SetBad(Korvel::System::C_ERC_NoData);
        return true;
    }
    TError parseErr;
    if (!pRows.ParseFromResult(parseErr, result, C_ProfileBufferAttr))
        pRows.SetBad(parseErr);
    LogMes(L"Время парсинга (мс) = " + std::to_wstring(watch.Loop()));
    if (pRows.IsGood())
        FillEventNames(pRows);
    return true;
}

void T_MetPr_Spodes::FillEventNames(T_MeterValue_ProfileRows& pRows)
{
    const std::vector<T_MeterValue_ProfileColumns::S_Item>& columns = pRows.ProfileColumns.Items;
    // Only the first column flagged as an event code is named. Without such a column, the rows are
    // left as they are.
    const auto eventColumn =
        std::find_if(columns.begin(), columns.end(), [](const auto& pItem) { return pItem.IsEventCode; });
    if (eventColumn == columns.end())
        return;
    const std::size_t index = static_cast<std::size_t>(eventColumn - columns.begin());
    for (T_MeterValue_ProfileRows::TRow& row : pRows.Items) {
        int64_t code = 0;
        // A row too short for that column, or with a cell that is not an int32-range integer,
        // keeps its EventName unchanged.
        if (index >= row.Cells.size() || !CellAsInt(row.Cells[index], code))
            continue;
        // A code the reference does not name (a maker's own, a newer one) still shows as its number.
        TSPS_EventCodeReference::S_RefItem item;
        const bool named = Informer().Get_EventCodeInfo(eventColumn->ColObject.LN, static_cast<int>(code), item) &&
                           !item.FullName.empty();
        row.EventName = named ? item.FullName : std::to_wstring(code);
    }
}

// ================= pauses =================

bool T_MetPr_Spodes::Pause(TError& pErr, unsigned pMilliseconds)
{
    // The wait is made in slices of at most C_MetPr_PauseSliceMs, with the cancel callback checked
    // after each slice. A request of 0 ms returns true at once, without checking cancel. A cancel
    // returns false, with pErr filled by the callback.
    Korvel::System::TTimeMeterMilli watch;
    for (;;) {
        const uint64_t spent = watch.End();
        if (spent >= pMilliseconds)
            return true;
        // The min trims the last slice to the time that remains, so the pause never overshoots by
        // a whole slice.
        Korvel::System::Sleep(static_cast<unsigned>(std::min<uint64_t>(C_MetPr_PauseSliceMs, pMilliseconds - spent)));
        if (InitParams.StatObject != nullptr && !InitParams.StatObject->CallBackFun(pErr, C_BFReason_CheckCancel))
            return false;
    }
}

} // namespace Korvel::Elmeter

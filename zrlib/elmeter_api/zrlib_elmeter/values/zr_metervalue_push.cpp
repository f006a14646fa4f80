/*
 * Turns DLMS read results into the values of the push setup, the push alarm flags, the meter
 * status word, the HDLC setup, the limiter and the disconnect control, and renders each as one
 * line of text. Each class's VM_ParseFromResult looks at the attribute number in the result and
 * fills only the part that attribute carries, so a value is built up over several reads. VM_Clear
 * resets a value and VM_Assign copies it from another value of the same kind. The two flag classes
 * link bit numbers to member fields through static member-pointer tables, and registration and
 * copying both walk those tables in the same order. The helpers in the unnamed namespace read
 * capture-object descriptors and attach the caller's context message to errors raised by the item
 * readers.
 */
#include "values/zr_metervalue_push.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace Korvel::Elmeter {

using Korvel::System::E_ErrorCode;
using Korvel::System::Str_ConvertToString;
using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TXDR_ArBase;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_Base;
using Korvel::System::TXDR_Structure;
using Korvel::System::UnicodeString;

namespace {

// The item readers leave the main message empty: give their error the caller's context. Always false.
bool FailWith(TError& pErr, const UnicodeString& pMain)
{
    // The XDR item readers record an error item whose main message may be empty. Only that last
    // item gets pMain, so an error that already has its own main text keeps it, and nothing is
    // written when there is no item at all.
    TError::Item* last = pErr.GetLastItem();
    if (last != nullptr && last->MesMain.empty())
        last->MesMain = pMain;
    return false;
}

// Widens any unsigned count or field to 64 bits for Str_ConvertToString, so one call serves vector
// sizes and 8-, 16- and 32-bit fields alike.
UnicodeString Num(uint64_t pValue)
{
    return Str_ConvertToString(pValue);
}

// {class id, logical name, attribute index, data index} from items 0..3 of pArr; pResult changes only
// when all four were read.
bool ReadCaptureObject(TError& pErr, TXDR_ArBase& pArr, T_DLMS_CaptureObjectDefinition& pResult)
{
    // The values are read into locals first. The short-circuit chain stops at the first item that
    // is missing or of the wrong type, and in that case the locals keep pResult untouched.
    uint16_t classId = 0;
    uint64_t obis = 0;
    int8_t attrNo = 0;
    uint16_t dataIdx = 0;
    if (!Korvel::System::XDR_GetItem_UInt16(pErr, pArr, 0, classId) ||
        !Korvel::System::XDR_GetItem_Obis(pErr, pArr, 1, obis) ||
        !Korvel::System::XDR_GetItem_SInt8(pErr, pArr, 2, attrNo) ||
        !Korvel::System::XDR_GetItem_UInt16(pErr, pArr, 3, dataIdx))
        return false;
    // Item 0 is the interface class id, item 1 the logical name packed into an integer, item 2 a
    // signed attribute index and item 3 the data index. All four are stored together, and only
    // after the last read has succeeded.
    pResult.ICID = static_cast<E_COSEM_ICID>(classId);
    pResult.LN = obis;
    pResult.AttrNo = attrNo;
    pResult.DataIdx = dataIdx;
    return true;
}

// ---- push setup messages ----
const wchar_t* const C_MesA2 = L"Ошибка парсинга класса Push setup";
// Context texts for the object list, for its restriction (element 4) and for its column list
// (element 5). The bracketed numbers match the element indices that Parse_A2_ObjectDefinition
// reads.
const wchar_t* const C_MesA2Restriction = L"Ошибка парсинга поля [4] push_object_definition";
const wchar_t* const C_MesA2Columns = L"Ошибка парсинга поля [5] column_element";
// One message for each of attributes 3 to 13. Each is passed to the type checks and to FailWith,
// so a failed read names the attribute it came from.
const wchar_t* const C_MesA3 = L"Ошибка парсинга поля SendDestinationAndMethod";
const wchar_t* const C_MesA4 = L"Ошибка парсинга поля Communication window";
const wchar_t* const C_MesA5 = L"Ошибка парсинга поля Randomisation start interval";
const wchar_t* const C_MesA6 = L"Ошибка парсинга поля Number of retries";
const wchar_t* const C_MesA7 = L"Ошибка парсинга поля Repetition delay";
const wchar_t* const C_MesA8 = L"Ошибка парсинга поля Port reference";
const wchar_t* const C_MesA9 = L"Ошибка парсинга поля Client SAP";
const wchar_t* const C_MesA10 = L"Ошибка парсинга поля Protection parameters";
const wchar_t* const C_MesA11 = L"Ошибка парсинга поля Push operation method";
const wchar_t* const C_MesA12 = L"Ошибка парсинга поля Confirmation parameters";
const wchar_t* const C_MesA13 = L"Ошибка парсинга поля Last confirmation date time";

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_PushSettings

UnicodeString T_MeterValue_PushSettings::S_PushObjectDef::GetFrStr() const
{
    // Only the start of the date range is printed, and only for a date restriction. An entry
    // restriction shows just its type name.
    UnicodeString text = Object.GetFrStr() + L", Restriction: " + GetName_E_PushRestrictionType(RestrictionType);
    if (RestrictionType == C_Restriction_ByDate)
        text += L" с " + RestrByDate_From.GetFrStr_DateTime();
    return text;
}

// Dest is already text, because ParseFromResult_A3_Destination stored it either as ASCII or as
// hex; no conversion is needed here.
UnicodeString T_MeterValue_PushSettings::S_Destination::GetFrStr() const
{
    return GetName_E_PushTransportService(TrnServiceType) + L". to " + Dest + L" (" +
           GetName_E_Push_MessageType(MessageType) + L")";
}

T_MeterValue_PushSettings::T_MeterValue_PushSettings() : T_MeterValueBase(C_MVT_PushSettings)
{
    // The three ports a push can be bound to, each with its logical name, short label and
    // description. VM_Clear does not touch this list, so it survives every clear, while VM_Assign
    // replaces it with the source's list.
    SupportedPorts = {
        {TObis(L"0.0.22.0.0.255"), L"P1", L"Опто-порт"},
        {TObis(L"0.1.22.0.0.255"), L"P2", L"RS-485"},
        {TObis(L"0.2.22.0.0.255"), L"P3", L"Порт модема"},
    };
    // Sets the parsed fields to their defaults, for example a disabled reason and the confirmed
    // operation method.
    VM_Clear();
}

UnicodeString T_MeterValue_PushSettings::GetFrStr_Reason() const
{
    return GetName_E_PushReason(Reason);
}

E_ErrorCode T_MeterValue_PushSettings::GetSetupRefusal(unsigned pAttrNo) const
{
    // Refusals are indexed directly by attribute number, so SetupRefusals needs at least
    // C_LastSetupAttr + 1 entries. A number outside the setup range, such as attribute 1, reports
    // no error instead of indexing the array.
    return pAttrNo >= C_FirstSetupAttr && pAttrNo <= C_LastSetupAttr ? SetupRefusals[pAttrNo]
                                                                      : Korvel::System::C_ERC_NoError;
}

bool T_MeterValue_PushSettings::HasRefusals() const
{
    // True when the reason or any setup attribute carries a refusal code. ClearRefusals resets
    // exactly these two sources.
    return ReasonRefusal != Korvel::System::C_ERC_NoError ||
           std::any_of(SetupRefusals.begin(), SetupRefusals.end(),
                       [](E_ErrorCode pCode) { return pCode != Korvel::System::C_ERC_NoError; });
}

void T_MeterValue_PushSettings::ClearRefusals()
{
    ReasonRefusal = Korvel::System::C_ERC_NoError;
    SetupRefusals.fill(Korvel::System::C_ERC_NoError);
}

void T_MeterValue_PushSettings::VM_Clear()
{
    // Only the values parsed from attributes are reset. ReasonObject, the refusal codes and
    // SupportedPorts keep what they hold, and ClearRefusals is the separate way to drop the
    // refusals.
    Reason = C_PushReason_Disable;
    PushObjects.clear();
    Destination = S_Destination();
    CommWindows.clear();
    StartRandom = 0;
    NumberRetries = 0;
    RepetitionDelay = S_RepetitionDelay();
    Port.Clear();
    ClientSAP = 0;
    ProtectionParameters.clear();
    PushOperationMethod = C_PushOperMethod_Confirmed;
    ConfirmationParams.ConfirmStartDate.Clear();
    ConfirmationParams.Interval = 0;
    LastConfirm.Clear();
}

void T_MeterValue_PushSettings::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Nothing is copied when pSrc is another kind of value. Otherwise every member is taken over,
    // including the refusals and the supported ports.
    const auto* src = SourceAs<T_MeterValue_PushSettings>(pSrc);
    if (src == nullptr)
        return;
    Reason = src->Reason;
    ReasonObject = src->ReasonObject;
    ReasonRefusal = src->ReasonRefusal;
    SetupRefusals = src->SetupRefusals;
    PushObjects = src->PushObjects;
    Destination = src->Destination;
    CommWindows = src->CommWindows;
    StartRandom = src->StartRandom;
    NumberRetries = src->NumberRetries;
    RepetitionDelay = src->RepetitionDelay;
    Port = src->Port;
    SupportedPorts = src->SupportedPorts;
    ClientSAP = src->ClientSAP;
    ProtectionParameters = src->ProtectionParameters;
    PushOperationMethod = src->PushOperationMethod;
    ConfirmationParams = src->ConfirmationParams;
    LastConfirm = src->LastConfirm;
}

UnicodeString T_MeterValue_PushSettings::VM_GetFrStr_Value() const
{
    // The repetition delay prints as {min-max^exp}; a minimum of 10, a maximum of 600 and an
    // exponent of 2 show as {10-600^2}. The port prints in its decimal string form.
    return GetFrStr_Reason() + L". Объектов: " + Num(PushObjects.size()) + L", Назначение: " +
           Destination.GetFrStr() + L", Окон: " + Num(CommWindows.size()) + L", StartRandom: " + Num(StartRandom) +
           L", NumberRetries: " + Num(NumberRetries) + L", RepetitionDelay: {" + Num(RepetitionDelay.Delay_Min) +
           L"-" + Num(RepetitionDelay.Delay_Max) + L"^" + Num(RepetitionDelay.Delay_Exp) + L"}" + L", Port: " +
           Port.GetAsDecString();
}

bool T_MeterValue_PushSettings::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Attribute 1 and any number above 13 fall to the default and succeed without changing
    // anything. Each handler owns exactly one attribute.
    switch (pResult.AttrMetNo) {
    case 2: return ParseFromResult_A2_Objects(pErr, pResult);
    case 3: return ParseFromResult_A3_Destination(pErr, pResult);
    case 4: return ParseFromResult_A4_CommWin(pErr, pResult);
    case 5: return ParseFromResult_A5_RandStart(pErr, pResult);
    case 6: return ParseFromResult_A6_NumRetr(pErr, pResult);
    case 7: return ParseFromResult_A7_RepDelay(pErr, pResult);
    case 8: return ParseFromResult_A8_Port(pErr, pResult);
    case 9: return ParseFromResult_A9_ClientSAP(pErr, pResult);
    case 10: return ParseFromResult_A10_ProtectParams(pErr, pResult);
    case 11: return ParseFromResult_A11_ConfirmType(pErr, pResult);
    case 12: return ParseFromResult_A12_ConfirmParams(pErr, pResult);
    case 13: return ParseFromResult_A13_LastConfirm(pErr, pResult);
    default: return true;
    }
}

bool T_MeterValue_PushSettings::ParseFromResult_A2_Objects(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Appends to PushObjects without clearing the list first. When a definition fails, the ones
    // parsed before it stay appended and the call returns false.
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Array(pErr, data, C_MesA2, false))
        return false;
    // Each array element becomes one definition, built in a local and moved in only after it
    // parsed fully.
    for (const auto& item : static_cast<TXDR_Array&>(*data).Items) {
        S_PushObjectDef def;
        if (!Parse_A2_ObjectDefinition(pErr, item.get(), def))
            return false;
        PushObjects.push_back(std::move(def));
    }
    return true;
}

bool T_MeterValue_PushSettings::Parse_A2_ObjectDefinition(TError& pErr, TXDR_Base* pItem, S_PushObjectDef& pResult)
{
    if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, pItem, C_MesA2, false))
        return false;
    auto& def = static_cast<TXDR_Structure&>(*pItem);
    S_PushObjectDef result;
    // The element count tells the structure version: 4 fields hold only the capture object, 5 add
    // the restriction and 6 add the column list. Any other count is refused before any field is
    // read.
    switch (def.Items.size()) {
    case 4: result.StructVersion = S_PushObjectDef::Ver_0; break;
    case 5: result.StructVersion = S_PushObjectDef::Ver_1; break;
    case 6: result.StructVersion = S_PushObjectDef::Ver_2; break;
    default:
        pErr.Set_Parse(L"не смог определить версию структуры одного объекта Push", L"Ожидалось 4, 5 или 6 полей");
        return false;
    }
    // Elements 0..3 are the same in every version, so one reader serves all three.
    if (!ReadCaptureObject(pErr, def, result.Object))
        return FailWith(pErr, C_MesA2);

    // Versions 1 and 2 carry the restriction at element 4 as a structure of {type, range}.
    if (result.StructVersion != S_PushObjectDef::Ver_0) {
        TXDR_Base* restrictionItem = def.GetItemOnIndex(4);
        if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, restrictionItem, C_MesA2Restriction, false))
            return false;
        auto& restriction = static_cast<TXDR_Structure&>(*restrictionItem);
        uint8_t type = 0;
        if (!Korvel::System::XDR_GetItem_Enum(pErr, restriction, 0, type))
            return FailWith(pErr, C_MesA2Restriction);
        // Types above C_Restriction_ByEntry are refused, so the cast that follows only ever sees
        // the three handled values 0, 1 and 2.
        if (type > C_Restriction_ByEntry) {
            pErr.Set_Parse(C_MesA2Restriction, L"Тип поля restriction поддерживается 0, 1, 2");
            return false;
        }
        result.RestrictionType = static_cast<E_PushRestrictionType>(type);
        // With no restriction the range element is not read at all, so its content does not
        // matter.
        if (result.RestrictionType != C_Restriction_None) {
            TXDR_Base* rangeItem = restriction.GetItemOnIndex(1);
            if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, rangeItem, C_MesA2Restriction, false))
                return false;
            auto& range = static_cast<TXDR_Structure&>(*rangeItem);
            // For a date restriction the range is read as two date-times, and otherwise as two
            // unsigned 32-bit entry numbers. Both are read straight into result, which the caller
            // only sees on full success.
            const bool ok = result.RestrictionType == C_Restriction_ByDate
                                ? Korvel::System::XDR_GetItem_DateTime(pErr, range, 0, result.RestrByDate_From, true) &&
                                      Korvel::System::XDR_GetItem_DateTime(pErr, range, 1, result.RestrByDate_To, true)
                                : Korvel::System::XDR_GetItem_UInt32(pErr, range, 0, result.RestrByEntry_From) &&
                                      Korvel::System::XDR_GetItem_UInt32(pErr, range, 1, result.RestrByEntry_To);
            if (!ok)
                return FailWith(pErr, C_MesA2Restriction);
        }
    }

    // Only version 2 has the column list, an array of capture-object structures at element 5. An
    // empty array gives an empty Columns list.
    if (result.StructVersion == S_PushObjectDef::Ver_2) {
        TXDR_Base* columnsItem = def.GetItemOnIndex(5);
        if (!Korvel::System::XDR_CheckTypeFor_Array(pErr, columnsItem, C_MesA2Columns, false))
            return false;
        for (const auto& entry : static_cast<TXDR_Array&>(*columnsItem).Items) {
            if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, entry.get(), C_MesA2Columns, false))
                return false;
            T_DLMS_CaptureObjectDefinition column;
            if (!ReadCaptureObject(pErr, static_cast<TXDR_Structure&>(*entry), column))
                return FailWith(pErr, C_MesA2Columns);
            result.Columns.push_back(column);
        }
    }
    // The caller's definition changes only here, so any earlier return leaves pResult as it was.
    pResult = std::move(result);
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A3_Destination(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, data, C_MesA3, false))
        return false;
    auto& st = static_cast<TXDR_Structure&>(*data);
    uint8_t service = 0;
    std::vector<uint8_t> bytes;
    uint8_t message = 0;
    if (!Korvel::System::XDR_GetItem_Enum(pErr, st, 0, service) ||
        !Korvel::System::XDR_GetItem_OctetString(pErr, st, 1, bytes) ||
        !Korvel::System::XDR_GetItem_Enum(pErr, st, 2, message))
        return FailWith(pErr, C_MesA3);
    // Destination changes only after all three items have been read; on a failed read it keeps its
    // previous content.
    Destination.TrnServiceType = static_cast<E_PushTransportService>(service);
    Destination.MessageType = static_cast<E_Push_MessageType>(message);
    const Korvel::System::TByteVector raw(bytes.begin(), bytes.end());
    // A byte string that is all ASCII is shown as text. Anything else is shown as hex bytes
    // separated by spaces, and IsHex records which of the two forms Dest holds.
    Destination.IsHex = !Korvel::System::Str_BytesIsAsciiString(raw);
    Destination.Dest = Destination.IsHex ? Korvel::System::Str_BytesToHex(raw, L' ')
                                         : Korvel::System::Str_BytesToAscii(raw, L'.');
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A4_CommWin(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Cleared before the type check, so a failed read leaves either no windows at all or the
    // windows parsed before the bad entry.
    CommWindows.clear();
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Array(pErr, data, C_MesA4, false))
        return false;
    for (const auto& item : static_cast<TXDR_Array&>(*data).Items) {
        if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, item.get(), C_MesA4, false))
            return false;
        auto& st = static_cast<TXDR_Structure&>(*item);
        S_CommWin win;
        // Each window is a structure of {start, end}, and both are needed for the window to be
        // added.
        if (!Korvel::System::XDR_GetItem_DateTime(pErr, st, 0, win.StartTime, true) ||
            !Korvel::System::XDR_GetItem_DateTime(pErr, st, 1, win.EndTime, true))
            return FailWith(pErr, C_MesA4);
        CommWindows.push_back(win);
    }
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A5_RandStart(TError& pErr, T_DLMS_DataResult& pResult)
{
    // The type check makes sure the result holds an unsigned 16-bit value before its accessor is
    // used.
    if (!Korvel::System::XDR_CheckTypeFor_UInt16(pErr, pResult.Data.Cur.get(), C_MesA5, false))
        return false;
    StartRandom = pResult.Data.UInt16()->GetValue();
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A6_NumRetr(TError& pErr, T_DLMS_DataResult& pResult)
{
    // NumberRetries keeps its previous value when the check fails; it is not reset like the port
    // or the client SAP.
    if (!Korvel::System::XDR_CheckTypeFor_UInt8(pErr, pResult.Data.Cur.get(), C_MesA6, false))
        return false;
    NumberRetries = pResult.Data.UInt8()->GetValue();
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A7_RepDelay(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, data, C_MesA7, false))
        return false;
    auto& st = static_cast<TXDR_Structure&>(*data);
    // All three items are type-checked before any of them is read, so RepetitionDelay is changed
    // only after every item has passed its check.
    for (unsigned idx = 0; idx < 3; ++idx) {
        if (!Korvel::System::XDR_CheckTypeFor_UInt16(pErr, st.GetItemOnIndex(idx), C_MesA7, false))
            return false;
    }
    // On the wire the order is minimum, exponent, maximum. This differs from the min-max^exp order
    // the text form prints.
    Korvel::System::XDR_GetItem_UInt16(pErr, st, 0, RepetitionDelay.Delay_Min);
    Korvel::System::XDR_GetItem_UInt16(pErr, st, 1, RepetitionDelay.Delay_Exp);
    Korvel::System::XDR_GetItem_UInt16(pErr, st, 2, RepetitionDelay.Delay_Max);
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A8_Port(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Port is emptied first, so any failure leaves it empty rather than holding the previous port.
    Port.Clear();
    if (!Korvel::System::XDR_CheckTypeFor_OctetString(pErr, pResult.Data.Cur.get(), C_MesA8, false))
        return false;
    uint64_t obis = 0;
    // The octet string has to convert to a logical name. The error text names an empty string or a
    // 6-byte string as the accepted lengths.
    if (!pResult.Data.OctetString()->DLMS_GetOBISUint64(obis, true)) {
        // A failure without a reason would leave the value bad with "no error".
        pErr.Set_Parse(C_MesA8, L"Ожидалось 0 или 6 байт");
        return false;
    }
    Port = obis;
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A9_ClientSAP(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Reset to 0 before the check, so a failed read leaves 0. The client SAP is read as a signed
    // 8-bit value.
    ClientSAP = 0;
    if (!Korvel::System::XDR_CheckTypeFor_Int8(pErr, pResult.Data.Cur.get(), C_MesA9, false))
        return false;
    ClientSAP = pResult.Data.SInt8()->GetValue();
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A10_ProtectParams(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Rebuilt from scratch. Each element's own parser reads its structure and reports with this
    // attribute's context message.
    ProtectionParameters.clear();
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Array(pErr, data, C_MesA10, false))
        return false;
    for (const auto& item : static_cast<TXDR_Array&>(*data).Items) {
        if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, item.get(), C_MesA10, false))
            return false;
        T_ProtectParametersElement element;
        if (!element.ParseFromXDRStruct(pErr, static_cast<TXDR_Structure*>(item.get()), C_MesA10))
            return false;
        ProtectionParameters.push_back(std::move(element));
    }
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A11_ConfirmType(TError& pErr, T_DLMS_DataResult& pResult)
{
    // The confirmed method is restored first, so a failed read leaves this default rather than the
    // method read before.
    PushOperationMethod = C_PushOperMethod_Confirmed;
    if (!Korvel::System::XDR_CheckTypeFor_Enum(pErr, pResult.Data.Cur.get(), C_MesA11, false))
        return false;
    PushOperationMethod = static_cast<E_PushOperationMethod>(pResult.Data.Enum()->GetValue());
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A12_ConfirmParams(TError& pErr, T_DLMS_DataResult& pResult)
{
    // The parameters are emptied first. The new start date and interval are read into a local and
    // stored together, so a failure leaves the emptied values.
    ConfirmationParams.ConfirmStartDate.Clear();
    ConfirmationParams.Interval = 0;
    TXDR_Base* data = pResult.Data.Cur.get();
    if (!Korvel::System::XDR_CheckTypeFor_Struct(pErr, data, C_MesA12, false))
        return false;
    auto& st = static_cast<TXDR_Structure&>(*data);
    // The start date is an octet string holding a date-time and the interval an unsigned 32-bit
    // number. Both types are checked before either value is converted.
    if (!Korvel::System::XDR_CheckTypeFor_OctetString(pErr, st.GetItemOnIndex(0), C_MesA12, false) ||
        !Korvel::System::XDR_CheckTypeFor_UInt32(pErr, st.GetItemOnIndex(1), C_MesA12, false))
        return false;
    S_ConfirmParams params;
    if (!Korvel::System::XDR_GetItem_DateTime(pErr, st, 0, params.ConfirmStartDate, true) ||
        !Korvel::System::XDR_GetItem_UInt32(pErr, st, 1, params.Interval))
        return FailWith(pErr, C_MesA12);
    ConfirmationParams = params;
    return true;
}

bool T_MeterValue_PushSettings::ParseFromResult_A13_LastConfirm(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Any date-time form the result can hold is accepted. A failure leaves LastConfirm cleared.
    LastConfirm.Clear();
    if (!pResult.Data.GetAsAnyDateTime(pErr, LastConfirm, false))
        return FailWith(pErr, C_MesA13);
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_PushFlags

namespace {

// Ties one flag member to its caption. The table index is the bit number, so reordering the rows
// moves captions and fields to other bits.
struct S_PushFlagRow {
    T_MeterValue_Bool T_MeterValue_PushFlags::*Field;
    const wchar_t* Caption;
};

const wchar_t* const C_SpodesReserved = L"Зарезервировано для нужд СПОДЭС";
const wchar_t* const C_MakerReserved = L"Зарезервировано для нужд производителя";

// Row n is the flag of bit n.
const S_PushFlagRow C_PushFlagRows[T_MeterValue_PushFlags::C_FlagCount] = {
    {&T_MeterValue_PushFlags::JrnDiagnostic, L"Добавлена запись в журнал самодиагностики"},
    {&T_MeterValue_PushFlags::PowerInterrupt, L"Прерывание питания"},
    {&T_MeterValue_PushFlags::JrnPowerQuality, L"Добавлена запись в журнал качества электроэнергии"},
    {&T_MeterValue_PushFlags::MagneticField, L"Воздействие мганитного поля"},
    {&T_MeterValue_PushFlags::TerminalCover, L"Открыта крышка клеммной колодки"},
    {&T_MeterValue_PushFlags::CaseOpen, L"Открыта крышка корпуса"},
    {&T_MeterValue_PushFlags::OverLimitPower, L"Превышен лимит мощности"},
    {&T_MeterValue_PushFlags::LoadOffIMax, L"Отключена нагрузка из-за превышения тока"},
    {&T_MeterValue_PushFlags::LoadOffNagnetic, L"Отключена нагрузка из-за воздействия МП"},
    {&T_MeterValue_PushFlags::LoadOffUMax, L"Отключена нагрузка из-за превышения напряжения"},
    {&T_MeterValue_PushFlags::LoadOffIph, L"Отключена нагрузка из-за неравенства токов фазы и нейтрали"},
    {&T_MeterValue_PushFlags::LoadOffTemperature, L"Отключена нагрузка из-за аномальной температуры"},
    // No model-series mark: the caption must hold for every model.
    {&T_MeterValue_PushFlags::ChangingIOState, L"Изменилось состояние входов/выходов"},
    {&T_MeterValue_PushFlags::JrnParamWrite, L"Добавлена запись в журнал записи параметров"},
    {&T_MeterValue_PushFlags::OverLimitIph, L"Превышен лимит разницы тока фазы и нейтрали"},
    {&T_MeterValue_PushFlags::JrnRelayOperation, L"Добавлена запись в журанал изменений состояния реле"},
    {&T_MeterValue_PushFlags::LoadConnect, L"Реле вернулось в замкнутое состояние (нагрузка включена)"},
    {&T_MeterValue_PushFlags::BreakNeutral, L"Обрыв нейтрали"},
    {&T_MeterValue_PushFlags::BreakPhaseDE, L"Обрыв или короткое замыкание фазы (для глухозаземлённой нейтрали)"},
    {&T_MeterValue_PushFlags::BreakPhaseIsolated, L"Обрыв или короткое замыкание фазы (для изолированной нейтрали)"},
    {&T_MeterValue_PushFlags::PowerInterruptLong, L"Прерывание питания на длительный срок"},
    {&T_MeterValue_PushFlags::SpodesReserved_1, C_SpodesReserved},
    {&T_MeterValue_PushFlags::SpodesReserved_2, C_SpodesReserved},
    {&T_MeterValue_PushFlags::SpodesReserved_3, C_SpodesReserved},
    {&T_MeterValue_PushFlags::Reserved_1, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_2, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_3, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_4, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_5, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_6, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_7, C_MakerReserved},
    {&T_MeterValue_PushFlags::Reserved_8, C_MakerReserved},
};

} // namespace

T_MeterValue_PushFlags::T_MeterValue_PushFlags() : T_MeterValue_BitString(C_MVT_PushFlags)
{
    // Registration walks C_PushFlagRows, so each field gets its row's bit number and caption.
    RegisterMembers();
}

T_MeterValue_PushFlags::T_MeterValue_PushFlags(const T_MeterValue_PushFlags& pSrc) : T_MeterValue_BitString(pSrc)
{
    // RegisterMembers binds this object's own fields. Each flag value is then copied member by
    // member through the same table.
    RegisterMembers();
    for (const S_PushFlagRow& row : C_PushFlagRows)
        this->*row.Field = pSrc.*row.Field;
}

void T_MeterValue_PushFlags::RegisterMembers()
{
    // Bit n gets row n's field and caption, with "Да" and "Нет" as the texts for the set and the
    // clear state.
    for (std::size_t bit = 0; bit < C_FlagCount; ++bit)
        AddBitField(&(this->*C_PushFlagRows[bit].Field), static_cast<uint16_t>(bit), C_PushFlagRows[bit].Caption,
                    L"Да", L"Нет");
}

void T_MeterValue_PushFlags::SetVersion(unsigned int pVersion)
{
    // Only version 1 changes anything: its bits from C_FirstBitAbsentInV1 upward are marked not
    // present. Other versions leave every field as it was registered.
    if (pVersion != 1)
        return;
    for (T_MeterValue_Bool* field : BitFields) {
        if (field->BitNo >= C_FirstBitAbsentInV1)
            field->SetAccessMode_NP();
    }
}

void T_MeterValue_PushFlags::SetNotSupported()
{
    // Acts only on fields that are not present, so it changes something only after SetVersion has
    // marked some. Present fields are left untouched.
    for (T_MeterValue_Bool* field : BitFields) {
        if (!field->AccessMode_Present)
            field->SetNotSup();
    }
}

void T_MeterValue_PushFlags::SetAll_Good(bool pValue)
{
    // Sets every present flag, and its bit in the bit string, to pValue in one pass, which keeps
    // the fields and the string in step. Absent flags are skipped.
    for (T_MeterValue_Bool* field : BitFields) {
        if (!field->AccessMode_Present)
            continue;
        field->SetGood(pValue);
        SetBit_NoThrow(field->BitNo, pValue);
    }
}

void T_MeterValue_PushFlags::VM_Clear()
{
    // The base clears the bit string. The flag fields are members of this class, so they need
    // their own clear.
    T_MeterValue_BitString::VM_Clear();
    for (T_MeterValue_Bool* field : BitFields)
        field->Clear();
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_Status

namespace {

// One status flag: its member, its caption, the texts for the set and the clear state, and the
// warning mode assigned to it.
struct S_StatusFlagRow {
    T_MeterValue_Bool T_MeterValue_Status::*Field;
    const wchar_t* Caption;
    const wchar_t* YesStr;
    const wchar_t* NoStr;
    T_MeterValue_Bool::E_WrnErrMode Mode;
};

// Short names for the two modes the table assigns. Most rows use C_False; the load,
// programming-button and switch-position rows use C_Both.
constexpr auto C_False = T_MeterValue_Bool::C_FalseNormal;
constexpr auto C_Both = T_MeterValue_Bool::C_BothNormal;

// Row n is the flag of bit n, counted from the end of the bit string.
const S_StatusFlagRow C_StatusFlagRows[] = {
    {&T_MeterValue_Status::VoltageUnderLimit, L"Напряжение ниже лимита", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::VoltageOverLimit, L"Напряжение выше лимита", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::PowerOverLimit, L"Превышение лимита мощности", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::ActEnergyOverLimit, L"Превышение лимита активной энергии", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::ChangeDirectionCurrent, L"Обратный ток", L"Задетектирован", L"Нет", C_False},
    {&T_MeterValue_Status::BodyIsOpen, L"Крышка корпуса", L"Открыта", L"Закрыта", C_False},
    {&T_MeterValue_Status::TerminalCaseRemoved, L"Крышка клеммной колодки", L"Открыта", L"Закрыта", C_False},
    {&T_MeterValue_Status::LoadConnected, L"Нагрузка подключена", L"Да", L"Нет", C_Both},
    {&T_MeterValue_Status::LoadDisconnected, L"Нагрузка выключена", L"Да", L"Нет", C_Both},
    {&T_MeterValue_Status::RelayStatusChangeFail, L"Изменение статуса реле", L"Ошибка", L"Норма", C_False},
    {&T_MeterValue_Status::MagneticActive, L"Магнитное поле", L"Зафиксировано воздействие", L"Нет", C_False},
    {&T_MeterValue_Status::CurrentN, L"Неравенство токов фазы и нейтрали", L"Обнаружено", L"Нет", C_False},
    {&T_MeterValue_Status::DataMemoryICFail, L"Ошибки памяти измерительного блока", L"Фиксировались",
     L"Не обнаружены", C_False},
    {&T_MeterValue_Status::ParamMemoryFaile, L"Ошибки памяти параметров", L"Фиксировались", L"Не обнаружены",
     C_False},
    {&T_MeterValue_Status::PowerICerror, L"Блок питания", L"Обнаружены ошибки", L"Норма", C_False},
    {&T_MeterValue_Status::ClockFailure, L"Часы", L"Неисправны", L"Норма", C_False},
    {&T_MeterValue_Status::BatteryFail, L"Батарейка", L"Разряжена", L"Исправна", C_False},
    {&T_MeterValue_Status::ButtonPrg, L"Кнопка программирования", L"Нажата", L"Не нажата", C_Both},
    {&T_MeterValue_Status::DataMemoryFailure, L"Память данных", L"Неисправна", L"Работает", C_False},
    {&T_MeterValue_Status::ParamMemporyFailure, L"Память параметров", L"Неисправна", L"Работает", C_False},
    {&T_MeterValue_Status::CurrentOverLimit, L"Превышен лимит максимального тока", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::TanOverLimit, L"Превышен лимит тангенса нагрузки", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::PowerFactorOverLimit, L"Превышен лимит фактора мощности", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::TemperatureOverLimit, L"Температура", L"Перегрев", L"Норма", C_False},
    {&T_MeterValue_Status::MoverStateConnected, L"Переключатель в положении 'Вкл'", L"Да", L"Нет", C_Both},
    {&T_MeterValue_Status::MoverStateDisconnected, L"Переключатель в положении 'Выкл'", L"Да", L"Нет", C_Both},
    {&T_MeterValue_Status::CoverRemoved, L"Снят защитный кожух", L"Да", L"Нет", C_False},
    {&T_MeterValue_Status::AbnormalPhases, L"Последовательность фаз", L"Нарушена", L"Норма", C_False},
};

// The phase sequence has its own field; the flag of this bit stays off the print list.
constexpr std::size_t C_StatusPhaseFlagBit = 27;

} // namespace

T_MeterValue_Status::T_MeterValue_Status() : T_MeterValue_BitString(C_MVT_Status)
{
    // Bits are counted from the end of the bit string, as the row table assumes. The direction is
    // set before registration.
    DirectRightToLeft = true;
    RegisterMembers();
    // The modes are assigned only in this constructor. The copy constructor gets them with each
    // copied field.
    for (const S_StatusFlagRow& row : C_StatusFlagRows)
        (this->*row.Field).WrnErrMode = row.Mode;
}

T_MeterValue_Status::T_MeterValue_Status(const T_MeterValue_Status& pSrc)
    : T_MeterValue_BitString(pSrc), PhaseSequenceFld(pSrc.PhaseSequenceFld)
{
    // The phase-sequence field is copied in the initialiser. Registration then binds this object's
    // fields, and each flag is copied whole through the table.
    RegisterMembers();
    for (const S_StatusFlagRow& row : C_StatusFlagRows)
        this->*row.Field = pSrc.*row.Field;
}

void T_MeterValue_Status::RegisterMembers()
{
    std::size_t bit = 0;
    for (const S_StatusFlagRow& row : C_StatusFlagRows) {
        T_MeterValue_Bool* field = &(this->*row.Field);
        AddBitField(field, static_cast<uint16_t>(bit), row.Caption, row.YesStr, row.NoStr);
        // Row 27, the AbnormalPhases flag, keeps its bit but stays off PrintFields.
        // PhaseSequenceFld is printed in its place and is appended last.
        if (bit != C_StatusPhaseFlagBit)
            PrintFields.Add(field);
        ++bit;
    }
    PrintFields.Add(&PhaseSequenceFld);
}

void T_MeterValue_Status::VM_Clear()
{
    T_MeterValue_BitString::VM_Clear();
    for (T_MeterValue_Bool* field : BitFields)
        field->Clear();
}

void T_MeterValue_Status::VM_Assign(const T_MeterValueBase& pSrc)
{
    // The base copies the bit string. PhaseSequenceFld is not one of the bit fields, so it is
    // copied here, and only from another status value.
    T_MeterValue_BitString::VM_Assign(pSrc);
    if (const auto* src = SourceAs<T_MeterValue_Status>(pSrc))
        PhaseSequenceFld = src->PhaseSequenceFld;
}

bool T_MeterValue_Status::VM_SetFromVariant(const Korvel::System::TVariant&)
{
    // A status cannot be set from a variant: the call refuses every input.
    return false;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_HDLCSetup

T_MeterValue_HDLCSetup::T_MeterValue_HDLCSetup() : T_MeterValueBase(C_MVT_HDLCSetup)
{
    // VM_Clear sets the value limits of every field, so a new setup starts with its ranges in
    // place.
    VM_Clear();
}

T_MeterValue_UInt T_MeterValue_HDLCSetup::*T_MeterValue_HDLCSetup::FieldOfAttr(int pAttrNo)
{
    // Maps attributes 2..9 to their members. Any other number yields null, which
    // VM_ParseFromResult uses to skip attributes that have no field.
    switch (pAttrNo) {
    case 2: return &T_MeterValue_HDLCSetup::SerialSpeed;
    case 3: return &T_MeterValue_HDLCSetup::WinSize_Transmit;
    case 4: return &T_MeterValue_HDLCSetup::WinSize_Receive;
    case 5: return &T_MeterValue_HDLCSetup::MaxInfoFieldSize_Transmit;
    case 6: return &T_MeterValue_HDLCSetup::MaxInfoFieldSize_Receive;
    case 7: return &T_MeterValue_HDLCSetup::TimeOut_InterOctet_MS;
    case 8: return &T_MeterValue_HDLCSetup::TimeOut_Inactivity_Sec;
    case 9: return &T_MeterValue_HDLCSetup::DeviceAddress;
    default: return nullptr;
    }
}

bool T_MeterValue_HDLCSetup::Parse_Uint(TError& pErr, T_DLMS_DataResult& pResult, T_MeterValue_UInt& pField)
{
    // A result with no data, such as an access error from the meter, marks the field bad with that
    // error code instead of failing the read.
    if (!pResult.IsData()) {
        pField.SetBad(pResult.GetErrorCode());
        return true;
    }
    uint64_t value = 0;
    // Any unsigned integer the result converts to is accepted; a failed conversion leaves pErr as
    // the field's bad reason. The function always returns true, so one bad attribute does not stop
    // the others from being read.
    if (pResult.GetAs_UInt(pErr, value))
        pField.SetGood(value);
    else
        pField.SetBad(pErr);
    return true;
}

void T_MeterValue_HDLCSetup::SetPortProfile(unsigned pBitNo, T_MeterValue_UInt& pBitValues)
{
    // Not supported takes priority over every other case. A good value gives the profile from bit
    // pBitNo: Value 5 (binary 101) gives C_TCPUDP for pBitNo 2 and C_HDLC for pBitNo 1. A value
    // that is not good, or a bit number of 8 or more, gives C_Unknown.
    if (pBitValues.IsNotSup() || IsNotSup())
        PortProfile = C_NotSupported;
    else if (pBitValues.IsGood() && pBitNo < 8)
        PortProfile = ((pBitValues.Value >> pBitNo) & 1U) != 0 ? C_TCPUDP : C_HDLC;
    else
        PortProfile = C_Unknown;
}

UnicodeString T_MeterValue_HDLCSetup::GetFrStr_PortProfile() const
{
    // C_Unknown prints as an empty string, and a value outside the enum prints as "# n".
    switch (PortProfile) {
    case C_HDLC: return L"HDLC";
    case C_TCPUDP: return L"TCP/UDP";
    case C_Unknown: return UnicodeString();
    case C_NotSupported: return L"н/д";
    default: return L"# " + Str_ConvertToString(static_cast<int64_t>(PortProfile));
    }
}

void T_MeterValue_HDLCSetup::VM_Clear()
{
    // The value range of each field: both window sizes are fixed at 1, the information field sizes
    // lie in 32..2030, the inter-octet timeout in 20..6000 ms and the device address in 16..16381.
    // The speed and the inactivity timeout have no bound.
    struct S_Limits {
        T_MeterValue_UInt T_MeterValue_HDLCSetup::*Field;
        uint64_t Min;
        uint64_t Max;
    };
    static const S_Limits C_Limits[] = {
        {&T_MeterValue_HDLCSetup::SerialSpeed, 0, UINT64_MAX},
        {&T_MeterValue_HDLCSetup::WinSize_Transmit, 1, 1},
        {&T_MeterValue_HDLCSetup::WinSize_Receive, 1, 1},
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Transmit, 32, 2030},
        {&T_MeterValue_HDLCSetup::MaxInfoFieldSize_Receive, 32, 2030},
        {&T_MeterValue_HDLCSetup::TimeOut_InterOctet_MS, 20, 6000},
        {&T_MeterValue_HDLCSetup::TimeOut_Inactivity_Sec, 0, UINT64_MAX},
        {&T_MeterValue_HDLCSetup::DeviceAddress, 16, 16381},
    };
    // Only the limits, the default speed and the port profile are set here; the field values and
    // their statuses are left as they are.
    for (const S_Limits& row : C_Limits) {
        (this->*row.Field).MinValue = row.Min;
        (this->*row.Field).MaxValue = row.Max;
    }
    // What an editor offers for a speed it has not read.
    SerialSpeed.DefValue = C_SerialSpeed_9600;
    PortProfile = C_Unknown;
}

void T_MeterValue_HDLCSetup::VM_Assign(const T_MeterValueBase& pSrc)
{
    const auto* src = SourceAs<T_MeterValue_HDLCSetup>(pSrc);
    if (src == nullptr)
        return;
    // Each attribute from C_FirstAttr to C_LastAttr is copied through FieldOfAttr, so the range
    // constants and that mapping have to agree.
    for (int attr = C_FirstAttr; attr <= C_LastAttr; ++attr)
        this->*FieldOfAttr(attr) = src->*FieldOfAttr(attr);
    PortProfile = src->PortProfile;
}

UnicodeString T_MeterValue_HDLCSetup::VM_GetFrStr_Value() const
{
    // An unread speed would show as the name of speed 0: show its state instead.
    const UnicodeString speed =
        SerialSpeed.IsGood() && SerialSpeed.Value <= static_cast<uint64_t>(INT32_MAX)
            ? GetName_E_SerialPortSpeed(static_cast<E_SerialPortSpeed>(SerialSpeed.Value))
            : SerialSpeed.GetFrStr_Value(false);
    // The other fields print their Value whatever their status, so an unread field shows the
    // number it holds.
    return L"Addr: " + Num(DeviceAddress.Value) + L" (With " + GetFrStr_PortProfile() + L")" + L", Speed: " + speed +
           L", Win: " + Num(WinSize_Transmit.Value) + L"/" + Num(WinSize_Receive.Value) + L", InfoSize: " +
           Num(MaxInfoFieldSize_Transmit.Value) + L"/" + Num(MaxInfoFieldSize_Receive.Value) + L", TimeOuts: " +
           Num(TimeOut_InterOctet_MS.Value) + L"/" + Num(TimeOut_Inactivity_Sec.Value);
}

bool T_MeterValue_HDLCSetup::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Attributes without a field are not parsed, but the status below is still recomputed.
    if (const auto field = FieldOfAttr(pResult.AttrMetNo))
        Parse_Uint(pErr, pResult, this->*field);

    // The setup's own status is derived from all of its fields after every read. It is good as
    // soon as any field is good, so a speed read as good and an address that failed still give a
    // good setup.
    unsigned goodCount = 0;
    const T_MeterValue_UInt* firstBad = nullptr;
    for (int attr = C_FirstAttr; attr <= C_LastAttr; ++attr) {
        const T_MeterValue_UInt* field = &(this->*FieldOfAttr(attr));
        if (field->IsGood())
            ++goodCount;
        else if (field->IsBad() && firstBad == nullptr)
            firstBad = field;
    }
    if (goodCount != 0)
        SetGood();
    else if (firstBad == nullptr)
        // Nothing read yet and an attribute that is no field: an empty status would turn good in the
        // caller, so say what happened instead.
        SetBad(Korvel::System::C_ERC_NoSupportedMode);
    else if (pErr.IsError())
        SetBad(pErr);
    else
        // The bad field was read earlier: its reason is the setup's.
        SetBad(firstBad->BadReason);
    // Always returns true: the outcome is kept in the statuses, not in the return value.
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_Limiter

namespace {

// Context texts for limiter attributes 2 and 11, naming class 71 and the expected XDR layout.
const wchar_t* const C_MesLimA2Struct = L"Ограничитель. Класс 71, атрибут 2. Ожидался тип XDR 'структура'";
const wchar_t* const C_MesLimA11Struct = L"Ограничитель. Класс 71, атрибут 11. Ожидался тип XDR 'структура'";
const wchar_t* const C_MesLimA11Fields =
    L"Ограничитель. Класс 71, атрибут 11. В структуре ожидались поля {Структура, Структура}";
const wchar_t* const C_MesLimA11Broken = L"Ограничитель. Класс 71, атрибут 11. Нарушена структура полей";

} // namespace

// A type outside the enum prints as "# n" instead of a name.
UnicodeString T_MeterValue_Limiter::GetFrStr_Type() const
{
    switch (Type) {
    case C_LimType_Unknown: return L"Unknown";
    case C_LimType_Over: return L"Over";
    case C_LimType_Under: return L"Under";
    case C_LimType_Event: return L"Event";
    case C_LimType_Energy: return L"Energy";
    default: return L"# " + Str_ConvertToString(static_cast<int64_t>(Type));
    }
}

void T_MeterValue_Limiter::VM_Assign(const T_MeterValueBase& pSrc)
{
    const auto* src = SourceAs<T_MeterValue_Limiter>(pSrc);
    if (src == nullptr)
        return;
    Type = src->Type;
    MonitoringObject = src->MonitoringObject;
    CurMonObjectValue = src->CurMonObjectValue;
    Thresold = src->Thresold;
    Duration = src->Duration;
    PossibleActions = src->PossibleActions;
    CurrentAction = src->CurrentAction;
    ActionWriteNeeded = src->ActionWriteNeeded;
    WriteResult = src->WriteResult;
}

UnicodeString T_MeterValue_Limiter::VM_GetFrStr_Value() const
{
    return GetFrStr_Type() + L" Mon:" + MonitoringObject.GetFrStr() + L" Thr: " + Thresold.GetFrStr_Value(false);
}

bool T_MeterValue_Limiter::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Attribute 3 never fails the call, because ParseThreshold keeps its failure in the threshold.
    // Attributes 6 and 7 both go to the one Duration value. Any other attribute returns false with
    // a not-supported error that names its number.
    switch (pResult.AttrMetNo) {
    case 2: return Parse_MonitoringObject(pErr, pResult);
    case 3: ParseThreshold(pResult); return true;
    case 6:
    case 7: return Duration.ParseFromResult(pErr, pResult);
    case 11: return Parse_Actions(pErr, pResult);
    default:
        pErr.Set_NotSupported(L"Ограничитель. Атрибут # " + Str_ConvertToString(pResult.AttrMetNo) +
                                  L" не поддерживается",
                              L"");
        return false;
    }
}

bool T_MeterValue_Limiter::Parse_MonitoringObject(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Attribute 2 is a structure of {class id, logical name, attribute index}, like a capture
    // object without a data index.
    TXDR_Structure* st = pResult.Data.Structure();
    if (st == nullptr) {
        pErr.Set_Parse(C_MesLimA2Struct, L"");
        return false;
    }
    uint16_t classId = 0;
    uint64_t obis = 0;
    int8_t attrNo = 0;
    if (!Korvel::System::XDR_GetItem_UInt16(pErr, *st, 0, classId) ||
        !Korvel::System::XDR_GetItem_Obis(pErr, *st, 1, obis) ||
        !Korvel::System::XDR_GetItem_SInt8(pErr, *st, 2, attrNo))
        return false;
    // Stored only whole: a half-read descriptor would name another object.
    MonitoringObject.ClassID = classId;
    MonitoringObject.Obis = obis;
    // The signed attribute index is stored as unsigned 8 bits, so -1 becomes 255.
    MonitoringObject.AttrMetNo = static_cast<uint8_t>(attrNo);
    return true;
}

void T_MeterValue_Limiter::ParseThreshold(T_DLMS_DataResult& pResult)
{
    T_MeterValue_SInt raw;
    TError err;
    // A local error keeps the threshold's failure out of the caller's error. A parse that succeeds
    // but leaves a status other than good also counts as a failure.
    if (!raw.ParseFromResult(err, pResult) || !raw.IsGood()) {
        // The limiter goes on: only the threshold carries the failure.
        Thresold.SetBad(raw.IsBad() ? raw.BadReason : Korvel::System::C_ERC_Convert);
        return;
    }
    // The threshold is scaled like the monitored value, so CurMonObjectValue's scaler has to be
    // set before attribute 3 is parsed. The raw integer itself is stored unscaled.
    Thresold.Scaler = CurMonObjectValue.Scaler;
    Thresold.SetGoodRaw(static_cast<double>(raw.Value));
    Thresold.XDRTag = raw.XDRTag;
}

bool T_MeterValue_Limiter::Parse_Actions(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Structure* st = pResult.Data.Structure();
    if (st == nullptr) {
        pErr.Set_Parse(C_MesLimA11Struct, L"");
        return false;
    }
    // Attribute 11 is a structure of {over-threshold action, under-threshold action}, and each
    // action is a structure of {script table logical name, script selector}.
    TXDR_Structure* over = Korvel::System::XDR_GetItem_Structure(*st, 0);
    TXDR_Structure* under = Korvel::System::XDR_GetItem_Structure(*st, 1);
    if (over == nullptr || under == nullptr) {
        pErr.Set_Parse(C_MesLimA11Fields, L"");
        return false;
    }
    uint64_t overLN = 0;
    uint64_t underLN = 0;
    uint16_t overSel = 0;
    uint16_t underSel = 0;
    // A missing or mistyped item in either action leads to the one broken-structure message, set
    // after the item reader's own error.
    if (!Korvel::System::XDR_GetItem_Obis(pErr, *over, 0, overLN) ||
        !Korvel::System::XDR_GetItem_Obis(pErr, *under, 0, underLN) ||
        !Korvel::System::XDR_GetItem_UInt16(pErr, *over, 1, overSel) ||
        !Korvel::System::XDR_GetItem_UInt16(pErr, *under, 1, underSel)) {
        pErr.Set_Parse(C_MesLimA11Broken, L"");
        return false;
    }
    // A zero selector over the threshold means the action in force is the one under it.
    const uint64_t ln = overSel != 0 ? overLN : underLN;
    const uint16_t selector = overSel != 0 ? overSel : underSel;
    // CurrentAction becomes the index of the first entry in PossibleActions whose script and
    // selector both match. For example, over-selector 0 with an under-action of selector 3 picks
    // the first entry with the under script and ID_ConditionStart 3. It stays -1 when nothing
    // matches or the list is empty.
    CurrentAction = -1;
    for (std::size_t idx = 0; idx < PossibleActions.size(); ++idx) {
        if (PossibleActions[idx].Obis.IntVal == ln && PossibleActions[idx].ID_ConditionStart == selector) {
            CurrentAction = static_cast<int32_t>(idx);
            break;
        }
    }
    // The read actions are not stored themselves; only which known action is current is kept.
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_Relay

UnicodeString T_MeterValue_Relay::GetFrStr_ControlState() const
{
    // Compares the raw control-state number with the three named states; any other value prints as
    // "# n".
    switch (static_cast<uint32_t>(ControlState.Value)) {
    case C_ControlState_Disconnected: return L"Отключено";
    case C_ControlState_Connected: return L"Подключено";
    case C_ControlState_ReadyReconnect: return L"Готово к подключению";
    default: return L"# " + Str_ConvertToString(static_cast<int64_t>(ControlState.Value));
    }
}

void T_MeterValue_Relay::VM_Clear()
{
    OutputState.Clear();
    ControlState.Clear();
    ControlMode.Clear();
    // ExecMethod returns to no execution. ReloadAfterExecute and DelayReload are not reset here,
    // though VM_Assign copies them.
    ExecMethod = C_Method_0_NoExecute;
}

void T_MeterValue_Relay::VM_Assign(const T_MeterValueBase& pSrc)
{
    const auto* src = SourceAs<T_MeterValue_Relay>(pSrc);
    if (src == nullptr)
        return;
    OutputState = src->OutputState;
    ControlState = src->ControlState;
    ControlMode = src->ControlMode;
    ExecMethod = src->ExecMethod;
    ReloadAfterExecute = src->ReloadAfterExecute;
    DelayReload = src->DelayReload;
}

UnicodeString T_MeterValue_Relay::VM_GetFrStr_Value() const
{
    UnicodeString text = L"OutputState: " + OutputState.GetFrStr_Value(true) + L", ControlState: " +
                         ControlState.GetFrStr_Value(false);
    // The state name is added only when the control state is good, so an unread Value is never
    // shown as a named state.
    if (ControlState.IsGood())
        text += L" (" + GetFrStr_ControlState() + L")";
    return text + L", ControlMode: " + ControlMode.GetFrStr_Value(false);
}

bool T_MeterValue_Relay::VM_ParseFromResult(TError&, T_DLMS_DataResult& pResult)
{
    // The caller's error is not used. Each attribute's failure goes into this local error and then
    // into the relay's bad status, and the call always returns true.
    TError local;
    T_MeterValueBase* field = nullptr;
    switch (pResult.AttrMetNo) {
    case 2: field = &OutputState; break;
    case 3: field = &ControlState; break;
    case 4: field = &ControlMode; break;
    // Any attribute other than 2..4 makes the whole relay bad with the not-supported code.
    default: local.Set(Korvel::System::C_ERC_NoSupportedMode, L"", L""); break;
    }
    if (field == nullptr || !field->ParseFromResult(local, pResult))
        SetBad(local);
    return true;
}

} // namespace Korvel::Elmeter

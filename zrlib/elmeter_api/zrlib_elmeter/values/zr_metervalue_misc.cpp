/*
 * Turns DLMS read results into meter values: a firmware version text with its number and build
 * date, the images waiting for activation, the single action schedule and its parts, a
 * power-quality threshold set, and the list of meters a data collector serves. Each type overrides
 * the same hooks of T_MeterValueBase: VM_ParseFromResult reads the XDR data of a
 * T_DLMS_DataResult, VM_Assign copies from a value of the same type, VM_Clear resets and
 * VM_GetFrStr_Value builds display text. Parse failures go into TError and the hook returns false.
 * The schedule and the threshold set pick a member value by the result's attribute number and pass
 * the result on through that member's ParseFromResult.
 */
#include "values/zr_metervalue_misc.h"

#include <memory>
#include <utility>

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Main message of every version-text error; SetWareVerError puts the text and the specific reason
// into the details.
const wchar_t* const C_WareVerFormatMes = L"Формат версии прошивки не распознан";
// Details text that names the routine in the errors ParseItem reports.
const wchar_t* const C_ParseItemDetails = L"T_MeterValue_AUSPD_MeterList::ParseItem";
// Details text shared by the errors of ParseInterfaces and ParseInterfaceItem.
const wchar_t* const C_ParseInterfacesDetails = L"T_MeterValue_AUSPD_MeterList::ParseItemInterfaces";

// Length of the build date after the "-" of a version text.
constexpr std::size_t C_WareDateLen = 10;
// Identification and signature of an image are shown up to this many characters.
constexpr unsigned C_ImageTextMaxLen = 512;

// Returns false, so a caller can report and leave in one statement, as in `return
// SetWareVerError(...)`.
bool SetWareVerError(TError& pErr, const UnicodeString& pText, const wchar_t* pReason)
{
    pErr.Set_Parse(C_WareVerFormatMes, pText + pReason);
    return false;
}

} // namespace

// ---------------------------------------------------------------- firmware version

T_MeterValue_WareVersion::T_MeterValue_WareVersion() : T_MeterValue_String(C_MVT_WareVer) {}

// The parsed parts are reset together with the text, so a cleared value never shows an old version
// number or date.
void T_MeterValue_WareVersion::VM_Clear()
{
    T_MeterValue_String::VM_Clear();
    VerHHLL = 0;
    VerHH = 0;
    VerLL = 0;
    VerDate.Clear();
}

// When pSrc is not a version value, SourceAs gives null and nothing is copied, not even the text;
// otherwise the base copies the text first and then the parsed parts.
void T_MeterValue_WareVersion::VM_Assign(const T_MeterValueBase& pSrc)
{
    const T_MeterValue_WareVersion* src = SourceAs<T_MeterValue_WareVersion>(pSrc);
    if (src == nullptr)
        return;
    T_MeterValue_String::VM_Assign(pSrc);
    VerHHLL = src->VerHHLL;
    VerHH = src->VerHH;
    VerLL = src->VerLL;
    VerDate = src->VerDate;
}

// VerHH 3, VerLL 7 and VerHHLL 307 give "3.7 (307) от " followed by the date text.
UnicodeString T_MeterValue_WareVersion::VM_GetFrStr_Value() const
{
    return Str_ConvertToString(VerHH) + L"." + Str_ConvertToString(VerLL) + L" (" + Str_ConvertToString(VerHHLL) +
           L") от " + VerDate.GetFrStr_Date();
}

// The version is parsed only after the base has stored the new text in Value. If ParseVersionText
// fails, Value still holds that text and the numbers may be partly set.
bool T_MeterValue_WareVersion::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    if (!T_MeterValue_String::VM_ParseFromResult(pErr, pResult))
        return false;
    return ParseVersionText(pErr);
}

// "HH.LL-dd.mm.yyyy" (the dot at position 2) or "<prefix>.HHLL-dd.mm.yyyy".
bool T_MeterValue_WareVersion::ParseVersionText(TError& pErr)
{
    // Both searches find the first occurrence. If the version part has no dot, the first dot lies
    // in the date after the dash, and the order check below rejects the text.
    const UnicodeString& text = Value;
    const std::size_t dot = text.find(L'.');
    const std::size_t dash = text.find(L'-');
    if (dot == UnicodeString::npos || dash == UnicodeString::npos)
        return SetWareVerError(pErr, text, L": Не найдена точка или тире");

    // Counts the characters between the dot and the dash. For "12.05-dd.mm.yyyy" the dot is at 2
    // and the dash at 5, so verLen is 2. For "AB.0305-dd.mm.yyyy" the dash is at 7, so verLen is
    // 4. A dash before the dot gives 0.
    const std::size_t verLen = dash > dot ? dash - dot - 1 : 0;
    // Both searches succeeded, so dash < size and the subtraction cannot wrap. Exactly 10
    // characters must follow the dash.
    const bool dateLenOk = text.size() - dash - 1 == C_WareDateLen;
    // Two digits count as the short form only when the dot is at index 2. "1.05-…" has two digits
    // but the dot at 1, so it is rejected because it is not four digits either.
    const bool shortForm = verLen == 2 && dot == 2;
    if (!dateLenOk || !(shortForm || verLen == 4))
        return SetWareVerError(pErr, text, L": Порядок полей или их размеры не подходят");

    // A negative number turns into a huge unsigned one and fails the range check below.
    if (shortForm) {
        // If the conversion falls back to 1000 or 100000, that number is above 99 and the range
        // check below rejects it.
        VerHH = static_cast<uint32_t>(Str_ConvertToIntDef(text.substr(0, 2), 1000));
        VerLL = static_cast<uint32_t>(Str_ConvertToIntDef(text.substr(3, 2), 1000));
        // "12.05" gives VerHH 12 and VerLL 5, so VerHHLL is 1205.
        VerHHLL = VerHH * 100 + VerLL;
    } else {
        // The four digits after the dot are split by 100: "0305" gives 305, then VerHH 3 and VerLL
        // 5.
        VerHHLL = static_cast<uint32_t>(Str_ConvertToIntDef(text.substr(dot + 1, 4), 100000));
        VerHH = VerHHLL / 100;
        VerLL = VerHHLL % 100;
    }
    // A zero major is refused: "x.0042" splits into VerHH 0 and VerLL 42 and fails here.
    if (VerHH > 99 || VerLL > 99 || VerHH == 0)
        return SetWareVerError(pErr, text, L": Не удалось распознать номер версии");

    // A failed value must carry a reason, so an unreadable date gets an error item of its own.
    if (!VerDate.ConvertFromStr(text.substr(dash + 1)))
        return SetWareVerError(pErr, text, L": Не удалось распознать дату");
    // Only this path leaves all four parsed fields set from the current text.
    return true;
}

// ---------------------------------------------------------------- image to activate

void T_MeterValue_ImageTrInfo::VM_Assign(const T_MeterValueBase& pSrc)
{
    // A source of another type leaves Items unchanged.
    if (const T_MeterValue_ImageTrInfo* src = SourceAs<T_MeterValue_ImageTrInfo>(pSrc))
        Items = src->Items;
}

// For example "Images[1] {Size: 4096, Ident: '…', Sign: '…'}". Ident and Sign are shown as ASCII
// text, each cut to C_ImageTextMaxLen characters.
UnicodeString T_MeterValue_ImageTrInfo::VM_GetFrStr_Value() const
{
    UnicodeString text = L"Images[" + Str_ConvertToString(static_cast<uint64_t>(Items.size())) + L"]";
    for (const S_Item& item : Items) {
        text += L" {Size: " + Str_ConvertToString(item.Size);
        text += L", Ident: '" + item.Ident.GetAsAsciiStrW(C_ImageTextMaxLen, true) + L"'";
        text += L", Sign: '" + item.Sign.GetAsAsciiStrW(C_ImageTextMaxLen, true) + L"'}";
    }
    return text;
}

// Reads an array of structures {uint32 size, octet string ident, octet string sign}. Items is not
// cleared here, so entries appended before a failing element stay, and parsing into a value that
// was not cleared adds to its list.
bool T_MeterValue_ImageTrInfo::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Поле image_to_activate_info (класс 18). Ожидался тип XDR Array", L"");
        return false;
    }
    for (unsigned i = 0; i < arr->Items.size(); ++i) {
        TXDR_Structure* st = XDR_GetItem_Structure(*arr, i);
        if (st == nullptr) {
            pErr.Set_Parse(L"Поле image_to_activate_info (класс 18). Ожидался тип элемента - структура", L"");
            return false;
        }
        // The item is built locally and appended only after all three fields have been read.
        S_Item item;
        if (!XDR_GetItem_UInt32(pErr, *st, 0, item.Size) || !XDR_GetItem_OctetString(pErr, *st, 1, item.Ident) ||
            !XDR_GetItem_OctetString(pErr, *st, 2, item.Sign))
            return false;
        Items.push_back(std::move(item));
    }
    return true;
}

// ---------------------------------------------------------------- executed script

void T_MeterValue_ExecScript::VM_Clear()
{
    // A default-constructed TObis replaces the old one.
    ScriptObis = TObis();
    ScriptID = 0;
}

void T_MeterValue_ExecScript::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const T_MeterValue_ExecScript* src = SourceAs<T_MeterValue_ExecScript>(pSrc)) {
        ScriptObis = src->ScriptObis;
        ScriptID = src->ScriptID;
    }
}

UnicodeString T_MeterValue_ExecScript::VM_GetFrStr_Value() const
{
    // ScriptID is widened to unsigned so the uint16 prints as a number.
    return ScriptObis.GetAsDecString() + L", ID=" + Str_ConvertToString(static_cast<unsigned>(ScriptID));
}

// The structure holds the script OBIS at index 0 and the script ID at index 1. Both are read into
// locals, so a failed read leaves ScriptObis and ScriptID as they were.
bool T_MeterValue_ExecScript::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Structure* st = pResult.Data.Structure();
    if (st == nullptr) {
        pErr.Set_Parse(L"Атрибут 2 класса 22: ожидался тип данных стируктура XDR", L"");
        return false;
    }
    uint64_t obis = 0;
    uint16_t id = 0;
    if (!XDR_GetItem_Obis(pErr, *st, 0, obis) || !XDR_GetItem_UInt16(pErr, *st, 1, id))
        return false;
    ScriptObis = TObis(obis);
    ScriptID = id;
    return true;
}

// ---------------------------------------------------------------- execution times

bool T_MeterValue_ExecTime::IsDisabled() const
{
    // Returns false at the first entry with year, month and day all non-zero. An empty list counts
    // as disabled.
    for (const TDateTime& dt : Values)
        if (dt.Year != 0 && dt.Month != 0 && dt.Day != 0)
            return false;
    return true;
}

void T_MeterValue_ExecTime::VM_Assign(const T_MeterValueBase& pSrc)
{
    // A source of another type leaves Values unchanged.
    if (const T_MeterValue_ExecTime* src = SourceAs<T_MeterValue_ExecTime>(pSrc))
        Values = src->Values;
}

UnicodeString T_MeterValue_ExecTime::VM_GetFrStr_Value() const
{
    // For two entries the text is "{ Items[2] :{t1},{t2}}".
    UnicodeString text = L"{ Items[" + Str_ConvertToString(static_cast<uint64_t>(Values.size())) + L"] :";
    for (std::size_t i = 0; i < Values.size(); ++i) {
        if (i != 0)
            text += L",";
        text += L"{" + Values[i].GetFrStr_DateTime() + L"}";
    }
    return text + L"}";
}

// Each array element is a structure {time, date}. The pair becomes one TDateTime: the time part is
// set first, then the date part. Values is not cleared, so a repeated parse appends.
bool T_MeterValue_ExecTime::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Атрибут 4 класса 22 (ExecutionTime). Ожидался тип данных XDR Array", L"");
        return false;
    }
    for (unsigned i = 0; i < arr->Items.size(); ++i) {
        TXDR_Structure* st = XDR_GetItem_Structure(*arr, i);
        if (st == nullptr) {
            pErr.Set_Parse(L"Элемент массива для атрибута 4 класса 22 ожидался типа XDR Structure", L"");
            return false;
        }
        TDateTime time;
        TDateTime date;
        if (!XDR_GetItem_AnyTime(pErr, *st, 0, time) || !XDR_GetItem_AnyDate(pErr, *st, 1, date))
            return false;
        TDateTime joined;
        joined.SetTimePart(time);
        joined.SetDatePart(date);
        Values.push_back(joined);
    }
    return true;
}

// ---------------------------------------------------------------- single action schedule

T_MeterValue_ActionSchedule::T_MeterValue_ActionSchedule() : T_MeterValueBase(C_MVT_SingleActSch)
{
    // The dictionary gives a display name to each schedule type code that
    // T_MeterValue_SIntWithDict may hold.
    Type.Dict = {
        {C_Type_1_WCN, L"Одно значение. Маска разрешена "},
        {C_Type_TimeSame_WCN, L"Много значений. Время одно. Маска запрещена."},
        {C_Type_TimeSame_WCA, L"Много значений. Время одно. Маска разрешена."},
        {C_Type_TimeDiff_WCN, L"Много значений. Время разное. Маска запрещена."},
        {C_Type_TimeDiff_WCA, L"Много значений. Время разное. Маска разрешена."},
    };
}

// Each member resets through its own Clear.
void T_MeterValue_ActionSchedule::VM_Clear()
{
    Script.Clear();
    Type.Clear();
    Times.Clear();
}

void T_MeterValue_ActionSchedule::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const T_MeterValue_ActionSchedule* src = SourceAs<T_MeterValue_ActionSchedule>(pSrc)) {
        Script = src->Script;
        Type = src->Type;
        Times = src->Times;
    }
}

// A schedule with no entry carrying a full date shows only "Отключен", whatever its script and
// type are.
UnicodeString T_MeterValue_ActionSchedule::VM_GetFrStr_Value() const
{
    if (Times.IsDisabled())
        return L"Отключен";
    return L"{ at " + Times.GetFrStr_Value(false) + L" exec script " + Script.GetFrStr_Value(false) + L", Type = " +
           Type.GetFrStr_Value(false) + L"}";
}

// Attribute 2 goes to Script, 3 to Type and 4 to Times, each through the member's ParseFromResult.
// Any other number is reported as not supported, with the number in the details.
bool T_MeterValue_ActionSchedule::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    switch (pResult.AttrMetNo) {
    case 2:
        return Script.ParseFromResult(pErr, pResult);
    case 3:
        return Type.ParseFromResult(pErr, pResult);
    case 4:
        return Times.ParseFromResult(pErr, pResult);
    default:
        pErr.Set_NotSupported(L"Атрибут класса 22 не поддерживается", Str_ConvertToString(pResult.AttrMetNo));
        return false;
    }
}

// ---------------------------------------------------------------- power-quality threshold set

void T_MeterValue_QualitySet::SetReadMode_All(int pMode)
{
    // Indices 0, 1 and 2 reach MinValue, MaxValue and TimeValue through Val. The int mode is
    // narrowed to uint16.
    for (unsigned i = 0; i < 3; ++i)
        if (Val(i).AccessMode_Present)
            Val(i).ReadMode = static_cast<uint16_t>(pMode);
}

// Same walk as SetReadMode_All, but it sets WriteMode.
void T_MeterValue_QualitySet::SetWiteMode_All(int pMode)
{
    for (unsigned i = 0; i < 3; ++i)
        if (Val(i).AccessMode_Present)
            Val(i).WriteMode = static_cast<uint16_t>(pMode);
}

// Index 2 and every index above it give TimeValue.
T_MeterValue_Scaled& T_MeterValue_QualitySet::Val(unsigned pIdx)
{
    return pIdx == 0 ? MinValue : pIdx == 1 ? MaxValue : TimeValue;
}

const T_MeterValue_Scaled& T_MeterValue_QualitySet::Val(unsigned pIdx) const
{
    return pIdx == 0 ? MinValue : pIdx == 1 ? MaxValue : TimeValue;
}

// True when writing any of the three registers recorded an error.
bool T_MeterValue_QualitySet::IsErrorOccurs() const
{
    return WriteResult_MinValue.IsError() || WriteResult_MaxValue.IsError() || WriteResult_TimeValue.IsError();
}

bool T_MeterValue_QualitySet::IsWriteNeeded() const
{
    return MinValue.IsWriteNeeded() || MaxValue.IsWriteNeeded() || TimeValue.IsWriteNeeded();
}

void T_MeterValue_QualitySet::VM_Clear()
{
    MinValue.Clear();
    MaxValue.Clear();
    TimeValue.Clear();
}

// Copies everything, including the reference bounds and the last write results that VM_Clear
// keeps.
void T_MeterValue_QualitySet::VM_Assign(const T_MeterValueBase& pSrc)
{
    const T_MeterValue_QualitySet* src = SourceAs<T_MeterValue_QualitySet>(pSrc);
    if (src == nullptr)
        return;
    Type = src->Type;
    MinValue = src->MinValue;
    MaxValue = src->MaxValue;
    TimeValue = src->TimeValue;
    MinVal = src->MinVal;
    MaxVal = src->MaxVal;
    DefMin = src->DefMin;
    DefMax = src->DefMax;
    MinTime = src->MinTime;
    MaxTime = src->MaxTime;
    DefTime = src->DefTime;
    WriteResult_MinValue = src->WriteResult_MinValue;
    WriteResult_MaxValue = src->WriteResult_MaxValue;
    WriteResult_TimeValue = src->WriteResult_TimeValue;
}

// Each part is the register value followed by its unit, e.g. "a V - b V (c s)".
UnicodeString T_MeterValue_QualitySet::VM_GetFrStr_Value() const
{
    auto part = [](const T_MeterValue_Scaled& pReg) { return pReg.GetFrStr_Value(false) + L" " + pReg.GetFrStr_Edizm(); };
    return part(MinValue) + L" - " + part(MaxValue) + L" (" + part(TimeValue) + L")";
}

// After the range check the cast to unsigned yields only 0, 1 or 2, so Val never reaches its
// catch-all branch here.
bool T_MeterValue_QualitySet::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const int32_t idx = pResult.AttrMetNo;
    if (idx < 0 || idx > 2)
        return true;
    return Val(static_cast<unsigned>(idx)).ParseFromResult(pErr, pResult);
}

// ---------------------------------------------------------------- data-collector meter list

void T_MeterValue_AUSPD_MeterList::VM_Assign(const T_MeterValueBase& pSrc)
{
    // A source of another type leaves Meters unchanged.
    if (const T_MeterValue_AUSPD_MeterList* src = SourceAs<T_MeterValue_AUSPD_MeterList>(pSrc))
        Meters = src->Meters;
}

UnicodeString T_MeterValue_AUSPD_MeterList::VM_GetFrStr_Value() const
{
    // Only the count is shown, e.g. "Счётчиков: 3".
    return L"Счётчиков: " + Str_ConvertToString(static_cast<uint64_t>(Meters.size()));
}

// A result without data is reported as a coding error before its type is checked. Every array
// element must be a structure; the first bad one stops the parse, and meters already appended
// stay.
bool T_MeterValue_AUSPD_MeterList::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    if (!pResult.IsData()) {
        pErr.Set_CoderFool(L"Передача в T_MeterValue_AUSPD_MeterList::VM_ParseFromResult объекта без данных", L"");
        return false;
    }
    TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Для device_description ожидался тип XDR array", L"");
        return false;
    }
    for (unsigned i = 0; i < arr->Items.size(); ++i) {
        TXDR_Structure* st = XDR_GetItem_Structure(*arr, i);
        if (st == nullptr) {
            pErr.Set_Parse(L"Для device_description ожидался тип XDR structure", L"");
            return false;
        }
        if (!ParseItem(pErr, st))
            return false;
    }
    return true;
}

// A device description holds the meter ID (octet string, index 0), the model (octet string, index
// 1) and the channel array (index 2). The item is appended only when all three were read.
bool T_MeterValue_AUSPD_MeterList::ParseItem(TError& pErr, TXDR_Structure* pVal)
{
    if (pVal == nullptr) {
        pErr.Set_Parse(L"device_description не может быть NULL", C_ParseItemDetails);
        return false;
    }
    T_AUSPD_MeterItem item;
    if (!XDR_GetItem_OctetString(pErr, *pVal, 0, item.MeterID) ||
        !XDR_GetItem_OctetString(pErr, *pVal, 1, item.MeterModel) || !ParseInterfaces(pErr, *pVal, item))
        return false;
    Meters.push_back(std::move(item));
    return true;
}

// Channels is emptied first, so the item holds only the channels of this structure.
bool T_MeterValue_AUSPD_MeterList::ParseInterfaces(TError& pErr, TXDR_Structure& pVal, T_AUSPD_MeterItem& pItem)
{
    pItem.Channels.clear();
    TXDR_Array* arr = XDR_GetItem_Array(pVal, 2);
    if (arr == nullptr) {
        pErr.Set_Parse(L"Для описания интерфейса ожидался тип XDR array", C_ParseInterfacesDetails);
        return false;
    }
    for (const std::unique_ptr<TXDR_Base>& elem : arr->Items) {
        if (elem == nullptr) {
            pErr.Set_InvalidData(L"Ошибка формата данных, элемент не может быть NULL", C_ParseInterfacesDetails);
            return false;
        }
        // The tag is checked before the static_cast, which would not check the type itself.
        if (elem->GetTag() != ZRC_XDRT_Structure) {
            pErr.Set_Parse(L"Для channel ожидался тип XDR structure", C_ParseInterfacesDetails);
            return false;
        }
        if (!ParseInterfaceItem(pErr, static_cast<TXDR_Structure*>(elem.get()), pItem))
            return false;
    }
    return true;
}

// A channel holds a uint8 Id at index 0 and an octet-string Address at index 1. It is appended
// only when both were read.
bool T_MeterValue_AUSPD_MeterList::ParseInterfaceItem(TError& pErr, TXDR_Structure* pVal, T_AUSPD_MeterItem& pItem)
{
    if (pVal == nullptr) {
        pErr.Set_InvalidData(L"Ошибка формата данных, элемент не может быть NULL", C_ParseInterfacesDetails);
        return false;
    }
    T_AUSPD_MeterItem::S_ChannelItem channel;
    if (!XDR_GetItem_UInt8(pErr, *pVal, 0, channel.Id) || !XDR_GetItem_OctetString(pErr, *pVal, 1, channel.Address))
        return false;
    pItem.Channels.push_back(std::move(channel));
    return true;
}

} // namespace Korvel::Elmeter

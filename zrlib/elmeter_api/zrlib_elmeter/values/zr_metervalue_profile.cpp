/*
 * Turns decoded DLMS/COSEM XDR results into meter values for load profiles and tariff calendars: a
 * profile's capture-object list (its columns), its buffer rows, a single capture-object
 * definition, the calendar's name, season, week and day tables, and the special-days table.
 * Profile rows rely on the column list held in ProfileColumns. Each cell is converted with its
 * column's scaler and clock flags, and the clock-time and operating-time columns also fill each
 * row's timestamp fields. The calendar and special-day parsers build a local vector and replace
 * the member only when every entry reads, so a failed parse keeps the old contents. The column
 * parser clears its list first. EncodeSelector writes the access-selector bytes that ask for
 * profile rows by date range or by entry range.
 */
#include "values/zr_metervalue_profile.h"

#include <algorithm>

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

const TObis C_ObisClockTime(0x0000010000FFULL);    // 0.0.1.0.0.255
const TObis C_ObisOperatingTime(0x0000600800FFULL); // 0.0.96.8.0.255
// Attribute of the clock object that the by-date selector names as its restricting column.
constexpr unsigned C_ClockTimeAttr = 2;
// Byte lengths read from octet strings: 12 for a full date-time (selector bounds, season starts),
// 5 for special-day dates, 4 for day-switch times.
constexpr unsigned C_DateTimeBytes = 12;
constexpr unsigned C_DateBytes = 5;
constexpr unsigned C_TimeBytes = 4;

// Main messages shared by the parsers below. C_MissingCell becomes the Details text of cells
// padded into rows shorter than the capture list.
const wchar_t* const C_ErrColumns = L"Ошибка при парсинге списка захвата профиля";
const wchar_t* const C_ErrRows = L"Ошибка при парсинге содержимого профиля";
const wchar_t* const C_MissingCell = L"Нет значения: строка короче списка захвата";
const wchar_t* const C_ErrSpecialDays = L"Сбой парсинга таблицы специальных дней";

UnicodeString UIntText(uint64_t pValue)
{
    return Str_ToString_UInt(pValue);
}

// Accepts null, so callers can test an item straight from GetItemOnIndex without a separate null
// check.
bool IsTag(const TXDR_Base* pItem, E_XDRTag pTag)
{
    return pItem != nullptr && pItem->GetTag() == pTag;
}

// The structure at pIdx of an array, or null.
TXDR_Structure* StructAt(const TXDR_ArBase& pArr, unsigned pIdx)
{
    TXDR_Base* item = pArr.GetItemOnIndex(pIdx);
    // The cast happens only after the tag matches. A missing item or any other tag gives null.
    return IsTag(item, ZRC_XDRT_Structure) ? static_cast<TXDR_Structure*>(item) : nullptr;
}

const TXDR_OctetString* OctetStringAt(const TXDR_ArBase& pArr, unsigned pIdx)
{
    const TXDR_Base* item = pArr.GetItemOnIndex(pIdx);
    // Same pattern as StructAt: null when the item is absent or is not an octet string.
    return IsTag(item, ZRC_XDRT_OctetString) ? static_cast<const TXDR_OctetString*>(item) : nullptr;
}

// No tag check here. Every caller checks that the item is an unsigned integer tag before calling.
uint64_t UIntAt(const TXDR_ArBase& pArr, unsigned pIdx)
{
    return static_cast<const TXDR_IntBase&>(*pArr.GetItemOnIndex(pIdx)).GetUVal();
}

// The first pCount bytes of the string as a COSEM date-time, date or time; a cleared value when the
// string is shorter or the bytes do not read.
TDateTime LeadingDateTime(const TXDR_OctetString& pStr, unsigned pCount)
{
    TDateTime result;
    // The length is checked first, so DLMS_GetDateTime is asked only for bytes the string has. For
    // example, a 9-byte season start read with pCount 12 gives a cleared value, not an error.
    if (pStr.GetRAW()->GetSize() < pCount || !pStr.DLMS_GetDateTime(result, pCount))
        result.Clear();
    return result;
}

bool IsSignedCellTag(E_XDRTag pTag)
{
    // Enum is grouped with the signed integers, so it is read through GetSVal and can be scaled
    // like one.
    return pTag == ZRC_XDRT_Int32 || pTag == ZRC_XDRT_Int8 || pTag == ZRC_XDRT_Int16 || pTag == ZRC_XDRT_Int64 ||
           pTag == ZRC_XDRT_Enum;
}

bool IsUnsignedCellTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_UInt32 || pTag == ZRC_XDRT_UInt8 || pTag == ZRC_XDRT_UInt16 || pTag == ZRC_XDRT_UInt64;
}

bool IsFloatCellTag(E_XDRTag pTag)
{
    return pTag == ZRC_XDRT_Float || pTag == ZRC_XDRT_Float32 || pTag == ZRC_XDRT_Float64;
}

bool IsDateTimeTag(E_XDRTag pTag)
{
    // These tags already carry a decoded TDateTime in TXDR_DateTime::Value, which AddItemFromXDR
    // stores as is.
    return pTag == ZRC_XDRT_DateTime || pTag == ZRC_XDRT_Date || pTag == ZRC_XDRT_Time;
}

// Tags without an element class of their own: they cannot be shown as a cell.
bool IsUnusableTag(E_XDRTag pTag)
{
    // Any tag numbered above ZRC_XDRT_Time also falls here, so unknown future tags become
    // placeholders instead of being cast.
    return pTag == 8 || pTag == 14 || pTag > ZRC_XDRT_Time;
}

// Wraps the raw bytes in a TSmartBuffer to ask whether they have the shape of a COSEM date-time.
// This lets an octet string outside a clock column still be shown as a date.
bool IsDateTimeBytes(const TXDR_OctetString& pStr)
{
    TSmartBuffer bytes(*pStr.GetRAW());
    return bytes.DLMS_IsDateTimeTraits();
}

// Separator only between items: {a, b, c} gives "a, b, c", one item gives just its text, an empty
// vector gives empty text.
template <class T, class F>
UnicodeString JoinTexts(const std::vector<T>& pItems, F pText)
{
    UnicodeString text;
    for (std::size_t i = 0; i < pItems.size(); ++i) {
        if (i != 0)
            text += L", ";
        text += pText(pItems[i]);
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_ProfileColumns

UnicodeString T_MeterValue_ProfileColumns::S_Item::GetFrStr() const
{
    // Parts are added in order: header, object, scaler only when scaled, error in parentheses. An
    // empty Header adds no leading space, so a bare column prints as just its object.
    UnicodeString text = Header;
    if (!Header.empty())
        text += L' ';
    text += ColObject.GetFrStr();
    if (IsScaled())
        text += L' ' + Scaler.GetFrStr();
    if (!Error.empty())
        text += L" (" + Error + L")";
    return text;
}

// Matched by class and attribute, not by logical name, so attributes 2, 5 and 6 of any clock
// object count. AddItemFromXDR reads octet strings in these columns as date-times whatever their
// bytes look like.
bool T_MeterValue_ProfileColumns::S_Item::IsDateTime() const
{
    // Attributes 2, 5 and 6 of the clock: time, daylight-saving begin and end.
    return ColObject.ICID == C_ICID_Clock &&
           (ColObject.AttrNo == 2 || ColObject.AttrNo == 5 || ColObject.AttrNo == 6);
}

T_MeterValue_ProfileColumns::S_Item* T_MeterValue_ProfileColumns::GetItemOnIndex(unsigned pIdx)
{
    // Null for an index past the capture list. The rows parser passes that null on, so cells
    // without a column are converted unscaled.
    return pIdx < Items.size() ? &Items[pIdx] : nullptr;
}

const T_MeterValue_ProfileColumns::S_Item* T_MeterValue_ProfileColumns::GetItemOnIndex(unsigned pIdx) const
{
    return pIdx < Items.size() ? &Items[pIdx] : nullptr;
}

TObis T_MeterValue_ProfileColumns::GetColumnObis(unsigned pColIdx) const
{
    const S_Item* item = GetItemOnIndex(pColIdx);
    // An index outside the list gives a default-constructed TObis.
    return item != nullptr ? item->ColObject.LN : TObis();
}

// Linear search by whole definition equality. The first match wins when definitions repeat, and -1
// means none.
int T_MeterValue_ProfileColumns::GetIndexOnColObject(const T_DLMS_CaptureObjectDefinition& pObj) const
{
    const auto found = std::find_if(Items.begin(), Items.end(),
                                    [&pObj](const S_Item& pItem) { return pItem.ColObject == pObj; });
    return found == Items.end() ? -1 : static_cast<int>(found - Items.begin());
}

void T_MeterValue_ProfileColumns::AddCaptureObject(TObis pObis, unsigned short pClassID, unsigned char pAttrNo)
{
    // Only name, class and attribute are set. DataIdx, Header and Scaler keep their S_Item
    // defaults.
    S_Item item;
    item.ColObject.LN = pObis;
    item.ColObject.ICID = static_cast<E_COSEM_ICID>(pClassID);
    item.ColObject.AttrNo = pAttrNo;
    Items.push_back(item);
}

// Compares logical name and attribute 2 only; the class id is not checked.
bool T_MeterValue_ProfileColumns::IsColumnAttr2(unsigned pColIdx, TObis pObis) const
{
    const S_Item* item = GetItemOnIndex(pColIdx);
    return item != nullptr && item->ColObject.LN == pObis && item->ColObject.AttrNo == 2;
}

bool T_MeterValue_ProfileColumns::IsColumn_TS(unsigned pColIdx) const
{
    return IsColumnAttr2(pColIdx, C_ObisClockTime);
}

bool T_MeterValue_ProfileColumns::IsColumn_TOP(unsigned pColIdx) const
{
    return IsColumnAttr2(pColIdx, C_ObisOperatingTime);
}

void T_MeterValue_ProfileColumns::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Copies only the column list, and only when the source resolves to this same type.
    if (const auto* src = SourceAs<T_MeterValue_ProfileColumns>(pSrc))
        Items = src->Items;
}

UnicodeString T_MeterValue_ProfileColumns::VM_GetFrStr_Value() const
{
    // Count first, then each column's GetFrStr text in braces, comma-separated.
    return L"Колонки (" + UIntText(Items.size()) + L"): " +
           JoinTexts(Items, [](const S_Item& pItem) { return L"{" + pItem.GetFrStr() + L"}"; });
}

bool T_MeterValue_ProfileColumns::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Cleared before anything is read, so any failure below leaves an empty column list.
    Items.clear();
    // Reads the last code from pErr, so it must run only after pErr has been set by a failing
    // step.
    const auto fail = [&]() {
        SetBad(pErr.GetLastCode());
        return false;
    };
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr) {
        pErr.Set_Parse(C_ErrColumns, L"Ожидался тип Array");
        return fail();
    }
    // Columns gather here and move into Items only after every definition has read.
    std::vector<S_Item> columns;
    columns.reserve(array->Items.size());
    for (unsigned i = 0; i < array->Items.size(); ++i) {
        TXDR_Structure* def = StructAt(*array, i);
        if (def == nullptr) {
            pErr.Set_Parse(C_ErrColumns, L"Ожидался тип Structure");
            return fail();
        }
        uint16_t classId = 0;
        uint64_t obis = 0;
        // The four fields are read in the capture_object_definition order: class id, logical name,
        // attribute index (signed), data index.
        int8_t attrNo = 0;
        uint16_t dataIdx = 0;
        if (!XDR_GetItem_UInt16(pErr, *def, 0, classId) || !XDR_GetItem_Obis(pErr, *def, 1, obis) ||
            !XDR_GetItem_SInt8(pErr, *def, 2, attrNo) || !XDR_GetItem_UInt16(pErr, *def, 3, dataIdx))
            return fail();
        // Header, Scaler and Error keep their defaults; this parser reads none of them.
        S_Item item;
        item.ColObject.ICID = static_cast<E_COSEM_ICID>(classId);
        item.ColObject.LN = obis;
        item.ColObject.AttrNo = attrNo;
        item.ColObject.DataIdx = dataIdx;
        columns.push_back(item);
    }
    Items = std::move(columns);
    SetGood();
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_ProfileRows::TRow

bool T_MeterValue_ProfileRows::TRow::AddItemFromXDR(TError& pErr, TXDR_Base* pXDRValue,
                                                     const T_MeterValue_ProfileColumns::S_Item* pColumnInfo)
{
    // The cell is appended first: whatever happens below, the row keeps one cell per element.
    Cells.emplace_back();
    TVariant& cell = Cells.back();
    // Marks the just-appended cell Unknown with the error text in Details and returns false. The
    // rows parser then skips the timestamp checks for this cell.
    const auto placeholder = [&](TError::Item* pItem) {
        cell.SetTag(TVariant::Tag_Unknown);
        cell.Details = pItem->MesMain + L": " + pItem->MesDetails;
        return false;
    };
    if (pXDRValue == nullptr)
        return placeholder(pErr.Set_CoderFool(L"Не получено значение XDR ячейки строки профиля", L""));

    const E_XDRTag tag = pXDRValue->GetTag();
    // Scaling needs column info, IsScaled and a nonzero Scaler field. For example, a UInt32 of
    // 1234 under a zero scaler stays Set_UInt(1234), while any nonzero scaler turns it into a
    // double times koeff.
    const bool scaled = pColumnInfo != nullptr && pColumnInfo->IsScaled() && pColumnInfo->Scaler.Scaler != 0;
    const bool dateTimeColumn = pColumnInfo != nullptr && pColumnInfo->IsDateTime();
    // An element without column information gets the precision of an empty scaler.
    const int precision = pColumnInfo != nullptr ? pColumnInfo->Scaler.GetPrecision() : T_DLMS_Scaler().GetPrecision();
    // Unscaled values use factor 1.0, so floats keep their value through the multiplication below.
    const double koeff = scaled ? pColumnInfo->Scaler.GetKoeff() : 1.0;

    // Checked before any cast, so an unusable tag never reaches the static_casts that follow.
    if (IsUnusableTag(tag))
        return placeholder(pErr.Set_InvalidData(L"Не смог преобразовать XDR в значение ячейки строки профиля",
                                                L"Тип XDR: " + TXDR_Base::GetTagName(tag)));
    if (tag == ZRC_XDRT_NULL) {
        cell.Set_NULL();
    } else if (tag == ZRC_XDRT_Bool) {
        cell.Set_Bool(static_cast<const TXDR_Bool&>(*pXDRValue).GetValue());
    } else if (IsSignedCellTag(tag) || IsUnsignedCellTag(tag)) {
        const auto& number = static_cast<const TXDR_IntBase&>(*pXDRValue);
        // Signed and unsigned share one branch. The tag picks GetSVal or GetUVal and, unscaled,
        // the matching Set_SInt or Set_UInt.
        const bool isSigned = IsSignedCellTag(tag);
        if (scaled)
            cell.Set_Double((isSigned ? static_cast<double>(number.GetSVal()) : static_cast<double>(number.GetUVal())) *
                                koeff,
                            precision);
        else if (isSigned)
            cell.Set_SInt(number.GetSVal());
        else
            cell.Set_UInt(number.GetUVal());
    } else if (IsFloatCellTag(tag)) {
        cell.Set_Double(static_cast<const TXDR_FloatBase&>(*pXDRValue).Value * koeff, precision);
    } else if (IsDateTimeTag(tag)) {
        cell.Set_DT(static_cast<const TXDR_DateTime&>(*pXDRValue).Value);
    } else if (tag == ZRC_XDRT_OctetString) {
        const auto& str = static_cast<const TXDR_OctetString&>(*pXDRValue);
        // A clock-column flag or date-time-shaped bytes both send the string to DLMS_GetDateTime.
        // If that fails, the cell becomes a placeholder whose details hold the raw bytes in hex.
        if (dateTimeColumn || IsDateTimeBytes(str)) {
            TDateTime value;
            if (!str.DLMS_GetDateTime(value, 0))
                return placeholder(pErr.Set_Convert(L"Не смог преобразовать OctetString  в тип времени/даты",
                                                    str.GetRAW()->GetAsHexString(40)));
            cell.Set_DT(value);
        } else if (str.GetRAW()->IsContains_ASCIIStr()) {
            cell.Set_WStr(str.GetFrStr_Value());
        } else {
            cell.Set_AStr(str.GetFrStr_HexStrA());
        }
    } else {
        // Arrays, structures, bit-strings, visible and UTF-8 strings, BCD...: kept as they came.
        TXDR_Variant copy;
        // The XDR item is copied into a TXDR_Variant so the cell holds its own value.
        copy = *pXDRValue;
        cell.Set_XDRVariant(copy);
    }
    return true;
}

UnicodeString T_MeterValue_ProfileRows::TRow::GetFrStr_Reshape() const
{
    // Empty text unless the row was reshaped. Otherwise it reports the meter's cell count against
    // the capture list.
    if (!IsReshaped())
        return UnicodeString();
    const UnicodeString shape = L"В строке значений " + UIntText(MeterCells) + L", столбцов в списке захвата " +
                                UIntText(Cells.size());
    // For example, 5 cells from the meter against 7 columns says the missing cells are empty. 9
    // against 7 says the extra values were dropped.
    return shape + (MeterCells < Cells.size() ? L": недостающие ячейки пусты" : L": лишние значения отброшены");
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_ProfileRows

bool T_MeterValue_ProfileRows::EncodeSelector(TError& pErr, TSmartBuffer& pRes) const
{
    // Cleared first, so C_None leaves an empty buffer. Every path returns true.
    pRes.Clear();
    switch (Selector.SelectorType) {
    case S_Selector::C_None:
        break;
    case S_Selector::C_ByDate: {
        // Range descriptor: restricted by the clock time column, all columns selected.
        pRes.Put_Byte(1);
        // Four fields follow in order: restricting object definition, from value, to value,
        // selected columns.
        pRes.Put_Byte(ZRC_XDRT_Structure);
        pRes.Put_Byte(4);
        T_DLMS_CaptureObjectDefinition clock;
        clock.ICID = C_ICID_Clock;
        clock.LN = C_ObisClockTime;
        clock.AttrNo = C_ClockTimeAttr;
        clock.Encode(pErr, pRes);
        // Both bounds are written the same way: octet-string tag, length 12, then the date-time
        // bytes.
        for (const TDateTime* bound : {&Selector.FromDate, &Selector.ToDate}) {
            // A bound without a day of week (0 here) goes as "not specified": 0 is no day of week in DLMS.
            TDateTime value = *bound;
            if (value.DayOfWeek == 0)
                value.DayOfWeek = TDateTime::C_AnyByte;
            pRes.Put_Byte(ZRC_XDRT_OctetString);
            pRes.Put_Byte(C_DateTimeBytes);
            pRes.DLMS_Put_DateTime(value);
        }
        // A zero-length array of selected values.
        pRes.Put_Byte(ZRC_XDRT_Array);
        pRes.Put_Byte(0);
        break;
    }
    case S_Selector::C_ByRows:
        // Entry descriptor: from the first column up to the last.
        pRes.Put_Byte(2);
        pRes.Put_Byte(ZRC_XDRT_Structure);
        pRes.Put_Byte(4);
        // Each bound is written as its type tag, then the number.
        pRes.Put_Byte(ZRC_XDRT_UInt32);
        pRes.Put_UInt32(Selector.FromRow, true);
        pRes.Put_Byte(ZRC_XDRT_UInt32);
        pRes.Put_UInt32(Selector.ToRow, true);
        pRes.Put_Byte(ZRC_XDRT_UInt16);
        pRes.Put_UInt16(1, true);
        pRes.Put_Byte(ZRC_XDRT_UInt16);
        pRes.Put_UInt16(0, true);
        break;
    }
    return true;
}

T_MeterValue_ProfileRows::TRow* T_MeterValue_ProfileRows::GetItemOnIndex(unsigned pIdx)
{
    return pIdx < Items.size() ? &Items[pIdx] : nullptr;
}

const T_MeterValue_ProfileRows::TRow* T_MeterValue_ProfileRows::GetItemOnIndex(unsigned pIdx) const
{
    return pIdx < Items.size() ? &Items[pIdx] : nullptr;
}

// Null when the column is past the capture list. The pointer points into ProfileColumns, so it is
// valid only while that list is unchanged.
const T_DLMS_Scaler* T_MeterValue_ProfileRows::GetScalerOnColumn(unsigned pColumn) const
{
    const auto* item = ProfileColumns.GetItemOnIndex(pColumn);
    return item != nullptr ? &item->Scaler : nullptr;
}

void T_MeterValue_ProfileRows::VM_Assign(const T_MeterValueBase& pSrc)
{
    // Rows, columns and selector are copied together, so the rows keep the column list they were
    // converted with.
    if (const auto* src = SourceAs<T_MeterValue_ProfileRows>(pSrc)) {
        Items = src->Items;
        ProfileColumns = src->ProfileColumns;
        Selector = src->Selector;
    }
}

UnicodeString T_MeterValue_ProfileRows::VM_GetFrStr_Value() const
{
    return L"Строки профиля (" + UIntText(Items.size()) + L" шт.)";
}

bool T_MeterValue_ProfileRows::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Items is not cleared: each call appends the rows it reads after those already held.
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr) {
        pErr.Set_Parse(C_ErrRows, L"Для атрибута 'buffer' ожидался тип XDR.Array");
        return false;
    }
    const unsigned columns = ProfileColumns.GetCount();
    // The array is already in memory, so its count is bounded by the bytes that came.
    Items.reserve(Items.size() + array->Items.size());
    for (unsigned r = 0; r < array->Items.size(); ++r) {
        // The row is appended before the entry's type is checked. A non-structure entry leaves an
        // empty row at the end and stops the parse, keeping the rows before it.
        Items.emplace_back();
        const TXDR_Structure* entry = StructAt(*array, r);
        if (entry == nullptr) {
            pErr.Set_Parse(C_ErrRows, L"Для строки ожидался тип XDR.Struct");
            return false;
        }
        TRow& row = Items.back();
        row.MeterCells = static_cast<uint32_t>(entry->Items.size());
        // A row the capture list does not describe still gets one cell per column: a long one is cut here,
        // a short one filled below, and the row tells it (GetFrStr_Reshape).
        const unsigned cells = columns == 0 ? row.MeterCells : columns;
        row.Cells.reserve(cells);
        for (unsigned c = 0; c < std::min(cells, row.MeterCells); ++c) {
            // A cell that does not convert stays a placeholder: its error is not the value's.
            TError cellErr;
            // A failed conversion has already left its placeholder, so continue only skips the
            // timestamp checks.
            if (!row.AddItemFromXDR(cellErr, entry->Items[c].get(), ProfileColumns.GetItemOnIndex(c)))
                continue;
            const TVariant& cell = row.Cells.back();
            // Only a clock-time cell that became a date-time sets TimeStamp. Only an
            // operating-time cell that stayed an unsigned integer sets TimeOper, so a scaled one,
            // now a double, does not.
            if (ProfileColumns.IsColumn_TS(c) && cell.GetTag() == TVariant::Tag_DT)
                row.TimeStamp.SetGood(*cell.Value.DT);
            if (ProfileColumns.IsColumn_TOP(c) && cell.GetTag() == TVariant::Tag_UInt)
                row.TimeOper.SetGood(cell.Value.UInt);
        }
        // Pads short rows with Unknown cells so the row has one cell per column.
        while (row.Cells.size() < cells) {
            row.Cells.emplace_back();
            row.Cells.back().SetTag(TVariant::Tag_Unknown);
            row.Cells.back().Details = C_MissingCell;
        }
    }
    // Placeholder and padded cells do not fail the parse; only a non-array result or a
    // non-structure entry does.
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_CaptObject

void T_MeterValue_CaptObject::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_CaptObject>(pSrc))
        Value = src->Value;
}

bool T_MeterValue_CaptObject::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Structure* def = pResult.Data.Structure();
    if (def == nullptr) {
        pErr.Set_Parse(L"Для типа capture_object_definition ожидался тип XDR.Structure",
                       L"T_MeterValue_CaptObject::VM_ParseFromResult");
        return false;
    }
    int64_t classId = 0;
    uint64_t obis = 0;
    int64_t attrNo = 0;
    int64_t dataIdx = 0;
    // Unlike the columns parser, each numeric field may be any integer type. Value is written only
    // after all four fields read, so a failure leaves it unchanged.
    if (!XDR_GetItem_AnyInt(pErr, *def, 0, classId) || !XDR_GetItem_Obis(pErr, *def, 1, obis) ||
        !XDR_GetItem_AnyInt(pErr, *def, 2, attrNo) || !XDR_GetItem_AnyInt(pErr, *def, 3, dataIdx))
        return false;
    Value.ICID = static_cast<E_COSEM_ICID>(classId);
    Value.LN = obis;
    Value.AttrNo = static_cast<int32_t>(attrNo);
    Value.DataIdx = static_cast<uint32_t>(dataIdx);
    // Enabled is set only by a successful parse.
    Value.Enabled = true;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_Calendar

const std::array<const wchar_t*, T_MeterValue_Calendar::C_DaysInWeek> T_MeterValue_Calendar::DayNames = {
    L"Пн", L"Вт", L"Ср", L"Чт", L"Пт", L"Сб", L"Вс"};

// Seconds and LN keep their defaults. The returned reference points at the stored element, so the
// caller can fill further fields.
T_MeterValue_Calendar::T_DaySwitch& T_MeterValue_Calendar::T_Sutras::AddSwitch(unsigned char pHour,
                                                                               unsigned char pMinutes,
                                                                               uint16_t pTarif)
{
    T_DaySwitch item;
    item.Start.Hours = pHour;
    item.Start.Minutes = pMinutes;
    item.Tarif = pTarif;
    Switchs.push_back(item);
    return Switchs.back();
}

T_MeterValue_Calendar::T_Sutras& T_MeterValue_Calendar::AddSutras(unsigned char pID)
{
    T_Sutras item;
    item.ID = pID;
    Days.push_back(item);
    return Days.back();
}

T_MeterValue_Calendar::T_Week& T_MeterValue_Calendar::AddWeek(const std::string& pName, unsigned char dID_1,
                                                              unsigned char dID_2, unsigned char dID_3,
                                                              unsigned char dID_4, unsigned char dID_5,
                                                              unsigned char dID_6, unsigned char dID_7)
{
    // Day ids keep the order given: dID_1 goes to Days[0].
    return AddWeek(pName, TWeekDays{dID_1, dID_2, dID_3, dID_4, dID_5, dID_6, dID_7});
}

T_MeterValue_Calendar::T_Week& T_MeterValue_Calendar::AddWeek(const std::string& pName, const TWeekDays& pDaysID)
{
    T_Week item;
    item.Name = pName;
    item.Days = pDaysID;
    Weeks.push_back(item);
    return Weeks.back();
}

T_MeterValue_Calendar::T_Season& T_MeterValue_Calendar::AddSeason(const std::string& pName, unsigned short pYear,
                                                                  unsigned char pMonth, unsigned char pDay,
                                                                  const std::string& pWeekName)
{
    T_Season item;
    item.Name = pName;
    item.Start.Year = pYear;
    item.Start.Month = pMonth;
    item.Start.Day = pDay;
    // Day of week is set to "any"; time fields keep the TDateTime defaults.
    item.Start.DayOfWeek = TDateTime::C_AnyByte;
    item.WeekName = pWeekName;
    Seasons.push_back(item);
    return Seasons.back();
}

UnicodeString T_MeterValue_Calendar::GetFrStr_Seasons() const
{
    return JoinTexts(Seasons, [](const T_Season& pItem) {
        return L"[" + Str_ConvertToString(pItem.Name) + L": " + pItem.Start.GetFrStr_DateTime() + L", " +
               Str_ConvertToString(pItem.WeekName) + L"]";
    });
}

UnicodeString T_MeterValue_Calendar::GetFrStr_Weeks() const
{
    return JoinTexts(Weeks, [](const T_Week& pItem) {
        UnicodeString text = L"[" + Str_ConvertToString(pItem.Name) + L": ";
        for (unsigned d = 0; d < C_DaysInWeek; ++d) {
            if (d != 0)
                text += L", ";
            text += UnicodeString(DayNames[d]) + L": " + UIntText(pItem.Days[d]);
        }
        return text + L"]";
    });
}

UnicodeString T_MeterValue_Calendar::GetFrStr_Days() const
{
    return JoinTexts(Days, [](const T_Sutras& pItem) {
        return L"[" + UIntText(pItem.ID) + L": " +
               JoinTexts(pItem.Switchs,
                                      [](const T_DaySwitch& pSw) {
                                          // Each switch prints as its start time, "-T" and the
                                          // tariff number.
                                          return pSw.Start.GetFrStr_HHMMSS(false) + L"-T" + UIntText(pSw.Tarif);
                                      }) +
               L"]";
    });
}

bool T_MeterValue_Calendar::Parse_CalendarName(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_OctetString* name = pResult.Data.OctetString();
    if (name == nullptr) {
        pErr.Set_InvalidData(L"Парсинг Calendar.Name: Ожидался тип XDR.OctetString", L"");
        return false;
    }
    // The name is kept as the ASCII reading of the octet string's bytes.
    Name = name->GetFrStr_AsAsciiStrA();
    return true;
}

bool T_MeterValue_Calendar::Parse_Seasons(TError& pErr, T_DLMS_DataResult& pResult)
{
    const auto fail = [&pErr](const wchar_t* pWhat) {
        pErr.Set_Parse(UnicodeString(L"Парсинг Calendar.season_profile: ") + pWhat, L"");
        return false;
    };
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr)
        return fail(L"Ожидался тип XDR.Array");
    std::vector<T_Season> seasons;
    for (unsigned i = 0; i < array->Items.size(); ++i) {
        const TXDR_Structure* entry = StructAt(*array, i);
        if (entry == nullptr)
            return fail(L"Элемент массива ожидался типа XDR.Structure");
        // Fields after the third are ignored. Fewer than three fail the whole table.
        if (entry->Items.size() < 3)
            return fail(L"Элемент должен быть структурой из трёх полей");
        const TXDR_OctetString* name = OctetStringAt(*entry, 0);
        const TXDR_OctetString* start = OctetStringAt(*entry, 1);
        const TXDR_OctetString* week = OctetStringAt(*entry, 2);
        if (name == nullptr || start == nullptr || week == nullptr)
            return fail(L"Элемент должен быть структурой из трёх полей типа OctetString");
        T_Season season;
        season.Name = name->GetFrStr_AsAsciiStrA();
        // The start is read from the first 12 bytes. A shorter string gives a cleared date-time,
        // not a failure.
        season.Start = LeadingDateTime(*start, C_DateTimeBytes);
        season.WeekName = week->GetFrStr_AsAsciiStrA();
        seasons.push_back(season);
    }
    // Replaced only here, so any failure above keeps the previous seasons.
    Seasons = std::move(seasons);
    return true;
}

bool T_MeterValue_Calendar::Parse_Weeks(TError& pErr, T_DLMS_DataResult& pResult)
{
    const auto fail = [&pErr](const wchar_t* pWhat) {
        pErr.Set_Parse(UnicodeString(L"Парсинг Calendar.week_profile: ") + pWhat, L"");
        return false;
    };
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr)
        return fail(L"Ожидался тип XDR.Array");
    std::vector<T_Week> weeks;
    for (unsigned i = 0; i < array->Items.size(); ++i) {
        const TXDR_Structure* entry = StructAt(*array, i);
        if (entry == nullptr)
            return fail(L"Элемент массива ожидался типа XDR.Structure");
        // One name plus seven day ids. Extra fields are ignored.
        if (entry->Items.size() < 1 + C_DaysInWeek)
            return fail(L"Элемент должен быть структурой из 8 полей");
        const TXDR_OctetString* name = OctetStringAt(*entry, 0);
        bool daysOk = true;
        // Stops testing once a day fails; each of the seven must be UInt8 for UIntAt below.
        for (unsigned d = 1; d <= C_DaysInWeek; ++d)
            daysOk = daysOk && IsTag(entry->GetItemOnIndex(d), ZRC_XDRT_UInt8);
        if (name == nullptr || !daysOk)
            return fail(L"Элемент должен быть структурой из 8 полей типа {OS UInt8 x 7}");
        T_Week week;
        week.Name = name->GetFrStr_AsAsciiStrA();
        for (unsigned d = 0; d < C_DaysInWeek; ++d)
            week.Days[d] = static_cast<uint8_t>(UIntAt(*entry, d + 1));
        weeks.push_back(week);
    }
    Weeks = std::move(weeks);
    return true;
}

bool T_MeterValue_Calendar::Parse_Days(TError& pErr, T_DLMS_DataResult& pResult)
{
    const auto fail = [&pErr](const wchar_t* pMessage) {
        pErr.Set_Parse(pMessage, L"");
        return false;
    };
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr)
        return fail(L"Парсинг Calendar.day_profile: Ожидался тип XDR.Array");
    std::vector<T_Sutras> days;
    for (unsigned i = 0; i < array->Items.size(); ++i) {
        const TXDR_Structure* entry = StructAt(*array, i);
        // The id must be UInt8 and the schedule an array. These checks make the UIntAt and array
        // cast below valid.
        if (entry == nullptr || entry->Items.size() < 2 || !IsTag(entry->GetItemOnIndex(0), ZRC_XDRT_UInt8) ||
            !IsTag(entry->GetItemOnIndex(1), ZRC_XDRT_Array))
            return fail(L"Парсинг Calendar.day_profile: ожидалась структура {UINT8, Array}");
        T_Sutras day;
        day.ID = static_cast<uint8_t>(UIntAt(*entry, 0));
        const auto& schedule = static_cast<const TXDR_Array&>(*entry->GetItemOnIndex(1));
        for (unsigned s = 0; s < schedule.Items.size(); ++s) {
            const TXDR_Structure* action = StructAt(schedule, s);
            const TXDR_OctetString* start = action != nullptr ? OctetStringAt(*action, 0) : nullptr;
            // When action is null both pointers are null, so the check below fails before action
            // is dereferenced.
            const TXDR_OctetString* script = action != nullptr ? OctetStringAt(*action, 1) : nullptr;
            // The script's logical name must be a whole OBIS code: anything else would name another object.
            if (start == nullptr || script == nullptr || !IsTag(action->GetItemOnIndex(2), ZRC_XDRT_UInt16) ||
                script->GetRAW()->GetSize() != 6)
                return fail(L"Парсинг Calendar.day_profile_action: ожидалась структура {OS, OS, UInt16}");
            T_DaySwitch sw;
            TSmartBuffer startBytes(*start->GetRAW());
            // Only the first 4 bytes are read as the switch time. A shorter string fails the whole
            // table.
            if (startBytes.GetSize() < C_TimeBytes || !startBytes.DLMS_GetDateTime(sw.Start, C_TimeBytes))
                return fail(L"Парсинг Calendar.day_profile. Ошибка времени в суточном расписании");
            TSmartBuffer scriptBytes(*script->GetRAW());
            sw.LN = scriptBytes.DLMS_Get_Obis();
            // The third field (UInt16) is stored as the switch's tariff number.
            sw.Tarif = static_cast<uint16_t>(UIntAt(*action, 2));
            day.Switchs.push_back(sw);
        }
        days.push_back(std::move(day));
    }
    // As with seasons and weeks, the table is replaced only after every entry and action has read.
    Days = std::move(days);
    return true;
}

void T_MeterValue_Calendar::VM_Clear()
{
    Name.clear();
    Seasons.clear();
    Weeks.clear();
    Days.clear();
}

void T_MeterValue_Calendar::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_Calendar>(pSrc)) {
        Name = src->Name;
        Seasons = src->Seasons;
        Weeks = src->Weeks;
        Days = src->Days;
    }
}

UnicodeString T_MeterValue_Calendar::VM_GetFrStr_Value() const
{
    return Str_ConvertToString(Name) + L" Сезоны(" + UIntText(Seasons.size()) + L"): {" + GetFrStr_Seasons() +
           L"} Недели(" + UIntText(Weeks.size()) + L"): {" + GetFrStr_Weeks() + L"} Сутки(" +
           UIntText(Days.size()) + L"): {" + GetFrStr_Days() + L"}";
}

bool T_MeterValue_Calendar::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Each pair of attribute numbers shares one parser and the same members, so reading either one
    // overwrites what the other filled.
    switch (pResult.AttrMetNo) {
    case 2:
    case 6:
        return Parse_CalendarName(pErr, pResult);
    case 3:
    case 7:
        return Parse_Seasons(pErr, pResult);
    case 4:
    case 8:
        return Parse_Weeks(pErr, pResult);
    case 5:
    case 9:
        return Parse_Days(pErr, pResult);
    default:
        pErr.Set_CoderFool(
            L"В метод T_MeterValue_Calendar::VM_ParseFromResult передан неизвестный параметр pResult.AttrMetNo", L"");
        return false;
    }
}

// ---------------------------------------------------------------------------------------------------------------
// T_MeterValue_SpecialDays

uint16_t T_MeterValue_SpecialDays::GetMaxIndex() const
{
    // Gives 0 when the list is empty, so the first AddDay gets index 1.
    uint16_t result = 0;
    for (const T_SpDay& item : Items)
        result = std::max(result, item.Index);
    return result;
}

uint16_t T_MeterValue_SpecialDays::AddDay(unsigned char pDay, unsigned char pMonth, unsigned char pDayID)
{
    T_SpDay item;
    // One past the largest index, not the count. For example, indexes 3 and 7 give 8.
    item.Index = static_cast<uint16_t>(GetMaxIndex() + 1);
    // All date fields are set to "any" before month and day, so the entry matches that day in
    // every year.
    item.Date.SetAllAny();
    item.Date.Month = pMonth;
    item.Date.Day = pDay;
    item.DayID = pDayID;
    Items.push_back(item);
    return item.Index;
}

void T_MeterValue_SpecialDays::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_SpecialDays>(pSrc))
        Items = src->Items;
}

UnicodeString T_MeterValue_SpecialDays::VM_GetFrStr_Value() const
{
    if (Items.empty())
        return L"Список специальных дней пуст";
    // The entry's opening brace has no closing one: the text is shown so.
    return L"Специальные дни (" + UIntText(Items.size()) + L" шт.): " +
           JoinTexts(Items, [](const T_SpDay& pItem) {
               return L"{ " + UIntText(pItem.Index) + L". " + pItem.Date.GetFrStr_Date() + L" Сутрас:" +
                      UIntText(pItem.DayID);
           });
}

bool T_MeterValue_SpecialDays::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    // Every failure uses the same main message, with the field at fault as the details.
    const auto fail = [&pErr](const wchar_t* pDetails) {
        pErr.Set_Parse(C_ErrSpecialDays, pDetails);
        return false;
    };
    const TXDR_Array* array = pResult.Data.Array();
    if (array == nullptr)
        return fail(L"Ожидался тип XDR.Array");
    std::vector<T_SpDay> items;
    for (unsigned i = 0; i < array->Items.size(); ++i) {
        const TXDR_Structure* entry = StructAt(*array, i);
        if (entry == nullptr)
            return fail(L"Элемент массива ожидался 'XDR-структура'");
        // Fields after the third are ignored.
        if (entry->Items.size() < 3)
            return fail(L"Размер структуры ожидася 3 элемента");
        if (!IsTag(entry->GetItemOnIndex(0), ZRC_XDRT_UInt16))
            return fail(L"Поле Index: ожидался тип XDR UInt16");
        const TXDR_OctetString* date = OctetStringAt(*entry, 1);
        if (date == nullptr)
            return fail(L"Поле SpecialDayDate: ожидался тип XDR OctetString");
        if (!IsTag(entry->GetItemOnIndex(2), ZRC_XDRT_UInt8))
            return fail(L"Поле DayID: ожидался тип XDR UInt8");
        T_SpDay item;
        item.Index = static_cast<uint16_t>(UIntAt(*entry, 0));
        // Only the first 5 bytes are read as the date; a shorter string gives a cleared date.
        item.Date = LeadingDateTime(*date, C_DateBytes);
        item.DayID = static_cast<uint8_t>(UIntAt(*entry, 2));
        items.push_back(item);
    }
    // Replaced only after every entry reads, so a failure keeps the previous list.
    Items = std::move(items);
    return true;
}

} // namespace Korvel::Elmeter

/*
 * Parses and formats the values of network setup objects: IP addresses held as numbers or bytes,
 * address and multicast lists, calling windows, NDP parameters, Ethernet call servers, the
 * TCP-UDP, IPv4 and IPv6 setups, GPRS and extended GSM settings, and GSM diagnostics. Most
 * composite objects list their fields in a table from FieldsOf that maps each attribute number to
 * a member pointer; clearing, setting the source descriptor and parsing all walk that table, so a
 * read result goes to the member named by its AttrMetNo. The IPv6 setup keeps its members in Fld
 * instead, where position plus C_FirstAttr gives the attribute. List values parse into a list
 * emptied first, except the adjacent cells, whose VM_ParseFromResult empties the list before the
 * array helper appends.
 */
#include "values/zr_metervalue_net.h"

#include <array>
#include <cstddef>
#include <utility>

#include "values/zr_meterenums.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ToString_SInt;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TByteVector;
using Korvel::System::TDateTime;
using Korvel::System::TError;
using Korvel::System::TXDR_Array;
using Korvel::System::TXDR_ArBase;
using Korvel::System::TXDR_Base;
using Korvel::System::TXDR_OctetString;
using Korvel::System::TXDR_Structure;
using Korvel::System::UnicodeString;

namespace {

// One attribute of an object value and the field that holds it.
struct S_FieldRef {
    // Attribute number as it arrives in T_DLMS_DataResult::AttrMetNo.
    int Attr;
    // Points into the object the table was built from, so a table is valid only while that object
    // lives.
    T_MeterValueBase* Field;
};

// A fixed-size table whose length is the number of routed attributes.
template <std::size_t N>
using T_FieldTable = std::array<S_FieldRef, N>;

// Linear search that returns the first entry with the attribute, or nullptr when the attribute is
// not in the table.
template <std::size_t N>
T_MeterValueBase* FieldOfAttr(const T_FieldTable<N>& pTable, int pAttr)
{
    for (const S_FieldRef& ref : pTable)
        if (ref.Attr == pAttr)
            return ref.Field;
    return nullptr;
}

// Calls the public Clear of each field in table order.
template <std::size_t N>
void ClearFields(const T_FieldTable<N>& pTable)
{
    for (const S_FieldRef& ref : pTable)
        ref.Field->Clear();
}

// Each field receives the object's descriptor, with the attribute number replaced by its own. The
// number is narrowed to uint8.
template <std::size_t N>
void SetSourceOfFields(const T_FieldTable<N>& pTable, const T_DLMS_AttrMetDescriptorWS& pSrc)
{
    for (const S_FieldRef& ref : pTable) {
        ref.Field->SourceCosemObject = pSrc;
        ref.Field->SourceCosemObject.AttrMetNo = static_cast<uint8_t>(ref.Attr);
    }
}

// A field's result is the value's: a failed or refused field lives in the field, not here.
template <std::size_t N>
bool RouteToField(TError& pErr, T_DLMS_DataResult& pResult, const T_FieldTable<N>& pTable, bool& pRouted)
{
    // When the attribute is not in the table, pRouted becomes false and the call returns false
    // without parsing anything. The caller then chooses the error text.
    T_MeterValueBase* field = FieldOfAttr(pTable, pResult.AttrMetNo);
    pRouted = field != nullptr;
    return pRouted && field->ParseFromResult(pErr, pResult);
}

// "{" Name1 value1 Name2 value2 ... "}", each value with its own status text.
UnicodeString FieldsText(const std::vector<std::pair<const wchar_t*, const T_MeterValueBase*>>& pFields)
{
    // Labels carry their own separators: {"A = ", a}, {", B = ", b} gives "{A = 1, B = 2}".
    UnicodeString text = L"{";
    for (const auto& field : pFields)
        text += field.first + field.second->GetFrStr_Value(false);
    return text + L"}";
}

// Null or any other tag gives nullptr; the tag is checked before the unchecked static_cast.
TXDR_Structure* AsStructure(TXDR_Base* pItem)
{
    return (pItem != nullptr && pItem->GetTag() == TXDR_Structure::Tag) ? static_cast<TXDR_Structure*>(pItem)
                                                                          : nullptr;
}

// Same check as AsStructure, for octet strings.
const TXDR_OctetString* AsOctetString(const TXDR_Base* pItem)
{
    return (pItem != nullptr && pItem->GetTag() == TXDR_OctetString::Tag)
               ? static_cast<const TXDR_OctetString*>(pItem)
               : nullptr;
}

// A null pointer is not null-data here, so callers that must skip both check for nullptr
// separately.
bool IsNullData(const TXDR_Base* pItem)
{
    return pItem != nullptr && pItem->GetTag() == Korvel::System::ZRC_XDRT_NULL;
}

// The full IPv6 form only: eight groups of exactly four hex digits joined by ':'. The text helper
// skips whatever is not a hex digit, so a longer group or a compressed form would shift the bytes.
template <class TString>
bool IsFullIP6Text(const TString& pText)
{
    // 8 groups of 4 digits plus 7 colons make 39 characters. With C_GroupDigits + 1 = 5, a colon
    // is expected where i % 5 == 4, that is at 4, 9, …, 34.
    constexpr std::size_t C_Groups = 8;
    constexpr std::size_t C_GroupDigits = 4;
    if (pText.size() != C_Groups * (C_GroupDigits + 1) - 1)
        return false;
    for (std::size_t i = 0; i < pText.size(); ++i) {
        const bool separator = (i % (C_GroupDigits + 1)) == C_GroupDigits;
        if (separator ? pText[i] != ':' : !Korvel::System::Str_SymbolIsHexDigit(pText[i]))
            return false;
    }
    return true;
}

template <class TString>
bool IP6FromText(const TString& pText, TByteVector& pValue)
{
    // The bytes are zeroed, and pValue is assigned only after both checks pass, so on failure it
    // keeps its old contents.
    std::array<unsigned char, 16> bytes{};
    if (!IsFullIP6Text(pText) || !Korvel::System::Str_IP6ToBytes(pText, bytes.data()))
        return false;
    pValue.assign(bytes.begin(), bytes.end());
    return true;
}

template <class TString>
bool IP4FromText(const TString& pText, uint64_t& pValue)
{
    uint32_t address = 0;
    if (!Korvel::System::Str_IP4ToUInt32(pText, address))
        return false;
    pValue = address;
    return address != 0;
}

// Class "42" and attribute 12 give the class text followed by " '12'".
UnicodeString NotSupportedAttrText(const wchar_t* pClassText, int pAttr)
{
    return UnicodeString(L"Неподдерживаемый атрибут класса ") + pClassText + L" '" + Str_ToString_SInt(pAttr) + L"'";
}

// Every integer from 0 through pLast gets an entry named by pName. pLast 3 yields the four entries
// 0 to 3.
template <class E, class F>
void FillDict(T_MeterValue_SIntWithDict& pField, int pLast, F pName)
{
    for (int value = 0; value <= pLast; ++value)
        pField.Dict[value] = pName(static_cast<E>(value));
}

} // namespace

// ============================================================ addresses and address lists

bool T_MeterValue_IP4AsUInt::SetFromStr(const std::wstring& pText) { return IP4FromText(pText, Value); }
// Both overloads share the template, so narrow and wide text follow the same rules.
bool T_MeterValue_IP4AsUInt::SetFromStr(const std::string& pText) { return IP4FromText(pText, Value); }

UnicodeString T_MeterValue_IP4AsUInt::VM_GetFrStr_Value() const
{
    // Only the low 32 bits of the stored number are shown.
    return Korvel::System::Str_Uint32ToIP4AddrStr(static_cast<uint32_t>(Value & 0xFFFFFFFFu));
}

bool T_MeterValue_IP6AsOS::SetFromStr(const std::wstring& pText) { return IP6FromText(pText, Value); }
bool T_MeterValue_IP6AsOS::SetFromStr(const std::string& pText) { return IP6FromText(pText, Value); }

// Fewer than 16 bytes, or a failed conversion, gives empty text; only the first 16 bytes are used.
UnicodeString T_MeterValue_IP6AsOS::VM_GetFrStr_Value() const
{
    UnicodeString text;
    if (Value.size() < 16 || !Korvel::System::Str_BytesToIP6(Value.data(), text))
        return UnicodeString();
    return text;
}

// A source of another type leaves the list unchanged.
void T_MeterValue_IP6AddrArray::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_IP6AddrArray>(pSrc))
        Value = src->Value;
}

// Addresses are joined by ", " with no braces.
UnicodeString T_MeterValue_IP6AddrArray::VM_GetFrStr_Value() const
{
    UnicodeString text;
    for (std::size_t i = 0; i < Value.size(); ++i) {
        if (i != 0)
            text += L", ";
        text += Value[i].GetFrStr_Value(false);
    }
    return text;
}

// Value is emptied only after the type check, so a result that is not an array keeps the old list.
// Null pointers and null-data elements are skipped. A wrong element type sets the error and makes
// the result false, but the loop goes on, so the remaining addresses are still collected.
bool T_MeterValue_IP6AddrArray::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Для атриубтов 4/5/6 класса 42 требуется XDR тип array", L"");
        return false;
    }
    Value.clear();
    bool result = true;
    for (const auto& item : arr->Items) {
        if (item == nullptr || IsNullData(item.get()))
            continue;
        const TXDR_OctetString* os = AsOctetString(item.get());
        if (os == nullptr) {
            pErr.Set_Parse(L"Для атрибутов 4/5/6 класса 42 элемент массива должен быть XDR тип OctetString", L"");
            result = false;
            continue;
        }
        T_MeterValue_IP6AsOS address;
        address.ParseFromXDR(os);
        // Each collected address is marked good when it is appended.
        address.SetGood();
        Value.push_back(std::move(address));
    }
    return result;
}

// A source of another type leaves the list unchanged.
void T_MeterValue_AddressList::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_AddressList>(pSrc))
        Value = src->Value;
}

// Each address is quoted, e.g. "{'a','b'}".
UnicodeString T_MeterValue_AddressList::VM_GetFrStr_Value() const
{
    UnicodeString text = L"{";
    for (std::size_t i = 0; i < Value.size(); ++i) {
        if (i != 0)
            text += L",";
        text += L"'" + Value[i].GetFrStr_Value(false) + L"'";
    }
    return text + L"}";
}

// Every element must be an octet string; null-data and null pointers fail as well, because
// AsOctetString returns nullptr for both. The first failure stops the parse and leaves the
// addresses read so far.
bool T_MeterValue_AddressList::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Список адресатов: ожидался массив", L"");
        return false;
    }
    Value.clear();
    for (const auto& item : arr->Items) {
        const TXDR_OctetString* os = AsOctetString(item.get());
        if (os == nullptr) {
            pErr.Set_Parse(L"Список адресатов: элемент ожидался массив байт", L"");
            return false;
        }
        T_MeterValue_String address;
        address.SetAsAnsi_FromXDR(os);
        Value.push_back(std::move(address));
    }
    return true;
}

// A source of another type leaves the windows unchanged.
void T_MeterValue_CallingWin::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_CallingWin>(pSrc))
        Value = src->Value;
}

// Each window is written as "{start-end}" inside outer braces.
UnicodeString T_MeterValue_CallingWin::VM_GetFrStr_Value() const
{
    UnicodeString text = L"{";
    for (std::size_t i = 0; i < Value.size(); ++i) {
        if (i != 0)
            text += L",";
        text += L"{" + Value[i].Start.GetFrStr_DateTime() + L"-" + Value[i].End.GetFrStr_DateTime() + L"}";
    }
    return text + L"}";
}

namespace {

// One bound of a window: a date-time (element or 12-octet string), or null-data for an open bound.
bool ReadWindowBound(TError& pErr, TXDR_Structure& pWin, unsigned int pIdx, const wchar_t* pTypeError,
                     TDateTime& pResult)
{
    // The caller checks that the structure has exactly two items, so pIdx 0 or 1 is in range. A
    // null-data bound becomes a date-time with every part "any".
    const TXDR_Base* item = pWin.Items[pIdx].get();
    if (IsNullData(item)) {
        pResult.SetAllAny();
        return true;
    }
    // The element must be an octet string before it is passed to the date-time reader.
    if (AsOctetString(item) == nullptr) {
        pErr.Set_Parse(pTypeError, L"");
        return false;
    }
    return Korvel::System::XDR_GetItem_DateTime(pErr, pWin, pIdx, pResult, true);
}

} // namespace

// Every element must be a structure of exactly two items, start then end. A window is appended
// only after both bounds were read, and the first failure stops the parse.
bool T_MeterValue_CallingWin::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Список окон вызова: ожидался массив", L"");
        return false;
    }
    Value.clear();
    for (const auto& item : arr->Items) {
        TXDR_Structure* win = AsStructure(item.get());
        if (win == nullptr) {
            pErr.Set_Parse(L"Окно вызова: ожидалась структура", L"");
            return false;
        }
        if (win->Items.size() != 2) {
            pErr.Set_Parse(L"Окно вызова: ожидалась структура из двух элементов", L"");
            return false;
        }
        S_Item window;
        if (!ReadWindowBound(pErr, *win, 0, L"Окно вызова: 1-й элемент структуры ожидался OctetString",
                             window.Start) ||
            !ReadWindowBound(pErr, *win, 1, L"Окно вызова: 2-й элемент структуры ожидался OctetString",
                             window.End))
            return false;
        Value.push_back(window);
    }
    return true;
}

// ============================================================ IP, TCP/UDP and Ethernet server

void T_MeterValue_MulticastIP::VM_Assign(const T_MeterValueBase& pSrc)
{
    // A source of another type leaves Items unchanged.
    if (const auto* src = SourceAs<T_MeterValue_MulticastIP>(pSrc))
        Items = src->Items;
}

// Each address is written in hex, quoted and joined by ", ".
UnicodeString T_MeterValue_MulticastIP::VM_GetFrStr_Value() const
{
    UnicodeString text = L"{";
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i != 0)
            text += L", ";
        text += L"'" + Korvel::System::Str_UIntToHex(Items[i], 4) + L"'";
    }
    return text + L"}";
}

bool T_MeterValue_MulticastIP::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Поле multicast_IP_address: ожидался XDR тип Array", L"");
        return false;
    }
    // A new read replaces the list: appending would repeat the addresses on every read.
    Items.clear();
    // Elements are read as uint32 by index. The first failure stops the loop and keeps the
    // addresses already read.
    for (unsigned int i = 0; i < arr->Items.size(); ++i) {
        uint32_t address = 0;
        if (!Korvel::System::XDR_GetItem_UInt32(pErr, *arr, i, address))
            return false;
        Items.push_back(address);
    }
    return true;
}

// Items 0, 1 and 2 are read in order as uint8, uint16 and uint32. The chain stops at the first
// failure, which leaves pItem partly filled.
bool T_MeterValue_NDP_Setup::ParseFromXDR(TError& pErr, TXDR_Structure& pSrc, S_Item& pItem)
{
    return Korvel::System::XDR_GetItem_UInt8(pErr, pSrc, 0, pItem.MaxRetry) &&
           Korvel::System::XDR_GetItem_UInt16(pErr, pSrc, 1, pItem.RetryWaitTime) &&
           Korvel::System::XDR_GetItem_UInt32(pErr, pSrc, 2, pItem.RA_SendPeriod);
}

// A source of another type leaves the list unchanged.
void T_MeterValue_NDP_Setup::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_NDP_Setup>(pSrc))
        Value = src->Value;
}

// For example "{MaxRetry: 3, WT: 10, SP: 60}" per item, joined by ", ".
UnicodeString T_MeterValue_NDP_Setup::VM_GetFrStr_Value() const
{
    UnicodeString text;
    for (std::size_t i = 0; i < Value.size(); ++i) {
        if (i != 0)
            text += L", ";
        text += L"{MaxRetry: " + Str_ToString_UInt(Value[i].MaxRetry) + L", WT: " +
                Str_ToString_UInt(Value[i].RetryWaitTime) + L", SP: " + Str_ToString_UInt(Value[i].RA_SendPeriod) +
                L"}";
    }
    return text;
}

// Null-data elements are skipped. A null pointer is not null-data, so it reaches AsStructure and
// fails as a wrong type. Items are appended only when all three fields were read.
bool T_MeterValue_NDP_Setup::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Для атрибута 10 класса 48 требуется тип XDR array", L"");
        return false;
    }
    // A new read replaces the list: appending would repeat the items on every read.
    Value.clear();
    for (const auto& item : arr->Items) {
        if (IsNullData(item.get()))
            continue;
        TXDR_Structure* st = AsStructure(item.get());
        if (st == nullptr) {
            pErr.Set_Parse(L"Элемент массива для атрибута 10 класса 48 требуется XDR типа structure",
                           L"T_MeterValue_NDP_Setup::VM_ParseFromResult");
            return false;
        }
        S_Item ndp;
        if (!ParseFromXDR(pErr, *st, ndp))
            return false;
        Value.push_back(ndp);
    }
    return true;
}

namespace {

// The octet string is read into bytes and then turned into ASCII text.
bool ReadServerText(TError& pErr, TXDR_Structure& pSrc, unsigned int pIdx, UnicodeString& pResult)
{
    std::vector<uint8_t> bytes;
    if (!Korvel::System::XDR_GetItem_OctetString(pErr, pSrc, pIdx, bytes))
        return false;
    pResult = Korvel::System::Str_BytesToAscii(bytes, L'"');
    return true;
}

// The enum byte is cast to E as received.
template <class E>
bool ReadServerEnum(TError& pErr, TXDR_Structure& pSrc, unsigned int pIdx, E& pResult)
{
    uint8_t value = 0;
    if (!Korvel::System::XDR_GetItem_Enum(pErr, pSrc, pIdx, value))
        return false;
    pResult = static_cast<E>(value);
    return true;
}

// Builds "{Regular: name, ip, Port: n, Schedule: s, Hello: 'm'}".
UnicodeString ServerText(const wchar_t* pRole, const T_MeterValue_EthernetServer::S_Info& pInfo)
{
    return UnicodeString(L"{") + pRole + L": " + pInfo.Name + L", " + pInfo.IPAddr + L", Port: " +
           Str_ToString_UInt(pInfo.Port) + L", Schedule: " + pInfo.Schedule + L", Hello: '" + pInfo.Message + L"'}";
}

} // namespace

// All eight fields are read into a local S_Info in order. pDst is replaced only when every field
// was read, so a failure keeps its old contents. Items after the eighth are ignored. The outcome
// also marks the whole value, SetBad with the error or SetGood.
bool T_MeterValue_EthernetServer::ParseFromXDR(TError& pErr, TXDR_Base* pSrc, S_Info& pDst)
{
    TXDR_Structure* st = AsStructure(pSrc);
    S_Info info;
    bool ok = false;
    if (st == nullptr)
        pErr.Set_Parse(L"Структура описания сервера: ожидался тип XDR structure", L"");
    else if (st->Items.size() < 8)
        pErr.Set_Parse(L"Структура описания сервера: ожидалось минимум 8 полей", L"");
    else
        ok = ReadServerText(pErr, *st, 0, info.Name) && ReadServerEnum(pErr, *st, 1, info.H_Prot) &&
             ReadServerText(pErr, *st, 2, info.IPAddr) &&
             Korvel::System::XDR_GetItem_UInt16(pErr, *st, 3, info.Port) &&
             ReadServerEnum(pErr, *st, 4, info.T_Prot) &&
             Korvel::System::XDR_GetItem_UInt16(pErr, *st, 5, info.ShiftTime) &&
             ReadServerText(pErr, *st, 6, info.Schedule) && ReadServerText(pErr, *st, 7, info.Message);
    if (!ok) {
        SetBad(pErr);
        return false;
    }
    pDst = std::move(info);
    SetGood();
    return true;
}

// Both servers go back to a default-constructed S_Info.
void T_MeterValue_EthernetServer::VM_Clear()
{
    Regular = S_Info();
    Reserv = S_Info();
}

// A source of another type leaves both servers unchanged.
void T_MeterValue_EthernetServer::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_EthernetServer>(pSrc)) {
        Regular = src->Regular;
        Reserv = src->Reserv;
    }
}

UnicodeString T_MeterValue_EthernetServer::VM_GetFrStr_Value() const
{
    return ServerText(L"Regular", Regular) + L", " + ServerText(L"Reserv", Reserv);
}

// Element 0 is the regular server and element 1 the reserve; later elements are ignored. If the
// regular server fails, the && skips the reserve, which keeps its previous contents.
bool T_MeterValue_EthernetServer::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Объект описания сервера выхода на связь: ожидался тип XDR_Array", L"");
        return false;
    }
    if (arr->Items.size() < 2) {
        pErr.Set_Parse(L"Объект описания сервера выхода на связь: ожидалось минимум 2 элемента в массиве", L"");
        return false;
    }
    return ParseFromXDR(pErr, arr->Items[0].get(), Regular) && ParseFromXDR(pErr, arr->Items[1].get(), Reserv);
}

// ---- TCP-UDP setup

namespace {

// TCP-UDP setup attributes 2 to 6.
T_FieldTable<5> FieldsOf(T_MeterValue_TCPUDPSSetup& pSetup)
{
    return {{{2, &pSetup.Port}, {3, &pSetup.ObisIP}, {4, &pSetup.MSS}, {5, &pSetup.MaxConn}, {6, &pSetup.IATimeOut}}};
}

// IPv4 setup: attribute 5 is not in the table, so a result for it is reported as not supported.
T_FieldTable<8> FieldsOf(T_MeterValue_IP4Settings& pSetup)
{
    return {{{2, &pSetup.PPP_Settings},
             {3, &pSetup.Address},
             {4, &pSetup.MulticastIP},
             {6, &pSetup.SubNetMask},
             {7, &pSetup.GatewayIP},
             {8, &pSetup.DHCP_Use},
             {9, &pSetup.DNS_Primary},
             {10, &pSetup.DNS_Secondary}}};
}

// GPRS settings attributes 2 and 3.
T_FieldTable<2> FieldsOf(T_MeterValue_GPRSSettings& pSetup) { return {{{2, &pSetup.APN}, {3, &pSetup.PIN}}}; }

// Extended GSM settings attributes 2 to 8.
T_FieldTable<7> FieldsOf(T_MeterValue_ExtGSMSettings& pSetup)
{
    return {{{2, &pSetup.APN_Login},
             {3, &pSetup.APN_Password},
             {4, &pSetup.PreferredNet},
             {5, &pSetup.PreferredSIM},
             {6, &pSetup.TimeOutChangeSIM},
             {7, &pSetup.TimeOutCheck},
             {8, &pSetup.TimeOutDISC}}};
}

// GSM diagnostic attributes 2 to 8.
T_FieldTable<7> FieldsOf(T_MeterValue_GSMDiagnostic& pDiag)
{
    return {{{2, &pDiag.Operator},
             {3, &pDiag.Status},
             {4, &pDiag.CSD_Status},
             {5, &pDiag.PDT_Status},
             {6, &pDiag.CellInfo},
             {7, &pDiag.AdjcentCells},
             {8, &pDiag.CaptureTime}}};
}

// Extended GSM diagnostic attributes 2 to 8.
T_FieldTable<7> FieldsOf(T_MeterValue_ExtGSMDiagnostic& pDiag)
{
    return {{{2, &pDiag.NetType},
             {3, &pDiag.ActiveSIM},
             {4, &pDiag.MSISDN},
             {5, &pDiag.ICCID},
             {6, &pDiag.IMSI},
             {7, &pDiag.IMEI},
             {8, &pDiag.WareVer}}};
}

} // namespace

// The object keeps pSrc as it is. Each field gets a copy carrying its own attribute number, e.g.
// MSS gets attribute 4.
void T_MeterValue_TCPUDPSSetup::SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc)
{
    SourceCosemObject = pSrc;
    SetSourceOfFields(FieldsOf(*this), pSrc);
}

void T_MeterValue_TCPUDPSSetup::VM_Clear() { ClearFields(FieldsOf(*this)); }

void T_MeterValue_TCPUDPSSetup::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_TCPUDPSSetup>(pSrc)) {
        Port = src->Port;
        ObisIP = src->ObisIP;
        MSS = src->MSS;
        MaxConn = src->MaxConn;
        IATimeOut = src->IATimeOut;
    }
}

UnicodeString T_MeterValue_TCPUDPSSetup::VM_GetFrStr_Value() const
{
    return L"Port: " + Port.GetFrStr_Value(false) + L", ObisIP: " + ObisIP.GetFrStr_Value(false) + L", MSS: " +
           MSS.GetFrStr_Value(false) + L", MaxConn: " + MaxConn.GetFrStr_Value(false) + L", IATimeOut: " +
           IATimeOut.GetFrStr_Value(false);
}

// SetGood runs on every path, including an unrouted attribute and a failed field parse; the
// field's result is still what is returned.
bool T_MeterValue_TCPUDPSSetup::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_NotSupported(L"Атрибут не поддерживается", L"");
    SetGood();
    return result;
}

// ---- IPv4 setup

void T_MeterValue_IP4Settings::SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc)
{
    // Same scheme as the TCP-UDP setup, with the IPv4 table.
    SourceCosemObject = pSrc;
    SetSourceOfFields(FieldsOf(*this), pSrc);
}

void T_MeterValue_IP4Settings::VM_Clear() { ClearFields(FieldsOf(*this)); }

void T_MeterValue_IP4Settings::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_IP4Settings>(pSrc)) {
        PPP_Settings = src->PPP_Settings;
        Address = src->Address;
        MulticastIP = src->MulticastIP;
        SubNetMask = src->SubNetMask;
        GatewayIP = src->GatewayIP;
        DHCP_Use = src->DHCP_Use;
        DNS_Primary = src->DNS_Primary;
        DNS_Secondary = src->DNS_Secondary;
    }
}

UnicodeString T_MeterValue_IP4Settings::VM_GetFrStr_Value() const
{
    return FieldsText({{L"PPP_Settings = ", &PPP_Settings},
                       {L", Address = ", &Address},
                       {L", MulticastIP = ", &MulticastIP},
                       {L", SubNetMask = ", &SubNetMask},
                       {L", GatewayIP = ", &GatewayIP},
                       {L", DHCP_Use = ", &DHCP_Use},
                       {L", DNS_Primary = ", &DNS_Primary},
                       {L", DNS_Secondary = ", &DNS_Secondary}});
}

// An unrouted attribute is reported as not supported, with class 42 and the attribute number.
bool T_MeterValue_IP4Settings::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_NotSupported(NotSupportedAttrText(L"42", pResult.AttrMetNo), L"");
    return result;
}

// ---- IPv6 setup

T_MeterValue_IP6Settings::T_MeterValue_IP6Settings() : T_MeterValueBase(C_MVT_IP6Settings) { RegisterMembers(); }

// Fld is filled by RegisterMembers here, as in the default constructor, so its pointers refer to
// this object's members and not to those of pSrc.
T_MeterValue_IP6Settings::T_MeterValue_IP6Settings(const T_MeterValue_IP6Settings& pSrc)
    : T_MeterValueBase(pSrc),
      DL_Reference(pSrc.DL_Reference),
      AddrCfgMode(pSrc.AddrCfgMode),
      UnicastAddr(pSrc.UnicastAddr),
      MulticastAddr(pSrc.MulticastAddr),
      GatesAddr(pSrc.GatesAddr),
      DNS_Primary(pSrc.DNS_Primary),
      DNS_Secondary(pSrc.DNS_Secondary),
      TrafficClass(pSrc.TrafficClass),
      NDP_Setup(pSrc.NDP_Setup)
{
    RegisterMembers();
}

// The order is the attribute order: position i stands for attribute C_FirstAttr + i, e.g.
// DL_Reference is C_FirstAttr and NDP_Setup is C_FirstAttr + 8. SetSourceCosemObject and
// VM_ParseFromResult both rely on this.
void T_MeterValue_IP6Settings::RegisterMembers()
{
    Fld.Add(&DL_Reference);
    Fld.Add(&AddrCfgMode);
    Fld.Add(&UnicastAddr);
    Fld.Add(&MulticastAddr);
    Fld.Add(&GatesAddr);
    Fld.Add(&DNS_Primary);
    Fld.Add(&DNS_Secondary);
    Fld.Add(&TrafficClass);
    Fld.Add(&NDP_Setup);
}

// Each member's descriptor gets the attribute number taken from its position in Fld.
void T_MeterValue_IP6Settings::SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc)
{
    SourceCosemObject = pSrc;
    for (std::size_t i = 0; i < Fld.size(); ++i) {
        Fld[i]->SourceCosemObject = pSrc;
        Fld[i]->SourceCosemObject.AttrMetNo = static_cast<uint8_t>(C_FirstAttr + i);
    }
}

// The object's own mode is set first, then the same mode for every registered member; the RO and
// NP variants below follow the same order.
void T_MeterValue_IP6Settings::SetAccessMode_RW()
{
    T_MeterValueBase::SetAccessMode_RW();
    for (T_MeterValueBase* field : Fld)
        field->SetAccessMode_RW();
}

void T_MeterValue_IP6Settings::SetAccessMode_RO()
{
    T_MeterValueBase::SetAccessMode_RO();
    for (T_MeterValueBase* field : Fld)
        field->SetAccessMode_RO();
}

void T_MeterValue_IP6Settings::SetAccessMode_NP()
{
    T_MeterValueBase::SetAccessMode_NP();
    for (T_MeterValueBase* field : Fld)
        field->SetAccessMode_NP();
}

void T_MeterValue_IP6Settings::VM_Clear()
{
    for (T_MeterValueBase* field : Fld)
        field->Clear();
}

// Only the members are copied; Fld is left alone, so it keeps pointing at this object's members.
void T_MeterValue_IP6Settings::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_IP6Settings>(pSrc)) {
        DL_Reference = src->DL_Reference;
        AddrCfgMode = src->AddrCfgMode;
        UnicastAddr = src->UnicastAddr;
        MulticastAddr = src->MulticastAddr;
        GatesAddr = src->GatesAddr;
        DNS_Primary = src->DNS_Primary;
        DNS_Secondary = src->DNS_Secondary;
        TrafficClass = src->TrafficClass;
        NDP_Setup = src->NDP_Setup;
    }
}

// Only the unicast and multicast addresses are shown.
UnicodeString T_MeterValue_IP6Settings::VM_GetFrStr_Value() const
{
    return UnicastAddr.GetFrStr_Value(false) + L", " + MulticastAddr.GetFrStr_Value(false);
}

// Converts the attribute number to a position in Fld, e.g. C_FirstAttr + 2 gives UnicastAddr. A
// number outside the registered range is reported as a coding error.
bool T_MeterValue_IP6Settings::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    const int idx = pResult.AttrMetNo - C_FirstAttr;
    if (idx < 0 || static_cast<std::size_t>(idx) >= Fld.size()) {
        pErr.Set_CoderFool(L"Неправильный номер атрибута", L"T_MeterValue_IP6Settings::VM_ParseFromResult");
        return false;
    }
    return Fld[static_cast<std::size_t>(idx)]->ParseFromResult(pErr, pResult);
}

// ============================================================ GSM settings and diagnostics

void T_MeterValue_GPRSSettings::VM_Clear() { ClearFields(FieldsOf(*this)); }

// A source of another type leaves both fields unchanged.
void T_MeterValue_GPRSSettings::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_GPRSSettings>(pSrc)) {
        APN = src->APN;
        PIN = src->PIN;
    }
}

UnicodeString T_MeterValue_GPRSSettings::VM_GetFrStr_Value() const
{
    return L"APN: " + APN.GetFrStr_Value(false) + L", " + PIN.GetFrStr_Value(false);
}

// Here an unrouted attribute is reported as invalid data, not as not supported; the same holds for
// the extended GSM settings.
bool T_MeterValue_GPRSSettings::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_InvalidData(L"Неподдерживаемый атрибут класса 45", L"");
    return result;
}

void T_MeterValue_ExtGSMSettings::VM_Clear() { ClearFields(FieldsOf(*this)); }

void T_MeterValue_ExtGSMSettings::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_ExtGSMSettings>(pSrc)) {
        APN_Login = src->APN_Login;
        APN_Password = src->APN_Password;
        PreferredNet = src->PreferredNet;
        PreferredSIM = src->PreferredSIM;
        TimeOutChangeSIM = src->TimeOutChangeSIM;
        TimeOutCheck = src->TimeOutCheck;
        TimeOutDISC = src->TimeOutDISC;
    }
}

UnicodeString T_MeterValue_ExtGSMSettings::VM_GetFrStr_Value() const
{
    return FieldsText({{L"APN_Login = ", &APN_Login},
                       {L", APN_Password = ", &APN_Password},
                       {L", PreferredNet = ", &PreferredNet},
                       {L", PreferredSIM = ", &PreferredSIM},
                       {L", TimeOutChangeSIM = ", &TimeOutChangeSIM},
                       {L", TimeOutCheck = ", &TimeOutCheck},
                       {L", TimeOutDISC = ", &TimeOutDISC}});
}

bool T_MeterValue_ExtGSMSettings::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_InvalidData(L"Неподдерживаемый атрибут класса 45", L"");
    return result;
}

// ---- cell information

bool T_MeterValue_GSM_CellInfo::ParseFromXDRStruct(TError& pErr, TXDR_Structure& pSrc)
{
    using namespace Korvel::System;
    // Items 0 to 3 are read in order: cell ID, location ID, signal quality, then Ber. The chain
    // stops at the first failure and leaves the earlier fields set.
    bool ok = XDR_GetItem_UInt32(pErr, pSrc, 0, CellID) && XDR_GetItem_UInt16(pErr, pSrc, 1, LocationID) &&
              XDR_GetItem_UInt8(pErr, pSrc, 2, SignalQuality) && XDR_GetItem_UInt8(pErr, pSrc, 3, Ber);
    // Older modules send only the first four items.
    if (ok && pSrc.Items.size() > 4)
        ok = XDR_GetItem_UInt16(pErr, pSrc, 4, Mcc) && XDR_GetItem_UInt16(pErr, pSrc, 5, Mnc) &&
             XDR_GetItem_UInt32(pErr, pSrc, 6, ChanelNum);
    // Set_Parse is called with the generic cell_info message after whatever the item reader put
    // into pErr.
    if (!ok)
        pErr.Set_Parse(L"Ошибка парсинга структуры cell_info", L"");
    return ok;
}

// Every field goes back to 0, including the three that only newer modules send.
void T_MeterValue_GSM_CellInfo::VM_Clear()
{
    CellID = 0;
    LocationID = 0;
    SignalQuality = 0;
    Ber = 0;
    Mcc = 0;
    Mnc = 0;
    ChanelNum = 0;
}

void T_MeterValue_GSM_CellInfo::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_GSM_CellInfo>(pSrc)) {
        CellID = src->CellID;
        LocationID = src->LocationID;
        SignalQuality = src->SignalQuality;
        Ber = src->Ber;
        Mcc = src->Mcc;
        Mnc = src->Mnc;
        ChanelNum = src->ChanelNum;
    }
}

UnicodeString T_MeterValue_GSM_CellInfo::VM_GetFrStr_Value() const
{
    return L"{CellID = " + Str_ToString_UInt(CellID) + L", LocationID = " + Str_ToString_UInt(LocationID) +
           L", SignalQuality = " + Str_ToString_UInt(SignalQuality) + L", Ber = " + Str_ToString_UInt(Ber) +
           L", Mcc = " + Str_ToString_UInt(Mcc) + L", ChanelNum = " + Str_ToString_UInt(ChanelNum) + L"}";
}

// The result must be a structure; its items are read by ParseFromXDRStruct.
bool T_MeterValue_GSM_CellInfo::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Structure* st = pResult.Data.Structure();
    if (st == nullptr) {
        pErr.Set_Parse(L"Парсинг поля cell_info: ожидался тип XDR 'structure'", L"");
        return false;
    }
    return ParseFromXDRStruct(pErr, *st);
}

// ---- adjacent cells

bool T_MeterValue_GSM_AdjacentCells::ParseFromXDRArray(TError& pErr, TXDR_Array& pSrc)
{
    // Appends to Items without clearing it. Each element must be a structure {uint32 CellID, uint8
    // SignalQuality}, and the first bad element stops the loop with the cells read so far kept.
    for (const auto& item : pSrc.Items) {
        TXDR_Structure* st = AsStructure(item.get());
        if (st == nullptr) {
            pErr.Set_Parse(L"Поле adjacent_cells. Элемент массива ожидалась структура", L"");
            return false;
        }
        S_Item cell;
        if (!Korvel::System::XDR_GetItem_UInt32(pErr, *st, 0, cell.CellID) ||
            !Korvel::System::XDR_GetItem_UInt8(pErr, *st, 1, cell.SignalQuality)) {
            pErr.Set_Parse(L"Ошибка парсинга элемента массива поля adjacent_cells", L"");
            return false;
        }
        Items.push_back(cell);
    }
    return true;
}

void T_MeterValue_GSM_AdjacentCells::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_GSM_AdjacentCells>(pSrc))
        Items = src->Items;
}

UnicodeString T_MeterValue_GSM_AdjacentCells::VM_GetFrStr_Value() const
{
    UnicodeString text = L"{";
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i != 0)
            text += L",";
        text += L"{CellID = " + Str_ToString_UInt(Items[i].CellID) + L", SignalQuality = " +
                Str_ToString_UInt(Items[i].SignalQuality) + L"}";
    }
    return text + L"}";
}

// Items is emptied only after the array check, so a result of the wrong type keeps the old list.
bool T_MeterValue_GSM_AdjacentCells::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    TXDR_Array* arr = pResult.Data.Array();
    if (arr == nullptr) {
        pErr.Set_Parse(L"Поле adjacent_cells: ожидался тип XDR 'array'", L"");
        return false;
    }
    // A new read replaces the list: appending would repeat the cells on every read.
    Items.clear();
    return ParseFromXDRArray(pErr, *arr);
}

// ---- GSM diagnostic

T_MeterValue_GSMDiagnostic::T_MeterValue_GSMDiagnostic() : T_MeterValueBase(C_MVT_GSMDiagnostic)
{
    // Each status dictionary gets an entry for every value from 0 through the last named
    // enumerator.
    FillDict<E_GSM_Diagnostic_Status>(Status, C_GSMDS_RegRoaming, GetName_E_GSM_Diagnostic_Status);
    FillDict<E_GSM_Diagnostic_CSD_Status>(CSD_Status, C_GSMDS_CSD_Active, GetName_E_GSM_Diagnostic_CSD_Status);
    FillDict<E_GSM_Diagnostic_PDT_Status>(PDT_Status, C_GSMDS_PDT_CDMA, GetName_E_GSM_Diagnostic_PDT_Status);
}

void T_MeterValue_GSMDiagnostic::VM_Clear() { ClearFields(FieldsOf(*this)); }

void T_MeterValue_GSMDiagnostic::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_GSMDiagnostic>(pSrc)) {
        Operator = src->Operator;
        Status = src->Status;
        CSD_Status = src->CSD_Status;
        PDT_Status = src->PDT_Status;
        CellInfo = src->CellInfo;
        AdjcentCells = src->AdjcentCells;
        CaptureTime = src->CaptureTime;
    }
}

UnicodeString T_MeterValue_GSMDiagnostic::VM_GetFrStr_Value() const
{
    return FieldsText({{L"Operator=", &Operator},
                       {L", Status=", &Status},
                       {L", CSD_Status=", &CSD_Status},
                       {L", PDT_Status=", &PDT_Status},
                       {L", CellInfo=", &CellInfo},
                       {L", AdjcentCells=", &AdjcentCells},
                       {L", CaptureTime=", &CaptureTime}});
}

// An unrouted attribute is reported as not supported, with class 47 and the attribute number.
bool T_MeterValue_GSMDiagnostic::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_NotSupported(NotSupportedAttrText(L"47", pResult.AttrMetNo), L"");
    return result;
}

// ---- extended GSM diagnostic

T_MeterValue_ExtGSMDiagnostic::T_MeterValue_ExtGSMDiagnostic() : T_MeterValueBase(C_MVT_ExtGSMDiagnostic)
{
    // The network-type dictionary covers 0 through C_GSMNWT_NBIOT.
    FillDict<E_GSM_NetworkType>(NetType, C_GSMNWT_NBIOT, GetName_E_GSM_NetworkType);
}

void T_MeterValue_ExtGSMDiagnostic::VM_Clear() { ClearFields(FieldsOf(*this)); }

void T_MeterValue_ExtGSMDiagnostic::VM_Assign(const T_MeterValueBase& pSrc)
{
    if (const auto* src = SourceAs<T_MeterValue_ExtGSMDiagnostic>(pSrc)) {
        NetType = src->NetType;
        ActiveSIM = src->ActiveSIM;
        MSISDN = src->MSISDN;
        ICCID = src->ICCID;
        IMSI = src->IMSI;
        IMEI = src->IMEI;
        WareVer = src->WareVer;
    }
}

UnicodeString T_MeterValue_ExtGSMDiagnostic::VM_GetFrStr_Value() const
{
    return FieldsText({{L"NetType = ", &NetType},
                       {L", ActiveSIM = ", &ActiveSIM},
                       {L", MSISDN = ", &MSISDN},
                       {L", ICCID = ", &ICCID},
                       {L", IMSI = ", &IMSI},
                       {L", IMEI = ", &IMEI},
                       {L", WareVer = ", &WareVer}});
}

// An unrouted attribute is reported as not supported, with the class text "5241" and the attribute
// number.
bool T_MeterValue_ExtGSMDiagnostic::VM_ParseFromResult(TError& pErr, T_DLMS_DataResult& pResult)
{
    bool routed = false;
    const bool result = RouteToField(pErr, pResult, FieldsOf(*this), routed);
    if (!routed)
        pErr.Set_NotSupported(NotSupportedAttrText(L"5241", pResult.AttrMetNo), L"");
    return result;
}

} // namespace Korvel::Elmeter

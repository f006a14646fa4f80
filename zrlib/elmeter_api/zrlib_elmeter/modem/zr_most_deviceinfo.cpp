/*
 * Turns the modem's server-command answers into the fields of ZR4_MOST_DeviceInfo, and builds
 * write-request data from the New values. Each Read_ method takes one answer's Data or ModelInfo
 * and checks its length against the bytes actually present. It then either fills its record or
 * returns false with pErr set; most readers clear their record first, so a short answer leaves
 * defaults behind. Setting bytes all go through one member-pointer table, so the readers,
 * Byte/GetByte and Write_Settings share a single wire order. Server records go in through
 * TS_HostSettings::Parse and out through Encode, and the GetFrStr_ methods turn stored values into
 * display text.
 */
#include "modem/zr_most_deviceinfo.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zr_smartbuffer.h"

namespace Korvel::Elmeter {

using Korvel::System::AnsiString;
using Korvel::System::Str_ConvertToString;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::UnicodeString;

namespace {

using TS_Settings = ZR4_MOST_DeviceInfo::TS_Settings;

// The eleven setting bytes in wire order.
uint8_t TS_Settings::* const C_SettingBytes[TS_Settings::Size_ed4] = {
    &TS_Settings::MainPeriod_Coded,
    &TS_Settings::ConnectionWaitTime_1sec,
    &TS_Settings::LimitForConnect_and_ReConnect,
    &TS_Settings::ConnectionHoldTime_1sec,
    &TS_Settings::Reserved_A,
    &TS_Settings::TransparentDataNoAnswerTimeOut_250mS,
    &TS_Settings::BaseHostNoConnectionTime_1hour,
    &TS_Settings::SessionDurationLimit_1min,
    &TS_Settings::ConnectionHoldTime_Add_Coded,
    &TS_Settings::TransparentDataAnswerDetectTimeOut_250mS,
    &TS_Settings::InComingConnectionHoldTime_5sec,
};

const wchar_t* const C_NoAddrText = L"<н/о>";
const wchar_t* const C_SettingsShortText = L"Нехватает данных для парсинга структуры TS_Settings";

// Fixed address lengths in bytes; Parse uses them to pick the bytes of each address kind, and the
// GetFrStr_IP methods use them to tell a valid RawAddr from a missing one.
constexpr std::size_t C_IP4Bytes = 4;
constexpr std::size_t C_IP6Bytes = 16;
// The three sets of a settings model are a third each once there are at least three of the shortest.
constexpr std::size_t C_SettingsModelSets = 3;

// One set of L bytes from pData at pPos: the first eight always, the later ones when L holds them; bytes the
// set does not deliver keep their values.
void TakeSettings(const TByteVector& pData, std::size_t pPos, std::size_t pLength, TS_Settings& pSet)
{
    // CurSize records the length the modem delivered, even when it exceeds 11, while only the
    // first eleven bytes are stored. The caller must make sure pPos + min(pLength, 11) lies within
    // pData; both readers check that before calling.
    pSet.CurSize = static_cast<int>(pLength);
    const std::size_t count = std::min<std::size_t>(pLength, TS_Settings::Size_ed4);
    for (std::size_t i = 0; i < count; ++i)
        pSet.*C_SettingBytes[i] = pData[pPos + i];
}

bool IsHexOrColon(char pSymb)
{
    return pSymb == ':' || Korvel::System::Str_SymbolIsHexDigit(pSymb);
}

// Eight groups of one to four hex digits joined by ':', nothing else.
bool StrictIP6ToBytes(const AnsiString& pText, TByteVector& pBytes)
{
    // The character filter runs before the library parse, so a '.', '%' or space anywhere rejects
    // the text whatever the parser would do with it.
    if (!std::all_of(pText.begin(), pText.end(), IsHexOrColon))
        return false;
    Korvel::System::TSmartBuffer bytes;
    // The byte-count check requires exactly sixteen bytes from the conversion; any other count is
    // treated as a bad address.
    if (!bytes.Put_IP6StringAsBytes(Str_ConvertToString(pText)) || bytes.size() != C_IP6Bytes)
        return false;
    pBytes.assign(bytes.begin(), bytes.end());
    return true;
}

bool IsNameChar(uint8_t pByte)
{
    using T = ZR4_MOST_DeviceInfo::TS_HostSettings;
    // Bytes 0x21..0x7F: a space, a control byte or a byte above 0x7F ends a name in Parse and is
    // refused in Encode.
    return pByte >= T::C_NameFirstChar && pByte <= T::C_NameLastChar;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Records

void ZR4_MOST_DeviceInfo::TS_InitSession::Clear()
{
    // Resetting from a default-constructed value covers every field, including ones added later,
    // and SerialNum is restored afterwards. A new session therefore keeps the number read from the
    // serial-number object.
    const uint32_t serialNum = SerialNum;
    *this = TS_InitSession();
    SerialNum = serialNum;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_InitSession::GetFrStr_NetType() const
{
    // Informer holds C_Informer_None only until Read_InitSession copies the modem's value in, so
    // empty text means no session start has been seen.
    if (Informer == C_Informer_None)
        return UnicodeString();
    return (Informer & ZRC_MOST_Informer_GSMTehnology) != 0 ? L"GSM" : L"NBIoT";
}

uint8_t* ZR4_MOST_DeviceInfo::TS_Settings::Byte(int pIdx)
{
    // pIdx must be 0..10: the table has no bounds check, so any other index reads past it.
    return &(this->*C_SettingBytes[pIdx]);
}

uint8_t ZR4_MOST_DeviceInfo::TS_Settings::GetByte(int pIdx) const
{
    return this->*C_SettingBytes[pIdx];
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostModel::GetFrStr_Short() const
{
    // Each header or address bit adds either its letter or a '-' at a fixed place, so the text
    // always has the same shape and differs only in which flags are set.
    const auto flag = [](bool pSet, const wchar_t* pYes, const wchar_t* pNo) { return pSet ? pYes : pNo; };
    UnicodeString text;
    text += flag((Header & ZRC_MOST_MHB_HasDescField) != 0, L"D+", L"D-");
    text += flag((Header & ZRC_MOST_MHB_HasCmdType_ReadData) != 0, L"R", L"-");
    text += flag((Header & ZRC_MOST_MHB_HasCmdType_WriteData) != 0, L"W", L"-");
    text += flag((Header & ZRC_MOST_MHB_HasNotifyMsg) != 0, L"E ", L"- ");
    text += flag((AddrFlags & ZRC_MOST_OHSL_IPv4_Addr) != 0, L"IP4+ ", L"IP4- ");
    text += flag((AddrFlags & ZRC_MOST_OHSL_IPv6_Addr) != 0, L"IP6+ ", L"IP6- ");
    text += flag((AddrFlags & ZRC_MOST_OHSL_Ext_Flg) != 0, L"IPExt+ ", L"IPExt- ");
    return text + L"MaxDNSLength=" + Str_ToString_UInt(MaxLenDNS);
}

// ---- server record ----

void ZR4_MOST_DeviceInfo::TS_HostSettings::Clear()
{
    // NewVal_Disabled and IsEditRec are left alone, so a record re-read from the modem keeps the
    // user's pending action.
    Port = 0;
    Selector = 0;
    Attrs = 0;
    RawAddr.clear();
    Addr.clear();
}

bool ZR4_MOST_DeviceInfo::TS_HostSettings::Parse(TError& pErr, const TByteVector& pData)
{
    // Fewer than two bytes means no port, and the record stays cleared (port 0, not in use) with
    // success returned.
    Clear();
    if (pData.size() < 2)
        return true;
    // The record is built in a copy and assigned to *this only on success, so a failed parse
    // leaves *this exactly as Clear made it.
    TS_HostSettings rec(*this);
    // Big-endian port: bytes 1F 90 give 8080.
    rec.Port = static_cast<uint16_t>((pData[0] << 8) | pData[1]);
    if (pData.size() == 2) {
        *this = std::move(rec);
        return true;
    }
    const uint8_t selector = pData[2];
    std::size_t attrIdx = 0;
    if (selector == C_Selector_IP4 || selector == C_Selector_IP6) {
        const std::size_t count = selector == C_Selector_IP4 ? C_IP4Bytes : C_IP6Bytes;
        // The answer must extend past the address bytes; for IPv4 that means at least eight bytes
        // in all.
        if (pData.size() <= 2 + count) {
            pErr.Set_NoData(selector == C_Selector_IP4 ? L"Не зватает данных для парсинга адреса IPV4"
                                                       : L"Не зватает данных для парсинга адреса IPV6",
                            UnicodeString());
            return false;
        }
        rec.Selector = selector;
        // The address starts after the two port bytes and the selector, at offset 3.
        rec.RawAddr.assign(pData.begin() + 3, pData.begin() + 3 + static_cast<std::ptrdiff_t>(count));
        UnicodeString text;
        if (selector == C_Selector_IP4)
            Korvel::System::Str_BytesToIP4(rec.RawAddr.data(), text);
        else
            Korvel::System::Str_BytesToIP6(rec.RawAddr.data(), text);
        rec.Addr = Korvel::System::Str_ConvertToASCIIStr(text);
        attrIdx = 3 + count;
    } else if (selector >= C_Selector_Name) {
        // A name: its first character stands in the selector's place.
        std::size_t end = 2;
        // The name ends at the first byte outside 0x21..0x7F or at the end of the data, and the
        // byte that stops it is then checked as an attribute byte.
        while (end < pData.size() && IsNameChar(pData[end]))
            ++end;
        rec.Selector = C_Selector_Name;
        // The name is taken from offset 2, so the selector byte itself becomes its first
        // character.
        rec.Addr.assign(pData.begin() + 2, pData.begin() + static_cast<std::ptrdiff_t>(end));
        rec.RawAddr.assign(rec.Addr.begin(), rec.Addr.end());
        // The trailing zero matches the terminator byte that a name carries on the wire.
        rec.RawAddr.push_back(0);
        attrIdx = end;
    } else {
        // No address and no attributes.
        rec.Selector = selector;
        *this = std::move(rec);
        return true;
    }
    // Attributes carry the top bit and leave bits 3..6 clear; any other byte there is not an attribute byte.
    if (attrIdx < pData.size() && (pData[attrIdx] & 0x80) != 0 && (pData[attrIdx] & 0x78) == 0)
        rec.Attrs = pData[attrIdx];
    *this = std::move(rec);
    return true;
}

bool ZR4_MOST_DeviceInfo::TS_HostSettings::Encode(TError& pErr, TByteVector& pData, uint8_t& pPageNum) const
{
    // A disabled or portless record is written as empty data; the page number still follows the
    // attribute flag, so the modem is told which page to clear.
    if (NewVal_Disabled || Port == 0) {
        pData.clear();
        pPageNum = IsAttrsPresent() ? 1 : 0;
        return true;
    }
    // Port goes out big-endian, the reverse of Parse.
    TByteVector data = {static_cast<uint8_t>(Port >> 8), static_cast<uint8_t>(Port & 0xFF)};
    if (Selector == C_Selector_IP4 || Selector == C_Selector_IP6) {
        // Sized for IPv4 so that Str_IP4ToBytes has four bytes to write into; the IPv6 path
        // replaces the contents through assign.
        TByteVector addr(C_IP4Bytes);
        const bool ok = Selector == C_Selector_IP4 ? Korvel::System::Str_IP4ToBytes(Addr, addr.data())
                                                   : StrictIP6ToBytes(Addr, addr);
        if (!ok) {
            pErr.Set_InvalidData((Selector == C_Selector_IP4 ? L"Неправильный адрес IPv4 сервера: "
                                                             : L"Неправильный адрес IPv6 сервера: ") +
                                     Str_ConvertToString(Addr),
                                 UnicodeString());
            return false;
        }
        data.push_back(Selector);
        data.insert(data.end(), addr.begin(), addr.end());
        // An IP record carries the attribute byte only when it is present, whereas a name record
        // below always ends with one byte.
        if (IsAttrsPresent())
            data.push_back(Attrs);
    } else {
        // The length check comes before the character check, so an over-long name is reported by
        // length even if it also holds a bad character.
        if (Addr.size() > C_MaxNameLength) {
            pErr.Set_InvalidData(L"Имя сервера длиннее " + Str_ToString_UInt(C_MaxNameLength) + L" символов",
                                 Str_ConvertToString(Addr));
            return false;
        }
        const auto bad =
            std::find_if(Addr.begin(), Addr.end(), [](char c) { return !IsNameChar(static_cast<uint8_t>(c)); });
        if (bad != Addr.end()) {
            pErr.Set_InvalidData(L"Недопустимый символ в имени сервера (код " +
                                     Str_ToString_UInt(static_cast<uint8_t>(*bad)) + L")",
                                 L"допустимы символы с кодами 33..127 без пробелов");
            return false;
        }
        data.insert(data.end(), Addr.begin(), Addr.end());
        // A name is followed by either its attribute byte or a zero byte, so a reader stops at
        // that byte either way.
        data.push_back(IsAttrsPresent() ? Attrs : 0);
    }
    pData = std::move(data);
    pPageNum = IsAttrsPresent() ? 1 : 0;
    return true;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_IP4() const
{
    // An edited record shows the text the user typed, since RawAddr is only filled by Parse.
    if (IsEditRec)
        return Str_ConvertToString(Addr);
    if (RawAddr.size() != C_IP4Bytes)
        return C_NoAddrText;
    UnicodeString text;
    Korvel::System::Str_BytesToIP4(RawAddr.data(), text);
    return text;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_IP6() const
{
    if (IsEditRec)
        return Str_ConvertToString(Addr);
    if (RawAddr.size() != C_IP6Bytes)
        return C_NoAddrText;
    UnicodeString text;
    Korvel::System::Str_BytesToIP6(RawAddr.data(), text);
    return text;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_Attrs() const
{
    if (!IsAttrsPresent())
        return L"<нет>";
    UnicodeString text;
    // The text lists RawTransferReady if its bit is set, followed by exactly one DNS mode,
    // comma-separated by Str_SmartAddComma.
    if ((Attrs & ZRC_MOST_OHSA_RawTransferReady) != 0)
        text = L"RawTransferReady";
    switch (Attrs & ZRC_MOST_OHSA_DNSmask) {
    case ZRC_MOST_OHSA_DNS_forIPv4v6_v4Prio: Korvel::System::Str_SmartAddComma(text, L"DNSIP4Prio"); break;
    case ZRC_MOST_OHSA_DNS_forIPv4v6_v6Prio: Korvel::System::Str_SmartAddComma(text, L"DNSIP6Prio"); break;
    case ZRC_MOST_OHSA_DNS_forIPv4only: Korvel::System::Str_SmartAddComma(text, L"DNSIP4ONLY"); break;
    // The default branch is reached only by mask value 6, the IPv6-only mode, because the mask
    // allows just four values.
    default: Korvel::System::Str_SmartAddComma(text, L"DNSIP6ONLY"); break;
    }
    return text;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_AddrFull() const
{
    if (Port == 0)
        return L"<Сервер не используется>";
    const UnicodeString port = Str_ToString_UInt(Port);
    if (Selector == C_Selector_IP4)
        return GetFrStr_IP4() + L":" + port;
    if (Selector == C_Selector_IP6)
        return L"[" + GetFrStr_IP6() + L"]:" + port;
    if (Selector >= C_Selector_Name)
        return Str_ConvertToString(Addr);
    // A port without an address.
    return L":" + port;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_Short() const
{
    if (Port == 0)
        return L"<Пусто>";
    // The attribute text follows the address directly, with no separator between them.
    return IsAttrsPresent() ? GetFrStr_AddrFull() + GetFrStr_Attrs() : GetFrStr_AddrFull();
}

UnicodeString ZR4_MOST_DeviceInfo::TS_HostSettings::GetFrStr_AttrFull() const
{
    return Port == 0 ? UnicodeString() : GetFrStr_Attrs();
}

// ---- status and preference ----

UnicodeString ZR4_MOST_DeviceInfo::TS_Status::GetFrStr_SignalLevel() const
{
    static const struct {
        uint8_t UpTo;
        const wchar_t* Word;
    } C_Levels[] = {
        {2, L" (минимальный)"}, {10, L" (очень плохой)"}, {15, L" (слабый)"},
        {20, L" (нормальный)"}, {25, L" (хороший)"},     {30, L" (отличный)"},
    };
    const UnicodeString number = Str_ToString_UInt(RSS);
    // The first threshold not below RSS wins: RSS 12 passes 2 and 10 and stops at 15, giving "12
    // (слабый)". Anything above 30 falls through to the last text.
    for (const auto& level : C_Levels) {
        if (RSS <= level.UpTo)
            return number + level.Word;
    }
    return number + L" (максимальный)";
}

UnicodeString ZR4_MOST_DeviceInfo::TS_Status::GetFrStr_NetworkType() const
{
    return (StateFlgs & ZRC_MOST_STATUS_is_GSM_Technology) != 0 ? L"GSM " : L"NBIoT";
}

UnicodeString ZR4_MOST_DeviceInfo::TS_Status::GetFrStr_Flags() const
{
    static const struct {
        uint8_t Bit;
        const wchar_t* Word;
    } C_Bits[] = {
        {ZRC_MOST_STATUS_DirectConnect_to_BaseHost, L"DirConBase "},
        {ZRC_MOST_STATUS_is_InterfaceNoAccsess, L"NoIntAccess "},
        {ZRC_MOST_STATUS_is_ConnectViaTCPServer, L"ViaServer "},
        {ZRC_MOST_STATUS_is_GSM_Technology, L"GSM "},
        {ZRC_MOST_STATUS_is_UserHostWarn, L"WARN "},
    };
    UnicodeString text;
    for (const auto& bit : C_Bits) {
        if ((StateFlgs & bit.Bit) != 0)
            text += bit.Word;
    }
    // Then the state of the user servers that bits 0 and 4 make together; a good state adds nothing.
    switch (StateFlgs & ZRC_MOST_STATUS_Base_wUserWarn) {
    case ZRC_MOST_STATUS_UserHostNoFirst: text += L"NoFirstUserHost "; break;
    case ZRC_MOST_STATUS_Base_wUserWarn: text += L"NoUserHost "; break;
    case ZRC_MOST_STATUS_is_BaseHostDirect: text += L"BaseDirect "; break;
    default: break;
    }
    return text;
}

UnicodeString ZR4_MOST_DeviceInfo::TS_PreferSet::GetFrStr_PreferSet() const
{
    static const wchar_t* const C_Names[] = {L"Не задано", L"Равнозначный", L"GSM", L"NBIoT"};
    // PreferSet() masks to 0..3, so the index always falls within the four names.
    return C_Names[PreferSet()];
}

// ---------------------------------------------------------------------------------------------------------
// The device

void ZR4_MOST_DeviceInfo::AddObject(ZRE_MOST_ObjectNames pName, uint8_t pNumber, uint8_t pMaxIndex)
{
    // A later pair with the same name replaces that name's number and maximum index, while the
    // number-to-name map gains another entry.
    ObjectsNumOnNames[pName] = pNumber;
    ObjectsNameOnNums[pNumber] = pName;
    ObjectsMaxIdx[pName] = pMaxIndex;
}

ZRE_MOST_ObjectNames ZR4_MOST_DeviceInfo::GetObjNameOnObjNum(uint8_t pNumber) const
{
    const auto found = ObjectsNameOnNums.find(pNumber);
    return found == ObjectsNameOnNums.end() ? ZRC_MOST_ModemObj_NotFound : found->second;
}

int ZR4_MOST_DeviceInfo::GetObjNumOnObjName(ZRE_MOST_ObjectNames pName) const
{
    const auto found = ObjectsNumOnNames.find(pName);
    // The result is int so that -1 stays distinct from object numbers 0..255.
    return found == ObjectsNumOnNames.end() ? -1 : found->second;
}

void ZR4_MOST_DeviceInfo::Clear_All()
{
    // InitSession.Clear keeps SerialNum and ServerSet.Clear keeps NewPort, so neither
    // survives-only value is lost here. BaseHost records, Status, PreferSet and Ident are not
    // touched; their readers clear or overwrite them.
    InitSession.Clear();
    Clear_Objects();
    Clear_Constants();
    for (TS_Settings* set : {&Settings_Cur, &Settings_Min, &Settings_Def, &Settings_Max, &Settings_New})
        set->Clear();
    UserHostSettings.clear();
    UserHostModel.clear();
    NewUserHostSettings.clear();
    ServerSet.Clear();
}

void ZR4_MOST_DeviceInfo::Clear_Objects()
{
    ObjectsNumOnNames.clear();
    ObjectsNameOnNums.clear();
    ObjectsMaxIdx.clear();
}

std::shared_ptr<ZR4_MOST_DeviceInfo::TS_HostSettings> ZR4_MOST_DeviceInfo::GetNewHostPtr(int pIdx) const
{
    const auto found = NewUserHostSettings.find(pIdx);
    return found == NewUserHostSettings.end() ? nullptr : found->second;
}

// ---- readers ----

void ZR4_MOST_DeviceInfo::Read_InitSession(const ZR4_MOST_PDUVariant::TS_InitSession& pInit)
{
    InitSession.Clear();
    InitSession.Version = pInit.Version;
    InitSession.Sign.assign(pInit.Sign.begin(), pInit.Sign.end());
    InitSession.FWName.assign(pInit.FWName.begin(), pInit.FWName.end());
    InitSession.TargetID = pInit.TargetID;
    InitSession.Index = pInit.Index;
    InitSession.ProtocolID = static_cast<ZRE_MOST_UARTProtocols>(pInit.Protocol_ID);
    InitSession.IMEI = Str_ConvertToString(pInit.GetIMEIText());
    InitSession.ConnectReason = static_cast<ZRE_MOST_WhyConnectBits>(pInit.WhyConnect);
    InitSession.Informer = pInit.Informer;
}

bool ZR4_MOST_DeviceInfo::Read_ObjectList(TError&, const TS_ServerCmd& pAnswer)
{
    // The old list is dropped first, so an empty answer leaves the modem with no known objects.
    Clear_Objects();
    // A trailing odd byte is no pair.
    const std::size_t pairs = pAnswer.Data.size() / 2;
    // The bound i <= 0xFF keeps the object number within uint8_t; any pairs past the 256th are not
    // recorded.
    for (std::size_t i = 0; i < pairs && i <= 0xFF; ++i)
        AddObject(static_cast<ZRE_MOST_ObjectNames>(pAnswer.Data[2 * i]), static_cast<uint8_t>(i),
                  pAnswer.Data[2 * i + 1]);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_Constants(TError&, const TS_ServerCmd& pAnswer)
{
    Clear_Constants();
    const TByteVector& src = pAnswer.ModelInfo;
    // With fewer than nine bytes the constants stay cleared and the read still succeeds; bytes
    // beyond nine are ignored.
    if (src.size() < TS_Constants::C_Size)
        return true;
    uint8_t* const fields[TS_Constants::C_Size] = {
        &Constants.MinTimeOut_Coded,        &Constants.MaxTimeOut_Coded,
        &Constants.MaxTransparentDataSize,  &Constants.MaxCommandDataSize,
        &Constants.MinReadPageSize,         &Constants.SessionDuration_Minutes,
        &Constants.MaxTransparentDataSize_8bytes, &Constants.FunAttr,
        &Constants.EdIndent,
    };
    for (unsigned i = 0; i < TS_Constants::C_Size; ++i)
        *fields[i] = src[i];
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_Settings(TError& pErr, const TS_ServerCmd& pAnswer)
{
    const TByteVector& src = pAnswer.Data;
    // A short answer leaves Settings_Cur untouched and returns false.
    if (src.size() < static_cast<std::size_t>(TS_Settings::Size_base)) {
        pErr.Set_DataFormat(C_SettingsShortText, UnicodeString());
        return false;
    }
    // The full answer length is passed, so CurSize records what the modem sent; an edition-2
    // answer of 9 bytes, for instance, fills the first nine fields.
    TakeSettings(src, 0, src.size(), Settings_Cur);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_SettingsModel(TError& pErr, const TS_ServerCmd& pAnswer)
{
    const TByteVector& src = pAnswer.ModelInfo;
    const std::size_t length = src.size() / C_SettingsModelSets;
    if (length < static_cast<std::size_t>(TS_Settings::Size_base)) {
        pErr.Set_DataFormat(C_SettingsShortText, UnicodeString());
        return false;
    }
    // Each set starts where the one before it ends by its length, so that a later edition's longer sets
    // stay aligned even where we take only the bytes we know.
    TakeSettings(src, 0, length, Settings_Def);
    TakeSettings(src, length, length, Settings_Min);
    TakeSettings(src, 2 * length, length, Settings_Max);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_BaseHostSettings(TError& pErr, const TS_ServerCmd& pAnswer)
{
    return BaseHostSettings.Parse(pErr, pAnswer.Data);
}

bool ZR4_MOST_DeviceInfo::Read_UserHostSettings(TError& pErr, const TS_ServerCmd& pAnswer)
{
    // operator[] creates the map entry on first use, and an existing record is reused, so its edit
    // flags survive the parse. After a failed parse the entry remains, cleared.
    std::shared_ptr<TS_HostSettings>& rec = UserHostSettings[pAnswer.ObjIndex];
    if (!rec)
        rec = std::make_shared<TS_HostSettings>();
    return rec->Parse(pErr, pAnswer.Data);
}

namespace {

void ReadHostModel(const ZR4_MOST_DeviceInfo::TS_ServerCmd& pAnswer, ZR4_MOST_DeviceInfo::TS_HostModel& pModel)
{
    pModel.Clear();
    pModel.Header = pAnswer.ModelHeader;
    if (pAnswer.ModelInfo.size() >= 2) {
        pModel.AddrFlags = pAnswer.ModelInfo[0];
        pModel.MaxLenDNS = pAnswer.ModelInfo[1];
    }
}

} // namespace

bool ZR4_MOST_DeviceInfo::Read_BaseHostModel(TError&, const TS_ServerCmd& pAnswer)
{
    ReadHostModel(pAnswer, BaseHostModel);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_UserHostModel(TError&, const TS_ServerCmd& pAnswer)
{
    std::shared_ptr<TS_HostModel>& model = UserHostModel[pAnswer.ObjIndex];
    if (!model)
        model = std::make_shared<TS_HostModel>();
    ReadHostModel(pAnswer, *model);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_Status(TError& pErr, const TS_ServerCmd& pAnswer)
{
    // Clearing first means a short answer leaves all three fields at 0. The state byte is
    // optional, so a two-byte answer gives StateFlgs 0.
    Status.Clear();
    const TByteVector& src = pAnswer.Data;
    if (src.size() < 2) {
        pErr.Set_NoData(L"Нехватает данных для парсинга стуктуры STATUS", UnicodeString());
        return false;
    }
    Status.BER = src[0];
    Status.RSS = src[1];
    if (src.size() >= 3)
        Status.StateFlgs = src[2];
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_ServerSet(TError&, const TS_ServerCmd& pAnswer)
{
    ServerSet.Clear();
    const TByteVector& src = pAnswer.Data;
    // Fewer than three bytes leaves Cfg and Port at 0 and still succeeds; NewPort is kept by
    // Clear.
    if (src.size() >= 3) {
        ServerSet.Cfg = src[0];
        ServerSet.Port = static_cast<uint16_t>((src[1] << 8) | src[2]);
    }
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_Idents(TError& pErr, const TS_ServerCmd& pAnswer)
{
    Ident.Clear();
    const TByteVector& src = pAnswer.Data;
    TS_Ident ident;
    std::size_t head = 0;
    while (head < src.size()) {
        // Header byte: top three bits give the kind, low five the length; 0x4A means kind 2 (IMEI)
        // with 10 BCD bytes. Kinds 3..7 are stepped over unread.
        const std::size_t length = src[head] & 0x1F;
        const unsigned kind = src[head] >> 5;
        // The entry's last byte, at head + length, must lie inside the data; otherwise the read
        // fails and Ident stays cleared, because results go into a local copy first.
        if (head + length >= src.size()) {
            pErr.Set_DataFormat(L"Ошибка в формате структуры списка идентификации", UnicodeString());
            return false;
        }
        UnicodeString* const targets[] = {&ident.ICID, &ident.IMSI, &ident.IMEI};
        if (kind < 3)
            *targets[kind] = Korvel::System::Str_BCDToString(src.data() + head + 1, static_cast<int>(length));
        head += 1 + length;
    }
    Ident = std::move(ident);
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_PreferSet(TError&, const TS_ServerCmd& pAnswer)
{
    PreferSet.All = pAnswer.Data.empty() ? 0 : pAnswer.Data[0];
    return true;
}

bool ZR4_MOST_DeviceInfo::Read_SerialNum(TError&, const TS_ServerCmd& pAnswer)
{
    const TByteVector& src = pAnswer.Data;
    // Big-endian; bytes 00 01 E2 40 give 123456. Fewer than four bytes set the number to 0.
    InitSession.SerialNum = src.size() < 4 ? 0
                                           : (uint32_t{src[0]} << 24) | (uint32_t{src[1]} << 16) |
                                                 (uint32_t{src[2]} << 8) | uint32_t{src[3]};
    return true;
}

// ---- writers ----

void ZR4_MOST_DeviceInfo::Write_Settings(TS_ServerCmd& pRequest) const
{
    TS_Settings out = Settings_New;
    // Reserved for the modem: we never set it, so it goes out as 0.
    out.Reserved_A = 0;
    // Eleven bytes are always sent, whatever CurSize the modem reported.
    pRequest.Data.resize(TS_Settings::Size_ed4);
    for (int i = 0; i < TS_Settings::Size_ed4; ++i)
        pRequest.Data[static_cast<std::size_t>(i)] = out.GetByte(i);
}

bool ZR4_MOST_DeviceInfo::Write_UserHost(TError& pErr, int pIdx, TS_ServerCmd& pRequest) const
{
    const std::shared_ptr<TS_HostSettings> rec = GetNewHostPtr(pIdx);
    if (!rec) {
        pErr.Set_NotFound(L"Нет новых данных для сервера " + Korvel::System::Str_ToString_SInt(pIdx), UnicodeString());
        return false;
    }
    // The record writes the data and the page number straight into the request; on failure pErr
    // comes from Encode.
    return rec->Encode(pErr, pRequest.Data, pRequest.PageNum);
}

void ZR4_MOST_DeviceInfo::Write_ServerSet(TS_ServerCmd& pRequest) const
{
    // NewPort 502 gives 01 01 F6: the leading 1, then the port big-endian.
    pRequest.Data = {1, static_cast<uint8_t>(ServerSet.NewPort >> 8), static_cast<uint8_t>(ServerSet.NewPort & 0xFF)};
}

void ZR4_MOST_DeviceInfo::Write_PreferSet(TS_ServerCmd& pRequest) const
{
    pRequest.Data.clear();
    // When New_PreferSet is 0, the request data is left empty.
    if (PreferSet.New_PreferSet != 0)
        pRequest.Data.push_back(PreferSet.New_PreferSet);
}

// ---- texts ----

UnicodeString ZR4_MOST_DeviceInfo::GetFrStr_UARTProtocolRus() const
{
    switch (InitSession.ProtocolID) {
    case ZRC_MOST_Protocol_7E: return L"ГОСТ 61107 (7E1)";
    case ZRC_MOST_Protocol_8N_1107: return L"ГОСТ 61107 (8N1)";
    case ZRC_MOST_Protocol_8N_DLMS: return L"СПОДЭС HDLC (8N1)";
    }
    // Any other id is shown as its number, for example "# 5".
    return L"# " + Str_ToString_UInt(InitSession.ProtocolID);
}

UnicodeString ZR4_MOST_DeviceInfo::GetFrStr_UserHostAction(int pIdx) const
{
    const std::shared_ptr<TS_HostSettings> rec = GetNewHostPtr(pIdx);
    if (!rec)
        return L"Нет";
    // A record is marked for clearing by NewVal_Disabled; any other pending record counts as a
    // change.
    return rec->NewVal_Disabled ? L"Очистить" : L"Изменить";
}

UnicodeString ZR4_MOST_DeviceInfo::GetFrStr_NewUserHostAddr(int pIdx) const
{
    const std::shared_ptr<TS_HostSettings> rec = GetNewHostPtr(pIdx);
    // With no pending record the text is empty rather than a placeholder, and the same holds for
    // the attribute text below.
    return rec ? rec->GetFrStr_AddrFull() : UnicodeString();
}

UnicodeString ZR4_MOST_DeviceInfo::GetFrStr_NewUserHostAttr(int pIdx) const
{
    const std::shared_ptr<TS_HostSettings> rec = GetNewHostPtr(pIdx);
    return rec ? rec->GetFrStr_AttrFull() : UnicodeString();
}

} // namespace Korvel::Elmeter

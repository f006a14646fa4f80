/*
 * Tests the meter value types for network settings: IP addresses, address lists, calling windows,
 * TCP/UDP, IPv4 and IPv6 setup, the Ethernet server description and GSM values. Small builders
 * write A-XDR payloads as hex text, and Data() wraps each payload in a data result. A test then
 * feeds it to a value in one of two ways. ParseFromResult records the outcome in Status and
 * BadReason. VM_ParseFromResult is called directly so the pushed error message can be read. Table
 * rows go through RunRows; the other tests check that rereads replace, failures clear, copies are
 * deep, field lists are rebound and masked fields stay hidden.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "values/zr_metervalue_net.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// ---- A-XDR builders (hex text) ----
std::wstring HexDigits(unsigned long long pValue, int pDigits)
{
    // swprintf with "%0*llX" takes the width from pDigits, pads with zeros and prints uppercase,
    // so HexDigits(255, 4) gives "00FF". A value wider than pDigits prints every digit it needs,
    // and 32 wide chars hold any 64-bit value.
    wchar_t buf[32];
    std::swprintf(buf, 32, L"%0*llX", pDigits, pValue);
    return buf;
}
// Each builder writes a one-byte tag in hex followed by its content. Array and structure counts
// take two hex digits, so Arr(3) gives "0103", and only counts up to 255 fit the one-byte field.
std::wstring Arr(int pCount) { return L"01" + HexDigits(pCount, 2); }
std::wstring St(int pCount) { return L"02" + HexDigits(pCount, 2); }
std::wstring Null() { return L"00"; }
std::wstring U8(unsigned pValue) { return L"11" + HexDigits(pValue, 2); }
std::wstring U16(unsigned pValue) { return L"12" + HexDigits(pValue, 4); }
// The value is padded to eight digits, so U32(0xC0A80001) gives "06C0A80001".
std::wstring U32(unsigned long pValue) { return L"06" + HexDigits(pValue, 8); }
std::wstring En(unsigned pValue) { return L"16" + HexDigits(pValue, 2); }
// The length byte counts bytes, which is half the number of hex digits: OS(L"4101") gives
// "09024101".
std::wstring OS(const std::wstring& pHexBytes) { return L"09" + HexDigits(pHexBytes.size() / 2, 2) + pHexBytes; }
// Each byte of the narrow string becomes two hex digits, so OSText("a") gives "090161".
std::wstring OSText(const std::string& pText)
{
    std::wstring hex;
    for (unsigned char c : pText)
        hex += HexDigits(c, 2);
    return OS(hex);
}

// Raw 16-byte addresses paired with the text the tests expect when they are displayed: eight
// groups of four uppercase digits, with no "::" compression.
const std::wstring C_IP6A = L"20010DB8000000000000000000000001";
const std::wstring C_IP6B = L"FE800000000000000000000000000002";
const std::wstring C_IP6AText = L"2001:0DB8:0000:0000:0000:0000:0000:0001";
const std::wstring C_IP6BText = L"FE80:0000:0000:0000:0000:0000:0000:0002";
// 2024-03-15 10:30:00 and 2024-03-15 12:00:00 as 12-byte DLMS date-times.
const std::wstring C_DT1 = L"07E8030F050A1E00008000FF";
const std::wstring C_DT2 = L"07E8030F050C0000008000FF";

// A Get-Data-Result carrying pData.
T_DLMS_DataResult Data(const std::wstring& pData)
{
    TSmartBuffer buf;
    // The "00" prefix marks the buffer as data, so Parse takes the data branch. If Parse fails,
    // the hex is added to the failure message, but the result is still returned.
    buf.SetFromHexString(L"00" + pData);
    T_DLMS_DataResult result;
    TError err;
    EXPECT_TRUE(result.Parse(err, buf)) << std::string(pData.begin(), pData.end());
    return result;
}

// Through the public road: the outcome lives in the value.
void Feed(T_MeterValueBase& pValue, const std::wstring& pData, int pAttr = 2)
{
    T_DLMS_DataResult result = Data(pData);
    TError err;
    // ParseFromResult returns true and leaves err clear even for a bad payload, because the
    // outcome is stored in the value. pAttr selects the attribute that the setup classes route on.
    // ASSERT in this void helper only leaves Feed, not the test.
    ASSERT_TRUE(pValue.ParseFromResult(err, result, pAttr));
    EXPECT_FALSE(err.IsError());
}

// Straight into the payload parser, to see the error it pushes.
TError FeedRaw(T_MeterValueBase& pValue, const std::wstring& pData, int pAttr, bool pExpected)
{
    T_DLMS_DataResult result = Data(pData);
    // VM_ParseFromResult takes its attribute from the result rather than from a parameter, so
    // AttrMetNo is set here by hand.
    result.AttrMetNo = pAttr;
    TError err;
    EXPECT_EQ(pValue.VM_ParseFromResult(err, result), pExpected);
    // The error is returned so callers can read the messages and codes the parser pushed.
    return err;
}

// Gives the main message of the last pushed item, or the empty string when nothing was pushed.
std::wstring LastMsg(const TError& pErr) { return pErr.IsError() ? pErr.Items.back().MesMain : L""; }

struct S_Row {
    // A factory rather than an instance, so each row and its raw reparse start from a
    // default-constructed value.
    std::function<std::unique_ptr<T_MeterValueBase>()> Make;
    std::wstring Hex;
    E_MeterValueStatus Status;
    // The text of a good value, or the main message of the failing parse.
    std::wstring Expect;
};

template <class T>
std::function<std::unique_ptr<T_MeterValueBase>()> Make()
{
    // The lambda builds a T and returns it as a pointer to the base class.
    return [] { return std::make_unique<T>(); };
}

void RunRows(const std::vector<S_Row>& pRows)
{
    for (std::size_t i = 0; i < pRows.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "row " << i);
        const S_Row& row = pRows[i];
        auto value = row.Make();
        // Because Feed keeps err clear, a good row is checked only through Status and its display
        // text.
        Feed(*value, row.Hex);
        EXPECT_EQ(value->Status, row.Status);
        if (row.Status == C_MVS_Good) {
            EXPECT_EQ(value->GetFrStr_Value(false), row.Expect);
        } else {
            // Every failing row in a table is expected to set BadReason to C_ERC_Parse.
            EXPECT_EQ(value->BadReason, C_ERC_Parse);
            // The raw reparse uses a fresh value, so state left by the first feed cannot change
            // the message that FeedRaw reports.
            auto fresh = row.Make();
            EXPECT_EQ(LastMsg(FeedRaw(*fresh, row.Hex, 2, false)), row.Expect);
        }
    }
}

} // namespace

// ================================================================= addresses

TEST(MvIpAddress, IP4FromTextIsStrict)
{
    struct S_Case {
        std::wstring Text;
        bool Result;
        uint64_t Value;
    };
    // Each case starts from this preset, so a rejected string that leaves Value untouched shows up
    // as C_Before.
    const uint64_t C_Before = 0x0102030405ULL;
    const std::vector<S_Case> cases = {
        {L"192.168.0.1", true, 0xC0A80001},
        {L"0.0.0.0", false, 0},
        {L"192.168.1", false, C_Before},
        {L"1.2.3.300", false, C_Before},
        {L"1.2.3.4.5", false, C_Before},
        {L"a.b.c.d", false, C_Before},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        T_MeterValue_IP4AsUInt ip;
        ip.Value = C_Before;
        EXPECT_EQ(ip.SetFromStr(c.Text), c.Result);
        EXPECT_EQ(ip.Value, c.Value);
        // SetFromStr never changes Status in these cases; it stays empty even after an accepted
        // string.
        EXPECT_EQ(ip.Status, C_MVS_Empty);
    }
    T_MeterValue_IP4AsUInt narrow;
    EXPECT_TRUE(narrow.SetFromStr(std::string("10.0.0.254")));
    EXPECT_EQ(narrow.Value, 0x0A0000FEu);
}

TEST(MvIpAddress, IP4ReadAndShown)
{
    T_MeterValue_IP4AsUInt ip;
    Feed(ip, U32(0xC0A80001));
    EXPECT_EQ(ip.GetFrStr_Value(false), L"192.168.0.1");
    // Only the low 32 bits are displayed, so 0xFFFFFFFF0A000001 shows as 10.0.0.1.
    ip.SetGood(0xFFFFFFFF0A000001ULL);
    EXPECT_EQ(ip.GetFrStr_Value(false), L"10.0.0.1");
}

TEST(MvIpAddress, IP6FromTextTakesOnlyTheFullForm)
{
    struct S_Case {
        std::wstring Text;
        bool Result;
    };
    // Only eight colon-separated groups of exactly four hex digits are accepted. Lowercase input
    // is accepted and displayed in uppercase. Compressed forms, five-digit groups, other
    // separators and non-hex digits are refused.
    const std::vector<S_Case> cases = {
        {C_IP6AText, true},
        {L"2001:0db8:0000:0000:0000:0000:0000:0001", true},
        {L"::1", false},
        {L"2001:db8::1", false},
        {L"20011:0DB8:0000:0000:0000:0000:0000:0001", false},
        {L"2001-0DB8-0000-0000-0000-0000-0000-0001", false},
        {L"2001:0DB8:0000:0000:0000:0000:0000:000G", false},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text.begin(), c.Text.end()));
        T_MeterValue_IP6AsOS ip;
        ip.Value = {1, 2, 3};
        EXPECT_EQ(ip.SetFromStr(c.Text), c.Result);
        if (c.Result)
            EXPECT_EQ(ip.VM_GetFrStr_Value(), C_IP6AText);
        else
            EXPECT_EQ(ip.Value, (TByteVector{1, 2, 3}));
    }
    T_MeterValue_IP6AsOS narrow;
    EXPECT_TRUE(narrow.SetFromStr(std::string("FE80:0000:0000:0000:0000:0000:0000:0002")));
    EXPECT_EQ(narrow.VM_GetFrStr_Value(), C_IP6BText);

    T_MeterValue_IP6AsOS shortValue;
    shortValue.SetGood(TByteVector(15, 0xAB));
    // A 15-byte value is shown as empty text rather than as a partial address.
    EXPECT_EQ(shortValue.GetFrStr_Value(false), L"");
}

// ================================================================= address lists and windows

TEST(MvIpLists, ParseTable)
{
    // The wire bytes carry Friday as the day of the week.
    TDateTime start(2024, 3, 15, 10, 30, 0, 0);
    TDateTime end(2024, 3, 15, 12, 0, 0, 0);
    // The expected texts come from TDateTime's own formatting, not from literals. DayOfWeek is set
    // to 5 so it matches the day byte in C_DT1 and C_DT2.
    start.DayOfWeek = end.DayOfWeek = 5;
    const std::wstring dt1 = start.GetFrStr_DateTime();
    const std::wstring dt2 = end.GetFrStr_DateTime();
    TDateTime open;
    // All-any fields give the text that an open, null window bound is expected to display.
    open.SetAllAny();
    const std::wstring openText = open.GetFrStr_DateTime();

    // In IPv6 arrays, null entries are skipped, so three entries yield two addresses joined by ",
    // ". Destination lists quote their entries inside braces. Each calling window must be a
    // structure of exactly two octet strings or nulls. An empty array shows "{}" for lists and
    // windows, and an empty string for IPv6 arrays.
    RunRows({
        // IPv6 arrays skip null-data.
        {Make<T_MeterValue_IP6AddrArray>(), Arr(3) + OS(C_IP6A) + Null() + OS(C_IP6B), C_MVS_Good,
         C_IP6AText + L", " + C_IP6BText},
        {Make<T_MeterValue_IP6AddrArray>(), Arr(0), C_MVS_Good, L""},
        {Make<T_MeterValue_IP6AddrArray>(), Arr(2) + OS(C_IP6A) + U8(5), C_MVS_Bad,
         L"Для атрибутов 4/5/6 класса 42 элемент массива должен быть XDR тип OctetString"},
        {Make<T_MeterValue_IP6AddrArray>(), OS(C_IP6A), C_MVS_Bad,
         L"Для атриубтов 4/5/6 класса 42 требуется XDR тип array"},
        // Destination list: printable text as is, anything else as hex.
        {Make<T_MeterValue_AddressList>(), Arr(2) + OSText("+79001234567") + OS(L"4101"), C_MVS_Good,
         L"{'+79001234567','41 01'}"},
        {Make<T_MeterValue_AddressList>(), Arr(0), C_MVS_Good, L"{}"},
        {Make<T_MeterValue_AddressList>(), U8(1), C_MVS_Bad, L"Список адресатов: ожидался массив"},
        {Make<T_MeterValue_AddressList>(), Arr(2) + OSText("a") + U8(1), C_MVS_Bad,
         L"Список адресатов: элемент ожидался массив байт"},
        // Calling windows; a null bound is open.
        {Make<T_MeterValue_CallingWin>(), Arr(1) + St(2) + OS(C_DT1) + OS(C_DT2), C_MVS_Good,
         L"{{" + dt1 + L"-" + dt2 + L"}}"},
        {Make<T_MeterValue_CallingWin>(), Arr(2) + St(2) + OS(C_DT1) + Null() + St(2) + Null() + OS(C_DT2),
         C_MVS_Good, L"{{" + dt1 + L"-" + openText + L"},{" + openText + L"-" + dt2 + L"}}"},
        {Make<T_MeterValue_CallingWin>(), Arr(0), C_MVS_Good, L"{}"},
        {Make<T_MeterValue_CallingWin>(), St(0), C_MVS_Bad, L"Список окон вызова: ожидался массив"},
        {Make<T_MeterValue_CallingWin>(), Arr(1) + OS(C_DT1), C_MVS_Bad, L"Окно вызова: ожидалась структура"},
        {Make<T_MeterValue_CallingWin>(), Arr(1) + St(3) + OS(C_DT1) + OS(C_DT2) + Null(), C_MVS_Bad,
         L"Окно вызова: ожидалась структура из двух элементов"},
        {Make<T_MeterValue_CallingWin>(), Arr(1) + St(2) + U8(1) + OS(C_DT2), C_MVS_Bad,
         L"Окно вызова: 1-й элемент структуры ожидался OctetString"},
        {Make<T_MeterValue_CallingWin>(), Arr(1) + St(2) + OS(C_DT1) + U32(1), C_MVS_Bad,
         L"Окно вызова: 2-й элемент структуры ожидался OctetString"},
    });
}

TEST(MvIpLists, WindowsKeepFullDateTimesAndNullEndIsOpen)
{
    T_MeterValue_CallingWin win;
    // The second window has a null end bound, so it has no closing time.
    Feed(win, Arr(2) + St(2) + OS(C_DT1) + OS(C_DT2) + St(2) + OS(C_DT2) + Null());
    ASSERT_TRUE(win.IsGood());
    ASSERT_EQ(win.Value.size(), 2u);
    // The parsed start keeps the day of the week from the wire bytes as well as the date and time.
    EXPECT_EQ(win.Value[0].Start, TDateTime(2024, 3, 15, 10, 30, 0, 0));
    EXPECT_EQ(win.Value[0].Start.DayOfWeek, 5);
    EXPECT_EQ(win.Value[0].End.Hours, 12);
    // A null end is stored with every field set to its "any" marker: year, month, hour and
    // milliseconds alike.
    const TDateTime& open = win.Value[1].End;
    EXPECT_EQ(open.Year, TDateTime::C_AnyYear);
    EXPECT_EQ(open.Month, TDateTime::C_AnyByte);
    EXPECT_EQ(open.Hours, TDateTime::C_AnyByte);
    EXPECT_EQ(open.mSeconds, TDateTime::C_AnyMSec);
}

TEST(MvIpLists, RereadReplacesAndCopiesAreDeep)
{
    T_MeterValue_IP6AddrArray arr;
    Feed(arr, Arr(2) + OS(C_IP6A) + OS(C_IP6A));
    // The second read replaces the list instead of appending to it, so two entries followed by one
    // leave only one.
    Feed(arr, Arr(1) + OS(C_IP6B));
    EXPECT_EQ(arr.GetFrStr_Value(false), C_IP6BText);

    T_MeterValue_IP6AddrArray copy(arr);
    // The copy's elements are separate objects; changing one leaves the source showing its own
    // address.
    copy.Value[0].SetFromStr(C_IP6AText);
    EXPECT_EQ(arr.GetFrStr_Value(false), C_IP6BText);
    EXPECT_EQ(copy.GetFrStr_Value(false), C_IP6AText);

    // A failed read empties the list.
    Feed(arr, Arr(1) + U8(1));
    EXPECT_TRUE(arr.IsBad());
    // A failed read marks the array bad and leaves no entries, not even those read before the bad
    // element.
    EXPECT_TRUE(arr.Value.empty());
}

// ================================================================= IP, TCP/UDP, Ethernet server

TEST(MvNetSetup, ListsParseTable)
{
    // Multicast addresses are shown as quoted eight-digit hex. NDP setup entries skip null
    // elements, so a two-element array with a null shows one entry. An adjacent-cell structure
    // needs an unsigned32 cell ID and an unsigned8 quality, so a U16 in the quality place fails
    // the element.
    RunRows({
        {Make<T_MeterValue_MulticastIP>(), Arr(2) + U32(0xE0000001) + U32(0xEFFFFFFA), C_MVS_Good,
         L"{'E0000001', 'EFFFFFFA'}"},
        {Make<T_MeterValue_MulticastIP>(), Arr(0), C_MVS_Good, L"{}"},
        {Make<T_MeterValue_MulticastIP>(), U32(1), C_MVS_Bad, L"Поле multicast_IP_address: ожидался XDR тип Array"},
        {Make<T_MeterValue_NDP_Setup>(), Arr(2) + Null() + St(3) + U8(3) + U16(1000) + U32(30), C_MVS_Good,
         L"{MaxRetry: 3, WT: 1000, SP: 30}"},
        {Make<T_MeterValue_NDP_Setup>(), St(0), C_MVS_Bad, L"Для атрибута 10 класса 48 требуется тип XDR array"},
        {Make<T_MeterValue_NDP_Setup>(), Arr(1) + U8(3), C_MVS_Bad,
         L"Элемент массива для атрибута 10 класса 48 требуется XDR типа structure"},
        {Make<T_MeterValue_GSM_AdjacentCells>(), Arr(2) + St(2) + U32(1234) + U8(20) + St(2) + U32(5678) + U8(15),
         C_MVS_Good, L"{{CellID = 1234, SignalQuality = 20},{CellID = 5678, SignalQuality = 15}}"},
        {Make<T_MeterValue_GSM_AdjacentCells>(), Arr(0), C_MVS_Good, L"{}"},
        {Make<T_MeterValue_GSM_AdjacentCells>(), St(0), C_MVS_Bad, L"Поле adjacent_cells: ожидался тип XDR 'array'"},
        {Make<T_MeterValue_GSM_AdjacentCells>(), Arr(1) + U32(1), C_MVS_Bad,
         L"Поле adjacent_cells. Элемент массива ожидалась структура"},
        {Make<T_MeterValue_GSM_AdjacentCells>(), Arr(1) + St(2) + U32(1) + U16(2), C_MVS_Bad,
         L"Ошибка парсинга элемента массива поля adjacent_cells"},
    });
}

TEST(MvNetSetup, FailedListsEndEmptyAndRereadDoesNotRepeat)
{
    T_MeterValue_MulticastIP multicast;
    // The second element is not a U32, so the whole list is dropped.
    Feed(multicast, Arr(2) + U32(0xE0000001) + U16(5));
    EXPECT_TRUE(multicast.IsBad());
    EXPECT_TRUE(multicast.Items.empty());
    Feed(multicast, Arr(1) + U32(0xE0000001));
    // Reading the same one-entry array twice leaves one item, so each read clears the list before
    // filling it.
    Feed(multicast, Arr(1) + U32(0xE0000001));
    EXPECT_EQ(multicast.Items.size(), 1u);

    T_MeterValue_NDP_Setup ndp;
    // The second structure has a U32 where the first has a U16, and this fails the whole list,
    // first entry included.
    Feed(ndp, Arr(2) + St(3) + U8(3) + U16(1000) + U32(30) + St(3) + U8(3) + U32(1000) + U32(30));
    EXPECT_TRUE(ndp.IsBad());
    EXPECT_TRUE(ndp.Value.empty());

    T_MeterValue_GSM_AdjacentCells cells;
    Feed(cells, Arr(1) + St(2) + U32(1) + U8(2));
    // A repeated good read does not duplicate the adjacent cells.
    Feed(cells, Arr(1) + St(2) + U32(1) + U8(2));
    EXPECT_EQ(cells.Items.size(), 1u);
}

TEST(MvNetSetup, UnknownAttributesPerClass)
{
    struct S_Case {
        std::function<std::unique_ptr<T_MeterValueBase>()> Make;
        int Attr;
        std::wstring Msg;
        E_ErrorCode Code;
    };
    // Each class has its own message and error code for an attribute it does not route. IPv6 setup
    // refuses both 1 and 11.
    const std::vector<S_Case> cases = {
        {Make<T_MeterValue_TCPUDPSSetup>(), 7, L"Атрибут не поддерживается", C_ERC_NoSupportedMode},
        {Make<T_MeterValue_IP4Settings>(), 5, L"Неподдерживаемый атрибут класса 42 '5'", C_ERC_NoSupportedMode},
        {Make<T_MeterValue_IP6Settings>(), 11, L"Неправильный номер атрибута", C_ERC_CoderFool},
        {Make<T_MeterValue_IP6Settings>(), 1, L"Неправильный номер атрибута", C_ERC_CoderFool},
        {Make<T_MeterValue_GPRSSettings>(), 4, L"Неподдерживаемый атрибут класса 45", C_ERC_InvalidData},
        {Make<T_MeterValue_ExtGSMSettings>(), 9, L"Неподдерживаемый атрибут класса 45", C_ERC_InvalidData},
        {Make<T_MeterValue_GSMDiagnostic>(), 9, L"Неподдерживаемый атрибут класса 47 '9'", C_ERC_NoSupportedMode},
        {Make<T_MeterValue_ExtGSMDiagnostic>(), 9, L"Неподдерживаемый атрибут класса 5241 '9'",
         C_ERC_NoSupportedMode},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "case " << i);
        const S_Case& c = cases[i];
        auto raw = c.Make();
        const TError err = FeedRaw(*raw, U8(1), c.Attr, false);
        // A direct parse pushes exactly one error item for the unknown attribute.
        ASSERT_EQ(err.Items.size(), 1u);
        EXPECT_EQ(err.Items[0].MesMain, c.Msg);
        EXPECT_EQ(err.Items[0].MainCode, c.Code);

        auto value = c.Make();
        Feed(*value, U8(1), c.Attr);
        EXPECT_TRUE(value->IsBad());
        // Through ParseFromResult, the value turns bad and keeps the class-specific code as
        // BadReason, not C_ERC_Parse.
        EXPECT_EQ(value->BadReason, c.Code);
    }
}

TEST(MvNetSetup, TcpUdpRoutesAndRefusalClearsAll)
{
    T_MeterValue_TCPUDPSSetup tcp;
    // Every field shows "-" before anything is read.
    EXPECT_EQ(tcp.GetFrStr_Value(false), L"Port: -, ObisIP: -, MSS: -, MaxConn: -, IATimeOut: -");
    Feed(tcp, U16(4059), 2);
    // Attribute 2 goes to Port and attribute 3 to ObisIP; one good part is enough to make the
    // object good.
    Feed(tcp, OS(L"0000190000FF"), 3);
    EXPECT_TRUE(tcp.IsGood());
    EXPECT_EQ(tcp.Port.Value, 4059u);
    EXPECT_EQ(tcp.GetFrStr_Value(false).rfind(L"Port: 4059, ObisIP: ", 0), 0u);
    EXPECT_TRUE(tcp.ObisIP.IsGood());

    // An attribute this class refuses marks it bad and empties every field read before.
    Feed(tcp, U16(1), 7);
    EXPECT_TRUE(tcp.IsBad());
    EXPECT_TRUE(tcp.Port.IsEmpty());
    EXPECT_TRUE(tcp.ObisIP.IsEmpty());
    EXPECT_EQ(tcp.GetFrStr_Value(false), L"Port: -, ObisIP: -, MSS: -, MaxConn: -, IATimeOut: -");
}

TEST(MvNetSetup, IP4SetupRoutesEveryAttribute)
{
    T_MeterValue_IP4Settings ip4;
    // The descriptor carries attribute 0, and each field receives the same OBIS and class with its
    // own attribute number: SubNetMask gets 6, DNS_Secondary gets 10.
    ip4.SetSourceCosemObject(T_DLMS_AttrMetDescriptorWS(TObis(L"0.0.25.1.0.255"), 42, 0));
    EXPECT_EQ(ip4.DNS_Secondary.SourceCosemObject.AttrMetNo, 10);
    EXPECT_EQ(ip4.SubNetMask.SourceCosemObject.AttrMetNo, 6);
    EXPECT_EQ(ip4.SourceCosemObject.ClassID, 42);

    Feed(ip4, U32(0xC0A80001), 3);
    Feed(ip4, Arr(2) + U32(0xE0000001) + U32(0xEFFFFFFA), 4);
    // This attribute's payload is written as raw hex because no builder exists for its type.
    Feed(ip4, L"0301", 8);
    EXPECT_TRUE(ip4.IsGood());
    EXPECT_EQ(ip4.Address.Value, 0xC0A80001u);
    // Address is shown in decimal: 0xC0A80001 is 3232235521. Fields that were never read show "-".
    EXPECT_EQ(ip4.GetFrStr_Value(false),
              L"{PPP_Settings = -, Address = 3232235521, MulticastIP = {'E0000001', 'EFFFFFFA'}, SubNetMask = -, "
              L"GatewayIP = -, DHCP_Use = Да, DNS_Primary = -, DNS_Secondary = -}");

    // A whole-object value is shown whatever its status, unless the object is absent.
    ip4.SetAccessMode_NP();
    EXPECT_EQ(ip4.GetFrStr_Value(false), L"Не поддерживается");
}

TEST(MvNetSetup, IP6SetupRoutesAndCopiesOwnFieldList)
{
    T_MeterValue_IP6Settings ip6;
    // Fld holds pointers to the nine member values.
    ASSERT_EQ(ip6.Fld.size(), 9u);
    ip6.SetSourceCosemObject(T_DLMS_AttrMetDescriptorWS(TObis(L"0.0.25.7.0.255"), 48, 0));
    // As with IPv4, SetSourceCosemObject gives each field its own attribute number: NDP_Setup gets
    // 10, DL_Reference gets 2.
    EXPECT_EQ(ip6.NDP_Setup.SourceCosemObject.AttrMetNo, 10);
    EXPECT_EQ(ip6.DL_Reference.SourceCosemObject.AttrMetNo, 2);

    // The null entry is skipped, so only the first address is stored.
    Feed(ip6, Arr(2) + OS(C_IP6A) + Null(), 4);
    Feed(ip6, Arr(1) + OS(C_IP6B), 5);
    Feed(ip6, OS(C_IP6B), 7);
    Feed(ip6, Arr(1) + St(3) + U8(3) + U16(1000) + U32(30), 10);
    EXPECT_TRUE(ip6.IsGood());
    // The object's text joins the address lists from attributes 4 and 5; DNS_Primary and NDP_Setup
    // do not appear in it.
    EXPECT_EQ(ip6.GetFrStr_Value(false), C_IP6AText + L", " + C_IP6BText);
    EXPECT_EQ(ip6.DNS_Primary.GetFrStr_Value(false), C_IP6BText);
    EXPECT_EQ(ip6.NDP_Setup.GetFrStr_Value(false), L"{MaxRetry: 3, WT: 1000, SP: 30}");

    T_MeterValue_IP6Settings copy(ip6);
    ASSERT_EQ(copy.Fld.size(), 9u);
    // The copy constructor points Fld at the copy's own members, so feeding the copy cannot reach
    // the source.
    EXPECT_EQ(copy.Fld[2], &copy.UnicastAddr);
    EXPECT_EQ(copy.Fld[8], &copy.NDP_Setup);
    Feed(copy, Arr(1) + OS(C_IP6B), 4);
    EXPECT_EQ(copy.GetFrStr_Value(false), C_IP6BText + L", " + C_IP6BText);
    EXPECT_EQ(ip6.GetFrStr_Value(false), C_IP6AText + L", " + C_IP6BText);

    T_MeterValue_IP6Settings assigned;
    assigned = ip6;
    // Assignment rebinds Fld in the same way.
    EXPECT_EQ(assigned.Fld[2], &assigned.UnicastAddr);
    // Assign copies values between objects; afterwards UnicastAddr matches the copy's attribute-4
    // value, and the source stays unchanged.
    assigned.Assign(&copy);
    EXPECT_EQ(assigned.UnicastAddr.GetFrStr_Value(false), C_IP6BText);
    EXPECT_EQ(ip6.UnicastAddr.GetFrStr_Value(false), C_IP6AText);

    // The not-present mode reaches every field through Fld, and only those of this object.
    copy.SetAccessMode_NP();
    for (T_MeterValueBase* field : copy.Fld)
        EXPECT_FALSE(field->AccessMode_Present);
    for (T_MeterValueBase* field : ip6.Fld)
        EXPECT_TRUE(field->AccessMode_Present);
}

TEST(MvNetSetup, EthernetServerParseTable)
{
    const auto server = [](const std::string& pName, const std::string& pIP, unsigned pPort, const std::string& pHello) {
        return St(8) + OSText(pName) + En(1) + OSText(pIP) + U16(pPort) + En(1) + U16(600) + OSText("*/5") +
               OSText(pHello);
    };
    // The first entry becomes the Regular server and the second the Reserv server. A byte below
    // printable range in the name is shown as the expected text gives it. Fewer than two entries,
    // a non-structure entry or fewer than eight fields make the value bad.
    RunRows({
        {Make<T_MeterValue_EthernetServer>(), Arr(2) + server("main", "10.0.0.1", 4059, "hi") +
                                                  server("res", "10.0.0.2", 4060, "yo"),
         C_MVS_Good,
         L"{Regular: main, 10.0.0.1, Port: 4059, Schedule: */5, Hello: 'hi'}, "
         L"{Reserv: res, 10.0.0.2, Port: 4060, Schedule: */5, Hello: 'yo'}"},
        {Make<T_MeterValue_EthernetServer>(), Arr(2) + server("m\x01n", "a", 1, "") + server("r", "b", 2, ""),
         C_MVS_Good,
         L"{Regular: m\"n, a, Port: 1, Schedule: */5, Hello: ''}, {Reserv: r, b, Port: 2, Schedule: */5, Hello: ''}"},
        {Make<T_MeterValue_EthernetServer>(), St(0), C_MVS_Bad,
         L"Объект описания сервера выхода на связь: ожидался тип XDR_Array"},
        {Make<T_MeterValue_EthernetServer>(), Arr(1) + server("main", "10.0.0.1", 4059, "hi"), C_MVS_Bad,
         L"Объект описания сервера выхода на связь: ожидалось минимум 2 элемента в массиве"},
        {Make<T_MeterValue_EthernetServer>(), Arr(2) + server("m", "a", 1, "") + U8(1), C_MVS_Bad,
         L"Структура описания сервера: ожидался тип XDR structure"},
        {Make<T_MeterValue_EthernetServer>(),
         Arr(2) + server("m", "a", 1, "") + St(7) + OSText("r") + En(1) + OSText("b") + U16(2) + En(1) + U16(1) +
             OSText("s"),
         C_MVS_Bad, L"Структура описания сервера: ожидалось минимум 8 полей"},
    });
}

TEST(MvNetSetup, EthernetServerFailureResetsBothAndAssignKeepsRole)
{
    T_MeterValue_EthernetServer main;
    main.ServerType = T_MeterValue_EthernetServer::C_SrvType_ASKUE_1;
    // The protocol enum here is 2, which the next check reads as UDP, and 600 sets the shift time.
    const std::wstring good = St(8) + OSText("main") + En(1) + OSText("10.0.0.1") + U16(4059) + En(2) + U16(600) +
                              OSText("s") + OSText("h");
    Feed(main, Arr(2) + good + good);
    ASSERT_TRUE(main.IsGood());
    EXPECT_EQ(main.Reserv.T_Prot, T_MeterValue_EthernetServer::C_SrvProtTL_UDP);
    EXPECT_EQ(main.Reserv.ShiftTime, 600);

    T_MeterValue_EthernetServer reserve;
    reserve.ServerType = T_MeterValue_EthernetServer::C_SrvType_ASKUE_2;
    // Assign copies both server entries but keeps the target's own ServerType.
    reserve.Assign(&main);
    EXPECT_EQ(reserve.ServerType, T_MeterValue_EthernetServer::C_SrvType_ASKUE_2);
    EXPECT_EQ(reserve.Regular.Name, L"main");

    // The reserve entry's port is of the wrong type: nothing of the read stays.
    const std::wstring bad = St(8) + OSText("r") + En(1) + OSText("b") + U32(2) + En(1) + U16(1) + OSText("s") +
                             OSText("h");
    // The failing read resets both entries to defaults: empty names and the default shift time.
    Feed(main, Arr(2) + good + bad);
    EXPECT_TRUE(main.IsBad());
    EXPECT_EQ(main.Regular.Name, L"");
    EXPECT_EQ(main.Regular.ShiftTime, T_MeterValue_EthernetServer::C_DefaultShiftTime);
    // ServerType is not reset by a failed read, and the earlier assigned copy keeps its own data.
    EXPECT_EQ(main.ServerType, T_MeterValue_EthernetServer::C_SrvType_ASKUE_1);
    EXPECT_EQ(reserve.Regular.Name, L"main");
}

// ================================================================= GSM

TEST(MvGsmCellInfo, ParseTable)
{
    // A four-field and a seven-field cell_info. The four-field form leaves Mcc and ChanelNum at 0
    // in the text.
    const std::wstring four = St(4) + U32(100) + U16(200) + U8(30) + U8(4);
    const std::wstring seven = St(7) + U32(100) + U16(200) + U8(30) + U8(4) + U16(250) + U16(99) + U32(7);
    // A U32 location ID and structures of three or five fields all fail with the same cell_info
    // message. A non-structure payload gets its own message.
    RunRows({
        {Make<T_MeterValue_GSM_CellInfo>(), four, C_MVS_Good,
         L"{CellID = 100, LocationID = 200, SignalQuality = 30, Ber = 4, Mcc = 0, ChanelNum = 0}"},
        {Make<T_MeterValue_GSM_CellInfo>(), seven, C_MVS_Good,
         L"{CellID = 100, LocationID = 200, SignalQuality = 30, Ber = 4, Mcc = 250, ChanelNum = 7}"},
        {Make<T_MeterValue_GSM_CellInfo>(), St(4) + U32(100) + U32(200) + U8(30) + U8(4), C_MVS_Bad,
         L"Ошибка парсинга структуры cell_info"},
        {Make<T_MeterValue_GSM_CellInfo>(), St(5) + U32(100) + U16(200) + U8(30) + U8(4) + U16(250), C_MVS_Bad,
         L"Ошибка парсинга структуры cell_info"},
        {Make<T_MeterValue_GSM_CellInfo>(), St(3) + U32(100) + U16(200) + U8(30), C_MVS_Bad,
         L"Ошибка парсинга структуры cell_info"},
        {Make<T_MeterValue_GSM_CellInfo>(), Arr(0), C_MVS_Bad, L"Парсинг поля cell_info: ожидался тип XDR 'structure'"},
    });
}

TEST(MvGsmCellInfo, FourItemsLeaveTheRestAndFailureZeroes)
{
    T_MeterValue_GSM_CellInfo cell;
    Feed(cell, St(7) + U32(1) + U16(2) + U8(3) + U8(4) + U16(250) + U16(99) + U32(7));
    // A four-field read overwrites only the first four members; Mcc, Mnc and ChanelNum keep 250,
    // 99 and 7 from the earlier seven-field read.
    Feed(cell, St(4) + U32(100) + U16(200) + U8(30) + U8(40));
    EXPECT_EQ(cell.CellID, 100u);
    EXPECT_EQ(cell.Ber, 40);
    EXPECT_EQ(cell.Mcc, 250);
    EXPECT_EQ(cell.Mnc, 99);
    EXPECT_EQ(cell.ChanelNum, 7u);

    // The U32 location ID fails the read, which zeroes every member, and the text becomes the
    // error word.
    Feed(cell, St(4) + U32(100) + U32(200) + U8(30) + U8(40));
    EXPECT_TRUE(cell.IsBad());
    EXPECT_EQ(cell.CellID, 0u);
    EXPECT_EQ(cell.Mcc, 0);
    EXPECT_EQ(cell.GetFrStr_Value(false), L"ОШИБКА");
}

TEST(MvGsmSettings, SecretsNeverShown)
{
    T_MeterValue_GPRSSettings gprs;
    gprs.ObjectName_Full = L"GPRS";
    Feed(gprs, OSText("internet"), 2);
    // Before the PIN is read, its place shows "-".
    EXPECT_EQ(gprs.GetFrStr_Value(false), L"APN: internet, -");
    Feed(gprs, U16(4321), 3);
    // The PIN is stored in full, even though displays mask it.
    EXPECT_EQ(gprs.PIN.Value, 4321u);

    T_MeterValue_ExtGSMSettings ext;
    Feed(ext, OSText("user"), 2);
    Feed(ext, OSText("s3cr3t"), 3);
    Feed(ext, L"0F02", 4);
    EXPECT_EQ(ext.APN_Password.Value, L"s3cr3t");
    // The password is replaced by "***" in the object's text.
    EXPECT_EQ(ext.GetFrStr_Value(false),
              L"{APN_Login = user, APN_Password = ***, PreferredNet = 2, PreferredSIM = -, TimeOutChangeSIM = -, "
              L"TimeOutCheck = -, TimeOutDISC = -}");

    // Every display path is checked: value, name and value, the field alone, and a copy of the
    // object. None of them may contain the stored PIN or password.
    const std::vector<std::wstring> texts = {
        gprs.GetFrStr_Value(false),     gprs.GetFrStr_Value(true),         gprs.GetFrStr_NameAndValue(true, true),
        gprs.PIN.GetFrStr_Value(false), gprs.PIN.GetFrStr_NameAndValue(true, true),
        ext.GetFrStr_Value(true),       ext.APN_Password.GetFrStr_Value(false),
        T_MeterValue_GPRSSettings(gprs).GetFrStr_Value(false)};
    for (const std::wstring& text : texts) {
        EXPECT_EQ(text.find(L"4321"), std::wstring::npos) << std::string(text.begin(), text.end());
        EXPECT_EQ(text.find(L"s3cr3t"), std::wstring::npos);
    }
    EXPECT_EQ(gprs.GetFrStr_Value(false), L"APN: internet, ***");
}

TEST(MvGsmDiagnostic, FieldsNamesAndCopy)
{
    T_MeterValue_GSMDiagnostic diag;
    // Enum fields display as their name followed by the number in brackets.
    const std::wstring home = GetName_E_GSM_Diagnostic_Status(C_GSMDS_RegisteredHome);
    Feed(diag, OSText("MTS"), 2);
    Feed(diag, L"1101", 3);
    Feed(diag, L"1106", 5);
    Feed(diag, St(4) + U32(100) + U16(200) + U8(30) + U8(4), 6);
    // A lone unsigned8 as attribute 7 leaves AdjcentCells showing the error word, yet the object
    // as a whole still reports good.
    Feed(diag, U8(1), 7);
    EXPECT_TRUE(diag.IsGood());
    EXPECT_EQ(diag.Status.GetFrStr_Value(false), home + L" (1)");
    EXPECT_EQ(diag.PDT_Status.GetFrStr_Value(false),
              GetName_E_GSM_Diagnostic_PDT_Status(C_GSMDS_PDT_CDMA) + L" (6)");
    EXPECT_EQ(diag.GetFrStr_Value(false),
              L"{Operator=MTS, Status=" + home + L" (1), CSD_Status=-, PDT_Status=" +
                  GetName_E_GSM_Diagnostic_PDT_Status(C_GSMDS_PDT_CDMA) +
                  L" (6), CellInfo={CellID = 100, LocationID = 200, SignalQuality = 30, Ber = 4, Mcc = 0, "
                  L"ChanelNum = 0}, AdjcentCells=ОШИБКА, CaptureTime=-}");

    T_MeterValue_GSMDiagnostic copy(diag);
    // Status 9 has no name, so it is shown as the bare number. The copy changes while the source
    // keeps its value.
    Feed(copy, L"1109", 3);
    EXPECT_EQ(copy.Status.GetFrStr_Value(false), L"9");
    EXPECT_EQ(diag.Status.GetFrStr_Value(false), home + L" (1)");

    T_MeterValue_ExtGSMDiagnostic ext;
    Feed(ext, L"0F03", 2);
    // IMEI comes from attribute 7; every field that was never read shows "-".
    Feed(ext, OSText("860000000000001"), 7);
    EXPECT_EQ(ext.GetFrStr_Value(false),
              L"{NetType = " + GetName_E_GSM_NetworkType(C_GSMNWT_4G) +
                  L" (3), ActiveSIM = -, MSISDN = -, ICCID = -, IMSI = -, IMEI = 860000000000001, WareVer = -}");

    // A refused attribute clears every field of the object.
    TSmartBuffer buf;
    // This buffer lacks the "00" data prefix that Data() adds, so Parse yields a refused result
    // rather than a data payload.
    buf.SetFromHexString(L"0103");
    T_DLMS_DataResult refused;
    TError err;
    ASSERT_TRUE(refused.Parse(err, buf));
    // The refusal still returns true; it marks the object bad and empties every field, cell_info
    // numbers included.
    ASSERT_TRUE(diag.ParseFromResult(err, refused, 8));
    EXPECT_TRUE(diag.IsBad());
    EXPECT_TRUE(diag.Operator.IsEmpty());
    EXPECT_EQ(diag.CellInfo.CellID, 0u);
}

/*
 * Checks how ZR4_MOST_DeviceInfo turns MOST answers into its members and builds write requests
 * from the values to be written. Each Read_* call takes a TS_ServerCmd. The plain reads use its
 * Data and object index, and the model reads use its model header and info. Write_UserHost and the
 * other writers fill a request's Data, and for user hosts its PageNum, from the New* members.
 * Server host records are covered by two parameterised suites. The write suite parses each written
 * record back with TS_HostSettings::Parse, so the writer and the reader must agree.
 */
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

#include "most_test_util.h"
#include "modem/zr_most_deviceinfo.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace most_test {

namespace {

using TS_ServerCmd = ZR4_MOST_DeviceInfo::TS_ServerCmd;
using TS_HostSettings = ZR4_MOST_DeviceInfo::TS_HostSettings;
using TS_Settings = ZR4_MOST_DeviceInfo::TS_Settings;

// A plain data answer. pIndex becomes ObjIndex, which indexed reads such as Read_UserHostSettings
// use as the map key.
TS_ServerCmd Answer(const TByteVector& pData, uint8_t pIndex = 0)
{
    TS_ServerCmd answer;
    answer.ObjIndex = pIndex;
    answer.Data = pData;
    return answer;
}

// A model answer, marked with the read-model command type so that the model readers take
// ModelHeader and ModelInfo.
TS_ServerCmd Model(uint8_t pHeader, const TByteVector& pModelInfo, uint8_t pIndex = 0)
{
    TS_ServerCmd answer;
    answer.ObjIndex = pIndex;
    answer.CmdType = ZRC_MOST_CmdType_is_ReadObjModel;
    answer.ModelHeader = pHeader;
    answer.ModelInfo = pModelInfo;
    return answer;
}

// Serialises all Size_ed4 bytes regardless of CurSize, so comparisons also cover bytes beyond the
// edition that was read.
TByteVector Bytes(const TS_Settings& pSet)
{
    TByteVector bytes;
    for (int i = 0; i < TS_Settings::Size_ed4; ++i)
        bytes.push_back(pSet.GetByte(i));
    return bytes;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Objects

TEST(MostDeviceInfo, ObjectListPairsAreNumberedByPosition)
{
    ZR4_MOST_DeviceInfo info;
    info.AddObject(ZRC_MOST_ModemObj_Idents, 9, 0);
    TError err;
    // The data is read as (name, maximum index) pairs numbered by position. Pair 1 here makes
    // object 1 the user host set with maximum index 4. The earlier AddObject entry is discarded,
    // and the odd fifth byte is ignored.
    ASSERT_TRUE(info.Read_ObjectList(err, Answer(Hex(L"00 00 03 04 0D"))));
    EXPECT_EQ(info.ObjectsNumOnNames.size(), 2u) << "the old list is gone, the odd fifth byte ignored";
    EXPECT_EQ(info.GetObjNameOnObjNum(1), ZRC_MOST_ModemObj_UserHostSet);
    EXPECT_EQ(info.GetObjNumOnObjName(ZRC_MOST_ModemObj_UserHostSet), 1);
    EXPECT_EQ(info.ObjectsMaxIdx[ZRC_MOST_ModemObj_UserHostSet], 4);
    EXPECT_EQ(info.GetObjNameOnObjNum(2), ZRC_MOST_ModemObj_NotFound);
    EXPECT_EQ(info.GetObjNumOnObjName(ZRC_MOST_ModemObj_Idents), -1);
}

TEST(MostDeviceInfo, SettingsOfAnEarlierEditionKeepTheLaterBytes)
{
    ZR4_MOST_DeviceInfo info;
    info.Settings_Cur.TransparentDataAnswerDetectTimeOut_250mS = 0xAA;
    info.Settings_Cur.InComingConnectionHoldTime_5sec = 0xBB;
    TError err;
    // Nine bytes are read as the Size_ed2 edition, and the bytes after them keep their earlier
    // values. The later seven-byte answer fails and leaves every byte as it was.
    ASSERT_TRUE(info.Read_Settings(err, Answer(Hex(L"01 02 03 04 05 06 07 08 09"))));
    EXPECT_EQ(info.Settings_Cur.CurSize, TS_Settings::Size_ed2);
    EXPECT_EQ(HexOf(Bytes(info.Settings_Cur)), "01 02 03 04 05 06 07 08 09 AA BB");

    const TS_Settings before = info.Settings_Cur;
    EXPECT_FALSE(info.Read_Settings(err, Answer(Hex(L"01 02 03 04 05 06 07"))));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Нехватает данных для парсинга структуры TS_Settings");
    EXPECT_EQ(Bytes(info.Settings_Cur), Bytes(before));
}

TEST(MostDeviceInfo, SettingsModelHoldsDefaultsMinimumAndMaximum)
{
    struct Case {
        std::size_t Size;
        bool Ok;
        int SetSize;
    };
    // A model holds defaults, minimum and maximum back to back, each of the edition size. For
    // example, 27 = 3 × 9 gives size 9, so the minimum starts at byte 9 and the maximum's last
    // byte is 2 × 9 + 8 = 26. Sizes 24 and 33 give 8 and 11. 23 fits no edition, so the read fails
    // and Settings_Def keeps CurSize 0.
    for (const Case c : {Case{27, true, 9}, Case{24, true, 8}, Case{33, true, 11}, Case{23, false, 0}}) {
        TByteVector model(c.Size);
        for (std::size_t i = 0; i < c.Size; ++i)
            model[i] = static_cast<uint8_t>(i);
        ZR4_MOST_DeviceInfo info;
        TError err;
        ASSERT_EQ(info.Read_SettingsModel(err, Model(0x06, model)), c.Ok) << c.Size;
        if (!c.Ok) {
            EXPECT_EQ(info.Settings_Def.CurSize, 0);
            continue;
        }
        const TS_Settings* sets[] = {&info.Settings_Def, &info.Settings_Min, &info.Settings_Max};
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(sets[k]->CurSize, c.SetSize) << c.Size;
            EXPECT_EQ(sets[k]->MainPeriod_Coded, k * c.SetSize) << c.Size;
            EXPECT_EQ(sets[k]->GetByte(c.SetSize - 1), k * c.SetSize + c.SetSize - 1) << c.Size;
        }
    }
}

TEST(MostDeviceInfo, ConstantsNeedAllNine)
{
    ZR4_MOST_DeviceInfo info;
    TError err;
    // Ten bytes fill the constants, with MaxTimeOut_Coded from the second byte and EdIndent from
    // the ninth. Eight bytes still return true but reset both values to 0.
    ASSERT_TRUE(info.Read_Constants(err, Model(0, Hex(L"01 9D 40 F0 10 1E 08 00 04 FF"))));
    EXPECT_EQ(info.Constants.MaxTimeOut_Coded, 0x9D);
    EXPECT_EQ(info.Constants.EdIndent, 4);
    ASSERT_TRUE(info.Read_Constants(err, Model(0, Hex(L"01 9D 40 F0 10 1E 08 00"))));
    EXPECT_EQ(info.Constants.EdIndent, 0);
    EXPECT_EQ(info.Constants.MaxTimeOut_Coded, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Server records

namespace {

struct RecordCase {
    const char* Name;
    TByteVector Bytes;
    uint16_t Port;
    uint8_t Selector;
    const char* Addr;
    uint8_t Attrs;
    const wchar_t* Short;
};

// A record that starts with port bytes 1F 90 (8080) and goes straight into name characters, ending
// with pTail in the attribute position.
TByteVector NameRecord(const char* pName, uint8_t pTail)
{
    TByteVector bytes = {0x1F, 0x90};
    bytes.insert(bytes.end(), pName, pName + std::char_traits<char>::length(pName));
    bytes.push_back(pTail);
    return bytes;
}

// As these cases read, selector 1 takes four address bytes and 2 takes sixteen, and a name record
// reads back as selector 32. An attribute byte is kept only when it is one the reader accepts:
// 0x88 is dropped. A name stops at a blank, and no attributes are read after it.
const RecordCase C_Records[] = {
    {"Empty", Hex(L"00 00"), 0, 0, "", 0, L"<Пусто>"},
    {"NoBytes", {}, 0, 0, "", 0, L"<Пусто>"},
    {"PortOnly", Hex(L"1F 90"), 8080, 0, "", 0, L":8080"},
    {"IP4", Hex(L"1F 90 01 0A 00 00 01"), 8080, 1, "10.0.0.1", 0, L"10.0.0.1:8080"},
    {"IP4WithAttrs", Hex(L"1F 90 01 0A 00 00 01 81"), 8080, 1, "10.0.0.1", 0x81,
     L"10.0.0.1:8080RawTransferReady, DNSIP4Prio"},
    {"IP4NotAnAttrByte", Hex(L"1F 90 01 0A 00 00 01 88"), 8080, 1, "10.0.0.1", 0, L"10.0.0.1:8080"},
    {"IP6", Hex(L"00 50 02 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01 84"), 80, 2,
     "2001:0DB8:0000:0000:0000:0000:0000:0001", 0x84, L"[2001:0DB8:0000:0000:0000:0000:0000:0001]:80DNSIP4ONLY"},
    {"NameThenAttrs", NameRecord("srv.example.org", 0x80), 8080, 32, "srv.example.org", 0x80,
     L"srv.example.orgDNSIP4Prio"},
    {"NameEndsAtBlank", NameRecord("srv ex", 0x80), 8080, 32, "srv", 0, L"srv"},
    {"OtherSelector", Hex(L"1F 90 05 0A 00"), 8080, 5, "", 0, L":8080"},
};

// The ctest name shows the case's name, not its bytes.
void PrintTo(const RecordCase& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

// Parameter names come from Name, so every Name must be unique and a valid test-name identifier.
std::string RecordName(const ::testing::TestParamInfo<RecordCase>& pInfo)
{
    return pInfo.param.Name;
}

class MostRecord : public ::testing::TestWithParam<RecordCase> {};

} // namespace

TEST_P(MostRecord, Reads)
{
    const RecordCase& c = GetParam();
    ZR4_MOST_DeviceInfo info;
    TError err;
    // Index 2 makes the record land in UserHostSettings under key 2.
    ASSERT_TRUE(info.Read_UserHostSettings(err, Answer(c.Bytes, 2))) << err.GetFrStr();
    const std::shared_ptr<TS_HostSettings> rec = info.UserHostSettings.at(2);
    EXPECT_EQ(rec->Port, c.Port);
    EXPECT_EQ(rec->Selector, c.Selector);
    EXPECT_EQ(rec->Addr, c.Addr);
    EXPECT_EQ(rec->Attrs, c.Attrs);
    EXPECT_EQ(rec->GetFrStr_Short(), c.Short);
}

INSTANTIATE_TEST_SUITE_P(Most, MostRecord, ::testing::ValuesIn(C_Records), RecordName);

TEST(MostRecord, ShortAddressesFailAndLeaveTheRecordCleared)
{
    ZR4_MOST_DeviceInfo info;
    TError err;
    // A valid IPv4 record is read first, so that the failures below are seen clearing a filled
    // record.
    ASSERT_TRUE(info.Read_BaseHostSettings(err, Answer(Hex(L"1F 90 01 0A 00 00 01"))));
    // One byte short of the 19 an IPv6 record needs: 2 port bytes, the selector and 16 address
    // bytes.
    const TByteVector ip6Of18 = Hex(L"00 50 02 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_FALSE(info.Read_BaseHostSettings(err, Answer(ip6Of18)));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NoData);
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не зватает данных для парсинга адреса IPV6");
    EXPECT_EQ(info.BaseHostSettings.Port, 0);
    EXPECT_TRUE(info.BaseHostSettings.Addr.empty());

    // One byte short of the 7 an IPv4 record needs.
    EXPECT_FALSE(info.Read_BaseHostSettings(err, Answer(Hex(L"1F 90 01 0A 00 00"))));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Не зватает данных для парсинга адреса IPV4");
}

TEST(MostRecord, TextsOfAddressesAndAttributes)
{
    TS_HostSettings rec;
    EXPECT_EQ(rec.GetFrStr_AddrFull(), L"<Сервер не используется>");
    EXPECT_EQ(rec.GetFrStr_AttrFull(), L"");
    rec.Port = 80;
    rec.Selector = TS_HostSettings::C_Selector_IP4;
    // Without IsEditRec the address shows as not defined, even though port and selector are set.
    EXPECT_EQ(rec.GetFrStr_AddrFull(), L"<н/о>:80");
    rec.IsEditRec = true;
    rec.Addr = "192.168.0.7";
    EXPECT_EQ(rec.GetFrStr_AddrFull(), L"192.168.0.7:80");
    EXPECT_EQ(rec.GetFrStr_AttrFull(), L"<нет>");
    const std::pair<uint8_t, const wchar_t*> attrs[] = {
        {0x80, L"DNSIP4Prio"}, {0x83, L"RawTransferReady, DNSIP6Prio"}, {0x84, L"DNSIP4ONLY"}, {0x86, L"DNSIP6ONLY"}};
    for (const auto& [value, text] : attrs) {
        rec.Attrs = value;
        EXPECT_EQ(rec.GetFrStr_Attrs(), text) << int(value);
    }

    // The text shows the header's and the flags' bits as + and - marks, followed by the longest
    // allowed DNS name.
    ZR4_MOST_DeviceInfo::TS_HostModel model;
    model.Header = 0x07;
    model.AddrFlags = 0x81;
    model.MaxLenDNS = 28;
    EXPECT_EQ(model.GetFrStr_Short(), L"D+RW- IP4+ IP6- IPExt+ MaxDNSLength=28");
}

TEST(MostRecord, ModelsOfBaseAndUserRecords)
{
    ZR4_MOST_DeviceInfo info;
    TError err;
    ASSERT_TRUE(info.Read_BaseHostModel(err, Model(0x07, Hex(L"03 1C"))));
    EXPECT_EQ(info.BaseHostModel.AddrFlags, 3);
    EXPECT_EQ(info.BaseHostModel.MaxLenDNS, 28);
    // A one-byte model sets only the header and leaves AddrFlags at 0.
    ASSERT_TRUE(info.Read_UserHostModel(err, Model(0x03, Hex(L"01"), 0)));
    EXPECT_EQ(info.UserHostModel.at(0)->Header, 3);
    EXPECT_EQ(info.UserHostModel.at(0)->AddrFlags, 0) << "one byte is no model";
}

// ---- writing ----

namespace {

struct WriteCase {
    const char* Name;
    uint16_t Port;
    uint8_t Selector;
    const char* Addr;
    uint8_t Attrs;
    bool Ok;
    const char* Data;
    uint8_t PageNum;
};

// The port goes first, high byte first, followed by the selector and the address bytes, then any
// attribute byte. A name is written with no selector byte, and it ends in 00 unless an attribute
// byte takes that place. A record with attributes goes to page 1. Port 0 succeeds and writes
// nothing. Names may be up to 28 bytes, with no blanks and no non-ASCII bytes. IPv4 needs four
// groups and no port. IPv6 needs eight groups, with no "::" compression and no trailing text.
const WriteCase C_Writes[] = {
    {"IP4", 8080, 1, "10.0.0.1", 0, true, "1F 90 01 0A 00 00 01", 0},
    {"IP4WithAttrs", 8080, 1, "10.0.0.1", 0x81, true, "1F 90 01 0A 00 00 01 81", 1},
    {"IP6ShortGroups", 80, 2, "2001:db8:0:0:0:0:0:1", 0, true,
     "00 50 02 20 01 0D B8 00 00 00 00 00 00 00 00 00 00 00 01", 0},
    {"NameWithoutAttrs", 80, 's', "srv.example.org", 0, true,
     "00 50 73 72 76 2E 65 78 61 6D 70 6C 65 2E 6F 72 67 00", 0},
    {"NameWithAttrs", 80, 'm', "m", 0x82, true, "00 50 6D 82", 1},
    {"Name28", 80, 'a', "aaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, true,
     "00 50 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 61 00", 0},
    {"EmptyName", 80, 32, "", 0, true, "00 50 00", 0},
    {"PortZeroWritesNothing", 0, 1, "10.0.0.1", 0, true, "", 0},
    {"Name29Refused", 80, 'a', "aaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0, false, "", 0},
    {"NameWithBlankRefused", 80, 's', "srv example", 0, false, "", 0},
    {"NameWithCyrillicByteRefused", 80, 's', "srv\xC0", 0, false, "", 0},
    {"IP4ThreeGroupsRefused", 80, 1, "10.0.0", 0, false, "", 0},
    {"IP4WithPortRefused", 80, 1, "10.0.0.1:80", 0, false, "", 0},
    {"IP6CompressedRefused", 80, 2, "2001:db8::1", 0, false, "", 0},
    {"IP6TrailingTextRefused", 80, 2, "2001:db8:0:0:0:0:0:1 x", 0, false, "", 0},
};

// The ctest name shows the case's name, not its bytes.
void PrintTo(const WriteCase& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

std::string WriteName(const ::testing::TestParamInfo<WriteCase>& pInfo)
{
    return pInfo.param.Name;
}

class MostRecordWrite : public ::testing::TestWithParam<WriteCase> {};

} // namespace

TEST_P(MostRecordWrite, WritesOrRefuses)
{
    const WriteCase& c = GetParam();
    ZR4_MOST_DeviceInfo info;
    auto rec = std::make_shared<TS_HostSettings>();
    rec->Port = c.Port;
    rec->Selector = c.Selector;
    rec->Addr = c.Addr;
    rec->Attrs = c.Attrs;
    rec->IsEditRec = true;
    info.NewUserHostSettings[1] = rec;
    TS_ServerCmd request;
    // Pre-filled with EE, so a refused record can be seen to leave the request untouched.
    request.Data = {0xEE};
    TError err;
    ASSERT_EQ(info.Write_UserHost(err, 1, request), c.Ok) << err.GetFrStr();
    if (!c.Ok) {
        EXPECT_EQ(err.GetLastCode(), C_ERC_InvalidData);
        EXPECT_EQ(HexOf(request.Data), "EE") << "a refused record leaves the request as it was";
        return;
    }
    EXPECT_EQ(HexOf(request.Data), c.Data);
    EXPECT_EQ(request.PageNum, c.PageNum);
    if (request.Data.empty())
        return;
    // What we write, a reader reads back.
    TS_HostSettings back;
    ASSERT_TRUE(back.Parse(err, request.Data));
    EXPECT_EQ(back.Port, c.Port);
    EXPECT_EQ(back.Attrs, c.Attrs);
    // For IPv4 and IPv6 the selector is compared. For names the text is compared, because the
    // reader reports its own selector for a name record.
    if (c.Selector <= TS_HostSettings::C_Selector_IP6) {
        EXPECT_EQ(back.Selector, c.Selector);
    } else {
        EXPECT_EQ(back.Addr, c.Addr);
    }
}

INSTANTIATE_TEST_SUITE_P(Most, MostRecordWrite, ::testing::ValuesIn(C_Writes), WriteName);

TEST(MostRecordWrite, DisabledRecordWritesNoDataAndShowsItsAction)
{
    ZR4_MOST_DeviceInfo info;
    auto rec = std::make_shared<TS_HostSettings>();
    rec->Port = 8080;
    rec->Selector = 1;
    rec->Addr = "10.0.0.1";
    rec->IsEditRec = true;
    info.NewUserHostSettings[0] = rec;
    EXPECT_EQ(info.GetFrStr_UserHostAction(0), L"Изменить");
    EXPECT_EQ(info.GetFrStr_NewUserHostAddr(0), L"10.0.0.1:8080");
    // A disabled record shows the clear action and writes an empty request, which is still a
    // success. Index 1 has no new record, so it shows "Нет" and its write fails with
    // C_ERC_NotFound.
    rec->NewVal_Disabled = true;
    EXPECT_EQ(info.GetFrStr_UserHostAction(0), L"Очистить");
    EXPECT_EQ(info.GetFrStr_UserHostAction(1), L"Нет");
    EXPECT_EQ(info.GetFrStr_NewUserHostAddr(1), L"");

    TS_ServerCmd request;
    TError err;
    ASSERT_TRUE(info.Write_UserHost(err, 0, request));
    EXPECT_TRUE(request.Data.empty());
    EXPECT_FALSE(info.Write_UserHost(err, 1, request));
    EXPECT_EQ(err.GetLastCode(), C_ERC_NotFound);
}

TEST(MostDeviceInfo, WritersOfSettingsServerAndPreference)
{
    ZR4_MOST_DeviceInfo info;
    // All eleven bytes are set, and the writer replaces the reserved fifth byte (index 4) with 0.
    // The server set is written as 01 followed by the port high byte first: 0x0FDB = 4059. The
    // preference writes nothing until New_PreferSet is set.
    for (int i = 0; i < TS_Settings::Size_ed4; ++i)
        *info.Settings_New.Byte(i) = static_cast<uint8_t>(0x10 + i);
    TS_ServerCmd request;
    info.Write_Settings(request);
    EXPECT_EQ(HexOf(request.Data), "10 11 12 13 00 15 16 17 18 19 1A") << "eleven bytes, the reserved one 0";

    info.ServerSet.NewPort = 4059;
    info.Write_ServerSet(request);
    EXPECT_EQ(HexOf(request.Data), "01 0F DB");

    info.Write_PreferSet(request);
    EXPECT_TRUE(request.Data.empty());
    info.PreferSet.New_PreferSet = ZRC_MOST_PreferSet_NBIoT;
    info.Write_PreferSet(request);
    EXPECT_EQ(HexOf(request.Data), "03");
}

// ---------------------------------------------------------------------------------------------------------
// Identifiers, status and the small objects

TEST(MostDeviceInfo, IdentifiersByKind)
{
    ZR4_MOST_DeviceInfo info;
    TError err;
    ASSERT_TRUE(info.Read_Idents(err, Answer(Hex(L"45 86 12 34 56 78 0A 89 70 10 12 34 56 78 90 12 3F 61 99 E1 00"))));
    EXPECT_EQ(info.Ident.IMEI, L"8612345678");
    EXPECT_EQ(info.Ident.ICID, L"8970101234567890123");
    EXPECT_EQ(info.Ident.IMSI, L"");
    // An empty answer succeeds and clears the identifiers, and a malformed list fails and leaves
    // them cleared too.
    ASSERT_TRUE(info.Read_Idents(err, Answer({})));
    EXPECT_EQ(info.Ident.IMEI, L"");

    EXPECT_FALSE(info.Read_Idents(err, Answer(Hex(L"22 25 00 01 45 86 12"))));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Ошибка в формате структуры списка идентификации");
    EXPECT_EQ(info.Ident.IMSI, L"") << "a failed list leaves the identifiers cleared";
}

TEST(MostDeviceInfo, StatusAndItsTexts)
{
    ZR4_MOST_DeviceInfo info;
    TError err;
    // The bytes give BER 3, RSS 0x1A = 26 and flags 0x19. The texts come from RSS and from the
    // flag bits, and the network type is also taken from the flags.
    ASSERT_TRUE(info.Read_Status(err, Answer(Hex(L"03 1A 19"))));
    EXPECT_EQ(info.Status.BER, 3);
    EXPECT_EQ(info.Status.GetFrStr_SignalLevel(), L"26 (отличный)");
    EXPECT_EQ(info.Status.GetFrStr_NetworkType(), L"GSM ");
    EXPECT_EQ(info.Status.GetFrStr_Flags(), L"DirConBase GSM WARN NoUserHost ");
    info.Status.StateFlgs = 0x10;
    EXPECT_EQ(info.Status.GetFrStr_Flags(), L"WARN NoFirstUserHost ");
    info.Status.StateFlgs = 0x05;
    EXPECT_EQ(info.Status.GetFrStr_Flags(), L"DirConBase ViaServer BaseDirect ");
    EXPECT_EQ(info.Status.GetFrStr_NetworkType(), L"NBIoT");

    // A one-byte answer fails and zeroes the fields read before.
    EXPECT_FALSE(info.Read_Status(err, Answer(Hex(L"03"))));
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Нехватает данных для парсинга стуктуры STATUS");
    EXPECT_EQ(info.Status.BER, 0);
    EXPECT_EQ(info.Status.StateFlgs, 0);

    // Shows the band edges: 0 to 2 is minimal, 3 is very poor, 15 is weak, 20 is normal, 25 is
    // good, 26 is excellent and 31 is maximal.
    const std::pair<uint8_t, const wchar_t*> levels[] = {
        {0, L"0 (минимальный)"},  {2, L"2 (минимальный)"}, {3, L"3 (очень плохой)"}, {15, L"15 (слабый)"},
        {20, L"20 (нормальный)"}, {25, L"25 (хороший)"},   {31, L"31 (максимальный)"}};
    for (const auto& [rss, text] : levels) {
        info.Status.RSS = rss;
        EXPECT_EQ(info.Status.GetFrStr_SignalLevel(), text);
    }
}

TEST(MostDeviceInfo, ServerSetPreferenceAndSerialNumber)
{
    ZR4_MOST_DeviceInfo info;
    info.ServerSet.NewPort = 5000;
    TError err;
    ASSERT_TRUE(info.Read_ServerSet(err, Answer(Hex(L"01 0F DB"))));
    EXPECT_EQ(info.ServerSet.Port, 4059);
    // Two bytes still succeed but give port 0. NewPort, the value to be written, is never touched
    // by a read.
    ASSERT_TRUE(info.Read_ServerSet(err, Answer(Hex(L"01 0F"))));
    EXPECT_EQ(info.ServerSet.Port, 0);
    EXPECT_EQ(info.ServerSet.NewPort, 5000) << "the value to write is no read value";

    // 0x0E is binary 1110. Its low two bits give PreferSet 2 and the next two give APNRedef 3.
    ASSERT_TRUE(info.Read_PreferSet(err, Answer(Hex(L"0E"))));
    EXPECT_EQ(info.PreferSet.PreferSet(), 2);
    EXPECT_EQ(info.PreferSet.APNRedef(), 3);
    EXPECT_EQ(info.PreferSet.GetFrStr_PreferSet(), L"GSM");
    ASSERT_TRUE(info.Read_PreferSet(err, Answer({})));
    EXPECT_EQ(info.PreferSet.GetFrStr_PreferSet(), L"Не задано");

    // Four bytes, high byte first: 0x00BC614E = 12345678. Three bytes succeed and give 0.
    ASSERT_TRUE(info.Read_SerialNum(err, Answer(Hex(L"00 BC 61 4E"))));
    EXPECT_EQ(info.InitSession.SerialNum, 12345678u);
    ASSERT_TRUE(info.Read_SerialNum(err, Answer(Hex(L"00 BC 61"))));
    EXPECT_EQ(info.InitSession.SerialNum, 0u);
}

TEST(MostDeviceInfo, SessionStartIsCopiedAndKeepsTheSerialNumber)
{
    ZR4_MOST_DeviceInfo info;
    EXPECT_EQ(info.InitSession.GetFrStr_NetType(), L"");
    info.InitSession.SerialNum = 77;
    ZR4_MOST_PDUVariant::TS_InitSession init;
    init.Version = 3;
    init.FWName = {'Q', '7', '1', 0, 'x'};
    init.Protocol_ID = ZRC_MOST_Protocol_8N_1107;
    init.IMEI = {'3', '5', '8', '1'};
    init.Informer = ZRC_MOST_Informer_GSMTehnology;
    // Copies the session start into InitSession. FWName keeps all five bytes, the zero included,
    // and SerialNum keeps the value set before. The network type follows Informer, and a protocol
    // without a name is shown as "#" and its number.
    info.Read_InitSession(init);
    EXPECT_EQ(info.InitSession.Version, 3u);
    EXPECT_EQ(info.InitSession.IMEI, L"3581");
    EXPECT_EQ(info.InitSession.FWName.size(), 5u);
    EXPECT_EQ(info.InitSession.SerialNum, 77u);
    EXPECT_EQ(info.InitSession.GetFrStr_NetType(), L"GSM");
    EXPECT_EQ(info.GetFrStr_UARTProtocolRus(), L"ГОСТ 61107 (8N1)");
    info.InitSession.Informer = ZRC_MOST_Informer_NoPresent;
    EXPECT_EQ(info.InitSession.GetFrStr_NetType(), L"NBIoT");
    info.InitSession.ProtocolID = static_cast<ZRE_MOST_UARTProtocols>(9);
    EXPECT_EQ(info.GetFrStr_UARTProtocolRus(), L"# 9");
}

} // namespace most_test

// The meter protocol against the test meter on a real line: a pty pair standing in for the serial port, and a
// TCP connection on 127.0.0.1.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <tuple>

#include "metpr_test_util.h"

using namespace metpr_test;

namespace {

enum class E_Mech { Public, LLS, HLS2, HLS5 };

std::string MechName(E_Mech pMech)
{
    switch (pMech) {
    case E_Mech::Public: return "Public";
    case E_Mech::LLS: return "LLS";
    case E_Mech::HLS2: return "HLS2";
    case E_Mech::HLS5: return "HLS5";
    }
    return "Unknown";
}

void UseMech(T_MeterRig& pRig, E_Mech pMech)
{
    if (pMech == E_Mech::LLS)
        pRig.AsReader();
    else if (pMech == E_Mech::HLS2)
        pRig.AsHlsAes();
    else if (pMech == E_Mech::HLS5)
        pRig.AsHlsGmac();
}

const std::string C_HlsReply = "ACTION 15 0.0.40.0.0.255 1";

class MetPrSession : public ::testing::TestWithParam<E_Line> {
protected:
    T_MeterRig Rig;
};

class MetPrAssociation : public ::testing::TestWithParam<std::tuple<E_Line, E_Mech>> {
protected:
    T_MeterRig Rig;
};

} // namespace

TEST_P(MetPrAssociation, OpensReadsTheStartInformationAndReleases)
{
    const auto [line, mech] = GetParam();
    Rig.Start(line);
    UseMech(Rig, mech);
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();

    T_MeterStartInfo info;
    ASSERT_TRUE(Rig.Wrapper->GetStartInfo(info));
    EXPECT_EQ(info.Protocol, C_MetPr_SPODES);
    EXPECT_EQ(info.ClientAddr, Rig.Params.GetDLMSClientAddress());
    EXPECT_TRUE(info.Serial.IsGood());
    EXPECT_EQ(info.DeviceType.Value, L"101-1.2");
    EXPECT_EQ(info.FWVersion.Value, L"2.4.7");
    EXPECT_EQ(info.SpodesVersionTxt.Value, L"3.1");
    EXPECT_EQ(info.LDN.Value, L"ZRCOVRA1010044123456");
    EXPECT_EQ(info.ManufactureSign.Value, L"ZRC");
    EXPECT_EQ(info.ManufactureName.Value, L"Корвел ИП");
    ASSERT_TRUE(info.LocalDateTime.IsGood());
    EXPECT_EQ(info.LocalDateTime.Value.Year, 2024);
    EXPECT_EQ(info.LocalDateTime.Value.Seconds, 15);
    TSupportSys::S_CurModel model;
    ASSERT_TRUE(Rig.Informer->Get_CurModel(model));
    EXPECT_TRUE(model.IsSet());
    EXPECT_TRUE(Rig.Spodes().IsConnected());
    EXPECT_EQ(Rig.Spodes().DLMS_MaxPDUSize, 1024u);

    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    const bool hls = mech == E_Mech::HLS2 || mech == E_Mech::HLS5;
    EXPECT_EQ(Rig.Meter.Exchange(), Joined({{"DISC", "SNRM", "AARQ"},
                                            hls ? std::vector<std::string>{C_HlsReply} : std::vector<std::string>{},
                                            StartInfoGets(),
                                            {"RLRQ", "DISC"}}));
    if (mech == E_Mech::HLS5) {
        EXPECT_EQ(Rig.Meter.ClientCounters(), std::vector<uint32_t>{1});
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrAssociation,
                         ::testing::Combine(::testing::Values(E_Line::Pty, E_Line::Tcp),
                                            ::testing::Values(E_Mech::Public, E_Mech::LLS, E_Mech::HLS2, E_Mech::HLS5)),
                         [](const ::testing::TestParamInfo<std::tuple<E_Line, E_Mech>>& pInfo) {
                             return LineName(std::get<0>(pInfo.param)) + "_" + MechName(std::get<1>(pInfo.param));
                         });

// The recorded exchange of a public session with a clock read: each step once, in order. The public
// AARQ carries no mechanism name, no sender requirements and no authentication value.
TEST_P(MetPrSession, PublicSessionWithAClockReadIsRecordedStepByStep)
{
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    T_MeterValue_DateTime clock;
    ASSERT_TRUE(Rig.Spodes().Load_DateTime(Rig.Err, clock)) << Rig.Err.GetFrStr();
    EXPECT_TRUE(clock.IsGood());
    EXPECT_EQ(clock.Value.Minutes, 30);
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();

    EXPECT_EQ(Rig.Meter.Exchange(),
              Joined({{"DISC", "SNRM", "AARQ"}, StartInfoGets(), {"GET 8 0.0.1.0.0.255 2", "RLRQ", "DISC"}}));
    EXPECT_EQ(Rig.Meter.Apdus().front(), Hex(L"601DA109060760857405080101BE10040E01000000065F1F0400003E1FFFFF"));
    // No frame went twice.
    const std::string trace = Rig.Meter.TraceText();
    EXPECT_EQ(trace.find("REJ"), std::string::npos) << trace;
}

TEST_P(MetPrSession, AWrongLlsPasswordIsRefusedAndTheLineClosed)
{
    Rig.Start(GetParam());
    Rig.AsReader();
    Rig.Params.AutPassword = L"Пароль-7qY";
    EXPECT_FALSE(Rig.Open());
    EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_Password);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Неправильный пароль");
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "AARQ", "DISC"}));
    T_MeterStartInfo info;
    EXPECT_FALSE(Rig.Wrapper->GetStartInfo(info));
}

// The meter must prove that it knows the secret too: a wrong proof refuses the meter. No proof at all is how
// meters of other makes refuse the client's password, and is told as that.
class MetPrServerProof
    : public ::testing::TestWithParam<std::tuple<E_Line, E_Mech, T_DlmsTestMeter::E_ServerProof>> {
protected:
    T_MeterRig Rig;
};

TEST_P(MetPrServerProof, AMeterThatDoesNotProveItselfIsRefused)
{
    const auto [line, mech, proof] = GetParam();
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.ServerProof = proof;
    Rig.Start(line, dlms);
    UseMech(Rig, mech);
    EXPECT_FALSE(Rig.Open());
    const bool wrong = proof == T_DlmsTestMeter::E_ServerProof::Wrong;
    EXPECT_EQ(Rig.Err.GetLastCode(), wrong ? C_ERC_CommonOpen : C_ERC_Password);
    EXPECT_EQ(Rig.Err.GetLastItem()->MesMain,
              wrong ? L"Устройство не подтвердило свою подлинность: неверный ответ на вызов клиента (CtoS)"
                    : L"Счётчик не принял пароль: нет ответа на вызов клиента (CtoS)");
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "AARQ", C_HlsReply, "DISC"}));
}

INSTANTIATE_TEST_SUITE_P(
    Lines, MetPrServerProof,
    ::testing::Combine(::testing::Values(E_Line::Pty, E_Line::Tcp), ::testing::Values(E_Mech::HLS2, E_Mech::HLS5),
                       ::testing::Values(T_DlmsTestMeter::E_ServerProof::Wrong, T_DlmsTestMeter::E_ServerProof::None)),
    [](const ::testing::TestParamInfo<std::tuple<E_Line, E_Mech, T_DlmsTestMeter::E_ServerProof>>& pInfo) {
        return LineName(std::get<0>(pInfo.param)) + "_" + MechName(std::get<1>(pInfo.param)) +
               (std::get<2>(pInfo.param) == T_DlmsTestMeter::E_ServerProof::Wrong ? "_WrongProof" : "_NoProof");
    });

// A meter of another make takes the association request with any HLS password and answers a wrong answer to
// its challenge with success and no proof: the password is named, as the reader's refused one is. The right
// password on the same meter still opens.
TEST_P(MetPrSession, AWrongHlsPasswordLeftWithoutProofNamesThePassword)
{
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.SilentOnWrongReply = true;
    Rig.Start(GetParam(), dlms);
    for (const E_Mech mech : {E_Mech::HLS2, E_Mech::HLS5}) {
        SCOPED_TRACE(MechName(mech));
        UseMech(Rig, mech);
        // One character, or the last byte, off.
        Rig.Params.AutPassword =
            mech == E_Mech::HLS2 ? L"HlsAesKey_Zr2025" : L"D0 D1 D2 D3 D4 D5 D6 D7 D8 D9 DA DB DC DD DE 00";
        Rig.Meter.ClearExchange();
        Rig.Err.Clear();
        EXPECT_FALSE(Rig.Open());
        EXPECT_EQ(Rig.Err.GetLastCode(), C_ERC_Password);
        EXPECT_EQ(Rig.Err.GetLastItem()->MesMain, L"Счётчик не принял пароль: нет ответа на вызов клиента (CtoS)");
        EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "AARQ", C_HlsReply, "DISC"}));

        UseMech(Rig, mech);
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    }
}

TEST_P(MetPrSession, GetNormalWithListAndInBlocks)
{
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = 128;
    const TByteVector profile = Pattern(600, 3);
    Rig.Meter.AddObject(1, "0.0.96.5.0.255", 2, T_AxdrWriter().Unsigned(7).Bytes());
    Rig.Meter.AddObject(7, "1.0.99.1.0.255", 2, T_AxdrWriter().OctetString(profile).Bytes());
    Rig.Start(GetParam(), dlms);
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    Rig.Meter.ClearExchange();
    T_MetPr_Spodes& spodes = Rig.Spodes();

    T_DLMS_DataResult small;
    ASSERT_TRUE(spodes.GetRequest(Rig.Err, TObis(L"0.0.96.5.0.255"), C_ICID_Data, 2, small)) << Rig.Err.GetFrStr();
    ASSERT_NE(small.Data.UInt8(), nullptr);
    EXPECT_EQ(small.Data.UInt8()->GetValue(), 7);

    // 604 bytes of data in blocks of 117: six blocks, five asked for.
    T_DLMS_DataResult large;
    ASSERT_TRUE(spodes.GetRequest(Rig.Err, T_DLMS_AttrMetDescriptor(TObis(L"1.0.99.1.0.255"), 7, 2), large))
        << Rig.Err.GetFrStr();
    ASSERT_NE(large.Data.OctetString(), nullptr);
    EXPECT_EQ(TByteVector(large.Data.OctetString()->Value), profile);

    // A list that fits, with an object the meter does not have; and one that comes in blocks.
    std::vector<T_DLMS_DataResult> results;
    const T_DLMS_AttrMetDescriptorWS smallItem(TObis(L"0.0.96.5.0.255"), 1, 2);
    ASSERT_TRUE(spodes.GetRequestWithList(Rig.Err, {smallItem, {TObis(L"0.0.96.5.9.255"), 1, 2}}, results))
        << Rig.Err.GetFrStr();
    ASSERT_EQ(results.size(), 2u);
    EXPECT_TRUE(results[0].IsData());
    EXPECT_FALSE(results[1].IsData());
    EXPECT_EQ(results[1].DataAccessResult, C_DLMS_DARes_ObjectUndefined);
    ASSERT_TRUE(spodes.GetRequestWithList(Rig.Err, {smallItem, {TObis(L"1.0.99.1.0.255"), 7, 2}}, results))
        << Rig.Err.GetFrStr();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_NE(results[1].Data.OctetString(), nullptr);
    EXPECT_EQ(TByteVector(results[1].Data.OctetString()->Value), profile);

    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{"GET 1 0.0.96.5.0.255 2", "GET 7 1.0.99.1.0.255 2", "GET-NEXT 1", "GET-NEXT 2",
                                        "GET-NEXT 3", "GET-NEXT 4", "GET-NEXT 5", "GET-LIST 2", "GET-LIST 2",
                                        "GET-NEXT 1", "GET-NEXT 2", "GET-NEXT 3", "GET-NEXT 4", "GET-NEXT 5"}));
    EXPECT_EQ(Rig.Meter.OversizedRequests(), 0u);
}

// At a maximum PDU of 128 a Set whose request is 128 bytes with its LLC header goes whole; one byte more
// goes in blocks of 106 bytes first and 116 after.
TEST_P(MetPrSession, SetGoesInBlocksOnlyBeyondTheMaximumPdu)
{
    struct S_Case {
        const char* Name;
        std::size_t Octets;
        std::vector<std::string> Exchange;
    };
    const std::string obis = "0.0.96.1.10.255";
    const std::vector<S_Case> cases = {
        {"exact fit", 110, {"SET 1 0.0.96.1.10.255 2"}},
        {"one byte over", 111, {"SET-FIRST-BLOCK 1 0.0.96.1.10.255 2", "SET-BLOCK 2 LAST"}},
        {"three blocks", 300, {"SET-FIRST-BLOCK 1 0.0.96.1.10.255 2", "SET-BLOCK 2", "SET-BLOCK 3 LAST"}},
    };
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = 128;
    Rig.Meter.AddObject(1, obis, 2, T_AxdrWriter().Null().Bytes(), {{C_DlmsAnyone}, {C_Public}});
    Rig.Start(GetParam(), dlms);
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig.Meter.ClearExchange();
        TXDR_Variant value;
        value.SetTag_OctetString()->Value.Put_Buffer(Pattern(c.Octets, 5), false);
        ASSERT_TRUE(Rig.Spodes().SetRequest(Rig.Err, TObis(L"0.0.96.1.10.255"), C_ICID_Data, 2, value))
            << Rig.Err.GetFrStr();
        EXPECT_EQ(Rig.Meter.Exchange(), c.Exchange);
        EXPECT_EQ(Rig.Meter.Value(1, obis, 2), T_AxdrWriter().OctetString(Pattern(c.Octets, 5)).Bytes());
    }
    EXPECT_EQ(Rig.Meter.OversizedRequests(), 0u);

    // A value the meter does not let this client write: its refusal is the error.
    TXDR_Variant value;
    value.SetTag_OctetString()->Value.Put_Buffer(Pattern(10, 1), false);
    EXPECT_FALSE(Rig.Spodes().SetRequest(Rig.Err, TObis(L"0.0.96.1.0.255"), C_ICID_Data, 2, value));
    EXPECT_TRUE(Rig.Err.IsDevError());
    EXPECT_EQ(Rig.Err.GetLastCtxCode(), C_DLMS_DARes_RWDenied);
}

TEST_P(MetPrSession, AnActionAnsweredInBlocksReturnsTheWholeValue)
{
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = 128;
    const TByteVector returned = Pattern(400, 11);
    Rig.Meter.AddMethod(7, "0.0.99.98.0.255", 3, T_AxdrWriter().OctetString(returned).Bytes());
    Rig.Start(GetParam(), dlms);
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    Rig.Meter.ClearExchange();

    TXDR_Variant params;
    TError scratch;
    params.SetTag(scratch, ZRC_XDRT_UInt8);
    params.UInt8()->SetValue(5);
    TXDR_Variant result;
    ASSERT_TRUE(Rig.Spodes().ActionRequest(Rig.Err, TObis(L"0.0.99.98.0.255"), C_ICID_ProfileGeneric, 3, params, result))
        << Rig.Err.GetFrStr();
    ASSERT_NE(result.OctetString(), nullptr);
    EXPECT_EQ(TByteVector(result.OctetString()->Value), returned);
    EXPECT_EQ(Rig.Meter.Calls(7, "0.0.99.98.0.255", 3), std::vector<TByteVector>{Hex(L"1105")});
    // 404 bytes in blocks of 117: four blocks, three asked for.
    EXPECT_EQ(Rig.Meter.Exchange(), (std::vector<std::string>{"ACTION 7 0.0.99.98.0.255 3", "ACTION-NEXT 1",
                                                              "ACTION-NEXT 2", "ACTION-NEXT 3"}));

    // A method the meter does not have: its action result is the error.
    EXPECT_FALSE(Rig.Spodes().ActionRequest(Rig.Err, TObis(L"0.0.99.98.1.255"), C_ICID_ProfileGeneric, 3));
    EXPECT_TRUE(Rig.Err.IsDevError());
    EXPECT_EQ(Rig.Err.GetLastCtxCode(), C_DLMS_ActRes_ObjectUndefined);
}

// Sessions of every kind, a new LLS password and a new HLS key written, all into one log: no password and no
// key reaches it, neither as text nor as bytes.
TEST_P(MetPrSession, TheLogOfWholeSessionsHoldsNoSecret)
{
    const std::wstring newPassword = L"NeuesPasswort-42";
    const std::wstring newHlsKey = L"NewHlsKey_ZR0042";
    Rig.Meter.AddObject(15, "0.0.40.0.2.255", 7, T_AxdrWriter().OctetString({}).Bytes(), {{}, {C_Reader}});
    Rig.Meter.AddMethod(15, "0.0.40.0.3.255", 2, {}, {C_Configurator});
    Rig.Start(GetParam());

    Rig.AsReader();
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    TXDR_Variant password;
    password.SetTag_OctetString()->Value.Put_Buffer(Utf8(newPassword), false);
    ASSERT_TRUE(Rig.Spodes().SetRequest(Rig.Err, TObis(L"0.0.40.0.2.255"), C_ICID_AssociationLN, 7, password))
        << Rig.Err.GetFrStr();
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();

    Rig.AsHlsAes();
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    TXDR_Variant key;
    key.SetTag_OctetString()->Value.Put_Buffer(Utf8(newHlsKey), false);
    TXDR_Variant none;
    ASSERT_TRUE(Rig.Spodes().ActionRequest(Rig.Err, TObis(L"0.0.40.0.3.255"), C_ICID_AssociationLN, 2, key, none))
        << Rig.Err.GetFrStr();
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();

    Rig.AsHlsGmac();
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.Value(15, "0.0.40.0.2.255", 7), T_AxdrWriter().OctetString(Utf8(newPassword)).Bytes());

    const std::wstring log = Rig.Log.Text();
    ASSERT_NE(log.find(L"Receive PDU"), std::wstring::npos);
    const std::vector<TByteVector> secrets = {Utf8(C_LlsPassword), Utf8(C_HlsAesKey), Hex(C_GmacAuthKeyHex),
                                              Hex(C_GmacBlockKeyHex), Utf8(newPassword), Utf8(newHlsKey)};
    for (const TByteVector& secret : secrets) {
        const std::wstring spaced = Str_BytesToHex(secret, L' ');
        SCOPED_TRACE(spaced);
        std::wstring text;
        StrConvert_Utf8ToWStr(std::string(secret.begin(), secret.end()), text);
        EXPECT_EQ(log.find(text), std::wstring::npos);
        EXPECT_EQ(log.find(spaced), std::wstring::npos);
        EXPECT_EQ(log.find(Str_BytesToHex(secret, 0)), std::wstring::npos);
        // Any four bytes of the secret in a dump would already give part of it away.
        EXPECT_EQ(log.find(Str_BytesToHex(TByteVector(secret.begin(), secret.begin() + 4), L' ')), std::wstring::npos);
    }
    EXPECT_NE(log.find(L"***"), std::wstring::npos);
}

// A counter never repeats under one key: two associations in a row, then a restart of the program side
// (new objects on the same reference folder), each use the next counter.
TEST_P(MetPrSession, GmacCountersNeverRepeatAcrossSessionsAndRestarts)
{
    Rig.Start(GetParam());
    Rig.AsHlsGmac();
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
        ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    }
    Rig.StartProgram();
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();
    EXPECT_EQ(Rig.Meter.ClientCounters(), (std::vector<uint32_t>{1, 2, 3}));
    const TByteVector title = T_DlmsTestMeter::S_DlmsBehaviour().SystemTitle;
    EXPECT_EQ(Korvel::System::Test::ReadBytes(Rig.Folder.Path() / "hls_gmac_5A5243000000002A.ic"), "3\n");
    EXPECT_EQ(T_HLS_InvocationCounters::FileName(title), L"hls_gmac_5A5243000000002A.ic");
}

INSTANTIATE_TEST_SUITE_P(Lines, MetPrSession, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

// ================= refusals, on one line =================

TEST(MetPrRefusal, AnAareNamingAnotherMechanismIsRefused)
{
    T_MeterRig rig;
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.AareMechanism = 5;
    rig.Start(E_Line::Tcp, dlms);
    rig.AsHlsAes();
    EXPECT_FALSE(rig.Open());
    EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_NoSupportedMode);
    EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Устройство требует незнакомый механизм шифрования");
    EXPECT_EQ(rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "AARQ", "DISC"}));
}

// What cannot work is refused before the AARQ: nothing but the link's DISC, SNRM and DISC reaches the meter.
TEST(MetPrRefusal, BadSecretsAndTitlesFailBeforeAnythingIsSent)
{
    struct S_Case {
        const char* Name;
        void (*Setup)(T_MeterRig&);
        const wchar_t* Text;
    };
    const S_Case cases[] = {
        {"hex password that does not convert",
         [](T_MeterRig& r) {
             r.AsReader();
             r.Params.AutPassword = L"12 3G";
             r.Params.AutPassowrd_IsHex = true;
         },
         L"Неправильный HEX-формат пароля/ключа"},
        {"odd hex key",
         [](T_MeterRig& r) {
             r.AsHlsGmac();
             r.Params.GMAC_Key = L"0102030";
         },
         L"Неправильный HEX-формат пароля/ключа"},
        {"GMAC client title of 7 bytes",
         [](T_MeterRig& r) {
             r.AsHlsGmac();
             r.Params.DLMS_CallingAPTitle = L"4B5256304C3030";
         },
         L"Для HLS GMAC нужен системный титул клиента (Calling AP Title) из 8 байт"},
        {"GMAC without title",
         [](T_MeterRig& r) {
             r.AsHlsGmac();
             r.Params.DLMS_CallingAPTitle.clear();
         },
         L"Для HLS GMAC нужен системный титул клиента (Calling AP Title) из 8 байт"},
        {"GMAC with an empty key",
         [](T_MeterRig& r) {
             r.AsHlsGmac();
             r.Params.GMAC_Key.clear();
         },
         L"Для HLS GMAC не задан ключ"},
        {"HLS without mechanism",
         [](T_MeterRig& r) {
             r.AsHlsAes();
             r.Params.SecMech = C_SecMech_Unknown;
         },
         L"Не указан механизм шифрования"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        rig.Start(E_Line::Tcp);
        c.Setup(rig);
        EXPECT_FALSE(rig.Open());
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, c.Text);
        EXPECT_EQ(rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "DISC"}));
        EXPECT_FALSE(std::filesystem::exists(rig.Folder.Path() / "hls_gmac_5A5243000000002A.ic"));
    }
}

// Get blocks must come numbered one after the other; the meter's repeated or skipped block ends the read.
TEST(MetPrRefusal, GetBlocksOutOfSequenceAreRefused)
{
    for (const auto fault : {T_DlmsTestMeter::E_BlockFault::RepeatBlock, T_DlmsTestMeter::E_BlockFault::SkipBlock}) {
        SCOPED_TRACE(fault == T_DlmsTestMeter::E_BlockFault::RepeatBlock ? "repeated" : "skipped");
        T_MeterRig rig;
        T_DlmsTestMeter::S_DlmsBehaviour dlms;
        dlms.MaxPdu = 128;
        dlms.GetBlockFault = fault;
        rig.Meter.AddObject(7, "1.0.99.1.0.255", 2, T_AxdrWriter().OctetString(Pattern(600, 1)).Bytes());
        rig.Start(E_Line::Tcp, dlms);
        ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
        T_DLMS_DataResult result;
        EXPECT_FALSE(rig.Spodes().GetRequest(rig.Err, TObis(L"1.0.99.1.0.255"), C_ICID_ProfileGeneric, 2, result));
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"GetResponseWithDataBlock - неправильный номер блока");
        EXPECT_FALSE(result.IsData());
    }
}

// A device that knows no secret sends our own challenge (and, for HLS-GMAC, our own system title) back: it
// is refused before any reply goes out.
TEST(MetPrRefusal, AReflectingDeviceIsRefusedBeforeAnyReply)
{
    for (const E_Mech mech : {E_Mech::HLS2, E_Mech::HLS5}) {
        SCOPED_TRACE(MechName(mech));
        T_MeterRig rig;
        T_DlmsTestMeter::S_DlmsBehaviour dlms;
        dlms.ReflectChallenge = true;
        rig.Start(E_Line::Tcp, dlms);
        UseMech(rig, mech);
        EXPECT_FALSE(rig.Open());
        EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_CommonOpen);
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"Устройство не подтвердило свою подлинность");
        EXPECT_EQ(rig.Meter.Exchange(), (std::vector<std::string>{"DISC", "SNRM", "AARQ", "DISC"}));
        EXPECT_NE(rig.Log.Text().find(L"Устройство не подтвердило свою подлинность: вызов устройства (StoC) совпадает"),
                  std::wstring::npos);
    }
}

// The meter's refusals of a service come back as its own error, named, not as a fault of the program; the
// next request still goes.
TEST(MetPrRefusal, AnExceptionResponseAndAServiceErrorAreTheMetersRefusal)
{
    struct S_Case {
        const wchar_t* Pdu;
        const wchar_t* Text;
    };
    const S_Case cases[] = {
        {L"D80102", L"Устройство отклонило запрос: служба не разрешена, служба не поддерживается"},
        {L"0E050502", L"Устройство отклонило запрос: ошибка службы read (access, 2)"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(StrConvert_WStrToUtf8(c.Pdu));
        T_MeterRig rig;
        rig.Start(E_Line::Tcp);
        ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
        T_DlmsTestMeter::S_DlmsBehaviour dlms;
        dlms.GetRefusal = Hex(c.Pdu);
        rig.Meter.SetDlmsBehaviour(dlms);
        T_DLMS_DataResult result;
        EXPECT_FALSE(rig.Spodes().GetRequest(rig.Err, TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2, result));
        EXPECT_EQ(rig.Err.GetLastCode(), C_ERC_ExtDevice);
        EXPECT_EQ(rig.Err.GetLastItem()->MesMain, c.Text);
        EXPECT_TRUE(T_MetPr_Spodes::ClearErrIfPossible(rig.Err));
    }
}

// A meter that answers only in empty blocks that are never the last is refused after a few of them.
TEST(MetPrRefusal, ARunOfEmptyBlocksIsRefused)
{
    T_MeterRig rig;
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.MaxPdu = 128;
    dlms.EmptyBlocks = true;
    rig.Meter.AddObject(7, "1.0.99.1.0.255", 2, T_AxdrWriter().OctetString(Pattern(600, 1)).Bytes());
    rig.Start(E_Line::Tcp, dlms);
    ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
    T_DLMS_DataResult result;
    EXPECT_FALSE(rig.Spodes().GetRequest(rig.Err, TObis(L"1.0.99.1.0.255"), C_ICID_ProfileGeneric, 2, result));
    EXPECT_EQ(rig.Err.GetLastItem()->MesMain, L"GetResponseWithDataBlock - устройство передаёт пустые блоки");
    // DISC, SNRM, AARQ, the Get and three polls for the next block.
    EXPECT_EQ(rig.Meter.Exchange().size(), 7u);
}

// A meter that holds the client to the negotiated block: the proposal names Get and Set, so both pass.
TEST(MetPrRefusal, AStrictMeterServesGetAndSetOfTheProposal)
{
    T_MeterRig rig;
    T_DlmsTestMeter::S_DlmsBehaviour dlms;
    dlms.StrictConformance = true;
    rig.Meter.AddObject(1, "0.0.96.1.0.255", 2, T_AxdrWriter().OctetString(Pattern(4, 1)).Bytes(),
                        {{C_DlmsAnyone}, {C_DlmsAnyone}});
    rig.Start(E_Line::Tcp, dlms);
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    TXDR_Variant value;
    value.SetTag_OctetString()->Value.Put_Buffer(Pattern(4, 9), false);
    EXPECT_TRUE(rig.Spodes().SetRequest(rig.Err, TObis(L"0.0.96.1.0.255"), C_ICID_Data, 2, value)) << rig.Err.GetFrStr();
    EXPECT_EQ(rig.Meter.Value(1, "0.0.96.1.0.255", 2), T_AxdrWriter().OctetString(Pattern(4, 9)).Bytes());
}

// A cancel or a dropped line while the AARQ is answered reads as what it was, not as a missing AARE.
TEST(MetPrRefusal, ACancelOrADroppedLineDuringTheAarqSaysSo)
{
    struct S_Case {
        const char* Name;
        T_HdlcTestMeter::E_LateFault Fault;
        E_ErrorCode Code;
    };
    const S_Case cases[] = {
        {"cancel", T_HdlcTestMeter::E_LateFault::Silent, C_ERC_UserCancel},
        {"dropped line", T_HdlcTestMeter::E_LateFault::HangUp, C_ERC_CommonRead},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        T_HdlcTestMeter::S_Behaviour link;
        link.LateFault = c.Fault;
        rig.Start(E_Line::Tcp, {}, link);
        if (c.Code == C_ERC_UserCancel)
            rig.CancelWhen = [&rig] { return rig.Meter.Apdus().size() == 1; };
        EXPECT_FALSE(rig.Open());
        EXPECT_EQ(rig.Err.GetLastCode(), c.Code) << rig.Err.GetFrStr();
        EXPECT_FALSE(rig.ErrorHas(L"Не получен AARE"));
    }
}

// A connection dropped during a read, as the request comes or half-way through the answer, ends the read with
// what happened and what to check before connecting anew.
TEST(MetPrRefusal, ADroppedConnectionTellsWhatToCheck)
{
    for (const auto fault : {T_HdlcTestMeter::E_LateFault::HangUp, T_HdlcTestMeter::E_LateFault::CutAnswer}) {
        SCOPED_TRACE(static_cast<int>(fault));
        T_MeterRig rig;
        T_HdlcTestMeter::S_Behaviour link;
        link.LateFault = fault;
        link.LateFaultFrom = 2; // the first after the AARQ
        rig.Start(E_Line::Tcp, {}, link);
        ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
        T_DLMS_DataResult result;
        EXPECT_FALSE(rig.Spodes().GetRequest(rig.Err, TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2, result));
        EXPECT_EQ(rig.Err.GetFrStr(), L"Ошибка чтения данных из соединения (соединение разорвано). Проверьте линию "
                                      L"связи и питание счётчика, затем подключитесь заново.");
    }
}

// A session whose line goes silent: the read ends by its time-out and the close sends no release under the
// stale sequence numbers, only a DISC with a short wait; after a dropped line the close sends nothing.
TEST(MetPrRefusal, TheCloseAfterALinkFailureIsShort)
{
    struct S_Case {
        const char* Name;
        T_HdlcTestMeter::E_LateFault Fault;
        std::vector<std::string> Tail;
    };
    const S_Case cases[] = {
        {"silent", T_HdlcTestMeter::E_LateFault::Silent, {"GET 8 0.0.1.0.0.255 2", "DISC"}},
        {"dropped line", T_HdlcTestMeter::E_LateFault::HangUp, {"GET 8 0.0.1.0.0.255 2"}},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        T_MeterRig rig;
        T_HdlcTestMeter::S_Behaviour link;
        link.LateFault = c.Fault;
        link.LateFaultFrom = 2;
        rig.Params.TimeOutRead = 300;
        rig.Start(E_Line::Tcp, {}, link);
        ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
        T_DLMS_DataResult result;
        EXPECT_FALSE(rig.Spodes().GetRequest(rig.Err, TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2, result));
        const auto started = std::chrono::steady_clock::now();
        rig.Close();
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
        const std::vector<std::string> exchange = rig.Meter.Exchange();
        ASSERT_GE(exchange.size(), c.Tail.size());
        EXPECT_EQ(std::vector<std::string>(exchange.end() - static_cast<std::ptrdiff_t>(c.Tail.size()), exchange.end()),
                  c.Tail);
        EXPECT_EQ(std::count(exchange.begin(), exchange.end(), "RLRQ"), 0);
    }
}

// A meter whose answer is lost on the line and who answers the poll for it with RR, never sending the answer
// again: the read fails with the link's error, and so does every later request on the same connection, at once
// and without an I-frame going out under the stale sequence numbers; the close still sends its DISC.
TEST(MetPrRefusal, AfterALostLinkEveryRequestFailsAtOnceWithTheLinksError)
{
    T_MeterRig rig;
    T_HdlcTestMeter::S_Behaviour link;
    link.LostAnswerOf = 2; // the first after the AARQ
    link.RrToRepeatPoll = true;
    rig.Start(E_Line::Tcp, {}, link);
    ASSERT_TRUE(rig.Open(false)) << rig.Err.GetFrStr();
    const TObis clock(L"0.0.1.0.0.255");
    T_DLMS_DataResult result;
    ASSERT_FALSE(rig.Spodes().GetRequest(rig.Err, clock, C_ICID_Clock, 2, result));
    ASSERT_TRUE(T_MetPr_Spodes::IsLinkFailure(rig.Err)) << rig.Err.GetFrStr();
    const TError::Item loss = *rig.Err.GetLastItem();
    const std::size_t framesAtLoss = rig.Meter.Trace().size();

    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        TError err;
        EXPECT_FALSE(rig.Spodes().GetRequest(err, clock, C_ICID_Clock, 2, result));
        ASSERT_TRUE(err.IsError());
        EXPECT_EQ(err.GetLastCode(), loss.MainCode);
        EXPECT_EQ(err.GetLastItem()->MesMain, loss.MesMain);
    }
    rig.Close();
    const std::vector<T_HdlcTestMeter::S_TraceItem> trace = rig.Meter.Trace();
    ASSERT_GT(trace.size(), framesAtLoss);
    for (std::size_t i = framesAtLoss; i < trace.size(); ++i)
        EXPECT_FALSE(trace[i].FromClient && (trace[i].Frame.Control & 1) == 0)
            << "an I-frame after the loss: " << rig.Meter.TraceText();
    EXPECT_EQ(rig.Meter.Exchange().back(), "DISC");
    EXPECT_EQ(rig.Meter.Apdus().size(), 2u);
}

namespace {

bool Contains(const TByteVector& pBytes, const TByteVector& pPart)
{
    return std::search(pBytes.begin(), pBytes.end(), pPart.begin(), pPart.end()) != pBytes.end();
}

// The proof of the meter's answer to an HLS reply in a frame's information field; empty when there is none.
TByteVector HlsProof(const TByteVector& pInfo)
{
    const TByteVector head{0xC7, 0x01, 0xC1, 0x00, 0x01, 0x00, 0x09};
    const auto at = std::search(pInfo.begin(), pInfo.end(), head.begin(), head.end());
    if (at == pInfo.end() || pInfo.end() - at < static_cast<std::ptrdiff_t>(head.size() + 1))
        return {};
    const auto proof = at + static_cast<std::ptrdiff_t>(head.size() + 1);
    const std::size_t length = *(proof - 1);
    if (static_cast<std::size_t>(pInfo.end() - proof) < length)
        return {};
    return TByteVector(proof, proof + static_cast<std::ptrdiff_t>(length));
}

} // namespace

// Answers that hold a secret (a modem PIN, an APN password, the meter's HLS proof) are masked wherever they
// reach the log, and so is the check sequence of every frame with a masked byte: nothing lets a secret be
// read or tested offline from the log folder.
TEST(MetPrSecrets, SecretAnswersAndTheirCheckSequencesStayOutOfTheLog)
{
    const TByteVector pin = Utf8(L"7359");
    const TByteVector apnPassword = Utf8(L"ApnPw-93xQ");
    T_MeterRig rig;
    rig.Meter.AddObject(45, "0.0.25.4.0.255", 3, T_AxdrWriter().OctetString(pin).Bytes());
    rig.Meter.AddObject(5240, "0.0.96.150.0.255", 3, T_AxdrWriter().OctetString(apnPassword).Bytes());
    rig.Start(E_Line::Tcp);

    rig.AsHlsAes();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    T_DLMS_DataResult result;
    ASSERT_TRUE(rig.Spodes().GetRequest(rig.Err, TObis(L"0.0.25.4.0.255"), C_ICID_GPRS_ModemSetup, 3, result))
        << rig.Err.GetFrStr();
    std::vector<T_DLMS_DataResult> results;
    ASSERT_TRUE(rig.Spodes().GetRequestWithList(
        rig.Err,
        {T_DLMS_AttrMetDescriptorWS(TObis(L"0.0.25.4.0.255"), C_ICID_GPRS_ModemSetup, 3),
         T_DLMS_AttrMetDescriptorWS(TObis(L"0.0.96.150.0.255"), C_ICID_ExtendedGSMSettings, 3)},
        results))
        << rig.Err.GetFrStr();
    ASSERT_EQ(results.size(), 2u);
    ASSERT_TRUE(rig.Close()) << rig.Err.GetFrStr();
    rig.AsHlsGmac();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    ASSERT_TRUE(rig.Close()) << rig.Err.GetFrStr();

    const std::wstring log = rig.Log.Text();
    std::vector<TByteVector> secrets{pin, apnPassword};
    for (const auto& item : rig.Meter.Trace()) {
        const TByteVector proof = HlsProof(item.Frame.Info);
        if (!proof.empty())
            secrets.push_back(TByteVector(proof.end() - 4, proof.end()));
    }
    ASSERT_EQ(secrets.size(), 4u) << "two HLS proofs";
    for (const TByteVector& secret : secrets) {
        SCOPED_TRACE(Str_BytesToHex(secret, L' '));
        std::wstring text;
        StrConvert_Utf8ToWStr(std::string(secret.begin(), secret.end()), text);
        EXPECT_EQ(log.find(text), std::wstring::npos);
        EXPECT_EQ(log.find(Str_BytesToHex(secret, L' ')), std::wstring::npos);
        EXPECT_EQ(log.find(Str_BytesToHex(secret, 0)), std::wstring::npos);
    }
    // The meter's frames with a secret: header as sent, information field and FCS masked.
    unsigned masked = 0;
    for (const auto& item : rig.Meter.Trace()) {
        const bool secret = std::any_of(secrets.begin(), secrets.end(),
                                        [&item](const TByteVector& pSecret) { return Contains(item.Frame.Info, pSecret); });
        if (item.FromClient || !secret)
            continue;
        const std::size_t header = 3 + item.Frame.Dest.size() + item.Frame.Source.size() + 1 + 2;
        TByteVector expected(item.Bytes.begin(), item.Bytes.begin() + static_cast<std::ptrdiff_t>(header));
        expected.insert(expected.end(), item.Bytes.size() - header - 1, '*');
        expected.push_back(0x7E);
        EXPECT_NE(log.find(Str_BytesToHex(expected, L' ')), std::wstring::npos) << Str_BytesToHex(item.Bytes, L' ');
        ++masked;
    }
    EXPECT_EQ(masked, 4u) << "the PIN, the list and the two proofs";
    EXPECT_NE(log.find(L"Receive PDU GetResponse ***"), std::wstring::npos);
}

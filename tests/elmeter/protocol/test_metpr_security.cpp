// The security commands against the test meter: which request changes a password by the model's SPODES
// version and the connection's mechanism, a new password written as the very bytes the login sends, neither
// password in the log, the security setup read, and the refusals before anything is sent.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "metpr_test_util.h"
#include "script/zr_scmd_push.h"

using namespace metpr_test;

namespace {

// The reader's association object, of class 15. On a SPODES 4 meter of the first model the path
// cases expect it to be changed by a write of attribute 7. Everywhere else it is changed by method
// 2, the same way as the configurator's object on the next line.
const std::string C_Obis_Reader = "0.0.40.0.2.255";
const std::string C_Obis_Configurator = "0.0.40.0.3.255";
// Two logical device names that the tests set as the meter's LDN. Under SPODES 4 with AES, the
// first gives an attribute write for the reader password and the second gives an ACTION, as the
// path cases below expect.
const char* const C_LDN_OvraA = "ZRCOVRA1010044123456";
const char* const C_LDN_OvraB = "ZRCOVRA3110044123456";
// The refusal expected wherever a password change is asked over an HLS GMAC association and is
// turned down before anything is sent.
const wchar_t* const C_GMACRefusal =
    L"Режим смены ключа с шифрованием GMAC не поддерживается. Попробуйте в режиме AES-128.";

// The meter's security objects, those of the maker's meters unless changed.
S_TestSecurity Security(uint8_t pInstance = 2)
{
    // Both secrets go in as UTF-8 bytes. Instance 2 is the default. Instance 0 serves meters that
    // name no SPODES version, which are asked for the security setup with instance 0 in its OBIS.
    S_TestSecurity security{Utf8(C_LlsPassword), Utf8(C_HlsAesKey)};
    security.Instance = pInstance;
    return security;
}

// A configurator of a meter of the given SPODES version and model, by AES-128 or GMAC, its security objects
// and its answers as given.
void OpenConfigurator(T_MeterRig& pRig, const std::string& pVersion, const char* pLDN, bool pGmac,
                      const std::optional<S_TestSecurity>& pSecurity = Security(),
                      const T_DlmsTestMeter::S_DlmsBehaviour& pDlms = {})
{
    // The identity comes first because the SPODES version and LDN it carries decide which requests
    // the password commands send.
    S_TestIdentity identity;
    identity.SpodesVersion = pVersion;
    identity.LDN = Ascii(pLDN);
    TestMeter_AddIdentity(pRig.Meter, identity);
    // With nullopt the meter has no security objects at all. The tests use this to get
    // ObjectUndefined answers.
    if (pSecurity)
        TestMeter_AddSecurity(pRig.Meter, *pSecurity);
    // The GMAC configurator client is registered with the meter before Start, so the association
    // opened below can find its keys.
    if (pGmac)
        pRig.Meter.AddClient(C_Configurator, E_DlmsAuth::HLS_GMAC, Hex(C_GmacAuthKeyHex), Hex(C_GmacBlockKeyHex));
    pRig.Start(E_Line::Tcp, pDlms);
    if (pGmac)
        pRig.AsHlsGmac();
    else
        pRig.AsHlsAes();
    // The client type is set to configurator after the mechanism is chosen and before Open. The
    // security write commands refuse any other client.
    pRig.Params.DLMS_ClientType = C_DLMSCln_Configurator;
    ASSERT_TRUE(pRig.Open()) << pRig.Err.GetFrStr();
    // Clearing after Open leaves only the command's own requests in the exchange that the tests
    // compare.
    pRig.Meter.ClearExchange();
}

// A new password marked for writing; the command writes none unless asked.
void NewPassword(T_MeterValue_String& pValue, const std::wstring& pText)
{
    pValue.Value = pText;
    // SetForWrite(1) marks the value. A password that is not marked is not written, so a case can
    // change one password and leave the other alone.
    pValue.SetForWrite(1);
}

struct S_PathCase {
    const char* Name;
    std::string Version;
    bool OvraB;
    bool Gmac;
    // The exact requests expected, in order. An empty list means the command sends nothing.
    std::vector<std::string> Requests;
    E_ResultSummary Reader;
    E_ResultSummary Configurator;
    // A refusal text is compared with the last error item only where a case gives one.
    const wchar_t* ReaderRefusal; // null: none
    const wchar_t* ConfiguratorRefusal;
};

// Gives each instantiation its case name. GoogleTest accepts only letters, digits and underscores
// there, so the names are written that way.
std::string PathName(const ::testing::TestParamInfo<S_PathCase>& pInfo)
{
    return pInfo.param.Name;
}

class MetPrSecurityPaths : public ::testing::TestWithParam<S_PathCase> {};

} // namespace

TEST_P(MetPrSecurityPaths, ChangeBothPasswords)
{
    const S_PathCase& c = GetParam();
    T_MeterRig rig;
    OpenConfigurator(rig, c.Version, c.OvraB ? C_LDN_OvraB : C_LDN_OvraA, c.Gmac);
    T_ScriptCmd_SetSecurity cmd;
    NewPassword(cmd.PasswordRDR, L"Reader-2025");
    NewPassword(cmd.PasswordCFG, L"Configurator-2025");
    ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();

    EXPECT_EQ(rig.Meter.Exchange(), c.Requests);
    EXPECT_EQ(cmd.Result_PswRDR.Result, c.Reader);
    EXPECT_EQ(cmd.Result_PswCfg.Result, c.Configurator);
    // No cipher change is asked in any case, so that part of the result is always NotNeeded.
    EXPECT_EQ(cmd.Result_Chiper.Result, C_ResSum_NotNeeded);
    if (c.ReaderRefusal != nullptr) {
        EXPECT_EQ(cmd.Result_PswRDR.Error.GetLastItem()->MesMain, c.ReaderRefusal);
    }
    if (c.ConfiguratorRefusal != nullptr) {
        EXPECT_EQ(cmd.Result_PswCfg.Error.GetLastItem()->MesMain, c.ConfiguratorRefusal);
    }
}

// How the cases follow from version and mechanism. SPODES 4 with AES writes reader attribute 7.
// SPODES 3, SPODES 2 and SPODES 4 for the second model call method 2 of both objects. Under GMAC,
// SPODES 4 refuses both changes with nothing sent, while SPODES 3 on the second model sends only
// the reader's ACTION and refuses the configurator. SPODES 5 refuses the reader change and sends
// only the configurator's method.
INSTANTIATE_TEST_SUITE_P(VersionsAndMechanisms, MetPrSecurityPaths,
                         ::testing::Values(S_PathCase{"Spodes4Aes",
                                                      "4.0",
                                                      false,
                                                      false,
                                                      {"SET 15 0.0.40.0.2.255 7", "ACTION 15 0.0.40.0.3.255 2"},
                                                      C_ResSum_CompleteSuccess,
                                                      C_ResSum_CompleteSuccess,
                                                      nullptr,
                                                      nullptr},
                                           S_PathCase{"Spodes3Aes",
                                                      "3.1",
                                                      false,
                                                      false,
                                                      {"ACTION 15 0.0.40.0.2.255 2", "ACTION 15 0.0.40.0.3.255 2"},
                                                      C_ResSum_CompleteSuccess,
                                                      C_ResSum_CompleteSuccess,
                                                      nullptr,
                                                      nullptr},
                                           S_PathCase{"Spodes2Aes",
                                                      "2.4",
                                                      false,
                                                      false,
                                                      {"ACTION 15 0.0.40.0.2.255 2", "ACTION 15 0.0.40.0.3.255 2"},
                                                      C_ResSum_CompleteSuccess,
                                                      C_ResSum_CompleteSuccess,
                                                      nullptr,
                                                      nullptr},
                                           S_PathCase{"Spodes4AesOvraB",
                                                      "4.0",
                                                      true,
                                                      false,
                                                      {"ACTION 15 0.0.40.0.2.255 2", "ACTION 15 0.0.40.0.3.255 2"},
                                                      C_ResSum_CompleteSuccess,
                                                      C_ResSum_CompleteSuccess,
                                                      nullptr,
                                                      nullptr},
                                           S_PathCase{"Spodes4Gmac",
                                                      "4.0",
                                                      false,
                                                      true,
                                                      {},
                                                      C_ResSum_CompleteError,
                                                      C_ResSum_CompleteError,
                                                      C_GMACRefusal,
                                                      C_GMACRefusal},
                                           S_PathCase{"Spodes3GmacOvraB",
                                                      "3.1",
                                                      true,
                                                      true,
                                                      {"ACTION 15 0.0.40.0.2.255 2"},
                                                      C_ResSum_CompleteSuccess,
                                                      C_ResSum_CompleteError,
                                                      nullptr,
                                                      C_GMACRefusal},
                                           S_PathCase{
                                               "Spodes5Aes",
                                               "5.0",
                                               false,
                                               false,
                                               {"ACTION 15 0.0.40.0.3.255 2"},
                                               C_ResSum_CompleteError,
                                               C_ResSum_CompleteSuccess,
                                               L"Смена пароля для чтения не поддерживается для этой версии СПОДЭС",
                                               nullptr}),
                         PathName);

struct S_AgreeCase {
    const char* Name;
    std::string Version;
    bool Gmac;
    // With a refusal, the read must show the write right off and give the refusal text. Without
    // one, exactly one request goes out.
    const wchar_t* Refusal; // null: the write goes to the meter
};

class MetPrReaderPasswordReadAndWrite : public ::testing::TestWithParam<S_AgreeCase> {};

// The read of the reader password tells what its write does on this meter over this connection: where the write
// is refused before anything is sent, the read turns the write right off and gives the write's own refusal;
// where the write goes out, the right stays and no refusal is given.
TEST_P(MetPrReaderPasswordReadAndWrite, TheReadTellsWhatTheWriteDoes)
{
    const S_AgreeCase& c = GetParam();
    T_MeterRig rig;
    // A meter that names no version gets its security objects at instance 0, so the read finds
    // them where such meters are asked.
    OpenConfigurator(rig, c.Version, C_LDN_OvraA, c.Gmac, Security(c.Version.empty() ? 0 : 2));
    T_ScriptCmd_GetSecurity read;
    ASSERT_TRUE(rig.Run(read)) << rig.Err.GetFrStr();
    // The write right reported by the read is exactly the inverse of whether a refusal is
    // expected.
    EXPECT_EQ(read.PasswordRDR.AccessMode_Write, c.Refusal == nullptr);
    EXPECT_EQ(read.PasswordRDR_Refusal, c.Refusal != nullptr ? c.Refusal : L"");

    // Clearing after the read makes the write's own requests the only ones counted below.
    rig.Meter.ClearExchange();
    T_ScriptCmd_SetSecurity write;
    NewPassword(write.PasswordRDR, L"Reader-2025");
    ASSERT_TRUE(rig.Run(write)) << rig.Err.GetFrStr();
    if (c.Refusal != nullptr) {
        EXPECT_TRUE(rig.Meter.Exchange().empty());
        ASSERT_NE(write.Result_PswRDR.Error.GetLastItem(), nullptr);
        // The write's refusal must be the same text the read already reported, so the two commands
        // agree.
        EXPECT_EQ(write.Result_PswRDR.Error.GetLastItem()->MesMain, read.PasswordRDR_Refusal);
    } else {
        EXPECT_EQ(rig.Meter.Exchange().size(), 1u);
        EXPECT_EQ(write.Result_PswRDR.Result, C_ResSum_CompleteSuccess);
    }
}

// NoVersionGmac fails both the version check and the mechanism check, and it expects the GMAC
// text. Where both apply, the GMAC refusal is the one given.
INSTANTIATE_TEST_SUITE_P(
    VersionsAndMechanisms, MetPrReaderPasswordReadAndWrite,
    ::testing::Values(
        S_AgreeCase{"NoVersionAes", "", false, L"Смена пароля для чтения не поддерживается для этой версии СПОДЭС"},
        S_AgreeCase{"NoVersionGmac", "", true, C_GMACRefusal}, S_AgreeCase{"Spodes3Aes", "3.1", false, nullptr},
        S_AgreeCase{"Spodes4Aes", "4.0", false, nullptr}, S_AgreeCase{"Spodes4Gmac", "4.0", true, C_GMACRefusal}),
    [](const ::testing::TestParamInfo<S_AgreeCase>& pInfo) { return std::string(pInfo.param.Name); });

// What the write sends is what the login sends: the reader logs in with the new password afterwards. A
// hexadecimal password goes as the bytes it spells. The log holds neither password in any form.
TEST(MetPrSecurity, ANewPasswordIsTheLoginsBytesAndNeverLogged)
{
    // Non-ASCII text makes the encoding visible: seven two-byte Cyrillic letters, a hyphen and two
    // more Cyrillic letters make 19 UTF-8 bytes.
    const std::wstring readerPassword = L"Счётчик-ЧТ";
    // Sixteen spaced hex bytes. With IsHex set, the meter must receive the bytes they spell, not
    // this text. The test expects them to equal the ASCII of "1234567890abcdef".
    const std::wstring configuratorHex = L"31 32 33 34 35 36 37 38 39 30 61 62 63 64 65 66";
    T_MeterRig rig;
    OpenConfigurator(rig, "4.0", C_LDN_OvraA, false);
    T_ScriptCmd_SetSecurity cmd;
    NewPassword(cmd.PasswordRDR, readerPassword);
    NewPassword(cmd.PasswordCFG, configuratorHex);
    cmd.PasswordCFG.IsHex = true;
    ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
    EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);

    // The value the meter stored for attribute 7, still in its A-XDR octet-string form.
    const TByteVector written = rig.Meter.Value(15, C_Obis_Reader, 7);
    EXPECT_EQ(written, T_AxdrWriter().OctetString(Utf8(readerPassword)).Bytes());
    EXPECT_EQ(rig.Meter.Calls(15, C_Obis_Configurator, 2),
              std::vector<TByteVector>{T_AxdrWriter().OctetString(Ascii("1234567890abcdef")).Bytes()});
    ASSERT_TRUE(rig.Close()) << rig.Err.GetFrStr();

    // Skipping two bytes drops the octet-string tag and its one length byte. One byte is enough
    // because 19 is under 128. What remains becomes the meter's new LLS password for the reader.
    rig.Meter.AddClient(C_Reader, E_DlmsAuth::LLS, TByteVector(written.begin() + 2, written.end()));
    rig.AsReader();
    // The login takes the same wide text as the write. The open succeeds only if both encode it to
    // the same bytes.
    rig.Params.AutPassword = readerPassword;
    EXPECT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Close();

    const std::wstring log = rig.Log.Text();
    // The confirmation line must be there, so the search that follows is made over a log that
    // recorded the write.
    EXPECT_NE(log.find(L"Запись секрета ассоциации - OK"), std::wstring::npos);
    // Each form is searched: the text, its spaced UTF-8 hex, the hex the configurator gave, the
    // ASCII it spells and that ASCII's spaced hex.
    for (const std::wstring& secret :
         {readerPassword, Str_BytesToHex(Utf8(readerPassword), L' '), configuratorHex,
          std::wstring(L"1234567890abcdef"), Str_BytesToHex(Ascii("1234567890abcdef"), L' ')})
        EXPECT_EQ(log.find(secret), std::wstring::npos) << "a password in the log";
}

// The security setup of a SPODES 3 meter is read; the secrets are never fetched. A SPODES 2 meter has no
// security setup: nothing is asked for it.
TEST(MetPrSecurity, ReadsTheSecuritySetupByVersion)
{
    for (const auto& [version, withSetup] : {std::make_pair("3.1", true), std::make_pair("2.4", false)}) {
        SCOPED_TRACE(version);
        T_MeterRig rig;
        OpenConfigurator(rig, version, C_LDN_OvraA, false);
        T_ScriptCmd_GetSecurity cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        // Attribute 7 holds the secret, and it is never read for either version.
        EXPECT_EQ(rig.Meter.Reads(15, C_Obis_Reader, 7), 0u);
        EXPECT_EQ(rig.Meter.Reads(15, C_Obis_Configurator, 7), 0u);
        // Both versions keep the reader password writable, as the path cases for 3.1 and 2.4
        // succeed.
        EXPECT_TRUE(cmd.PasswordRDR.AccessMode_Write);
        EXPECT_EQ(cmd.PasswordRDR.SourceCosemObject.Obis, TObis(L"0.0.40.0.2.255"));
        if (withSetup) {
            // SPODES 3 asks attributes 2 to 5 of the class 64 object at instance 2 and one class 1
            // value. The invocation counter of 7 is expected from that last value.
            EXPECT_EQ(rig.Meter.Exchange(),
                      (std::vector<std::string>{"GET 64 0.0.43.0.2.255 2", "GET 64 0.0.43.0.2.255 3",
                                                "GET 64 0.0.43.0.2.255 4", "GET 64 0.0.43.0.2.255 5",
                                                "GET 1 0.0.43.1.2.255 2"}));
            EXPECT_EQ(cmd.InvocationCounter.Value, 7u);
            EXPECT_TRUE(cmd.ServerSystemT.IsGood());
            EXPECT_EQ(cmd.ResultSummary, C_ResSum_CompleteSuccess);
        } else {
            // For 2.4 nothing is sent, and the policy is marked as not present rather than bad.
            EXPECT_TRUE(rig.Meter.Exchange().empty());
            EXPECT_FALSE(cmd.SecurityPolice.AccessMode_Present);
        }
    }
}

// A meter that names no SPODES version, as a server of another make, is asked for the security setup of the
// first instance; one that has none says so in each value.
TEST(MetPrSecurity, AMeterNamingNoSpodesVersionIsAskedForTheFirstSecuritySetup)
{
    for (const bool withSetup : {true, false}) {
        SCOPED_TRACE(withSetup ? "with the setup" : "without");
        T_MeterRig rig;
        S_TestSecurity security = Security(0);
        // A policy and a suite that differ from what Security(0) leaves, so the read is seen to
        // return the meter's own values.
        security.Policy = 0x30;
        security.Suite = 1;
        OpenConfigurator(rig, "", C_LDN_OvraA, false, withSetup ? std::optional(security) : std::nullopt);
        T_ScriptCmd_GetSecurity cmd;
        ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
        // The same five requests on instance 0 are sent whether or not the meter has the objects.
        EXPECT_EQ(rig.Meter.Exchange(),
                  (std::vector<std::string>{"GET 64 0.0.43.0.0.255 2", "GET 64 0.0.43.0.0.255 3",
                                            "GET 64 0.0.43.0.0.255 4", "GET 64 0.0.43.0.0.255 5",
                                            "GET 1 0.0.43.1.0.255 2"}));
        if (withSetup) {
            EXPECT_EQ(cmd.SecurityPolice.Value, 0x30u);
            EXPECT_EQ(cmd.SecuritySite.Value, 1u);
            EXPECT_EQ(cmd.InvocationCounter.Value, 7u);
        } else {
            // A missing setup shows up in each value as its own ObjectUndefined reason.
            EXPECT_EQ(cmd.SecurityPolice.BadReason, Korvel::System::C_ERC_DLMS_ObjectUndefined);
            EXPECT_EQ(cmd.SecuritySite.BadReason, Korvel::System::C_ERC_DLMS_ObjectUndefined);
        }
    }
}

// A server that ends its action answer right after the result: the configurator password changed by the
// method is a success, a method the server does not know is refused in the server's words, as with the
// answer that says no data follows.
TEST(MetPrSecurity, AnActionAnswerEndingAfterItsResultIsThatResult)
{
    for (const bool resultOnly : {false, true}) {
        for (const bool known : {true, false}) {
            SCOPED_TRACE(std::string(resultOnly ? "result only" : "no-data byte") + (known ? ", known" : ", unknown"));
            T_MeterRig rig;
            T_DlmsTestMeter::S_DlmsBehaviour dlms;
            // When set, the server ends its ACTION answer right after the result. When clear, the
            // answer carries the byte that says no data follows. Both must read the same.
            dlms.ActionResultOnly = resultOnly;
            // Without security objects the configurator's method 2 is unknown to the meter, which
            // gives the refused case.
            OpenConfigurator(rig, "4.0", C_LDN_OvraA, false, known ? std::optional(Security()) : std::nullopt, dlms);
            T_ScriptCmd_SetSecurity cmd;
            NewPassword(cmd.PasswordCFG, L"Configurator-2025");
            ASSERT_TRUE(rig.Run(cmd)) << rig.Err.GetFrStr();
            EXPECT_EQ(rig.Meter.Exchange(), std::vector<std::string>{"ACTION 15 0.0.40.0.3.255 2"});
            if (known) {
                EXPECT_EQ(cmd.Result_PswCfg.Result, C_ResSum_CompleteSuccess);
                // The method was called once, so one ACTION reached it.
                EXPECT_EQ(rig.Meter.Calls(15, C_Obis_Configurator, 2).size(), 1u);
                // A known method ends the case here. The refusal checks below apply only to the
                // unknown one.
                continue;
            }
            EXPECT_EQ(cmd.Result_PswCfg.Result, C_ResSum_CompleteError);
            const Korvel::System::TError::Item* refusal = cmd.Result_PswCfg.Error.GetLastItem();
            ASSERT_NE(refusal, nullptr);
            EXPECT_EQ(refusal->SubCode, Korvel::System::C_ERC_DLMS_ObjectUndefined);
            // The message is the library's name for the meter's action result, so the refusal is
            // given in the server's words.
            EXPECT_EQ(refusal->MesMain, GetName_E_DLMS_ActionResult(C_DLMS_ActRes_ObjectUndefined));
        }
    }
}

// A reader is refused, and so is an empty new password; nothing reaches the meter.
TEST(MetPrSecurity, RefusalsBeforeAnythingIsSent)
{
    T_MeterRig rig;
    // The security objects are added directly at the default instance, with no identity, so the
    // client check is the only thing that can stop the first run.
    TestMeter_AddSecurity(rig.Meter, {Utf8(C_LlsPassword), Utf8(C_HlsAesKey)});
    rig.Start(E_Line::Tcp);
    rig.AsReader();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Meter.ClearExchange();
    T_ScriptCmd_SetSecurity write;
    NewPassword(write.PasswordRDR, L"Reader-2025");
    EXPECT_FALSE(rig.Run(write));
    // A reader association is refused by client type before any request.
    EXPECT_EQ(write.ResultError.GetLastItem()->MesMain, L"Эта команда работает только в режиме клиента 'Конфигуратор'");
    rig.Close();

    // The error is cleared so the next refusal becomes the last item that gets checked.
    rig.Err.Clear();
    rig.AsHlsAes();
    ASSERT_TRUE(rig.Open()) << rig.Err.GetFrStr();
    rig.Meter.ClearExchange();
    // An empty reader password, even though marked, fails the whole command. The configurator's
    // valid one is not sent either, and the empty exchange shows it.
    NewPassword(write.PasswordRDR, L"");
    NewPassword(write.PasswordCFG, L"Configurator-2025");
    EXPECT_FALSE(rig.Run(write));
    EXPECT_EQ(write.ResultError.GetLastItem()->MesMain, L"Новый пароль для чтения не задан");
    EXPECT_TRUE(rig.Meter.Exchange().empty());
}

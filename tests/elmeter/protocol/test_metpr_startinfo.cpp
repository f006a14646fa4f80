// The start information against the test meter on both lines: the forms of the logical device name, the
// SPODES version text, and the identification of a communication module.

#include <gtest/gtest.h>

#include "metpr_test_util.h"

using namespace metpr_test;

namespace {

// Logical names of the three objects the start information reads in these tests, each at attribute
// 2 of class 1: the logical device name, the SPODES version text and the manufacturer object.
const std::string C_Obis_LDN = "0.0.42.0.0.255";
const std::string C_Obis_SpodesVersion = "0.0.96.1.6.255";
const std::string C_Obis_Manufacturer = "0.0.96.1.3.255";

// Each TEST_P runs once per E_Line value listed at the end of the file, and each run gets a fresh
// rig.
class MetPrStartInfo : public ::testing::TestWithParam<E_Line> {
protected:
    // Start must precede Open. The loops below add or replace meter objects after Open, and later
    // reads on the same association see the new values.
    T_MeterRig Rig;

    // The start information read once more on the open association, into pInfo as the wrapper keeps it.
    void Read(T_MeterStartInfo& pInfo)
    {
        // A failed ASSERT here returns only from Read, not from the test. The caller then goes on
        // checking whatever info holds.
        ASSERT_TRUE(Rig.Spodes().LoadStartInfo(Rig.Err, pInfo)) << Rig.Err.GetFrStr();
    }
};

// Raw bytes to append to ASCII text, so a name can end in non-printable bytes.
TByteVector Bytes(std::initializer_list<uint8_t> pBytes)
{
    return TByteVector(pBytes);
}

// pHead is taken by value, so the copy is extended and the caller's vector stays untouched.
TByteVector Concat(TByteVector pHead, const TByteVector& pTail)
{
    pHead.insert(pHead.end(), pTail.begin(), pTail.end());
    return pHead;
}

} // namespace

// One record read again and again, as the wrapper keeps it from one meter to the next: each name leaves
// nothing of the one before. Only a name without the maker's code makes the manufacturer object read.
TEST_P(MetPrStartInfo, TheLogicalDeviceNameInItsForms)
{
    // Sign and SignFlag give the expected maker sign and whether the name carries it. StarFlag
    // says whether the name counts as starred. Maker is the expected manufacturer name.
    // ManufacturerRead says whether this round must send a Get to the manufacturer object.
    struct S_Case {
        const char* Name;
        TByteVector Value; // A-XDR data of the name
        S_DlmsAccess Access;
        const wchar_t* LDN; // null: refused
        const wchar_t* Sign;
        bool SignFlag;
        bool StarFlag;
        const wchar_t* Maker;
        bool ManufacturerRead;
    };
    // The default access lets the read pass, as the good cases show. The refused case uses {{},
    // {}} instead, and the meter denies the read.
    const S_DlmsAccess all;
    // Worked numbers: after "ZRCabc" the bytes 00 00 01 00 are shown as the number 256. After
    // "ZRC*" the bytes 01 02 03 04 become 16909060 (0x01020304), so the '*' stays plain text and
    // StarFlag is false. A non-octet-string Unsigned(7) is shown as "7" with no sign.
    const std::vector<S_Case> cases = {
        {"series mark", T_AxdrWriter().OctetString(Ascii("ZRCOVRA1010044123456")).Bytes(), all,
         L"ZRCOVRA1010044123456", L"ZRC", true, false, L"Корвел ИП", false},
        {"star", T_AxdrWriter().OctetString(Ascii("ZRC101*0044123456")).Bytes(), all, L"ZRC101*0044123456", L"ZRC",
         false, true, L"Корвел ИП", false},
        {"serial suffix", T_AxdrWriter().OctetString(Concat(Ascii("ZRCabc"), Bytes({0x00, 0x00, 0x01, 0x00}))).Bytes(),
         all, L"ZRCabc256", L"ZRC", false, false, L"Корвел ИП", false},
        {"star among control bytes is a serial suffix",
         T_AxdrWriter().OctetString(Concat(Ascii("ZRC*"), Bytes({0x01, 0x02, 0x03, 0x04}))).Bytes(), all,
         L"ZRC*16909060", L"ZRC", false, false, L"Корвел ИП", false},
        {"another maker", T_AxdrWriter().OctetString(Ascii("ABC12345")).Bytes(), all, L"ABC12345", L"ABC", false,
         false, L"Korvel", true},
        {"three bytes", T_AxdrWriter().OctetString(Ascii("ZRC")).Bytes(), all, L"ZRC", L"", false, false, L"Korvel",
         true},
        {"not an octet string", T_AxdrWriter().Unsigned(7).Bytes(), all, L"7", L"", false, false, L"Korvel", true},
        {"refused", T_AxdrWriter().OctetString(Ascii("ZRCOVRA1010044123456")).Bytes(), {{}, {}}, nullptr, L"", false,
         false, L"Korvel", true},
    };
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    // Declared once outside the loop so that each case proves the new read overwrites every field
    // left by the previous name.
    T_MeterStartInfo info;
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Rig.Meter.AddObject(1, C_Obis_LDN, 2, c.Value, c.Access);
        const std::size_t manufacturerReads = Rig.Meter.Reads(1, C_Obis_Manufacturer, 2);
        Read(info);
        if (c.LDN != nullptr) {
            EXPECT_TRUE(info.LDN.IsGood());
            EXPECT_EQ(info.LDN.Value, c.LDN);
        } else {
            // A refused name is bad with the meter's access denial as its reason. The remaining
            // fields are still checked below.
            EXPECT_TRUE(info.LDN.IsBad());
            EXPECT_EQ(info.LDN.BadReason, C_ERC_DLMS_AccesDenied);
        }
        EXPECT_EQ(info.ManufactureSign.Value, c.Sign);
        // The sign is good exactly when the expected text is non-empty; *c.Sign tests its first
        // wide character.
        EXPECT_EQ(info.ManufactureSign.IsGood(), *c.Sign != 0);
        EXPECT_EQ(info.IsLDNContainSign, c.SignFlag);
        EXPECT_EQ(info.IsLDNContainStar, c.StarFlag);
        EXPECT_EQ(info.ManufactureName.Value, c.Maker);
        EXPECT_EQ(Rig.Meter.Reads(1, C_Obis_Manufacturer, 2) - manufacturerReads, c.ManufacturerRead ? 1u : 0u);
        // Local time is expected good in every round, whatever became of the name.
        EXPECT_TRUE(info.LocalDateTime.IsGood());
    }
}

// The text is always kept as received. Major and minor come out only for "N.M" forms such as "2.3"
// and "3.10". The forms "2", "2.3.1" and "0.5" make both numbers bad.
TEST_P(MetPrStartInfo, TheSpodesVersionText)
{
    struct S_Case {
        const char* Text;
        int64_t Major; // -1: bad with C_ERC_Convert
        // Ignored when Major is -1.
        uint64_t Minor;
    };
    const S_Case cases[] = {
        {"2.3", 2, 3},  {"3.10", 3, 10}, {"2", -1, 0}, {"2.3.1", -1, 0},
        {"0.5", -1, 0}, {"2.x", 2, UINT64_MAX},
    };
    Rig.Start(GetParam());
    ASSERT_TRUE(Rig.Open(false)) << Rig.Err.GetFrStr();
    T_MeterStartInfo info;
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.Text);
        Rig.Meter.AddObject(1, C_Obis_SpodesVersion, 2, T_AxdrWriter().OctetString(Ascii(c.Text)).Bytes());
        Read(info);
        EXPECT_EQ(info.SpodesVersionTxt.Value, Str_ConvertToString(std::string(c.Text)));
        if (c.Major < 0) {
            // One failed conversion makes both numbers bad: "2.3.1" keeps neither 2 nor 3.
            for (const T_MeterValue_UInt* number : {&info.SpodesVersionHi, &info.SpodesVersionLo}) {
                EXPECT_TRUE(number->IsBad());
                EXPECT_EQ(number->BadReason, C_ERC_Convert);
            }
        } else {
            ASSERT_TRUE(info.SpodesVersionHi.IsGood());
            ASSERT_TRUE(info.SpodesVersionLo.IsGood());
            EXPECT_EQ(info.SpodesVersionHi.Value, static_cast<uint64_t>(c.Major));
            EXPECT_EQ(info.SpodesVersionLo.Value, c.Minor);
        }
    }

    // A refused version marks all three with the meter's refusal.
    Rig.Meter.AddObject(1, C_Obis_SpodesVersion, 2, T_AxdrWriter().OctetString(Ascii("3.1")).Bytes(), {{}, {}});
    Read(info);
    // The list is typed explicitly because the text and the numbers are different value types that
    // share only T_MeterValueBase.
    for (const T_MeterValueBase* field :
         std::initializer_list<const T_MeterValueBase*>{&info.SpodesVersionTxt, &info.SpodesVersionHi,
                                                        &info.SpodesVersionLo}) {
        EXPECT_TRUE(field->IsBad());
        EXPECT_EQ(field->BadReason, C_ERC_DLMS_AccesDenied);
    }
}

// A client of communication module 0 (client address 80) opens with HLS and reads the module's six
// identification objects from where the reference data places them; the module's record reaches the
// reference data.
TEST_P(MetPrStartInfo, ACommunicationModuleClientReadsTheModuleIdentification)
{
    const std::vector<std::pair<std::string, TByteVector>> objects = {
        {"0.0.96.1.150.255", T_AxdrWriter().OctetString(Ascii("CM-0017")).Bytes()},
        {"0.0.96.1.151.255", T_AxdrWriter().OctetString(Ascii("ZR-GSM4")).Bytes()},
        {"0.0.96.1.152.255", T_AxdrWriter().OctetString(Ascii("1.0.9")).Bytes()},
        {"0.0.96.1.153.255", T_AxdrWriter().OctetString(Ascii("Korvel")).Bytes()},
        {"0.0.96.1.154.255", T_AxdrWriter().OctetString(Hex(L"07E7011F02000000FF800000")).Bytes()},
        {"0.0.96.1.156.255", T_AxdrWriter().OctetString(Ascii("2")).Bytes()},
    };
    for (const auto& [obis, value] : objects)
        Rig.Meter.AddObject(1, obis, 2, value);
    // The client is registered with its HLS key before Start, so the meter knows it when the
    // association opens.
    Rig.Meter.AddClient(80, E_DlmsAuth::HLS_AES, Utf8(C_HlsAesKey));
    Rig.Start(GetParam());
    Rig.AsHlsAes();
    Rig.Params.DLMS_ClientType = C_DLMSCln_CM;
    Rig.Params.CM_Number = 0;
    ASSERT_TRUE(Rig.Open()) << Rig.Err.GetFrStr();

    T_CMStartInfo module;
    // The 0 is the module number, matching CM_Number above.
    ASSERT_TRUE(Rig.Informer->Get_ModemStartInfo(Rig.Err, 0, module)) << Rig.Err.GetFrStr();
    EXPECT_EQ(module.Serial.Value, L"CM-0017");
    EXPECT_EQ(module.Model.Value, L"ZR-GSM4");
    EXPECT_EQ(module.FWVersion.Value, L"1.0.9");
    EXPECT_EQ(module.Manufacture.Value, L"Korvel");
    EXPECT_EQ(module.ProtocolVersion.Value, L"2");
    ASSERT_TRUE(module.ManufactureDate.IsGood());
    EXPECT_EQ(module.ManufactureDate.Value.Year, 2023);
    EXPECT_EQ(module.ManufactureDate.Value.Day, 31);
    // The serial also records the COSEM object it came from.
    EXPECT_EQ(module.Serial.SourceCosemObject.Obis, TObis(L"0.0.96.1.150.255"));
    ASSERT_TRUE(Rig.Close()) << Rig.Err.GetFrStr();

    std::vector<std::string> gets;
    for (const auto& object : objects)
        gets.push_back("GET 1 " + object.first + " 2");
    // DISC, SNRM and AARQ open the link. ACTION 15 on 0.0.40.0.0.255 method 1 is the HLS reply to
    // the association object. The six Gets follow in table order, and Close sends RLRQ and DISC.
    EXPECT_EQ(Rig.Meter.Exchange(),
              (std::vector<std::string>{"DISC", "SNRM", "AARQ", "ACTION 15 0.0.40.0.0.255 1", gets[0], gets[1],
                                        gets[2], gets[3], gets[4], gets[5], "RLRQ", "DISC"}));
}

// LineParamName names each instance after its line.
INSTANTIATE_TEST_SUITE_P(Lines, MetPrStartInfo, ::testing::Values(E_Line::Pty, E_Line::Tcp), LineParamName);

#include <gtest/gtest.h>

#include <string>

#include "test_dlms_meter.h"
#include "transport/trpr_test_util.h"
#include "dlms/zr_dlms_pduvariant.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;
using namespace Korvel::Test;

namespace {

TByteVector ByteRun(unsigned pCount, uint8_t pFirst)
{
    TByteVector bytes;
    for (unsigned i = 0; i < pCount; ++i)
        bytes.push_back(static_cast<uint8_t>(pFirst + i));
    return bytes;
}

} // namespace

// The AARE of the Green Book's LN example (no authentication, conformance 00 10 1D, max PDU 239), and one
// asking for HLS-2 with the meter's system title and a 16-byte challenge, written out by hand.
TEST(TestMeterDlms, AareGoldenBytes)
{
    S_TestAare plain;
    EXPECT_EQ(TestDlms_Aare(plain), Hex(L"6129A109060760857405080101A203020100A305A103020100"
                                        L"BE10040E0800065F1F040000101D00EF0007"));

    S_TestAare hls;
    hls.Diagnostic = 14;
    hls.RespondingTitle = {'Z', 'R', 'C', 0, 0, 0, 0, 0x2A};
    hls.AuthRequired = true;
    hls.Mechanism = 2;
    hls.Challenge = ByteRun(16, 1);
    hls.MaxPdu = 0x0400;
    EXPECT_EQ(TestDlms_Aare(hls), Hex(L"6156A109060760857405080101A203020100A305A10302010E"
                                      L"A40A04085A5243000000002A" L"88020780" L"890760857405080202"
                                      L"AA128010" L"0102030405060708090A0B0C0D0E0F10"
                                      L"BE10040E0800065F1F040000101D04000007"));

    // The library reads what the meter writes.
    TSmartBuffer bytes(TestDlms_Aare(hls));
    T_DLMS_PDUVariant pdu(nullptr);
    TError err;
    ASSERT_TRUE(pdu.Parse(err, bytes)) << err.GetFrStr();
    ASSERT_NE(pdu.AARE(), nullptr);
    EXPECT_EQ(pdu.AARE()->MechanismName, C_Mechanism_AES128);
    EXPECT_EQ(pdu.AARE()->RespACSEReq, 0x8000);
    EXPECT_EQ(pdu.AARE()->AuthentificationValue, hls.Challenge);
    EXPECT_EQ(pdu.AARE()->RespAPTitle, hls.RespondingTitle);
    EXPECT_EQ(pdu.AARE()->InitiateResponse->MaxPDUSize, 0x0400);
}

// An LLS AARQ with the password "12345678" and the proposed conformance 00 3E 07, written out by hand.
TEST(TestMeterDlms, ReadsAnAarq)
{
    S_TestAarq aarq;
    ASSERT_TRUE(TestDlms_ReadAarq(Hex(L"6036A109060760857405080101" L"8A020780" L"8B0760857405080201"
                                      L"AC0A80083132333435363738" L"BE10040E01000000065F1F0400003E07FFFF"),
                                  aarq));
    EXPECT_EQ(aarq.Context, 1);
    EXPECT_TRUE(aarq.AuthRequired);
    ASSERT_TRUE(aarq.Mechanism.has_value());
    EXPECT_EQ(*aarq.Mechanism, 1);
    EXPECT_EQ(aarq.AuthValue, Hex(L"3132333435363738"));
    EXPECT_EQ(aarq.DlmsVersion, 6);
    EXPECT_EQ(aarq.Conformance, (std::array<uint8_t, 3>{0x00, 0x3E, 0x07}));
    EXPECT_EQ(aarq.ClientMaxPdu, 0xFFFF);

    // A length running past the content, and an empty user information field, are no AARQ.
    EXPECT_FALSE(TestDlms_ReadAarq(Hex(L"6037A109060760857405080101"), aarq));
    EXPECT_FALSE(TestDlms_ReadAarq(Hex(L"600DA109060760857405080101BE00"), aarq));
}

// FIPS-197 appendix C.1, and the HLS-GMAC example of the Green Book in both directions.
TEST(TestMeterDlms, CipherGoldenAnswers)
{
    EXPECT_EQ(TestDlms_Aes128(ByteRun(16, 0), Hex(L"00112233445566778899AABBCCDDEEFF")),
              Hex(L"69C4E0D86A7B0430D8CDB78070B4C55A"));
    const TByteVector blockKey = ByteRun(16, 0);
    const TByteVector authKey = ByteRun(16, 0xD0);
    EXPECT_EQ(TestDlms_GmacAnswer(blockKey, authKey, Hex(L"4D4D4D0000000001"), 1, Hex(L"503677524A323146")),
              Hex(L"10000000011A52FE7DD3E72748973C1E28"));
    EXPECT_EQ(TestDlms_GmacAnswer(blockKey, authKey, Hex(L"4D4D4D0000BC614E"), 0x01234567, Hex(L"4B35366956616759")),
              Hex(L"1001234567FE1466AFB3DBCD4F9389E2B7"));
}

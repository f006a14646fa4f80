/*
 * Tests T_ConnectParams: the DLMS client address it derives from the client role, its role checks,
 * how SetCMNumber switches role or refuses a number, and its one-line text form. WithClient fills
 * four fields of a default record to build each case. Every other check calls only const getters.
 * SetCMNumber is the one call that changes the record, and it reports refusals through a TError.
 * Refusals must leave role and number unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "values/zr_connectparams.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// A new record's text already shows address 16 and protocol Spodes, so the default arguments leave
// those two fields as a fresh record has them.
T_ConnectParams WithClient(E_DLMSClientType pType, uint32_t pCustomAddr = 16, int pCMNumber = 0,
                           E_MeterProtocolIdent pProtocol = C_MetPr_SPODES) {
    T_ConnectParams tParams;
    tParams.DLMS_ClientType = pType;
    tParams.DLMS_ClientAddr = pCustomAddr;
    tParams.CM_Number = pCMNumber;
    tParams.MeterProtocol = pProtocol;
    return tParams;
}

// A default record, whose role reads -1 in its text, gives 0xFFFFFFFF. The fixed roles give 16,
// 32, 48 and 64. The module role adds CM_Number to 80, so number 3 gives 83. Custom returns the
// stored DLMS_ClientAddr, whether 16 or 77.
TEST(ConnectParams, ClientAddressFollowsRole) {
    struct S_Case {
        T_ConnectParams Params;
        uint32_t Address;
    };
    const std::vector<S_Case> tCases = {
        {T_ConnectParams(), 0xFFFFFFFFu},
        {WithClient(C_DLMSCln_Public), 16},
        {WithClient(C_DLMSCln_Reader), 32},
        {WithClient(C_DLMSCln_Configurator), 48},
        {WithClient(C_DLMSCln_Initiative), 64},
        {WithClient(C_DLMSCln_CM, 16, 3), 83},
        {WithClient(C_DLMSCln_CM, 16, 0), 80},
        {WithClient(C_DLMSCln_Custom), 16},
        {WithClient(C_DLMSCln_Custom, 77), 77},
    };
    for (size_t i = 0; i < tCases.size(); ++i) {
        EXPECT_EQ(tCases[i].Params.GetDLMSClientAddress(), tCases[i].Address) << "case " << i;
    }
}

// The predicates read the address, not only the role. Custom with 48 counts as configurator and
// with 64 as initiative, while 49 matches nothing. The CM role also counts as Config. Under
// SPODUS, CM reads false and SPODUS true. A configurator on protocol 61107 matches no predicate.
TEST(ConnectParams, RoleTests) {
    struct S_Case {
        T_ConnectParams Params;
        bool Public, Reader, Config, Initiative, Meter, CM, Spodus;
    };
    const std::vector<S_Case> tCases = {
        {WithClient(C_DLMSCln_Reader), false, true, false, false, true, false, false},
        {WithClient(C_DLMSCln_Custom, 48), false, false, true, false, true, false, false},
        {WithClient(C_DLMSCln_Custom, 49), false, false, false, false, false, false, false},
        {WithClient(C_DLMSCln_CM), false, false, true, false, false, true, false},
        {WithClient(C_DLMSCln_CM, 16, 0, C_MetPr_SPODUS), false, false, true, false, false, false, true},
        {WithClient(C_DLMSCln_Public, 16, 0, C_MetPr_SPODUS), true, false, false, false, false, false, true},
        {WithClient(C_DLMSCln_Configurator, 16, 0, C_MetPr_61107), false, false, false, false, false, false, false},
        {WithClient(C_DLMSCln_Custom, 64), false, false, false, true, true, false, false},
    };
    for (size_t i = 0; i < tCases.size(); ++i) {
        const S_Case& c = tCases[i];
        EXPECT_EQ(c.Params.IsClientType_Public(), c.Public) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_Reader(), c.Reader) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_Config(), c.Config) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_Initiative(), c.Initiative) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_Meter(), c.Meter) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_CM(), c.CM) << "case " << i;
        EXPECT_EQ(c.Params.IsClientType_SPODUS(), c.Spodus) << "case " << i;
    }
}

// One SetCMNumber case: role and number before the call, the argument, the expected return, error
// code and detail text, and role and number after.
struct S_CMNumberCase {
    const char* Name;
    E_DLMSClientType TypeBefore;
    int CMBefore;
    int Number;
    bool Ok;
    E_ErrorCode Code;
    const wchar_t* Details;
    E_DLMSClientType TypeAfter;
    int CMAfter;
};

// Without this overload, gtest prints a parameter it cannot format as raw bytes.
void PrintTo(const S_CMNumberCase& pCase, std::ostream* pOut) {
    *pOut << "type " << pCase.TypeBefore << " number " << pCase.Number;
}

class ConnectParamsCMNumber : public ::testing::TestWithParam<S_CMNumberCase> {};

// A refusal must add exactly one error item, whose details hold the rejected number as text. The
// last two checks also cover refusals, proving the record was not touched.
TEST_P(ConnectParamsCMNumber, SwitchesRoleOrRefuses) {
    const S_CMNumberCase& c = GetParam();
    T_ConnectParams tParams = WithClient(c.TypeBefore, 16, c.CMBefore);
    TError tErr;
    EXPECT_EQ(tParams.SetCMNumber(tErr, c.Number), c.Ok);
    EXPECT_EQ(tErr.GetLastCode(), c.Code);
    if (!c.Ok) {
        ASSERT_EQ(tErr.Items.size(), 1u);
        EXPECT_EQ(tErr.Items[0].MesDetails, c.Details);
    }
    EXPECT_EQ(tParams.DLMS_ClientType, c.TypeAfter);
    EXPECT_EQ(tParams.CM_Number, c.CMAfter);
}

// 0, 15, 100 and 110 are accepted, while -2, 16, 99 and 111 are refused with InvalidData. A reader
// takes 100 to 110 and keeps its role, but a module number such as 0 gives ObjectState with empty
// details. A configurator given 0 becomes CM, and CM given -1 returns to configurator with -1
// stored. A reader given -1 keeps its old number 5.
INSTANTIATE_TEST_SUITE_P(
    ConnectParams, ConnectParamsCMNumber,
    ::testing::Values(
        S_CMNumberCase{"ReaderToModem100", C_DLMSCln_Reader, 0, 100, true, C_ERC_NoError,
                       L"", C_DLMSCln_Reader, 100},
        S_CMNumberCase{"ReaderToModem110", C_DLMSCln_Reader, 0, 110, true, C_ERC_NoError,
                       L"", C_DLMSCln_Reader, 110},
        S_CMNumberCase{"Number16Refused", C_DLMSCln_Configurator, 0, 16, false, C_ERC_InvalidData,
                       L"16", C_DLMSCln_Configurator, 0},
        S_CMNumberCase{"NumberMinus2Refused", C_DLMSCln_Configurator, 0, -2, false, C_ERC_InvalidData,
                       L"-2", C_DLMSCln_Configurator, 0},
        S_CMNumberCase{"Number99Refused", C_DLMSCln_Configurator, 0, 99, false, C_ERC_InvalidData,
                       L"99", C_DLMSCln_Configurator, 0},
        S_CMNumberCase{"Number111Refused", C_DLMSCln_Configurator, 0, 111, false, C_ERC_InvalidData,
                       L"111", C_DLMSCln_Configurator, 0},
        S_CMNumberCase{"ReaderRefusesModule", C_DLMSCln_Reader, 5, 0, false, C_ERC_ObjectState,
                       L"", C_DLMSCln_Reader, 5},
        S_CMNumberCase{"ConfiguratorToModule0", C_DLMSCln_Configurator, 0, 0, true, C_ERC_NoError,
                       L"", C_DLMSCln_CM, 0},
        S_CMNumberCase{"ModuleToModule15", C_DLMSCln_CM, 2, 15, true, C_ERC_NoError,
                       L"", C_DLMSCln_CM, 15},
        S_CMNumberCase{"ModuleBackToConfigurator", C_DLMSCln_CM, 2, -1, true, C_ERC_NoError,
                       L"", C_DLMSCln_Configurator, -1},
        S_CMNumberCase{"ReaderKeepsItsNumber", C_DLMSCln_Reader, 5, -1, true, C_ERC_NoError,
                       L"", C_DLMSCln_Reader, 5}),
    [](const ::testing::TestParamInfo<S_CMNumberCase>& pInfo) { return std::string(pInfo.param.Name); });

// Module 2 gives 80 + 2 = 82. Then -1 restores the configurator, whose address is 48 again.
TEST(ConnectParams, ModuleAndBackRestoresConfigurator) {
    T_ConnectParams tParams = WithClient(C_DLMSCln_Configurator);
    TError tErr;
    ASSERT_TRUE(tParams.SetCMNumber(tErr, 2));
    EXPECT_EQ(tParams.GetDLMSClientAddress(), 82u);
    ASSERT_TRUE(tParams.SetCMNumber(tErr, -1));
    EXPECT_EQ(tParams.GetDLMSClientAddress(), 48u);
    EXPECT_FALSE(tErr.IsError());
}

// Pins the whole text of a fresh record: field order, the ", " separators and which values are
// quoted. Some are quoted, such as DLMS_ClientAddr; others are not, such as DLMS_HiAddress.
TEST(ConnectParams, TextOfNewRecord) {
    EXPECT_EQ(T_ConnectParams().GetFrStr_All(),
              L"ConnectType: IRH, MeterProtocol: Spodes, MeterTransport: Automatic, ModemTransport: Automatic, "
              L"ConnectTransport: Automatic, MeterAddress: '', DLMS_HiAddress: 1, DLMS_ClientAddr: '16', "
              L"DLMS_ClientType: '-1', AutPassword: '', GMAC_Key: '', SecMech: '0', SerialPortName: ''");
}

// The password and key texts must not appear anywhere, and each is shown as '***'. Meter address
// and port name are still printed verbatim.
TEST(ConnectParams, TextNeverShowsSecrets) {
    T_ConnectParams tParams = WithClient(C_DLMSCln_Configurator);
    tParams.AutPassword = L"s3cretPass";
    tParams.GMAC_Key = L"000102030405060708090A0B0C0D0E0F";
    tParams.MeterAddress = L"145";
    tParams.SerialPortName = "/dev/ttyUSB0";
    const UnicodeString tText = tParams.GetFrStr_All();
    EXPECT_EQ(tText.find(L"s3cretPass"), UnicodeString::npos);
    EXPECT_EQ(tText.find(L"000102030405060708090A0B0C0D0E0F"), UnicodeString::npos);
    EXPECT_NE(tText.find(L"AutPassword: '***', GMAC_Key: '***'"), UnicodeString::npos);
    EXPECT_NE(tText.find(L"MeterAddress: '145'"), UnicodeString::npos);
    EXPECT_NE(tText.find(L"SerialPortName: '/dev/ttyUSB0'"), UnicodeString::npos);
}

} // namespace

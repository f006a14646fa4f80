/*
 * Tests the free functions that turn meter enum values into display names, phase counts and error
 * codes. Each table row calls a function while the vector is built and stores the result beside
 * the expected value, so every call has run before any check. Values with no enumerator are
 * reached through As and must produce each function's own fallback text. Known entries are
 * compared character by character. The DLMS result-to-error mappings are checked for both the
 * data-access and action tables, along with which codes count as an answer from the meter.
 */
#include <gtest/gtest.h>

#include "values/zr_meterenums.h"

#include <initializer_list>
#include <vector>

using namespace Korvel::Elmeter;
using Korvel::System::E_ErrorCode;
using Korvel::System::UnicodeString;

namespace {

// Got holds a value already computed, not a call, so a crash inside a name function happens while
// the table is built rather than at the failing row.
struct S_EnumNameCase {
    const char* What;
    UnicodeString Got;
    UnicodeString Expected;
};

// A plain cast lets tests pass integers that have no enumerator, including negative ones.
template <typename E>
E As(int32_t pValue) {
    return static_cast<E>(pValue);
}

// Unknown values give each function's own prefix; listed empty texts stay empty only under rule A.
TEST(MeterEnums, UnknownValuesGiveTheirPrefix) {
    // Fallback shapes differ between functions: "MetPr# 0" has no space, "CmdTag # 203" has one,
    // and several use a bare "# n". CmdTag -1 prints 4294967295, so that function formats as
    // unsigned 32-bit, while ClientType -2 prints signed. Unit 58 is empty in Russian but "# 58"
    // in English and in the general name. C_Type_Other falls back to "# 100".
    const std::vector<S_EnumNameCase> tCases = {
        {"MetPr 0", GetName_E_MeterProtocolIdent(As<E_MeterProtocolIdent>(0)), L"MetPr# 0"},
        {"TrPr 255", GetName_E_TransportProtocolIdent(C_TrPr_Ident_Automatic), L"Automatic"},
        {"TrPr 14", GetName_E_TransportProtocolIdent(As<E_TransportProtocolIdent>(14)), L"TrPr# 14"},
        {"CmdTag 203", GetName_E_ScriptCmdTag(As<E_ScriptCmdTag>(203)), L"CmdTag # 203"},
        {"CmdTag -1 unsigned", GetName_E_ScriptCmdTag(As<E_ScriptCmdTag>(-1)), L"CmdTag # 4294967295"},
        {"ICID 2", GetName_E_COSEM_ICID(As<E_COSEM_ICID>(2)), L"ICID # 2"},
        {"ConnectType 7", GetName_E_ConnectType(As<E_ConnectType>(7)), L"# 7"},
        {"State 6", GetName_E_MeterObjectState(As<E_MeterObjectState>(6)), L"Статус # 6"},
        {"PDU 2", GetName_E_DLMS_PDU_TAG(As<E_DLMS_PDU_TAG>(2)), L"PDU # 2"},
        {"DARes 5", GetName_E_DLMS_DataAccessResult(As<E_DLMS_DataAccessResult>(5)), L"Ошибка # 5"},
        {"ActRes 17", GetName_E_DLMS_ActionResult(As<E_DLMS_ActionResult>(17)), L"Ошибка # 17"},
        {"ProfileTag 16", GetName_E_ProfileTag(As<E_ProfileTag>(16)), L"Tag # 16"},
        {"ClientType -2 signed", GetName_E_DLMSClientType(As<E_DLMSClientType>(-2)), L"# -2"},
        {"SecMech 0 empty", GetName_E_SecurityMechanism(C_SecMech_Unknown), L""},
        {"ProfileTag 7 empty", GetName_E_ProfileTag(C_PrfTag_AUSPD_DailyProfile), L""},
        {"MeterObject 1016", GetName_E_MeterObjectID(As<E_MeterObjectID>(1016)), L"# 1016"},
        {"Threshold Other", GetName_E_ThresoldObjectType(C_Type_Other), L"# 100"},
        {"Speed 10", GetName_E_SerialPortSpeed(As<E_SerialPortSpeed>(10)), L"# 10"},
        {"AutoConnect 7", GetName_E_AutoConnectMode(As<E_AutoConnectMode>(7)), L"# 7"},
        {"UnitRU 58", GetSINameRU_E_COSEM_Unit(As<E_COSEM_Unit>(58)), L""},
        {"UnitEN 58", GetSINameEN_E_COSEM_Unit(As<E_COSEM_Unit>(58)), L"# 58"},
        {"Unit 58", GetName_E_COSEM_Unit(As<E_COSEM_Unit>(58)), L"# 58"},
        {"Energy 7", GetNameShort_E_EnergyType(As<E_EnergyType>(7)), L"# 7"},
    };
    for (const S_EnumNameCase& tCase : tCases) {
        EXPECT_EQ(tCase.Got, tCase.Expected) << tCase.What;
    }
}

// Entries whose spelling or characters are easy to get wrong.
TEST(MeterEnums, TrickyTextsAreKeptExactly) {
    const std::vector<S_EnumNameCase> tCases = {
        {"SetArea", GetName_E_ScriptCmdTag(C_SCTag_SetArea), L"SetArea???? It is not command!"},
        {"Passport", GetName_E_ScriptCmdTag(C_SCTag_GetPasport), L"GetPassport"},
        {"FinishedError", GetName_E_MeterObjectState(C_MetState_FinishedError), L"Завершил работу ошибкой "},
        {"DARes 13", GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_ScopeOfAccessViolated),
         L"Нарушение области доступа"},
        {"ActRes 13", GetName_E_DLMS_ActionResult(C_DLMS_ActRes_ScopeOfAccessViolated),
         L"Нурашение области доступа"},
        {"DARes 0 Cyrillic", GetName_E_DLMS_DataAccessResult(C_DLMS_DARes_Success), L"\u041E\u041A"},
        {"ICID 29", GetName_E_COSEM_ICID(C_ICID_AutoConnect), L"AutoCnnect"},
        {"ICID 41", GetName_E_COSEM_ICID(C_ICID_TCP_UDP_Setup), L"UDP_Setup"},
        {"ICID 0", GetName_E_COSEM_ICID(C_ICID_NoDLMSClass), L"<->"},
        {"ICID 8201", GetName_E_COSEM_ICID(C_ICID_AdvProfileFilter), L"AdvProfileFilter"},
        {"DegCel RU", GetSINameRU_E_COSEM_Unit(C_COSEM_Unit_DegCel), L"\u00B0\u0421"},
        {"Currency EN", GetSINameEN_E_COSEM_Unit(C_COSEM_Unit_Currency), L"\u20BD"},
        {"Ohm EN", GetSINameEN_E_COSEM_Unit(C_COSEM_Unit_Ohm), L"\u03A9"},
        {"dBmV EN", GetSINameEN_E_COSEM_Unit(C_COSEM_Unit_dBmV), L"db\u00B5V"},
        {"VAh RU", GetSINameRU_E_COSEM_Unit(C_COSEM_Unit_VAh), L"В\u00B7А\u00B7ч"},
        {"CorFluxH RU", GetSINameRU_E_COSEM_Unit(C_COSEM_Unit_CorFluxH), L"м\u00B3/ч"},
        {"FluxH RU", GetSINameRU_E_COSEM_Unit(C_COSEM_Unit_FluxH), L""},
        {"Unit 0 EN", GetSINameEN_E_COSEM_Unit(C_COSEM_Unit_NoSpecified), L"a"},
        {"EMC_RS", GetName_E_COSEM_Unit(C_COSEM_Unit_EMC_RS),
         L"Постоянная ПУ для полной энерегии (импульс на ампер-час)"},
        {"PassportData", GetName_E_ProfileTag(C_PrfTag_AUSPD_MeterPush), L"Профиль пасспортных данных"},
        {"PowerQuality", GetName_E_ProfileTag(C_PrfTag_AUSPD_EventsPowerQuality), L"Журнал качетсва энергии"},
        {"GPRSSetup", GetName_E_MeterObjectID(C_MeterObject_CM_GPRSSetup), L"Расширенные настройки GSM"},
        {"Unconfirmed", GetName_E_PushOperationMethod(C_PushOperMethod_Unconfirmed), L"Без потверждения"},
        {"AuthAndEncrypt", GetName_E_ProtectionType(C_ProtectionType_AuthAndEncrypt), L"Аутентификация+шифрование"},
        {"115200", GetName_E_SerialPortSpeed(C_SerialSpeed_115200), L"115200"},
        {"PermWinEmrg", GetName_E_AutoConnectMode(C_ACM_PermWinEmrg), L"В окне связи - постоянно, аварийное - сразу"},
        {"AE-", GetNameShort_E_EnergyType(C_EnergyType_AI), L"АЭ-"},
        {"MetPr 102", GetName_E_MeterProtocolIdent(C_MetPr_61107), L"G61107"},
    };
    for (const S_EnumNameCase& tCase : tCases) {
        EXPECT_EQ(tCase.Got, tCase.Expected) << tCase.What;
    }
}

// The data collector reports 13, three-phase reports 3, and the unlisted value 6 gives 0.
TEST(MeterEnums, ElmeterPhasesCountDataCollectorAsThirteen) {
    EXPECT_EQ(GetNumber_E_ElmeterPashes(C_Elmeter_AUSPD), 13u);
    EXPECT_EQ(GetNumber_E_ElmeterPashes(C_Elmeter_3Ph_Trn), 3u);
    EXPECT_EQ(GetNumber_E_ElmeterPashes(As<E_ElmeterPashes>(6)), 0u);
}

// One raw result value and the code each mapping function must return for it.
struct S_ResultCodeCase {
    int32_t Result;
    E_ErrorCode DataAccess;
    E_ErrorCode Action;
};

TEST(MeterEnums, ResultsMapOntoErrorCodes) {
    using namespace Korvel::System;
    // Both tables agree up to 16. From 17 on they differ: data access keeps LongSet and DataBlock,
    // while action sends 17 and 19 to OtherReason. 65535 is NoError for data access but
    // OtherReason for action. Unknown 250 and -1 give OtherReason in both.
    const std::vector<S_ResultCodeCase> tCases = {
        {0, C_ERC_NoError, C_ERC_NoError},
        {1, C_ERC_EDHardWare, C_ERC_EDHardWare},
        {2, C_ERC_ExtDevice, C_ERC_ExtDevice},
        {3, C_ERC_DLMS_AccesDenied, C_ERC_DLMS_AccesDenied},
        {5, C_ERC_DLMS_OtherReason, C_ERC_DLMS_OtherReason},
        {13, C_ERC_DLMS_Scope, C_ERC_DLMS_Scope},
        {15, C_ERC_DLMS_LongAction, C_ERC_DLMS_LongAction},
        {16, C_ERC_DLMS_LongAction, C_ERC_DLMS_LongAction},
        {17, C_ERC_DLMS_LongSet, C_ERC_DLMS_OtherReason},
        {19, C_ERC_DLMS_DataBlock, C_ERC_DLMS_OtherReason},
        {250, C_ERC_DLMS_OtherReason, C_ERC_DLMS_OtherReason},
        {65535, C_ERC_NoError, C_ERC_DLMS_OtherReason},
        {-1, C_ERC_DLMS_OtherReason, C_ERC_DLMS_OtherReason},
    };
    for (const S_ResultCodeCase& tCase : tCases) {
        EXPECT_EQ(GetErrorCode_E_DLMS_DataAccessResult(As<E_DLMS_DataAccessResult>(tCase.Result)), tCase.DataAccess)
            << tCase.Result;
        EXPECT_EQ(GetErrorCode_E_DLMS_ActionResult(As<E_DLMS_ActionResult>(tCase.Result)), tCase.Action)
            << tCase.Result;
    }
}

// A value's reason tells the meter's own refusal apart from a fault of ours.
TEST(MeterEnums, TheMeterAnswerIsToldApartFromOurFaults) {
    using namespace Korvel::System;
    // Every listed result, including the unknown 250 and 77, must map to a code the check treats
    // as the meter's answer. 0 and 65535 are left out because they map to NoError.
    for (const int32_t tResult : {1, 2, 3, 4, 9, 11, 12, 13, 14, 15, 17, 19, 250, 77})
        EXPECT_TRUE(IsMeterAnswer_DataAccessResult(GetErrorCode_E_DLMS_DataAccessResult(
            As<E_DLMS_DataAccessResult>(tResult))))
            << tResult;
    // NoError and codes raised on our side, such as parse errors, timeouts, cancels and
    // exceptions, must never count as a meter answer.
    for (const E_ErrorCode tOurs : {C_ERC_NoError, C_ERC_Parse, C_ERC_DataFormat, C_ERC_TimeOut, C_ERC_UserCancel,
                                    C_ERC_Exception, C_ERC_NoData})
        EXPECT_FALSE(IsMeterAnswer_DataAccessResult(tOurs)) << tOurs;
}

} // namespace

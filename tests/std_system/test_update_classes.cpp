/*
 * Checks the name functions of the update enumerations: each known value maps to its fixed text,
 * and any other value falls back to a numbered form such as "OS # 16" or "Tag # 14". The cases
 * form a table of labelled lambdas, so a failure reports which row broke.
 */
#include <gtest/gtest.h>

#include <functional>

#include "zr_update_classes.h"

using namespace Korvel::System;

namespace {

// One row of the table: a label shown on failure, a lambda that produces the name, and the text it
// must equal.
struct S_UpdNameCase {
    const char* Name;
    std::function<UnicodeString()> Text;
    std::wstring Expected;
};

TEST(UpdateNames, EveryEnumerationNamesItsValuesAndNumbersTheRest)
{
    // The lambdas cast raw numbers to the enumerations, so values with no named constant, such as
    // OS 16 or 34, can be passed.
    const auto os = [](uint32_t pValue) { return GetName_E_UPD_OperatingSystem(static_cast<E_UPD_OperatingSystem>(pValue)); };
    const auto ware = [](uint32_t pValue) { return Get_Name_E_UPD_SoftWareID(static_cast<E_UPD_SoftWareID>(pValue)); };
    // Software and system joined as the ware name followed by the system name in brackets; both
    // parts fall back to numbers, as in "Unknown (OS # 5)".
    const auto both = [](uint32_t pWare, uint32_t pOS) {
        return GetName_SoftwareAndOS(static_cast<E_UPD_SoftWareID>(pWare), static_cast<E_UPD_OperatingSystem>(pOS));
    };
    const std::vector<S_UpdNameCase> cases = {
        {"this program on any system", [&] { return both(18, 254); }, L"OvraMeter (Any OS)"},
        {"this program on Win32", [&] { return both(18, 1); }, L"OvraMeter (Windows Win32)"},
        {"unknown on OS 5", [&] { return both(0, 5); }, L"Unknown (OS # 5)"},
        {"OS 255", [&] { return os(255); }, L"OS # 255"},
        {"OS 16", [&] { return os(16); }, L"OS # 16"},
        {"OS 17", [&] { return os(17); }, L"Linux (Astra, Debian)"},
        {"OS 20", [&] { return os(20); }, L"Linux (v4)"},
        {"OS 33", [&] { return os(33); }, L"Android"},
        {"OS 34", [&] { return os(34); }, L"OS # 34"},
        {"OS 2", [&] { return os(2); }, L"Windows Win64"},
        {"ware 21", [&] { return ware(21); }, L"Ware ID # 21"},
        {"ware 0", [&] { return ware(0); }, L"Unknown"},
        {"server 4", [] { return GetName_E_UPD_ServerState(C_ServSt_GoodBye); }, L"GoodBuy"},
        {"server busy", [] { return GetName_E_UPD_ServerState(C_ServSt_Busy); }, L"Busy"},
        {"server 9", [] { return GetName_E_UPD_ServerState(static_cast<E_UPD_ServerState>(9)); }, L"State # 9"},
        {"ware busy", [] { return GetName_E_UPD_WareState(C_WareSt_Busy); }, L"Busy"},
        {"ware no OS", [] { return GetName_E_UPD_WareState(C_WareSt_NoWareOS); }, L"NoWareOS"},
        {"ware 9", [] { return GetName_E_UPD_WareState(static_cast<E_UPD_WareState>(9)); }, L"State # 9"},
        {"reason cancel", [] { return GetName_E_UPD_BackFunReason(C_UPD_BFReason_CheckCancel); }, L"CheckCancel"},
        {"reason 7", [] { return GetName_E_UPD_BackFunReason(static_cast<E_UPD_BackFunReason>(7)); }, L"Reason # 7"},
        {"tag 4", [] { return GetName_E_UPD_PDU_CmdTag(C_UPD_PDUCmd_GoodBye); }, L"GoodBuy"},
        {"tag 5", [] { return GetName_E_UPD_PDU_CmdTag(C_UPD_PDUCmd_TestRequest); }, L"Test"},
        {"tag 14", [] { return GetName_E_UPD_PDU_CmdTag(static_cast<E_UPD_PDU_CmdTag>(14)); }, L"Tag # 14"},
        {"tag 65535", [] { return GetName_E_UPD_PDU_CmdTag(static_cast<E_UPD_PDU_CmdTag>(65535)); }, L"Tag # 65535"},
    };
    // Each row is checked with EXPECT rather than ASSERT, so every failing row is reported, not
    // only the first.
    for (const S_UpdNameCase& c : cases) EXPECT_EQ(c.Text(), c.Expected) << c.Name;

    // Software 1 to 20 all have names of their own.
    for (uint32_t id = 1; id <= 20; ++id) EXPECT_EQ(ware(id).find(L"Ware ID # "), std::wstring::npos) << id;
}

} // namespace

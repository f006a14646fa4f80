/*
 * Checks the script command factory against a table of every known tag and the class it should
 * make. For each row, the made object must have that dynamic class and report that tag. Tags above
 * C_SCTag_SetArea must be write commands, and a write tag minus 200 must make a read command with
 * the same field count. Each row also copies a one-command script, destroys the source, and then
 * uses every field and method of the copy. Any tag from -1 to 300 outside the table must give
 * null.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "script/zr_scmd_base.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_ethernet.h"
#include "script/zr_scmd_fwupgrade.h"
#include "script/zr_scmd_gsm_at.h"
#include "script/zr_scmd_limiter.h"
#include "script/zr_scmd_most.h"
#include "script/zr_scmd_passport.h"
#include "script/zr_scmd_profile.h"
#include "script/zr_scmd_push.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

// One parameter of the suite: a tag and the dynamic type that CreateScriptCmd must return for it.
struct FactoryRow {
    E_ScriptCmdTag Tag;
    std::type_index Class;
};

// Every tag the factory knows and the class it makes. A new command class adds its row here.
const FactoryRow C_Rows[] = {
    {C_SCTag_GetClock, typeid(T_ScriptCmd_GetClock)},
    {C_SCTag_GetCalendar, typeid(T_ScriptCmd_GetCalendar)},
    {C_SCTag_GetPasport, typeid(T_ScriptCmd_GetPassport)},
    {C_SCTag_Test, typeid(T_ScriptCmd_Test)},
    {C_SCTag_GetCurReadings, typeid(T_ScriptCmd_GetCurReading)},
    {C_SCTag_GetLimiters, typeid(T_ScriptCmd_GetLimiters)},
    {C_SCTag_GetRelay, typeid(T_ScriptCmd_GetRelay)},
    {C_SCTag_GetStatus, typeid(T_ScriptCmd_GetStatus)},
    {C_SCTag_AUSPD_GetMeters, typeid(T_ScriptCmd_AUSPD_GetMeters)},
    {C_SCTag_SetClock, typeid(T_ScriptCmd_SetClock)},
    {C_SCTag_SetCalendar, typeid(T_ScriptCmd_SetCalendar)},
    {C_SCTag_SetLimiters, typeid(T_ScriptCmd_SetLimiters)},
    {C_SCTag_SetRelay, typeid(T_ScriptCmd_SetRelay)},
    {C_SCTag_GetProfile, typeid(T_ScriptCmd_GetProfile)},
    {C_SCTag_SetProfile, typeid(T_ScriptCmd_SetProfile)},
    {C_SCTag_GetPushSettings, typeid(T_ScriptCmd_GetPushSettings)},
    {C_SCTag_SetPushSettings, typeid(T_ScriptCmd_SetPushSettings)},
    {C_SCTag_GetInterfaces, typeid(T_ScriptCmd_GetInterfaces)},
    {C_SCTag_SetInterfaces, typeid(T_ScriptCmd_SetInterfaces)},
    {C_SCTag_GetSecurity, typeid(T_ScriptCmd_GetSecurity)},
    {C_SCTag_SetSecurity, typeid(T_ScriptCmd_SetSecurity)},
    {C_SCTag_CM_Get, typeid(T_ScriptCmd_CM_GetSettings)},
    {C_SCTag_CM_Set, typeid(T_ScriptCmd_CM_SetSettings)},
    {C_SCTag_FWUprgadeGet, typeid(T_ScriptCmd_GetFWUpgrade)},
    {C_SCTag_FWUprgadeSet, typeid(T_ScriptCmd_SetFWUpgrade)},
    {C_SCTag_Ethernet_Get, typeid(T_ScriptCmd_Ethernet_Get)},
    {C_SCTag_Ethernet_Set, typeid(T_ScriptCmd_Ethernet_Set)},
    {C_SCTag_MOST_Get, typeid(T_ScriptCmd_CM_GetMOSTParams)},
    {C_SCTag_MOST_Set, typeid(T_ScriptCmd_CM_SetMOSTParams)},
    {C_SCTag_GSM_AT_Get, typeid(T_ScriptCmd_GetGSM_AT_Params)},
    {C_SCTag_GSM_AT_Set, typeid(T_ScriptCmd_SetGSM_AT_Params)},
};

// A linear search of the table, used to pick out the tags that must make nothing.
bool IsKnown(int pTag)
{
    return std::any_of(std::begin(C_Rows), std::end(C_Rows), [pTag](const FactoryRow& r) { return r.Tag == pTag; });
}

// Uses the tag's name, converted to ASCII, as each instance's test name.
std::string RowName(const ::testing::TestParamInfo<FactoryRow>& pInfo)
{
    return Str_ConvertToASCIIStr(GetName_E_ScriptCmdTag(pInfo.param.Tag));
}

class ScmdFactory : public ::testing::TestWithParam<FactoryRow> {};

} // namespace

TEST_P(ScmdFactory, MakesItsClassWithItsTag)
{
    std::unique_ptr<T_ScriptCmdBase> cmd = CreateScriptCmd(GetParam().Tag);
    ASSERT_NE(cmd, nullptr);
    // typeid on a reference to a polymorphic object gives its dynamic class rather than
    // T_ScriptCmdBase.
    const T_ScriptCmdBase& made = *cmd;
    EXPECT_EQ(std::type_index(typeid(made)), GetParam().Class);
    EXPECT_EQ(cmd->GetTag(), GetParam().Tag);
    // The write flag must agree with the tag's position above C_SCTag_SetArea.
    EXPECT_EQ(cmd->IsWriteCmd(), GetParam().Tag > C_SCTag_SetArea);
    if (cmd->IsWriteCmd()) {
        // Write tags sit 200 above their read tags, so C_SCTag_SetClock minus 200 must make a read
        // command. The equal field counts show that both commands register the same number of
        // fields.
        std::unique_ptr<T_ScriptCmdBase> read = CreateScriptCmd(static_cast<E_ScriptCmdTag>(GetParam().Tag - 200));
        ASSERT_NE(read, nullptr) << "a write command has its read command";
        EXPECT_EQ(read->GetCount_Fields(), cmd->GetCount_Fields()) << "and registers the same fields";
    }
}

// A script copy made through the factory outlives its source: nothing of the copy points into it (the
// sanitizer run sees any dangling field pointer).
TEST_P(ScmdFactory, ScriptCopyOutlivesItsSource)
{
    // The address of context is only compared, never dereferenced, and the copy must carry the
    // same pointer value.
    int context = 0;
    auto src = std::make_unique<T_MeterScript>();
    T_ScriptCmdBase* cmd = src->AddNewItem(GetParam().Tag);
    ASSERT_NE(cmd, nullptr);
    ASSERT_EQ(src->GetCount(), 1u);
    cmd->ContextID = 17;
    cmd->ContextParams = &context;
    cmd->ResultSummary = C_ResSum_PartialSuccess;
    const unsigned fields = cmd->GetCount_Fields();

    // The source is destroyed right after copying, so anything the copy still points into would be
    // freed memory.
    T_MeterScript copy(*src);
    src.reset();

    T_ScriptCmdBase* copied = copy.GetItemOnIndex(0);
    ASSERT_NE(copied, nullptr);
    EXPECT_EQ(std::type_index(typeid(*copied)), GetParam().Class);
    EXPECT_EQ(copied->ContextID, 17);
    EXPECT_EQ(copied->ContextParams, &context);
    EXPECT_EQ(copied->ResultSummary, C_ResSum_PartialSuccess);
    ASSERT_EQ(copied->GetCount_Fields(), fields);
    // Emptying every field, formatting the text, then preparing and assigning the copy touches
    // each field pointer of the copy.
    for (unsigned i = 0; i < fields; ++i)
        copied->GetFieldOnIndex(i).Ptr->SetEmpty();
    copied->GetFrStr_FullInfo();
    copy.PrepareBeforeStart();
    T_MeterScript back;
    back = copy;
    EXPECT_EQ(back.GetItemOnIndex(0)->ContextID, 17);
}

INSTANTIATE_TEST_SUITE_P(Known, ScmdFactory, ::testing::ValuesIn(C_Rows), RowName);

TEST(ScmdFactoryUnknown, EveryOtherTagGivesNull)
{
    // These three tags are checked by name first. The sweep that follows covers every value from
    // -1 to 300 that the table does not list.
    for (int tag : {0, 19, 200})
        EXPECT_EQ(CreateScriptCmd(static_cast<E_ScriptCmdTag>(tag)), nullptr) << tag;
    for (int tag = -1; tag <= 300; ++tag) {
        if (!IsKnown(tag)) {
            EXPECT_EQ(CreateScriptCmd(static_cast<E_ScriptCmdTag>(tag)), nullptr) << tag;
        }
    }
}

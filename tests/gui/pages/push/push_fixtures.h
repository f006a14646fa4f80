#pragma once

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "pages/push/t_pushkeeper.h"

#include "script/zr_scmd_push.h"
#include "test_meter_objects.h"

#include <memory>
#include <string>
#include <vector>

namespace gui_test {

const QString push_unit = QStringLiteral("Устройство 1");

// The reads the meter saw, in order.
inline std::vector<std::string> gets_of(const T_MeterOnTcp& meter)
{
    std::vector<std::string> found;
    for (const std::string& line : meter.meter.Exchange())
        if (line.rfind("GET", 0) == 0)
            found.push_back(line);
    return found;
}

// A configurator connected to the test meter identified as SPODES 4.0 with its push setups; scripts run on it.
class PushMeterTest : public EngineOwnerTest {
protected:
    void SetUp() override
    {
        EngineOwnerTest::SetUp();
        ASSERT_TRUE(furnish_reference_files());
    }

    // The meter identified as SPODES 4.0 with its three push setups (the third disabled).
    void make_meter(const Korvel::Test::S_TestPush& push = {})
    {
        Korvel::Test::S_TestIdentity identity;
        identity.SpodesVersion = "4.0";
        meter = std::make_unique<T_MeterOnTcp>(Korvel::Test::TestMeter_IdentityObjects(identity));
        Korvel::Test::TestMeter_AddPushSetups(meter->meter, push);
        owner = make_owner(push_unit);
        std::wstring err;
        ASSERT_TRUE(owner->do_connect(err, meter->configurator_params())) << QString::fromStdWString(err).toStdString();
    }

    // Runs the script on the meter; the result as the engine hands it back.
    Korvel::Elmeter::T_MeterScript run(Korvel::Elmeter::T_MeterScript& script)
    {
        T_RecordingReceiver receiver;
        std::wstring err;
        EXPECT_TRUE(owner->do_script(err, &script, &receiver)) << QString::fromStdWString(err).toStdString();
        EXPECT_TRUE(wait_until([&] { return !receiver.results.empty(); }));
        return receiver.results.empty() ? Korvel::Elmeter::T_MeterScript() : receiver.results[0].script;
    }

    Korvel::Elmeter::T_MeterScript read()
    {
        Korvel::Elmeter::T_MeterScript script;
        script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPushSettings);
        return run(script);
    }

    // A finished script handed to the page as its container hands it over.
    template <class T_Page>
    Korvel::Elmeter::T_MeterScript hand_over(T_Page& page, Korvel::Elmeter::T_MeterScript result)
    {
        page.get_script_to_container(push_unit, result);
        page.set_script_to_container(push_unit, result);
        return result;
    }

    // The page's write run on the meter and taken in.
    template <class T_Page>
    Korvel::Elmeter::T_MeterScript write(T_Page& page)
    {
        Korvel::Elmeter::T_MeterScript script;
        page.fill_write_script(script);
        return hand_over(page, run(script));
    }

    // The writes and push calls the meter saw.
    std::vector<std::string> sets() const
    {
        std::vector<std::string> found;
        for (const std::string& line : meter->meter.Exchange())
            if (line.rfind("SET", 0) == 0 || line.rfind("ACTION 40", 0) == 0)
                found.push_back(line);
        return found;
    }

    Korvel::GUI::T_PushKeeper keeper;
    std::unique_ptr<T_MeterOnTcp> meter;
    std::unique_ptr<Korvel::GUI::T_ElmeterManager> owner;
};

} // namespace gui_test

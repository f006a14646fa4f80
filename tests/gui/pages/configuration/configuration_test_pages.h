#pragma once

// A page of the configuration page under test, the last script it asked for kept: alone, showing unit "U" and
// checking the record it asks with; or on the test meter, under the unit frame with the configurator
// connected, held on its tab by the test host, with runs that wait until the unit is idle again.

#include "engine_fixtures.h"
#include "host_fixtures.h"

#include "common/t_basewidget.h"
#include "script/zr_scmd_base.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

namespace gui_test {

template <class TPage>
class ConfigurationPageAlone : public ::testing::Test {
protected:
    void SetUp() override
    {
        Korvel::GUI::T_BaseWidget::reset();
        QObject::connect(&page, &TPage::has_script_request,
                         [this](const QString&, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                                QVariant info) {
                             sent = *script;
                             const auto own = info.value<Korvel::GUI::T_WaiterWidget>();
                             EXPECT_EQ(waiter, &page);
                             EXPECT_EQ(own.widget, &page);
                             EXPECT_EQ(own.index, Korvel::GUI::T_WaiterWidget::own_record_index);
                         });
        page.fill("U", Korvel::GUI::C_UnitState_Idle);
    }

    TPage page{nullptr, nullptr};
    Korvel::Elmeter::T_MeterScript sent;
};

template <class TPage>
class ConfigurationPageOnMeter : public FrameOnMeter {
protected:
    void TearDown() override
    {
        page.reset();
        host.reset();
        FrameOnMeter::TearDown();
    }

    // Connects the configurator to the meter as it is now and shows the unit on the page.
    void host_page(Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab)
    {
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        host = std::make_unique<PageHost>(*frame, tab);
        page = std::make_unique<TPage>(nullptr, nullptr);
        host->hold(*page);
        QObject::connect(page.get(), &TPage::has_script_request,
                         [this](const QString&, Korvel::Elmeter::T_MeterScript* script, QWidget*, QVariant) {
                             sent = *script;
                         });
        page->fill(unit, Korvel::GUI::C_UnitState_Idle);
    }

    // Runs what the action starts on the unit and waits until the unit is idle again.
    void run(const std::function<void()>& action)
    {
        const long before = signals_.lines.count("state|" + unit + "|1");
        action();
        ASSERT_TRUE(wait_until([&] { return signals_.lines.count("state|" + unit + "|1") > before; }));
    }

    T_MeterOnTcp meter;
    QString unit;
    std::unique_ptr<PageHost> host;
    std::unique_ptr<TPage> page;
    Korvel::Elmeter::T_MeterScript sent;
};

} // namespace gui_test

#pragma once

// A communication module behind the test meter for the tests of a module's tabs: module 0 reached as client
// 80 with the configurator's key through the tab set of slot 0 on the frame's communication modules page, the
// unit connected as the configurator over 127.0.0.1, and the message boxes a tab opens caught and closed.

#include "engine_fixtures.h"
#include "host_fixtures.h"
#include "request_fixtures.h"
#include "test_meter_objects.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace gui_test {

inline constexpr uint8_t module_number = 0;

class ModuleOnMeter : public FrameOnMeter {
protected:
    // Puts module 0 on the meter, shaped by the test, lets the test change the meter, connects the unit and
    // forgets the frame's signals so far.
    void connect_module(const std::function<void(Korvel::Test::T_DlmsTestMeter&)>& change = {},
                        const std::function<void(Korvel::Test::S_TestModule&)>& shape = {})
    {
        Korvel::Test::S_TestModule module;
        module.Number = module_number;
        module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
        if (shape)
            shape(module);
        Korvel::Test::TestMeter_AddModule(meter.meter, module);
        if (change)
            change(meter.meter);
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        signals_.lines.clear();
    }

    T_MeterOnTcp meter;
    QString unit;
};

// A tab of module 0 (or of the slot given) on its tab set of the frame's communication modules page, shown with
// the unit idle, its requests recorded.
template <class TTab>
class ModuleTabOnMeter : public ModuleOnMeter {
protected:
    // The recorder before the frame.
    void TearDown() override
    {
        requests.reset();
        ModuleOnMeter::TearDown();
    }

    void open_tab(Korvel::GUI::E_CM_TabGroup group, uint8_t slot = module_number)
    {
        tab = module_tab<TTab>(*frame, unit, slot, group);
        ASSERT_NE(tab, nullptr);
        requests = std::make_unique<PageRequests>(tab);
    }

    TTab* tab = nullptr;
    std::unique_ptr<PageRequests> requests;
};

// Every message box that comes up while it lives, as "title|text", closed with OK.
class MessageBoxCatcher {
public:
    MessageBoxCatcher()
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isVisible())
                return;
            seen << box->windowTitle() + "|" + box->text();
            box->accept();
        });
        timer.start();
    }

    QStringList seen;

private:
    QTimer timer;
};

} // namespace gui_test

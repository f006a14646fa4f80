#pragma once

// The host of a page under test on the unit frame. On a tab of the configuration page the page's requests go
// through the real configuration page, wrapped as the page's own container wraps them where it is held inside
// another page, and the results come back by that road. On a module's tab set, whose container is still a
// stand-in, a request is wrapped as the container will wrap it and goes through the frame's try_script with the
// stand-in as the waiter; the host then hands the stand-in's result back to the page with the page's own
// record. A page's need_connection, when it has one, reaches the frame's slot.

#include "common/t_basewidget.h"
#include "common/t_standinrecord.h"
#include "pages/configuration/t_configurationwidget.h"
#include "script/zr_scmd_base.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>

namespace Korvel::GUI {
class T_CommModuleWidget;
class T_FrameWidget;
} // namespace Korvel::GUI

namespace gui_test {

class PageHost {
public:
    // A tab of the configuration page in the frame's write container.
    PageHost(Korvel::GUI::T_FrameWidget& frame, Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab);
    // A tab group of a module's tab set on the communication modules page; the module's number is also the
    // number its scripts run under.
    PageHost(Korvel::GUI::T_FrameWidget& frame, uint8_t module, Korvel::GUI::E_CM_TabGroup group);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // The page's requests go through the host, its results come back to its script_has_result.
    template <class TPage>
    void hold(TPage& page)
    {
        QObject::connect(&page, &TPage::has_script_request, &context,
                         [this](const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                                const QVariant& own) { request(unit, script, waiter, own); });
        // Some pages of the configuration page take their result without their record.
        pages[&page] = [&page](const QString& unit, Korvel::Elmeter::T_MeterScript& script, const QVariant& own) {
            if constexpr (std::is_invocable_v<decltype(&TPage::script_has_result), TPage&, const QString&,
                                              Korvel::Elmeter::T_MeterScript&, QWidget*, QVariant>)
                page.script_has_result(unit, script, &page, own);
            else
                page.script_has_result(unit, script, &page);
        };
        pass_need_connection(page);
    }

    // The container the frame hands the results to.
    QWidget* container() const { return waiter; }

private:
    using T_Deliver =
        std::function<void(const QString& unit, Korvel::Elmeter::T_MeterScript& script, const QVariant& own)>;

    void request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* page, const QVariant& own);
    void result(Korvel::GUI::T_StandInRecord::S_Result& result);
    void pass_need_connection(QWidget& page);

    Korvel::GUI::T_FrameWidget& frame;
    QWidget* waiter;
    // Null on a module's tab set.
    Korvel::GUI::T_ConfigurationWidget* config = nullptr;
    // The stand-in's record; null on the configuration page.
    Korvel::GUI::T_StandInRecord* record = nullptr;
    uint8_t index;
    // A module page's own record and tab group, between the modules page's record and the page's.
    std::unique_ptr<Korvel::GUI::T_CommModuleWidget> module_page;
    uint8_t group = 0;
    std::map<QWidget*, T_Deliver> pages;
    QObject context;
};

} // namespace gui_test

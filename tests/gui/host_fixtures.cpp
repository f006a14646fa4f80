#include "host_fixtures.h"

#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_ethernetwidget.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include <gtest/gtest.h>

namespace gui_test {

using Korvel::GUI::T_WaiterWidget;

namespace {

QVariant record_of(QWidget* widget, const QVariant& inner, uint8_t index)
{
    return QVariant::fromValue(T_WaiterWidget{widget, inner, index});
}

// The configuration page's page that holds the page, when the page is held inside one.
QWidget* holder_of(const Korvel::GUI::T_ConfigurationWidget& config, QWidget* page)
{
    if (qobject_cast<Korvel::GUI::T_InterfacesWidget*>(page))
        return config.interfaces_page();
    if (qobject_cast<Korvel::GUI::T_TCPUDPSettingsWidget*>(page))
        return config.ethernet_page();
    return nullptr;
}

} // namespace

PageHost::PageHost(Korvel::GUI::T_FrameWidget& frame, Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab)
    : frame(frame)
    , waiter(frame.get_write_widget()->config_w_widget)
    , config(frame.get_write_widget()->config_w_widget)
    , index(static_cast<uint8_t>(tab))
{
    config->set_current_tab(tab);
}

PageHost::PageHost(Korvel::GUI::T_FrameWidget& frame, uint8_t module, Korvel::GUI::E_CM_TabGroup group)
    : frame(frame)
    , waiter(frame.get_cm_widget())
    , record(&frame.get_cm_widget()->record)
    , index(module)
    , module_page(std::make_unique<Korvel::GUI::T_CommModuleWidget>(nullptr))
    , group(static_cast<uint8_t>(group))
{
    record->on_result = [this](Korvel::GUI::T_StandInRecord::S_Result& got) { result(got); };
}

PageHost::~PageHost()
{
    if (record)
        record->on_result = nullptr;
}

// The page's holder on the configuration page puts its record around the page's, and the configuration page
// its own around that; a module's tab set puts its record with the tab group around the page's and the modules
// page its record with the module around that, and sets the module number of the script.
void PageHost::request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* page,
                       const QVariant& own)
{
    if (!page)
        return;
    if (config) {
        QWidget* holder = holder_of(*config, page);
        config->script_requested(unit, script, page,
                                 holder ? record_of(holder, own, T_WaiterWidget::own_record_index) : own);
        return;
    }
    if (script)
        script->CM_Number = index;
    frame.try_script(unit, script, waiter, record_of(waiter, record_of(module_page.get(), own, group), index));
}

void PageHost::result(Korvel::GUI::T_StandInRecord::S_Result& got)
{
    QVariant own = got.info.value<T_WaiterWidget>().add_info;
    if (module_page)
        own = own.value<T_WaiterWidget>().add_info;
    const auto page = pages.find(own.value<T_WaiterWidget>().widget);
    if (page == pages.end()) {
        ADD_FAILURE() << "a result for no page the host holds";
        return;
    }
    page->second(got.unit, got.script, own);
}

void PageHost::pass_need_connection(QWidget& page)
{
    if (page.metaObject()->indexOfSignal("need_connection(QString,uint16_t)") >= 0)
        QObject::connect(&page, SIGNAL(need_connection(QString, uint16_t)), &frame,
                         SLOT(need_connection(QString, uint16_t)));
}

} // namespace gui_test

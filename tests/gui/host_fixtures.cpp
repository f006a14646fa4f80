/*
 * Places a page under test inside the real unit frame. PageHost forwards a page's script requests
 * to the frame's configuration page. When the page sits inside another page, its own record is
 * first wrapped in a T_WaiterWidget record of that holder, and PageHost also links need_connection
 * to the frame when the page declares it. with_pages makes every page of a container while keeping
 * the shown tab; module_tab opens and fills one tab of a module's tab set, and pages_made and
 * cm_shows read back what is shown.
 */
#include "host_fixtures.h"

#include "pages/interfaces/t_commoninterfaceswidget.h"
#include "pages/interfaces/t_ethernetwidget.h"
#include "pages/interfaces/t_interfaceswidget.h"
#include "pages/interfaces/t_tcpudpsettingswidget.h"
#include "pages/modules/t_commmodulewidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include <QLayout>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace gui_test {

using Korvel::GUI::T_WaiterWidget;

namespace {

QVariant record_of(QWidget* widget, const QVariant& inner, uint8_t index)
{
    // The result names the holder widget and carries the page's own record as inner, tagged with
    // the given index.
    return QVariant::fromValue(T_WaiterWidget{widget, inner, index});
}

// The configuration page's page that holds the page, when the page is held inside one.
QWidget* holder_of(const Korvel::GUI::T_ConfigurationWidget& config, QWidget* page)
{
    // Only these two page classes get a holder: the interfaces widget sits on the interfaces page
    // and the TCP/UDP settings on the ethernet page. Any other page gets null, and its record is
    // passed on unwrapped.
    if (qobject_cast<Korvel::GUI::T_InterfacesWidget*>(page))
        return config.interfaces_page();
    if (qobject_cast<Korvel::GUI::T_TCPUDPSettingsWidget*>(page))
        return config.ethernet_page();
    return nullptr;
}

} // namespace

PageHost::PageHost(Korvel::GUI::T_FrameWidget& frame, Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab)
    : frame(frame)
    , config(with_pages(frame.get_write_widget()).config_w_widget)
{
    config->set_current_tab(tab);
}

PageHost::~PageHost() = default;

// The page's holder on the configuration page puts its record around the page's, and the configuration page
// its own around that.
void PageHost::request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* page,
                       const QVariant& own)
{
    // A null page is dropped, so no request reaches the configuration page.
    if (!page)
        return;
    QWidget* holder = holder_of(*config, page);
    config->script_requested(unit, script, page, holder ? record_of(holder, own, T_WaiterWidget::own_record_index) : own);
}

void PageHost::pass_need_connection(QWidget& page)
{
    // Connected by signature string because not every page declares need_connection; the check
    // avoids connecting a signal the page lacks.
    if (page.metaObject()->indexOfSignal("need_connection(QString,uint16_t)") >= 0)
        QObject::connect(&page, SIGNAL(need_connection(QString, uint16_t)), &frame,
                         SLOT(need_connection(QString, uint16_t)));
}

Korvel::GUI::T_UniRWWidget& with_pages(Korvel::GUI::T_UniRWWidget* container)
{
    auto* tabs = container->findChild<QTabWidget*>("uni_tab_widget");
    const int shown = tabs->currentIndex();
    // Groups 0 to 6 are opened in turn, and the index saved before is set again afterwards. The
    // tab shown stays the same whatever set_tab switched to.
    for (uint8_t group = 0; group < 7; ++group)
        container->set_tab(group, true);
    tabs->setCurrentIndex(shown);
    return *container;
}

int pages_made(const Korvel::GUI::T_UniRWWidget& container)
{
    const auto* tabs = container.findChild<QTabWidget*>("uni_tab_widget");
    int made = 0;
    for (int tab = 0; tab < tabs->count(); ++tab)
        made += tabs->widget(tab)->layout()->count();
    return made;
}

QWidget* module_tab(Korvel::GUI::T_FrameWidget& frame, const QString& unit, uint8_t slot,
                    Korvel::GUI::E_CM_TabGroup group)
{
    Korvel::GUI::T_CommModuleWidget* module = frame.get_cm_widget()->module_of(slot);
    if (!module)
        return nullptr;
    // Page 0 is the common page, so module slot 2 is on page 3.
    const auto page = static_cast<uint8_t>(slot + 1);
    frame.set_child_tab_visible(Korvel::GUI::C_TabMode_CM, page, static_cast<uint8_t>(group), true);
    frame.fill(unit, Korvel::GUI::C_TabMode_CM, page, group, Korvel::GUI::C_TOC_Configurator);
    return module->tab_of(group);
}

QString cm_shows(Korvel::GUI::T_CommonCMWidget& page)
{
    const int shown = page.findChild<QTabWidget*>("common_module_tab_widget")->currentIndex();
    QString line = page.get_current_unit() + '|' + QString::number(shown);
    // On page 0 there is no module, so the line stops at unit and page, as "U|0". On page 2 the
    // module of slot 1 adds its unit and its tab index, as "U|2|M|1".
    if (const Korvel::GUI::T_CommModuleWidget* module = shown > 0 ? page.module_of(static_cast<uint8_t>(shown - 1))
                                                                  : nullptr)
        line += '|' + module->get_current_unit() + '|'
                + QString::number(module->findChild<QTabWidget*>("cm_tab_widget")->currentIndex());
    return line;
}

} // namespace gui_test

#pragma once

// The host of a page under test on the unit frame: on a tab of the configuration page the page's requests go
// through the real configuration page, wrapped as the page's own container wraps them where it is held inside
// another page, and the results come back by that road; a page's need_connection, when it has one, reaches the
// frame's slot. A module's tab is the real one of the frame's communication modules page (module_tab).

#include "common/t_basewidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "script/zr_scmd_base.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdint>

namespace Korvel::GUI {
class T_CommonCMWidget;
class T_FrameWidget;
class T_UniRWWidget;
} // namespace Korvel::GUI

namespace gui_test {

class PageHost {
public:
    // A tab of the configuration page in the frame's write container.
    PageHost(Korvel::GUI::T_FrameWidget& frame, Korvel::GUI::T_ConfigurationWidget::E_ConfigTab tab);
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // The page's requests go through the host; the configuration page hands its results back.
    template <class TPage>
    void hold(TPage& page)
    {
        QObject::connect(&page, &TPage::has_script_request, &context,
                         [this](const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                                const QVariant& own) { request(unit, script, waiter, own); });
        pass_need_connection(page);
    }

private:
    void request(const QString& unit, Korvel::Elmeter::T_MeterScript* script, QWidget* page, const QVariant& own);
    void pass_need_connection(QWidget& page);

    Korvel::GUI::T_FrameWidget& frame;
    Korvel::GUI::T_ConfigurationWidget* config;
    QObject context;
};

// The container with every page made, as after a user has opened each; the tab shown stays.
Korvel::GUI::T_UniRWWidget& with_pages(Korvel::GUI::T_UniRWWidget* container);
// How many of the container's tabs hold their page.
int pages_made(const Korvel::GUI::T_UniRWWidget& container);

// The tab of the group on the tab set of the module slot, on the frame's communication modules page, shown and
// filled with the unit as the units tree shows it (the slot's page is 1 + slot); null past the slots.
QWidget* module_tab(Korvel::GUI::T_FrameWidget& frame, const QString& unit, uint8_t slot,
                    Korvel::GUI::E_CM_TabGroup group);

// What the communication modules page shows: its unit and page, then on a module's page that tab set's unit
// and tab, separated by '|'.
QString cm_shows(Korvel::GUI::T_CommonCMWidget& page);

// The same tab as its class; a test failure when it is not of the class.
template <class TTab>
TTab* module_tab(Korvel::GUI::T_FrameWidget& frame, const QString& unit, uint8_t slot,
                 Korvel::GUI::E_CM_TabGroup group)
{
    auto* tab = qobject_cast<TTab*>(module_tab(frame, unit, slot, group));
    EXPECT_NE(tab, nullptr) << "the tab of group " << group;
    return tab;
}

} // namespace gui_test

/*
 * Visits every help topic the program opens, presses F1 as a user would, and then checks the pages
 * in the help folder. asked_page runs an action, waits until the fake viewer has been started one
 * more time than before, and takes the page argument of the latest start. The ordered list of
 * pages is compared as a whole. Each non-empty page must then exist, carry its anchor, be linked
 * from index.html, link back to it and use the shared style sheet, and every link in the index
 * must lead to a file that exists.
 */
#include "engine_fixtures.h"

#include "common/t_helphandler.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_configurationwidget.h"
#include "pages/modules/t_commoncmwidget.h"
#include "pages/identification/t_displaywidget.h"
#include "pages/modems/t_commmodulewrite.h"
#include "pages/modems/t_modemwritewidget.h"
#include "pages/push/t_pushcommonwidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_mainwindow.h"
#include "shell/t_unirwwidget.h"
#include "test_paths.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace Korvel::GUI;

namespace {

// Returns an empty string when the file is missing or unreadable, which the checks treat as no
// page.
QString help_page_text(const QString& name)
{
    QFile file(QDir(QString::fromUtf8(TestPath_HelpPages())).filePath(name));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

class HelpTopics : public gui_test::MainWindowFixture {
protected:
    // The page the viewer was started at: "/<topic>.html[#anchor]", or "" for the help file alone.
    QString asked_page(const std::function<void()>& ask)
    {
        ask();
        // asked counts every request so far, and the viewer must hold exactly that many starts. A
        // key press that starts no viewer therefore fails here rather than reusing an earlier
        // page.
        const QList<QStringList> starts = viewer.wait_for_starts(++asked);
        EXPECT_EQ(starts.size(), asked);
        const QStringList last = starts.value(asked - 1);
        // A start with more than three arguments carries the page as its third. With three or
        // fewer it opened the help file alone, which gives "".
        return last.size() > 3 ? last.at(2) : QString();
    }

    QString f1_on(QTreeWidgetItem* item)
    {
        // Selects the node first so F1 asks for that node's topic.
        click(item);
        return asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    }

    gui_test::FakeViewer viewer;
    // The number of viewer starts expected so far; asked_page raises it on each call.
    int asked = 0;
};

// Every topic the program opens, driven as the user does: F1 on each node of a configurator's unit and on each
// tab of the pages with tabs, the push page of a communication module, the communication modules page and its
// module's tabs and each tab of the two modem pages. Each
// has its page, with the anchors asked for, the index links them all, and none is a placeholder.
TEST_F(HelpTopics, EveryTopicHasItsPageAndTheIndexLinksThemAll)
{
    open();
    QStringList pages;
    // F1 before any connection asks for the main window's page.
    pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    // A new connection adds the unit under the first root, with its groups as children.
    emit frame().get_frame()->have_new_cnct("U", "Запрос", C_TOC_Configurator, C_Prot_DLMS, 0);
    QTreeWidgetItem* unit = root(0)->child(0);
    ASSERT_NE(unit, nullptr);
    pages << f1_on(unit);
    // Each page under the unit's second child is visited in order.
    for (int page = 0; page < unit->child(1)->childCount(); ++page)
        pages << f1_on(unit->child(1)->child(page));
    pages << f1_on(unit->child(3));

    // The write pages: identification; PUSH, then its flags tab; the display's settings, then its lists; the commands and their
    // firmware tab; the calendar; the configuration and its tabs.
    QTreeWidgetItem* write = unit->child(2);
    T_UniRWWidget* writing = frame().get_write_widget();
    pages << f1_on(write->child(0));
    pages << f1_on(write->child(1));
    // The tab is switched without clicking the tree, and F1 on the tree then asks for the flags
    // anchor.
    writing->push_widget->findChild<QTabWidget*>("push_tab_widget")->setCurrentIndex(T_PushCommonWidget::flags_tab);
    pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    pages << f1_on(write->child(2));
    writing->display_widget->findChild<QTabWidget*>("display_tab_widget")
        ->setCurrentIndex(T_DisplayWidget::C_DispTab_MainList);
    pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    pages << f1_on(write->child(3));
    writing->command_widget->findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(1);
    pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    pages << f1_on(write->child(4));
    pages << f1_on(write->child(5));
    // Ethernet is followed by Other, which opens no page and adds "" to the list.
    for (const auto tab : {T_ConfigurationWidget::C_CfgTab_Limit, T_ConfigurationWidget::C_CfgTab_Profiles,
                           T_ConfigurationWidget::C_CfgTab_Interfaces, T_ConfigurationWidget::C_CfgTab_Ethernet,
                           T_ConfigurationWidget::C_CfgTab_Other}) {
        writing->config_w_widget->set_current_tab(tab);
        pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    }
    // Built directly with the communication-module device type; help() gives the CM_PUSH.html page
    // with its general anchor.
    T_PushCommonWidget module_push(nullptr, nullptr, nullptr, window->get_help_handler(), C_DevType_CM);
    pages << asked_page([&module_push] { module_push.help(); });
    // The communication modules page, then each tab of a module that opens help.
    pages << f1_on(unit->child(C_TabMode_CM));
    // The last two groups, FWUpgrade and AutoAnswer, open no page and add "" twice.
    for (const E_CM_TabGroup group : {C_CMTab_General, C_CMTab_AutoConnect, C_CMTab_TCPUDP, C_CMTab_Diagnostic,
                                      C_CMTab_Settings, C_CMTab_Push, C_CMTab_Interfaces, C_CMTab_FWUpgrade,
                                      C_CMTab_AutoAnswer}) {
        frame().get_frame()->get_cm_widget()->set_current_tab(1, group);
        pages << asked_page([this] { QTest::keyClick(tree(), Qt::Key_F1); });
    }
    // The MOST modem page, by its root, on each of its tabs.
    auto* most_tabs = frame().get_modem_widget()->findChild<QTabWidget*>("modem_write_tab_widget");
    // The number of tabs decides how many entries this page adds; F1 goes through the page's root
    // node.
    for (int tab = 0; tab < most_tabs->count(); ++tab) {
        most_tabs->setCurrentIndex(tab);
        pages << f1_on(root(2));
    }
    // The AT-command module page, by its root, on each of its tabs.
    auto* at_tabs = frame().get_cm_modem_widget()->findChild<QTabWidget*>("modem_write_tab_widget");
    for (int tab = 0; tab < at_tabs->count(); ++tab) {
        at_tabs->setCurrentIndex(tab);
        pages << f1_on(root(3));
    }

    EXPECT_EQ(pages, (QStringList{"/Main_window.html",
                                  "/Single_connection.html",
                                  "/Information.html",
                                  "/Meter_readings.html",
                                  "/History.html",
                                  "/Profiles.html",
                                  "/Events.html",
                                  "/Calendar_read.html",
                                  "/Configuration_read.html",
                                  "/Clock.html",
                                  "/Identification.html#Identification_ident",
                                  "/PUSH_common.html#PUSH_general",
                                  "/PUSH_common.html#PUSH_flags",
                                  "/Display.html#Display_general",
                                  "/Display.html#Display_cadre",
                                  "/Clear_profile.html",
                                  "/FW_updating.html",
                                  "/Calendar_write.html",
                                  "/Load.html",
                                  "/Quality.html",
                                  "/Profile_write.html",
                                  "/Interfaces.html",
                                  "/Ethernet.html",
                                  "",
                                  "/CM_PUSH.html#PUSH_CM_general",
                                  "/Communication_modules.html",
                                  "/CM_general.html",
                                  "/Autoconnect.html",
                                  "/CM_TCP.html",
                                  "/CM_diagnostic.html",
                                  "/CM_Settings.html",
                                  "/CM_PUSH.html",
                                  "/CM_interfaces.html",
                                  "",
                                  "",
                                  "/Main_GSM_MOST_options.html",
                                  "/Client_modem_GSM_MOST.html",
                                  "/GSM_MOST_network.html",
                                  "/FW_upgrade_GSM.html",
                                  "/Restart_GSM.html",
                                  "/GSM_network.html"}));

    const QString index = help_page_text("index.html");
    ASSERT_FALSE(index.isEmpty());
    QSet<QString> topics;
    for (const QString& asked_for : pages) {
        // Empty entries are requests that opened no page, so there is nothing to check.
        if (asked_for.isEmpty())
            continue;
        // The leading slash is dropped and the anchor split off: "/PUSH_common.html#PUSH_flags"
        // gives the file PUSH_common.html and the anchor PUSH_flags.
        const QStringList parts = asked_for.mid(1).split('#');
        const QString text = help_page_text(parts.at(0));
        SCOPED_TRACE(asked_for.toStdString());
        ASSERT_FALSE(text.isEmpty()) << "no page";
        if (parts.size() > 1) {
            // The anchor must appear as an id attribute on the page.
            EXPECT_TRUE(text.contains("id=\"" + parts.at(1) + "\"")) << "no anchor";
        }
        EXPECT_TRUE(index.contains("href=\"" + asked_for.mid(1) + "\"")) << "not in the index";
        EXPECT_TRUE(text.contains("href=\"index.html\"")) << "no way back to the index";
        EXPECT_TRUE(text.contains("href=\"help.css\"")) << "not in the look of the other pages";
        // A page that still holds the placeholder word fails.
        EXPECT_FALSE(text.contains("готовится")) << "a placeholder";
        // Only file names are kept, so a file asked for with and without an anchor counts once.
        topics.insert(parts.at(0));
    }
    // Every page the index names is there.
    const QRegularExpression link("href=\"([^\"#]+)");
    for (auto match = link.globalMatch(index); match.hasNext();) {
        const QString linked = match.next().captured(1);
        EXPECT_FALSE(help_page_text(linked).isEmpty()) << linked.toStdString();
    }
    // 35 distinct files. CM_PUSH.html is asked for both with and without an anchor, and
    // PUSH_common.html and Display.html twice each, yet each counts once.
    EXPECT_EQ(topics.size(), 35);
}

} // namespace

#include "engine_fixtures.h"
#include "gui_fixtures.h"

#include "at_modem_emulator.h"
#include "common/t_visualmanager.h"
#include "most_modem_emulator.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/modems/t_commmodulewrite.h"
#include "pages/modems/t_modemwritewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_mainwindow.h"
#include "tcp_peer.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QTreeWidgetItem>

#include <memory>
#include <string>

using namespace Korvel::GUI;

namespace {

// The size the window opens at when no size of it was saved.
const QSize fit_default_size(1050, 800);
constexpr int fit_read_wait_ms = 60000;

// The widget's left and right edges lie inside each of its parents', up to the window: nothing of it is cut off
// at a side. A page scrolled up or down cuts nothing.
bool shown_whole_across(const QWidget* widget)
{
    const QWidget* window = widget->window();
    const int left = widget->mapTo(window, QPoint(0, 0)).x();
    for (const QWidget* parent = widget->parentWidget(); parent && parent != window; parent = parent->parentWidget()) {
        const int parent_left = parent->mapTo(window, QPoint(0, 0)).x();
        if (left < parent_left || left + widget->width() > parent_left + parent->width())
            return false;
    }
    return left >= 0 && left + widget->width() <= window->width();
}

// A caption, a button with a caption (one with an icon alone has nothing to cut), a list or a number.
bool shows_text(const QWidget* widget)
{
    const auto* button = qobject_cast<const QAbstractButton*>(widget);
    return qobject_cast<const QLabel*>(widget) || (button && !button->text().isEmpty())
           || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}

// What a person sees cut on the page as it is shown: a tab title behind the tab bar's arrows, shortened or
// outside the bar; a form scrolled sideways; a caption, button or field cut off at a side, or narrower than its
// text. As "name: what".
QStringList cut_parts_of(const QWidget* page)
{
    QStringList cut;
    for (const QTabBar* bar : page->findChildren<QTabBar*>()) {
        if (!bar->isVisible())
            continue;
        const QString name = bar->parentWidget()->objectName();
        for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
            if (arrow->isVisible())
                cut << name + ": arrows";
        for (int tab = 0; tab < bar->count(); ++tab) {
            const QRect place = bar->tabRect(tab);
            const int text_width = bar->fontMetrics().horizontalAdvance(bar->tabText(tab));
            if (!bar->rect().contains(place) || place.width() < text_width)
                cut << name + ": " + bar->tabText(tab);
        }
    }
    // A form in a scroll area may be scrolled up and down; one scrolled sideways hides a part.
    for (const QScrollArea* area : page->findChildren<QScrollArea*>())
        if (area->isVisible() && area->horizontalScrollBar()->isVisible())
            cut << area->objectName() + ": scrolls sideways";
    for (const QWidget* widget : page->findChildren<QWidget*>()) {
        if (!widget->isVisible() || qobject_cast<const QTabBar*>(widget->parentWidget()))
            continue;
        const bool text = shows_text(widget);
        if (!text && !qobject_cast<const QLineEdit*>(widget))
            continue;
        if (!shown_whole_across(widget))
            cut << widget->objectName() + ": cut at a side";
        else if (text && widget->width() < widget->minimumSizeHint().width())
            cut << widget->objectName() + ": narrower than its text";
    }
    return cut;
}

// The window at its first size in the design, the maker's or the platform's: the pages' tab titles and fields
// are whole, and no page makes the window wider or taller.
class WindowFit : public gui_test::MainWindowFixture, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        MainWindowFixture::SetUp();
        // The platform's own font where no desktop names one, as the program shows under X without a desktop;
        // the offscreen platform's larger one would be no user's.
        former_font = QApplication::font();
        QApplication::setFont(QFont(QStringLiteral("Sans Serif"), 9));
        const std::string design = GetParam();
        QSettings settings(QDir::current().filePath("config/config.cfg"), QSettings::IniFormat);
        settings.beginGroup("Внешний вид");
        settings.setValue("family", design == "system" ? 0 : 1);
        settings.setValue("theme", design == "light" ? 1 : 0);
    }

    void TearDown() override
    {
        MainWindowFixture::TearDown();
        qApp->setStyleSheet(QString());
        QApplication::setFont(former_font);
    }

    // The window styled as the program styles it; the window owns the styler.
    void open_styled()
    {
        open();
        new T_VisualManager(qApp, window.get());
        ASSERT_EQ(window->size(), fit_default_size);
    }

    // What is cut on the page once it is laid out; the window's size joins when it is no longer the first.
    QStringList cut_on(const QWidget* page)
    {
        QCoreApplication::processEvents();
        QStringList cut = cut_parts_of(page);
        if (window->size() != fit_default_size)
            cut << QStringLiteral("window: %1 × %2").arg(window->width()).arg(window->height());
        return cut;
    }

    // The modem page of the root read from its modem, then each of its tabs shown.
    template <typename Modem>
    void expect_modem_page_whole(int root_index, QWidget* page, const typename Modem::S_Settings& settings)
    {
        click(root(root_index));
        Modem modem(settings);
        const std::unique_ptr<Korvel::Test::T_TcpPeer> peer = modem.Listen();
        gui_test::child<QLineEdit>(page, "ip_edit")->setText("127.0.0.1");
        gui_test::child<QSpinBox>(page, "port_spin_box")->setValue(peer->Port());
        QPushButton* update = gui_test::button(page, "update_button");
        update->click();
        auto* info = gui_test::child<QTableWidget>(page, "info_table");
        ASSERT_TRUE(gui_test::wait_until([&] { return update->isEnabled() && info->rowCount() > 0; },
                                         fit_read_wait_ms));
        auto* tabs = gui_test::child<QTabWidget>(page, "modem_write_tab_widget");
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            EXPECT_EQ(cut_on(page), QStringList()) << tabs->tabText(tab).toStdString();
        }
    }

    QFont former_font;
};

TEST_P(WindowFit, TheMostModemPageIsWholeOnEachTabAfterItsRead)
{
    open_styled();
    expect_modem_page_whole<Korvel::Test::T_MostModemEmulator>(2, frame().get_modem_widget(),
                                                               Korvel::Test::T_MostModemEmulator::FullModem());
}

TEST_P(WindowFit, TheAtCommandModulePageIsWholeOnEachTabAfterItsRead)
{
    open_styled();
    Korvel::Test::T_AtModemEmulator::S_Settings module;
    // The password the page sends while the site names none.
    module.Password = "H7MQLD";
    expect_modem_page_whole<Korvel::Test::T_AtModemEmulator>(3, frame().get_cm_modem_widget(), module);
}

// The new connection's page with the configurator's client, its algorithm AES-128 and then GMAC, picked as a
// user picks them.
TEST_P(WindowFit, TheConnectionPageIsWholeWithTheConfiguratorsAlgorithms)
{
    open_styled();
    click(root(0));
    QWidget* page = &cnct();
    auto* panel = gui_test::child<QWidget>(page, "T_TypeClientWidget");
    const auto pick = [panel](const char* list, int entry) {
        auto* box = gui_test::child<QComboBox>(panel, list);
        box->setCurrentIndex(entry);
        emit box->activated(entry);
    };
    pick("type_combo_box", 2);
    for (const int algorithm : {0, 1}) {
        pick("algorithm_combo_box", algorithm);
        EXPECT_EQ(cut_on(page), QStringList()) << algorithm;
    }
}

// The tab titles of the identification and display pages of a configurator's unit.
TEST_P(WindowFit, TheTabTitlesOfTheIdentificationAndDisplayPagesAreWhole)
{
    open_styled();
    emit frame().get_frame()->have_new_cnct("U", "Запрос", C_TOC_Configurator, C_Prot_DLMS, 0);
    QTreeWidgetItem* write = root(0)->child(0)->child(C_TabMode_Write);
    ASSERT_NE(write, nullptr);
    for (const int node : {0, 2}) {
        click(write->child(node));
        for (auto* tabs : window->findChildren<QTabWidget*>()) {
            if (tabs->objectName() != "identification_tab_widget" && tabs->objectName() != "display_tab_widget")
                continue;
            for (int tab = 0; tabs->isVisible() && tab < tabs->count(); ++tab) {
                tabs->setCurrentIndex(tab);
                QStringList cut;
                for (const QString& part : cut_on(tabs))
                    if (part.startsWith(tabs->objectName() + ": ") || part.startsWith("window: "))
                        cut << part;
                EXPECT_EQ(cut, QStringList()) << tabs->tabText(tab).toStdString();
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, WindowFit, ::testing::Values("system", "dark", "light"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace

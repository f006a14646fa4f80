#pragma once

// What the tests of the two pages of a modem reached directly share: the page as the top frame holds it, over
// a live application log, against its test modem on 127.0.0.1; the frame's signals of the page kept as
// "started|name|mode" and "stopped|name|mode", its dialogs and boxes answered. And the page read in the main
// window, with the progress strip looked at.

#include "engine_fixtures.h"
#include "gui_fixtures.h"

#include "bridge/t_backfcnmanager.h"
#include "bridge/t_elmetermanager.h"
#include "bridge/t_scriptprogresswidget.h"
#include "common/t_helphandler.h"
#include "shell/t_commonframe.h"
#include "shell/t_mainwindow.h"
#include "tcp_peer.h"
#include "zr_error.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QTabWidget>
#include <QTableWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace modem_test {

// The rows of a table, cells separated by '|'.
inline QStringList rows(const QTableWidget* table)
{
    QStringList rows;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c)
            cells << (table->item(r, c) ? table->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

// The help topics a page of the class opens, one for each of its first tabs.
template <typename Page>
QStringList help_topics(int tabs)
{
    gui_test::FakeViewer viewer;
    QObject window;
    Korvel::GUI::T_HelpHandler handler(&window, QStringLiteral("/opt/ovra/documentation/Ovra-Setup3.chm"));
    Korvel::GUI::T_BackFcnManager queue(nullptr, nullptr);
    Page helped(nullptr, nullptr, &queue, &handler);
    QStringList topics;
    for (int tab = 0; tab < tabs; ++tab) {
        helped.template findChild<QTabWidget*>("modem_write_tab_widget")->setCurrentIndex(tab);
        helped.help();
        // Each start is waited for: the next request ends a running viewer.
        topics << viewer.wait_for_starts(tab + 1).value(tab).value(2);
    }
    return topics;
}

// Page: the page's class; Modem: its test modem, served by Listen().
template <typename Page, typename Modem>
class ModemPageTest : public gui_test::WorkFolderTest {
protected:
    using Getter = Page* (Korvel::GUI::T_CommonFrame::*)() const;
    using Signal = void (Korvel::GUI::T_CommonFrame::*)(const QString&, uint8_t);

    // The frame's getter of the page, the frame's signals the page's own reach, and how long a run may take.
    ModemPageTest(Getter page_of, Signal started, Signal stopped, int run_wait_ms)
        : page_of(page_of)
        , started(started)
        , stopped(stopped)
        , run_wait_ms(run_wait_ms)
    {
    }

    void SetUp() override
    {
        WorkFolderTest::SetUp();
        frame = std::make_unique<Korvel::GUI::T_CommonFrame>(nullptr, &log.Master, nullptr, nullptr);
        page = (frame.get()->*page_of)();
        for (const auto& [signal, kind] : {std::pair{started, "started"}, std::pair{stopped, "stopped"}})
            QObject::connect(frame.get(), signal, [this, kind = QString(kind)](const QString& name, uint8_t mode) {
                lines << kind + "|" + name + "|" + QString::number(mode);
            });
        page->fill(QString());
    }

    void TearDown() override
    {
        frame.reset();
        WorkFolderTest::TearDown();
    }

    void type_modem(const QString& address, int port)
    {
        gui_test::child<QLineEdit>(page, "ip_edit")->setText(address);
        gui_test::child<QSpinBox>(page, "port_spin_box")->setValue(port);
    }

    // The test modem of the settings served and typed in.
    void serve(const typename Modem::S_Settings& settings)
    {
        peer.reset();
        modem = std::make_unique<Modem>(settings);
        peer = modem->Listen();
        type_modem("127.0.0.1", peer->Port());
    }

    // The button clicked and the script it started awaited: true once the page has stopped it.
    bool run(const char* name)
    {
        const int stops = lines.filter("stopped|").size();
        gui_test::button(page, name)->click();
        return gui_test::wait_until([&] { return lines.filter("stopped|").size() > stops; }, run_wait_ms);
    }

    void choose_tab(int tab) { gui_test::child<QTabWidget>(page, "modem_write_tab_widget")->setCurrentIndex(tab); }
    QString name() const { return page->get_modem_name(); }
    QString text_of(const char* edit) const { return gui_test::child<QLineEdit>(page, edit)->text(); }
    // Update, write and cancel enabled as '1' and '0'.
    QString buttons() const
    {
        QString bits;
        for (const char* button : {"update_button", "write_button", "cancel_button"})
            bits += gui_test::button(page, button)->isEnabled() ? '1' : '0';
        return bits;
    }
    // Every start followed by its stop, n of them, for the typed modem.
    QStringList pairs(int n) const
    {
        QStringList expected;
        for (int i = 0; i < n; ++i)
            expected << "started|" + name() + "|0" << "stopped|" + name() + "|0";
        return expected;
    }

    // With the served modem slow to answer: a result asked for before the engine has one ends the page's wait
    // all the same, and the one that follows is taken, its information shown in info_rows rows.
    void early_result_ends_the_wait(int info_rows)
    {
        gui_test::button(page, "update_button")->click();
        ASSERT_NE(page->elmeter_manager, nullptr);
        emit page->elmeter_manager->script_has_result();
        EXPECT_EQ(lines, pairs(1));
        EXPECT_EQ(buttons(), "110");
        ASSERT_TRUE(gui_test::wait_until([&] { return lines.size() == 3; }, run_wait_ms));
        EXPECT_EQ(gui_test::child<QTableWidget>(page, "info_table")->rowCount(), info_rows);
        EXPECT_TRUE(boxes.seen.isEmpty());
    }

    // With the served modem keeping a read waiting: cancelled once reached() holds, the read ends as cancelled,
    // named in the error box, and the buttons come back.
    void cancelled_read_ends(const std::function<bool()>& reached)
    {
        gui_test::button(page, "update_button")->click();
        EXPECT_EQ(buttons(), "001");
        ASSERT_TRUE(gui_test::wait_until(reached));
        gui_test::button(page, "cancel_button")->click();
        ASSERT_TRUE(gui_test::wait_until([&] { return lines.size() == 2; }, run_wait_ms));
        EXPECT_EQ(lines, pairs(1));
        ASSERT_TRUE(boxes.wait(1));
        const std::wstring cancelled = Korvel::System::TError::GetErrText(Korvel::System::C_ERC_UserCancel);
        EXPECT_EQ(boxes.seen, QStringList{"Ошибка|" + QString::fromStdWString(cancelled)});
        EXPECT_EQ(buttons(), "110");
    }

    const Getter page_of;
    const Signal started;
    const Signal stopped;
    const int run_wait_ms;
    engine_test::T_LiveLog log;
    std::unique_ptr<Korvel::GUI::T_CommonFrame> frame;
    Page* page = nullptr;
    QStringList lines;
    gui_test::DialogDriver dialogs;
    gui_test::MessageBoxDriver boxes;
    // The peer goes before the modem it serves.
    std::unique_ptr<Modem> modem;
    std::unique_ptr<Korvel::Test::T_TcpPeer> peer;
};

// The page of the root read from its test modem in the main window: the progress strip shows while the
// script runs and goes after it, and the page shows the rows of its information.
template <typename Modem>
class ModemPageInTheWindow : public gui_test::MainWindowFixture {
protected:
    template <typename Page>
    void read_in_window(int root_index, Page* (Korvel::GUI::T_CommonFrame::*page_of)() const,
                        const typename Modem::S_Settings& settings, int run_wait_ms, int info_rows)
    {
        open();
        click(root(root_index));
        // Served once the window is up: a peer that waits long for its first connection gives up.
        modem = std::make_unique<Modem>(settings);
        peer = modem->Listen();
        Page* page = (frame().*page_of)();
        gui_test::child<QLineEdit>(page, "ip_edit")->setText("127.0.0.1");
        gui_test::child<QSpinBox>(page, "port_spin_box")->setValue(peer->Port());
        Korvel::GUI::T_ScriptProgressWidget* strip = window->get_progress_widget();
        QPushButton* update = gui_test::button(page, "update_button");
        update->click();
        EXPECT_TRUE(gui_test::wait_until([&] { return strip->isVisible(); }));
        ASSERT_TRUE(gui_test::wait_until([&] { return update->isEnabled(); }, run_wait_ms));
        EXPECT_FALSE(strip->isVisible());
        EXPECT_EQ(page->template findChild<QTableWidget*>("info_table")->rowCount(), info_rows);
    }

    std::unique_ptr<Modem> modem;
    std::unique_ptr<Korvel::Test::T_TcpPeer> peer;
};

} // namespace modem_test

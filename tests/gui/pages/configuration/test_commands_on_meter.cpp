// The commands page in the program's window on the test meter with its image transfer, connected as the
// configurator over 127.0.0.1: the firmware read, transfer, verification, activation and cancel, and the
// clearing of profiles.

#include "pages/configuration/firmware_fixtures.h"
#include "host_fixtures.h"

#include "engine_fixtures.h"
#include "pages/configuration/t_commandwidget.h"
#include "pages/configuration/t_firmwarewidget.h"
#include "shell/t_commonframe.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"
#include "common/t_visualmanager.h"

#include "test_image_transfer.h"
#include "test_meter_objects.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

using namespace Korvel::GUI;
using gui_test::edit_text;
using gui_test::wait_until;

namespace {

const std::string load_profile_obis = "1.0.99.1.0.255";
const std::string second_profile_obis = "1.0.99.2.0.255";
const QString old_version = "2.4 (204) от 15-11-2024 ";
const QString new_version = "2.5 (205) от 01-03-2025 ";
// A journal of the model's list that this meter lacks: its reset is refused.
const QString missing_journal = "0.0.99.98.0.255";

class CommandsWindow : public gui_test::MainWindowOnMeter {
protected:
    // The meter as the test sets it, then the window with the unit connected and the commands shown.
    void start(const Korvel::Test::T_ImageTestMeter::S_Image& image = {})
    {
        meter.SetImage(image);
        for (const std::string& obis : {load_profile_obis, second_profile_obis})
            Korvel::Test::TestMeter_AddProfile(
                meter, obis, Korvel::Test::TestMeter_LoadProfile(3, Korvel::Test::TestDateTime(2024, 5, 20, 0, 0)));
        // The firmware version is the image meter's own.
        std::vector<Korvel::Test::S_TestObject> identity = metpr_test::Identification();
        identity.erase(std::remove_if(identity.begin(), identity.end(),
                                      [](const Korvel::Test::S_TestObject& object) {
                                          return object.Obis == "0.0.96.1.8.255";
                                      }),
                       identity.end());
        on_tcp = std::make_unique<gui_test::T_MeterOnTcp>(meter, identity);
        open();
        unit = connect_through_tree(on_tcp->configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        click(node("Конфигурирование", "Команды"));
        ASSERT_TRUE(wait_until([&] { return page().isVisible(); }));
    }

    void TearDown() override
    {
        MainWindowOnMeter::TearDown();
        on_tcp.reset();
    }

    QTreeWidgetItem* node(const QString& mode, const QString& group) const
    {
        const auto child_named = [](QTreeWidgetItem* parent, const QString& text) -> QTreeWidgetItem* {
            for (int i = 0; parent && i < parent->childCount(); ++i)
                if (parent->child(i)->text(0) == text)
                    return parent->child(i);
            return nullptr;
        };
        QTreeWidgetItem* item = child_named(child_named(child_named(root(0), unit), mode), group);
        EXPECT_NE(item, nullptr) << (mode + "/" + group).toStdString();
        return item;
    }

    T_CommandWidget& page() const { return *gui_test::with_pages(frame().get_write_widget()).command_widget; }
    T_FirmwareWidget& firmware() const { return *page().firmware_page(); }
    QPushButton* button(QWidget* on, const char* name) const { return on->findChild<QPushButton*>(name); }

    void show_tab(int index) { page().findChild<QTabWidget*>("command_tab_widget")->setCurrentIndex(index); }

    bool idle() const { return frame().get_frame()->get_unit_state(unit) == C_UnitState_Idle; }

    // "Прочитать", then until the page shows what the meter said.
    void read()
    {
        button(&firmware(), "update_button")->click();
        ASSERT_TRUE(wait_until([&] { return idle() && !edit_text(&firmware(), "transfer_status_edit").isEmpty(); }));
    }

    // The image of the size under a Cyrillic path, chosen on the page.
    QString choose_image(int size)
    {
        image.resize(size);
        for (int i = 0; i < size; ++i)
            image[i] = static_cast<char>(i * 7 + 1);
        EXPECT_TRUE(QDir(work.path()).mkpath("прошивки"));
        QFile file(work_path("прошивки/образ.bin"));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();
        gui_test::ModalSteps steps({gui_test::choose_file(file.fileName())});
        button(&firmware(), "file_button")->click();
        return file.fileName();
    }

    void set_modes(int updating, int activation)
    {
        firmware().findChild<QComboBox*>("updating_mode_combo_box")->setCurrentIndex(updating);
        firmware().findChild<QComboBox*>("activation_mode_combo_box")->setCurrentIndex(activation);
    }

    // "Записать"; the text of the first message the write and its follow-up read left.
    QString write_and_wait_for_message()
    {
        gui_test::MessageAnswer message;
        button(&firmware(), "write_button")->click();
        EXPECT_TRUE(wait_until([&] { return message.answered(); }));
        EXPECT_TRUE(wait_until([&] { return idle(); }));
        return message.text;
    }

    QByteArray received() const
    {
        const Korvel::System::TByteVector bytes = meter.ReceivedImage();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    Korvel::Test::T_ImageTestMeter meter;
    std::unique_ptr<gui_test::T_MeterOnTcp> on_tcp;
    QString unit;
    QByteArray image;
};

// A read fills every field; a 1000-byte image under a Cyrillic path is transferred, verified and activated,
// and after the meter's restart the follow-up read reports the new version.
TEST_F(CommandsWindow, AnImageIsTransferredVerifiedAndActivated)
{
    start();
    show_tab(1);
    read();
    QStringList shown;
    for (const char* edit : {"current_fw_edit", "transfer_status_edit", "current_imege_sign_edit", "send_block_cnt_edit",
                             "block_size_edit"}) {
        shown << edit_text(&firmware(), edit);
        EXPECT_FALSE(shown.back().isEmpty()) << edit;
    }
    std::printf("read: %s\n", shown.join(" | ").toUtf8().constData());
    EXPECT_EQ(shown[0], old_version);
    EXPECT_EQ(shown[4], "128");

    choose_image(1000);
    EXPECT_TRUE(wait_until([&] {
        return edit_text(&firmware(), "image_info_edit") == "Размер файла: 1000, размер файла в блоках: 8";
    }));
    set_modes(1, 2);
    const QString text = write_and_wait_for_message();
    std::printf("message: %s\n", text.toUtf8().constData());
    EXPECT_EQ(text, "Прошивка успешно обновлена\nПредыдущая версия: " + old_version + "\nТекущая версия: " + new_version);
    EXPECT_EQ(received(), image);
    EXPECT_EQ(meter.Restarts(), 1u);
    EXPECT_EQ(edit_text(&firmware(), "current_fw_edit"), new_version);
    std::printf("after the activation: %s | %s | %s | %s\n",
                edit_text(&firmware(), "transfer_status_edit").toUtf8().constData(),
                edit_text(&firmware(), "current_imege_sign_edit").toUtf8().constData(),
                edit_text(&firmware(), "send_block_cnt_edit").toUtf8().constData(),
                edit_text(&firmware(), "image_sign_edit").toUtf8().constData());
}

// "Продолжить загрузку прошивки" sends only the blocks the meter lacks.
TEST_F(CommandsWindow, ContinuingSendsOnlyTheMissingBlocks)
{
    QByteArray bytes(1000, '\0');
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 + 1);
    Korvel::Test::T_ImageTestMeter::S_Image preloaded;
    preloaded.Status = 1;
    preloaded.Preloaded.assign(bytes.begin(), bytes.begin() + 3 * 128);
    preloaded.PreloadedBlocks = 3;
    preloaded.PreloadedImageSize = 1000;
    start(preloaded);
    show_tab(1);
    read();
    EXPECT_EQ(edit_text(&firmware(), "send_block_cnt_edit"), "3");
    choose_image(1000);
    set_modes(2, 0);
    button(&firmware(), "write_button")->click();
    ASSERT_TRUE(wait_until([&] { return meter.BlockNumbers().size() == 5u && idle(); }));
    EXPECT_EQ(meter.BlockNumbers(), (std::vector<uint32_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(received(), image);
}

// A verification that fails in "Только проверить" is reported.
TEST_F(CommandsWindow, AFailedVerificationIsReported)
{
    Korvel::Test::T_ImageTestMeter::S_Image failing;
    failing.VerifyFails = true;
    start(failing);
    show_tab(1);
    read();
    choose_image(1000);
    set_modes(1, 1);
    EXPECT_EQ(write_and_wait_for_message(), "Проверка прошивки не пройдена");
}

// A cancel during a verification that never ends comes back with code 14; the page then reads the meter's
// state, the verification still going on.
TEST_F(CommandsWindow, ACancelDuringTheVerificationEndsTheWrite)
{
    Korvel::Test::T_ImageTestMeter::S_Image endless;
    endless.VerifyNeverEnds = true;
    start(endless);
    show_tab(1);
    read();
    const QString before = edit_text(&firmware(), "transfer_status_edit");
    choose_image(1000);
    set_modes(1, 1);
    button(&firmware(), "write_button")->click();
    ASSERT_TRUE(wait_until([&] { return meter.Status() == 2; }));
    EXPECT_TRUE(button(&firmware(), "cancel_button")->isEnabled());
    button(&firmware(), "cancel_button")->click();
    ASSERT_TRUE(wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_TRUE(dialogs.seen.front().add.contains("Операция прервана пользователем")
                || dialogs.seen.front().line.contains("Операция прервана пользователем"));
    ASSERT_TRUE(wait_until(
        [&] { return idle() && edit_text(&firmware(), "transfer_status_edit") != before; }));
    std::printf("after the cancel: %s\n", edit_text(&firmware(), "transfer_status_edit").toUtf8().constData());
}

// A firmware result reaches the firmware page though the clear tab is shown when it comes.
TEST_F(CommandsWindow, AFirmwareResultReachesItsPageAfterATabSwitch)
{
    start();
    show_tab(1);
    button(&firmware(), "update_button")->click();
    show_tab(0);
    ASSERT_TRUE(wait_until([&] { return idle(); }));
    EXPECT_TRUE(wait_until([&] { return firmware().settings_of(unit)->data_not_read == 0; }));
    show_tab(1);
    EXPECT_EQ(edit_text(&firmware(), "block_size_edit"), "128");
}

// Two checked profiles are cleared after the question; a reset the meter refuses is named with the meter's
// answer under "Ошибка". Every box of the page has a title.
TEST_F(CommandsWindow, CheckedProfilesAreClearedAndARefusalNamed)
{
    start();
    auto* tree = page().findChild<QTreeWidget*>("clear_tree");
    const auto check = [&](const QStringList& names) {
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            QTreeWidgetItem* row = tree->topLevelItem(i);
            bool wanted = false;
            for (const QString& name : names)
                wanted = wanted || row->text(0).endsWith("(" + name + ")");
            row->setCheckState(0, wanted ? Qt::Checked : Qt::Unchecked);
        }
    };
    ASSERT_GT(tree->topLevelItemCount(), 3);
    EXPECT_TRUE(tree->topLevelItem(0)->text(0).endsWith("  (1.0.99.1.0.255)"));
    ASSERT_EQ(meter.ProfileRows(load_profile_obis), 3u);

    {
        gui_test::MessageAnswer nothing;
        button(&page(), "clear_button")->click();
        ASSERT_TRUE(nothing.wait());
        EXPECT_EQ(nothing.title, "Сообщение");
        EXPECT_EQ(nothing.text, "Нет отмеченных объектов");
    }

    check({QString::fromStdString(load_profile_obis), QString::fromStdString(second_profile_obis)});
    // The question is answered by the dialog driver inside the click; the report comes with the result.
    QString question_window;
    dialogs.while_open = [&] { question_window = QApplication::activeModalWidget()->windowTitle(); };
    button(&page(), "clear_button")->click();
    gui_test::MessageAnswer report;
    ASSERT_TRUE(wait_until([&] { return report.answered(); }));
    ASSERT_FALSE(dialogs.seen.empty());
    EXPECT_EQ(dialogs.seen.front().title, "Вы действительно хотите очистить выбранные профили?");
    EXPECT_EQ(question_window, "Очистка профилей и журналов");
    EXPECT_EQ(report.title, "Сообщение");
    EXPECT_EQ(report.text, "Выбранные профили были очищены.");
    EXPECT_EQ(meter.ProfileRows(load_profile_obis), 0u);
    EXPECT_EQ(meter.ProfileRows(second_profile_obis), 0u);
    // The list is shown anew, nothing checked.
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        EXPECT_EQ(tree->topLevelItem(i)->checkState(0), Qt::Unchecked);

    check({missing_journal, QString::fromStdString(load_profile_obis)});
    button(&page(), "clear_button")->click();
    gui_test::MessageAnswer refusal;
    ASSERT_TRUE(wait_until([&] { return refusal.answered(); }));
    std::printf("refusal: %s\n", refusal.text.toUtf8().constData());
    EXPECT_EQ(refusal.title, "Ошибка");
    EXPECT_TRUE(refusal.text.startsWith("Не удалось очистить профили: \n"));
    EXPECT_TRUE(refusal.text.endsWith(" (" + missing_journal + "): ответ счётчика «Объект не определён»."));
    EXPECT_EQ(refusal.text.count('\n'), 1);
}

// In the program's styles and a font larger than the styles were made for, both tabs keep the window's font
// and each tab is as wide as its title.
TEST_F(CommandsWindow, TheTabsKeepTheWindowsFontAndShowTheirTitlesWhole)
{
    const QFont former = QApplication::font();
    QFont larger = former;
    larger.setPointSizeF(former.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    start();
    T_VisualManager styles(qApp, window.get());
    const QFont font = window->font();
    QTabBar* tabs = page().findChild<QTabWidget*>("command_tab_widget")->tabBar();
    for (int index : {0, 1}) {
        show_tab(index);
        QCoreApplication::processEvents();
        EXPECT_EQ(window->font(), font);
        for (const QWidget* shown : {static_cast<QWidget*>(&page()), static_cast<QWidget*>(&firmware()),
                                     static_cast<QWidget*>(tree())})
            EXPECT_EQ(shown->font(), font) << shown->objectName().toStdString();
        for (int tab = 0; tab < tabs->count(); ++tab)
            EXPECT_GE(tabs->tabRect(tab).width(), tabs->fontMetrics().horizontalAdvance(tabs->tabText(tab)))
                << tabs->tabText(tab).toStdString();
    }
    qApp->setStyleSheet(QString());
    QApplication::setFont(former);
}

} // namespace

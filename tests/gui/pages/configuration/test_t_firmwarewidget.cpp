// The firmware page alone: what it shows of a unit, what it asks for, and what it refuses.

#include "pages/configuration/firmware_fixtures.h"

#include "pages/configuration/t_firmwarewidget.h"
#include "zr_elmeter_limits.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <sys/stat.h>

#include <memory>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetFWUpgrade;
using Korvel::Elmeter::T_ScriptCmd_SetFWUpgrade;
using gui_test::edit_text;

namespace {

class FirmwarePage : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        page = std::make_unique<T_FirmwareWidget>(nullptr, nullptr, C_DevType_Meter);
        requests = std::make_unique<gui_test::PageRequests>(page.get());
        page->fill("U", C_UnitState_Idle);
    }

    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(name); }
    QComboBox* combo(const char* name) const { return page->findChild<QComboBox*>(name); }

    // A file of the size in the work folder; its bytes count up from 0.
    QString file_of(const QString& name, int size) const
    {
        QFile file(work_path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (int i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(i);
        file.write(bytes);
        return file.fileName();
    }

    // Chooses the file through the chooser; the texts of the messages that followed.
    QStringList choose(const QString& path)
    {
        QStringList texts;
        gui_test::ModalSteps steps({gui_test::choose_file(path), gui_test::read_message(texts)});
        button("file_button")->click();
        return texts;
    }

    // Clicks "Записать"; the texts of the messages it showed.
    QStringList write()
    {
        QStringList texts;
        gui_test::ModalSteps steps({gui_test::read_message(texts)});
        button("write_button")->click();
        return texts;
    }

    void read(const T_MeterScript& result)
    {
        T_MeterScript script = result;
        page->script_has_result("U", script, page.get(), QVariant());
    }

    std::unique_ptr<T_FirmwareWidget> page;
    std::unique_ptr<gui_test::PageRequests> requests;
};

// A fresh unit shows nothing but the time-outs; "Прочитать" asks for all nine values in the page's own record.
TEST_F(FirmwarePage, AFreshUnitShowsNothingAndReadsEverything)
{
    for (const char* edit : {"current_fw_edit", "transfer_status_edit", "current_imege_sign_edit", "block_size_edit",
                             "send_block_cnt_edit", "file_edit", "image_info_edit"})
        EXPECT_EQ(edit_text(page.get(), edit), "") << edit;
    EXPECT_EQ(page->findChild<QSpinBox*>("timeout_verify_spin_box")->value(), 30);
    EXPECT_EQ(page->findChild<QSpinBox*>("timeout_activation_spin_box")->value(), 120);
    EXPECT_FALSE(page->findChild<QLabel*>("activation_time_label")->isVisibleTo(page.get()));
    EXPECT_EQ(combo("activation_mode_combo_box")->itemText(2), "Проверить и активировать\nпосле загрузки");

    button("update_button")->click();
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto& request = requests->requests.front();
    EXPECT_EQ(request.unit, "U");
    EXPECT_EQ(request.waiter, page.get());
    const auto waiter = request.info.value<T_WaiterWidget>();
    EXPECT_EQ(waiter.widget, page.get());
    EXPECT_FALSE(waiter.add_info.isValid());
    EXPECT_EQ(waiter.index, 255);
    ASSERT_EQ(request.script.GetCount(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_GetFWUpgrade*>(request.script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    using V = const Korvel::Elmeter::T_MeterValueBase*;
    for (V value : std::initializer_list<V>{&cmd->ImageBlockSize, &cmd->BlockStatus, &cmd->FirstNoTransferedBlock,
                                            &cmd->TrasferEnabled, &cmd->FWUpgradeDisabled, &cmd->TransferStatus,
                                            &cmd->ImageInfo, &cmd->CurWareVer, &cmd->ExecutionTime})
        EXPECT_EQ(value->ReadMode, 1);
}

// What a read shows: good values as text, others "Нет данных"; the image signature as the decimal CRC-16/X-25
// of its bytes, "0" for an empty one.
TEST_F(FirmwarePage, AReadShowsItsValuesOrNoData)
{
    const QString version = "2.4 (204) от 15-11-2024 ";
    struct Case {
        const char* name;
        std::function<void(T_ScriptCmd_GetFWUpgrade&)> set;
        QStringList shown; // version, status, signature, blocks, block size
    };
    const Case cases[] = {
        {"all good", {}, {version, "Инициализирована (1)", "36974", "3", "256"}},
        {"none good",
         [](T_ScriptCmd_GetFWUpgrade& cmd) {
             using V = Korvel::Elmeter::T_MeterValueBase*;
             for (V value : std::initializer_list<V>{&cmd.CurWareVer, &cmd.TransferStatus, &cmd.FirstNoTransferedBlock,
                                                     &cmd.ImageBlockSize})
                 value->SetStatus(Korvel::Elmeter::C_MVS_Bad);
             cmd.ImageInfo.Items.clear();
         },
         {"Нет данных", "Нет данных", "Нет данных", "Нет данных", "Нет данных"}},
        {"empty signature", [](T_ScriptCmd_GetFWUpgrade& cmd) { cmd.ImageInfo.Items.front().Sign.clear(); },
         {version, "Инициализирована (1)", "0", "3", "256"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        read(gui_test::firmware_read(c.set));
        QStringList shown;
        for (const char* edit : {"current_fw_edit", "transfer_status_edit", "current_imege_sign_edit",
                                 "send_block_cnt_edit", "block_size_edit"})
            shown << edit_text(page.get(), edit);
        EXPECT_EQ(shown, c.shown);
    }
}

// The file's size and signature come from a thread; the count of blocks, rounded up, only once a good block
// size above 0 was read. A file changed since is measured again before a write.
TEST_F(FirmwarePage, TheFileShowsItsSizeSignatureAndBlocks)
{
    const QString path = file_of("образ.bin", 1000);
    EXPECT_TRUE(choose(path).isEmpty());
    EXPECT_EQ(edit_text(page.get(), "file_edit"), path);
    ASSERT_TRUE(gui_test::wait_until([&] { return !edit_text(page.get(), "image_sign_edit").isEmpty(); }));
    EXPECT_EQ(edit_text(page.get(), "image_info_edit"), "Размер файла: 1000");
    Korvel::System::TError error;
    std::wstring sign;
    ASSERT_TRUE(T_ScriptCmd_SetFWUpgrade::GetFileSign_ASCIICRC(error, path.toStdWString(), sign));
    EXPECT_EQ(edit_text(page.get(), "image_sign_edit"), QString::fromStdWString(sign));

    const std::pair<uint64_t, QString> sizes[] = {{256, "Размер файла: 1000, размер файла в блоках: 4"},
                                                  {1000, "Размер файла: 1000, размер файла в блоках: 1"},
                                                  {0, "Размер файла: 1000"}};
    for (const auto& [block, shown] : sizes) {
        read(gui_test::firmware_read([block = block](T_ScriptCmd_GetFWUpgrade& cmd) {
            cmd.ImageBlockSize.SetGood(block);
        }));
        EXPECT_EQ(edit_text(page.get(), "image_info_edit"), shown);
    }
    read(gui_test::firmware_read([](T_ScriptCmd_GetFWUpgrade& cmd) {
        cmd.ImageBlockSize.SetStatus(Korvel::Elmeter::C_MVS_Bad);
    }));
    EXPECT_EQ(edit_text(page.get(), "image_info_edit"), "Размер файла: 1000");

    file_of("образ.bin", 1500);
    combo("updating_mode_combo_box")->setCurrentIndex(1);
    EXPECT_TRUE(write().isEmpty());
    EXPECT_TRUE(gui_test::wait_until(
        [&] { return edit_text(page.get(), "image_info_edit") == "Размер файла: 1500"; }));
}

// A write carries the lists' modes, the file as the engine's wide path and the time-outs in milliseconds.
TEST_F(FirmwarePage, AWriteCarriesModesFileAndTimeouts)
{
    read(gui_test::firmware_read());
    const QString path = file_of("прошивка.bin", 10);
    ASSERT_TRUE(choose(path).isEmpty());
    combo("updating_mode_combo_box")->setCurrentIndex(2);
    combo("activation_mode_combo_box")->setCurrentIndex(1);
    page->findChild<QSpinBox*>("timeout_verify_spin_box")->setValue(999999999);
    page->findChild<QSpinBox*>("timeout_activation_spin_box")->setValue(7);
    ASSERT_TRUE(write().isEmpty());
    ASSERT_EQ(requests->requests.size(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_SetFWUpgrade*>(requests->requests[0].script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->TransferMode, T_ScriptCmd_SetFWUpgrade::C_UploadContinue);
    EXPECT_EQ(cmd->ActionMode, T_ScriptCmd_SetFWUpgrade::C_VerifyOnly);
    EXPECT_EQ(cmd->FileName, path.toStdWString());
    EXPECT_EQ(cmd->TimeWaitMS_Verify, 999999999000ull);
    EXPECT_EQ(cmd->TimeWaitMS_Activate, 7000u);
    EXPECT_TRUE(cmd->ExecutionTime.Times.Values.empty());

    // A write's result is followed by a read, whatever it says; the failures are posted.
    T_MeterScript result = requests->requests[0].script;
    auto* done = dynamic_cast<T_ScriptCmd_SetFWUpgrade*>(result.GetItemOnIndex(0));
    done->Result_Transfer.Result = Korvel::Elmeter::C_ResSum_CompleteSuccess;
    done->Result_Action.Result = Korvel::Elmeter::C_ResSum_CompleteError;
    gui_test::MessageAnswer failure;
    page->script_has_result("U", result, page.get(), QVariant());
    ASSERT_TRUE(failure.wait());
    EXPECT_EQ(failure.title, "Сообщение");
    EXPECT_EQ(failure.text, "Проверка прошивки не пройдена");
    ASSERT_EQ(requests->requests.size(), 2u);
    EXPECT_NE(dynamic_cast<const T_ScriptCmd_GetFWUpgrade*>(requests->requests[1].script.GetItemOnIndex(0)), nullptr);
}

// The reports of a write's outcome, one per line in one box.
TEST_F(FirmwarePage, AWritesFailuresAreReported)
{
    using R = Korvel::Elmeter::E_ResultSummary;
    struct Case {
        int transfer;
        int action;
        R transferred;
        R acted;
        QString text; // empty: no box
    };
    const Case cases[] = {
        {1, 2, Korvel::Elmeter::C_ResSum_CompleteError, Korvel::Elmeter::C_ResSum_CompleteError,
         "Не удалось передать файл прошивки\nНе удалось активировать прошивку"},
        {2, 0, Korvel::Elmeter::C_ResSum_PartialSuccess, Korvel::Elmeter::C_ResSum_NotNeeded,
         "Файл прошивки передан не полностью"},
        {0, 1, Korvel::Elmeter::C_ResSum_NotNeeded, Korvel::Elmeter::C_ResSum_CompleteError,
         "Проверка прошивки не пройдена"},
        {0, 2, Korvel::Elmeter::C_ResSum_NotNeeded, Korvel::Elmeter::C_ResSum_CompleteSuccess, ""},
        {0, 0, Korvel::Elmeter::C_ResSum_NotNeeded, Korvel::Elmeter::C_ResSum_NotNeeded, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        T_MeterScript result;
        auto* cmd = static_cast<T_ScriptCmd_SetFWUpgrade*>(result.AddNewItem(Korvel::Elmeter::C_SCTag_FWUprgadeSet));
        cmd->TransferMode = static_cast<T_ScriptCmd_SetFWUpgrade::E_TransferMode>(c.transfer);
        cmd->ActionMode = static_cast<T_ScriptCmd_SetFWUpgrade::E_ActionMode>(c.action);
        cmd->Result_Transfer.Result = c.transferred;
        cmd->Result_Action.Result = c.acted;
        gui_test::MessageAnswer box;
        page->script_has_result("U", result, page.get(), QVariant());
        if (c.text.isEmpty()) {
            gui_test::wait_until([] { return false; }, 300);
            EXPECT_FALSE(box.answered());
        } else {
            ASSERT_TRUE(box.wait());
            EXPECT_EQ(box.text, c.text);
        }
    }
}

// What a write refuses, before any script: the unit not read, no file in modes 1 and 2, a file that is empty,
// a folder, a FIFO or one byte above the image limit (judged by its size: the sparse file is never read),
// and a meter that forbids upgrades.
TEST_F(FirmwarePage, RefusalsComeBeforeAnyScript)
{
    EXPECT_EQ(write(), QStringList{"Требуется сначала обновить данные"});
    read(gui_test::firmware_read());
    for (const int mode : {1, 2}) {
        combo("updating_mode_combo_box")->setCurrentIndex(mode);
        EXPECT_EQ(write(), QStringList{"Файл прошивки не выбран"}) << mode;
    }
    const QString fifo = work_path("канал");
    ASSERT_EQ(mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    const QString sparse = work_path("большой.bin");
    {
        QFile file(sparse);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64{Korvel::Elmeter::C_FWImage_MaxFileSize} + 1));
    }
    ASSERT_TRUE(QDir(work.path()).mkdir("папка"));
    const std::pair<QString, QStringList> files[] = {
        {file_of("пустой.bin", 0), {"Файл прошивки пуст: " + work_path("пустой.bin")}},
        {fifo, {"Файл прошивки не найден или не является обычным файлом: " + fifo}},
        {sparse, {"Файл прошивки больше 16777216 байт: " + sparse}},
        // The chooser enters a folder instead of taking it.
        {work_path("папка"), {}},
    };
    for (const auto& [path, texts] : files) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(choose(path), texts);
        EXPECT_EQ(edit_text(page.get(), "file_edit"), "");
    }
    EXPECT_EQ(write(), QStringList{"Файл прошивки не выбран"});
    // Mode 0 needs no file.
    combo("updating_mode_combo_box")->setCurrentIndex(0);
    EXPECT_TRUE(write().isEmpty());
    ASSERT_EQ(requests->requests.size(), 1u);

    // The lock: "Записать" disabled, a write refused, the file, version and mode groups hidden.
    read(gui_test::firmware_read([](T_ScriptCmd_GetFWUpgrade& cmd) { cmd.FWUpgradeDisabled.SetGood(true); }));
    EXPECT_FALSE(button("write_button")->isEnabled());
    EXPECT_TRUE(page->findChild<QLabel*>("upgrade_disabled_label")->isVisibleTo(page.get()));
    EXPECT_FALSE(page->findChild<QWidget*>("file_group")->isVisibleTo(page.get()));
    EXPECT_TRUE(page->findChild<QWidget*>("state_group")->isVisibleTo(page.get()));
    EXPECT_TRUE(write().isEmpty());
    QStringList texts;
    {
        gui_test::ModalSteps steps({gui_test::read_message(texts)});
        page->write();
    }
    EXPECT_EQ(texts, QStringList{"Перепрошивка устройства запрещена производителем"});
    EXPECT_EQ(requests->requests.size(), 1u);
    read(gui_test::firmware_read());
    EXPECT_TRUE(button("write_button")->isEnabled());
}

// The activation-time dialog starts on the unit's first activation time and gives it back with milliseconds 0.
TEST_F(FirmwarePage, TheActivationTimeComesBackWithoutMilliseconds)
{
    read(gui_test::firmware_read([](T_ScriptCmd_GetFWUpgrade& cmd) {
        Korvel::System::TDateTime time;
        time.Year = 2025;
        time.Month = 3;
        time.Day = 1;
        time.DayOfWeek = 6;
        time.Hours = 10;
        time.Minutes = 20;
        time.Seconds = 30;
        time.mSeconds = 450;
        cmd.ExecutionTime.Times.Values = {time};
    }));
    gui_test::ModalSteps steps({[](QDialog* open) { open->accept(); }});
    button("activation_time_button")->click();
    const auto kept = page->settings_of("U");
    ASSERT_TRUE(kept);
    ASSERT_EQ(kept->activation_times.size(), 1u);
    const Korvel::System::TDateTime& time = kept->activation_times.front();
    EXPECT_EQ(std::vector<int>({time.Year, time.Month, time.Day, time.Hours, time.Minutes, time.Seconds, time.mSeconds}),
              std::vector<int>({2025, 3, 1, 10, 20, 30, 0}));
    EXPECT_FALSE(edit_text(page.get(), "activation_time_edit").isEmpty());
}

// On a module's tab set the page asks for nothing and takes nothing over, but shows the chosen file.
TEST(FirmwarePageOfAModule, AsksForNothingButShowsTheFile)
{
    QTemporaryDir dir;
    T_FirmwareWidget page(nullptr, nullptr, C_DevType_CM);
    gui_test::PageRequests requests(&page);
    page.fill("U", C_UnitState_Idle);
    page.findChild<QPushButton*>("update_button")->click();
    page.findChild<QPushButton*>("write_button")->click();
    T_MeterScript script = gui_test::firmware_read();
    page.script_has_result("U", script, &page, QVariant());
    EXPECT_TRUE(requests.requests.empty());
    EXPECT_EQ(page.settings_of("U")->data_not_read, 1u);

    QFile file(dir.filePath("образ.bin"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(300, 'x'));
    file.close();
    gui_test::ModalSteps steps({gui_test::choose_file(file.fileName())});
    page.findChild<QPushButton*>("file_button")->click();
    EXPECT_TRUE(gui_test::wait_until([&] { return !edit_text(&page, "image_sign_edit").isEmpty(); }));
    EXPECT_EQ(edit_text(&page, "image_info_edit"), "Размер файла: 300");
}

} // namespace

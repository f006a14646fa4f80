/*
 * Tests the push setup page, with three meter setups (pages 0 to 2) and four module channels
 * (pages 0 to 3). PushPageOnMeter talks to a test meter over TCP. read_into runs a read, fills the
 * keeper from it, hands the result to the page and calls fill; write then writes, and sets() lists
 * the Set requests the meter received, so each test can check which attributes were written and
 * what the meter holds afterwards. PushPageAlone builds read scripts by hand with no meter, and
 * checks the command fill_write_script produces, destination validation, and the failure text of
 * get_err_str. A page must be given data with get_script_to_container and then fill before
 * anything is edited or written.
 */
#include "pages/push/push_fixtures.h"
#include "pages/push/t_pushwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "test_axdr.h"
#include "test_paths.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <string>

using Korvel::Elmeter::C_ResSum_CompleteError;
using Korvel::Elmeter::C_ResSum_CompleteSuccess;
using Korvel::Elmeter::C_ResSum_NotNeeded;
using Korvel::Elmeter::C_ResSum_NotStarted;
using Korvel::Elmeter::C_ResSum_PartialSuccess;
using Korvel::Elmeter::E_ResultSummary;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_PushSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_GetSettings;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;
using Korvel::Elmeter::T_ScriptCmd_GetPushSettings;
using Korvel::Elmeter::T_ScriptCmd_SetPushSettings;
using Korvel::GUI::C_DevType_CM;
using Korvel::GUI::C_DevType_Meter;
using Korvel::GUI::C_UnitState_Idle;
using Korvel::GUI::T_PushKeeper;
using Korvel::GUI::T_PushWidget;
using Korvel::Test::T_AxdrWriter;

namespace {

using gui_test::push_unit;

QTableWidget* push_table(QWidget* page, const char* name)
{
    return page->findChild<QTableWidget*>(name);
}

QSpinBox* page_spin(QWidget* page, const char* name)
{
    return page->findChild<QSpinBox*>(name);
}

QString edit_text_of(QWidget* page, const char* edit)
{
    return page->findChild<QLineEdit*>(edit)->text();
}

// The visible cells of a table, a row a line, cells separated by '|'.
QStringList visible_rows(const QTableWidget* t)
{
    // Hidden columns are skipped so rows match what the user sees; a missing item gives an empty
    // cell so later cells keep their places.
    QStringList rows;
    for (int r = 0; r < t->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < t->columnCount(); ++c)
            if (!t->isColumnHidden(c))
                cells << (t->item(r, c) ? t->item(r, c)->text() : QString());
        rows << cells.join('|');
    }
    return rows;
}

T_ScriptCmd_GetPushSettings* push_read_of(T_MeterScript& script)
{
    // The push read is expected as the script's first item; the cast gives null for any other
    // command, and read_into checks for that.
    return dynamic_cast<T_ScriptCmd_GetPushSettings*>(script.GetItemOnIndex(0));
}

void save_shot(QWidget* page, const char* file)
{
    // A fixed size before the grab keeps the screenshots the same size from run to run.
    page->resize(1400, 700);
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath(file)));
}

// A register value and its scaler: the objects of a setup, as the meter encodes them. The first keeps a
// restriction by entries and a column, so that what the page does not show can be seen to come back.
T_AxdrWriter& capture(T_AxdrWriter& w, uint16_t class_id, const Korvel::System::TByteVector& obis, int8_t attribute,
                      uint16_t index)
{
    // One captured object in A-XDR: class id as long-unsigned, logical name as an octet string,
    // attribute as an integer and data index as long-unsigned.
    return w.LongUnsigned(class_id).OctetString(obis).Integer(attribute).LongUnsigned(index);
}

Korvel::System::TByteVector objects_with_restriction()
{
    T_AxdrWriter w;
    // An array of one six-field structure: the four capture fields, a restriction made of a kind
    // enum and a structure holding the bounds 1 and 10, then an array of one column given as a
    // four-field capture.
    w.Array(1).Structure(6);
    capture(w, 8, {0, 0, 1, 0, 0, 255}, 2, 0).Structure(2).Enum(2);
    w.Structure(2).DoubleLongUnsigned(1).DoubleLongUnsigned(10);
    w.Array(1).Structure(4);
    capture(w, 1, {0, 0, 96, 1, 0, 255}, 2, 0);
    return w.Bytes();
}

class PushPageOnMeter : public gui_test::PushMeterTest {
protected:
    // A read taken in by the page, the possible objects of the unit from it as the frame fills the keeper.
    T_MeterScript read_into(T_PushWidget& page)
    {
        T_MeterScript result = read();
        // The keeper learns the unit's possible objects only from add_unit, so this mirrors what
        // the frame does with a read.
        if (T_ScriptCmd_GetPushSettings* cmd = push_read_of(result))
            keeper.add_unit(push_unit, cmd->PushInfo);
        hand_over(page, result);
        // fill comes after hand_over; fill shows what the page was given.
        page.fill(push_unit, C_UnitState_Idle);
        return result;
    }
};

// A read fills the tables and the settings of each setup; each page shows its own.
TEST_F(PushPageOnMeter, AReadFillsEachSetupsPage)
{
    make_meter();
    // Each setup is shown on its own page. The fixture meter gives setup i the destination
    // 10.0.0.i:4059 and a random start of 30 + i, as the expectations show.
    for (unsigned char i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        T_PushWidget page(nullptr, &keeper, i, C_DevType_Meter);
        read_into(page);
        EXPECT_EQ(visible_rows(push_table(&page, "push_table")).size(), 1);
        EXPECT_TRUE(visible_rows(push_table(&page, "push_table"))[0].endsWith("|2|0.0.42.0.0.255"));
        EXPECT_EQ(visible_rows(push_table(&page, "comm_window_table")),
                  QStringList{"1 Января. Год: 2024 00:00:00|1 Января. Год: 2034 00:00:00"});
        EXPECT_TRUE(visible_rows(push_table(&page, "push_protection_table")).isEmpty());
        EXPECT_EQ(edit_text_of(&page, "destination_edit"), QString("10.0.0.%1:4059").arg(i));
        EXPECT_EQ(page_spin(&page, "rnd_start_interval_spin_box")->value(), 30 + i);
        EXPECT_EQ(page_spin(&page, "max_retries_spin_box")->value(), 3);
        EXPECT_EQ(page_spin(&page, "min_repetition_delay_spin_box")->value(), 10);
        EXPECT_EQ(page_spin(&page, "exp_repetition_delay_spin_box")->value(), 2);
        EXPECT_EQ(page_spin(&page, "max_repetition_delay_spin_box")->value(), 600);
        EXPECT_EQ(edit_text_of(&page, "sap_edit"), "1");
        // The port cannot be chosen on a meter page.
        EXPECT_FALSE(page.findChild<QComboBox*>("port_combo_box")->isEnabled());
        EXPECT_EQ(page.findChild<QComboBox*>("op_method_combo_box")->currentIndex(), 0);
        EXPECT_TRUE(page.has_unit_data());
        if (i == 0)
            save_shot(&page, "push_setup_page.png");
    }
}

// Adding a scaled register brings its scaler entry; removing it takes both.
TEST_F(PushPageOnMeter, AScaledRegisterComesAndGoesWithItsScaler)
{
    make_meter();
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    // Replaces the unit's lists with a reference that offers the register at attribute 2 under the
    // emergency reason, so the add dialog can find it.
    keeper.add_unit(push_unit, [] {
        Korvel::Elmeter::TSPS_PushSettingsReference ref;
        ref.Info[0].PossibleObjects.emplace_back(Korvel::Elmeter::TObis(L"1.0.1.8.0.255"), 3, 2, false);
        return ref;
    }());
    // Fills the add dialog with class 3, the logical name and attribute 2, then clicks OK.
    gui_test::ModalAnswerer answer([](QDialog* up) {
        up->findChild<QSpinBox*>("cosem_spin_box")->setValue(3);
        QTest::keyClicks(up->findChild<QLineEdit*>("obis_edit"), "1.0.1.8.0.255");
        up->findChild<QSpinBox*>("attribute_spin_box")->setValue(2);
        up->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    page.findChild<QPushButton*>("add_button")->click();
    ASSERT_TRUE(answer.answered());
    QStringList rows = visible_rows(push_table(&page, "push_table"));
    // The original row, then the value at attribute 2, then its scaler at attribute 3 right after
    // it.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows[1].startsWith("3|") && rows[1].endsWith("|2|1.0.1.8.0.255")) << rows[1].toStdString();
    EXPECT_TRUE(rows[2].startsWith("3|") && rows[2].endsWith("|3|1.0.1.8.0.255")) << rows[2].toStdString();

    // Row 2 is the scaler; removing it alone is refused with a message.
    push_table(&page, "push_table")->setCurrentCell(2, 0);
    gui_test::MessageAnswer refused;
    page.findChild<QPushButton*>("rm_button")->click();
    ASSERT_TRUE(refused.wait());
    EXPECT_TRUE(refused.text.startsWith("Объект не является самостоятельным и не может быть удален."));

    // Row 1 is the value; the confirmation says the following row goes with it, and Yes removes
    // both, leaving one row.
    push_table(&page, "push_table")->setCurrentCell(1, 0);
    gui_test::ModalAnswerer yes([](QDialog* up) {
        auto* box = qobject_cast<QMessageBox*>(up);
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->text().endsWith("будет удален совместно с объектом, следующим за ним"));
        box->button(QMessageBox::Yes)->click();
    });
    page.findChild<QPushButton*>("rm_button")->click();
    ASSERT_TRUE(yes.answered());
    rows = visible_rows(push_table(&page, "push_table"));
    EXPECT_EQ(rows.size(), 1);
}

// A window added gets the largest key plus one; removing one renumbers nothing, and the write sends the
// windows in key order.
TEST_F(PushPageOnMeter, WindowKeysFollowTheLargest)
{
    make_meter();
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    QTableWidget* windows = push_table(&page, "comm_window_table");
    const auto keys = [windows] {
        QStringList found;
        for (int r = 0; r < windows->rowCount(); ++r)
            found << windows->item(r, 0)->text();
        return found;
    };
    const auto add = [&page] {
        gui_test::ModalAnswerer ok([](QDialog* up) {
            up->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
        });
        page.findChild<QPushButton*>("add_comm_window_button")->click();
        EXPECT_TRUE(ok.answered());
    };
    // The meter starts with one window, key 0, so the added window gets key 1.
    add();
    EXPECT_EQ(keys(), (QStringList{"0", "1"}));
    // Key 0 is removed; key 1 stays as it is and is not renumbered.
    windows->setCurrentCell(0, 1);
    gui_test::ModalAnswerer yes([](QDialog* up) { qobject_cast<QMessageBox*>(up)->button(QMessageBox::Yes)->click(); });
    page.findChild<QPushButton*>("rm_comm_window_button")->click();
    ASSERT_TRUE(yes.answered());
    EXPECT_EQ(keys(), QStringList{"1"});
    QTest::qWait(1100); // the dialog proposes now: a second later it is another window
    // The new key is 2, the largest key plus one, not the row count.
    add();
    EXPECT_EQ(keys(), (QStringList{"1", "2"}));

    // Cleared so sets() lists only the requests of this write.
    meter->meter.ClearExchange();
    write(page);
    // Only attribute 4, the windows, is written.
    EXPECT_EQ(sets(), std::vector<std::string>{"SET 40 0.0.25.9.0.255 4"});
    T_MeterScript after = read();
    EXPECT_EQ(push_read_of(after)->Push[0].CommWindows.size(), 2u);
}

// A write of page 1 changing only the retries sends the one Set; the read-back shows every other attribute
// unchanged, the disabled setup still disabled.
TEST_F(PushPageOnMeter, AWriteOfTheRetriesAloneSendsOneSet)
{
    make_meter();
    // Page 1 writes the second setup, whose logical name is 0.1.25.9.0.255.
    T_PushWidget page(nullptr, &keeper, 1, C_DevType_Meter);
    T_MeterScript before = read_into(page);
    page_spin(&page, "max_retries_spin_box")->setValue(200);
    meter->meter.ClearExchange();
    write(page);
    // Attribute 6, the retries, is the only one sent.
    EXPECT_EQ(sets(), std::vector<std::string>{"SET 40 0.1.25.9.0.255 6"});
    // After a successful write the page keeps the user's value.
    EXPECT_EQ(page_spin(&page, "max_retries_spin_box")->value(), 200);

    T_MeterScript after = read();
    const T_MeterValue_PushSettings& was = push_read_of(before)->Push[1];
    const T_MeterValue_PushSettings& now = push_read_of(after)->Push[1];
    EXPECT_EQ(now.NumberRetries, 200);
    EXPECT_EQ(now.StartRandom, was.StartRandom);
    EXPECT_EQ(now.Destination.GetFrStr(), was.Destination.GetFrStr());
    EXPECT_EQ(now.PushObjects.size(), was.PushObjects.size());
    EXPECT_EQ(now.RepetitionDelay.Delay_Max, was.RepetitionDelay.Delay_Max);
    EXPECT_EQ(now.Port, was.Port);
    EXPECT_EQ(now.Reason, was.Reason);
    EXPECT_EQ(push_read_of(after)->Push[2].Reason, Korvel::Elmeter::C_PushReason_Disable);
}

// A list emptied on the page is written alone.
TEST_F(PushPageOnMeter, AnEmptiedListIsWrittenAlone)
{
    // The meter holds the list with a restriction and a column.
    Korvel::Test::S_TestPush push;
    push.Objects = objects_with_restriction();
    make_meter(push);
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    push_table(&page, "push_table")->setCurrentCell(0, 0);
    gui_test::ModalAnswerer yes([](QDialog* up) { qobject_cast<QMessageBox*>(up)->button(QMessageBox::Yes)->click(); });
    // Removes the only object after the Yes in the confirmation.
    page.findChild<QPushButton*>("rm_button")->click();
    ASSERT_TRUE(yes.answered());
    ASSERT_EQ(visible_rows(push_table(&page, "push_table")).size(), 0);
    meter->meter.ClearExchange();
    write(page);
    // Only the object list, attribute 2, is sent.
    EXPECT_EQ(sets(), std::vector<std::string>{"SET 40 0.0.25.9.0.255 2"});
    // The meter now holds an empty array.
    EXPECT_EQ(meter->meter.Value(40, "0.0.25.9.0.255", 2), T_AxdrWriter().Array(0).Bytes());
}

// Nothing changed: the restriction of the first entry survives a write of the delays.
TEST_F(PushPageOnMeter, ARestrictionSurvivesAWriteOfOtherParts)
{
    Korvel::Test::S_TestPush push;
    push.Objects = objects_with_restriction();
    make_meter(push);
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    // Both values are near the top of the range; their write must not touch the object list.
    page_spin(&page, "max_repetition_delay_spin_box")->setValue(65535);
    page_spin(&page, "rnd_start_interval_spin_box")->setValue(65000);
    write(page);
    // The object list is byte for byte the original, so the restriction and column the page does
    // not show are kept.
    EXPECT_EQ(meter->meter.Value(40, "0.0.25.9.0.255", 2), push.Objects);
    T_MeterScript after = read();
    EXPECT_EQ(push_read_of(after)->Push[0].RepetitionDelay.Delay_Max, 65535);
    EXPECT_EQ(push_read_of(after)->Push[0].StartRandom, 65000);
}

// An object list the meter refuses is named, and so is every part not written after it; the page shows the
// meter's retries again.
TEST_F(PushPageOnMeter, ARefusedObjectListIsNamed)
{
    Korvel::Test::S_TestPush push;
    push.Objects = objects_with_restriction();
    // The meter refuses writes to the object list.
    push.ObjectsReadOnly = true;
    make_meter(push);
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    gui_test::ModalAnswerer yes([](QDialog* up) { qobject_cast<QMessageBox*>(up)->button(QMessageBox::Yes)->click(); });
    push_table(&page, "push_table")->setCurrentCell(0, 0);
    page.findChild<QPushButton*>("rm_button")->click();
    ASSERT_TRUE(yes.answered());
    // The retries are changed too. The engine writes the list first and stops there, so the
    // retries are never sent.
    page_spin(&page, "max_retries_spin_box")->setValue(9);
    gui_test::MessageAnswer failed;
    write(page);
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.title, "Сообщение");
    // The engine stops at the first refused part: the retries after it were never sent, and are named apart.
    EXPECT_EQ(failed.text,
              "Не удалось записать: \nСписок PUSH\nНе отправлено, эти изменения нужно внести снова:\nКоличество попыток");
    // The meter's retries are still 3.
    EXPECT_EQ(meter->meter.Value(40, "0.0.25.9.0.255", 6), T_AxdrWriter().Unsigned(3).Bytes());
    // A fill after the failed write shows the meter's values for parts that were refused or not
    // sent.
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_EQ(page_spin(&page, "max_retries_spin_box")->value(), 3) << "the meter's value again";
    EXPECT_EQ(visible_rows(push_table(&page, "push_table")).size(), 0) << "the user's list stays for another try";
}

// The meter refuses the destination: it is named as refused, the random start and retries the write never
// reached are named apart as not sent, the meter keeps all three as they were, and the page shows the meter's
// values again. The confirmation type is never written on a meter page, so it is shown only.
TEST_F(PushPageOnMeter, ARefusedDestinationNamesWhatWasNotSent)
{
    make_meter();
    const std::string setup = "0.0.25.9.0.255";
    // Re-adds the destination attribute with its current value and an access list under which the
    // write is refused, as the expected message shows.
    meter->meter.AddObject(40, setup, 3, meter->meter.Value(40, setup, 3),
                           {{Korvel::Test::C_TestClient_Reader, Korvel::Test::C_TestClient_Configurator}, {}});
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    read_into(page);
    EXPECT_FALSE(page.findChild<QComboBox*>("op_method_combo_box")->isEnabled());
    auto* destination = page.findChild<QLineEdit*>("destination_edit");
    destination->setText("10.0.0.9:4059");
    page_spin(&page, "rnd_start_interval_spin_box")->setValue(44);
    page_spin(&page, "max_retries_spin_box")->setValue(9);
    const auto held = [&] {
        // Destination, random start and retries, the three attributes this write touches.
        return std::vector<Korvel::System::TByteVector>{meter->meter.Value(40, setup, 3), meter->meter.Value(40, setup, 5),
                                                        meter->meter.Value(40, setup, 6)};
    };
    const auto before = held();
    gui_test::MessageAnswer failed;
    write(page);
    ASSERT_TRUE(failed.wait());
    EXPECT_EQ(failed.text, "Не удалось записать: \nАдресат\nНе отправлено, эти изменения нужно внести "
                           "снова:\nИнтервал рандомизации\nКоличество попыток");
    // All three attributes are byte for byte unchanged.
    EXPECT_EQ(held(), before);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_EQ(edit_text_of(&page, "destination_edit"), "10.0.0.0:4059");
    EXPECT_EQ(page_spin(&page, "max_retries_spin_box")->value(), 3);
    T_PushWidget module_page(nullptr, &keeper, 0, C_DevType_CM);
    EXPECT_TRUE(module_page.findChild<QComboBox*>("op_method_combo_box")->isEnabled());
}

// A bad read after a good one keeps the good data and says which setup was not read.
TEST_F(PushPageOnMeter, ABadReadKeepsTheGoodData)
{
    make_meter();
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    T_MeterScript good = read_into(page);
    // A copy of the good read with the status of setup 0 set to bad.
    T_MeterScript bad = good;
    push_read_of(bad)->Push[0].SetStatus(Korvel::Elmeter::C_MVS_Bad);
    gui_test::MessageAnswer message;
    page.get_script_to_container(push_unit, bad);
    ASSERT_TRUE(message.wait());
    EXPECT_EQ(message.title, Korvel::GUI::err_msg_title);
    EXPECT_EQ(message.text,
              "Не удалось прочитать настройки PUSH: 0.0.25.9.0.255: данные не получены (Нет информации об ошибке).");
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_EQ(visible_rows(push_table(&page, "push_table")).size(), 1);
    EXPECT_EQ(edit_text_of(&page, "destination_edit"), "10.0.0.0:4059");
    EXPECT_TRUE(page.has_unit_data());
}

// A meter below SPODES 4: the engine refuses the read, the page says nothing and holds nothing to write.
TEST_F(PushPageOnMeter, AMeterBelowSpodes4LeavesNothingToWrite)
{
    // A meter with only identity objects and no push setups.
    meter = std::make_unique<gui_test::T_MeterOnTcp>(
        Korvel::Test::TestMeter_IdentityObjects(Korvel::Test::S_TestIdentity{}));
    owner = make_owner(push_unit);
    std::wstring err;
    ASSERT_TRUE(owner->do_connect(err, meter->configurator_params())) << QString::fromStdWString(err).toStdString();
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    gui_test::MessageAnswer message;
    read_into(page);
    // Lets any queued message box appear before checking that none did.
    QCoreApplication::processEvents();
    EXPECT_FALSE(message.answered()) << message.text.toStdString();
    EXPECT_FALSE(page.has_unit_data());
}

// ================= the module's push channel =================

// The module's channel destination with a five-digit port is shown whole and goes back unchanged.
TEST_F(PushPageOnMeter, AModuleDestinationWithAFiveDigitPortGoesBackWhole)
{
    // An empty meter with one module added, whose push destination has a five-digit port.
    meter = std::make_unique<gui_test::T_MeterOnTcp>();
    Korvel::Test::S_TestModule module;
    module.Number = 1;
    module.Key = metpr_test::Utf8(metpr_test::C_HlsAesKey);
    module.PushDestination = "10.0.0.1:10500";
    Korvel::Test::TestMeter_AddModule(meter->meter, module);
    owner = make_owner(push_unit);
    std::wstring err;
    ASSERT_TRUE(owner->do_connect(err, meter->configurator_params())) << QString::fromStdWString(err).toStdString();

    T_PushWidget page(nullptr, &keeper, 0, C_DevType_CM);
    T_MeterScript script(1);
    script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get);
    // Runs the module read and gives the result to the page.
    T_MeterScript result = run(script);
    page.get_script_to_container(push_unit, result);
    page.fill(push_unit, C_UnitState_Idle);
    EXPECT_EQ(edit_text_of(&page, "destination_edit"), "10.0.0.1:10500");
    EXPECT_EQ(page_spin(&page, "max_retries_spin_box")->value(), 3);
    ASSERT_TRUE(page.has_unit_data());
    save_shot(&page, "push_setup_page_module.png");

    page_spin(&page, "max_retries_spin_box")->setValue(5);
    T_MeterScript write_script(1);
    // Builds the module write from the page, runs it, and hands the results back to the page.
    page.fill_write_script(write_script);
    meter->meter.ClearExchange();
    T_MeterScript written = run(write_script);
    page.set_script_to_container(push_unit, written);
    // The destination attribute is a three-field structure whose octet string holds the full text,
    // port included.
    EXPECT_EQ(meter->meter.Value(40, "0.0.25.9.0.255", 3),
              T_AxdrWriter()
                  .Structure(3)
                  .Enum(0)
                  .OctetString(Korvel::Test::TestAscii("10.0.0.1:10500"))
                  .Enum(0)
                  .Bytes());
    EXPECT_EQ(meter->meter.Value(40, "0.0.25.9.0.255", 6), T_AxdrWriter().Unsigned(5).Bytes());
}

// ================= alone: the write command and the failure list =================

class PushPageAlone : public ::testing::Test { };

// A page holding a read setup of its own unit, without a meter.
void hold_setup(T_PushWidget& page, Korvel::GUI::E_DeviceType type)
{
    // Built without a meter; every setup is marked good so the page takes it in.
    T_MeterScript script(type == C_DevType_CM ? 0 : -1);
    if (type == C_DevType_Meter) {
        auto* cmd =
            dynamic_cast<T_ScriptCmd_GetPushSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPushSettings));
        for (T_MeterValue_PushSettings& v : cmd->Push)
            v.SetGood();
    } else {
        auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_CM_Get));
        // Each channel gets a valid destination, so the write is not refused by is_ipv4_port.
        for (T_MeterValue_PushSettings& v : cmd->PushSettings) {
            v.Destination.Dest = L"10.0.0.3:4059";
            v.SetGood();
        }
    }
    page.get_script_to_container(push_unit, script);
    page.fill(push_unit, C_UnitState_Idle);
}

// Page i writes only its own setup or channel, and only what changed.
TEST_F(PushPageAlone, TheWriteCommandTouchesOnlyThePagesOwnSetup)
{
    for (unsigned char i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        T_PushWidget page(nullptr, nullptr, i, C_DevType_Meter);
        hold_setup(page, C_DevType_Meter);
        page.findChild<QSpinBox*>("max_retries_spin_box")->setValue(4);
        T_MeterScript script;
        page.fill_write_script(script);
        ASSERT_EQ(script.GetCount(), 1u);
        auto* cmd = dynamic_cast<T_ScriptCmd_SetPushSettings*>(script.GetItemOnIndex(0));
        ASSERT_NE(cmd, nullptr);
        for (unsigned k = 0; k < 3; ++k) {
            const auto& p = cmd->WriteParam[k];
            // Only page i's setup flags the retries, and no other part is flagged for any setup.
            EXPECT_EQ(p.WriteNeeded_NumberOfRetries, k == i);
            EXPECT_FALSE(p.WriteNeeded_Reason || p.WriteNeeded_Objects || p.WriteNeeded_Destination ||
                         p.WriteNeeded_CommWindows || p.WriteNeeded_RandStart || p.WriteNeeded_RepetitionDelay ||
                         p.WriteNeeded_PortReference || p.CallNeeded_PushGo || p.CallNeeded_PushReset);
        }
        EXPECT_EQ(cmd->Push[i].NumberRetries, 4);
        EXPECT_EQ(cmd->PushFlags.WriteMode, 0);
    }
    for (unsigned char i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        T_PushWidget page(nullptr, nullptr, i, C_DevType_CM);
        hold_setup(page, C_DevType_CM);
        T_MeterScript script;
        page.fill_write_script(script);
        auto* cmd = dynamic_cast<T_ScriptCmd_CM_SetSettings*>(script.GetItemOnIndex(0));
        ASSERT_NE(cmd, nullptr);
        // No field is changed, yet the page's channel k == i flags the destination, repetition
        // count, delay and method. Window, random interval, IP and TCP parts stay off. For
        // example, page 2 gives 1 at k = 2 and 0 elsewhere.
        for (unsigned k = 0; k < 4; ++k) {
            const uint32_t on = k == i ? 1 : 0;
            EXPECT_EQ(cmd->PushSettings[k].WriteMode, on);
            EXPECT_EQ(cmd->WriteMode_PushSetting_Dest[k], on);
            EXPECT_EQ(cmd->WriteMode_PushSetting_RepQnt[k], on);
            EXPECT_EQ(cmd->WriteMode_PushSetting_RepDel[k], on);
            EXPECT_EQ(cmd->WriteMode_PushSetting_Method[k], on);
            EXPECT_EQ(cmd->WriteMode_PushSetting_CommWin[k], 0u);
            EXPECT_EQ(cmd->WriteMode_PushSetting_RandInt[k], 0u);
            EXPECT_EQ(cmd->IP4Settings[k].WriteMode, 0);
            EXPECT_EQ(cmd->TCPUDPSetup[k].WriteMode, 0);
        }
        // The destination comes from the held read.
        EXPECT_EQ(cmd->PushSettings[i].Destination.Dest, L"10.0.0.3:4059");
        EXPECT_EQ(cmd->HDLCSettings.WriteMode, 0);
    }
}

// A module destination that is no IPv4 address with a port 1 to 65535 refuses the write with a message.
TEST_F(PushPageAlone, ABadModuleDestinationRefusesTheWrite)
{
    struct S_Case {
        const char* text;
        bool valid;
    };
    // Valid means four octets of 0 to 255, a colon and a port from 1 to 65535; a missing port or a
    // missing octet is refused.
    const S_Case cases[] = {{"10.0.0.1:10500", true}, {"255.255.255.255:65535", true}, {"10.0.0.1:1", true},
                            {"10.0.0.1:0", false},    {"10.0.0.1:65536", false},       {"256.0.0.1:4059", false},
                            {"10.0.0.1", false},      {"", false},                     {"10.0.0:4059", false}};
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(T_PushWidget::is_ipv4_port(c.text), c.valid);
    }
    T_PushWidget page(nullptr, nullptr, 0, C_DevType_CM);
    hold_setup(page, C_DevType_CM);
    // Port 70000 is out of range: fill_write_script shows a message and adds no command.
    page.findChild<QLineEdit*>("destination_edit")->setText("10.0.0.1:70000");
    T_MeterScript script;
    gui_test::MessageAnswer message;
    page.fill_write_script(script);
    ASSERT_TRUE(message.answered());
    EXPECT_TRUE(message.text.startsWith("Адресат должен иметь вид"));
    EXPECT_EQ(script.GetCount(), 0u);
}

// Every flagged part that is not a complete success is listed by its label; parts not asked for are not.
TEST_F(PushPageAlone, TheFailureListNamesEveryPartNotWritten)
{
    struct S_Case {
        E_ResultSummary result;
        bool asked;
        bool listed;
    };
    const S_Case cases[] = {{C_ResSum_CompleteError, true, true},    {C_ResSum_PartialSuccess, true, true},
                            {C_ResSum_NotStarted, true, true},       {C_ResSum_NotNeeded, true, true},
                            {C_ResSum_CompleteSuccess, true, false}, {C_ResSum_CompleteError, false, false}};
    T_PushWidget meter_page(nullptr, nullptr, 2, C_DevType_Meter);
    T_PushWidget module_page(nullptr, nullptr, 3, C_DevType_CM);
    for (const S_Case& c : cases) {
        // Gives each case its own trace number, since result * 2 + asked differs for every row.
        SCOPED_TRACE(static_cast<int>(c.result) * 2 + c.asked);
        T_ScriptCmd_SetPushSettings cmd;
        // Clears every flag first, so only the flags set below count.
        cmd.DisableWriteAll();
        auto& p = cmd.WriteParam[2];
        p.WriteNeeded_Objects = c.asked;
        p.ResWrite_Objects.Result = c.result;
        // The port part of setup 2 always fails, so it is listed in every case.
        p.WriteNeeded_PortReference = true;
        p.ResWrite_PortReference.Result = C_ResSum_CompleteError;
        // Setup 0's failed destination never appears on page 2; only the page's own setup counts.
        cmd.WriteParam[0].WriteNeeded_Destination = true;
        cmd.WriteParam[0].ResWrite_Destination.Result = C_ResSum_CompleteError;
        const QString not_sent = "\nНе отправлено, эти изменения нужно внести снова:\n";
        // A part not started goes under the not-sent heading after the refused parts. Any other
        // listed result goes before the port: for example, PartialSuccess gives the list label,
        // then a newline and the port label.
        const bool unsent = c.result == C_ResSum_NotStarted;
        EXPECT_EQ(meter_page.get_err_str(&cmd), !c.listed ? "Порт"
                                                : unsent  ? "Порт" + not_sent + "Список PUSH"
                                                          : "Список PUSH\nПорт");

        T_ScriptCmd_CM_SetSettings cm;
        // Channel 3's method is flagged per case. Its destination is flagged but succeeds, and
        // channel 2's retries belong to another page, so neither is listed. With no refused part,
        // the not-sent heading starts the text without its leading newline.
        cm.WriteMode_PushSetting_Method[3] = c.asked ? 1 : 0;
        cm.Result_Push_11_Method[3].Result = c.result;
        cm.WriteMode_PushSetting_Dest[3] = 1;
        cm.Result_Push_03_Dest[3].Result = C_ResSum_CompleteSuccess;
        cm.WriteMode_PushSetting_RepQnt[2] = 1;
        EXPECT_EQ(module_page.get_err_str(&cm), !c.listed ? ""
                                                : unsent  ? not_sent.mid(1) + "Тип подтверждения"
                                                          : "Тип подтверждения");
    }
    // A null command gives empty text.
    EXPECT_EQ(meter_page.get_err_str(static_cast<const T_ScriptCmd_SetPushSettings*>(nullptr)), "");
}

// Before the first read every add button asks for a read.
TEST_F(PushPageAlone, AddingBeforeAReadAsksForOne)
{
    // The keeper is empty and the page has no data.
    T_PushKeeper keeper;
    T_PushWidget page(nullptr, &keeper, 0, C_DevType_Meter);
    page.fill(push_unit, C_UnitState_Idle);
    // Both add buttons show the same message and open no dialog.
    for (const char* button : {"add_button", "add_comm_window_button"}) {
        SCOPED_TRACE(button);
        gui_test::MessageAnswer message;
        page.findChild<QPushButton*>(button)->click();
        ASSERT_TRUE(message.answered());
        EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    }
    EXPECT_FALSE(page.has_unit_data());
}

} // namespace

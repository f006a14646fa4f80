// The multiprofile form of a module and its profile dialog: the operator list, the edits with the uniqueness of
// an operator within a technology, the reset, the checks without a unit's list, and the APN password kept
// masked and out of the traces.

#include "pages/modules/module_fixtures.h"
#include "pages/modules/t_cmmultiprofiledialog.h"
#include "pages/modules/t_cmmultiprofilewidget.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "script/zr_scmd_cm.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_CM_SetSettings;

namespace {

// The operators a module knows, as its documentation lists them: the PLMN code and the name. The code of the
// operator at index 24 is not given.
const std::vector<std::pair<QString, QString>> multiprofile_operators = {
    {"25001", "ПАО МТС"},
    {"25002", "ПАО МегаФон"},
    {"25003", "Ростелеком"},
    {"25004", "МТС"},
    {"25005", "t2"},
    {"25006", "Билайн"},
    {"25007", "Смартс"},
    {"25009", "Вайнах Телеком"},
    {"25010", "МТС"},
    {"25011", "t2"},
    {"25012", "МТС"},
    {"25013", "Yota"},
    {"25014", "АКОС"},
    {"25015", "МТС"},
    {"25016", "МегаФон"},
    {"25017", "Miatel"},
    {"25018", "t2"},
    {"25019", "Астран"},
    {"25020", "Альфа-Мобайл"},
    {"25023", "ЗАО GTNT"},
    {"25026", "ООО ВТБ Мобайл"},
    {"25027", "Летай"},
    {"25030", "ЗАО Остеелком"},
    {"25032", "WIN-Мобайл"},
    {"", "СевМобайл"},
    {"25034", "Крымтелеком"},
    {"25035", "МОТИВ"},
    {"25037", "MCN Telecom"},
    {"25039", "Ростелеком"},
    {"25040", "АО Воентелеком"},
    {"25042", "ОАО Межрегиональный ТранзитТелеком"},
    {"25043", "ООО Сприинт"},
    {"25045", "Газпромбанк Мобайл"},
    {"25047", "Next Mobile, ГородМобайл"},
    {"25048", "V-Tell"},
    {"25050", "СберМобайл"},
    {"25051", "ООО Центр 2М"},
    {"25054", "ООО Миранда-Медиа"},
    {"25055", "НП ГЛОНАСС"},
    {"25059", "Wifire"},
    {"25060", "Волна мобайл"},
    {"25061", "Интертелеком"},
    {"25062", "Т-Мобайл"},
    {"25077", "АО ГЛОНАСС"},
    {"25092", "МТС"},
    {"25094", "ООО Мир Телеком"},
    {"25096", "+7Телеком"},
    {"25097", "Феникс"},
    {"25098", "ООО МКС"},
    {"25099", "Билайн, Экстел, НТК"},
};

constexpr uint8_t gsm = 0;
constexpr uint8_t nbiot = 1;
constexpr uint8_t sevmobile = 24;
const QString multiprofile_uniqueness_box =
    "Сообщение|Не удалось сохранить изменения.\nКод оператора должен быть уникален в рамках технологии";
const QString multiprofile_read_first_box = "Сообщение|Требуется сначала обновить данные";

T_CMMultiProfile multiprofile(uint8_t tech, const QString& apn, uint8_t op,
                              uint8_t auth = T_CMMultiProfile::none_chosen)
{
    T_CMMultiProfile profile;
    profile.tech_type = tech;
    profile.apn = apn;
    profile.apn_login = apn + ".login";
    profile.apn_password = apn + "-secret";
    profile.operator_code = op;
    profile.auth_type = auth;
    return profile;
}

// Three GSM profiles (МТС, Билайн, СевМобайл) and one NB-IoT profile (МегаФон).
const QVector<T_CMMultiProfile> multiprofile_read = {
    multiprofile(gsm, "mts", 0),
    multiprofile(gsm, "beeline", 5),
    multiprofile(nbiot, "megafon", 1),
    multiprofile(gsm, "sev", sevmobile),
};

TEST(MultiprofileOperators, TheListHoldsTheFiftyOperators)
{
    ASSERT_EQ(multiprofile_operators.size(), 50u);
    T_CMMultiprofileDialog dialog(nullptr, T_CMMultiProfile{}, false);
    auto* choice = gui_test::child<QComboBox>(&dialog, "operator_code_combo_box");
    ASSERT_EQ(choice->count(), 50);
    for (unsigned char i = 0; i < 50; ++i) {
        const auto& [code, name] = multiprofile_operators[i];
        const QString shown = code.isEmpty() ? name : code + " " + name;
        EXPECT_EQ(T_CMMultiprofileDialog::get_operator_code(i, false), code) << int(i);
        EXPECT_EQ(T_CMMultiprofileDialog::get_operator_code(i, true), shown) << int(i);
        EXPECT_EQ(choice->itemText(i), shown) << int(i);
        EXPECT_EQ(T_CMMultiprofileDialog::has_operator_code(i), !code.isEmpty()) << int(i);
    }
    EXPECT_EQ(choice->itemText(23), "25032 WIN-Мобайл");
    EXPECT_EQ(choice->itemText(24), "СевМобайл");
    EXPECT_EQ(choice->itemText(25), "25034 Крымтелеком");
    EXPECT_EQ(T_CMMultiprofileDialog::get_operator_code(50, true), "");
    EXPECT_EQ(T_CMMultiprofileDialog::get_operator_code(255, false), "");
    EXPECT_EQ(T_CMMultiprofileDialog::get_tech_type(0), "GSM");
    EXPECT_EQ(T_CMMultiprofileDialog::get_tech_type(1), "NBIoT");
    EXPECT_EQ(T_CMMultiprofileDialog::get_tech_type(2), "");
    EXPECT_EQ(T_CMMultiprofileDialog::get_auth_type(0), "");
    EXPECT_EQ(gui_test::child<QComboBox>(&dialog, "auth_type_combo_box")->count(), 0);
}

// The edit mode shows the profile, the password masked behind its eye; a choice the lists cannot show comes
// back as the profile held it. The add mode starts empty at the first operator, with no authorisation.
TEST(MultiprofileDialog, ShowsTheProfileAndKeepsWhatItCannotChoose)
{
    const T_CMMultiProfile held = multiprofile(nbiot, "iot.apn", 60, 3);
    T_CMMultiprofileDialog edit(nullptr, held, true);
    EXPECT_EQ(edit.windowTitle(), "Dialog");
    EXPECT_EQ(gui_test::child<QLineEdit>(&edit, "apn_edit")->text(), "iot.apn");
    EXPECT_EQ(gui_test::child<QLineEdit>(&edit, "apn_log_edit")->text(), "iot.apn.login");
    auto* password = gui_test::child<QLineEdit>(&edit, "apn_password_edit");
    EXPECT_TRUE(password->isReadOnly());
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    auto* eye = password->findChild<QAction*>("reveal_action");
    ASSERT_NE(eye, nullptr);
    eye->trigger();
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(password->text(), "iot.apn-secret");
    EXPECT_EQ(gui_test::child<QComboBox>(&edit, "operator_code_combo_box")->currentIndex(), -1);
    EXPECT_EQ(edit.get_profile(), held);
    for (const char* label : {"apn_label", "apn_log_label", "apn_password_label", "operator_code_label",
                              "auth_type_label"})
        EXPECT_NE(gui_test::child<QLabel>(&edit, label)->buddy(), nullptr) << label;

    T_CMMultiprofileDialog add(nullptr, held, false);
    const T_CMMultiProfile added = add.get_profile();
    EXPECT_EQ(added.apn, "");
    EXPECT_EQ(added.apn_password, "");
    EXPECT_EQ(added.operator_code, 0);
    EXPECT_EQ(added.auth_type, T_CMMultiProfile::none_chosen);

    T_CMMultiprofileDialog shown(nullptr, multiprofile_read[1], true);
    gui_test::shoot(&shown, "ovra-cm-multiprofile-dialog.png");
}

// The request's script handed back as the engine finishes it, whole or failed.
void multiprofile_result(T_CMMultiProfileWidget& form, const gui_test::PageRequests::S_Request& request, bool whole)
{
    T_MeterScript result = request.script;
    result.Result = whole;
    form.script_has_result(request.unit, result, &form);
}

class MultiprofileEdits : public ::testing::Test {
protected:
    void SetUp() override
    {
        form.fill(unit);
        form.set_profiles(unit, multiprofile_read);
    }

    QTableWidget* table() { return gui_test::child<QTableWidget>(&form, "multiprofile_table"); }

    // The table holds rows up to the row, which is made current; the table draws no rows of its own.
    void select(int row)
    {
        table()->setRowCount(std::max(table()->rowCount(), row + 1));
        for (int r = 0; r < table()->rowCount(); ++r)
            if (!table()->item(r, 0))
                table()->setItem(r, 0, new QTableWidgetItem());
        table()->setCurrentCell(row, 0);
    }

    // "Изменить профиль" on the row, the dialog answered by choosing the operator (-1: none) and pressing the
    // button; the message boxes that followed.
    QStringList edit(int row, int op, QDialogButtonBox::StandardButton press = QDialogButtonBox::Ok)
    {
        select(row);
        gui_test::MessageBoxCatcher boxes;
        gui_test::ModalAnswerer answerer([&](QDialog* up) {
            if (op >= 0)
                gui_test::child<QComboBox>(up, "operator_code_combo_box")->setCurrentIndex(op);
            gui_test::child<QDialogButtonBox>(up, "buttonBox")->button(press)->click();
        });
        gui_test::button(&form, "edit_button")->click();
        EXPECT_TRUE(answerer.answered());
        return boxes.seen;
    }

    // The operators of the edited profiles, in table order.
    std::vector<int> operators() const
    {
        std::vector<int> ops;
        for (const auto& [read, edited] : form.get_profiles(unit))
            ops.push_back(edited.operator_code);
        return ops;
    }

    const QString unit = "Счётчик";
    T_CMMultiProfileWidget form{nullptr, nullptr};
};

// Each edit starts from the profiles as read: an operator is unique within its technology, a profile is not
// compared with itself, the operator without a code is never in conflict, a cancel changes nothing.
TEST_F(MultiprofileEdits, AnOperatorIsUniqueWithinItsTechnology)
{
    struct S_Case {
        const char* what;
        int row;
        int op;
        QDialogButtonBox::StandardButton press;
        QStringList boxes;
        std::vector<int> operators;
    };
    const auto ok = QDialogButtonBox::Ok;
    const S_Case cases[] = {
        {"Билайн again in GSM", 0, 5, ok, {multiprofile_uniqueness_box}, {0, 5, 1, sevmobile}},
        {"МегаФон, used in NB-IoT only", 0, 1, ok, {}, {1, 5, 1, sevmobile}},
        {"МТС in NB-IoT, used in GSM only", 2, 0, ok, {}, {0, 5, 0, sevmobile}},
        {"its own operator kept", 0, -1, ok, {}, {0, 5, 1, sevmobile}},
        {"СевМобайл twice in GSM", 0, sevmobile, ok, {}, {sevmobile, 5, 1, sevmobile}},
        {"another operator, cancelled", 0, 7, QDialogButtonBox::Cancel, {}, {0, 5, 1, sevmobile}},
        {"СевМобайл moved to Yota", 3, 11, ok, {}, {0, 5, 1, 11}},
    };
    for (const S_Case& c : cases) {
        form.set_profiles(unit, multiprofile_read);
        EXPECT_EQ(edit(c.row, c.op, c.press), c.boxes) << c.what;
        EXPECT_EQ(operators(), c.operators) << c.what;
        const auto profiles = form.get_profiles(unit);
        for (int i = 0; i < profiles.size(); ++i) {
            EXPECT_EQ(profiles[i].first, multiprofile_read[i]) << c.what << ": the read profile stays";
            T_CMMultiProfile rest = profiles[i].second;
            rest.operator_code = multiprofile_read[i].operator_code;
            EXPECT_EQ(rest, multiprofile_read[i]) << c.what << ": only the operator changes";
        }
    }
}

// A reset puts the edited profile back as read, in every field; only that row.
TEST_F(MultiprofileEdits, ResetRestoresTheReadProfile)
{
    EXPECT_EQ(edit(0, 30), QStringList());
    EXPECT_EQ(edit(2, 40), QStringList());
    EXPECT_EQ(operators(), (std::vector<int>{30, 5, 40, sevmobile}));
    select(0);
    gui_test::button(&form, "reset_button")->click();
    EXPECT_EQ(form.get_profiles(unit)[0].second, multiprofile_read[0]);
    EXPECT_EQ(operators(), (std::vector<int>{0, 5, 40, sevmobile}));
    EXPECT_EQ(table()->rowCount(), 0) << "the table adds no rows of its own";
}

// Without a current row nothing happens; a row past the list gives only its trace; without the unit's list
// edit, reset and write ask for a read, while update asks the module all the same.
TEST_F(MultiprofileEdits, WhatNeedsARowAndAList)
{
    gui_test::MessageBoxCatcher boxes;
    gui_test::DebugLines trace;
    gui_test::PageRequests requests(&form);
    gui_test::button(&form, "edit_button")->click();
    gui_test::button(&form, "reset_button")->click();
    select(4);
    gui_test::button(&form, "edit_button")->click();
    gui_test::button(&form, "reset_button")->click();
    EXPECT_EQ(trace.with("Длина вектора не соответствует высоте таблицы").size(), 2);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_EQ(operators(), (std::vector<int>{0, 5, 1, sevmobile}));

    form.rm_unit(unit);
    select(0);
    gui_test::button(&form, "edit_button")->click();
    gui_test::button(&form, "reset_button")->click();
    form.write();
    EXPECT_EQ(boxes.seen, (QStringList{multiprofile_read_first_box, multiprofile_read_first_box,
                                       multiprofile_read_first_box}));
    EXPECT_TRUE(requests.requests.empty());
    form.update();
    ASSERT_EQ(requests.requests.size(), 1u);
    const auto own = requests.last().info.value<T_WaiterWidget>();
    EXPECT_EQ(own.widget, &form);
    EXPECT_EQ(own.index, T_WaiterWidget::own_record_index);
}

// The write asks the module for nothing; its result and a failed one show nothing.
TEST_F(MultiprofileEdits, TheWriteSendsNothing)
{
    gui_test::PageRequests requests(&form);
    form.write();
    ASSERT_EQ(requests.requests.size(), 1u);
    const auto* cmd = dynamic_cast<const T_ScriptCmd_CM_SetSettings*>(requests.last().script.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    for (unsigned i = 0; i < cmd->GetCount_Fields(); ++i) {
        const auto field = cmd->GetFieldOnIndex(i);
        EXPECT_EQ(field.Ptr->ReadMode, 0) << QString::fromStdWString(field.Name).toStdString();
        EXPECT_EQ(field.Ptr->WriteMode, 0) << QString::fromStdWString(field.Name).toStdString();
    }
    EXPECT_FALSE(cmd->RestartCmd);
    gui_test::MessageBoxCatcher boxes;
    gui_test::DebugLines trace;
    multiprofile_result(form, requests.last(), true);
    multiprofile_result(form, requests.last(), false);
    QTest::qWait(50);
    EXPECT_EQ(boxes.seen, QStringList());
    EXPECT_EQ(trace.with("Результаты скрипта не вывожу - т.к. он завершился полным обломом").size(), 1);
}

// No APN password reaches the debug lines, through the edits, the write and their results.
TEST_F(MultiprofileEdits, ThePasswordStaysOutOfTheTraces)
{
    gui_test::DebugLines trace;
    gui_test::PageRequests requests(&form);
    EXPECT_EQ(edit(0, 5), QStringList{multiprofile_uniqueness_box});
    EXPECT_EQ(edit(1, 2), QStringList());
    select(1);
    gui_test::button(&form, "reset_button")->click();
    form.write();
    multiprofile_result(form, requests.last(), true);
    select(9);
    gui_test::button(&form, "edit_button")->click();
    EXPECT_FALSE(trace.lines.isEmpty());
    EXPECT_EQ(trace.with("secret"), QStringList());
}

TEST(MultiprofileForm, Captions)
{
    T_CMMultiProfileWidget form(nullptr, nullptr);
    EXPECT_EQ(gui_test::button(&form, "edit_button")->text(), "Изменить профиль");
    EXPECT_EQ(gui_test::button(&form, "reset_button")->text(), "Сбросить");
    auto* table = gui_test::child<QTableWidget>(&form, "multiprofile_table");
    QStringList titles;
    for (int c = 0; c < table->columnCount(); ++c)
        titles << table->horizontalHeaderItem(c)->text();
    EXPECT_EQ(titles, (QStringList{"Технология", "APN", "Логин", "Пароль", "Код оператора", "Тип авторизации"}));
    EXPECT_TRUE(table->horizontalHeader()->stretchLastSection());
    gui_test::shoot(&form, "ovra-cm-multiprofile.png", QSize(860, 300));
}

} // namespace

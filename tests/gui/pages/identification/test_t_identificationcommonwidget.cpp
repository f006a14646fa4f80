// The identification page on its own: how it wraps its tabs' requests and routes the results back, its
// buttons by the unit's state, help per tab, and the security tab's texts, rows and key checks with results
// the test meter cannot give.

#include "gui_fixtures.h"
#include "request_fixtures.h"

#include "common/t_helphandler.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/identification/t_identificationwidget.h"
#include "pages/identification/t_securitywidget.h"
#include "script/zr_scmd_push.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include <initializer_list>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetSecurity;
using Korvel::Elmeter::T_ScriptCmd_SetSecurity;
using gui_test::child;

namespace {

// The six widgets of the GMAC rows.
const char* const gmac_widgets[] = {"gmac_key_label",     "new_gmac_key_edit", "write_gmac_key_button",
                                    "gmac_counter_label", "gmac_counter_edit", "read_gmac_counter_button"};

// Cancel and update enabled, as '1' and '0'.
QString ident_buttons(QWidget* page)
{
    QString bits;
    for (const char* name : {"cancel_button", "update_button"})
        bits += child<QPushButton>(page, name)->isEnabled() ? '1' : '0';
    return bits;
}

// The GMAC rows as the tab shows them: '1' for each of the six widgets not hidden.
QString gmac_rows(T_SecurityWidget* tab)
{
    QString bits;
    for (const char* name : gmac_widgets)
        bits += child<QWidget>(tab, name)->isVisibleTo(tab) ? '1' : '0';
    return bits;
}

// A state report as the container sends it.
void ident_report_state(T_IdentificationCommonWidget& page, const QString& unit, E_UnitState state)
{
    QMetaObject::invokeMethod(&page, "unit_has_state", Q_ARG(QString, unit), Q_ARG(Korvel::GUI::E_UnitState, state));
}

T_WaiterWidget waiter_of(const QVariant& info)
{
    return info.value<T_WaiterWidget>();
}

class IdentificationPage : public ::testing::Test {
protected:
    void show_tab(int index) { child<QTabWidget>(&page, "identification_tab_widget")->setCurrentIndex(index); }

    T_IdentificationCommonWidget page{nullptr, nullptr, nullptr};
    T_IdentificationWidget* ident = page.get_identification_widget();
    T_SecurityWidget* security = page.get_security_widget();
    gui_test::PageRequests requests{&page};
};

// A request of either tab leaves under the page's unit, wrapped: the page with the tab's index outside, the
// tab's own record (index 255) inside. Only the tab named inside takes the result.
TEST_F(IdentificationPage, WrapsEachTabsRequestAndRoutesTheResultBack)
{
    page.fill("U", C_UnitState_Idle, C_Alg_AES128);
    T_MeterScript script;
    emit ident->has_script_request("another", &script, ident,
                                   QVariant::fromValue(T_WaiterWidget{ident, QVariant(), 255}));
    security->update();
    emit security->has_script_request("U", &script, nullptr, QVariant());
    emit security->has_script_request("U", &script, &page, QVariant());
    ASSERT_EQ(requests.requests.size(), 2u) << "no asking widget, or one that is no tab: nothing goes out";
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const gui_test::PageRequests::S_Request& request = requests.requests[i];
        EXPECT_EQ(request.unit, "U");
        EXPECT_EQ(request.waiter, &page);
        const T_WaiterWidget outer = waiter_of(request.info);
        const T_WaiterWidget inner = waiter_of(outer.add_info);
        EXPECT_EQ(outer.widget, &page);
        EXPECT_EQ(outer.index, i);
        EXPECT_EQ(inner.widget, i == 0 ? static_cast<QWidget*>(ident) : security);
        EXPECT_EQ(inner.index, 255);
    }

    // The security read comes back with a policy; the identification tab hears nothing of it.
    show_tab(T_IdentificationCommonWidget::security_tab);
    gui_test::inject_result(&page, requests.requests[1], [](T_MeterScript& result) {
        static_cast<T_ScriptCmd_GetSecurity*>(result.GetItemOnIndex(0))->SecurityPolice.SetGood(uint64_t{4});
    });
    EXPECT_EQ(child<QPlainTextEdit>(security, "current_security_policy_edit")->toPlainText(),
              "Аутентифицированный запрос");
    EXPECT_TRUE(security->has_unit_data());
    show_tab(T_IdentificationCommonWidget::identification_tab);
    EXPECT_FALSE(ident->has_unit_data());

    // A failed script, an outer waiter that is no record and an inner one that is none reach no tab.
    const QVariant strange_inner = QVariant::fromValue(T_WaiterWidget{&page, QVariant(7), 0});
    for (const auto& [result_ok, info] : {std::make_pair(false, requests.requests[0].info),
                                          std::make_pair(true, QVariant(3)), std::make_pair(true, strange_inner)}) {
        T_MeterScript copy = requests.requests[0].script;
        copy.Result = result_ok;
        page.script_has_result("U", copy, &page, info);
        EXPECT_FALSE(ident->has_unit_data());
    }
    gui_test::inject_result(&page, requests.requests[0]);
    EXPECT_TRUE(ident->has_unit_data());
}

// The buttons follow the shown unit's state only; a unit without a state counts as idle. A second fill of
// the shown unit keeps its algorithm; the tab shown on a change is filled with the stored one.
TEST_F(IdentificationPage, ButtonsFollowTheShownUnitAndTheFirstAlgorithmStays)
{
    page.fill("U", C_UnitState_None, C_Alg_GMAC);
    EXPECT_EQ(ident_buttons(&page), "01");
    EXPECT_FALSE(child<QPushButton>(&page, "write_button")->isVisibleTo(&page));
    page.fill("U", C_UnitState_Script, C_Alg_AES128);
    EXPECT_EQ(ident_buttons(&page), "10");
    for (const char* name : {"read_reader_password_button", "write_hdlc_addr_button"})
        EXPECT_FALSE(child<QPushButton>(ident, name)->isEnabled()) << name;
    EXPECT_TRUE(child<QPushButton>(ident, "edit_reader_password_button")->isEnabled()) << "not a read or write";
    EXPECT_EQ(page.get_algorithm(), C_Alg_GMAC);

    ident_report_state(page, "V", C_UnitState_Idle);
    EXPECT_EQ(ident_buttons(&page), "10") << "another unit";
    ident_report_state(page, "U", C_UnitState_Idle);
    EXPECT_EQ(ident_buttons(&page), "01");
    EXPECT_TRUE(child<QPushButton>(security, "read_security_policy_button")->isEnabled());

    show_tab(T_IdentificationCommonWidget::security_tab);
    EXPECT_EQ(gmac_rows(security), "111111");
    page.fill("V", C_UnitState_Script, C_Alg_AES128);
    EXPECT_EQ(gmac_rows(security), "000000");
    EXPECT_EQ(ident_buttons(&page), "10");
    show_tab(T_IdentificationCommonWidget::identification_tab);
    page.rm_unit("V");
    page.fill("V", C_UnitState_Idle, C_Alg_GMAC);
    EXPECT_EQ(ident_buttons(&page), "01") << "the removed unit's state is replaced by the fill";
    gui_test::shoot(&page, "ovra-identification-page.png", {760, 560});
}

// The reader's edit and write buttons name the mode with a Latin "C", the read button with a Cyrillic one.
TEST_F(IdentificationPage, ToolTipsKeepTheirLetters)
{
    const std::pair<const char*, QString> tips[] = {
        {"read_reader_password_button",
         QString::fromUtf8("Узнать, разрешает ли устройство запись пароля режима \"Считыватель\": сам пароль из "
                           "устройства не читается")},
        {"edit_reader_password_button", QString::fromUtf8("Редактировать новый пароль режима \"Cчитыватель\"")},
        {"write_reader_password_button", QString::fromUtf8("Записать новый пароль режима \"Cчитыватель\"")},
    };
    for (const auto& [name, tip] : tips)
        EXPECT_EQ(child<QPushButton>(ident, name)->toolTip(), tip) << name;
}

// A read that finds the model locks the reader password says so, and its write is refused in those words.
TEST_F(IdentificationPage, AReaderPasswordTheModelLocksIsSaidSo)
{
    page.fill("U", C_UnitState_Idle, C_Alg_AES128);
    child<QPushButton>(ident, "read_reader_password_button")->click();
    gui_test::inject_result(&page, requests.last(), [](T_MeterScript& result) {
        auto& password = static_cast<T_ScriptCmd_GetSecurity*>(result.GetItemOnIndex(0))->PasswordRDR;
        password.SourceCosemObject.ClassID = 15;
        password.AccessMode_Present = true;
        password.AccessMode_Write = false;
    });
    const QString locked = QStringLiteral("Пароль считывателя не читается со счётчика; запись запрещена");
    EXPECT_EQ(child<QLabel>(ident, "reader_password_state_label")->text(), locked);
    child<QLineEdit>(ident, "new_reader_password_edit")->setText("12345678");
    gui_test::MessageAnswer refusal;
    child<QPushButton>(ident, "write_reader_password_button")->click();
    EXPECT_EQ(refusal.text, locked);
    EXPECT_EQ(requests.requests.size(), 1u);
}

// Help opens the topic at the identification anchor on the first tab, the topic alone on the second.
TEST_F(IdentificationPage, HelpPerTab)
{
    gui_test::FakeViewer viewer;
    QObject window;
    T_HelpHandler handler(&window, "/opt/ovra/documentation/Ovra-Setup3.chm");
    T_IdentificationCommonWidget helped(nullptr, nullptr, &handler);
    int asked = 0;
    for (const auto& [tab, shown] : {std::make_pair(0, QString("/Identification.html#Identification_ident")),
                                     std::make_pair(1, QString("/Identification.html"))}) {
        child<QTabWidget>(&helped, "identification_tab_widget")->setCurrentIndex(tab);
        helped.help();
        const auto starts = viewer.wait_for_starts(++asked);
        ASSERT_EQ(starts.size(), asked);
        EXPECT_EQ(starts.back().value(2), shown) << tab;
    }
    page.help(); // without a handler: nothing opens
}

// The security policy in words, bit by bit from bit 2, one per line.
TEST_F(IdentificationPage, ShowsTheSecurityPolicyInWords)
{
    const std::pair<uint64_t, QString> cases[] = {
        {0, "Отсутствует"},
        {3, "Отсутствует"},
        {4, "Аутентифицированный запрос"},
        {12, "Аутентифицированный запрос\nЗашифрованный запрос"},
        {24, "Зашифрованный запрос\nЗапрос с цифровой подписью"},
        {0x83, "Ответ с цифровой подписью"},
        {0xE0, "Аутентифицированный ответ\nЗашифрованный ответ\nОтвет с цифровой подписью"},
        // Only the low byte of the value counts.
        {0x10C, "Аутентифицированный запрос\nЗашифрованный запрос"},
    };
    page.fill("U", C_UnitState_Idle, C_Alg_AES128);
    show_tab(T_IdentificationCommonWidget::security_tab);
    child<QPushButton>(security, "read_security_policy_button")->click();
    for (const auto& [policy, text] : cases) {
        gui_test::inject_result(&page, requests.last(), [policy = policy](T_MeterScript& result) {
            static_cast<T_ScriptCmd_GetSecurity*>(result.GetItemOnIndex(0))->SecurityPolice.SetGood(policy);
        });
        EXPECT_EQ(child<QPlainTextEdit>(security, "current_security_policy_edit")->toPlainText(), text) << policy;
    }
}

// A module's tab has no system-title rows; its GMAC rows follow the algorithm as a meter's do.
TEST(SecurityTab, AModuleHasNoTitleRows)
{
    for (const E_DeviceType type : {C_DevType_Meter, C_DevType_CM}) {
        T_SecurityWidget tab(nullptr, nullptr, type);
        tab.fill("U", C_UnitState_Idle, C_Alg_GMAC);
        for (const char* group : {"client_system_title_group", "server_system_title_group"})
            EXPECT_EQ(child<QWidget>(&tab, group)->isVisibleTo(&tab), type == C_DevType_Meter) << group;
        EXPECT_EQ(gmac_rows(&tab), "111111") << type;
        if (type == C_DevType_Meter)
            gui_test::shoot(&tab, "ovra-identification-security-gmac.png", {760, 520});
    }
}

// The key is sent only as 16 printable ASCII characters, with nothing else marked; the entry is emptied once
// it is sent. A key the device took leaves no message and no "Нет данных".
TEST_F(IdentificationPage, TheKeyIsCheckedSentAloneAndNotKept)
{
    page.fill("U", C_UnitState_Idle, C_Alg_GMAC);
    show_tab(T_IdentificationCommonWidget::security_tab);
    auto* entry = child<QLineEdit>(security, "new_gmac_key_edit");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
    EXPECT_EQ(entry->maxLength(), 16);
    const std::pair<QString, QString> refused[] = {{"", "Требуется ввести данные"},
                                                   {"0123456789abcde", "Поле не может быть записано"},
                                                   {"0123456789abcdeЖ", "Поле не может быть записано"},
                                                   {"0123456789abcd\te", "Поле не может быть записано"}};
    for (const auto& [key, message] : refused) {
        entry->setText(key);
        gui_test::MessageAnswer answer;
        child<QPushButton>(security, "write_gmac_key_button")->click();
        EXPECT_EQ(answer.title + '|' + answer.text, "Сообщение|" + message) << key.toStdString();
    }
    EXPECT_TRUE(requests.requests.empty());

    entry->setText("0123456789abcdef");
    child<QPushButton>(security, "write_gmac_key_button")->click();
    ASSERT_EQ(requests.requests.size(), 1u);
    EXPECT_TRUE(entry->text().isEmpty());
    T_MeterScript sent = requests.last().script;
    auto* cmd = dynamic_cast<T_ScriptCmd_SetSecurity*>(sent.GetItemOnIndex(0));
    ASSERT_NE(cmd, nullptr);
    EXPECT_EQ(cmd->CipherKey.Value, L"0123456789abcdef");
    EXPECT_TRUE(cmd->CipherKey.IsWriteNeeded());

    gui_test::inject_result(&page, requests.last(), [](T_MeterScript& result) {
        static_cast<T_ScriptCmd_SetSecurity*>(result.GetItemOnIndex(0))->Result_Chiper.Set(true, {});
    });
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_TRUE(entry->placeholderText().isEmpty());
}

} // namespace

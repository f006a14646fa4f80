// The identification page in the unit frame on the test meter, connected as the configurator over 127.0.0.1:
// the scripts of every button, the write gates, a reader password written into the meter's reader
// association, the address questions with the reconnection, refusals reported after the drain with no secret
// in any log, and the security tab read.

#include "engine_fixtures.h"
#include "request_fixtures.h"
#include "store_fixtures.h"

#include "common/t_unidialog.h"
#include "pages/connection/t_cnctwidget.h"
#include "pages/identification/t_identificationcommonwidget.h"
#include "pages/identification/t_identificationwidget.h"
#include "pages/identification/t_securitywidget.h"
#include "script/zr_scmd_push.h"
#include "shell/t_framewidget.h"
#include "shell/t_unirwwidget.h"

#include "test_axdr.h"
#include "test_meter_objects.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValue_HDLCSetup;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetInterfaces;
using Korvel::Elmeter::T_ScriptCmd_GetSecurity;
using Korvel::Test::T_AxdrWriter;
using gui_test::child;

namespace {

const std::string reader_association = "0.0.40.0.2.255";
constexpr uint16_t association_ln_class = 15;
const std::string modem_port_setup = "0.2.22.0.0.255";
constexpr uint16_t hdlc_setup_class = 23;
const QString no_port_line = QStringLiteral("browsing|Подключение|Не выбран COM-порт. Выберите порт в списке.");

QString flag_bits(std::initializer_list<const T_MeterValueBase*> values, bool write)
{
    QString bits;
    for (const T_MeterValueBase* value : values)
        bits += QString::number(write ? value->WriteMode : value->ReadMode);
    return bits;
}

// A script as its flags show it, command by command: the tag, then the read flags of a read or the write
// flags of a write. A security command: its eight values. An interface command: the four ports, the modem
// port's eight parts in attribute order, then the master mode, radio power and port profiles; a write adds
// the address it carries.
QString ident_script_modes(const T_MeterScript& script)
{
    QStringList commands;
    for (unsigned i = 0; const Korvel::Elmeter::T_ScriptCmdBase* item = script.GetItemOnIndex(i); ++i) {
        const bool write = item->IsWriteCmd();
        QString line = QString::number(item->GetTag()) + ' ';
        if (const auto* s = dynamic_cast<const T_ScriptCmd_GetSecurity*>(item)) {
            line += flag_bits({&s->PasswordRDR, &s->PasswordCFG, &s->CipherKey, &s->SecurityPolice, &s->SecuritySite,
                               &s->ClientSystemT, &s->ServerSystemT, &s->InvocationCounter},
                              write);
        } else if (const auto* c = dynamic_cast<const T_ScriptCmd_GetInterfaces*>(item)) {
            const T_MeterValue_HDLCSetup& p = c->P3_HDLC;
            line += flag_bits({&c->P1_IRPort, &c->P2_RS485_1, &c->P3_HDLC, &c->P4_RS485_2}, write) + '|' +
                    flag_bits({&p.SerialSpeed, &p.WinSize_Transmit, &p.WinSize_Receive, &p.MaxInfoFieldSize_Transmit,
                               &p.MaxInfoFieldSize_Receive, &p.TimeOut_InterOctet_MS, &p.TimeOut_Inactivity_Sec,
                               &p.DeviceAddress},
                              write) +
                    '|' + flag_bits({&c->MasterModeEnable, &c->RFPower, &c->PortProfiles}, write);
            if (write)
                line += " =" + QString::number(p.DeviceAddress.Value) + (p.WritePortProfile ? " profile" : "");
        }
        commands << line;
    }
    return commands.join("; ");
}

// The outer and the inner index of a recorded waiter, and whether the inner record names the tab.
QString ident_waiter(const QVariant& info, QWidget* tab)
{
    const auto outer = info.value<T_WaiterWidget>();
    const auto inner = outer.add_info.value<T_WaiterWidget>();
    return QString("%1/%2%3").arg(outer.index).arg(inner.index).arg(inner.widget == tab ? "" : " other asker");
}

QString ident_text(QWidget* tab, const char* edit)
{
    return child<QLineEdit>(tab, edit)->text();
}

// The tab's edit button pressed and its dialog answered with the password.
void ident_enter_password(QWidget* tab, const char* edit_button, const QString& password)
{
    gui_test::ModalAnswerer typing([&password](QDialog* dialog) {
        dialog->findChild<QLineEdit*>("password_edit")->insert(password);
        dialog->accept();
    });
    child<QPushButton>(tab, edit_button)->click();
    EXPECT_TRUE(typing.answered());
}

class IdentificationOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        Korvel::Test::TestMeter_AddInterfaces(meter.meter);
    }

    // The configurator's unit, shown on the identification page; the first fill decides the algorithm.
    void open(E_Algorithm algorithm = C_Alg_AES128)
    {
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        signals_.lines.clear();
        if (algorithm == C_Alg_GMAC)
            page().fill(unit, C_UnitState_Idle, algorithm);
        frame->fill(unit, C_TabMode_Write, 0, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    }

    T_IdentificationCommonWidget& page() const { return *write().identification_widget; }
    T_IdentificationWidget* ident() const { return page().get_identification_widget(); }
    T_SecurityWidget* security() const { return page().get_security_widget(); }
    QSpinBox* address_box() const { return child<QSpinBox>(ident(), "new_hdlc_addr_spin_box"); }

    void show_tab(int index) { child<QTabWidget>(&page(), "identification_tab_widget")->setCurrentIndex(index); }

    // The button clicked, and the unit idle again.
    void press(QWidget* owner, const char* button)
    {
        run(unit, [&] { child<QPushButton>(owner, button)->click(); });
    }

    void enter_password(const char* edit_button, const QString& password)
    {
        ident_enter_password(ident(), edit_button, password);
    }

    gui_test::T_MeterOnTcp meter;
    QString unit;
};

// Every button's script, as the frame receives it, with its waiter: the page's index of the tab outside, the
// tab's own record inside. The reads ask only for what they show, the writes mark only what they change.
TEST_F(IdentificationOnMeter, EveryButtonAsksForItsOwnScript)
{
    Korvel::Test::TestMeter_AddSecurity(meter.meter, {});
    ASSERT_NO_FATAL_FAILURE(open(C_Alg_GMAC));
    gui_test::PageRequests requests(&page());
    struct Case {
        const char* name;
        int tab;
        std::function<void()> act;
        QString script;
    };
    const QString address_read = "8 0010|00000001|000";
    const Case cases[] = {
        {"update", 0, [&] { press(&page(), "update_button"); }, "9 10000000; " + address_read},
        {"reader password read", 0, [&] { press(ident(), "read_reader_password_button"); }, "9 10000000"},
        {"address read", 0, [&] { press(ident(), "read_hdlc_addr_button"); }, address_read},
        {"reader password write", 0,
         [&] {
             enter_password("edit_reader_password_button", "27384915");
             press(ident(), "write_reader_password_button");
         },
         "209 10000000"},
        {"configurator password write", 0,
         [&] {
             enter_password("edit_config_password_button", "0123456789abcdef");
             press(ident(), "write_config_password_button");
         },
         "209 01000000"},
        {"address write", 0,
         [&] {
             address_box()->setValue(128);
             press(ident(), "write_hdlc_addr_button");
         },
         "208 0010|00000001|000 =128"},
        {"security update", 1, [&] { press(&page(), "update_button"); }, "9 00011111"},
        {"policy", 1, [&] { press(security(), "read_security_policy_button"); }, "9 00010000"},
        {"suite", 1, [&] { press(security(), "read_security_suite_button"); }, "9 00001000"},
        {"client title", 1, [&] { press(security(), "read_client_system_title_button"); }, "9 00000100"},
        {"server title", 1, [&] { press(security(), "read_server_system_title_button"); }, "9 00000010"},
        {"counter", 1, [&] { press(security(), "read_gmac_counter_button"); }, "9 00000001"},
        {"key write", 1,
         [&] {
             child<QLineEdit>(security(), "new_gmac_key_edit")->setText("0123456789abcdef");
             gui_test::MessageAnswer refusal; // the engine does not send the key
             press(security(), "write_gmac_key_button");
             EXPECT_TRUE(refusal.wait());
         },
         "209 00100000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show_tab(c.tab);
        const std::size_t before = requests.requests.size();
        c.act();
        ASSERT_EQ(requests.requests.size(), before + 1);
        EXPECT_EQ(ident_script_modes(requests.last().script), c.script);
        EXPECT_EQ(ident_waiter(requests.last().info, c.tab == 0 ? static_cast<QWidget*>(ident()) : security()),
                  QString("%1/255").arg(c.tab));
        EXPECT_EQ(requests.last().unit, unit);
    }
    EXPECT_EQ(signals_.of("started").value(0), "started|" + unit + "|2|0|0");
    EXPECT_TRUE(dialogs.seen.size() == 1 && dialogs.seen[0].line.isEmpty()) << "only the reconnect question";
}

// Each gate's message under "Сообщение"; nothing but the read goes to the meter.
TEST_F(IdentificationOnMeter, WriteGates)
{
    ASSERT_NO_FATAL_FAILURE(open(C_Alg_GMAC));
    gui_test::PageRequests requests(&page());
    const auto set_secret = [](QWidget* tab, const char* edit, const QString& text) {
        child<QLineEdit>(tab, edit)->setText(text);
    };
    struct Gate {
        const char* name;
        int tab;
        std::function<void()> prepare;
        const char* button;
        QString message;
    };
    const QString update_first = "Требуется сначала обновить данные";
    const QString input_first = "Требуется ввести данные";
    const QString bad_password = "Пароль не может быть записан";
    const QString bad_field = "Поле не может быть записано";
    const Gate before_read[] = {
        {"reader password", 0, [] {}, "write_reader_password_button", update_first},
        {"address typed", 0, [&] { address_box()->setValue(128); }, "write_hdlc_addr_button", update_first},
        {"no address", 0, [&] { address_box()->clear(); }, "write_hdlc_addr_button", input_first},
        {"configurator password", 0, [] {}, "write_config_password_button", input_first},
    };
    const Gate after_read[] = {
        {"no reader password", 0, [] {}, "write_reader_password_button", input_first},
        {"7 characters", 0, [&] { set_secret(ident(), "new_reader_password_edit", "1234567"); },
         "write_reader_password_button", bad_password},
        {"9 characters", 0, [&] { set_secret(ident(), "new_reader_password_edit", "123456789"); },
         "write_reader_password_button", bad_password},
        {"15-character configurator password", 0,
         [&] { set_secret(ident(), "new_config_password_edit", "0123456789abcde"); }, "write_config_password_button",
         bad_password},
        {"no address", 0, [&] { address_box()->clear(); }, "write_hdlc_addr_button", input_first},
        {"no key", 1, [] {}, "write_gmac_key_button", input_first},
        {"15-character key", 1, [&] { set_secret(security(), "new_gmac_key_edit", "0123456789abcde"); },
         "write_gmac_key_button", bad_field},
        {"non-ASCII key", 1, [&] { set_secret(security(), "new_gmac_key_edit", "0123456789abcdeЯ"); },
         "write_gmac_key_button", bad_field},
    };
    const auto check = [this](const Gate& gate) {
        SCOPED_TRACE(gate.name);
        show_tab(gate.tab);
        gate.prepare();
        gui_test::MessageAnswer answer;
        child<QPushButton>(gate.tab == 0 ? static_cast<QWidget*>(ident()) : security(), gate.button)->click();
        EXPECT_TRUE(answer.answered());
        EXPECT_EQ(answer.title + '|' + answer.text, "Сообщение|" + gate.message);
    };
    for (const Gate& gate : before_read)
        check(gate);
    show_tab(0);
    press(&page(), "update_button");
    for (const Gate& gate : after_read)
        check(gate);
    EXPECT_EQ(requests.requests.size(), 1u);
}

// The read fetches no secret: the tab's current field stays empty and the tab says what the read found; the
// reader password written reaches the reader association (the change_HLS_secret method of a SPODES 3 meter)
// and shows, masked, as current.
TEST_F(IdentificationOnMeter, AReaderPasswordReachesTheReaderAssociation)
{
    Korvel::Test::TestMeter_AddSecurity(meter.meter, {Korvel::Test::TestAscii("11111111"), {}});
    ASSERT_NO_FATAL_FAILURE(open());
    auto* found = child<QLabel>(ident(), "reader_password_state_label");
    EXPECT_FALSE(found->isVisibleTo(ident())) << "nothing read yet";
    press(ident(), "read_reader_password_button");
    EXPECT_EQ(found->text(), "Пароль считывателя не читается со счётчика; запись разрешена");
    EXPECT_TRUE(found->isVisibleTo(ident()));
    press(&page(), "update_button");
    EXPECT_EQ(meter.meter.Reads(association_ln_class, reader_association, 7), 0u);
    auto* current = child<QLineEdit>(ident(), "current_reader_password_edit");
    EXPECT_TRUE(current->text().isEmpty());
    EXPECT_EQ(ident_text(ident(), "current_hdlc_addr_edit"), "18");
    EXPECT_EQ(address_box()->value(), 18);

    enter_password("edit_reader_password_button", "27384915");
    EXPECT_EQ(child<QLineEdit>(ident(), "new_reader_password_edit")->echoMode(), QLineEdit::Password);
    press(ident(), "write_reader_password_button");
    EXPECT_EQ(meter.meter.Calls(association_ln_class, reader_association, 2),
              std::vector<Korvel::Test::TByteVector>{T_AxdrWriter().OctetString(Korvel::Test::TestAscii("27384915")).Bytes()});
    EXPECT_EQ(meter.meter.Reads(association_ln_class, reader_association, 7), 0u);
    EXPECT_EQ(current->text(), "27384915");
    EXPECT_EQ(current->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(child<QLineEdit>(ident(), "new_reader_password_edit")->text().isEmpty());
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "nothing failed";
}

// 126 asks whether to write anyway; declined, nothing is sent. 128 asks about the reconnection, whose box is
// remembered even when the question is cancelled; ticked and confirmed, the written address goes to the
// connection page through the frame.
TEST_F(IdentificationOnMeter, AddressQuestionsAndTheReconnection)
{
    dialogs.stop();
    ASSERT_NO_FATAL_FAILURE(open());
    press(ident(), "read_hdlc_addr_button");
    gui_test::PageRequests requests(&page());
    std::vector<std::pair<QString, int>> reconnections;
    QObject::connect(frame->get_write_widget(), &T_UniRWWidget::need_connection,
                     [&reconnections](const QString& name, uint16_t address) {
                         reconnections.emplace_back(name, address);
                     });
    const auto question = [](QDialog* dialog) {
        QStringList texts{dialog->windowTitle()};
        for (const char* label : {"title_label", "add_label"})
            texts << dialog->findChild<QLabel*>(label)->text();
        auto* box = dialog->findChild<QCheckBox*>("flag_check_box");
        texts << (box->isVisibleTo(dialog) ? box->text() + (box->isChecked() ? " ticked" : " not ticked") : "-");
        return texts.join('|');
    };
    QStringList asked;
    const auto answer = [&](bool ok, bool tick = false) {
        return std::make_unique<gui_test::ModalAnswerer>([&, ok, tick](QDialog* dialog) {
            asked << question(dialog);
            if (tick)
                dialog->findChild<QCheckBox*>("flag_check_box")->setChecked(true);
            ok ? dialog->accept() : dialog->reject();
        });
    };

    address_box()->setValue(126);
    emit address_box()->editingFinished();
    EXPECT_EQ(address_box()->styleSheet(), " QSpinBox {border: 1px solid #FFF5BD;}");
    {
        const auto declined = answer(false);
        child<QPushButton>(ident(), "write_hdlc_addr_button")->click();
    }
    const QString reconnect_question = "|После записи адреса потребуется переподключение с новым параметром.|"
                                       "Загруженные данные будут сохранены.|Переподключиться автоматически";
    address_box()->setValue(128);
    emit address_box()->editingFinished();
    EXPECT_EQ(address_box()->styleSheet(), "");
    {
        const auto cancelled = answer(false, true);
        child<QPushButton>(ident(), "write_hdlc_addr_button")->click();
    }
    EXPECT_EQ(asked, (QStringList{"Сообщение|Введенный адрес не попадает в допустимый диапазон.|Все равно записать "
                                  "адрес?|-",
                                  reconnect_question + " not ticked"}));
    EXPECT_TRUE(requests.requests.empty());

    frame->fill(unit, C_TabMode_Cnct, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    EXPECT_EQ(gui_test::cnct_shows(cnct()), "browsing|Подключение|");
    asked.clear();
    {
        const auto confirmed = answer(true);
        press(ident(), "write_hdlc_addr_button");
    }
    EXPECT_EQ(asked, QStringList{reconnect_question + " ticked"});
    EXPECT_EQ(meter.meter.Value(hdlc_setup_class, modem_port_setup, 9), T_AxdrWriter().LongUnsigned(128).Bytes());
    EXPECT_EQ(reconnections, (std::vector<std::pair<QString, int>>{{unit, 128}}));
    EXPECT_EQ(gui_test::cnct_shows(cnct()), no_port_line) << "the connection page was asked to reconnect";
    EXPECT_EQ(ident_text(ident(), "current_hdlc_addr_edit"), "128");
}

// A meter that refuses the address: "Новый адрес" is reported, the current address shows "Нет данных", no
// reconnection is asked for and the next write wants a read first.
TEST_F(IdentificationOnMeter, ARefusedAddressIsNeverShownAsTheNewOne)
{
    Korvel::Test::S_TestInterfaces read_only;
    read_only.WriteBy = {};
    Korvel::Test::TestMeter_AddInterfaces(meter.meter, read_only);
    ASSERT_NO_FATAL_FAILURE(open());
    int reconnections = 0;
    QObject::connect(&page(), &T_IdentificationCommonWidget::need_connection, [&reconnections] { ++reconnections; });
    press(ident(), "read_hdlc_addr_button");
    address_box()->setValue(128);
    dialogs.while_open = [] {
        QApplication::activeModalWidget()->findChild<QCheckBox*>("flag_check_box")->setChecked(true);
    };
    gui_test::MessageAnswer report;
    press(ident(), "write_hdlc_addr_button");
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.text, "Не удалось записать: \nНовый адрес");
    EXPECT_EQ(ident_text(ident(), "current_hdlc_addr_edit"), "Нет данных");
    EXPECT_EQ(reconnections, 0);
    EXPECT_EQ(meter.meter.Value(hdlc_setup_class, modem_port_setup, 9), T_AxdrWriter().LongUnsigned(18).Bytes());
    EXPECT_TRUE(address_box()->text().isEmpty());
    address_box()->setValue(128);
    gui_test::MessageAnswer gate;
    child<QPushButton>(ident(), "write_hdlc_addr_button")->click();
    EXPECT_EQ(gate.text, "Требуется сначала обновить данные");
}

// The meter refuses the new reader password: the failure is reported once the drain is over, the current
// field shows "Нет данных", and the password is in no log line, wire dump or trace.
TEST_F(IdentificationOnMeter, AFailedReaderPasswordIsReportedAndNeverLogged)
{
    meter.meter.AddObject(association_ln_class, reader_association, 7, T_AxdrWriter().OctetString({}).Bytes(),
                          {{}, {}});
    meter.meter.AddMethod(association_ln_class, reader_association, 2, {}, {});
    gui_test::DebugLines traces;
    ASSERT_NO_FATAL_FAILURE(open());
    press(ident(), "read_reader_password_button");
    const QString secret = QStringLiteral("Zq7#Wx2!");
    enter_password("edit_reader_password_button", secret);

    gui_test::MessageAnswer report;
    child<QPushButton>(ident(), "write_reader_password_button")->click();
    drain_by_hand(unit);
    EXPECT_FALSE(report.answered()) << "no box inside the drain";
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.title, "Сообщение");
    EXPECT_TRUE(report.text.startsWith("Не удалось записать: \nПароль для чтения\nОшибка: ")) << report.text.toStdString();
    EXPECT_TRUE(report.text.endsWith('\n'));
    EXPECT_GT(report.text.size(), QString("Не удалось записать: \nПароль для чтения\nОшибка: \n").size());
    EXPECT_EQ(ident_text(ident(), "current_reader_password_edit"), "Нет данных");
    EXPECT_EQ(child<QLineEdit>(ident(), "current_reader_password_edit")->echoMode(), QLineEdit::Normal);
    auto* typed = child<QLineEdit>(ident(), "new_reader_password_edit");
    EXPECT_EQ(typed->text(), secret) << "what the user typed stays for another try";
    EXPECT_EQ(typed->echoMode(), QLineEdit::Password);

    const std::wstring logged = log.Text();
    ASSERT_NE(logged.find(L"[BTx]"), std::wstring::npos);
    const QByteArray bytes = secret.toUtf8();
    for (const QString& form :
         {secret, QString::fromLatin1(bytes.toHex(' ').toUpper()), QString::fromLatin1(bytes.toHex().toUpper())}) {
        EXPECT_EQ(logged.find(form.toStdWString()), std::wstring::npos) << form.toStdString();
        EXPECT_TRUE(traces.with(form).isEmpty()) << form.toStdString();
    }
    EXPECT_FALSE(traces.with("Идентификация.Записываемый пароль считывателя").isEmpty());
}

// A server that ends its action answer right after the result: the configurator password it takes is
// written; one whose method it does not know is refused in the server's words, and the new-password field
// keeps what the user typed.
TEST_F(IdentificationOnMeter, AnActionAnswerEndingAfterItsResultIsThatResult)
{
    Korvel::Test::T_DlmsTestMeter::S_DlmsBehaviour short_answers;
    short_answers.ActionResultOnly = true;
    meter.meter.SetDlmsBehaviour(short_answers);
    ASSERT_NO_FATAL_FAILURE(open());
    const QString password = QStringLiteral("0123456789abcdef");
    auto* field = child<QLineEdit>(ident(), "new_config_password_edit");
    for (const bool known : {false, true}) {
        SCOPED_TRACE(known ? "known method" : "no such method");
        if (known)
            Korvel::Test::TestMeter_AddSecurity(meter.meter, {});
        enter_password("edit_config_password_button", password);
        gui_test::MessageAnswer report;
        press(ident(), "write_config_password_button");
        if (!known) {
            ASSERT_TRUE(report.wait());
            const QString refusal = QString::fromStdWString(
                Korvel::Elmeter::GetName_E_DLMS_ActionResult(Korvel::Elmeter::C_DLMS_ActRes_ObjectUndefined));
            EXPECT_TRUE(report.text.startsWith("Не удалось записать: \nПароль для записи\nОшибка: " + refusal))
                << report.text.toStdString();
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(report.answered()) << report.text.toStdString();
        }
        EXPECT_EQ(field->text(), password);
        EXPECT_EQ(field->echoMode(), QLineEdit::Password);
    }
    EXPECT_EQ(meter.meter.Calls(association_ln_class, "0.0.40.0.3.255", 2),
              std::vector<Korvel::Test::TByteVector>{T_AxdrWriter().OctetString(Korvel::Test::TestAscii("0123456789abcdef")).Bytes()});
}

// A meter without the configurator's association object refuses the new password: the box says the meter's
// answer once.
TEST_F(IdentificationOnMeter, AConfiguratorPasswordTheMeterLacksTellsItsAnswerOnce)
{
    ASSERT_NO_FATAL_FAILURE(open());
    enter_password("edit_config_password_button", QStringLiteral("0123456789abcdef"));
    gui_test::MessageAnswer report;
    press(ident(), "write_config_password_button");
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.text, "Не удалось записать: \nПароль для записи\nОшибка: Объект не определён\n");
}

// The security tab reads the meter's setup; on a GMAC unit the counter shows. A key write comes back unsent
// and says so; the entry is left empty, "Нет данных" in its place.
TEST_F(IdentificationOnMeter, TheSecurityTabReadsTheSetupAndReportsTheUnsentKey)
{
    Korvel::Test::S_TestSecurity setup;
    setup.Policy = 12;
    setup.Suite = 1;
    setup.InvocationCounter = 4000000000u;
    Korvel::Test::TestMeter_AddSecurity(meter.meter, setup);
    ASSERT_NO_FATAL_FAILURE(open(C_Alg_GMAC));
    show_tab(T_IdentificationCommonWidget::security_tab);
    press(&page(), "update_button");
    EXPECT_EQ(child<QPlainTextEdit>(security(), "current_security_policy_edit")->toPlainText(),
              "Аутентифицированный запрос\nЗашифрованный запрос");
    EXPECT_EQ(ident_text(security(), "current_security_suite_edit"), "1");
    EXPECT_EQ(ident_text(security(), "current_client_system_title_edit"), "4B 52 56 30 4C 30 30 31");
    EXPECT_EQ(ident_text(security(), "current_server_system_title_edit"), "5A 52 43 00 00 00 00 2A");
    EXPECT_EQ(ident_text(security(), "gmac_counter_edit"), "4000000000");

    auto* entry = child<QLineEdit>(security(), "new_gmac_key_edit");
    entry->setText("0123456789abcdef");
    gui_test::MessageAnswer report;
    press(security(), "write_gmac_key_button");
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.text, "Не удалось записать: \nКлюч шифрования\nОшибка: Запись ключа не поддерживается\n");
    EXPECT_TRUE(entry->text().isEmpty());
    EXPECT_EQ(entry->placeholderText(), "Нет данных");
    EXPECT_EQ(entry->echoMode(), QLineEdit::Password);
}

struct ReaderPasswordCase {
    const char* name;
    std::string version;
    QString read_text;
    // The password reaches the meter's reader association; else "Записать" answers with the read text.
    bool sent;
};

class ReaderPasswordOnMeter : public gui_test::FrameOnMeter,
                              public ::testing::WithParamInterface<ReaderPasswordCase> {};

// The reader password's "Прочитать" says what its "Записать" then does, on a meter that names no SPODES version,
// as a server of another make, and on one that names it: "Записать" answers in the read's own words and sends
// nothing, or sends the password without a word.
TEST_P(ReaderPasswordOnMeter, TheReadTextIsWhatTheWriteDoes)
{
    const ReaderPasswordCase& c = GetParam();
    Korvel::Test::S_TestIdentity identity;
    identity.SpodesVersion = c.version;
    gui_test::T_MeterOnTcp meter(Korvel::Test::TestMeter_IdentityObjects(identity));
    Korvel::Test::TestMeter_AddSecurity(meter.meter, {});
    const QString unit = connect_unit(meter.configurator_params());
    ASSERT_FALSE(unit.isEmpty());
    frame->fill(unit, C_TabMode_Write, 0, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    T_IdentificationWidget* tab = write().identification_widget->get_identification_widget();
    run(unit, [&] { child<QPushButton>(tab, "read_reader_password_button")->click(); });
    EXPECT_EQ(child<QLabel>(tab, "reader_password_state_label")->text(), c.read_text);

    ident_enter_password(tab, "edit_reader_password_button", "27384915");
    gui_test::MessageAnswer report;
    auto* write_button = child<QPushButton>(tab, "write_reader_password_button");
    if (c.sent) {
        run(unit, [write_button] { write_button->click(); });
        QCoreApplication::processEvents();
        EXPECT_FALSE(report.answered()) << report.text.toStdString();
        EXPECT_EQ(meter.meter.Calls(association_ln_class, reader_association, 2),
                  std::vector<Korvel::Test::TByteVector>{
                      T_AxdrWriter().OctetString(Korvel::Test::TestAscii("27384915")).Bytes()});
        return;
    }
    write_button->click();
    ASSERT_TRUE(report.wait());
    EXPECT_EQ(report.title + '|' + report.text, "Сообщение|" + c.read_text);
    EXPECT_EQ(frame->get_unit_state(unit), C_UnitState_Idle) << "no script started";
    EXPECT_TRUE(meter.meter.Calls(association_ln_class, reader_association, 2).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ReaderPasswordOnMeter,
    ::testing::Values(ReaderPasswordCase{"NoVersion", "",
                                         "Пароль считывателя не читается со счётчика. Смена пароля для чтения не "
                                         "поддерживается для этой версии СПОДЭС",
                                         false},
                      ReaderPasswordCase{"Spodes3", "3.1",
                                         "Пароль считывателя не читается со счётчика; запись разрешена", true}),
    [](const ::testing::TestParamInfo<ReaderPasswordCase>& info) { return std::string(info.param.name); });

// A meter that names no SPODES version, as a server of another make.
class SecurityWithoutSpodesVersion : public gui_test::FrameOnMeter {
protected:
    // Its security objects as given (none: it has none), connected as the configurator and its security tab
    // read.
    void read(const std::optional<Korvel::Test::S_TestSecurity>& security)
    {
        Korvel::Test::S_TestIdentity identity;
        identity.SpodesVersion = "";
        meter = std::make_unique<gui_test::T_MeterOnTcp>(Korvel::Test::TestMeter_IdentityObjects(identity));
        if (security)
            Korvel::Test::TestMeter_AddSecurity(meter->meter, *security);
        unit = connect_unit(meter->configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        frame->fill(unit, C_TabMode_Write, 0, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
        T_IdentificationCommonWidget& page = *write().identification_widget;
        child<QTabWidget>(&page, "identification_tab_widget")->setCurrentIndex(T_IdentificationCommonWidget::security_tab);
        run(unit, [&] { child<QPushButton>(&page, "update_button")->click(); });
        tab = page.get_security_widget();
    }

    std::unique_ptr<gui_test::T_MeterOnTcp> meter;
    QString unit;
    T_SecurityWidget* tab = nullptr;
};

// The setup of the first instance is asked for and shown as that meter keeps it.
TEST_F(SecurityWithoutSpodesVersion, TheFirstSecuritySetupIsReadAndShown)
{
    Korvel::Test::S_TestSecurity setup;
    setup.Instance = 0;
    setup.Policy = 12;
    setup.Suite = 1;
    ASSERT_NO_FATAL_FAILURE(read(setup));
    EXPECT_EQ(meter->meter.Reads(64, "0.0.43.0.0.255", 2), 1u);
    auto* policy = child<QPlainTextEdit>(tab, "current_security_policy_edit");
    EXPECT_EQ(policy->toPlainText(), "Аутентифицированный запрос\nЗашифрованный запрос");
    EXPECT_TRUE(policy->toolTip().isEmpty());
    EXPECT_EQ(ident_text(tab, "current_security_suite_edit"), "1");
    EXPECT_EQ(ident_text(tab, "current_server_system_title_edit"), "5A 52 43 00 00 00 00 2A");
}

// A meter without it: asked all the same, the fields say "Нет данных" with the meter's refusal as the reason.
TEST_F(SecurityWithoutSpodesVersion, AMeterWithoutASetupIsToldWhy)
{
    ASSERT_NO_FATAL_FAILURE(read(std::nullopt));
    EXPECT_EQ(meter->meter.Reads(64, "0.0.43.0.0.255", 2), 1u);
    auto* policy = child<QPlainTextEdit>(tab, "current_security_policy_edit");
    EXPECT_EQ(policy->toPlainText(), "Нет данных");
    EXPECT_TRUE(policy->toolTip().startsWith("Ошибка: ")) << policy->toolTip().toStdString();
    auto* suite = child<QLineEdit>(tab, "current_security_suite_edit");
    EXPECT_EQ(suite->text(), "Нет данных");
    EXPECT_EQ(suite->toolTip(), policy->toolTip());
    EXPECT_TRUE(dialogs.seen.empty());
}

} // namespace

/*
 * Reads a meter's clock and passport in one script and keeps the resulting texts for each unit as
 * a map from category to label-and-value pairs. It shows the texts of the shown unit as a tree or
 * a list, and saves them to a file. The update button emits a script request. script_has_result
 * then walks the commands in the finished script, turns clock results into the Main category and
 * passport results into the Passport category, replaces the unit's stored texts, and redraws only
 * when that unit is shown. fill changes the shown unit, and fill_widget rebuilds both views from
 * units_data and sets the update and cancel buttons from units_states. Unit state signals from the
 * parent only toggle those two buttons.
 */
#include "pages/readings/t_informationwidget.h"

#include "common/gui_constants.h"
#include "common/t_commonfcns.h"
#include "common/t_datetimemanager.h"
#include "common/t_filemanager.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_passport.h"
#include "ui_t_informationwidget.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QHeaderView>
#include <QPushButton>

#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::C_MVS_Good;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::Elmeter::T_ScriptCmd_GetClock;
using Korvel::Elmeter::T_ScriptCmd_GetPassport;

namespace {

// The prefix of this widget's child log, created in the constructor under the parent's log.
const std::wstring info_log_pref = L"Информация";
// Prepended to the method name in the error record written when saving fails.
const std::wstring info_class = L"T_T_InformationWidget";

// Indexed by the E_InfoCategories value, in the enum's order; categories.value() gives an empty
// name for a key outside 0 to 3.
const QStringList categories{"Информация драйвера об устройстве СПОДЭС", "Параметры Ethernet-адаптера",
                             "Основные характеристики", "Профиль паспортных данных"};
const QStringList info_headers{"Параметр", "Значение"};
const QString tree_button_text = QStringLiteral("Дерево");
const QString file_button_text = QStringLiteral("Список");
const QString inf_file_dialog_title = QStringLiteral("Сохранение информации об устройстве");
const QString inf_save_error_text = QStringLiteral("Не удалось сохранить данные в файл");
const QString inf_date_format = QStringLiteral("dd-MM-yyyy hh:mm:ss");

// Passport labels.
const char* const serial_n = "Серийный номер: ";
const char* const device_type = "Тип устройства: ";
const char* const fw_version = "Версия: ";
const char* const mnfct_n = "Наименование производителя: ";
const char* const serial_n_rmt = "Серийный номер абонентского дисплея: ";
const char* const mnfct_year = "Год выпуска счетчика: ";
const char* const spodes_v = "Версия СПОДЭС: ";
const char* const fw_ident = "Идентификация прошивки: ";
const char* const assembly = "Версия исполнения счётчика: ";
const char* const place_point = "Место установки счётчика: ";
const char* const const_active = "Постоянная счетчика для активной энергии: ";
const char* const const_react = "Постоянная счетчика для реактивной энергии: ";
const char* const nom_voltage = "Номинальное напряжение, В: ";
const char* const base_current = "Номинальный (базовый) ток, А: ";
const char* const nom_freq = "Номинальная частота, Гц: ";
const char* const max_current = "Максимальный ток, А: ";
const char* const koeff_t_curr = "Коэффициент трансформации по току: ";
const char* const koeff_t_volt = "Коэффициент трансформации по напряжению: ";
const char* const agrd_pw_volt = "Согласованное напряжение электропитания, В: ";
const char* const partnrs_id = "Идентификаторы точек учёта: ";
const char* const app_cntxt_nm = "Название контекста: ";
const char* const max_pdu_serv = "Максимальный размер PDU сервера (счётчика): ";
const char* const max_pdu_clnt = "Максимальный размер PDU клиента:";
const char* const dlms_v = "Версия DLMS: ";
const char* const qos = "Качество обслуживания: ";
const char* const cipher_info = "Информация о шифровании: ";
const char* const auth_mech = "Механизм аутенфикации: ";
const char* const phases = "Количество фаз: ";
const char* const phases_cnct = "Тип подключения счётчика: ";

// Clock labels; the first begins with a Latin "C", so it sorts before every Cyrillic label.
const char* const system_date = "Cистемное время на момент чтения параметров: ";
const char* const meter_date = "Дата и время счётчика: ";
const char* const system_deley = "Разница с системным, с: ";
const char* const meter_jump = "Зима/лето переход: ";
const char* const meter_offset = "Зима/лето смещение: ";
const char* const meter_summer_start = "Начало летнего времени: ";
const char* const meter_winter_start = "Начало зимнего времени: ";
const char* const meter_utc = "UTC: ";
const char* const meter_status = "Статус: ";
const char* const meter_base = "Источник сигналов: ";

const QString inf_no_difference_txt = QStringLiteral("Не определено");
const QString inf_auto_jump_on = QStringLiteral("Включен");
const QString inf_auto_jump_off = QStringLiteral("Выключен");
// The clock sources by their COSEM number: the program's shared table.
const QVector<QString>& inf_clck_bases = bases;

using Korvel::Elmeter::T_MeterValue_Scaled;
using Korvel::Elmeter::T_MeterValue_String;
using Korvel::Elmeter::T_MeterValue_UInt;

// passport_info_to_container walks this table and each of the two tables below, adding a label
// only for a field whose status is good. The labels are map keys, so the page shows them in label
// order, not in table order.
const std::pair<const char*, T_MeterValue_UInt T_ScriptCmd_GetPassport::*> decimal_fields[] = {
    {serial_n, &T_ScriptCmd_GetPassport::SerialNumber},
    {fw_version, &T_ScriptCmd_GetPassport::FWVersion},
    {serial_n_rmt, &T_ScriptCmd_GetPassport::SerialNumberRemote},
    {mnfct_year, &T_ScriptCmd_GetPassport::ManufactureYear},
    {assembly, &T_ScriptCmd_GetPassport::Assembly},
    {const_active, &T_ScriptCmd_GetPassport::ConstantActive},
    {const_react, &T_ScriptCmd_GetPassport::ConstantReactive},
    {koeff_t_curr, &T_ScriptCmd_GetPassport::KoeffTransCurr},
    {koeff_t_volt, &T_ScriptCmd_GetPassport::KoeffTransVolt},
    {max_pdu_serv, &T_ScriptCmd_GetPassport::MaxPDUSize_Server},
    {max_pdu_clnt, &T_ScriptCmd_GetPassport::MaxPDUSize_Client},
    {dlms_v, &T_ScriptCmd_GetPassport::DLMSVer},
    {qos, &T_ScriptCmd_GetPassport::QOS},
    {phases, &T_ScriptCmd_GetPassport::Phases},
};

const std::pair<const char*, T_MeterValue_String T_ScriptCmd_GetPassport::*> text_fields[] = {
    {device_type, &T_ScriptCmd_GetPassport::DeviceType},
    {mnfct_n, &T_ScriptCmd_GetPassport::ManufactureName},
    {spodes_v, &T_ScriptCmd_GetPassport::SpodesVersion},
    {fw_ident, &T_ScriptCmd_GetPassport::FWIdent},
    {place_point, &T_ScriptCmd_GetPassport::PlacePoint},
    {partnrs_id, &T_ScriptCmd_GetPassport::PartnersID},
    {app_cntxt_nm, &T_ScriptCmd_GetPassport::AppContextName},
    {cipher_info, &T_ScriptCmd_GetPassport::CipherInfo},
    {auth_mech, &T_ScriptCmd_GetPassport::AuthMechName},
    {phases_cnct, &T_ScriptCmd_GetPassport::PhasesConnectType},
};

// Printed with up to six significant digits: 230.0 shows as 230, and 5.123456789 shows as 5.12346.
const std::pair<const char*, T_MeterValue_Scaled T_ScriptCmd_GetPassport::*> real_fields[] = {
    {nom_voltage, &T_ScriptCmd_GetPassport::NominalVoltage},
    {base_current, &T_ScriptCmd_GetPassport::BaseCurrent},
    {nom_freq, &T_ScriptCmd_GetPassport::NominalFrequency},
    {max_current, &T_ScriptCmd_GetPassport::MaxCurrent},
    {agrd_pw_volt, &T_ScriptCmd_GetPassport::AgreedPowerVolt},
};

// Any status other than C_MVS_Good, whatever its reason, leaves the value's label out of the page
// altogether.
bool good(const T_MeterValueBase& value)
{
    return value.Status == C_MVS_Good;
}

// 5 March 2024 14:07:09 reads 05-3-2024 14:07:09; a field the meter left open shows as stars, as it came.
QString meter_date_text(const Korvel::System::TDateTime& t)
{
    using Korvel::System::TDateTime;
    // Day, month and year are each checked on their own, so a date whose year the meter left open
    // still shows its day and month.
    const QString day = t.Day == TDateTime::C_AnyByte ? QStringLiteral("**")
                                                      : QStringLiteral("%1").arg(t.Day, 2, 10, QLatin1Char('0'));
    const QString month = t.Month == TDateTime::C_AnyByte ? QStringLiteral("**") : QString::number(t.Month);
    const QString year = t.Year == TDateTime::C_AnyYear ? QStringLiteral("****") : QString::number(t.Year);
    return day + '-' + month + '-' + year + ' ' +
           T_DateTimeManager::get_time(t.Hours, t.Minutes, t.Seconds, 0, true, false);
}

// Passes only the date fields and the day of week; the hour fields of t are not used here.
QString jump_text(const Korvel::System::TDateTime& t)
{
    return T_DateTimeManager::get_jump_time(t.Year, t.Month, t.Day, t.DayOfWeek);
}

// A value from the meter on one line of the file: a line break or other control character would start a
// record of its own.
QString one_line(QString value)
{
    // Each control character is replaced by one space, so the length of the text does not change.
    // A tab would otherwise be taken as the file's column break.
    for (QChar& c : value)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return value;
}

} // namespace

// log is a child of parent_log with this page's prefix; error collects the records of failed saves
// and is read in report_save_failure.
T_InformationWidget::T_InformationWidget(QWidget* parent, Korvel::System::TLog* parent_log)
    : QWidget(parent)
    , ui(std::make_unique<Ui::T_InformationWidget>())
    , log(std::make_shared<Korvel::System::TLog>(parent_log, info_log_pref))
    , error(std::make_shared<Korvel::System::TError>())
{
    ui->setupUi(this);
    // Enabled by fill_list or fill_tree once the shown unit has stored texts; neither of them
    // disables it again.
    ui->save_button->setEnabled(false);
    // Index 0 holds the tree and index 1 the list; with the tab bar hidden below,
    // file_tree_button_clicked is the only way to switch between them.
    ui->information_tab_widget->setCurrentIndex(0);
    ui->tree->setHeaderLabels(info_headers);
    connect(ui->update_button, &QPushButton::clicked, this, &T_InformationWidget::update_button_clicked);
    connect(ui->save_button, &QPushButton::clicked, this, &T_InformationWidget::save_button_clicked);
    connect(ui->file_tree_button, &QPushButton::clicked, this, &T_InformationWidget::file_tree_button_clicked);
    connect(ui->cancel_button, &QPushButton::clicked, this, &T_InformationWidget::cancel_button_clicked);
    // The parent's unit state changes come in through unit_has_state, which records them and
    // updates the buttons.
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
    ui->information_tab_widget->tabBar()->hide();
}

T_InformationWidget::~T_InformationWidget()
{
    qDebug() << "in inf dtror";
}

// ================= units =================

void T_InformationWidget::add_unit(const QString& unit)
{
    // Existing texts of a unit are never overwritten; a new unit starts with no categories.
    if (!units_data.contains(unit))
        units_data.insert(unit, T_Categories());
}

void T_InformationWidget::rm_unit(const QString& unit)
{
    units_data.remove(unit);
}

// The state is taken before the redraw, so the buttons show what the unit is doing now.
void T_InformationWidget::fill(const QString& unit, E_UnitState state, E_Type_of_Clients, E_Protocols)
{
    // For the unit already shown, only its state is recorded: there is no redraw, and the buttons
    // are not reset on this path.
    units_states[unit] = state;
    if (unit == current_unit)
        return;
    current_unit = unit;
    add_unit(unit);
    fill_widget();
}

T_InformationWidget::T_Categories T_InformationWidget::get_data(const QString& unit) const
{
    return units_data.value(unit);
}

// ================= reading =================

void T_InformationWidget::update_button_clicked()
{
    do_script(current_unit);
}

void T_InformationWidget::do_script(const QString& unit)
{
    // The script lives only until this method returns, so a receiver of has_script_request has to
    // use it or copy it during the emit. The clock command is added before the passport command.
    T_MeterScript script;
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock);
    script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPasport);
    emit has_script_request(unit, &script, this, QVariant());
}

void T_InformationWidget::script_has_result(const QString& unit, T_MeterScript& script,
                                            Korvel::Elmeter::T_MeterStartInfo, QWidget*)
{
    // A failed script stores nothing, so the unit keeps the texts from its last good read.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    // An empty unit name stores nothing, but the widget is still redrawn below when the shown unit
    // is also empty.
    if (!unit.isEmpty()) {
        T_Categories data;
        // The loop ends at the first index for which GetItemOnIndex gives null.
        for (unsigned i = 0; const Korvel::Elmeter::T_ScriptCmdBase* cmd = script.GetItemOnIndex(i); ++i) {
            // Commands of any other type are skipped. A second clock command would write into the
            // same Main map, and a later value with the same label replaces the earlier one.
            if (const auto* clock = dynamic_cast<const T_ScriptCmd_GetClock*>(cmd))
                clock_script_to_container(data[C_InfCat_Main], clock);
            else if (const auto* passport = dynamic_cast<const T_ScriptCmd_GetPassport*>(cmd))
                passport_info_to_container(data[C_InfCat_Passport], passport);
        }
        // Replaces the unit's whole entry. Because data[...] creates the category even when no
        // field was good, a passport read with no good fields still shows an empty Passport
        // heading.
        units_data.insert(unit, data);
    }
    // A result for another unit is stored but not shown until that unit is filled.
    if (unit == current_unit)
        fill_widget();
}

void T_InformationWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у виджета информации";
}

void T_InformationWidget::passport_info_to_container(T_Labels& labels, const T_ScriptCmd_GetPassport* cmd)
{
    // A null command leaves the labels as they were.
    if (!cmd)
        return;
    for (const auto& [label, field] : decimal_fields)
        if (good(cmd->*field))
            labels.insert(label, QString::number((cmd->*field).Value));
    for (const auto& [label, field] : text_fields)
        if (good(cmd->*field))
            labels.insert(label, QString::fromStdWString((cmd->*field).Value));
    for (const auto& [label, field] : real_fields)
        if (good(cmd->*field))
            labels.insert(label, QString::number((cmd->*field).Value, 'g', 6));
}

void T_InformationWidget::clock_script_to_container(T_Labels& labels, const T_ScriptCmd_GetClock* cmd)
{
    if (!cmd)
        return;
    // Taken when the result is converted, not when the meter was read, and always added, so a
    // clock command always gives the Main category at least one line.
    labels.insert(system_date, QDateTime::currentDateTime().toString(inf_date_format));
    // The difference label falls back to the undefined text only when the meter clock itself is
    // good; with neither value good, no difference line is shown.
    if (good(cmd->MeterClock))
        labels.insert(meter_date, meter_date_text(cmd->MeterClock.Value));
    // Milliseconds to whole seconds, truncated toward zero. A clock read without a definite time gives none.
    if (good(cmd->DeltaSystem))
        labels.insert(system_deley, QString::number(cmd->DeltaSystem.Value / 1000));
    else if (good(cmd->MeterClock))
        labels.insert(system_deley, inf_no_difference_txt);
    if (good(cmd->DST_Enabled))
        labels.insert(meter_jump, cmd->DST_Enabled.Value ? inf_auto_jump_on : inf_auto_jump_off);
    if (good(cmd->DST_Deviation))
        labels.insert(meter_offset, QString::number(cmd->DST_Deviation.Value));
    if (good(cmd->DST_Begin))
        labels.insert(meter_summer_start, jump_text(cmd->DST_Begin.Value));
    if (good(cmd->DST_End))
        labels.insert(meter_winter_start, jump_text(cmd->DST_End.Value));
    if (good(cmd->UTC))
        labels.insert(meter_utc, QString::number(cmd->UTC.Value));
    // An empty status text from get_clock_status gives no status line.
    const QString status = T_CommonFcns::get_clock_status(*cmd);
    if (!status.isEmpty())
        labels.insert(meter_status, status);
    // The source number indexes the shared table: with five entries, a value of 7 or a negative
    // one gives no line.
    if (good(cmd->ClockBase) && cmd->ClockBase.Value >= 0 && cmd->ClockBase.Value < inf_clck_bases.size())
        labels.insert(meter_base, inf_clck_bases.at(static_cast<int>(cmd->ClockBase.Value)));
}

// ================= views =================

void T_InformationWidget::fill_widget()
{
    // Both views are rebuilt from units_data every time, so they always show the same texts.
    fill_list();
    fill_tree();
    // A unit with no recorded state counts as idle: update is enabled and cancel disabled.
    set_doing_script_buttons_mode(units_states.value(current_unit, C_UnitState_Idle) == C_UnitState_Script);
}

void T_InformationWidget::fill_tree()
{
    // The tree is cleared first, so an unknown unit is shown as an empty tree.
    ui->tree->clear();
    const auto found = units_data.constFind(current_unit);
    // Unlike fill_list, a unit that exists but has no categories still reaches the line below that
    // enables saving; save_button_clicked then reports it as empty.
    if (found == units_data.constEnd())
        return;
    // QMap iterates keys in ascending order: categories follow the enum's order, and labels within
    // a category are sorted by their text.
    for (auto category = found->cbegin(); category != found->cend(); ++category) {
        auto* top = new QTreeWidgetItem(ui->tree, QStringList{categories.value(category.key())});
        for (auto label = category->cbegin(); label != category->cend(); ++label) {
            auto* item = new QTreeWidgetItem(top, QStringList{label.key(), label.value()});
            // A long status is cut at the window's edge.
            item->setToolTip(1, label.value());
        }
        top->setExpanded(true);
    }
    ui->save_button->setEnabled(true);
    // Set after filling, so the columns fit the new labels and values.
    ui->tree->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
}

void T_InformationWidget::fill_list()
{
    ui->list->clear();
    const auto found = units_data.constFind(current_unit);
    if (found == units_data.constEnd() || found->isEmpty())
        return;
    for (auto category = found->cbegin(); category != found->cend(); ++category) {
        // The category name stands on its own row, and each of its texts follows as a tab, the
        // label, a space and the value.
        ui->list->addItem(categories.value(category.key()));
        for (auto label = category->cbegin(); label != category->cend(); ++label)
            ui->list->addItem(QLatin1Char('\t') + label.key() + QLatin1Char(' ') + label.value());
    }
    ui->save_button->setEnabled(true);
}

// The button always names the view it switches to.
void T_InformationWidget::file_tree_button_clicked()
{
    // From the tree (0) this goes to the list (1) and back again; any other index also leads to
    // the list.
    const bool to_list = ui->information_tab_widget->currentIndex() != 1;
    ui->information_tab_widget->setCurrentIndex(to_list ? 1 : 0);
    ui->file_tree_button->setText(to_list ? tree_button_text : file_button_text);
}

// ================= saving =================

void T_InformationWidget::save_button_clicked()
{
    // An empty name means the dialog was cancelled, and nothing is written.
    const QString file_name =
        T_CommonFcns::ask_save_file_name(this, inf_file_dialog_title, QDir::homePath(), QString());
    if (file_name.isEmpty())
        return;
    // A copy of the stored texts, so a result that arrives during the save cannot change what is
    // written.
    const T_Categories data = get_data(current_unit);
    if (data.isEmpty()) {
        T_CommonFcns::exec_msg(err_msg_title, inf_save_error_text);
        return;
    }
    T_FileManager::T_List file;
    for (auto category = data.cbegin(); category != data.cend(); ++category) {
        // Lines are grouped under the category name. Each line is a space, the value with its
        // control characters replaced, two spaces and then the label.
        QVector<QString>& lines = file[categories.value(category.key())];
        for (auto label = category->cbegin(); label != category->cend(); ++label)
            lines.append(QLatin1Char(' ') + one_line(label.value()) + QStringLiteral("  ") + label.key());
    }
    // The file name is passed as UTF-8 bytes; on failure the error is recorded, logged and shown.
    if (!T_FileManager::save_to_file(error.get(), file_name.toUtf8().constData(), &file, -1))
        report_save_failure(file_name);
}

void T_InformationWidget::report_save_failure(const QString& file_name)
{
    // Set adds an item to the error list and returns it; its message fields are joined into one
    // log line below.
    const Korvel::System::TError::Item* item =
        error->Set(Korvel::System::C_ERC_CommonWrite, Korvel::System::C_ERC_CommonWrite, 0, save_file_err_mm,
                   file_name.toStdWString(), info_class + L"save_button_clicked()", std::wstring());
    log->Err(item->MesMain + item->MesDetails + item->ClassMethod + item->MesRecomm, true);
    T_CommonFcns::exec_msg(err_msg_title, inf_save_error_text);
}

// ================= buttons during a script =================

void T_InformationWidget::set_doing_script_buttons_mode(bool is_doing)
{
    // Only one of the two buttons is enabled at a time: cancel while a script runs, update
    // otherwise.
    ui->cancel_button->setEnabled(is_doing);
    ui->update_button->setEnabled(!is_doing);
}

void T_InformationWidget::unit_has_state(QString name, E_UnitState state)
{
    // States are recorded for every unit so that fill_widget can set the buttons when a unit is
    // shown later.
    units_states[name] = state;
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_InformationWidget::cancel_button_clicked()
{
    // Asks to cancel the shown unit's script. cancel_has_result only logs, and the buttons change
    // again only when a new unit state arrives.
    emit cancel_has_state(current_unit, true, this);
}

} // namespace Korvel::GUI

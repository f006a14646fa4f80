/*
 * Holds the PUSH settings of one device type as tabs, one page per reason or channel, and drives
 * reading and writing them for the current unit. A meter gets three reason pages plus a flags
 * page, with the fourth tab hidden. A CM device gets four channel pages whose tabs show only once
 * the unit's channels are known. The buttons build a script for the shown tab and emit it with a
 * waiter naming this widget, the tab index and the asking page. script_has_result uses that waiter
 * to hand the result to that page, records the channels that were read, and refills the tab only
 * if it is still shown. Unit states from the parent switch the buttons between idle and script
 * mode.
 */
#include "pages/push/t_pushcommonwidget.h"

#include "common/t_commonfcns.h"
#include "common/t_helphandler.h"
#include "pages/push/t_pushcommands.h"
#include "pages/push/t_pushflagwidget.h"
#include "pages/push/t_pushwidget.h"

#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"

#include <QDebug>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Korvel::GUI {

using namespace Korvel::Elmeter;

namespace {

// Meter tab titles by tab index; the empty fourth title belongs to the tab that is hidden for a
// meter.
const QStringList common_push_meter_headers{QStringLiteral("Аварийная ситуация"), QStringLiteral("Последний вздох"),
                                            QStringLiteral("Прерывание питания"), QString(),
                                            QStringLiteral("Настройка флагов")};
const QStringList common_push_cm_headers{QStringLiteral("Канал 1"), QStringLiteral("Канал 2"), QStringLiteral("Канал 3"),
                                         QStringLiteral("Канал 4")};
const QString common_push_msg_title = QStringLiteral("Сообщение");
const QString common_push_not_present_msg_txt = QStringLiteral("PUSH отсутствуют в устройстве");
const QString common_push_no_unit_data_msg_txt = QStringLiteral("Требуется сначала обновить данные");
const QString common_push_meter_topic = QStringLiteral("PUSH_common");
const QString common_push_meter_general_anchor = QStringLiteral("PUSH_general");
const QString common_push_meter_flags_anchor = QStringLiteral("PUSH_flags");
const QString common_push_cm_topic = QStringLiteral("CM_PUSH");
const QString common_push_cm_general_anchor = QStringLiteral("PUSH_CM_general");
// One tab is made per name, so there are five tabs: a CM device uses the first four, and a meter
// uses the first three plus flags_tab.
const char* const tab_names[] = {"emeg_situation_tab", "last_breath_tab", "power_inter_tab", "fourth_ch_tab",
                                 "flags_tab"};
// The state assumed for a unit that neither fill nor unit_has_state has reported.
constexpr E_UnitState unknown_state = static_cast<E_UnitState>(2);

QPushButton* make_button(QWidget* parent, const char* name, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(100, 30);
    return button;
}

} // namespace

// The log argument is not kept. connect_parent_signal wires the parent's unit_has_state to the
// slot of the same name.
T_PushCommonWidget::T_PushCommonWidget(QWidget* parent, Korvel::System::TLog*, T_PushKeeper* keeper,
                                       T_HelpHandler* help_handler, E_DeviceType device_type)
    : QWidget(parent)
    , keeper(keeper)
    , help_handler(help_handler)
    , device_type(device_type)
{
    // The form, with all five tabs, must exist before the pages are put into them.
    build_form();
    if (device_type == C_DevType_Meter)
        create_meter_tabs_widgets();
    else if (device_type == C_DevType_CM)
        create_cm_tabs_widgets();
    // No unit shown yet: nothing to ask for.
    for (QPushButton* button : {write_button, cancel_button, update_button})
        button->setEnabled(false);
    connect(update_button, &QPushButton::clicked, this, &T_PushCommonWidget::update_button_clicked);
    connect(write_button, &QPushButton::clicked, this, &T_PushCommonWidget::write_button_clicked);
    connect(cancel_button, &QPushButton::clicked, this, &T_PushCommonWidget::cancel_button_clicked);
    connect(tabs, &QTabWidget::currentChanged, this, &T_PushCommonWidget::current_tab_changed);
    connect_parent_signal(parent, SIGNAL(unit_has_state(QString, Korvel::GUI::E_UnitState)), this,
                          SLOT(unit_has_state(QString, Korvel::GUI::E_UnitState)));
}

void T_PushCommonWidget::build_form()
{
    setObjectName(QStringLiteral("T_PushCommonWidget"));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 9, 0, 0);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("push_tab_widget"));
    // Every tab gets an empty vertical layout so that the create_* methods can add a page through
    // layout().
    for (const char* name : tab_names) {
        auto* tab = new QWidget(tabs);
        tab->setObjectName(name);
        new QVBoxLayout(tab);
        tabs->addTab(tab, QString());
    }
    layout->addWidget(tabs);
    auto* buttons = new QGroupBox(this);
    buttons->setObjectName(QStringLiteral("button_group"));
    auto* row = new QHBoxLayout(buttons);
    row->setObjectName(QStringLiteral("horizontalLayout_2"));
    write_button = make_button(buttons, "write_button", QStringLiteral("Записать"));
    cancel_button = make_button(buttons, "cancel_button", QStringLiteral("Отмена"));
    update_button = make_button(buttons, "update_button", QStringLiteral("Обновить"));
    row->addStretch();
    row->addWidget(write_button);
    row->addSpacing(50);
    row->addWidget(cancel_button);
    row->addSpacing(50);
    row->addWidget(update_button);
    layout->addWidget(buttons);
    tabs->setCurrentIndex(0);
}

void T_PushCommonWidget::create_meter_tabs_widgets()
{
    // Pages 0 to 2 take their index as the number passed to T_PushWidget; any slot not filled here
    // is passed over by the null check below, leaving its tab empty.
    for (int i = 0; i < 3; ++i)
        pages[i] = new T_PushWidget(this, keeper, static_cast<unsigned char>(i), device_type);
    pages[flags_tab] = new T_PushFlagWidget(this, device_type);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setTabText(i, common_push_meter_headers[i]);
        if (pages[i])
            tabs->widget(i)->layout()->addWidget(pages[i]);
    }
    // The fourth tab has no page for a meter, so it is hidden.
    tabs->setTabVisible(3, false);
}

void T_PushCommonWidget::create_cm_tabs_widgets()
{
    for (int i = 0; i < 4; ++i) {
        pages[i] = new T_PushWidget(this, keeper, static_cast<unsigned char>(i), device_type);
        tabs->widget(i)->layout()->addWidget(pages[i]);
        tabs->setTabText(i, common_push_cm_headers[i]);
    }
    // All tabs start hidden; set_cm_tabs_visible shows them once a unit's channels are known.
    for (int i = 0; i < tabs->count(); ++i)
        tabs->setTabVisible(i, false);
    tabs->setCurrentIndex(0);
}

T_Widget* T_PushCommonWidget::current_widget() const
{
    const int index = tabs->currentIndex();
    // A tab index outside pages, or an empty slot, gives null.
    return index >= 0 && index < static_cast<int>(pages.size()) ? pages[index] : nullptr;
}

void T_PushCommonWidget::fill(const QString& unit, E_UnitState state)
{
    // The state is stored first, so that fill_current_widget passes it to the page and sets the
    // buttons from it.
    unit_states[unit] = state;
    current_unit = unit;
    if (device_type == C_DevType_CM) {
        // For CM every tab is hidden first, and then only the known channels of this unit are
        // shown; a unit with no channel record keeps every tab hidden.
        for (int i = 0; i < tabs->count(); ++i)
            tabs->setTabVisible(i, false);
        set_cm_tabs_visible();
    }
    fill_current_widget();
}

void T_PushCommonWidget::fill_current_widget()
{
    const E_UnitState state = unit_states.value(current_unit, unknown_state);
    if (T_Widget* page = current_widget())
        page->fill(current_unit, state);
    else
        qDebug() << "Не удалось определить текущий виджет PUSH";
    // The buttons follow the unit's state even when no page could be found.
    set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_PushCommonWidget::set_doing_script_buttons_mode(bool is_doing)
{
    cancel_button->setEnabled(is_doing);
    update_button->setEnabled(!is_doing);
    write_button->setEnabled(!is_doing);
}

void T_PushCommonWidget::unit_has_state(QString name, E_UnitState state)
{
    // States of other units are kept for when those units are shown; only the current unit's state
    // changes the buttons.
    unit_states[name] = state;
    if (name == current_unit)
        set_doing_script_buttons_mode(state == C_UnitState_Script);
}

void T_PushCommonWidget::current_tab_changed(int)
{
    // Before the first fill there is no unit, so switching tabs does nothing.
    if (!current_unit.isEmpty())
        fill_current_widget();
}

void T_PushCommonWidget::add_unit(const QString& unit)
{
    // Each page learns of the unit according to its kind; empty slots fail both casts.
    for (T_Widget* page : pages) {
        if (auto* push = qobject_cast<T_PushWidget*>(page))
            push->add_unit(unit);
        else if (auto* flags = qobject_cast<T_PushFlagWidget*>(page))
            flags->add_unit(unit);
    }
}

void T_PushCommonWidget::rm_unit(const QString& unit)
{
    for (T_Widget* page : pages) {
        if (auto* push = qobject_cast<T_PushWidget*>(page))
            push->rm_unit(unit);
        else if (auto* flags = qobject_cast<T_PushFlagWidget*>(page))
            flags->rm_unit(unit);
    }
    // The channel record goes too, so a CM unit added again must be read before it can be written.
    unit_states.remove(unit);
    channels.remove(unit);
}

// ---------------------------------------------------------------------------------------------------------
// Requests

void T_PushCommonWidget::update_button_clicked()
{
    if (device_type == C_DevType_Meter)
        meter_update();
    else if (device_type == C_DevType_CM)
        cm_update();
}

void T_PushCommonWidget::meter_update()
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_GetPushSettings*>(script.AddNewItem(C_SCTag_GetPushSettings));
    if (cmd == nullptr)
        return;
    // From the flags tab the flag values are read; from any other tab each of the three settings
    // is tagged with its reason, in tab order.
    const uint16_t flags_read = tabs->currentIndex() == flags_tab ? 1 : 0;
    if (flags_read == 0) {
        const E_PushReason reasons[] = {C_PushReason_Emergency, C_PushReason_LastBreath, C_PushReason_LongDown};
        for (std::size_t i = 0; i < cmd->Push.size(); ++i)
            cmd->Push[i].Reason = reasons[i];
    }
    // The settings are read every time, but the three flag values only from the flags tab.
    for (T_MeterValue_PushSettings& setup : cmd->Push)
        setup.ReadMode = 1;
    for (T_MeterValue_PushFlags* flags : {&cmd->PushState, &cmd->PushFilter, &cmd->PushFlags})
        flags->ReadMode = flags_read;
    send(script);
}

void T_PushCommonWidget::cm_update()
{
    T_MeterScript script;
    auto* cmd = dynamic_cast<T_ScriptCmd_CM_GetSettings*>(script.AddNewItem(C_SCTag_CM_Get));
    if (cmd == nullptr)
        return;
    // Everything except the PUSH settings is switched off, so the read fetches only those.
    T_CommonFcns::set_read_passport_mode(cmd, false);
    T_CommonFcns::set_read_autocnct_mode(cmd, false);
    for (auto& v : cmd->TCPUDPSetup)
        v.ReadMode = 0;
    for (auto& v : cmd->IP4Settings)
        v.ReadMode = 0;
    for (T_MeterValueBase* v : std::initializer_list<T_MeterValueBase*>{
             &cmd->GPRS_SIM1, &cmd->GPRS_SIM2, &cmd->ExtGSM_SIM1, &cmd->ExtGSM_SIM2, &cmd->GSMDiagnostic_SIM1,
             &cmd->GSMDiagnostic_SIM2, &cmd->ExtGSMDiagnostic_SIM1, &cmd->ExtGSMDiagnostic_SIM2, &cmd->HDLCSettings})
        v->ReadMode = 0;
    // Until the unit's channels are known only the channel shown is read. The command knows no channel but the
    // first, and the engine reads only channels marked present: the ones the module reported are.
    const bool known = channels.contains(current_unit);
    const QVector<bool> present = channels.value(current_unit);
    // Example: with channels unknown and tab 2 shown, only PushSettings[2] is read and marked
    // present. With a known record {true, false, true, false}, all four are read, channels 0 and 2
    // become RW and the others not present; an index past the record counts as false.
    for (int i = 0; i < static_cast<int>(cmd->PushSettings.size()); ++i) {
        T_MeterValue_PushSettings& setup = cmd->PushSettings[i];
        setup.ReadMode = known || i == tabs->currentIndex() ? 1 : 0;
        if (known ? present.value(i) : i == tabs->currentIndex())
            setup.SetAccessMode_RW();
        else
            setup.SetAccessMode_NP();
    }
    send(script);
}

void T_PushCommonWidget::write_button_clicked()
{
    // A CM write needs the unit's channels from an earlier read; without them the method stops
    // after the message.
    if (device_type == C_DevType_CM && !channels.contains(current_unit)) {
        qDebug() << "PUSH нет информации о каналах";
        QMessageBox::question(nullptr, common_push_msg_title, common_push_no_unit_data_msg_txt,
                              QMessageBox::Yes | QMessageBox::No);
        return;
    }
    write();
}

void T_PushCommonWidget::write()
{
    T_Widget* page = current_widget();
    if (page == nullptr)
        return;
    // A page with no read data for this unit gets a message instead of a write.
    if (!page->has_unit_data()) {
        msg(common_push_no_unit_data_msg_txt);
        return;
    }
    T_MeterScript script;
    page->fill_write_script(script);
    // A tab that refused the write has said why and built nothing: there is nothing to send.
    if (script.GetCount() == 0)
        return;
    send(script);
}

void T_PushCommonWidget::send(T_MeterScript& script)
{
    T_Widget* page = current_widget();
    if (page == nullptr)
        return;
    // Two nested waiters: the outer one names this widget and the tab index, and its add_info
    // names the page that asked. script_has_result reads them back in the same shape.
    T_WaiterWidget inner;
    inner.widget = page;
    T_WaiterWidget outer;
    outer.widget = this;
    outer.add_info = QVariant::fromValue(inner);
    outer.index = static_cast<uint8_t>(tabs->currentIndex());
    // script is a local of the caller and is passed by address while the signal is emitted.
    emit has_script_request(current_unit, &script, this, QVariant::fromValue(outer));
}

void T_PushCommonWidget::cancel_button_clicked()
{
    // Cancels for the current unit, whatever tab is shown.
    emit cancel_has_state(current_unit, true, this);
}

void T_PushCommonWidget::cancel_has_result(const QString&, bool)
{
    qDebug() << "Скрипт был отменен у PUSH";
}

// ---------------------------------------------------------------------------------------------------------
// Results

void T_PushCommonWidget::script_has_result(const QString& unit, T_MeterScript& script, QWidget*, QVariant add_info)
{
    // A failed script changes nothing: no page, channel record or message.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return;
    }
    if (!add_info.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return;
    }
    const auto outer = add_info.value<T_WaiterWidget>();
    // The asking page first takes the result into its store and then hands it on through
    // set_script_to_container; a waiter without an inner waiter skips this step.
    if (outer.add_info.canConvert<T_WaiterWidget>()) {
        QWidget* asker = outer.add_info.value<T_WaiterWidget>().widget;
        if (auto* push = qobject_cast<T_PushWidget*>(asker)) {
            push->get_script_to_container(unit, script);
            push->set_script_to_container(unit, script);
        } else if (auto* flags = qobject_cast<T_PushFlagWidget*>(asker)) {
            flags->get_script_to_container(unit, script);
            flags->set_script_to_container(unit, script);
        }
    }
    // For CM each read command updates the channel record; T_ScriptCmd_CM_SetSettings commands are
    // skipped because they derive from the read.
    if (device_type == C_DevType_CM)
        for_each_command<T_ScriptCmd_CM_GetSettings, T_ScriptCmd_CM_SetSettings>(
            script, [&](const T_ScriptCmd_CM_GetSettings& cmd) { record_read_channels(unit, cmd); });
    // The tab is refilled only if the user still sees the unit and tab the script was sent from.
    if (unit == current_unit && outer.index == tabs->currentIndex())
        fill_current_widget();
    check_push(unit, script);
}

void T_PushCommonWidget::check_push(const QString& unit, const T_MeterScript& script)
{
    // Starts true, so a script with no PUSH read says nothing. Any read that finds no PUSH clears
    // it, and the message appears only for the current unit.
    bool has_push = true;
    for_each_command<T_ScriptCmd_GetPushSettings, T_ScriptCmd_SetPushSettings>(
        script, [&](const T_ScriptCmd_GetPushSettings& cmd) { has_push = has_push && T_CommonFcns::has_push(&cmd); });
    for_each_command<T_ScriptCmd_CM_GetSettings, T_ScriptCmd_CM_SetSettings>(
        script, [&](const T_ScriptCmd_CM_GetSettings& cmd) { has_push = has_push && T_CommonFcns::has_push(&cmd); });
    if (!has_push && unit == current_unit)
        T_CommonFcns::post_msg(common_push_msg_title, common_push_not_present_msg_txt);
}

// Replaces the unit's whole record with count presence flags, unlike record_read_channels, which
// merges.
void T_PushCommonWidget::tell_about_channels(const QString& unit, const T_MeterValue_PushSettings* settings, int count)
{
    if (device_type != C_DevType_CM || settings == nullptr)
        return;
    QVector<bool> present;
    for (int i = 0; i < count; ++i)
        present << settings[i].AccessMode_Present;
    channels[unit] = present;
    if (unit == current_unit)
        set_cm_tabs_visible();
}

// A read tells only about the channels it asked for; the others keep what the module reported.
void T_PushCommonWidget::record_read_channels(const QString& unit, const T_ScriptCmd_CM_GetSettings& cmd)
{
    const int count = static_cast<int>(cmd.PushSettings.size());
    // A unit with no record starts from all false; resize fits an older record to this command's
    // channel count.
    QVector<bool> present = channels.value(unit, QVector<bool>(count, false));
    present.resize(count);
    // Example: an old record {true, true, false, false} and a read of channel 2 alone that finds
    // it present give {true, true, true, false}.
    for (int i = 0; i < count; ++i)
        if (cmd.PushSettings[i].ReadMode != 0)
            present[i] = cmd.PushSettings[i].AccessMode_Present;
    channels[unit] = present;
    if (unit == current_unit)
        set_cm_tabs_visible();
}

void T_PushCommonWidget::set_cm_tabs_visible()
{
    if (!channels.contains(current_unit))
        return;
    const QVector<bool>& present = channels[current_unit];
    // Only the first four flags count, one per tab.
    for (int i = 0; i < present.size() && i < 4; ++i)
        tabs->setTabVisible(i, present[i]);
    // With no channel present every tab is hidden, and the first one is made current.
    if (!present.contains(true))
        tabs->setCurrentIndex(0);
}

void T_PushCommonWidget::msg(const QString& text) const
{
    T_CommonFcns::exec_msg(common_push_msg_title, text);
}

// ---------------------------------------------------------------------------------------------------------
// Help

void T_PushCommonWidget::help()
{
    if (help_handler == nullptr) {
        qDebug() << "Отсутствует менеджер help";
        return;
    }
    const int index = tabs->currentIndex();
    // A meter's reason tabs and its flags tab open different anchors of one topic; all CM channel
    // tabs share one anchor; any other case opens nothing.
    if (device_type == C_DevType_Meter && index >= 0 && index < 3)
        help_handler->open(common_push_meter_topic, common_push_meter_general_anchor);
    else if (device_type == C_DevType_Meter && index == flags_tab)
        help_handler->open(common_push_meter_topic, common_push_meter_flags_anchor);
    else if (device_type == C_DevType_CM && index >= 0 && index < 4)
        help_handler->open(common_push_cm_topic, common_push_cm_general_anchor);
}

} // namespace Korvel::GUI

#pragma once

#include "common/t_basewidget.h"
#include "script/zr_scmd_fwupgrade.h"
#include "zr_datetime.h"
#include "zr_log.h"

#include <QDateTime>
#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace Ui {
class T_FirmwareWidget;
}

namespace Korvel::GUI {

// The meter's firmware image transfer: its state read and shown, an image file chosen, and one write that
// transfers, verifies and activates it as the user chose. The transfer itself runs in the engine. On a
// communication module's tab set the page shows its form and keeps its units but asks for nothing.
class T_FirmwareWidget : public QWidget {
    Q_OBJECT

public:
    // What the page keeps of a unit.
    struct T_FW_Settings {
        T_FW_Settings();

        Korvel::Elmeter::T_MeterValue_Bool upgrade_disabled;
        Korvel::Elmeter::T_MeterValue_WareVersion current_version;
        Korvel::Elmeter::T_MeterValue_UInt block_size;
        Korvel::Elmeter::T_MeterValue_UInt first_block_not_transferred;
        Korvel::Elmeter::T_MeterValue_BitString block_status;
        Korvel::Elmeter::T_MeterValue_SIntWithDict transfer_status;
        QString image_sign; // the decimal CRC of the first reported image's signature
        uint8_t updating_mode = 0;
        uint8_t activation_mode = 0;
        QString file_name;
        std::vector<Korvel::System::TDateTime> activation_times;
        bool version_check_pending = false;
        uint32_t data_not_read = 1;
    };

    T_FirmwareWidget(QWidget* parent, Korvel::System::TLog* log, E_DeviceType type);
    ~T_FirmwareWidget() override;

    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit, E_UnitState state);
    void set_doing_script_buttons_mode(bool doing);
    void update(const QString& unit);
    void write();
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* waiter,
                           QVariant add_info);
    void cancel_has_result(const QString& unit, bool state);
    void clear();

    // The unit's kept state; none for a unit the page does not know.
    std::optional<T_FW_Settings> settings_of(const QString& unit) const;

signals:
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant filed);
    void cancel_has_state(const QString& name, bool cancel_state, QWidget* widget);

private slots:
    void file_button_clicked();
    void activation_time_button_clicked();
    void activation_mode_changed(int index);
    void updating_mode_changed(int index);
    void update_button_clicked();
    void cancel_button_clicked();
    void write_button_clicked();

private:
    // Size and signature of a file, with the size and time of change they were computed for.
    struct S_FileFacts {
        qint64 size = 0;
        QDateTime modified;
        bool signed_ok = false;
        QString sign;
    };

    void meter_update(const QString& unit);
    void meter_write();
    void take_over(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_GetFWUpgrade& cmd);
    void take_over(const QString& unit, const Korvel::Elmeter::T_ScriptCmd_SetFWUpgrade& cmd);
    void request(const QString& unit, std::unique_ptr<Korvel::Elmeter::T_MeterScript> script);

    void fill_widget();
    void set_file_info();
    void set_upgrade_disabled_mode(bool disabled);
    void set_visible_activation_time_widgets(bool visible);
    void enable_write_button();
    bool upgrade_locked(const QString& unit) const;

    // The file as the chooser and a write take it: an existing regular file, not empty, within the image limit.
    // The refusal's text, empty when the file may be used.
    static QString file_refusal(const QString& file_name);
    // The cached facts of the file while its size and time of change are the same; otherwise a measurement is
    // started and nothing is returned yet.
    const S_FileFacts* facts_of(const QString& file_name);
    void measure(const QString& file_name);

    std::unique_ptr<Ui::T_FirmwareWidget> form;
    std::shared_ptr<Korvel::System::TLog> log;
    const E_DeviceType device_type;
    QString cur_unit;
    QMap<QString, T_FW_Settings> units_settings;
    bool doing_script = false;
    QMap<QString, S_FileFacts> file_facts;
    // Files being measured, each by a thread of its own that the page waits for when it goes.
    QMap<QString, QThread*> measurers;
};

} // namespace Korvel::GUI

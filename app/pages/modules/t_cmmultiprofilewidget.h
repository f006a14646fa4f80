#pragma once

#include "pages/modules/t_cmmultiprofiledialog.h"
#include "script/zr_scmd_base.h"
#include "zr_log.h"

#include <QMap>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <memory>

namespace Ui {
class T_CMMultiProfileWidget;
}

namespace Korvel::Elmeter {
class T_ScriptCmd_CM_SetSettings;
}

namespace Korvel::GUI {

// The connection profiles of a communication module, per unit: the user changes a profile's operator and
// authorisation type in the profile dialog, or puts it back as last read. Within one technology an operator
// stands in one profile only. The module-settings commands carry no profile, so the read and the write ask
// for nothing and the profiles live in this form's memory alone.
class T_CMMultiProfileWidget : public QWidget {
    Q_OBJECT

public:
    // Per profile, in table order: the profile as read (what a reset returns to) and as edited.
    using T_Profiles = QVector<QPair<T_CMMultiProfile, T_CMMultiProfile>>;

    T_CMMultiProfileWidget(QWidget* parent, Korvel::System::TLog* log);
    ~T_CMMultiProfileWidget() override;

    // An existing list stays.
    void add_unit(const QString& unit);
    void rm_unit(const QString& unit);
    void fill(const QString& unit);
    void update();
    void write();
    // widget is not used.
    void script_has_result(const QString& unit, Korvel::Elmeter::T_MeterScript& script, QWidget* widget);

    // The unit's profiles as the module gave them, each both read and edited; the unit's list is replaced.
    void set_profiles(const QString& unit, const QVector<T_CMMultiProfile>& read);
    // Empty for a unit without a list.
    T_Profiles get_profiles(const QString& unit) const;

    void fill_widget();
    void clear();
    // Empty: the write command carries no profile.
    QString get_write_err_str(const Korvel::Elmeter::T_ScriptCmd_CM_SetSettings* cmd) const;

signals:
    // The script lives on the form's stack while the signal runs: receivers copy it at once.
    void has_script_request(const QString& name, Korvel::Elmeter::T_MeterScript* script, QWidget* waiter,
                            QVariant field);

public slots:
    void edit_button_clicked();
    void reset_button_clicked();

private:
    // The profile row of the table's current item, with its checks; -1 when there is none to change.
    int chosen_row();
    void request(Korvel::Elmeter::T_MeterScript& script);

    std::unique_ptr<Ui::T_CMMultiProfileWidget> ui;
    std::shared_ptr<Korvel::System::TLog> log;
    QString cur_unit;
    QMap<QString, T_Profiles> profiles;
};

} // namespace Korvel::GUI

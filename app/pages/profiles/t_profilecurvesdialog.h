#pragma once

#include <QDialog>
#include <QList>
#include <QSharedPointer>
#include <QStringList>
#include <QVector>

#include <memory>

class QCheckBox;

namespace Ui {
class T_ProfileCurvesDialog;
}

namespace Korvel::GUI {

// Which curves of the load profile plot are shown: one check box per curve,
// read back after Ok.
class T_ProfileCurvesDialog : public QDialog {
    Q_OBJECT

public:
    // Names without a flag start unchecked.
    T_ProfileCurvesDialog(QWidget* parent, const QStringList& names, const QVector<bool>& visible);
    ~T_ProfileCurvesDialog() override;

    // One flag per name, in the order the names were given.
    QVector<bool> get_curves_visible_state() const;

private:
    std::unique_ptr<Ui::T_ProfileCurvesDialog> ui;
    QList<QSharedPointer<QCheckBox>> check_boxes;
};

} // namespace Korvel::GUI

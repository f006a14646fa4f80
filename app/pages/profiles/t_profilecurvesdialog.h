#pragma once

#include "common/t_standinrecord.h"

#include <QDialog>
#include <QStringList>
#include <QVector>

class QCheckBox;

namespace Korvel::GUI {

// Which curves of the load profile plot are shown: one check box per curve. A stand-in with plain boxes and
// the record of what it is given, until its subsystem replaces it.
class T_ProfileCurvesDialog : public QDialog {
    Q_OBJECT

public:
    // Flags missing for the last names show those curves unchecked.
    T_ProfileCurvesDialog(QWidget* parent, const QStringList& names, const QVector<bool>& shown);

    // One flag per curve, in the order the names were given.
    QVector<bool> get_curves_visible_state() const;

    T_StandInRecord record;

private:
    QVector<QCheckBox*> boxes; // owned as Qt children
};

} // namespace Korvel::GUI

#include "pages/profiles/t_profilecurvesdialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace Korvel::GUI {

T_ProfileCurvesDialog::T_ProfileCurvesDialog(QWidget* parent, const QStringList& names, const QVector<bool>& shown)
    : QDialog(parent)
{
    QStringList flags;
    for (const bool flag : shown)
        flags << QString::number(flag ? 1 : 0);
    record.call("T_ProfileCurvesDialog", {names.join(QLatin1Char(',')), flags.join(QLatin1Char(','))});
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    for (int i = 0; i < names.size(); ++i) {
        auto* box = new QCheckBox(names.at(i), this);
        box->setChecked(i < shown.size() && shown.at(i));
        layout->addWidget(box);
        boxes.append(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QVector<bool> T_ProfileCurvesDialog::get_curves_visible_state() const
{
    QVector<bool> state;
    for (const QCheckBox* box : boxes)
        state.append(box->isChecked());
    return state;
}

} // namespace Korvel::GUI

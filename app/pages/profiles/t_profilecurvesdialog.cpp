#include "pages/profiles/t_profilecurvesdialog.h"

#include "ui_t_profilecurvesdialog.h"

#include <QCheckBox>
#include <QStyle>

namespace Korvel::GUI {

namespace {
const QString profiles_curves_dialog_title = QStringLiteral("Настройка отображения кривых");
}

T_ProfileCurvesDialog::T_ProfileCurvesDialog(QWidget* parent, const QStringList& names, const QVector<bool>& visible)
    : QDialog(parent), ui(std::make_unique<Ui::T_ProfileCurvesDialog>())
{
    ui->setupUi(this);
    setModal(true);
    setWindowTitle(profiles_curves_dialog_title);
    for (int i = 0; i < names.size(); ++i) {
        // Released by the list before the dialog deletes its children, so each box
        // goes once.
        QSharedPointer<QCheckBox> box(new QCheckBox(names.at(i), this));
        box->setChecked(i < visible.size() && visible.at(i));
        ui->verticalLayout_2->addWidget(box.data());
        check_boxes.append(box);
    }
    // Grows to show the whole list, with room for a vertical bar so that it never
    // hides the texts.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    resize((sizeHint() + QSize(bar, bar)).expandedTo(minimumSize()));
}

T_ProfileCurvesDialog::~T_ProfileCurvesDialog() = default;

QVector<bool> T_ProfileCurvesDialog::get_curves_visible_state() const
{
    QVector<bool> state;
    state.reserve(check_boxes.size());
    for (const QSharedPointer<QCheckBox>& box : check_boxes)
        state.append(box->isChecked());
    return state;
}

} // namespace Korvel::GUI

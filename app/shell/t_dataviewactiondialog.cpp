/*
 * Lets the user pick how values are shown: a combo box is filled with the view names, starts on
 * the stored view, and the chosen entry's index is read back as the view value.
 */
#include "shell/t_dataviewactiondialog.h"

#include "ui_t_dataviewactiondialog.h"

#include <QDebug>

namespace Korvel::GUI {

T_DataViewActionDialog::T_DataViewActionDialog(QWidget* parent, const T_DataViewCustomStruct& current,
                                               const QString& title)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_DataViewActionDialog>())
{
    qDebug() << "Конструирую диалогове окно настройки отображения данных приложения.";
    form->setupUi(this);
    setWindowTitle(title);
    // Entries are added before the index is set, so the range check below compares against the
    // real entry count; the entry order is taken to be the order of the view values.
    form->val_view_combo_box->addItems(T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_list());
    // A stored value that names no entry selects none.
    const uint32_t view = current.val_view.e_val_view;
    // Example: with five entries, a stored view of 2 selects the third entry, while a stored view
    // of 7 gives -1 and the box shows no entry.
    form->val_view_combo_box->setCurrentIndex(view < static_cast<uint32_t>(form->val_view_combo_box->count())
                                                  ? static_cast<int>(view)
                                                  : -1);
}

T_DataViewActionDialog::~T_DataViewActionDialog() = default;

T_DataViewCustomStruct T_DataViewActionDialog::get_data_view() const
{
    T_DataViewCustomStruct result;
    const int index = form->val_view_combo_box->currentIndex();
    // Nothing chosen keeps the kilo view, the program's own starting value.
    result.val_view.e_val_view = index < 0 ? T_DataViewCustomStructAction::C_ValView_Kilo
                                           : static_cast<T_DataViewCustomStructAction::E_ValView>(index);
    return result;
}

} // namespace Korvel::GUI

/*
 * Builds one list per choice of profiles and shows the lists as the pages of a tab widget whose
 * tab bar is hidden. The radio buttons pick the page, and Ok is enabled only when the picked
 * choice covers a profile with a known composition. get_profiles then returns the log names under
 * the checked choice, leaving out profiles without rows unless the box for them is checked. The
 * states are copied once in the constructor and never change, so the lists are filled a single
 * time.
 */
#include "pages/profiles/t_exceldialog.h"

#include "ui_t_exceldialog.h"

#include <QPushButton>
#include <QTabBar>

#include <algorithm>

namespace Korvel::GUI {

namespace {
const QString excel_dialog_title = QStringLiteral("Настройки");
const QString excel_dialog_no_upd = QStringLiteral("[Нет данных]");
const QString excel_dialog_is_empty = QStringLiteral("[Нет загруженых строк]");

// The item of a profile in every list: its caption, its logical name and what the store lacks of it.
QString item_text(const T_ExcelDialog::T_GUIProfState& state)
{
    // A missing composition wins over emptiness: a profile that is not updated gets the no-data
    // note even when it is also marked empty, and an updated profile with rows gets no note.
    const QString note = !state.is_updated ? excel_dialog_no_upd : state.is_empty ? excel_dialog_is_empty : QString();
    return state.name + QStringLiteral(" (") + state.log_name + QStringLiteral(") ") + note;
}
} // namespace

T_ExcelDialog::T_ExcelDialog(QWidget* parent, const QVector<T_GUIProfState>& states)
    : QDialog(parent), ui(std::make_unique<Ui::T_ExcelDialog>()), states(states)
{
    ui->setupUi(this);
    // The array is indexed by E_Choice, so its order must match the enum values 0 to 3 and the
    // order of the tab pages.
    QListWidget* const lists[] = {ui->curent_profile_list, ui->all_profiles_list, ui->all_updated_profiles_list,
                                  ui->checked_profiles_list};
    // A profile goes into every list whose choice it meets: a current, updated profile appears on
    // the Current, All and Updated pages.
    for (const E_Choice choice : {C_Choice_Current, C_Choice_All, C_Choice_Updated, C_Choice_Checked})
        for (const T_GUIProfState& state : this->states)
            if (in_choice(state, choice))
                lists[choice]->addItem(item_text(state));
    setWindowTitle(excel_dialog_title);

    // Both toggled and clicked are connected. The toggled connection must exist before setChecked
    // below, because that call fires toggled and so sets the first page and the Ok state.
    connect(ui->current_profile, &QRadioButton::toggled, this,
            QOverload<bool>::of(&T_ExcelDialog::current_profile_clicked));
    connect(ui->current_profile, &QRadioButton::clicked, this,
            QOverload<>::of(&T_ExcelDialog::current_profile_clicked));
    connect(ui->all_profiles, &QRadioButton::clicked, this, &T_ExcelDialog::all_profiles_clicked);
    connect(ui->all_updated_profiles, &QRadioButton::clicked, this, &T_ExcelDialog::all_updated_profiles_clicked);
    connect(ui->checked_profiles, &QRadioButton::clicked, this, &T_ExcelDialog::checked_profiles_clicked);

    // This call goes through the toggled connection to show_choice(C_Choice_Current); the dialog
    // has no other initial setup of the page or the Ok button.
    ui->current_profile->setChecked(true);
    // The tab widget serves as a stack of the four lists, switched by the choices.
    ui->excel_tab_widget->tabBar()->hide();
}

T_ExcelDialog::~T_ExcelDialog() = default;

bool T_ExcelDialog::in_choice(const T_GUIProfState& state, E_Choice choice)
{
    switch (choice) {
    case C_Choice_Current:
        return state.is_current;
    case C_Choice_All:
        return true;
    case C_Choice_Updated:
        return state.is_updated;
    case C_Choice_Checked:
        return state.is_checked;
    }
    // This is reached only for a value outside the four choices, which then matches no profile.
    return false;
}

// Ok only when the choice covers a profile whose composition is known.
void T_ExcelDialog::show_choice(E_Choice choice)
{
    // The page index is the choice itself, because the pages are numbered as the enum.
    ui->excel_tab_widget->setCurrentIndex(choice);
    const bool any = std::any_of(states.cbegin(), states.cend(), [choice](const T_GUIProfState& state) {
        // Under All, a single updated profile is enough; under Current, Ok stays disabled when the
        // current profile has no composition.
        return in_choice(state, choice) && state.is_updated;
    });
    ui->buttonBox->button(QDialogButtonBox::Ok)->setEnabled(any);
}

void T_ExcelDialog::current_profile_clicked()
{
    show_choice(C_Choice_Current);
}

void T_ExcelDialog::current_profile_clicked(bool checked)
{
    if (checked)
        show_choice(C_Choice_Current);
}

void T_ExcelDialog::all_profiles_clicked()
{
    show_choice(C_Choice_All);
}

void T_ExcelDialog::all_updated_profiles_clicked()
{
    show_choice(C_Choice_Updated);
}

void T_ExcelDialog::checked_profiles_clicked()
{
    show_choice(C_Choice_Checked);
}

QVector<QString> T_ExcelDialog::get_profiles() const
{
    const std::pair<const QRadioButton*, E_Choice> buttons[] = {{ui->current_profile, C_Choice_Current},
                                                                {ui->all_profiles, C_Choice_All},
                                                                {ui->all_updated_profiles, C_Choice_Updated},
                                                                {ui->checked_profiles, C_Choice_Checked}};
    QVector<QString> names;
    // Names come from every checked button's choice, in the order of the states.
    for (const auto& [button, choice] : buttons) {
        if (!button->isChecked())
            continue;
        // is_updated is not tested here, so a profile without composition in the choice is named
        // too; is_empty only filters when the box for profiles without rows is unchecked.
        for (const T_GUIProfState& state : states)
            if (in_choice(state, choice) && (!state.is_empty || ui->with_empty_check_box->isChecked()))
                names << state.log_name;
    }
    return names;
}

} // namespace Korvel::GUI

/*
 * Shows a dialog with two radio buttons that choose between the platform's style and a custom
 * style. Each style has its own page in a tab widget whose tab bar is hidden, so the buttons alone
 * switch pages. The custom page holds the dark and light theme buttons. The constructor preselects
 * the buttons from the current design, and each style click turns to the matching page. get_design
 * later reads the checked buttons back into a design value.
 */
#include "shell/t_designmenudialog.h"

#include "ui_t_designmenudialog.h"

#include <QTabBar>

namespace Korvel::GUI {

namespace {
constexpr int system_style_page = 0;
constexpr int custom_style_page = 1;

// click() emits clicked, so the connected slot turns to the page of this button; setChecked then
// leaves the button checked either way.
void preselect(QRadioButton* button)
{
    button->click();
    button->setChecked(true);
}
} // namespace

T_DesignMenuDialog::T_DesignMenuDialog(QWidget* parent, const T_DesignCustomStruct& current)
    : QDialog(parent)
    , form(std::make_unique<Ui::T_DesignMenuDialog>())
{
    form->setupUi(this);
    setWindowTitle(title);
    // These connections are made before the preselection below, so the preselecting click already
    // shows the right page.
    connect(form->system_styles_button, &QRadioButton::clicked, this, &T_DesignMenuDialog::style_button_clicked);
    connect(form->custom_style_button, &QRadioButton::clicked, this, &T_DesignMenuDialog::style_button_clicked);
    // Only the style buttons switch the pages.
    form->custom_style_tab_widget->tabBar()->hide();

    using Action = T_DesignCustomStructAction;
    // A family that matches neither value leaves every button unchecked and the page as the form
    // set it.
    if (current.family == Action::C_DesignFamily_System) {
        preselect(form->system_styles_button);
    } else if (current.family == Action::C_DesignFamily_Custom) {
        preselect(form->custom_style_button);
        if (current.theme == Action::C_DesignTheme_Dark)
            preselect(form->dark_theme_button);
        else if (current.theme == Action::C_DesignTheme_Light)
            preselect(form->light_theme_button);
    }
}

T_DesignMenuDialog::~T_DesignMenuDialog() = default;

void T_DesignMenuDialog::style_button_clicked()
{
    if (form->system_styles_button->isChecked())
        form->custom_style_tab_widget->setCurrentIndex(system_style_page);
    else if (form->custom_style_button->isChecked())
        form->custom_style_tab_widget->setCurrentIndex(custom_style_page);
}

T_DesignCustomStruct T_DesignMenuDialog::get_design() const
{
    using Action = T_DesignCustomStructAction;
    T_DesignCustomStruct design; // the platform's style
    // Only a checked custom button with the system button unchecked gives the custom family; in
    // any other case the default-constructed design is returned unchanged.
    if (form->custom_style_button->isChecked() && !form->system_styles_button->isChecked()) {
        design.family = Action::C_DesignFamily_Custom;
        if (form->dark_theme_button->isChecked())
            design.theme = Action::C_DesignTheme_Dark;
        else if (form->light_theme_button->isChecked())
            design.theme = Action::C_DesignTheme_Light;
        else
            design.theme = Action::C_DesignTheme_None;
    }
    return design;
}

} // namespace Korvel::GUI

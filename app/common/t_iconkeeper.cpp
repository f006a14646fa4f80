/*
 * Holds the program's shared icons and the colour of mandatory fields as static members, filled
 * according to the chosen design. init(design) dispatches on family and theme: the system family
 * takes standard icons of the Qt style, while the custom dark and light themes load pictures from
 * the styles folder through init_theme_icons; each branch also sets its colour. The init without
 * arguments sets only the window and edit button icons, which no design branch touches, so a full
 * set needs both calls. reset clears every icon and the colour and restores the logo path.
 */
#include "common/t_iconkeeper.h"

#include "common/gui_constants.h"

#include <QApplication>
#include <QStyle>

namespace Korvel::GUI {

namespace {
const QString logo_resource = styles_folder + QStringLiteral("Logo_ZR.png");
// The pale colour of the system and light designs; the dark design takes an orange instead.
const QColor light_mandatory_color{QRgb(0xFFF5BD)};

QIcon picture(const char* name)
{
    // Paths are relative to styles_folder; nothing checks that the file exists.
    return QIcon(styles_folder + QLatin1String(name));
}

// The icon pictures of one theme, in the order the keeper sets them; back and forward have none.
struct S_ThemeIcons {
    const char* one_cnct;
    const char* group_cnct;
    const char* rm_cnct;
    const char* tree_ch;
    const char* unit;
    const char* unit_mode;
    const char* script_unit;
    const char* script_group;
};

// In each theme tree_ch and unit_mode share one folder picture, and script_unit is the same file
// in both themes.
const S_ThemeIcons dark_icons{"Add-Connection-ZR-grey-48.png", "Add-Group-ZR-grey-48.png",
                              "Remove-ZR-grey-48.png",         "Folder-white-48.png",
                              "Circle-white-48.png",           "Folder-white-48.png",
                              "Circle-ZR-orange-48.png",       "Update-arrow-white-48.png"};
const S_ThemeIcons light_icons{"Add-Connection-ZR-dark-grey-48.png", "Add-Group-ZR-dark-grey-48.png",
                               "Remove-ZR-dark-grey-48.png",         "Folder-ZR-dark-grey-48.png",
                               "Circle-ZR-dark-grey-48.png",         "Folder-ZR-dark-grey-48.png",
                               "Circle-ZR-orange-48.png",            "Update-arrow-ZR-dark-grey-48.png"};

void init_theme_icons(const S_ThemeIcons& set)
{
    // Returns without changing anything when there is no style, as before a QApplication exists,
    // just as init_system_icon does.
    if (!QApplication::style())
        return;
    T_IconKeeper::logo_path = logo_resource;
    T_IconKeeper::one_cnct_icon = picture(set.one_cnct);
    T_IconKeeper::group_cnct_icon = picture(set.group_cnct);
    T_IconKeeper::rm_cnct_icon = picture(set.rm_cnct);
    T_IconKeeper::tree_ch_icon = picture(set.tree_ch);
    // Each meter and cm pair receives the same picture, as in init_system_icon.
    T_IconKeeper::mtr_unit_pm_icon = picture(set.unit);
    T_IconKeeper::cm_unit_pm_icon = picture(set.unit);
    T_IconKeeper::mtr_unit_mode_pm_icon = picture(set.unit_mode);
    T_IconKeeper::srpt_mtr_unit_pm_icon = picture(set.script_unit);
    T_IconKeeper::srpt_cm_unit_pm_icon = picture(set.script_unit);
    T_IconKeeper::srpt_mtr_unit_group_pm_icon = picture(set.script_group);
    T_IconKeeper::srpt_cm_unit_group_pm_icon = picture(set.script_group);
}
} // namespace

// Starts at the logo and is set back to it by reset and by every branch that sets icons.
QString T_IconKeeper::logo_path = logo_resource;
QIcon T_IconKeeper::edit_icon;
QIcon T_IconKeeper::add_icon;
QIcon T_IconKeeper::rm_icon;
QIcon T_IconKeeper::min_icon;
QIcon T_IconKeeper::close_icon;
QIcon T_IconKeeper::one_cnct_icon;
QIcon T_IconKeeper::group_cnct_icon;
QIcon T_IconKeeper::back_icon;
QIcon T_IconKeeper::forward_icon;
QIcon T_IconKeeper::rm_cnct_icon;
QIcon T_IconKeeper::tree_ch_icon;
QIcon T_IconKeeper::mtr_unit_pm_icon;
QIcon T_IconKeeper::cm_unit_pm_icon;
QIcon T_IconKeeper::mtr_unit_mode_pm_icon;
QIcon T_IconKeeper::srpt_mtr_unit_pm_icon;
QIcon T_IconKeeper::srpt_cm_unit_pm_icon;
QIcon T_IconKeeper::srpt_mtr_unit_group_pm_icon;
QIcon T_IconKeeper::srpt_cm_unit_group_pm_icon;
// Invalid until a design's colour is set; reset returns it to that invalid state.
QColor T_IconKeeper::mandatory_color;

void T_IconKeeper::init()
{
    // These buttons look the same in every design, and no design branch sets them.
    close_icon = picture("Close-ZR-dark-grey-48.png");
    min_icon = picture("Minimized-ZR-dark-grey-48.png");
    rm_icon = picture("Remove-ZR-dark-grey-48.png");
    add_icon = picture("Plus-ZR-dark-grey-48.png");
    edit_icon = picture("Edit-ZR-dark-grey-48.png");
}

void T_IconKeeper::init(const T_DesignCustomStruct& design)
{
    using Action = T_DesignCustomStructAction;
    // An unknown family, or the custom family with another theme, changes nothing, so the previous
    // icons and colour stay.
    if (design.family == Action::C_DesignFamily_System) {
        init_system_icon();
        init_system_color();
    } else if (design.family == Action::C_DesignFamily_Custom && design.theme == Action::C_DesignTheme_Dark) {
        init_dark_theme_icon();
        init_dark_theme_color();
    } else if (design.family == Action::C_DesignFamily_Custom && design.theme == Action::C_DesignTheme_Light) {
        init_light_theme_icon();
        init_light_theme_color();
    }
}

void T_IconKeeper::init_system_icon()
{
    QStyle* style = QApplication::style();
    if (!style)
        return;
    logo_path = logo_resource;
    one_cnct_icon = style->standardIcon(QStyle::SP_ComputerIcon);
    group_cnct_icon = style->standardIcon(QStyle::SP_DriveNetIcon);
    // Back and forward are set only here; the custom themes leave them as they were, empty after
    // reset.
    back_icon = style->standardIcon(QStyle::SP_ArrowLeft);
    forward_icon = style->standardIcon(QStyle::SP_ArrowRight);
    rm_cnct_icon = style->standardIcon(QStyle::SP_TrashIcon);
    tree_ch_icon = style->standardIcon(QStyle::SP_DirOpenIcon);
    mtr_unit_pm_icon = style->standardIcon(QStyle::SP_DriveHDIcon);
    cm_unit_pm_icon = style->standardIcon(QStyle::SP_DriveHDIcon);
    mtr_unit_mode_pm_icon = style->standardIcon(QStyle::SP_FileIcon);
    srpt_mtr_unit_pm_icon = style->standardIcon(QStyle::SP_DriveNetIcon);
    srpt_cm_unit_pm_icon = style->standardIcon(QStyle::SP_DriveNetIcon);
    srpt_mtr_unit_group_pm_icon = style->standardIcon(QStyle::SP_BrowserReload);
    srpt_cm_unit_group_pm_icon = style->standardIcon(QStyle::SP_BrowserReload);
}

void T_IconKeeper::init_dark_theme_icon()
{
    init_theme_icons(dark_icons);
}

void T_IconKeeper::init_light_theme_icon()
{
    init_theme_icons(light_icons);
}

void T_IconKeeper::init_custom_icon() {}

void T_IconKeeper::init_system_color()
{
    mandatory_color = light_mandatory_color;
}

void T_IconKeeper::init_dark_theme_color()
{
    mandatory_color = korvel_shadow_orange_color;
}

void T_IconKeeper::init_light_theme_color()
{
    mandatory_color = light_mandatory_color;
}

void T_IconKeeper::init_custom_color() {}

void T_IconKeeper::reset()
{
    logo_path = logo_resource;
    // Every static icon is cleared, back and forward included, so nothing from one design carries
    // over into the next init.
    for (QIcon* icon : {&edit_icon, &add_icon, &rm_icon, &min_icon, &close_icon, &one_cnct_icon, &group_cnct_icon,
                        &back_icon, &forward_icon, &rm_cnct_icon, &tree_ch_icon, &mtr_unit_pm_icon, &cm_unit_pm_icon,
                        &mtr_unit_mode_pm_icon, &srpt_mtr_unit_pm_icon, &srpt_cm_unit_pm_icon,
                        &srpt_mtr_unit_group_pm_icon, &srpt_cm_unit_group_pm_icon})
        *icon = QIcon();
    mandatory_color = QColor();
}

} // namespace Korvel::GUI

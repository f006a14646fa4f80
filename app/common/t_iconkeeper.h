#pragma once

#include "common/t_actions.h"

#include <QColor>
#include <QIcon>
#include <QString>

namespace Korvel::GUI {

// The program's shared icons, the logo path and the colour of mandatory entries. Static only: any page
// takes them without a keeper object. The design-dependent icons follow the menu "Вид".
class T_IconKeeper {
public:
    T_IconKeeper() = delete;

    // The design-independent icons (close, minimise, remove, add, edit); once at start.
    static void init();
    // The toolbar and tree icons and the mandatory colour of the design; a design that names no icon set
    // (the maker's style without a theme, an unknown family) changes nothing.
    static void init(const T_DesignCustomStruct& design);

    static void init_system_icon();
    static void init_dark_theme_icon();
    static void init_light_theme_icon();
    static void init_custom_icon();
    static void init_system_color();
    static void init_dark_theme_color();
    static void init_light_theme_color();
    static void init_custom_color();

    // Back to the state before any init: null icons, an invalid colour. For tests.
    static void reset();

    static QString logo_path;

    static QIcon edit_icon;
    static QIcon add_icon;
    static QIcon rm_icon;
    static QIcon min_icon;
    static QIcon close_icon;

    static QIcon one_cnct_icon;
    static QIcon group_cnct_icon;
    static QIcon back_icon;
    static QIcon forward_icon;
    static QIcon rm_cnct_icon;
    static QIcon tree_ch_icon;
    static QIcon mtr_unit_pm_icon;
    static QIcon cm_unit_pm_icon;
    static QIcon mtr_unit_mode_pm_icon;
    static QIcon srpt_mtr_unit_pm_icon;
    static QIcon srpt_cm_unit_pm_icon;
    static QIcon srpt_mtr_unit_group_pm_icon;
    static QIcon srpt_cm_unit_group_pm_icon;

    static QColor mandatory_color;
};

} // namespace Korvel::GUI

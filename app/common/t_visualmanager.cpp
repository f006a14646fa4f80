/*
 * Builds the application style sheet from text files in the styles folder and sets it on the
 * application, once at construction and again whenever the visual menu reports a new design.
 * assemble joins the parts in a fixed order and substitutes the @-variables last, so a variable
 * may be used in any part. redraw does nothing while the menu or the application is missing, and
 * after setting the sheet tells the window that its menu changed.
 */
#include "common/t_visualmanager.h"

#include "common/gui_constants.h"
#include "common/t_filemanager.h"
#include "shell/t_mainwindow.h"
#include "shell/t_visualmenu.h"

#include <QApplication>
#include <QFile>
#include <QTextStream>

namespace Korvel::GUI {

namespace {
// The resources are ASCII outside their comments, so the code page touches only the comments.
QString read_resource(const QString& name)
{
    // A missing or unreadable resource gives an empty string, so the sheet is built from whatever
    // parts could be read.
    QFile file(styles_folder + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QTextStream stream(&file);
    T_FileManager::set_codec(stream);
    return stream.readAll();
}
} // namespace

T_VisualManager::T_VisualManager(QApplication* application, T_MainWindow* window)
    : QObject(window)
    , application(application)
    , visual_menu(window ? window->get_visual_menu() : nullptr)
    , window(window)
{
    // Applied at once, so the current design shows before any change is made in the menu.
    redraw();
    if (visual_menu)
        connect(visual_menu, &T_VisualMenu::design_updated, this, &T_VisualManager::redraw);
}

QString T_VisualManager::assemble(const T_DesignCustomStruct& design)
{
    using Action = T_DesignCustomStructAction;
    QString sheet;
    fill_init_style(sheet);
    // Any other family gets only the init and start sheets; a custom theme that is neither dark
    // nor light still gets the custom sheet, with no theme sheet.
    if (design.family == Action::C_DesignFamily_Custom) {
        if (design.theme == Action::C_DesignTheme_Dark)
            fill_dark_theme(sheet);
        else if (design.theme == Action::C_DesignTheme_Light)
            fill_light_theme(sheet);
        fill_custom_style(sheet);
    }
    fill_start_style(sheet);
    // Substitution comes after every part has been appended, so variables in any part are
    // replaced.
    apply_vars(sheet);
    return sheet;
}

void T_VisualManager::fill_init_style(QString& sheet)
{
    sheet += read_resource(QStringLiteral("init_styles.qss"));
}

void T_VisualManager::fill_dark_theme(QString& sheet)
{
    sheet += read_resource(QStringLiteral("dark.qss"));
}

void T_VisualManager::fill_light_theme(QString& sheet)
{
    sheet += read_resource(QStringLiteral("light.qss"));
}

void T_VisualManager::fill_custom_style(QString& sheet)
{
    sheet += read_resource(QStringLiteral("custom_styles.qss"));
}

void T_VisualManager::fill_start_style(QString& sheet)
{
    sheet += read_resource(QStringLiteral("start_styles.qss"));
}

void T_VisualManager::apply_vars(QString& sheet)
{
    apply_vars(sheet, read_resource(QStringLiteral("variables.txt")));
}

// A definition is a line that starts with "@" and splits at "=" into exactly two parts: the name, and the
// value without its ";". Everything else (comments, blank lines, malformed lines) is skipped.
void T_VisualManager::apply_vars(QString& sheet, const QString& variables)
{
    const QStringList lines = variables.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        if (!line.startsWith(QLatin1Char('@')))
            continue;
        // A line holding a second '=' splits into three parts and is skipped.
        const QStringList parts = line.split(QLatin1Char('='));
        if (parts.size() != 2)
            continue;
        const QString name = parts.at(0).trimmed();
        const QString value = parts.at(1).trimmed().remove(QLatin1Char(';'));
        // Replaces as plain text, in file order: for example, with "@a" defined before "@ab", the
        // text "@ab" in the sheet has its "@a" replaced first.
        sheet.replace(name, value, Qt::CaseSensitive);
    }
}

void T_VisualManager::redraw()
{
    if (!visual_menu || !application)
        return;
    application->setStyleSheet(assemble(visual_menu->get_design()));
    if (window)
        window->v_menu_updated();
}

} // namespace Korvel::GUI

#include "t_mainwindow.h"

#include "gui_constants.h"
#include "t_basewidget.h"
#include "t_helphandler.h"
#include "t_iconkeeper.h"
#include "t_settingsmenu.h"
#include "t_visualmenu.h"
#include "ui_t_mainwindow.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace Korvel::GUI {

namespace {
// Title part before the version; members named version and title hide it, hence GUI::version below.
const QString version = QStringLiteral("Ver: ");
const QString cnct_with = QStringLiteral(" (соединение  с ");
} // namespace

T_MainWindow::T_MainWindow(QString title, QString version, QWidget* parent)
    : QMainWindow(parent)
    , version(std::move(version))
    , title(std::move(title))
    , form(std::make_unique<Ui::T_MainWindow>())
{
    // The help is installed beside the program, not in the per-user work folder.
    const QDir program_dir(QCoreApplication::applicationDirPath());
    help_handler = new T_HelpHandler(this, program_dir.filePath(help_name + QLatin1Char('/') + help_file_name));

    form->setupUi(this);
    set_title(QString());

    // Its result is ignored: without the folder the settings are simply not written.
    QDir().mkpath(QDir::current().filePath(config_name));

    // "Вид" stands before "Настройки" in the menu bar.
    visual_menu = std::make_unique<T_VisualMenu>(this, form->menubar);
    settings_menu = std::make_unique<T_SettingsMenu>(form->menubar);
    T_BaseWidget::init(settings_menu->data_view());
    connect(settings_menu.get(), &T_SettingsMenu::update, this, &T_MainWindow::sett_menu_updated);
    // Connected before the style manager exists, so the icons are new before the sheet is rebuilt.
    connect(visual_menu.get(), &T_VisualMenu::design_updated, this, &T_MainWindow::set_styles);

    setBaseSize(800, 600);
    set_styles();
}

T_MainWindow::~T_MainWindow()
{
    settings_menu.reset();
    visual_menu.reset();
    qDebug() << "in MW dtror";
}

void T_MainWindow::set_title(const QString& connection)
{
    QString text = title + QLatin1Char(' ') + GUI::version + version;
    if (!connection.isEmpty())
        text += cnct_with + connection + QLatin1Char(')');
    setWindowTitle(text);
}

void T_MainWindow::v_menu_updated()
{
    emit upd_visual();
}

void T_MainWindow::sett_menu_updated(E_SettMenuActionType type)
{
    T_BaseWidget::init(settings_menu->data_view());
    emit upd_settings(type);
}

void T_MainWindow::set_styles()
{
    T_IconKeeper::init(visual_menu->get_design());
}

} // namespace Korvel::GUI

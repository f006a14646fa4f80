/*
 * Checks the styling chain from end to end. It covers the style sheet and variable resources, how
 * T_VisualManager::assemble joins sheets for a design, and how apply_vars fills in the @
 * variables. It also checks how the design dialog and the view menu pick, save and report a
 * design, and how a stored design paints a real main window. A design is a family and a theme:
 * family 0 is the platform style and family 1 the program's own sheets, with theme 0 dark, 1 light
 * and 2 none. The window tests store the design first, then grab the window and compare pixels
 * with variable values.
 */
#include "gui_fixtures.h"
#include "shell/t_designmenudialog.h"
#include "shell/t_commonframe.h"
#include "common/t_iconkeeper.h"
#include "shell/t_mainwindow.h"
#include "common/t_visualmanager.h"
#include "shell/t_visualmenu.h"
#include "test_paths.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using Korvel::GUI::T_DesignCustomStruct;
using Korvel::GUI::T_DesignMenuDialog;
using Korvel::GUI::T_IconKeeper;
using Korvel::GUI::T_MainWindow;
using Korvel::GUI::T_VisualManager;
using Korvel::GUI::T_VisualMenu;

namespace {

// Resource prefix shared by every sheet; picture URLs inside the sheets must start with it too.
const QString styles = ":/styles_resources/styles/";
// The position in this list matters. AssemblyCase::parts and the marker list in the assembly test
// both index by it.
const QStringList sheet_names{"init_styles.qss", "dark.qss", "light.qss", "custom_styles.qss", "start_styles.qss"};

// Returns an empty array when the resource cannot be opened. The callers treat that as a failure,
// not as an empty file.
QByteArray resource(const QString& name)
{
    QFile file(styles + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

T_DesignCustomStruct design(uint32_t family, uint32_t theme)
{
    T_DesignCustomStruct result;
    result.family = family;
    result.theme = theme;
    return result;
}

// QSettings writes the group when it is destroyed at the end of this function, so the values are
// on disk before a window or menu reads them.
void store_design(const QString& config, uint32_t family, uint32_t theme)
{
    QSettings settings(config, QSettings::IniFormat);
    settings.beginGroup("Внешний вид");
    settings.setValue("family", family);
    settings.setValue("theme", theme);
}

// ---- the resources ----

TEST(StyleResources, TextIsCrLfWithNonAsciiOnlyInComments)
{
    for (const QString& name : sheet_names + QStringList{"variables.txt"}) {
        const QByteArray text = resource(name);
        ASSERT_FALSE(text.isEmpty()) << name.toStdString();
        // Every LF must be part of a CRLF pair; a lone LF makes the two counts differ.
        EXPECT_EQ(text.count('\n'), text.count("\r\n")) << name.toStdString();
        // Decoding and then encoding again must give back the exact bytes, which fails on any
        // invalid UTF-8 sequence.
        EXPECT_TRUE(QString::fromUtf8(text).toUtf8() == text) << name.toStdString() << " is UTF-8";
        const QString without = QString::fromUtf8(text).remove(
            QRegularExpression("/\\*.*?\\*/", QRegularExpression::DotMatchesEverythingOption));
        for (const QChar c : without)
            ASSERT_LT(c.unicode(), 128) << name.toStdString() << ": " << QString(c).toStdString();
    }
}

TEST(StyleResources, VariablesAreTheThirtyOneInOrder)
{
    const QStringList expected{
        "@Korvel_orange_color=#F9981C", "@Korvel_rich_orange_color=#F18C09", "@Korvel_pure_orange_color=#F7BA6C",
        "@Korvel_light_orange_color=#F9CF99", "@Korvel_very_light_orange_color=#FBE4C6",
        "@Korvel_ultra_light_orange_color=#FDF4E7", "@Korvel_shadow_orange_color=#D37B0B",
        "@Korvel_grey_color=#BEBCBB", "@Korvel_light_grey_color=#E0DFDE", "@Korvel_pale_grey_color=#878180",
        "@Korvel_middle_grey_color=#6C6867", "@Korvel_dark_grey_color=#363332", "@palette_brown_color=#50483E",
        "@palette_light_brown_color=#7A664B", "@palette_dark_brown_color=#33302C",
        "@palette_orange_brown_color=#A57D49", "@palette_ultra_light_grey_color=#DEE1E3",
        "@palette_very_light_grey_color=#BDBFC1", "@palette_light_grey_color=#9C9D9F",
        "@palette_grey_color=#616263", "@palette_dark_grey_color=#595A5B", "@palette_very_dark_grey_color=#383839",
        "@palette_ultra_dark_grey_color=#2E2F30", "@standard_border_radius=6px",
        "@light_palette_ultra_light_grey=#E5E8E9", "@light_palette_very_light_grey_color=#D2D7D8",
        "@light_palette_light_grey_color=#BBC4C6", "@light_palette_grey_color=#8DA9AD",
        "@light_palette_dark_grey_color=#809095", "@light_palette_very_dark_grey_color=#65757A",
        "@light_palette_ultra_dark_grey_color=#4B575D"};
    QStringList found;
    QString ultra_light_line;
    // The split keeps each line's trailing CR; trimming the two parts removes it along with the
    // spaces.
    for (const QString& line : QString::fromUtf8(resource("variables.txt")).split('\n')) {
        if (!line.startsWith('@'))
            continue;
        const QStringList parts = line.split('=');
        ASSERT_EQ(parts.size(), 2) << line.toStdString();
        // Each definition is normalized to name=value with every semicolon dropped, so "@x = 6px;"
        // compares as "@x=6px".
        found.append(parts.at(0).trimmed() + "=" + parts.at(1).trimmed().remove(';'));
        // The space after the name requires the exact name followed by spacing, not just a
        // matching prefix.
        if (line.startsWith("@light_palette_ultra_light_grey "))
            ultra_light_line = line;
    }
    EXPECT_EQ(found, expected);
    // This one definition must end without a semicolon, so apply_vars has to accept both endings,
    // as the @e line in the ApplyVars test also shows.
    EXPECT_FALSE(ultra_light_line.contains(';')) << ultra_light_line.toStdString();
}

TEST(StyleResources, EveryPictureTheSheetsNameLoads)
{
    // Captures everything between url( and the next closing parenthesis. Quotes are kept, so a
    // quoted path would fail the prefix check.
    const QRegularExpression url("url\\(([^)]*)\\)");
    int pictures = 0;
    for (const QString& name : sheet_names) {
        auto it = url.globalMatch(QString::fromUtf8(resource(name)));
        while (it.hasNext()) {
            const QString path = it.next().captured(1);
            EXPECT_TRUE(path.startsWith(styles)) << path.toStdString();
            EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
            ++pictures;
        }
    }
    // More than ten matches guards against the pattern silently matching nothing and the loop
    // passing empty.
    EXPECT_GT(pictures, 10);
    const QImage logo(T_IconKeeper::logo_path);
    EXPECT_FALSE(logo.isNull());
}

// Splits on closing braces so each piece holds one rule, and takes the text before its opening
// brace as the selector. Comments are removed first, so braces inside them cannot split a rule.
QStringList selectors(const QString& sheet)
{
    QStringList result;
    const QString text = QString(sheet).remove(
        QRegularExpression("/\\*.*?\\*/", QRegularExpression::DotMatchesEverythingOption));
    for (const QString& rule : text.split('}', Qt::SkipEmptyParts))
        if (rule.contains('{'))
            result.append(rule.section('{', 0, 0).trimmed());
    return result;
}

TEST(StyleResources, DarkAndLightStyleTheSameSelectors)
{
    const QStringList dark = selectors(QString::fromUtf8(resource("dark.qss")));
    // Both themes must style the same 20 selectors in the same order; only the values may differ.
    EXPECT_EQ(dark.size(), 20);
    EXPECT_EQ(dark, selectors(QString::fromUtf8(resource("light.qss"))));
}

// ---- assembly and substitution ----

struct AssemblyCase {
    const char* name;
    uint32_t family;
    uint32_t theme;
    std::vector<int> parts; // indexes into sheet_names, in order
};

class AssemblyTest : public ::testing::TestWithParam<AssemblyCase> {};

TEST_P(AssemblyTest, PartsInOrderWithEveryVariableReplaced)
{
    const AssemblyCase& c = GetParam();
    // assemble returns the joined text with the variables already replaced, which is why the
    // markers hold literal colours.
    const QString sheet = T_VisualManager::assemble(design(c.family, c.theme));
    // A rule that only its own sheet has, as it reads once the variables are in.
    const QStringList markers{"QTabWidget::pane { border: 1px solid grey; }",
                              "QMainWindow { background-color: #383839; }",
                              "QMainWindow { background-color: #DEE1E3; }",
                              "QMenu::separator { height: 2px; background-color: #363332;",
                              "QGroupBox#profile_settings_group"};
    // last holds the position of the previous wanted marker, so each included sheet must appear
    // after the ones listed before it in sheet_names.
    int last = -1;
    for (int part = 0; part < markers.size(); ++part) {
        const int at = sheet.indexOf(markers.at(part));
        // part indexes both markers and sheet_names, so a marker found in the output means that
        // sheet was included.
        const bool wanted = std::find(c.parts.begin(), c.parts.end(), part) != c.parts.end();
        EXPECT_EQ(at >= 0, wanted) << sheet_names.at(part).toStdString();
        if (wanted) {
            EXPECT_GT(at, last) << sheet_names.at(part).toStdString() << " out of order";
            last = at;
        }
    }
    // Any @ left over means a variable with no definition, or a definition that apply_vars
    // skipped.
    EXPECT_FALSE(sheet.contains('@')) << "a variable is left";
}

// Family 0 takes the init and start sheets whatever the theme. Family 1 always adds the custom
// sheet, plus dark for theme 0 or light for theme 1, and neither for theme 2. An unknown family
// such as 5 falls back to the system set.
INSTANTIATE_TEST_SUITE_P(Designs, AssemblyTest,
                         ::testing::Values(AssemblyCase{"SystemStyle", 0, 2, {0, 4}},
                                           AssemblyCase{"SystemStyleIgnoresTheme", 0, 0, {0, 4}},
                                           AssemblyCase{"Dark", 1, 0, {0, 1, 3, 4}},
                                           AssemblyCase{"Light", 1, 1, {0, 2, 3, 4}},
                                           AssemblyCase{"OwnStyleWithoutTheme", 1, 2, {0, 3, 4}},
                                           AssemblyCase{"UnknownFamilyAsSystem", 5, 0, {0, 4}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ApplyVars, OnlyWellFormedDefinitionLinesAtTheLineStart)
{
    // Traced line by line: @c sits inside a comment, @b has two equals signs, @d starts with a
    // space and @f has no value, so those four stay. @e is trimmed to its colour although it has
    // no semicolon. In @g every semicolon is dropped, leaving xy, even though that line ends in LF
    // only.
    const QString variables = "/* @c = 4; */\r\n"
                              "@a = 1;\r\n"
                              "\r\n"
                              "@b = 2 = 3;\r\n"
                              " @d = 5;\r\n"
                              "@e   =   #E5E8E9\r\n"
                              "@f\r\n"
                              "@g = x;y;\n";
    QString sheet = "@a @b @c @d @e @f @g";
    T_VisualManager::apply_vars(sheet, variables);
    EXPECT_EQ(sheet, "1 @b @c @d #E5E8E9 @f xy");
}

TEST(ApplyVars, RoundWidgetButtonStyleGetsTheOrange)
{
    QString style = "QPushButton:hover {background: @Korvel_orange_color;}";
    // With only the sheet given, the shipped variables are used, so the orange variable becomes
    // the value listed in the resource test.
    T_VisualManager::apply_vars(style);
    EXPECT_EQ(style, "QPushButton:hover {background: #F9981C;}");
}

// ---- the design dialog and the view menu ----

struct DialogCase {
    const char* name;
    T_DesignCustomStruct current;
    int page;
    std::function<void(QDialog*)> act;
    T_DesignCustomStruct result;
};

class DesignDialogTest : public ::testing::TestWithParam<DialogCase> {};

template <class T>
T* find_child(QObject* parent, const char* name)
{
    return parent->findChild<T*>(name);
}

TEST_P(DesignDialogTest, PresetPageAndChoice)
{
    const DialogCase& c = GetParam();
    // The constructor takes the current design and presets the radio buttons and the page from it.
    T_DesignMenuDialog dialog(nullptr, c.current);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Внешний вид");
    EXPECT_EQ(dialog.size(), QSize(400, 255));
    // The tab widget acts only as a page switch, so its bar is hidden. The page is 0 for family 0
    // and 1 otherwise, even for an unknown family, as the last case shows.
    EXPECT_FALSE(find_child<QTabWidget>(&dialog, "custom_style_tab_widget")->tabBar()->isVisible());
    EXPECT_EQ(find_child<QTabWidget>(&dialog, "custom_style_tab_widget")->currentIndex(), c.page);
    if (c.act)
        c.act(&dialog);
    // get_design reads the choice back from the buttons, so it reflects the clicks made by act.
    const T_DesignCustomStruct got = dialog.get_design();
    EXPECT_EQ(got.family, c.result.family);
    EXPECT_EQ(got.theme, c.result.theme);
}

void click_radio(QDialog* dialog, const char* name)
{
    find_child<QRadioButton>(dialog, name)->click();
}

// Each case holds the starting design, the expected page, optional clicks and the design
// get_design must then return.
INSTANTIATE_TEST_SUITE_P(
    Designs, DesignDialogTest,
    ::testing::Values(
        DialogCase{"SystemKept", design(0, 2), 0, nullptr, design(0, 2)},
        DialogCase{"DarkKept", design(1, 0), 1, nullptr, design(1, 0)},
        DialogCase{"LightToSystem", design(1, 1), 1,
                   [](QDialog* d) {
                       EXPECT_TRUE(find_child<QRadioButton>(d, "light_theme_button")->isChecked());
                       // Switching to the platform style moves to page 0 and returns theme 2,
                       // dropping the light theme that was checked before.
                       click_radio(d, "system_styles_button");
                       EXPECT_EQ(find_child<QTabWidget>(d, "custom_style_tab_widget")->currentIndex(), 0);
                   },
                   design(0, 2)},
        DialogCase{"SystemToDark", design(0, 2), 0,
                   [](QDialog* d) {
                       // Choosing the program's own style moves to page 1. Without a later theme
                       // click the result is family 1 with theme 2, as the next case checks.
                       click_radio(d, "custom_style_button");
                       EXPECT_EQ(find_child<QTabWidget>(d, "custom_style_tab_widget")->currentIndex(), 1);
                       click_radio(d, "dark_theme_button");
                   },
                   design(1, 0)},
        DialogCase{"OwnStyleWithoutTheme", design(0, 2), 0, [](QDialog* d) { click_radio(d, "custom_style_button"); },
                   design(1, 2)},
        DialogCase{"UnknownFamilyChecksNothing", design(5, 0), 1,
                   [](QDialog* d) {
                       // An unknown family checks neither family button, and get_design then
                       // reports the platform style with theme 2.
                       EXPECT_FALSE(find_child<QRadioButton>(d, "system_styles_button")->isChecked());
                       EXPECT_FALSE(find_child<QRadioButton>(d, "custom_style_button")->isChecked());
                   },
                   design(0, 2)}),
    [](const auto& info) { return std::string(info.param.name); });

// Each test gets its own menu bar. config is the file inside the fixture's work folder where the
// menu stores and reads the design.
class VisualMenuTest : public gui_test::WorkFolderTest {
protected:
    QString config() const { return work_path("config/config.cfg"); }
    QMenuBar bar;
};

TEST_F(VisualMenuTest, FirstStartIsThePlatformStyleAndAnUnchangedDesignIsNotSaved)
{
    // Building the menu adds one top-level entry to the bar and loads any stored design; with no
    // config file the family is 0.
    T_VisualMenu menu(nullptr, &bar);
    EXPECT_EQ(menu.get_design().family, 0U);
    ASSERT_EQ(bar.actions().size(), 1);
    EXPECT_EQ(bar.actions().at(0)->text(), "Вид");
    EXPECT_EQ(menu.design_action()->text(), "Внешний вид");

    int updates = 0;
    QObject::connect(&menu, &T_VisualMenu::design_updated, [&] { ++updates; });
    // Accepting the dialog without changes must neither emit design_updated nor create the config
    // file.
    gui_test::ModalAnswerer answerer([](QDialog* dialog) { dialog->accept(); });
    menu.design_action()->trigger();
    EXPECT_TRUE(answerer.answered());
    EXPECT_EQ(updates, 0);
    EXPECT_FALSE(QFile::exists(config()));
}

TEST_F(VisualMenuTest, ANewDesignIsSavedBeforeItIsReported)
{
    T_VisualMenu menu(nullptr, &bar);
    int updates = 0;
    // The slot reads the config while the signal is being delivered, which proves the write
    // happens before design_updated is emitted.
    QObject::connect(&menu, &T_VisualMenu::design_updated, [&] {
        QSettings settings(config(), QSettings::IniFormat);
        EXPECT_EQ(settings.value("Внешний вид/family").toInt(), 1);
        EXPECT_EQ(settings.value("Внешний вид/theme").toInt(), 0);
        ++updates;
    });
    gui_test::ModalAnswerer answerer([](QDialog* dialog) {
        click_radio(dialog, "custom_style_button");
        click_radio(dialog, "dark_theme_button");
        dialog->accept();
    });
    menu.design_action()->trigger();
    EXPECT_EQ(updates, 1);

    // A second menu on the same bar reads the saved design back.
    T_VisualMenu reloaded(nullptr, &bar);
    EXPECT_EQ(reloaded.get_design(), design(1, 0));
    // A null bar is accepted as well; the design then stays at the default, platform style with
    // theme 2.
    T_VisualMenu without_bar(nullptr, nullptr);
    EXPECT_EQ(without_bar.get_design(), design(0, 2)) << "without a menu bar nothing is loaded";
}

// ---- applying a design to the running program ----

// A page with the controls the sheets style.
QWidget* sample_page(QWidget* parent)
{
    // Builds a tab page with the kinds of control the sheets style, including disabled, checked,
    // selected and expanded states, so each one shows in the grabs. The pixel tests look up
    // filter_group and read_button by these names. The page is owned by parent.
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    auto* tabs = new QTabWidget(page);
    tabs->setObjectName("meter_rd_tab_widget");
    // Created without a parent; addTab takes it over.
    auto* tab = new QWidget;
    auto* tab_layout = new QHBoxLayout(tab);

    auto* inputs = new QGroupBox(tab);
    inputs->setObjectName("filter_group");
    auto* form = new QVBoxLayout(inputs);
    form->addWidget(new QLabel("Адрес счётчика:", inputs));
    form->addWidget(new QLineEdit("192.168.0.10", inputs));
    auto* combo = new QComboBox(inputs);
    combo->addItems({"Оптический порт", "RS-485", "TCP/IP"});
    form->addWidget(combo);
    auto* date = new QDateTimeEdit(QDateTime(QDate(2024, 3, 5), QTime(7, 5)), inputs);
    date->setCalendarPopup(true);
    form->addWidget(date);
    auto* spin = new QSpinBox(inputs);
    spin->setValue(16);
    form->addWidget(spin);
    auto* check = new QCheckBox("Устанавливать параметры RF автоматически", inputs);
    check->setChecked(true);
    form->addWidget(check);
    auto* radio = new QRadioButton("Публичный клиент", inputs);
    radio->setChecked(true);
    form->addWidget(radio);
    form->addWidget(new QRadioButton("Конфигуратор", inputs));
    auto* disabled = new QLineEdit("только чтение", inputs);
    disabled->setEnabled(false);
    form->addWidget(disabled);
    auto* buttons = new QHBoxLayout;
    auto* read = new QPushButton("Прочитать", inputs);
    read->setObjectName("read_button");
    buttons->addWidget(read);
    auto* write = new QPushButton("Записать", inputs);
    write->setEnabled(false);
    buttons->addWidget(write);
    form->addLayout(buttons);
    auto* bar = new QProgressBar(inputs);
    bar->setValue(60);
    form->addWidget(bar);
    form->addStretch();
    tab_layout->addWidget(inputs);

    auto* views = new QVBoxLayout;
    auto* table = new QTableWidget(4, 3, tab);
    table->setHorizontalHeaderLabels({"Параметр", "Значение", "Ед. изм."});
    table->setAlternatingRowColors(true);
    const char* rows[][3] = {{"Активная мощность", "1.200", "кВт"},
                             {"Реактивная мощность", "0.350", "квар"},
                             {"Напряжение", "230.1", "В"},
                             {"Ток", "5.22", "А"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            table->setItem(r, c, new QTableWidgetItem(QString::fromUtf8(rows[r][c])));
    // A selected row, an expanded branch and a collapsed branch give the selection and branch
    // styles something to paint.
    table->selectRow(1);
    views->addWidget(table);
    auto* tree = new QTreeWidget(tab);
    tree->setHeaderHidden(true);
    auto* root = new QTreeWidgetItem(tree, {"Счётчики"});
    new QTreeWidgetItem(root, {"Чтение"});
    new QTreeWidgetItem(root, {"Конфигурирование"});
    auto* closed = new QTreeWidgetItem(tree, {"Группы"});
    new QTreeWidgetItem(closed, {"Группа 1"});
    root->setExpanded(true);
    views->addWidget(tree);
    tab_layout->addLayout(views);

    tabs->addTab(tab, "Показания");
    tabs->addTab(new QWidget, "Профили");
    tabs->addTab(new QWidget, "События");
    layout->addWidget(tabs);
    return page;
}

class DesignOnWindowTest : public gui_test::WorkFolderTest {
protected:
    // The program's window with the sample page, styled by the design stored before it is built.
    std::unique_ptr<T_MainWindow> styled_window(uint32_t family, uint32_t theme)
    {
        store_design(work_path("config/config.cfg"), family, theme);
        // The tests below read T_IconKeeper's static icons and colours directly, after the manager
        // has applied the design.
        T_IconKeeper::init();
        auto window = std::make_unique<T_MainWindow>("Ovra-Setup3", "1.3.1", nullptr);
        // In place of the top frame, beside the units tree.
        auto* box = window->findChild<QWidget*>("main_frame_box");
        // The common frame is hidden and the sample page is added to the same box, so the grab
        // shows the styled controls in its place.
        window->get_common_frame()->hide();
        box->layout()->addWidget(sample_page(box));
        window->resize(1050, 700);
        window->show();
        // The manager is parented to the application object, so it outlives the window rather than
        // being deleted with it.
        manager = new T_VisualManager(qApp, window.get());
        // Processing pending events lets the style and layout take effect before a test grabs the
        // window.
        QCoreApplication::processEvents();
        return window;
    }

    // The picture is left in the build folder for a person to look at.
    QImage grab(QWidget* window, const QString& name)
    {
        // The grab renders the widget itself into the image. The saved file is only for viewing;
        // the tests use the returned image.
        const QImage image = window->grab().toImage();
        image.save(QDir(TestPath_ShotDir()).filePath(name));
        return image;
    }

    T_VisualManager* manager = nullptr;
};

QColor colour_under(QWidget* window, QWidget* widget, const QImage& image, QPoint at)
{
    // mapTo turns a point in widget coordinates into window coordinates. Those index the image,
    // because the grab covers the whole window.
    return image.pixelColor(widget->mapTo(window, at));
}

TEST_F(DesignOnWindowTest, DarkDesignGrab)
{
    auto window = styled_window(1, 0);
    // In the dark design the mandatory-field colour equals the shadow orange value from the
    // variables file.
    EXPECT_EQ(T_IconKeeper::mandatory_color, QColor(0xD3, 0x7B, 0x0B));
    const QImage image = grab(window.get(), "ovra-design-dark.png");
    auto* read = window->findChild<QPushButton*>("read_button");
    ASSERT_NE(read, nullptr);
    // Eight pixels below the centre avoids the label text; the read button's orange background
    // must show there.
    EXPECT_EQ(colour_under(window.get(), read, image, read->rect().center() + QPoint(0, 8)), QColor("#F9981C"));
    auto* group = window->findChild<QGroupBox*>("filter_group");
    // Halfway across and three pixels above its lower edge, the group box must show the palette
    // dark grey value in the dark design.
    EXPECT_EQ(colour_under(window.get(), group, image, QPoint(group->width() / 2, group->height() - 3)),
              QColor("#595A5B"));
}

TEST_F(DesignOnWindowTest, LightDesignGrab)
{
    auto window = styled_window(1, 1);
    // The light design changes the mandatory colour and the group box colour but keeps the same
    // orange on the read button.
    EXPECT_EQ(T_IconKeeper::mandatory_color, QColor(0xFF, 0xF5, 0xBD));
    const QImage image = grab(window.get(), "ovra-design-light.png");
    auto* read = window->findChild<QPushButton*>("read_button");
    EXPECT_EQ(colour_under(window.get(), read, image, read->rect().center() + QPoint(0, 8)), QColor("#F9981C"));
    auto* group = window->findChild<QGroupBox*>("filter_group");
    EXPECT_EQ(colour_under(window.get(), group, image, QPoint(group->width() / 2, group->height() - 3)),
              QColor("#BDBFC1"));
}

TEST_F(DesignOnWindowTest, SystemStyleSheetHasNoOwnRules)
{
    auto window = styled_window(0, 0);
    // The platform style gets no menu bar rule but still has the tab pane rule from the init
    // sheet, matching the family 0 assembly case.
    EXPECT_FALSE(qApp->styleSheet().contains("QMenuBar"));
    EXPECT_TRUE(qApp->styleSheet().contains("QTabWidget::pane"));
    EXPECT_FALSE(T_IconKeeper::back_icon.isNull());
    grab(window.get(), "ovra-design-system.png");
}

TEST_F(DesignOnWindowTest, ChangeThroughTheViewMenuRenewsIconsThenSheetThenPages)
{
    auto window = styled_window(1, 0);
    EXPECT_TRUE(qApp->styleSheet().contains("#383839"));
    QStringList seen;
    // upd_visual is recorded when the pages are told to redraw. At that moment the icon colour and
    // the sheet must already be the light ones.
    QObject::connect(window.get(), &T_MainWindow::upd_visual, [&] {
        seen.append(T_IconKeeper::mandatory_color.name() + " " +
                    (qApp->styleSheet().contains("background-color: #DEE1E3") ? "light" : "other"));
    });
    gui_test::ModalAnswerer answerer([](QDialog* dialog) {
        click_radio(dialog, "light_theme_button");
        dialog->accept();
    });
    window->get_visual_menu()->design_action()->trigger();
    // Exactly one entry shows the signal fires once, and only after both the icons and the style
    // sheet were renewed.
    EXPECT_EQ(seen, QStringList({"#fff5bd light"}));
}

TEST(VisualManager, WithoutWindowNothingIsApplied)
{
    qApp->setStyleSheet("QLabel { color: red; }");
    // With a null window, redraw must leave the application's existing style sheet untouched.
    T_VisualManager manager(qApp, nullptr);
    manager.redraw();
    EXPECT_EQ(qApp->styleSheet(), "QLabel { color: red; }");
}

} // namespace

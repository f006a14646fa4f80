/*
 * Checks how T_VersionManager reads a version history and decides whether a previous version is
 * kept, and how T_VersionWidget shows the history. The manager makes its panel hidden;
 * exec_version_widget shows it modally, centred on the parent and filled from the shipped history.
 * Showing the panel again refills it rather than adding rows. read_versions parses an INI-style
 * array file into T_Version values, which the widget turns into rows of version and date.
 * has_old_version depends only on what a folder in the work folder holds, and a parameterized
 * suite checks it case by case.
 */
#include "gui_fixtures.h"
#include "common/gui_constants.h"
#include "common/t_iconkeeper.h"
#include "common/t_visualmanager.h"
#include "pages/update/t_versionmanager.h"
#include "pages/update/t_versionwidget.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QWidget>

#include <cstdlib>
#include <functional>

using Korvel::GUI::T_Version;
using Korvel::GUI::T_VersionManager;
using Korvel::GUI::T_VersionWidget;

namespace {

// Fixture with a fresh work folder, loaded icons and a plain widget that parents the panels.
class VersionHistoryTest : public gui_test::WorkFolderTest {
protected:
    void SetUp() override
    {
        gui_test::WorkFolderTest::SetUp();
        Korvel::GUI::T_IconKeeper::init();
    }

    // Each row as "version|date".
    static QStringList vh_rows(T_VersionWidget* panel)
    {
        // table may be null, in which case the loop yields no rows.
        auto* table = gui_test::child<QTableWidget>(panel, "table");
        QStringList rows;
        for (int row = 0; table && row < table->rowCount(); ++row)
            rows << table->item(row, 0)->text() + "|" + table->item(row, 1)->text();
        return rows;
    }

    QWidget window;
};

TEST_F(VersionHistoryTest, TheShippedHistoryShowsThreeRowsOverTheParentWithAnOkButton)
{
    window.resize(800, 600);
    window.show();
    T_VersionManager manager(&window);
    T_VersionWidget* panel = manager.get_widget();
    ASSERT_NE(panel, nullptr);
    EXPECT_FALSE(panel->isVisible()) << "made hidden";

    // Showing fills the table and makes the panel application-modal over the parent.
    manager.exec_version_widget();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->windowModality(), Qt::ApplicationModal);
    // A screen reader announces the window by its title.
    EXPECT_EQ(panel->windowTitle(), "Версии");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), "Версии");
    auto* table = gui_test::child<QTableWidget>(panel, "table");
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->horizontalHeaderItem(0)->text(), "Версия");
    EXPECT_EQ(table->horizontalHeaderItem(1)->text(), "Описание");
    EXPECT_FALSE(table->verticalHeader()->isVisible());
    const QStringList shipped{"1.2.0|31.03.2025", "1.3.0|17.11.2025", "1.3.1|21.11.2025"};
    EXPECT_EQ(vh_rows(panel), shipped);
    EXPECT_EQ(table->item(0, 0)->textAlignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_EQ(gui_test::button(panel, "ok_button")->text(), "ОК");
    // The panel's centre must lie within one pixel of the parent's centre on each axis, allowing
    // for rounding on odd sizes.
    const QPoint middle = window.geometry().center();
    EXPECT_LE(std::abs(panel->geometry().center().x() - middle.x()), 1);
    EXPECT_LE(std::abs(panel->geometry().center().y() - middle.y()), 1);
    // In the platform's style and in the maker's dark design, with a white frame just inside the edge.
    using Korvel::GUI::T_DesignCustomStructAction;
    for (const QString& design : {QString(), QString("-dark")}) {
        qApp->setStyleSheet(design.isEmpty() ? QString()
                                             : Korvel::GUI::T_VisualManager::assemble(
                                                   {T_DesignCustomStructAction::C_DesignFamily_Custom,
                                                    T_DesignCustomStructAction::C_DesignTheme_Dark}));
        gui_test::shoot(panel, "update-version-panel" + design + ".png", panel->size());
        const QImage look = panel->grab().toImage();
        // Three points one or two pixels inside the left, top and right edges must be white in
        // both styles.
        for (const QPoint at : {QPoint(1, look.height() / 2), QPoint(look.width() / 2, 1),
                                QPoint(look.width() - 2, look.height() / 2)})
            EXPECT_EQ(look.pixelColor(at), QColor(Qt::white)) << design.toStdString();
    }
    qApp->setStyleSheet(QString());

    // Shown again: the same rows, not twice as many.
    panel->hide();
    manager.exec_version_widget();
    EXPECT_EQ(vh_rows(panel), shipped);

    bool ok_reported = false;
    QObject::connect(panel, &T_VersionWidget::ok_clicked, [&] { ok_reported = true; });
    gui_test::button(panel, "ok_button")->click();
    EXPECT_TRUE(ok_reported);
    // OK reports ok_clicked and hides the panel; the close button also hides it.
    EXPECT_FALSE(panel->isVisible());
    manager.exec_version_widget();
    gui_test::button(panel, "close_button")->click();
    EXPECT_FALSE(panel->isVisible());
}

// A history written by hand: numbers keep their low 8 bits, a description stands in parentheses after the
// version, a missing one reads "-", an empty one shows the version alone, a missing date stays empty.
TEST_F(VersionHistoryTest, EntriesOfAHandWrittenHistoryAreReadAndShownAsWritten)
{
    const QString file = work_path("versions.dat");
    // QSettings array layout: entries "1\\key" to "3\\key" under "versions" with size=3. The third
    // entry has only a minor number.
    ASSERT_TRUE(gui_test::write_whole_file(file, "[versions]\r\n"
                                                 "1\\major=257\r\n1\\minor=3\r\n1\\patch=1\r\n"
                                                 "1\\description=Исправлен журнал\r\n1\\date=01.02.2026\r\n"
                                                 "2\\major=2\r\n2\\minor=0\r\n2\\patch=0\r\n2\\description=\r\n"
                                                 "3\\minor=5\r\n"
                                                 "size=3\r\n"));
    const QVector<T_Version> read = T_VersionManager::read_versions(file);
    ASSERT_EQ(read.size(), 3);
    // 257 keeps its low 8 bits, giving 1. get_version(false) drops the patch number, giving "1.3".
    EXPECT_EQ(read.at(0).get_version(false), "1.3");
    EXPECT_EQ(read.at(0).get_version(true), "1.3.1");
    EXPECT_EQ(read.at(0).description, "Исправлен журнал");
    EXPECT_EQ(read.at(1).description, "");
    EXPECT_EQ(read.at(1).date, "");
    // A missing major or patch reads as 0, so minor 5 alone gives "0.5.0".
    EXPECT_EQ(read.at(2).get_version(true), "0.5.0");
    EXPECT_EQ(read.at(2).description, "-");

    T_VersionWidget panel(&window, read, "ОК");
    // "2.0.0|" shows the empty description as the version alone and the missing date as empty;
    // "0.5.0 (-)" shows the missing description as "-".
    EXPECT_EQ(vh_rows(&panel), (QStringList{"1.3.1 (Исправлен журнал)|01.02.2026", "2.0.0|", "0.5.0 (-)|"}));
    // A missing file gives an empty list.
    EXPECT_TRUE(T_VersionManager::read_versions(work_path("missing.dat")).isEmpty());
}

struct OldFolderCase {
    const char* name;
    std::function<void(const QString&)> make; // given the path of "old"
    // Whether has_old_version must report true for the layout make builds.
    bool kept;
};

class VersionOldFolder : public VersionHistoryTest, public ::testing::WithParamInterface<OldFolderCase> {};

TEST_P(VersionOldFolder, APreviousVersionIsKeptOnlyWhenOldHoldsAnEntry)
{
    // Builds the case's layout at the path named by buf_name; the manager is made afterwards so it
    // sees that layout.
    GetParam().make(work_path(buf_name));
    T_VersionManager manager(nullptr);
    EXPECT_EQ(manager.has_old_version(), GetParam().kept);
}

// A file or a subfolder inside the folder counts as a kept version. A missing folder, an empty one
// or a plain file at the folder's path does not.
INSTANTIATE_TEST_SUITE_P(
    Folders, VersionOldFolder,
    ::testing::Values(OldFolderCase{"Missing", [](const QString&) {}, false},
                      OldFolderCase{"Empty", [](const QString& old) { QDir().mkpath(old); }, false},
                      OldFolderCase{"OneFile",
                                    [](const QString& old) {
                                        QDir().mkpath(old);
                                        gui_test::write_whole_file(old + "/Ovra-Setup3", "program");
                                    },
                                    true},
                      OldFolderCase{"OneFolder", [](const QString& old) { QDir().mkpath(old + "/informer"); }, true},
                      OldFolderCase{"AFileNamedOld",
                                    [](const QString& old) { gui_test::write_whole_file(old, "not a folder"); },
                                    false}),
    [](const ::testing::TestParamInfo<OldFolderCase>& info) { return std::string(info.param.name); });

} // namespace

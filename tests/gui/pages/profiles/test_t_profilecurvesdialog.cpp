/*
 * Tests the curve-visibility dialog. A table of cases checks that accepting with Ok returns one
 * flag per curve name: missing flags are filled with false, extra flags are dropped, and there is
 * one check box per name. A second test checks the title, the modality and the prompt, saves a
 * screenshot, and checks that the dialog keeps its minimum size when it is resized smaller.
 */
#include "gui_fixtures.h"
#include "pages/profiles/t_profilecurvesdialog.h"
#include "test_paths.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using Korvel::GUI::T_ProfileCurvesDialog;

namespace {

// One case: the curve names and flags passed in, and the flags expected back after Ok. The name
// field labels the instance.
struct CurvesCase {
    const char* name;
    QStringList names;
    QVector<bool> visible;
    QVector<bool> expected;
};

class CurvesDialog : public ::testing::TestWithParam<CurvesCase> {};

// Ok returns one flag per name; names without a flag start unchecked.
TEST_P(CurvesDialog, OkReturnsOneFlagPerName)
{
    const CurvesCase& c = GetParam();
    T_ProfileCurvesDialog dialog(nullptr, c.names, c.visible);
    gui_test::ModalAnswerer answer([](QDialog* shown) {
        shown->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)->click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.get_curves_visible_state(), c.expected);
    EXPECT_EQ(dialog.findChildren<QCheckBox*>().size(), c.names.size());
}

// The last argument names each instance after its case, e.g.
// "Lists/CurvesDialog.OkReturnsOneFlagPerName/more_names".
INSTANTIATE_TEST_SUITE_P(Lists, CurvesDialog,
                         ::testing::Values(CurvesCase{"empty", {}, {}, {}},
                                           CurvesCase{"same_count", {"A+", "R+"}, {true, false}, {true, false}},
                                           CurvesCase{"more_names", {"A+", "R+", "U"}, {true}, {true, false, false}},
                                           CurvesCase{"more_flags", {"A+"}, {false, true}, {false}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CurvesDialogLook, TitledModalNeverSmallerThan350By180)
{
    T_ProfileCurvesDialog dialog(nullptr, {"Активная энергия, кВт*ч", "Реактивная энергия, квар*ч", "Напряжение"},
                                 {true, false, true});
    EXPECT_EQ(dialog.windowTitle(), "Настройка отображения кривых");
    EXPECT_TRUE(dialog.isModal());
    EXPECT_EQ(dialog.findChild<QLabel*>("title_label")->text(), "Выберите объекты для отображения:");
    dialog.show();
    EXPECT_TRUE(dialog.grab().toImage().save(QDir(TestPath_ShotDir()).filePath("ovra-profile-curves-dialog.png")));
    // 100 by 50 is below the dialog's minimum; the widths and heights checked next must stay at
    // least 350 and 180.
    dialog.resize(100, 50);
    EXPECT_GE(dialog.width(), 350);
    EXPECT_GE(dialog.height(), 180);
}

} // namespace

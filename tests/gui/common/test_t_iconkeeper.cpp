/*
 * Tests T_IconKeeper, whose icons and mandatory colour are static members shared by every test, so
 * the fixture resets them before and after each one. The no-argument init fills only the fixed
 * 48-pixel icons. init with a design also fills the design icons and the mandatory colour. Icons
 * are compared by rendering them and matching the result pixel for pixel against resource pictures
 * or the current style's standard icons.
 */
#include "gui_fixtures.h"
#include "common/t_iconkeeper.h"

#include <QApplication>
#include <QImage>
#include <QStyle>

using Korvel::GUI::T_DesignCustomStruct;
using Korvel::GUI::T_IconKeeper;

namespace {

// Only family and theme are set; the other fields keep whatever T_DesignCustomStruct's own
// construction gives them.
T_DesignCustomStruct icon_design(uint32_t family, uint32_t theme)
{
    T_DesignCustomStruct result;
    result.family = family;
    result.theme = theme;
    return result;
}

// The picture of an icon, to tell icons apart.
QImage picture(const QIcon& icon)
{
    // Rendering both sides at one size and one pixel format makes QImage equality compare pixels
    // alone, not the format or the scale of the source.
    return icon.pixmap(48, 48).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage resource_picture(const char* name)
{
    // The same folder as logo_path, so fixed and themed icons are checked against the files the
    // keeper loads.
    return QImage(QString(":/styles_resources/styles/") + name).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage standard_picture(QStyle::StandardPixmap pixmap)
{
    return picture(QApplication::style()->standardIcon(pixmap));
}

class IconKeeperTest : public ::testing::Test {
protected:
    // The keeper's members are static, so without a reset here one test's init would decide what
    // the next test sees.
    void SetUp() override { T_IconKeeper::reset(); }
    // Resetting again on the way out leaves nothing for tests in other files that use the keeper.
    void TearDown() override { T_IconKeeper::reset(); }
};

TEST_F(IconKeeperTest, FixedIconsAreThe48PixelPictures)
{
    EXPECT_TRUE(T_IconKeeper::close_icon.isNull());
    T_IconKeeper::init();
    EXPECT_EQ(picture(T_IconKeeper::close_icon), resource_picture("Close-ZR-dark-grey-48.png"));
    EXPECT_EQ(picture(T_IconKeeper::min_icon), resource_picture("Minimized-ZR-dark-grey-48.png"));
    EXPECT_EQ(picture(T_IconKeeper::rm_icon), resource_picture("Remove-ZR-dark-grey-48.png"));
    EXPECT_EQ(picture(T_IconKeeper::add_icon), resource_picture("Plus-ZR-dark-grey-48.png"));
    EXPECT_EQ(picture(T_IconKeeper::edit_icon), resource_picture("Edit-ZR-dark-grey-48.png"));
    EXPECT_EQ(resource_picture("Edit-ZR-dark-grey-48.png").size(), QSize(48, 48));
    // Only init with a design fills these.
    EXPECT_TRUE(T_IconKeeper::one_cnct_icon.isNull()) << "the design icons wait for the design";
    EXPECT_FALSE(T_IconKeeper::mandatory_color.isValid());
}

// A null tree_picture marks a design whose tree, group and arrow icons come from QStyle rather
// than from resources.
struct DesignCase {
    const char* name;
    uint32_t family;
    uint32_t theme;
    QRgb mandatory;
    const char* tree_picture; // null: the platform's open folder
    const char* script_group_picture;
};

class IconSetTest : public IconKeeperTest, public ::testing::WithParamInterface<DesignCase> {};

TEST_P(IconSetTest, IconsAndMandatoryColourOfTheDesign)
{
    const DesignCase& c = GetParam();
    T_IconKeeper::init(icon_design(c.family, c.theme));
    EXPECT_EQ(T_IconKeeper::mandatory_color, QColor(c.mandatory));
    if (c.tree_picture) {
        EXPECT_EQ(picture(T_IconKeeper::tree_ch_icon), resource_picture(c.tree_picture));
        EXPECT_EQ(picture(T_IconKeeper::srpt_cm_unit_group_pm_icon), resource_picture(c.script_group_picture));
        EXPECT_EQ(picture(T_IconKeeper::srpt_mtr_unit_pm_icon), resource_picture("Circle-ZR-orange-48.png"));
        EXPECT_TRUE(T_IconKeeper::back_icon.isNull()) << "the themes have no arrows of their own";
    } else {
        EXPECT_EQ(picture(T_IconKeeper::tree_ch_icon), standard_picture(QStyle::SP_DirOpenIcon));
        EXPECT_EQ(picture(T_IconKeeper::srpt_cm_unit_group_pm_icon), standard_picture(QStyle::SP_BrowserReload));
        EXPECT_EQ(picture(T_IconKeeper::back_icon), standard_picture(QStyle::SP_ArrowLeft));
    }
    EXPECT_EQ(T_IconKeeper::logo_path, ":/styles_resources/styles/Logo_ZR.png");
}

// Family 0 with theme 2 uses the platform icons, while family 1 with theme 0 or 1 uses its own
// white or dark-grey pictures and its own mandatory colour.
INSTANTIATE_TEST_SUITE_P(
    Designs, IconSetTest,
    ::testing::Values(DesignCase{"System", 0, 2, 0xFFF5BD, nullptr, nullptr},
                      DesignCase{"Dark", 1, 0, 0xD37B0B, "Folder-white-48.png", "Update-arrow-white-48.png"},
                      DesignCase{"Light", 1, 1, 0xFFF5BD, "Folder-ZR-dark-grey-48.png",
                                 "Update-arrow-ZR-dark-grey-48.png"}),
    [](const auto& info) { return std::string(info.param.name); });

// The Dark design sets no arrows, so the System arrows set just before it stay. Designs the keeper
// does not know leave every icon and the Dark colour as they were.
TEST_F(IconKeeperTest, ThemesKeepThePlatformArrowsAndUnknownDesignsChangeNothing)
{
    T_IconKeeper::init(icon_design(0, 2));
    T_IconKeeper::init(icon_design(1, 0));
    EXPECT_EQ(picture(T_IconKeeper::back_icon), standard_picture(QStyle::SP_ArrowLeft));
    EXPECT_EQ(picture(T_IconKeeper::forward_icon), standard_picture(QStyle::SP_ArrowRight));

    const QImage dark_tree = picture(T_IconKeeper::tree_ch_icon);
    for (const T_DesignCustomStruct& other : {icon_design(1, 2), icon_design(2, 0), icon_design(1, 9)}) {
        T_IconKeeper::init(other);
        EXPECT_EQ(picture(T_IconKeeper::tree_ch_icon), dark_tree);
        EXPECT_EQ(T_IconKeeper::mandatory_color, QColor(0xD3, 0x7B, 0x0B));
    }
}

// On a freshly reset keeper, family 1 with theme 2 sets neither the design icons nor the colour.
TEST_F(IconKeeperTest, OwnStyleWithoutThemeFirstLeavesEverythingEmpty)
{
    T_IconKeeper::init(icon_design(1, 2));
    EXPECT_TRUE(T_IconKeeper::one_cnct_icon.isNull());
    EXPECT_FALSE(T_IconKeeper::mandatory_color.isValid());
}

} // namespace

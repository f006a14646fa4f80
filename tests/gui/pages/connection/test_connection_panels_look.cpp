#include "gui_fixtures.h"
#include "pages/connection/panel_fixtures.h"
#include "pages/connection/t_typeclientwidget.h"
#include "pages/connection/t_typetransportwidget.h"
#include "common/t_settingsmenu.h"
#include "test_paths.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

struct LookCase {
    const char* file;
    int kind;
    int algorithm; // picked by the user; -1 none
    bool open;     // the transport group
};

// The two panels as the connection page stacks them, in every client layout with the transport group open,
// and once as a new page shows them.
// The pictures are left in the build folder for a person to look at.
TEST(ConnectionPanelsLook, EachClientLayoutBesideTheOpenTransportGroup)
{
    const LookCase cases[] = {
        {"ovra-connection-panels-public.png", 0, -1, true},
        {"ovra-connection-panels-reader.png", 1, -1, true},
        {"ovra-connection-panels-configurator.png", 2, 0, true},
        {"ovra-connection-panels-configurator-gmac.png", 2, 1, true},
        {"ovra-connection-panels-initiative.png", 3, -1, true},
        {"ovra-connection-panels-collapsed.png", 1, -1, false},
    };
    Korvel::GUI::T_SettingsMenu menu(nullptr);
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.file);
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* client = new Korvel::GUI::T_TypeClientWidget(&page);
        auto* transport = new Korvel::GUI::T_TypeTransportWidget(&page, &menu);
        layout->addWidget(client);
        layout->addWidget(transport);
        layout->addStretch();
        page.resize(950, 300);
        page.show();
        gui_test::pick(gui_test::named_child<QComboBox>(client, "type_combo_box"), c.kind);
        if (c.algorithm >= 0)
            gui_test::pick(gui_test::named_child<QComboBox>(client, "algorithm_combo_box"), c.algorithm);
        if (c.open)
            gui_test::named_child<QPushButton>(transport, "hide_info_button")->click();
        QCoreApplication::processEvents();

        const QImage image = page.grab().toImage();
        ASSERT_FALSE(image.isNull());
        EXPECT_TRUE(image.save(QDir(TestPath_ShotDir()).filePath(c.file)));
        EXPECT_EQ(client->height(), 110);
    }
}

} // namespace

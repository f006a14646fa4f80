/*
 * Tests the MOST server dialog that edits one client record. It should open on the record given,
 * or on an empty one titled with the given number. OK should follow the typed address and the
 * not-used box, and get_data should return what the fields hold. most_client builds a filled
 * record, and most_dialog_shows flattens the visible state into one '|'-joined string, so each
 * case is checked with a single string comparison.
 */
#include "gui_fixtures.h"

#include "pages/modems/t_modemclientdialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using Korvel::GUI::T_ModemClientDialog;
using gui_test::child;

namespace {

using T_MostClient = T_ModemClientDialog::T_MOST_ClientSettings;

// Builds a filled record: addr_type 2 is expected to show as "DNS", and no_use 1 should tick the
// not-used box.
T_MostClient most_client(uint8_t number, int no_use)
{
    T_MostClient record;
    record.number = number;
    record.port = 5000;
    record.addr_type = 2;
    record.addr = QStringLiteral("most.example.org");
    record.no_use = no_use;
    record.no_data = 0;
    return record;
}

// What the dialog shows: title, kind, address, port, box ticked, address fields shown, OK enabled.
QString most_dialog_shows(T_ModemClientDialog& dialog)
{
    // The seven fields stay in this order: title, address kind, address, port, box, main group
    // visibility and OK state. The expected strings in the tests depend on that order.
    return QStringList{dialog.windowTitle(),
                       child<QComboBox>(&dialog, "addr_mode_combo_box")->currentText(),
                       child<QLineEdit>(&dialog, "addr_edit")->text(),
                       QString::number(child<QSpinBox>(&dialog, "port_spin_box")->value()),
                       child<QCheckBox>(&dialog, "not_use_check_box")->isChecked() ? "ticked" : "clear",
                       child<QGroupBox>(&dialog, "main_group")->isHidden() ? "hidden" : "shown",
                       child<QDialogButtonBox>(&dialog, "buttonBox")->button(QDialogButtonBox::Ok)->isEnabled()
                           ? "ok"
                           : "no ok"}
        .join('|');
}

// A record opens as it is; one without data opens empty under the number given.
TEST(ModemClientDialog, OpensOnTheRecord)
{
    struct S_Case {
        const char* name;
        T_MostClient record;
        uint8_t id;
        QString shown;
    };
    // A default record opens as IPv4 with an empty address, port 0 and OK disabled, titled with
    // the id argument. A filled record is titled with its own number even when the id differs, as
    // 3 against 9 shows.
    const S_Case cases[] = {
        {"no data", T_MostClient(), 7, "Изменение параметров сервера № 7|IPv4||0|clear|shown|no ok"},
        {"server 3", most_client(3, 0), 9,
         "Изменение параметров сервера № 3|DNS|most.example.org|5000|clear|shown|ok"},
        {"not used", most_client(1, 1), 1,
         "Изменение параметров сервера № 1|DNS|most.example.org|5000|ticked|hidden|ok"},
    };
    for (const S_Case& c : cases) {
        SCOPED_TRACE(c.name);
        T_ModemClientDialog dialog(nullptr, c.record, c.id);
        EXPECT_EQ(most_dialog_shows(dialog), c.shown);
        // get_id gives the id argument only in the empty case and the record's number otherwise.
        EXPECT_EQ(dialog.get_id(), c.name == std::string("no data") ? c.id : c.record.number);
        EXPECT_TRUE(dialog.isModal());
    }
}

// OK follows the address typed and the box; clearing the box leaves OK until the address is edited. The
// record comes back with the box's mark and whatever the fields hold.
TEST(ModemClientDialog, OkFollowsTheAddressAndTheBox)
{
    T_ModemClientDialog dialog(nullptr, T_MostClient(), 4);
    auto* edit = child<QLineEdit>(&dialog, "addr_edit");
    auto* box = child<QCheckBox>(&dialog, "not_use_check_box");
    auto* port = child<QSpinBox>(&dialog, "port_spin_box");
    QStringList seen;
    QTest::keyClicks(edit, "1");
    seen << most_dialog_shows(dialog);
    QTest::keyClick(edit, Qt::Key_Backspace);
    seen << most_dialog_shows(dialog);
    // Ticking the box hides the address group and enables OK even with an empty address. After
    // clearing it, OK stays enabled.
    box->setChecked(true);
    seen << most_dialog_shows(dialog);
    box->setChecked(false);
    seen << most_dialog_shows(dialog);
    const QString title = "Изменение параметров сервера № 4|IPv4|";
    EXPECT_EQ(seen, (QStringList{title + "1|0|clear|shown|ok", title + "|0|clear|shown|no ok",
                                 title + "|0|ticked|hidden|ok", title + "|0|clear|shown|ok"}));

    QTest::keyClicks(edit, "10.1.1.1");
    port->setValue(65535);
    // 65536 lies beyond the spin box range, so the expected port stays 65535.
    port->setValue(65536);
    box->setChecked(true);
    // The number comes from id 4 and addr_type 0 from the default IPv4 kind. no_use reads 1 from
    // the ticked box.
    const T_MostClient data = dialog.get_data();
    EXPECT_EQ((QStringList{QString::number(data.number), QString::number(data.port), QString::number(data.addr_type),
                           data.addr, QString::number(data.no_use), QString::number(data.no_data)}),
              (QStringList{"4", "65535", "0", "10.1.1.1", "1", "0"}));
    EXPECT_TRUE(dialog.get_no_use());
}

// The dialog in a real window, for a person to look at.
TEST(ModemClientDialog, Picture)
{
    T_ModemClientDialog dialog(nullptr, most_client(2, 0), 2);
    // Only saves a picture; nothing here is asserted.
    gui_test::shoot(&dialog, "most_client_dialog.png");
}

} // namespace

#include "gui_fixtures.h"
#include "pages/connection/panel_fixtures.h"
#include "pages/connection/t_typeclientwidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <initializer_list>
#include <memory>

using gui_test::pick;
using Korvel::GUI::E_Type_of_Clients;
using Korvel::GUI::T_GuiConnectParams;
using Korvel::GUI::T_TypeClientWidget;
using namespace Korvel::Elmeter;

namespace {

// Passwords the tests expect when config.cfg supplies none. The initiative kind is expected to
// fall back to reader_default.
const QString reader_default = "27384915";
const QString config_default = "5938271640351827";
// The six widgets that a GMAC pick on the configurator shows together.
const QStringList key_rows{"key_label",          "key_edit",          "key_hex_check_box",
                           "system_label_label", "system_label_edit", "system_hex_check_box"};

// The connection page as far as the panel sees it.
class PageStandIn : public QWidget {
    Q_OBJECT
signals:
    void clear();
};

class ClientPanelTest : public gui_test::WorkFolderTest {
protected:
    // The page is shown before the panel exists, because isVisible on the panel's children stays
    // false while the page is hidden.
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        page.show();
        make_panel();
    }

    // The old panel is destroyed first. Each new panel reads config.cfg as it is built, so tests
    // that change that file rebuild the panel.
    void make_panel()
    {
        panel.reset();
        panel = std::make_unique<T_TypeClientWidget>(&page);
        panel->show();
    }

    template <class T>
    T* child(const QString& name) const
    {
        return gui_test::named_child<T>(panel.get(), name);
    }
    QComboBox* kinds() const { return child<QComboBox>("type_combo_box"); }
    QComboBox* algorithms() const { return child<QComboBox>("algorithm_combo_box"); }
    QLineEdit* password() const { return child<QLineEdit>("password_edit"); }
    QLineEdit* key() const { return child<QLineEdit>("key_edit"); }
    QLineEdit* title() const { return child<QLineEdit>("system_label_edit"); }
    QCheckBox* key_hex() const { return child<QCheckBox>("key_hex_check_box"); }
    QCheckBox* title_hex() const { return child<QCheckBox>("system_hex_check_box"); }
    // True only when the widget and all of its ancestors are shown.
    bool shown(const QString& name) const { return child<QWidget>(name)->isVisible(); }

    void expect_key_rows(bool visible) const
    {
        for (const QString& name : key_rows)
            EXPECT_EQ(shown(name), visible) << name.toStdString();
    }

    // QSettings writes these keys when it is destroyed at the end of this method.
    void store_defaults(const QString& reader, const QString& configurator, const QString& initiative) const
    {
        QSettings settings(work_path("config/config.cfg"), QSettings::IniFormat);
        settings.setValue("client_default_passwords/reader", reader);
        settings.setValue("client_default_passwords/configurator", configurator);
        settings.setValue("client_default_passwords/initiative", initiative);
    }

    PageStandIn page;
    std::unique_ptr<T_TypeClientWidget> panel;
};

TEST_F(ClientPanelTest, NewPanelIsAReaderWithItsMaskedDefault)
{
    EXPECT_EQ(kinds()->currentText(), "Считыватель");
    EXPECT_EQ(panel->get_current_type(), 1);
    EXPECT_EQ(password()->text(), reader_default);
    EXPECT_EQ(password()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(password()->maxLength(), 8);
    EXPECT_TRUE(password()->inputMethodHints() & Qt::ImhSensitiveData);
    EXPECT_TRUE(shown("password_label"));
    EXPECT_FALSE(shown("algorithm_label"));
    EXPECT_FALSE(shown("algorithm_combo_box"));
    EXPECT_EQ(algorithms()->currentText(), "AES-128");
    expect_key_rows(false);
    EXPECT_EQ(panel->height(), 110);
    // Both the kind box and the password edit are expected to be sixteen 'W' advances wide in the
    // panel's font.
    const int wide = 16 * panel->fontMetrics().horizontalAdvance(QLatin1Char('W'));
    EXPECT_EQ(kinds()->width(), wide);
    EXPECT_EQ(password()->width(), wide);
}

// kind is the combo index to pick; entry, password and limit are the expected text, default and
// maxLength; algorithm tells whether the algorithm row shows.
struct KindCase {
    int kind;
    const char* entry;
    const char* password;
    int limit;
    bool algorithm;
};

TEST_F(ClientPanelTest, EachKindBringsItsLayoutAndDefault)
{
    const KindCase cases[] = {
        {2, "Конфигуратор", "5938271640351827", 16, true},
        {3, "Инициативный", "27384915", 16, false},
        {1, "Считыватель", "27384915", 8, false},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.entry);
        // Set by code to GMAC before each pick, so the configurator case can show the pick
        // resetting the algorithm to 0.
        algorithms()->setCurrentIndex(1);
        pick(kinds(), c.kind);
        EXPECT_EQ(kinds()->currentText(), c.entry);
        EXPECT_EQ(panel->get_dlms_password(), QString(c.password).toStdWString());
        EXPECT_EQ(password()->maxLength(), c.limit);
        EXPECT_TRUE(shown("password_edit"));
        EXPECT_EQ(shown("algorithm_combo_box"), c.algorithm);
        EXPECT_EQ(shown("algorithm_label"), c.algorithm);
        if (c.algorithm) {
            EXPECT_EQ(panel->get_current_algorithm(), 0);
        }
        expect_key_rows(false);
        EXPECT_EQ(panel->height(), 110);
    }
}

TEST_F(ClientPanelTest, PublicHidesThePasswordButKeepsItsText)
{
    // Picking the configurator first leaves its default in the edit, and the public kind hides
    // that edit without clearing it.
    pick(kinds(), 2);
    pick(kinds(), 0);
    EXPECT_EQ(kinds()->currentText(), "Публичный");
    EXPECT_FALSE(shown("password_label"));
    EXPECT_FALSE(shown("password_edit"));
    EXPECT_FALSE(shown("algorithm_combo_box"));
    expect_key_rows(false);
    EXPECT_EQ(panel->get_dlms_password(), config_default.toStdWString());
    EXPECT_EQ(panel->height(), 110);
}

TEST_F(ClientPanelTest, OnlyGmacShowsTheKeyRowsAndARepickResetsTheConfigurator)
{
    pick(kinds(), 2);
    pick(algorithms(), 1);
    expect_key_rows(true);
    EXPECT_EQ(panel->height(), 110);
    pick(algorithms(), 0);
    expect_key_rows(false);

    // Picking the configurator again while it is current still restores its default password and
    // algorithm 0, and hides the rows.
    pick(algorithms(), 1);
    password()->setText("1");
    pick(kinds(), 2);
    EXPECT_EQ(password()->text(), config_default);
    EXPECT_EQ(panel->get_current_algorithm(), 0);
    expect_key_rows(false);

    // Code that sets the algorithm shows no rows: only a pick does.
    algorithms()->setCurrentIndex(1);
    expect_key_rows(false);
}

TEST_F(ClientPanelTest, ATypedPasswordGivesWayToTheDefaultOnAnyKindChoice)
{
    password()->clear();
    QTest::keyClicks(password(), "1111");
    EXPECT_EQ(panel->get_dlms_password(), L"1111");
    pick(kinds(), 2);
    // Picking the reader while it is already current also replaces typed text with the default.
    pick(kinds(), 1);
    EXPECT_EQ(password()->text(), reader_default);

    password()->setText("2222");
    pick(kinds(), 1);
    EXPECT_EQ(password()->text(), reader_default);
}

struct SetTypeCase {
    int value;
    int current; // expected get_current_type
    const char* password;
};

TEST_F(ClientPanelTest, SetClientTypeActsLikeAChoiceAndIgnoresWhatNoEntryNames)
{
    // Values 4 and 5 name no entry, so the combo reads -1 and the typed text stays. Value 6 leaves
    // the reader current. Each case starts from a fresh panel.
    const SetTypeCase cases[] = {
        {2, 2, "5938271640351827"}, // the configurator's layout, as a choice would give
        {4, -1, "typed"},           // no entry; the layout stays
        {5, -1, "typed"},
        {6, 1, "typed"}, // ignored
    };
    for (const SetTypeCase& c : cases) {
        SCOPED_TRACE(c.value);
        make_panel();
        password()->setText("typed");
        panel->set_client_type(static_cast<E_Type_of_Clients>(c.value));
        EXPECT_EQ(panel->get_current_type(), c.current);
        EXPECT_EQ(password()->text(), c.password);
        EXPECT_TRUE(shown("password_edit"));
    }
}

TEST_F(ClientPanelTest, FillShowsTheSavedPasswordNotTheDefault)
{
    T_GuiConnectParams params;
    params.DLMS_ClientType = C_DLMSCln_Initiative;
    params.AutPassword = L"1234567890";
    // Unlike a pick, fill keeps the saved password instead of loading the kind's default.
    panel->fill(params);
    EXPECT_EQ(kinds()->currentText(), "Инициативный");
    EXPECT_EQ(panel->get_dlms_password(), L"1234567890");
}

TEST_F(ClientPanelTest, FillOfAGmacConfiguratorLeavesTheRowsForThePick)
{
    T_GuiConnectParams params;
    params.DLMS_ClientType = C_DLMSCln_Configurator;
    params.SecMech = C_SecMech_GMAC;
    params.AutPassword = L"0000111122223333";
    params.GMAC_Key = L"KEY-OF-16-CHARS!";
    params.DLMS_CallingAPTitle = L"4D4D4D0000BC614E";
    params.DLMS_CallingAPTitleIsHex = true;
    // Fill sets GMAC, but only a pick shows the key rows; the getters still return the filled
    // values.
    panel->fill(params);
    EXPECT_EQ(kinds()->currentText(), "Конфигуратор");
    EXPECT_EQ(algorithms()->currentText(), "GMAC");
    EXPECT_EQ(panel->get_current_algorithm(), 1);
    expect_key_rows(false);
    EXPECT_EQ(panel->get_dlms_password(), L"0000111122223333");
    EXPECT_EQ(panel->get_gmac_key(), L"KEY-OF-16-CHARS!");
    EXPECT_FALSE(panel->get_key_hex());
    EXPECT_EQ(panel->get_calling_tittle(), L"4D4D4D0000BC614E");
    EXPECT_TRUE(panel->get_system_title_hex());
}

TEST_F(ClientPanelTest, FillOfAModuleClientCopiesTheSecurityButKeepsTheKind)
{
    T_GuiConnectParams params;
    // The module client type has no entry in the kind box, so the reader stays current while the
    // security fields are copied.
    params.DLMS_ClientType = C_DLMSCln_CM;
    params.SecMech = C_SecMech_GMAC;
    params.AutPassword = L"8765";
    params.GMAC_Key = L"00112233445566778899AABBCCDDEEFF";
    params.GMAC_Key_IsHex = true;
    params.DLMS_CallingAPTitle = L"title";
    panel->fill(params);
    EXPECT_EQ(kinds()->currentText(), "Считыватель");
    EXPECT_EQ(panel->get_dlms_password(), L"8765");
    EXPECT_EQ(panel->get_current_algorithm(), 1);
    EXPECT_EQ(panel->get_gmac_key(), L"00112233445566778899AABBCCDDEEFF");
    EXPECT_TRUE(panel->get_key_hex());
    EXPECT_EQ(panel->get_calling_tittle(), L"title");
    EXPECT_FALSE(panel->get_system_title_hex());
}

TEST_F(ClientPanelTest, WideTextsSurviveTheRoundTrip)
{
    T_GuiConnectParams params;
    params.DLMS_ClientType = C_DLMSCln_Configurator;
    // The character lies beyond 16 bits, so it must survive the wide-string conversion both ways.
    params.DLMS_CallingAPTitle = L"Заголовок \U0001F511"; // a character beyond 16 bits
    panel->fill(params);
    EXPECT_EQ(title()->text(), QString::fromUtf8("Заголовок \xF0\x9F\x94\x91"));
    EXPECT_EQ(panel->get_calling_tittle(), params.DLMS_CallingAPTitle);
}

TEST_F(ClientPanelTest, PasswordsOfTheSiteReplaceTheDefaultsUntilRemoved)
{
    store_defaults("11112222", "1111222233334444", "5555666677778888");
    // Snapshot of the file's bytes, used to prove later that the panel left it unchanged.
    const QByteArray config = [&] {
        QFile file(work_path("config/config.cfg"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    QStringList messages;
    // The handler is a capture-free lambda converted to a plain function pointer, so it reaches
    // the list through this static pointer.
    static QStringList* sink = nullptr;
    sink = &messages;
    const QtMessageHandler former = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { sink->append(text); });

    make_panel();
    EXPECT_EQ(password()->text(), "11112222");
    pick(kinds(), 2);
    EXPECT_EQ(password()->text(), "1111222233334444");
    pick(kinds(), 3);
    EXPECT_EQ(password()->text(), "5555666677778888");
    pick(algorithms(), 1);
    key()->setText("secret-key");
    panel->set_browsing_mode(true);
    panel->set_browsing_mode(false);
    // Runs the paths that might log a password or the key: building, picks, browsing, the page's
    // clear and destruction.
    emit page.clear();
    panel.reset();

    // Restored before the checks, so later Qt messages go to the former handler.
    qInstallMessageHandler(former);
    sink = nullptr;
    for (const QString& line : messages)
        for (const char* secret : {"11112222", "1111222233334444", "5555666677778888", "secret-key"})
            EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    QFile file(work_path("config/config.cfg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), config) << "the panel never writes config.cfg";

    // With config.cfg removed, a new panel falls back to the built-in defaults and creates no
    // file.
    QFile::remove(work_path("config/config.cfg"));
    make_panel();
    EXPECT_EQ(password()->text(), reader_default);
    pick(kinds(), 2);
    EXPECT_EQ(password()->text(), config_default);
    pick(kinds(), 3);
    EXPECT_EQ(password()->text(), reader_default);
    EXPECT_FALSE(QFile::exists(work_path("config/config.cfg")));
}

TEST_F(ClientPanelTest, TheKeyIsMaskedAndHexDoublesItsLimit)
{
    EXPECT_EQ(key()->echoMode(), QLineEdit::Password);
    const QString digits(40, QLatin1Char('A'));
    QTest::keyClicks(key(), digits);
    // Forty characters are typed, but only sixteen are kept without the hex flag; with it,
    // thirty-two.
    EXPECT_EQ(key()->text().size(), 16);

    key()->clear();
    key_hex()->setChecked(true);
    QTest::keyClicks(key(), digits);
    EXPECT_EQ(key()->text().size(), 32);

    const std::wstring hex_key = L"000102030405060708090A0B0C0D0E0F";
    T_GuiConnectParams params;
    params.GMAC_Key = hex_key;
    params.GMAC_Key_IsHex = false;
    panel->fill(params);
    // With the flag false, the 32-character key is cut to sixteen.
    EXPECT_EQ(panel->get_gmac_key(), hex_key.substr(0, 16)) << "cut to the limit of its own flag";
    params.GMAC_Key_IsHex = true;
    panel->fill(params);
    EXPECT_EQ(panel->get_gmac_key(), hex_key);
}

TEST_F(ClientPanelTest, ThePagesClearEmptiesTheKeyOnly)
{
    key_hex()->setChecked(true);
    title_hex()->setChecked(true);
    key()->setText("00112233");
    title()->setText("title");
    password()->setText("1234");
    // The page's clear signal empties only the key; the password, the title and both hex flags
    // stay.
    emit page.clear();
    EXPECT_TRUE(key()->text().isEmpty());
    EXPECT_EQ(title()->text(), "title");
    EXPECT_EQ(password()->text(), "1234");
    EXPECT_TRUE(key_hex()->isChecked());
    EXPECT_TRUE(title_hex()->isChecked());
}

TEST_F(ClientPanelTest, BrowsingDisablesEveryInput)
{
    const QStringList inputs{"type_combo_box", "algorithm_combo_box", "password_edit",       "key_edit",
                             "key_hex_check_box", "system_label_edit", "system_hex_check_box"};
    panel->set_browsing_mode(true);
    for (const QString& name : inputs)
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name.toStdString();
    panel->set_browsing_mode(false);
    for (const QString& name : inputs)
        EXPECT_TRUE(child<QWidget>(name)->isEnabled()) << name.toStdString();
}

TEST_F(ClientPanelTest, ResizeReportsTheOldSizeThenTheNew)
{
    // Each resize should emit once, with the old size and then the new one; the height stays 110.
    QSignalSpy resized(panel.get(), &T_TypeClientWidget::resized);
    const QSize old_size = panel->size();
    panel->resize(old_size.width() + 40, old_size.height());
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized.at(0).at(0).toSize(), old_size);
    EXPECT_EQ(resized.at(0).at(1).toSize(), QSize(old_size.width() + 40, 110));
}

TEST(GuiConnectParams, ADefaultRecordNamesNoMethodAndACopyIsWhole)
{
    const T_GuiConnectParams fresh;
    // A fresh record holds method 5, which differs from C_CnctMethod_None.
    EXPECT_EQ(fresh.cnct_method, 5);
    EXPECT_NE(fresh.cnct_method, Korvel::GUI::C_CnctMethod_None);
    EXPECT_TRUE(fresh.ip_connection_name.isEmpty());
    EXPECT_TRUE(fresh.com_port_name.isEmpty());

    T_GuiConnectParams record;
    record.cnct_method = Korvel::GUI::C_CnctMethod_RF;
    record.ip_connection_name = "Подстанция";
    record.com_port_name = "ttyUSB0";
    record.AutPassword = L"1234";
    record.HDLC_MaxSendSize = 48;
    record.SerialPortName = "/dev/ttyUSB0";
    T_GuiConnectParams assigned;
    assigned = record;
    const T_GuiConnectParams constructed(record);
    // Assignment and copy construction must both carry every field set above, including those of
    // the base wide-string part.
    for (const T_GuiConnectParams* c : std::initializer_list<const T_GuiConnectParams*>{&assigned, &constructed}) {
        EXPECT_EQ(c->cnct_method, record.cnct_method);
        EXPECT_EQ(c->ip_connection_name, record.ip_connection_name);
        EXPECT_EQ(c->com_port_name, record.com_port_name);
        EXPECT_EQ(c->AutPassword, record.AutPassword);
        EXPECT_EQ(c->HDLC_MaxSendSize, record.HDLC_MaxSendSize);
        EXPECT_EQ(c->SerialPortName, record.SerialPortName);
    }
}

} // namespace

#include "test_t_typeclientwidget.moc"

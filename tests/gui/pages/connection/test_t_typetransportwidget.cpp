/*
 * Tests the connection page's transport panel by driving its combo box, spin boxes and eye button
 * as a user would, then checking what its getters and signals report. The fixture owns a settings
 * menu with no parent and a shown panel tied to it. Tests switch the menu's RF-default flag
 * directly and rebuild the panel whenever a case needs a clean start. Table-driven cases cover
 * filling from connection parameters, clamping to the spin-box ranges, and sequences of chosen
 * methods. Those sequences expect the set in force before RF to come back after leaving RF.
 */
#include "gui_fixtures.h"
#include "pages/connection/panel_fixtures.h"
#include "pages/connection/t_typetransportwidget.h"
#include "common/t_settingsmenu.h"

#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <memory>
#include <vector>

using Korvel::GUI::E_ConnectionMethod;
using Korvel::GUI::T_GuiConnectParams;
using Korvel::GUI::T_SettingsMenu;
using Korvel::GUI::T_TypeTransportWidget;
using namespace Korvel::Elmeter;

namespace {

constexpr auto TCP = Korvel::GUI::C_CnctMethod_TCP;
constexpr auto RF = Korvel::GUI::C_CnctMethod_RF;
constexpr auto Optical = Korvel::GUI::C_CnctMethod_Optical;

// Object names of the widgets that only the HDLC entry shows; expect_hdlc_fields checks all six
// together.
const QStringList hdlc_fields{"size_send_label", "size_send_spin_box", "size_recv_label",
                              "size_recv_spin_box", "attempts_label", "attempts_spin_box"};

// QIcon has no value equality, so icons are compared as rendered 48x48 images; two icons match
// when their pixels do.
QImage icon_picture(const QIcon& icon)
{
    return icon.pixmap(QSize(48, 48)).toImage();
}

QImage resource_icon(const QString& name)
{
    return icon_picture(QIcon(":/styles_resources/styles/" + name));
}

// What the panel shows: transport entry, send size, receive size, attempts.
struct S_TransportShown {
    // The combo-box index as these tests use it: 0 is IPW, which hides the HDLC fields, and 1 is
    // HDLC.
    int transport;
    int send;
    int recv;
    int attempts;

    bool operator==(const S_TransportShown& other) const
    {
        return transport == other.transport && send == other.send && recv == other.recv &&
               attempts == other.attempts;
    }
};

// Lets googletest print the four values when a comparison fails, instead of raw bytes.
void PrintTo(const S_TransportShown& s, std::ostream* os)
{
    *os << "{" << s.transport << ", " << s.send << ", " << s.recv << ", " << s.attempts << "}";
}

class TransportPanelTest : public ::testing::Test {
protected:
    TransportPanelTest()
        : menu(nullptr)
    {
        make_panel();
    }

    void make_panel()
    {
        // Replacing the unique_ptr destroys any earlier panel first. The panel is shown so that
        // isVisible can report true for its children.
        panel = std::make_unique<T_TypeTransportWidget>(nullptr, &menu);
        panel->show();
    }

    template <class T>
    T* child(const QString& name) const
    {
        return gui_test::named_child<T>(panel.get(), name);
    }
    QComboBox* transports() const { return child<QComboBox>("type_combo_box"); }
    QPushButton* eye() const { return child<QPushButton>("hide_info_button"); }
    // isVisible depends on every ancestor being shown, whereas expect_hdlc_fields uses isHidden.
    // That is why a collapsed group can still count its HDLC fields as shown.
    bool group_shown() const { return child<QGroupBox>("transport_group")->isVisible(); }

    S_TransportShown shown() const
    {
        return {panel->get_transport(), panel->get_send_size(), panel->get_recv_size(), panel->get_attempt_count()};
    }

    void expect_hdlc_fields(bool visible) const
    {
        for (const QString& name : hdlc_fields)
            EXPECT_EQ(!child<QWidget>(name)->isHidden(), visible) << name.toStdString();
    }

    // As the user would: pick the entry, then set the boxes.
    void user_sets(const S_TransportShown& values) const
    {
        gui_test::pick(transports(), values.transport);
        child<QSpinBox>("size_send_spin_box")->setValue(values.send);
        child<QSpinBox>("size_recv_spin_box")->setValue(values.recv);
        child<QSpinBox>("attempts_spin_box")->setValue(values.attempts);
    }

    // The menu has no menu bar, so the RF-default action's state is written directly.
    void set_rf_flag(bool on) { menu.default_menu.rf_default_act.state = on; }

    // Declared before panel, so the menu is built before the panel that points to it and destroyed
    // after it.
    T_SettingsMenu menu; // without a menu bar: its flag is set directly
    std::unique_ptr<T_TypeTransportWidget> panel;
};

TEST_F(TransportPanelTest, NewPanelIsCollapsedOnHdlcWithTheDefaults)
{
    EXPECT_FALSE(group_shown());
    EXPECT_EQ(transports()->currentText(), "HDLC");
    // A new panel's HDLC defaults: 2030-byte send and receive frames and 1 attempt.
    EXPECT_EQ(shown(), (S_TransportShown{1, 2030, 2030, 1}));
    EXPECT_EQ(icon_picture(eye()->icon()), resource_icon("Visible-ZR-dark-grey-48.png"));
    expect_hdlc_fields(true);
}

TEST_F(TransportPanelTest, TheEyeTogglesTheGroupAndSaysWhetherItIsHidden)
{
    // The signal carries whether the group is hidden after the click: the first click shows it
    // (false), the second hides it (true).
    QSignalSpy clicked(panel.get(), &T_TypeTransportWidget::hide_info_clicked);
    QTest::mouseClick(eye(), Qt::LeftButton);
    EXPECT_TRUE(group_shown());
    EXPECT_EQ(icon_picture(eye()->icon()), resource_icon("Invisible-ZR-dark-grey-48.png"));
    QTest::mouseClick(eye(), Qt::LeftButton);
    EXPECT_FALSE(group_shown());
    EXPECT_EQ(icon_picture(eye()->icon()), resource_icon("Visible-ZR-dark-grey-48.png"));
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_FALSE(clicked.at(0).at(0).toBool());
    EXPECT_TRUE(clicked.at(1).at(0).toBool());
}

TEST_F(TransportPanelTest, IpwHidesTheHdlcFieldsWhichComeBackWithTheirValues)
{
    // The values are set on HDLC and then IPW is picked with the same numbers. The later check
    // proves they survived while hidden.
    user_sets({1, 500, 600, 4});
    user_sets({0, 500, 600, 4});
    expect_hdlc_fields(false);
    gui_test::pick(transports(), 1);
    expect_hdlc_fields(true);
    EXPECT_EQ(shown(), (S_TransportShown{1, 500, 600, 4}));
}

struct TransportFillCase {
    const char* name;
    E_TransportProtocolIdent transport;
    uint16_t send;
    uint16_t recv;
    uint8_t attempts;
    S_TransportShown expected;
};

TEST_F(TransportPanelTest, FillShowsTheRememberedValuesWithinTheirRanges)
{
    // In the clamping case, send 4000 drops to 2030, receive 10 rises to 32 and attempts 200 drop
    // to 10. An attempt count of 0 is kept as it is.
    const TransportFillCase cases[] = {
        {"hdlc", C_TrPr_Ident_HDLC, 128, 256, 5, {1, 128, 256, 5}},
        {"automatic shows IPW", C_TrPr_Ident_Automatic, 2030, 2030, 1, {0, 2030, 2030, 1}},
        {"sizes and attempts clamped", C_TrPr_Ident_HDLC, 4000, 10, 200, {1, 2030, 32, 10}},
        {"no attempt is kept", C_TrPr_Ident_HDLC, 2030, 2030, 0, {1, 2030, 2030, 0}},
    };
    for (const TransportFillCase& c : cases) {
        SCOPED_TRACE(c.name);
        T_GuiConnectParams params;
        params.MeterTransport = c.transport;
        params.HDLC_MaxSendSize = c.send;
        params.HDLC_MaxReceiveSize = c.recv;
        params.HDLC_AttemptsCount = c.attempts;
        panel->fill(params);
        EXPECT_EQ(shown(), c.expected);
        // The HDLC fields are expected shown only when the entry that was filled is HDLC.
        expect_hdlc_fields(c.expected.transport == 1);
    }
}

// One step of a sequence: a method chosen on the page, or the RF flag switched.
struct PanelStep {
    enum Kind { Method, FlagOn, FlagOff } kind;
    // Used only by Method steps; flag steps leave it at TCP.
    E_ConnectionMethod method = TCP;
};
const PanelStep flag_on{PanelStep::FlagOn};
const PanelStep flag_off{PanelStep::FlagOff};
PanelStep method(E_ConnectionMethod m)
{
    return {PanelStep::Method, m};
}

struct SequenceCase {
    const char* name;
    bool flag;
    S_TransportShown user; // what the user set for the method in force before the first step
    std::vector<PanelStep> steps;
    S_TransportShown expected;
};

TEST_F(TransportPanelTest, MethodSequencesRestoreWhatWasInForceBeforeRf)
{
    // ipw and hdlc differ only in the entry. rf_set is what RF brings when the flag is on, and
    // built is a new panel's set.
    const S_TransportShown ipw{0, 1000, 900, 5};
    const S_TransportShown hdlc{1, 1000, 900, 5};
    const S_TransportShown rf_set{1, 48, 48, 3};
    const S_TransportShown built{1, 2030, 2030, 1};
    // Example, "flag toggled while on RF": hdlc is set, RF with the flag on shows rf_set, and the
    // flag goes off and on again between RF steps. Optical then still brings back hdlc, the set in
    // force before the first RF.
    const SequenceCase cases[] = {
        {"flag on: RF brings its set", true, ipw, {method(RF)}, rf_set},
        {"flag on: back from RF to IPW", true, ipw, {method(RF), method(TCP)}, ipw},
        {"flag on: RF twice", true, hdlc, {method(RF), method(RF), method(TCP)}, hdlc},
        {"flag off: RF changes nothing", false, ipw, {method(RF)}, ipw},
        {"flag off: leaving RF restores the built set", false, ipw, {method(RF), method(TCP)}, built},
        {"flag toggled while on RF",
         true,
         hdlc,
         {method(RF), flag_off, method(RF), flag_on, method(RF), method(Optical)},
         hdlc},
        {"flag set while on RF takes the values shown",
         false,
         ipw,
         {method(RF), flag_on, method(RF), method(TCP)},
         ipw},
    };
    for (const SequenceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new panel so nothing saved in an earlier case carries over. The
        // menu outlives the panel, so its flag is set again each time.
        make_panel();
        set_rf_flag(c.flag);
        user_sets(c.user);
        for (const PanelStep& step : c.steps) {
            if (step.kind == PanelStep::Method)
                panel->set_default_params(step.method);
            else
                set_rf_flag(step.kind == PanelStep::FlagOn);
        }
        EXPECT_EQ(shown(), c.expected);
        expect_hdlc_fields(c.expected.transport == 1);
    }
}

// A unit connected over RF shows the RF set in force: "Модуль RF" chosen again saves nothing, so a later TCP/IP
// connection gets the set from before RF, never 48-byte frames and 3 attempts. A unit of another method shows
// its own set, which choosing RF saves.
TEST_F(TransportPanelTest, AViewedRfUnitsSetIsNeverSaved)
{
    // A unit with equal send and receive sizes on HDLC, connected by the given method.
    const auto unit_of = [](E_ConnectionMethod how, uint16_t size, uint8_t attempts) {
        T_GuiConnectParams params;
        params.MeterTransport = C_TrPr_Ident_HDLC;
        params.HDLC_MaxSendSize = size;
        params.HDLC_MaxReceiveSize = size;
        params.HDLC_AttemptsCount = attempts;
        params.cnct_method = how;
        return params;
    };
    make_panel();
    set_rf_flag(true);
    // The unit was connected over RF, so its 48/48/3 set is what is shown. Choosing RF saves
    // nothing, and TCP then gets the built 2030/2030/1.
    panel->fill(unit_of(RF, 48, 3));
    panel->set_default_params(RF);
    panel->set_default_params(TCP);
    EXPECT_EQ(shown(), (S_TransportShown{1, 2030, 2030, 1}));

    // A TCP unit's 1000/1000/5 is saved when RF is chosen and comes back on TCP.
    panel->fill(unit_of(TCP, 1000, 5));
    panel->set_default_params(RF);
    EXPECT_EQ(shown(), (S_TransportShown{1, 48, 48, 3}));
    panel->set_default_params(TCP);
    EXPECT_EQ(shown(), (S_TransportShown{1, 1000, 1000, 5}));
}

TEST(TransportPanel, WithoutASettingsMenuNoDefaultsApply)
{
    // With no settings menu, set_default_params must leave the user's 100 untouched.
    T_TypeTransportWidget panel(nullptr, nullptr);
    panel.findChild<QSpinBox*>("size_send_spin_box")->setValue(100);
    panel.set_default_params(RF);
    panel.set_default_params(TCP);
    EXPECT_EQ(panel.get_send_size(), 100);
}

TEST_F(TransportPanelTest, BrowsingLocksTheValuesButNotTheEye)
{
    panel->set_browsing_mode(true);
    // Browsing disables the four value widgets, yet the eye still expands the group.
    for (const char* name : {"type_combo_box", "size_send_spin_box", "size_recv_spin_box", "attempts_spin_box"})
        EXPECT_FALSE(child<QWidget>(name)->isEnabled()) << name;
    EXPECT_TRUE(eye()->isEnabled());
    QTest::mouseClick(eye(), Qt::LeftButton);
    EXPECT_TRUE(group_shown());
    panel->set_browsing_mode(false);
    EXPECT_TRUE(transports()->isEnabled());
}

TEST_F(TransportPanelTest, ResizeReportsTheOldSizeThenTheNew)
{
    // resized carries the old size first and the new size second, once per resize.
    QSignalSpy resized(panel.get(), &T_TypeTransportWidget::resized);
    const QSize old_size = panel->size();
    panel->resize(old_size + QSize(30, 10));
    ASSERT_EQ(resized.size(), 1);
    EXPECT_EQ(resized.at(0).at(0).toSize(), old_size);
    EXPECT_EQ(resized.at(0).at(1).toSize(), old_size + QSize(30, 10));
}

} // namespace

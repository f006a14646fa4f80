/*
 * Tests how T_CMDiagnostic turns held status codes into display text, and how its extended
 * diagnostics and serving cell are built from meter values. A code is held as a one-character
 * QString whose character code is the value. diag_decoded stores such a string in one field of a
 * fresh T_CMDiagnostic and returns that field's getter text. The parameterized table checks table
 * entries, the first value past each table's end, and inputs that are not one-character codes,
 * which must all decode to empty text. The plain tests check that the static lists line up with
 * the codes, the SIM names, and get_ext_diag and get_sell_info on null and on filled values.
 */
#include "gui_fixtures.h"
#include "pages/modules/t_cm_settings.h"

#include "values/zr_metervalue_net.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using Korvel::GUI::T_CMDiagnostic;
using T_CMExtDiag = Korvel::GUI::T_CMDiagnostic::T_CMExtendedDiagnostic;

namespace {

// A held code: the one character whose code is the value.
QString diag_code(ushort value)
{
    // For example, value 3 gives a one-character string whose code is 3, which is not the digit
    // "3"; the RegDigitIsNoCode case relies on that difference.
    return QString(QChar(value));
}

// Picks which of the four held fields diag_decoded writes, and so which getter decodes it.
enum class E_DiagField { Reg, Csd, Ps, Net };

QString diag_decoded(E_DiagField field, const QString& held)
{
    // A new object on each call, so the field written below is the only one that differs from the
    // defaults.
    T_CMDiagnostic diag;
    switch (field) {
    case E_DiagField::Reg:
        diag.reg_status = held;
        return diag.get_reg_status();
    case E_DiagField::Csd:
        diag.csd_status = held;
        return diag.get_csd_status();
    case E_DiagField::Ps:
        diag.ps_status = held;
        return diag.get_ps_status();
    case E_DiagField::Net:
        // The network type lives in the extended part and is decoded by that part's own getter,
        // not by T_CMDiagnostic.
        diag.ext_diag.net_type = held;
        return diag.ext_diag.get_net_type();
    }
    // Reached only if field holds a value outside the four enumerators; it gives an empty QString.
    return {};
}

// name becomes the suffix of each generated test name through the lambda at the end of the
// instantiation, so it may hold only letters, digits and underscores.
struct S_DiagCode {
    const char* name;
    E_DiagField field;
    QString held;
    QString text;
};

class DiagnosticCodes : public ::testing::TestWithParam<S_DiagCode> {};

// Each row runs alone: one field, one held string, one expected text.
TEST_P(DiagnosticCodes, DecodeToTheirText)
{
    EXPECT_EQ(diag_decoded(GetParam().field, GetParam().held), GetParam().text);
}

// The registration table has codes 0 to 5, so code 6 gives empty text. An empty string, two
// characters, the decoded text itself and the digit "3" also give empty text, because only one
// character whose code falls inside the table is decoded.
INSTANTIATE_TEST_SUITE_P(
    Table, DiagnosticCodes,
    ::testing::Values(
        S_DiagCode{"RegNotRegistered", E_DiagField::Reg, diag_code(0), "Не зарегистрирован"},
        S_DiagCode{"RegHome", E_DiagField::Reg, diag_code(1), "Зарегистрирован, домашняя сеть"},
        S_DiagCode{"RegSearching", E_DiagField::Reg, diag_code(2),
                   "Не зарегистрирован, но в настоящее время ищет нового оператора для регистрации"},
        S_DiagCode{"RegDenied", E_DiagField::Reg, diag_code(3), "Регистрация отклонена"},
        S_DiagCode{"RegUnknown", E_DiagField::Reg, diag_code(4), "Неизвестно"},
        S_DiagCode{"RegRoaming", E_DiagField::Reg, diag_code(5), "Зарегистрирован, роуминг"},
        S_DiagCode{"RegPastTheTable", E_DiagField::Reg, diag_code(6), ""},
        S_DiagCode{"RegEmptyText", E_DiagField::Reg, "", ""},
        S_DiagCode{"RegTwoCharacters", E_DiagField::Reg, diag_code(3) + diag_code(3), ""},
        S_DiagCode{"RegLibraryText", E_DiagField::Reg, "Регистрация отклонена", ""},
        S_DiagCode{"RegDigitIsNoCode", E_DiagField::Reg, "3", ""},
        S_DiagCode{"CsdIncoming", E_DiagField::Csd, diag_code(1), "Входящий звонок"},
        S_DiagCode{"CsdActive", E_DiagField::Csd, diag_code(2), "Активен"},
        S_DiagCode{"CsdPastTheTable", E_DiagField::Csd, diag_code(3), ""},
        S_DiagCode{"PsInactive", E_DiagField::Ps, diag_code(0), "Неактивна"},
        S_DiagCode{"PsHspda", E_DiagField::Ps, diag_code(4), "HSPDA"},
        S_DiagCode{"PsNb2", E_DiagField::Ps, diag_code(9), "LTE Cat NB2"},
        S_DiagCode{"PsPastTheTable", E_DiagField::Ps, diag_code(10), ""},
        S_DiagCode{"NetNotSet", E_DiagField::Net, diag_code(0), "Не задан"},
        S_DiagCode{"NetNbIot", E_DiagField::Net, diag_code(5), "NBIoT"},
        S_DiagCode{"NetPastTheTable", E_DiagField::Net, diag_code(6), ""},
        S_DiagCode{"NetEmptyText", E_DiagField::Net, "", ""}),
    [](const ::testing::TestParamInfo<S_DiagCode>& info) { return std::string(info.param.name); });

// Each list holds its table in value order: entry n is the text of code n.
TEST(DiagnosticTexts, ListsHoldTheTablesInValueOrder)
{
    // Pairs each field with its static list and the size that list must have.
    const struct {
        E_DiagField field;
        QStringList texts;
        int size;
    } lists[] = {{E_DiagField::Reg, T_CMDiagnostic::get_reg_statuses(), 6},
                 {E_DiagField::Csd, T_CMDiagnostic::get_csd_statuses(), 3},
                 {E_DiagField::Ps, T_CMDiagnostic::get_ps_statuses(), 10},
                 {E_DiagField::Net, T_CMExtDiag::get_net_types(), 6}};
    for (const auto& list : lists) {
        EXPECT_EQ(list.texts.size(), list.size);
        // Entry n must equal the decoding of code n; for example, get_reg_statuses().at(3) must
        // match the Reg text for diag_code(3).
        for (int n = 0; n < list.texts.size(); ++n)
            EXPECT_EQ(diag_decoded(list.field, diag_code(static_cast<ushort>(n))), list.texts.at(n));
    }
    // The SIM list has three names, for the numbers 0 to 2.
    EXPECT_EQ(T_CMExtDiag::get_sims(), (QStringList{"Не задан", "SIM1", "SIM2"}));
}

// The SIM number names only 0 to 2; "Неизвестно" belongs to the registration table alone.
TEST(DiagnosticTexts, SimNumbers)
{
    // 3 lies past the SIM list and 255 is the "none given" marker used further on; both must give
    // empty text.
    const std::pair<uint8_t, QString> cases[] = {{0, "Не задан"}, {1, "SIM1"}, {2, "SIM2"}, {3, ""}, {255, ""}};
    for (const auto& [sim, text] : cases) {
        T_CMExtDiag ext;
        ext.sim = sim;
        EXPECT_EQ(ext.get_sim(), text) << int(sim);
    }
}

// The extended part made from codes: the network type held as its one-character code, the state "never".
TEST(DiagnosticTexts, ExtendedPartFromCodes)
{
    // The constructor takes the network and SIM constants. It stores the network type as its
    // one-character code, so C_GPSNet_4G is held as code 3 and decodes to "4G".
    const T_CMExtDiag ext(Korvel::GUI::C_GPSNet_4G, Korvel::GUI::C_SIM_2, "+79001234567", "8970101", "250011",
                          "356938035643809", "Q7105-2.1");
    EXPECT_EQ(ext.net_type, diag_code(3));
    EXPECT_EQ(ext.get_net_type(), "4G");
    EXPECT_EQ(ext.get_sim(), "SIM2");
    EXPECT_EQ(ext.imei, "356938035643809");
    EXPECT_EQ(ext.state, T_CMDiagnostic::C_State_Never);
}

TEST(DiagnosticValues, NoExtendedValueGivesNoDataSixTimes)
{
    // With no value, each of the six text fields reads "Нет данных", sim takes the 255 marker and
    // state is NoValue.
    const T_CMExtDiag ext = T_CMDiagnostic::get_ext_diag(nullptr);
    EXPECT_EQ((QStringList{ext.net_type, ext.msisdn, ext.iccid, ext.imsi, ext.imei, ext.sw_version}),
              QStringList(QVector<QString>(6, "Нет данных").toList()));
    EXPECT_EQ(ext.sim, 255);
    EXPECT_EQ(ext.get_sim(), "");
    EXPECT_EQ(ext.state, T_CMDiagnostic::C_State_NoValue);
}

// Each text is the library's text of its value, its status included; the SIM number is the low byte of a
// delivered value, and stays "none given" when the module did not deliver it.
TEST(DiagnosticValues, ExtendedValueAsTheLibraryShowsIt)
{
    Korvel::Elmeter::T_MeterValue_ExtGSMDiagnostic value;
    value.NetType.SetGood(3);
    // 258 is 0x0102, so its low byte, and the sim number expected below, is 2.
    value.ActiveSIM.SetGood(258);
    value.MSISDN.SetGood(L"+79001234567");
    value.ICCID.SetGood(L"8970101234567890123");
    value.IMEI.SetGood(L"356938035643809");
    // Only the status is set here, so sw_version must carry the library's access-denied text
    // instead of a value.
    value.WareVer.Status = Korvel::Elmeter::C_MVS_AccessDenied;
    value.SetGood();

    T_CMExtDiag ext = T_CMDiagnostic::get_ext_diag(&value);
    // Compared against the library's own formatting of NetType, not a fixed string, so the test
    // follows whatever the library prints.
    EXPECT_EQ(ext.net_type, QString::fromStdWString(value.NetType.GetFrStr_Value(false)));
    EXPECT_FALSE(ext.net_type.isEmpty());
    EXPECT_EQ(ext.sim, 2);
    EXPECT_EQ(ext.msisdn, "+79001234567");
    EXPECT_EQ(ext.iccid, "8970101234567890123");
    // IMSI is never set, and the library shows an unread member as "-".
    EXPECT_EQ(ext.imsi, "-") << "not read";
    EXPECT_EQ(ext.imei, "356938035643809");
    EXPECT_EQ(ext.sw_version, "Доступ запрещён");
    EXPECT_EQ(ext.state, T_CMDiagnostic::C_State_Filled);

    // Once ActiveSIM is no longer delivered, a fresh call falls back to the 255 marker even though
    // the rest of the value is unchanged.
    value.ActiveSIM.Status = Korvel::Elmeter::C_MVS_AccessDenied;
    ext = T_CMDiagnostic::get_ext_diag(&value);
    EXPECT_EQ(ext.sim, 255);
    EXPECT_EQ(ext.get_sim(), "");
}

// The serving cell is taken whenever the module delivered it, whatever the status of the diagnostics as a
// whole; a cell not delivered (or no value) gives no numbers.
TEST(DiagnosticValues, ServingCell)
{
    EXPECT_EQ(T_CMDiagnostic::get_sell_info(nullptr).state, T_CMDiagnostic::C_State_NoValue);

    Korvel::Elmeter::T_MeterValue_GSMDiagnostic value;
    Korvel::Elmeter::T_MeterValue_GSM_CellInfo& cell = value.CellInfo;
    cell.CellID = 12345;
    cell.LocationID = 77;
    cell.SignalQuality = 20;
    cell.Ber = 3;
    cell.Mcc = 250;
    cell.Mnc = 1;
    // The largest 32-bit unsigned value, so any narrowing of the channel number on the way through
    // would show up.
    cell.ChanelNum = 4294967295u;
    cell.SetGood();
    // The value's own status: its Status member is the registration status.
    static_cast<Korvel::Elmeter::T_MeterValueBase&>(value).Status = Korvel::Elmeter::C_MVS_Bad;

    // The whole value's status is Bad, yet state is Filled, because only the cell's own status
    // decides.
    const T_CMDiagnostic::T_ServingCellInfo got = T_CMDiagnostic::get_sell_info(&value);
    EXPECT_EQ(got.state, T_CMDiagnostic::C_State_Filled);
    EXPECT_EQ(got.cell_id, 12345u);
    EXPECT_EQ(got.location_id, 77);
    EXPECT_EQ(got.signal_quality, 20);
    EXPECT_EQ(got.ber, 3);
    EXPECT_EQ(got.mcc, 250);
    EXPECT_EQ(got.mnc, 1);
    EXPECT_EQ(got.channel_number, 4294967295u);

    // The cell alone becomes not delivered, which turns the result back to NoValue.
    cell.Status = Korvel::Elmeter::C_MVS_AccessDenied;
    EXPECT_EQ(T_CMDiagnostic::get_sell_info(&value).state, T_CMDiagnostic::C_State_NoValue);
}

} // namespace

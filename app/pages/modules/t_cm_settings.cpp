/*
 * Turns the module's meter values into the SIM pages' records and turns those records back into
 * texts to show. Codes are kept as one-character texts or small numbers and read back through name
 * tables, where a code outside a table gives an empty text. get_sell_info and get_ext_diag build
 * the diagnostics parts and mark each one Filled or NoValue, while T_CMSettings::of copies the
 * settings. The free helpers first clear every field of a T_ScriptCmd_CM_GetSettings and then mark
 * only the values wanted for a read. After the read they take the passport back out, and they
 * unwrap the container's waiter record from a finished script.
 */
#include "pages/modules/t_cm_settings.h"

#include "common/t_commonfcns.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_base.h"
#include "values/zr_metervalue_net.h"

#include <QDateTime>
#include <QDebug>

#include <utility>

namespace Korvel::GUI {

using Korvel::Elmeter::C_MVS_Good;

namespace {

// Registration as the network registration report (+CREG) numbers it.
const QStringList cm_reg_status_texts{
    QStringLiteral("Не зарегистрирован"),
    QStringLiteral("Зарегистрирован, домашняя сеть"),
    QStringLiteral("Не зарегистрирован, но в настоящее время ищет нового оператора для регистрации"),
    QStringLiteral("Регистрация отклонена"),
    QStringLiteral("Неизвестно"),
    QStringLiteral("Зарегистрирован, роуминг"),
};
// Indexed by the call code, from 0 to 2; a larger code decodes to an empty text.
const QStringList cm_csd_status_texts{QStringLiteral("Неактивен"), QStringLiteral("Входящий звонок"),
                                      QStringLiteral("Активен")};
// 7 to 9 are kinds the library does not name.
const QStringList cm_ps_status_texts{
    QStringLiteral("Неактивна"), QStringLiteral("GPRS"),       QStringLiteral("EDGE"),
    QStringLiteral("UMTS"),      QStringLiteral("HSPDA"),      QStringLiteral("LTE"),
    QStringLiteral("CDMA"),      QStringLiteral("LTE Cat M1"), QStringLiteral("LTE Cat NB1"),
    QStringLiteral("LTE Cat NB2"),
};
// Follows E_GPSNetType's numbering, so a held code 3 (C_GPSNet_4G) reads back as "4G".
const QStringList cm_net_type_texts{QStringLiteral("Не задан"), QStringLiteral("2G"), QStringLiteral("3G"),
                                    QStringLiteral("4G"),       QStringLiteral("5G"), QStringLiteral("NBIoT")};
// Indexed by E_SIM, where 0 is the unset choice; the number 255 falls outside and gives an empty
// text.
const QStringList cm_sim_texts{QStringLiteral("Не задан"), QStringLiteral("SIM1"), QStringLiteral("SIM2")};
// Stands in each text of a diagnostics value that the module did not deliver.
const QString cm_no_data_txt = QStringLiteral("Нет данных");

// The SIM number of a diagnostics record whose SIM value was not given.
constexpr uint8_t cm_no_sim = 255;

// A held code is a text of exactly one character, whose code is the value.
QString decode_cm_code(const QString& held, const QStringList& texts)
{
    // QStringList::value gives an empty QString for an index past the end. A held text of any
    // other length, such as a library text put in by cm_shown_text, also gives empty; for example
    // "\x03" gives texts[3], while "abc" gives "".
    return held.size() == 1 ? texts.value(held.at(0).unicode()) : QString();
}

QString cm_value_text(const Korvel::Elmeter::T_MeterValueBase& value)
{
    // Converts the library's wide string into a QString; no status check is made here.
    return QString::fromStdWString(value.GetFrStr_Value(false));
}

} // namespace

// Each enum is stored as its number, the net type as a one-character text whose code is that
// number. For example, C_GPSNet_3G (2) becomes QChar(2), which get_net_type decodes to "3G".
T_CMDiagnostic::T_CMExtendedDiagnostic::T_CMExtendedDiagnostic(E_GPSNetType net, E_SIM sim, QString msisdn,
                                                               QString iccid, QString imsi, QString imei,
                                                               QString sw_version)
    : net_type(QChar(static_cast<char16_t>(net)))
    , sim(static_cast<uint8_t>(sim))
    , msisdn(std::move(msisdn))
    , iccid(std::move(iccid))
    , imsi(std::move(imsi))
    , imei(std::move(imei))
    , sw_version(std::move(sw_version))
{
}

QString T_CMDiagnostic::T_CMExtendedDiagnostic::get_net_type() const
{
    return decode_cm_code(net_type, cm_net_type_texts);
}

QString T_CMDiagnostic::T_CMExtendedDiagnostic::get_sim() const
{
    // A sim of 255, meaning no value was given, lies outside the three entries and gives an empty
    // text.
    return cm_sim_texts.value(sim);
}

QStringList T_CMDiagnostic::T_CMExtendedDiagnostic::get_sims()
{
    // Returns the whole table, in the same order as the E_SIM numbers.
    return cm_sim_texts;
}

QStringList T_CMDiagnostic::T_CMExtendedDiagnostic::get_net_types()
{
    return cm_net_type_texts;
}

// The cell is taken by its own status: the diagnostics value as a whole may be bad while its cell was read.
T_CMDiagnostic::T_ServingCellInfo T_CMDiagnostic::get_sell_info(
    const Korvel::Elmeter::T_MeterValue_GSMDiagnostic* value)
{
    T_ServingCellInfo cell;
    // A null value and a cell whose own status is not good are treated the same way: every number
    // stays 0 and only the state says that no value came.
    if (!value || value->CellInfo.Status != C_MVS_Good) {
        cell.state = C_State_NoValue;
        return cell;
    }
    const Korvel::Elmeter::T_MeterValue_GSM_CellInfo& got = value->CellInfo;
    cell.cell_id = got.CellID;
    cell.signal_quality = got.SignalQuality;
    cell.location_id = got.LocationID;
    cell.ber = got.Ber;
    cell.mcc = got.Mcc;
    cell.mnc = got.Mnc;
    // The channel number is taken from the library's ChanelNum member.
    cell.channel_number = got.ChanelNum;
    cell.state = C_State_Filled;
    return cell;
}

// Each text follows its value's status; a SIM number that was not delivered stays "none given".
T_CMDiagnostic::T_CMExtendedDiagnostic T_CMDiagnostic::get_ext_diag(
    const Korvel::Elmeter::T_MeterValue_ExtGSMDiagnostic* value)
{
    T_CMExtendedDiagnostic ext;
    // Set before either branch, so both the null path and an ActiveSIM without a good status leave
    // 255 in place.
    ext.sim = cm_no_sim;
    if (!value) {
        // Every text gets the no-data text. net_type then holds a multi-character text rather than
        // a code, so get_net_type returns empty for it.
        for (QString* text : {&ext.net_type, &ext.msisdn, &ext.iccid, &ext.imsi, &ext.imei, &ext.sw_version})
            *text = cm_no_data_txt;
        ext.state = C_State_NoValue;
        return ext;
    }
    // Holds the library's text for the value, not a one-character code, so get_net_type decodes it
    // only when that text happens to be a single character.
    ext.net_type = cm_value_text(value->NetType);
    if (value->ActiveSIM.Status == C_MVS_Good)
        ext.sim = static_cast<uint8_t>(value->ActiveSIM.Value & 0xFF);
    // The texts are taken whatever each value's own status is.
    ext.msisdn = cm_value_text(value->MSISDN);
    ext.iccid = cm_value_text(value->ICCID);
    ext.imsi = cm_value_text(value->IMSI);
    ext.imei = cm_value_text(value->IMEI);
    ext.sw_version = cm_value_text(value->WareVer);
    // Filled even when some of the single values were not good, since only the whole value was
    // checked, and that by the caller.
    ext.state = C_State_Filled;
    return ext;
}

QString T_CMDiagnostic::get_reg_status() const
{
    // When reg_status holds a shown text such as "Нет данных" rather than a code, this gives an
    // empty text.
    return decode_cm_code(reg_status, cm_reg_status_texts);
}

QString T_CMDiagnostic::get_csd_status() const
{
    return decode_cm_code(csd_status, cm_csd_status_texts);
}

QString T_CMDiagnostic::get_ps_status() const
{
    return decode_cm_code(ps_status, cm_ps_status_texts);
}

QStringList T_CMDiagnostic::get_reg_statuses()
{
    return cm_reg_status_texts;
}

QStringList T_CMDiagnostic::get_csd_statuses()
{
    return cm_csd_status_texts;
}

QStringList T_CMDiagnostic::get_ps_statuses()
{
    return cm_ps_status_texts;
}

QString T_CMSettings::T_CMExtendedSettings::get_pref_sim() const
{
    // A pref_sim outside 0 to 2 gives an empty text.
    return cm_sim_texts.value(pref_sim);
}

QStringList T_CMSettings::T_CMExtendedSettings::get_sims()
{
    return cm_sim_texts;
}

QStringList T_CMSettings::T_CMExtendedSettings::get_net_types()
{
    return cm_net_type_texts;
}

T_CMSettings T_CMSettings::of(const Korvel::Elmeter::T_MeterValue_GPRSSettings& gprs,
                              const Korvel::Elmeter::T_MeterValue_ExtGSMSettings& ext_gsm)
{
    T_CMSettings settings;
    settings.apn_addr = QString::fromStdWString(gprs.APN.Value);
    // Each cast keeps only the low bits: a PIN value of 70000 becomes 4464 as a uint16_t.
    settings.pin = static_cast<uint16_t>(gprs.PIN.Value);
    settings.ext.apn_login = QString::fromStdWString(ext_gsm.APN_Login.Value);
    settings.ext.apn_password = QString::fromStdWString(ext_gsm.APN_Password.Value);
    // Copied as the whole library value together with its dictionary, not narrowed to a number.
    settings.ext.pref_net = ext_gsm.PreferredNet;
    settings.ext.pref_sim = static_cast<uint8_t>(ext_gsm.PreferredSIM.Value);
    settings.ext.sim_timeout = static_cast<uint16_t>(ext_gsm.TimeOutChangeSIM.Value);
    settings.ext.cnct_check_timeout = static_cast<uint16_t>(ext_gsm.TimeOutCheck.Value);
    settings.ext.cnct_break_timeout = static_cast<uint16_t>(ext_gsm.TimeOutDISC.Value);
    return settings;
}

QString cm_shown_text(const Korvel::Elmeter::T_MeterValueBase& value)
{
    // IsEmpty is checked first, so an absent value shows the no-data text instead of whatever the
    // library prints for it.
    return value.IsEmpty() ? cm_no_data_txt : cm_value_text(value);
}

void set_sim_read_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd, unsigned char sim, bool diagnostics)
{
    // Every field is cleared first, so nothing marked by an earlier call on the same command is
    // read again; only the pair chosen below is set to 1.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        cmd.GetFieldOnIndex(i).Ptr->ReadMode = 0;
    // Any number other than 2 counts as SIM 1, so 0 reads SIM 1's values.
    const bool first = sim != 2;
    const auto mode = [](bool on) -> uint16_t { return on ? 1 : 0; };
    // Example: sim 2 with diagnostics true sets only GSMDiagnostic_SIM2 and ExtGSMDiagnostic_SIM2
    // to 1, and all six other flags here to 0.
    cmd.GPRS_SIM1.ReadMode = cmd.ExtGSM_SIM1.ReadMode = mode(!diagnostics && first);
    cmd.GPRS_SIM2.ReadMode = cmd.ExtGSM_SIM2.ReadMode = mode(!diagnostics && !first);
    cmd.GSMDiagnostic_SIM1.ReadMode = cmd.ExtGSMDiagnostic_SIM1.ReadMode = mode(diagnostics && first);
    cmd.GSMDiagnostic_SIM2.ReadMode = cmd.ExtGSMDiagnostic_SIM2.ReadMode = mode(diagnostics && !first);
}

void set_passport_read_mode(Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd)
{
    // Cleared for the same reason as in set_sim_read_mode, so that only the passport fields set
    // next are read.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i)
        cmd.GetFieldOnIndex(i).Ptr->ReadMode = 0;
    T_CommonFcns::set_read_passport_mode(&cmd, true);
}

void take_passport(T_CMPassportData& passport, const Korvel::Elmeter::T_ScriptCmd_CM_GetSettings& cmd)
{
    const auto text = [](const Korvel::Elmeter::T_MeterValue_String& value) {
        // A string that is not good gives an empty text, and a date that is not good gives a null
        // QDateTime.
        return value.IsGood() ? QString::fromStdWString(value.Value) : QString();
    };
    passport.serial = text(cmd.Serial);
    passport.model = text(cmd.Model);
    passport.firmware_version = text(cmd.Ware);
    passport.manufacturer = text(cmd.Manufacture);
    passport.protocol_version = text(cmd.ProtocolVer);
    passport.release_date =
        cmd.MnfDate.IsGood() ? T_CommonFcns::tdatetime_to_datetime(cmd.MnfDate.Value) : QDateTime();
}

std::optional<T_WaiterWidget> cm_sim_container_record(const Korvel::Elmeter::T_MeterScript& script,
                                                      const QVariant& waiter)
{
    // Checked before the waiter, so a failed script is dropped whatever its waiter holds.
    if (!script.Result) {
        qDebug() << "Результаты скрипта не вывожу - т.к. он завершился полным обломом";
        return std::nullopt;
    }
    // Guards value<T_WaiterWidget>(), which would otherwise give a default record for a variant
    // holding another type.
    if (!waiter.canConvert<T_WaiterWidget>()) {
        qDebug() << "Не могу привести ожидающего к T_WaiterWidget";
        return std::nullopt;
    }
    return waiter.value<T_WaiterWidget>();
}

} // namespace Korvel::GUI

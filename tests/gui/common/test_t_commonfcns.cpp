/*
 * Tests the text and selection helpers of T_CommonFcns: values and units under the data view,
 * TVariant and date texts, tariff calendar texts, word wrapping, the widget width in characters,
 * read and write modes of communication-module commands, push checks, folder copy, sleep and
 * posted message boxes. Parameterised suites turn each table row into its own named test.
 * unit_scaler and data_view_of build inputs from a unit and a raw view number, and select_all
 * gives each module command a known starting state. Folder tests run in a fresh work folder, and
 * the message tests answer real modal boxes while the event loop runs.
 */
#include "gui_fixtures.h"
#include "common/t_commonfcns.h"
#include "values/zr_metervalue_misc.h"
#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_metervalue_simple.h"
#include "script/zr_scmd_cm.h"
#include "script/zr_scmd_push.h"
#include "zr_variant.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

using Korvel::Elmeter::T_DLMS_Scaler;
using Korvel::Elmeter::T_MeterValue_Calendar;
using Korvel::Elmeter::T_MeterValueBase;
using Korvel::GUI::T_CommonFcns;
using Korvel::GUI::T_DataViewCustomStruct;
using Korvel::GUI::T_DataViewCustomStructAction;
using Korvel::System::TVariant;

namespace {

// Only the unit is set; every other scaler field keeps its default, so a case's result depends on
// the unit and the view alone.
T_DLMS_Scaler unit_scaler(Korvel::Elmeter::E_COSEM_Unit edizm)
{
    T_DLMS_Scaler scaler;
    scaler.Edizm = edizm;
    return scaler;
}

// The raw number is cast straight to the enum, so a case can pass a view with no name, such as 7.
T_DataViewCustomStruct data_view_of(uint32_t value)
{
    T_DataViewCustomStruct result;
    result.val_view.e_val_view = static_cast<T_DataViewCustomStructAction::E_ValView>(value);
    return result;
}

// ---- values under the data view ----

struct ScalingCase {
    // view 0 shows values as read and 1 in kilo units; precision is the number of decimals; the
    // two texts are what the helpers must give.
    const char* name;
    Korvel::Elmeter::E_COSEM_Unit unit;
    uint32_t view;
    double x;
    int precision;
    const char* value_text;
    const char* unit_text;
};

class ScalingTest : public ::testing::TestWithParam<ScalingCase> {};

TEST_P(ScalingTest, ValueAndUnitTextsAndTheWayBack)
{
    const ScalingCase& c = GetParam();
    const T_DataViewCustomStruct data_view = data_view_of(c.view);
    const T_DLMS_Scaler scaler = unit_scaler(c.unit);
    // Each case goes through the double and QVariant overloads, the unit text and the combined
    // text, and to_val followed by to_cmd_val must return x; WattKilo: 1500 / 1000 with 2 decimals
    // gives "1.50" and "кВт".
    EXPECT_EQ(T_CommonFcns::to_str(data_view, c.x, scaler, c.precision), c.value_text);
    EXPECT_EQ(T_CommonFcns::to_str(data_view, QVariant(c.x), scaler, c.precision), c.value_text);
    EXPECT_EQ(T_CommonFcns::to_edizm_str(data_view, scaler), QString::fromUtf8(c.unit_text));
    EXPECT_EQ(T_CommonFcns::to_val_with_edizm_str(data_view, c.x, scaler, c.precision, " "),
              QString::fromUtf8(c.value_text) + " " + QString::fromUtf8(c.unit_text));
    EXPECT_DOUBLE_EQ(T_CommonFcns::to_cmd_val(data_view, T_CommonFcns::to_val(data_view, c.x, scaler), scaler), c.x);
}

using namespace Korvel::Elmeter;
// Kilo divides watts, watt-hours, joules and vars by 1000, and the unknown view 7 behaves like
// kilo; amperes, the meter constant and the per-volume and per-mass units keep their value under
// kilo.
INSTANTIATE_TEST_SUITE_P(
    Units, ScalingTest,
    ::testing::Values(ScalingCase{"WattKilo", C_COSEM_Unit_Watt, 1, 1500, 2, "1.50", "кВт"},
                      ScalingCase{"WattAsRead", C_COSEM_Unit_Watt, 0, 1500, 2, "1500.00", "Вт"},
                      ScalingCase{"WattHourKilo", C_COSEM_Unit_WattHour, 1, 123456, 3, "123.456", "кВт·ч"},
                      ScalingCase{"JouleKilo", C_COSEM_Unit_Joule, 1, 2500, 1, "2.5", "кДж"},
                      ScalingCase{"VarUnknownViewLikeKilo", C_COSEM_Unit_Var, 7, 2000, 1, "2.0", "квар"},
                      ScalingCase{"AmpereNotScaled", C_COSEM_Unit_Ampere, 1, 5, 2, "5.00", "А"},
                      ScalingCase{"MeterConstantNotScaled", C_COSEM_Unit_EMC_RW, 1, 1000, 0, "1000", ""},
                      ScalingCase{"JoulePerCubicMetreNotScaled", C_COSEM_Unit_JoulePerM3, 1, 500, 1, "500.0",
                                  "Дж/м³"},
                      ScalingCase{"JoulePerKilogramNotScaled", C_COSEM_Unit_SpecEnergy, 1, 40, 0, "40", "Дж/кг"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataView, NoNumberGivesEmptyTextAndTheChoicesHaveTheirTexts)
{
    // A QVariant that holds no number gives an empty text instead of a zero.
    EXPECT_TRUE(T_CommonFcns::to_str(data_view_of(1), QVariant("abc"), unit_scaler(C_COSEM_Unit_Watt), 2).isEmpty());
    EXPECT_EQ(T_DataViewCustomStructAction::T_ValViewCustomStruct::get_val_view_list(),
              QStringList({"Не переводить значения", "Переводить значения в кВатт, кВар и т.д."}));
    EXPECT_EQ(data_view_of(1).val_view.get_e_val_view_str(), "Переводить значения в кВатт, кВар и т.д.");
}

struct VariantCase {
    const char* name;
    std::function<void(TVariant&)> set;
    Korvel::Elmeter::E_COSEM_Unit unit;
    uint32_t view;
    const char* text;
};

class VariantTextTest : public ::testing::TestWithParam<VariantCase> {};

TEST_P(VariantTextTest, UnderTheDataView)
{
    const VariantCase& c = GetParam();
    TVariant v;
    c.set(v);
    // Unlike the double cases, this overload also takes the format used for date and time values.
    EXPECT_EQ(T_CommonFcns::to_str(data_view_of(c.view), v, unit_scaler(c.unit), 2, "dd.MM.yyyy hh:mm:ss"),
              QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(
    Tags, VariantTextTest,
    ::testing::Values(
        VariantCase{"UIntWattKiloKeepsDecimals", [](TVariant& v) { v.Set_UInt(1200); }, C_COSEM_Unit_Watt, 1, "1.200"},
        VariantCase{"UIntWattAsRead", [](TVariant& v) { v.Set_UInt(1200); }, C_COSEM_Unit_Watt, 0, "1200"},
        VariantCase{"SIntVarKilo", [](TVariant& v) { v.Set_SInt(-1500); }, C_COSEM_Unit_Var, 1, "-1.500"},
        VariantCase{"UIntAmpereNoDecimals", [](TVariant& v) { v.Set_UInt(1200); }, C_COSEM_Unit_Ampere, 1, "1200"},
        VariantCase{"UIntMeterConstantNoDecimals", [](TVariant& v) { v.Set_UInt(1600); }, C_COSEM_Unit_EMC_RW, 1,
                    "1600"},
        VariantCase{"DoubleWattKilo", [](TVariant& v) { v.Set_Double(1250.0, 1); }, C_COSEM_Unit_Watt, 1, "1.25"},
        VariantCase{"Bool", [](TVariant& v) { v.Set_Bool(true); }, C_COSEM_Unit_Watt, 1, "1"},
        VariantCase{"Text", [](TVariant& v) { v.Set_WStr(L"Счётчик"); }, C_COSEM_Unit_Watt, 1, "Счётчик"},
        VariantCase{"DateTime",
                    [](TVariant& v) { v.Set_DT(Korvel::System::TDateTime(2024, 3, 5, 7, 8, 9, 0)); },
                    C_COSEM_Unit_NoSpecified, 1, "05.03.2024 07:08:09"},
        VariantCase{"Null", [](TVariant& v) { v.Set_NULL(); }, C_COSEM_Unit_Watt, 1, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VariantText, WithoutDataViewAndAsQVariant)
{
    TVariant v;
    v.Set_Double(2.5, 1);
    // Without a data view the value prints with the given precision; the largest uint64 value must
    // reach both the text and the QVariant intact, and NULL becomes an invalid QVariant.
    EXPECT_EQ(T_CommonFcns::to_str(v, 3, QString()), "2.500");
    EXPECT_EQ(T_CommonFcns::tvariant_to_variant(v), QVariant(2.5));
    v.Set_UInt(18446744073709551615ULL);
    EXPECT_EQ(T_CommonFcns::to_str(v, 0, QString()), "18446744073709551615");
    EXPECT_EQ(T_CommonFcns::tvariant_to_variant(v).toULongLong(), 18446744073709551615ULL);
    v.Set_NULL();
    EXPECT_FALSE(T_CommonFcns::tvariant_to_variant(v).isValid());
}

TEST(DateTexts, DateWordsBlankAndTimeWithStarsForWildcards)
{
    Korvel::System::TDateTime t(2024, 3, 5, 7, 8, 9, 0);
    EXPECT_TRUE(T_CommonFcns::get_date_str(t).endsWith(" 07:08:09")) << T_CommonFcns::get_date_str(t).toStdString();
    // 0xFF in a field stands for "any value", and the time text shows it as stars.
    t.Seconds = 0xFF;
    EXPECT_TRUE(T_CommonFcns::get_date_str(t).endsWith(" 07:08:**"));
    // The QDateTime and TDateTime overloads must agree for the same moment.
    EXPECT_EQ(T_CommonFcns::get_date_str(QDateTime(QDate(2024, 3, 5), QTime(23, 59, 1))),
              T_CommonFcns::get_date_str(Korvel::System::TDateTime(2024, 3, 5, 23, 59, 1, 0)));
}

// ---- tariff calendar texts ----

TEST(CalendarTexts, SwitchesReadBackAndSortOnlyACopy)
{
    T_MeterValue_Calendar::T_Sutras day;
    // Switches are added out of time order; the sorted text orders only a copy, so the day's own
    // vector keeps its insertion order.
    day.AddSwitch(12, 0, 3);
    day.AddSwitch(6, 30, 2);
    day.AddSwitch(6, 15, 1);
    EXPECT_EQ(T_CommonFcns::get_switch(day.Switchs.at(1)), "06:30-T2");
    EXPECT_EQ(T_CommonFcns::get_switches(day, ", ", false), "12:00-T3, 06:30-T2, 06:15-T1");
    EXPECT_EQ(T_CommonFcns::get_switches(day, ", ", true), "06:15-T1, 06:30-T2, 12:00-T3");
    EXPECT_EQ(day.Switchs.front().Start.Hours, 12) << "the day itself keeps its order";

    day.AddSwitch(7, 5, 2);
    EXPECT_EQ(T_CommonFcns::get_switch(day.Switchs.back()), "07:05-T2");
    T_MeterValue_Calendar::T_Sutras other;
    other.AddSwitch(12, 30, 10);
    EXPECT_EQ(T_CommonFcns::get_switch(other.Switchs.back()), "12:30-T10");
    // Hours and minutes are read before "-T"; a text with no tariff part gives 0:00, and
    // unreadable hours give 0 while the minutes are still read.
    EXPECT_EQ(T_CommonFcns::get_hours_minutes("07:05-T2"), std::make_pair(uint8_t{7}, uint8_t{5}));
    EXPECT_EQ(T_CommonFcns::get_hours_minutes("12:30-T10"), std::make_pair(uint8_t{12}, uint8_t{30}));
    EXPECT_EQ(T_CommonFcns::get_hours_minutes("07:05"), std::make_pair(uint8_t{0}, uint8_t{0}));
    EXPECT_EQ(T_CommonFcns::get_hours_minutes("xx:05-T1"), std::make_pair(uint8_t{0}, uint8_t{5}));
}

TEST(CalendarTexts, WeekLineAndDayNames)
{
    T_MeterValue_Calendar calendar;
    // AddWeek takes the day schedule ids from Monday to Sunday; get_day_of_week_id counts Monday
    // as 0, so 7 is out of range and gives an empty text.
    const auto& week = calendar.AddWeek("Зима", 1, 1, 1, 1, 1, 2, 2);
    EXPECT_EQ(T_CommonFcns::get_week(week, ", "), "Пн:1, Вт:1, Ср:1, Чт:1, Пт:1, Сб:2, Вс:2");
    EXPECT_EQ(T_CommonFcns::get_day_of_week_id(0, 3), "Пн:3");
    EXPECT_TRUE(T_CommonFcns::get_day_of_week_id(7, 1).isEmpty());
}

TEST(CalendarTexts, NumberedItemsAndTheirParsing)
{
    EXPECT_EQ(T_CommonFcns::get_txt_cnt("Сезоны", 4), "Сезоны (4 шт.):");
    // A numeric id is joined with ". ", a text id with a plain space.
    EXPECT_EQ(T_CommonFcns::get_id_txt(12, "Зима"), "12. Зима");
    EXPECT_EQ(T_CommonFcns::get_id_txt(QString("12"), "Зима"), "12 Зима");
    EXPECT_EQ(T_CommonFcns::get_id_name_txt(12, "Зима", QString()), "12. Зима ");
    // get_id_name finds a name only in the form get_id_name_txt gives, with the trailing space, so
    // "12. Зима" gives an empty name; get_id reads the leading number and gives 0 when there is
    // none.
    EXPECT_EQ(T_CommonFcns::get_id_name(T_CommonFcns::get_id_name_txt(12, "Зима", QString())), "Зима");
    EXPECT_TRUE(T_CommonFcns::get_id_name("12. Зима").isEmpty());
    EXPECT_EQ(T_CommonFcns::get_id("12. Зима"), 12U);
    EXPECT_EQ(T_CommonFcns::get_id("Зима"), 0U);
    EXPECT_EQ(T_CommonFcns::get_id("x. Зима"), 0U);
}

// ---- wrapping and widget width ----

TEST(Wrapping, WordsGoToLinesOfTheWidth)
{
    // Runs of spaces collapse, a word longer than the width stays whole on a line of its own, and
    // a text that already has line breaks is returned unchanged.
    EXPECT_EQ(T_CommonFcns::do_wrap("aaa bbb ccc ddd", 8), "aaa bbb\nccc ddd");
    EXPECT_EQ(T_CommonFcns::do_wrap("aaa   bbb", 3), "aaa\nbbb");
    EXPECT_EQ(T_CommonFcns::do_wrap("a verylongword b", 5), "a\nverylongword\nb");
    EXPECT_EQ(T_CommonFcns::do_wrap("short", 5), "short");
    EXPECT_EQ(T_CommonFcns::do_wrap("aaa bbb\nccc ddd", 3), "aaa bbb\nccc ddd");
}

TEST(Wrapping, WidthAboveTheLimitWrapsAtTheLimit)
{
    // 60 four-letter words with 59 spaces make 299 characters; any width from 255 up wraps at 255,
    // so 51 words (254 characters) fill the first line and the 52nd would reach 259.
    QStringList words;
    for (int i = 0; i < 60; ++i)
        words.append("word");
    const QString text = words.join(' '); // 299 characters
    for (unsigned short width : {256, 300}) {
        const QStringList lines = T_CommonFcns::do_wrap(text, width).split('\n');
        ASSERT_EQ(lines.size(), 2) << width;
        EXPECT_EQ(lines.at(0).length(), 254) << "not the " << width % 256 << " a wrap-around would give";
        EXPECT_EQ(lines.join(' '), text);
    }
    EXPECT_EQ(T_CommonFcns::do_wrap(text, 299), T_CommonFcns::do_wrap(text, 255));
}

TEST(WidgetLength, CharactersThatFitAtMost255)
{
    // A null widget gives 0; a width of 20.5 'W' characters rounds down to 20, and 300 is capped
    // at 255.
    EXPECT_EQ(T_CommonFcns::get_length(nullptr), 0);
    QComboBox box;
    const int w_width = QFontMetrics(box.font()).horizontalAdvance('W');
    box.resize(w_width * 20 + w_width / 2, 30);
    EXPECT_EQ(T_CommonFcns::get_length(&box), 20);
    box.resize(w_width * 300, 30);
    EXPECT_EQ(T_CommonFcns::get_length(&box), 255) << "300 would have wrapped to 44";
}

// ---- communication-module selection and push checks ----

// Every item selected and present with write access, so each case starts from a known state.
template <class T_Cmd>
void select_all(T_Cmd& cmd)
{
    // Every field gets read-write access and both modes 1, so a zero seen later comes from the
    // call under test.
    for (unsigned i = 0; i < cmd.GetCount_Fields(); ++i) {
        T_MeterValueBase* value = cmd.GetFieldOnIndex(i).Ptr;
        value->SetAccessMode_RW();
        value->ReadMode = 1;
        value->WriteMode = 1;
    }
}

TEST(ModuleSelection, DisableAllKeepsAutoConnectItemsTheModuleLacks)
{
    T_ScriptCmd_CM_GetSettings read;
    select_all(read);
    read.AC_CommWin.SetAccessMode_NP();
    // On the read command every present field, array entries included, loses its read mode;
    // AC_CommWin, marked not present, keeps its mode.
    T_CommonFcns::set_all_disable(&read);
    for (T_MeterValueBase* v : std::initializer_list<T_MeterValueBase*>{
             &read.Serial, &read.MnfDate, &read.AC_Mode, &read.AC_AddrList, &read.TCPUDPSetup[3],
             &read.IP4Settings[0], &read.PushSettings[2], &read.GPRS_SIM2, &read.ExtGSMDiagnostic_SIM2,
             &read.HDLCSettings})
        EXPECT_EQ(v->ReadMode, 0);
    EXPECT_EQ(read.AC_CommWin.ReadMode, 1) << "not present: left alone";

    T_ScriptCmd_CM_SetSettings write;
    select_all(write);
    // On the write command only write modes are cleared.
    T_CommonFcns::set_all_disable(&write);
    EXPECT_EQ(write.Serial.WriteMode, 0);
    EXPECT_EQ(write.HDLCSettings.WriteMode, 0);
    EXPECT_EQ(write.Serial.ReadMode, 1) << "the write command's read modes stay";

    // The call with a null command must return without touching anything.
    T_CommonFcns::set_all_disable(static_cast<T_ScriptCmd_CM_GetSettings*>(nullptr));
}

TEST(ModuleSelection, ArraysOnly)
{
    T_ScriptCmd_CM_SetSettings write;
    select_all(write);
    // Only the array entries lose their write mode; single fields keep theirs.
    T_CommonFcns::set_all_arr_disable(&write);
    EXPECT_EQ(write.TCPUDPSetup[1].WriteMode, 0);
    EXPECT_EQ(write.IP4Settings[2].WriteMode, 0);
    EXPECT_EQ(write.PushSettings[3].WriteMode, 0);
    EXPECT_EQ(write.Serial.WriteMode, 1);
    EXPECT_EQ(write.GPRS_SIM1.WriteMode, 1);
}

TEST(ModuleSelection, PassportAndAutoConnectFollowPresenceAndWriteAccess)
{
    T_ScriptCmd_CM_GetSettings read;
    select_all(read);
    read.Model.SetAccessMode_NP();
    T_CommonFcns::set_all_disable(&read);
    // Passport reads are switched on even for Model, which is marked not present.
    T_CommonFcns::set_read_passport_mode(&read, true);
    EXPECT_EQ(read.Model.ReadMode, 1) << "passport reads go out present or not";
    EXPECT_EQ(read.MnfDate.ReadMode, 1);
    read.AC_Attempts.SetAccessMode_NP();
    read.AC_Attempts.ReadMode = 0;
    // Auto-connect reads follow presence: AC_Attempts, not present, stays at 0.
    T_CommonFcns::set_read_autocnct_mode(&read, true);
    EXPECT_EQ(read.AC_Mode.ReadMode, 1);
    EXPECT_EQ(read.AC_Attempts.ReadMode, 0);

    T_ScriptCmd_CM_SetSettings write;
    select_all(write);
    T_CommonFcns::set_all_disable(&write);
    write.Model.SetAccessMode_RO();
    write.AC_Mode.SetAccessMode_RO();
    write.AC_Mode.WriteMode = 7;
    write.AC_CommWin.SetAccessMode_NP();
    write.AC_CommWin.WriteMode = 5;
    // Passport writes go on only for writable fields; read-only Model stays at 0.
    T_CommonFcns::set_write_passport_mode(&write, true);
    EXPECT_EQ(write.Serial.WriteMode, 1);
    EXPECT_EQ(write.Model.WriteMode, 0) << "read-only keeps its mode";
    // Switching auto-connect on leaves read-only AC_Mode at 7, while switching it off clears it;
    // AC_CommWin, not present, keeps 5 both times.
    T_CommonFcns::set_write_autocnct_mode(&write, true);
    EXPECT_EQ(write.AC_Attempts.WriteMode, 1);
    EXPECT_EQ(write.AC_Mode.WriteMode, 7) << "present but read-only: as it was";
    T_CommonFcns::set_write_autocnct_mode(&write, false);
    EXPECT_EQ(write.AC_Mode.WriteMode, 0);
    EXPECT_EQ(write.AC_CommWin.WriteMode, 5) << "not present: left alone";
    T_CommonFcns::set_write_passport_mode(&write, false);
    EXPECT_EQ(write.Serial.WriteMode, 0);
}

TEST(PushCheck, ModuleChannelsAndModelSupport)
{
    T_ScriptCmd_CM_GetSettings module;
    // With every push channel not present the module has no push; one present channel is enough,
    // and a null module counts as having push.
    for (auto& channel : module.PushSettings)
        channel.SetAccessMode_NP();
    EXPECT_FALSE(T_CommonFcns::has_push(&module));
    module.PushSettings[2].SetAccessMode_RW();
    EXPECT_TRUE(T_CommonFcns::has_push(&module));
    EXPECT_TRUE(T_CommonFcns::has_push(static_cast<const T_ScriptCmd_CM_GetSettings*>(nullptr)));

    T_ScriptCmd_GetPushSettings push;
    // Push support "Spodes3" counts as no push and "Spodes4" as push; a null command again counts
    // as push.
    push.PushInfo.PushSupport = Korvel::Elmeter::C_PushSupport_Spodes3;
    EXPECT_FALSE(T_CommonFcns::has_push(&push));
    push.PushInfo.PushSupport = Korvel::Elmeter::C_PushSupport_Spodes4;
    EXPECT_TRUE(T_CommonFcns::has_push(&push));
    EXPECT_TRUE(T_CommonFcns::has_push(static_cast<const T_ScriptCmd_GetPushSettings*>(nullptr)));
}

// ---- folder copy ----

class FolderCopyTest : public gui_test::WorkFolderTest {
protected:
    // Creates the file's folders first, since a path can be several levels deep.
    void put(const QString& path, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(work_path(path)).path());
        QFile file(work_path(path));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QByteArray read(const QString& path) const
    {
        QFile file(work_path(path));
        // An absent file reads as "<missing>", so a failed comparison shows the file was not there
        // instead of an empty text.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
};

TEST_F(FolderCopyTest, WriteProtectedTargetIsReportedAndNothingIsLost)
{
    put("new/a.txt", "new a");
    put("new/sub/b.txt", "new b");
    put("new/skipme/c.txt", "c");
    put("app/a.txt", "old a");
    put("app/other.txt", "other");
    // Making the target's a.txt read-only makes its replacement fail while the other files still
    // copy.
    ASSERT_TRUE(QFile::setPermissions(work_path("app/a.txt"), QFile::ReadOwner | QFile::ReadGroup));

    QStringList not_copied;
    // The copy reports failure, lists the source path of each file it could not copy, skips the
    // "skipme" folder and must leave no temporary file behind in the target.
    EXPECT_FALSE(T_CommonFcns::copy(work_path("new"), "app", {"skipme"}, QString(), &not_copied));
    EXPECT_EQ(not_copied, QStringList({work_path("new/a.txt")}));
    EXPECT_EQ(read("app/a.txt"), "old a");
    EXPECT_EQ(read("app/other.txt"), "other");
    EXPECT_EQ(read("app/sub/b.txt"), "new b");
    EXPECT_FALSE(QFile::exists(work_path("app/skipme")));
    EXPECT_EQ(read("new/a.txt"), "new a") << "the source is untouched";
    EXPECT_EQ(QDir(work_path("app")).entryList(QDir::Files), QStringList({"a.txt", "other.txt"}))
        << "no temporary file is left";
}

TEST_F(FolderCopyTest, ReplacesFilesAndResolvesTheTargetOnce)
{
    put("new/a.txt", "new a");
    put("new/deep/er/b.txt", "new b");
    put("app/a.txt", "old a");
    QStringList not_copied;
    // Existing files are replaced and nested folders created; none of them may appear inside the
    // source folder.
    EXPECT_TRUE(T_CommonFcns::copy(work_path("new"), "app", {}, QString(), &not_copied));
    EXPECT_TRUE(not_copied.isEmpty());
    EXPECT_EQ(read("app/a.txt"), "new a");
    EXPECT_EQ(read("app/deep/er/b.txt"), "new b");
    EXPECT_FALSE(QDir(work_path("new/app")).exists()) << "the subfolders go where the files go";

    // A missing source folder makes the copy fail.
    EXPECT_FALSE(T_CommonFcns::copy(work_path("absent"), "app", {}, QString(), &not_copied));
}

TEST(Sleep, ZeroReturnsAtOnceAndAWaitLastsItsTime)
{
    QElapsedTimer timer;
    timer.start();
    // sleep(0) returns at once; the 30 ms wait makes the total at least 30 ms.
    T_CommonFcns::sleep(0);
    T_CommonFcns::sleep(30);
    EXPECT_GE(timer.elapsed(), 30);
}

} // namespace

// A posted box opens only once the caller has returned to the event loop, with its title and text.
TEST(Messages, APostedBoxOpensFromTheEventLoop)
{
    QString title;
    QString text;
    gui_test::ModalAnswerer answer([&](QDialog* dialog) {
        auto* box = qobject_cast<QMessageBox*>(dialog);
        ASSERT_NE(box, nullptr);
        title = box->windowTitle();
        text = box->text();
        dialog->accept();
    });
    // post_msg returns before the box exists: the answerer has not run until wait_until lets the
    // event loop turn.
    T_CommonFcns::post_msg("Заголовок", "Текст");
    EXPECT_FALSE(answer.answered());
    ASSERT_TRUE(gui_test::wait_until([&] { return answer.answered(); }));
    EXPECT_EQ(title, "Заголовок");
    EXPECT_EQ(text, "Текст");
}

// Two boxes posted one after the other open one after the other: the second only once the first has closed,
// never one over the other.
TEST(Messages, PostedBoxesOpenOneAfterAnother)
{
    QStringList opened;
    QTimer answerer;
    // Every 20 ms the timer answers the visible modal box and records its text with the number of
    // message boxes visible at that time.
    QObject::connect(&answerer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        int visible = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            visible += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
        opened << box->text() + " " + QString::number(visible);
        box->accept();
    });
    answerer.start(20);
    T_CommonFcns::post_msg("Сообщение", "Первое");
    T_CommonFcns::post_msg("Сообщение", "Второе");
    ASSERT_TRUE(gui_test::wait_until([&] { return opened.size() >= 2; }));
    // Each box was the only one visible when it was answered, and the two opened in the order they
    // were posted.
    EXPECT_EQ(opened, (QStringList{"Первое 1", "Второе 1"}));
}

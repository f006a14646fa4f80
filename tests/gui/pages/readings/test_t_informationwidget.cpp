/*
 * Tests the information page, which turns a finished clock-and-passport script into a tree of
 * categories and labels, a flat list of the same lines and a Windows-1251 text file. The
 * InformationPage fixture drives the widget directly: fill chooses the shown unit,
 * script_has_result hands it a result as the engine would, and the helpers read back what the
 * tree, list and buttons show. The save question is replaced through
 * T_CommonFcns::ask_save_file_name so each test picks the file name, and TearDown puts the former
 * question back. InformationPageOnMeter uses the page the frame built instead, with results coming
 * from a test meter over TCP, so the tests wait for them with wait_until.
 */
#include "engine_fixtures.h"

#include "common/t_commonfcns.h"
#include "pages/readings/t_informationwidget.h"
#include "script/zr_scmd_clock.h"
#include "script/zr_scmd_passport.h"
#include "shell/t_unirwwidget.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextCodec>
#include <QTreeWidget>

#include <functional>
#include <memory>

using namespace Korvel::GUI;
using gui_test::clock_result;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetClock;
using Korvel::Elmeter::T_ScriptCmd_GetPassport;
using Korvel::System::TDateTime;

namespace {

// These texts must match the page's own strings exactly, because shown_labels and tree_shown look
// labels and categories up by their whole text.
const QString main_category = QStringLiteral("Основные характеристики");
const QString passport_category = QStringLiteral("Профиль паспортных данных");
const QString system_label = QStringLiteral("Cистемное время на момент чтения параметров: ");
const QString save_error = QStringLiteral("Не удалось сохранить данные в файл");

// A script as the engine hands it back: the commands filled by the test, the run a success.
T_MeterScript passport_read(const std::function<void(T_ScriptCmd_GetPassport&)>& set)
{
    // Only the passport command is added, so the result carries no clock command, and the callback
    // sets just the fields a test checks.
    T_MeterScript script;
    set(*static_cast<T_ScriptCmd_GetPassport*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPasport)));
    // Result true marks the run a success; ResultsAreKeptPerUnit later sets it false on one script
    // to check that a failed run is ignored.
    script.Result = true;
    return script;
}

// Appends to an existing script, clock first and passport second, so GetItemOnIndex(1) in
// SavingWritesTheShownUnitsTexts is the passport command.
void with_utc_and_serial(T_MeterScript& script)
{
    // UTC 180 and serial 12345678 are the values that the tree, list and file expectations spell
    // out.
    static_cast<T_ScriptCmd_GetClock*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetClock))->UTC.SetGood(180);
    static_cast<T_ScriptCmd_GetPassport*>(script.AddNewItem(Korvel::Elmeter::C_SCTag_GetPasport))
        ->SerialNumber.SetGood(12345678);
    script.Result = true;
}

// Hour, minute and second default to 0, so a call that gives only the date means midnight; the
// meter clock case sets only the second and expects 00:00:05.
TDateTime meter_date_time(uint16_t year, uint8_t month, uint8_t day, uint8_t day_of_week, uint8_t hour = 0,
                          uint8_t minute = 0, uint8_t second = 0)
{
    TDateTime t;
    t.Year = year;
    t.Month = month;
    t.Day = day;
    t.DayOfWeek = day_of_week;
    t.Hours = hour;
    t.Minutes = minute;
    t.Seconds = second;
    return t;
}

// Looks the button up by its object name; a name that is not found gives null.
QPushButton* info_button(QWidget* page, const char* name)
{
    return page->findChild<QPushButton*>(name);
}

// The tree as shown: a category's name, then "label|value" for each of its labels.
QStringList tree_shown(QWidget* page)
{
    // Only top-level items and their direct children are read, and column 0 of a child holds the
    // label and column 1 the value.
    const QTreeWidget* tree = page->findChild<QTreeWidget*>("tree");
    QStringList lines;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* category = tree->topLevelItem(i);
        // Category lines carry no '|', which is how shown_labels tells them apart from label
        // lines.
        lines << category->text(0);
        for (int j = 0; j < category->childCount(); ++j)
            lines << category->child(j)->text(0) + '|' + category->child(j)->text(1);
    }
    return lines;
}

// The labels of one category, with their values, as the tree shows them.
QMap<QString, QString> shown_labels(QWidget* page, const QString& category_name)
{
    // QMap orders its keys by code unit, not by tree order, so callers that compare keys() get
    // them sorted.
    QMap<QString, QString> labels;
    QString category;
    for (const QString& line : tree_shown(page)) {
        // A line without '|' starts a new category, and label lines are kept only while that
        // category matches; section('|', 1) keeps everything after the first '|', so a value with
        // its own '|' stays whole.
        if (!line.contains('|'))
            category = line;
        else if (category == category_name)
            labels.insert(line.section('|', 0, 0), line.section('|', 1));
    }
    return labels;
}

QStringList listed(QWidget* page)
{
    // The list holds the same lines as the tree, with a tab before each label and a space in place
    // of the '|' separator.
    const QListWidget* list = page->findChild<QListWidget*>("list");
    QStringList lines;
    for (int i = 0; i < list->count(); ++i)
        lines << list->item(i)->text();
    return lines;
}

// Close to the computer's time now, in the page's form.
bool is_now(const QString& text)
{
    // The system-time label shows when the read was done, so it is checked against the current
    // time within 60 seconds; a text in another format parses as invalid and fails.
    const QDateTime shown_time = QDateTime::fromString(text, "dd-MM-yyyy hh:mm:ss");
    return shown_time.isValid() && qAbs(shown_time.secsTo(QDateTime::currentDateTime())) < 60;
}

// A message box answered with OK; its text kept.
class OkAnswer {
public:
    // ModalAnswerer calls the lambda for a modal dialog that opens while this object lives; a
    // message box's title and text are copied before accept closes it, and any other dialog is
    // only accepted.
    OkAnswer()
        : answerer([this](QDialog* dialog) {
              if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
                  title = box->windowTitle();
                  text = box->text();
              }
              dialog->accept();
          })
    {
    }

    // False when no modal dialog appeared, which is how SavesThatDoNotHappen checks that a
    // cancelled question stays silent.
    bool answered() const { return answerer.answered(); }

    QString title;
    QString text;

private:
    // Declared after title and text, so those members are constructed before the answerer whose
    // lambda writes to them.
    gui_test::ModalAnswerer answerer;
};

// ================= the page alone =================

class InformationPage : public gui_test::WorkFolderTest {
protected:
    // The page is created without a parent and with the fixture's log, so save errors land where
    // logged() can read them.
    void SetUp() override
    {
        WorkFolderTest::SetUp();
        page = std::make_unique<T_InformationWidget>(nullptr, &log);
        // Each call records who asked ("page" or "other"), the caption, the folder and the filter,
        // then returns answer; an empty answer stands for a cancelled question.
        T_CommonFcns::ask_save_file_name = [this](QWidget* parent, const QString& caption, const QString& folder,
                                                  const QString& filter) {
            questions << QStringList{parent == page.get() ? "page" : "other", caption, folder, filter};
            return answer;
        };
    }

    void TearDown() override
    {
        // The global question is restored before the page goes, so no later test calls this
        // fixture's lambda, which captures this.
        T_CommonFcns::ask_save_file_name = former_question;
        page.reset();
        WorkFolderTest::TearDown();
    }

    // The page itself is passed as the waiter, and the info is left empty.
    void inform(const QString& unit, T_MeterScript script) { page->script_has_result(unit, script, {}, page.get()); }

    QByteArray file_bytes(const QString& name) const
    {
        QFile file(work_path(name));
        // A file that cannot be opened reads as "<missing>", so content expectations fail with a
        // visible text rather than matching empty bytes.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    std::wstring logged()
    {
        std::wstring text;
        // Collects the log's console text for the error checks in SavesThatDoNotHappen.
        log.GetConsole(text, false);
        return text;
    }

    // The log's name appears at the head of the logged error's source text, as the expectation in
    // SavesThatDoNotHappen shows.
    Korvel::System::TLog log{64, L"Приложение"};
    std::unique_ptr<T_InformationWidget> page;
    QString answer; // the file name the save question returns
    QList<QStringList> questions;
    // Initialised when the fixture is built, before SetUp replaces the global, so TearDown can put
    // the former question back.
    const T_CommonFcns::T_SaveFileQuestion former_question = T_CommonFcns::ask_save_file_name;
};

// Each clock field's text, the status flags' texts among them; a field that is not good gives no label.
TEST_F(InformationPage, ClockTextsByField)
{
    // Each case sets clock fields through set and checks one label: its value, or with an empty
    // value that the label is absent.
    struct Case {
        const char* name;
        std::function<void(T_ScriptCmd_GetClock&)> set;
        QString label;
        QString value; // empty: no label
    };
    const QString status = QStringLiteral("Статус: ");
    const QString base = QStringLiteral("Источник сигналов: ");
    const QString delay = QStringLiteral("Разница с системным, с: ");
    // Status flags combine into one text, each flag adding its own sentence; ClockBase 6 and -1
    // give no label. DeltaSystem -1500 ms shows "-1" and 999 ms shows "0", so milliseconds are cut
    // toward zero to whole seconds, where flooring would give -2.
    const Case cases[] = {
        {"invalid and summer time",
         [](auto& c) {
             c.St_ValueInvalid.SetGood(true);
             c.St_DayLightSaved.SetGood(true);
         },
         status, "Инцидент. Время не может быть восстановлено. Летнее время. "},
        {"normal and winter time",
         [](auto& c) {
             c.St_ValueInvalid.SetGood(false);
             c.St_DayLightSaved.SetGood(false);
         },
         status, "Норма. Зимнее время. "},
        {"only the status may be invalid", [](auto& c) { c.St_Invalid.SetGood(true); }, status,
         "Информация о статусе часов может быть частично недействительна. "},
        {"not guaranteed from another source",
         [](auto& c) {
             c.St_ValueNotGuaranteed.SetGood(true);
             c.St_DifferentBase.SetGood(true);
         },
         status,
         "Значение не гарантировано. Источник информация о синхронизации  часов отличен от  указанного источника. "},
        {"all flags bad", [](auto&) {}, status, ""},
        {"GPS", [](auto& c) { c.ClockBase.SetGood(4); }, base, " GPS (global positioning system)"},
        {"base past the table", [](auto& c) { c.ClockBase.SetGood(6); }, base, ""},
        {"negative base", [](auto& c) { c.ClockBase.SetGood(-1); }, base, ""},
        {"1.5 s behind", [](auto& c) { c.DeltaSystem.SetGood(-1500); }, delay, "-1"},
        {"999 ms ahead", [](auto& c) { c.DeltaSystem.SetGood(999); }, delay, "0"},
        {"meter clock", [](auto& c) { c.MeterClock.SetGood(meter_date_time(2024, 12, 15, 7, 0, 0, 5)); },
         "Дата и время счётчика: ", "15-12-2024 00:00:05"},
        {"switching on", [](auto& c) { c.DST_Enabled.SetGood(true); }, "Зима/лето переход: ", "Включен"},
        {"switching off", [](auto& c) { c.DST_Enabled.SetGood(false); }, "Зима/лето переход: ", "Выключен"},
        {"summer time rule", [](auto& c) { c.DST_Begin.SetGood(meter_date_time(0xFFFF, 3, 0xFE, 7, 2)); },
         "Начало летнего времени: ", "Последнее  Воскресенье. Периодичность: каждый год, в Марте "},
        {"winter time date", [](auto& c) { c.DST_End.SetGood(meter_date_time(2024, 10, 27, 0xFF, 3)); },
         "Начало зимнего времени: ", "27 Октября. Год: 2024"},
        {"deviation", [](auto& c) { c.DST_Deviation.SetGood(-60); }, "Зима/лето смещение: ", "-60"},
    };
    // One fill serves the whole loop: each inform replaces the unit's texts, so no case sees a
    // label left over from the case before.
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        inform("U", clock_result(c.set));
        const QMap<QString, QString> labels = shown_labels(page.get(), main_category);
        // Every clock result adds the system-time label, whichever of its fields are good.
        EXPECT_TRUE(is_now(labels.value(system_label))) << labels.value(system_label).toStdString();
        if (c.value.isEmpty()) {
            EXPECT_FALSE(labels.contains(c.label));
        } else {
            EXPECT_EQ(labels.value(c.label), c.value);
        }
    }
    inform("U", clock_result([](auto&) {}));
    EXPECT_EQ(shown_labels(page.get(), main_category).keys(), QStringList{system_label})
        << "a clock read with nothing good still tells when it was read";
}

// The tree lists categories in order with their labels, the list the same lines behind a tab; the button
// names the view it switches to.
TEST_F(InformationPage, TreeListAndTheViewSwitch)
{
    // Save stays disabled until a unit is shown, and is enabled once one is, even before it has
    // any texts.
    EXPECT_FALSE(info_button(page.get(), "save_button")->isEnabled());
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_TRUE(info_button(page.get(), "save_button")->isEnabled());
    EXPECT_TRUE(listed(page.get()).isEmpty());

    T_MeterScript script;
    with_utc_and_serial(script);
    inform("U", script);
    // The system time is read back from the page so the exact expectations below can include it.
    const QString now = shown_labels(page.get(), main_category).value(system_label);
    EXPECT_EQ(tree_shown(page.get()), (QStringList{main_category, system_label + '|' + now, "UTC: |180",
                                                   passport_category, "Серийный номер: |12345678"}));
    // The labels already end in ": ", so the list's added space gives two spaces: "UTC: " + ' ' +
    // "180" is "\tUTC:  180".
    EXPECT_EQ(listed(page.get()), (QStringList{main_category, '\t' + system_label + ' ' + now, "\tUTC:  180",
                                               passport_category, "\tСерийный номер:  12345678"}));

    // Tab 0 holds the tree and tab 1 the list; each click flips between them.
    auto* tabs = page->findChild<QTabWidget*>("information_tab_widget");
    QPushButton* view = info_button(page.get(), "file_tree_button");
    EXPECT_EQ(view->text(), "Список");
    EXPECT_EQ(tabs->currentIndex(), 0);
    view->click();
    EXPECT_EQ(tabs->currentIndex(), 1);
    EXPECT_EQ(view->text(), "Дерево");
    view->click();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(view->text(), "Список");
}

// A result for a unit not shown waits for its fill; a failed script changes nothing; a result replaces all of
// a unit's texts.
TEST_F(InformationPage, ResultsAreKeptPerUnit)
{
    // With A shown, a result for B is stored but not drawn.
    page->fill("A", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    inform("B", passport_read([](auto& p) { p.SerialNumber.SetGood(12345678); }));
    EXPECT_TRUE(tree_shown(page.get()).isEmpty());
    page->fill("B", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(tree_shown(page.get()), (QStringList{passport_category, "Серийный номер: |12345678"}));

    // The failed script carries serial 1, so any change to the shown 12345678 would mean the
    // failure had been applied.
    T_MeterScript failed = passport_read([](auto& p) { p.SerialNumber.SetGood(1); });
    failed.Result = false;
    inform("B", failed);
    EXPECT_EQ(tree_shown(page.get()), (QStringList{passport_category, "Серийный номер: |12345678"}));

    // A clock-only result for B leaves no passport category, so a new result replaces the unit's
    // earlier texts rather than adding to them.
    inform("B", clock_result([](auto&) {}));
    EXPECT_EQ(tree_shown(page.get()).first(), main_category);
    EXPECT_FALSE(tree_shown(page.get()).contains(passport_category));
    // A, shown but never given a result, holds an empty category set.
    EXPECT_EQ(page->get_data("A"), T_InformationWidget::T_Categories());
}

// Reading asks for the clock and then the passport; the buttons follow the shown unit's state.
TEST_F(InformationPage, ReadingAndCancelRequestsAndTheButtons)
{
    QStringList requests;
    // Each request is recorded as unit, waiter, whether info is valid, and the tags of the
    // script's commands in order.
    QObject::connect(page.get(), &T_InformationWidget::has_script_request,
                     [&](const QString& unit, T_MeterScript* script, QWidget* waiter, QVariant info) {
                         QStringList line{unit, waiter == page.get() ? "page" : "other",
                                          info.isValid() ? "info" : "no info"};
                         // The condition declares cmd, so the loop stops at the first index for
                         // which GetItemOnIndex returns null.
                         for (unsigned i = 0; const auto* cmd = script->GetItemOnIndex(i); ++i)
                             line << QString::number(cmd->GetTag());
                         requests << line.join('|');
                     });
    QObject::connect(page.get(), &T_InformationWidget::cancel_has_state,
                     [&](const QString& unit, bool cancel, QWidget* widget) {
                         requests << QString("cancel|%1|%2|%3").arg(unit).arg(cancel).arg(widget == page.get());
                     });
    QPushButton* update = info_button(page.get(), "update_button");
    QPushButton* cancel = info_button(page.get(), "cancel_button");
    // Gives "update cancel" as 1 or 0 each: "1 0" means ready to read, "0 1" means a script is
    // running.
    const auto buttons = [&] { return QString("%1 %2").arg(update->isEnabled()).arg(cancel->isEnabled()); };

    page->fill("U", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(buttons(), "1 0");
    update->click();
    // The page runs no scripts itself, so the test reports the Script state the way the frame
    // would.
    page->unit_has_state("U", C_UnitState_Script);
    EXPECT_EQ(buttons(), "0 1");
    page->unit_has_state("V", C_UnitState_Idle);
    EXPECT_EQ(buttons(), "0 1") << "another unit's state";
    // The cancel emits cancel_has_state with cancel true for the shown unit; the buttons change
    // only once the Idle state comes back.
    cancel->click();
    page->unit_has_state("U", C_UnitState_Idle);
    EXPECT_EQ(buttons(), "1 0");
    // A unit filled while already in the Script state takes its buttons straight from that state.
    page->fill("V", C_UnitState_Script, C_TOC_Configurator, C_Prot_DLMS);
    EXPECT_EQ(buttons(), "0 1") << "the state the unit is shown with";
    // Exactly one read request and one cancel were sent; none of the later state changes added a
    // request.
    EXPECT_EQ(requests, (QStringList{"U|page|no info|1|3", "cancel|U|1|1"}));
}

// The file: category lines in name order, then " value  label" lines; a value's line breaks do not start a
// line of their own. Windows-1251.
TEST_F(InformationPage, SavingWritesTheShownUnitsTexts)
{
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    T_MeterScript script;
    with_utc_and_serial(script);
    // CR LF and a tab in the value show how the file flattens them: "Щит 1\r\nподъезд\t2" is
    // written as "Щит 1  подъезд 2", two spaces for CR LF and one for the tab.
    static_cast<T_ScriptCmd_GetPassport*>(script.GetItemOnIndex(1))->PlacePoint.SetGood(L"Щит 1\r\nподъезд\t2");
    inform("U", script);
    answer = work_path("info.txt");
    info_button(page.get(), "save_button")->click();

    // The question comes from the page, with the home folder and an empty filter.
    EXPECT_EQ(questions, (QList<QStringList>{{"page", "Сохранение информации об устройстве", QDir::homePath(), ""}}));
    const QString now = shown_labels(page.get(), main_category).value(system_label);
    const QByteArray bytes = file_bytes("info.txt");
    // Within a category the labels also come in code-unit order: the system label, whose first
    // letter is Latin, before "UTC: ", and "Место" before "Серийный". Each line is a space, the
    // value, two spaces and the label.
    EXPECT_EQ(QTextCodec::codecForName("Windows-1251")->toUnicode(bytes),
              main_category + "\n " + now + "  " + system_label + "\n 180  UTC: \n" + passport_category
                  + "\n Щит 1  подъезд 2  Место установки счётчика: \n 12345678  Серийный номер: \n");
    EXPECT_TRUE(bytes.startsWith(QByteArray::fromHex("ce f1 ed ee e2 ed fb e5"))) << "Основные in Windows-1251";
}

// A cancelled question writes nothing and says nothing; a unit without texts, or a file that cannot be
// written, is told; a failed save keeps the former file and is logged.
TEST_F(InformationPage, SavesThatDoNotHappen)
{
    page->fill("U", C_UnitState_Idle, C_TOC_Configurator, C_Prot_DLMS);
    QPushButton* save = info_button(page.get(), "save_button");
    // An empty answer means the question was cancelled.
    answer.clear();
    {
        // Each OkAnswer is scoped so that its answerer covers only the one click.
        OkAnswer message;
        save->click();
        EXPECT_FALSE(message.answered());
    }

    // A file name is given now, but the unit has no texts yet, so the save reports the error and
    // creates no file.
    answer = work_path("info.txt");
    {
        OkAnswer message;
        save->click();
        EXPECT_EQ(message.text, save_error) << "no texts to save";
        EXPECT_EQ(message.title, "Ошибка");
    }
    EXPECT_FALSE(QFile::exists(answer));

    // A file already in place, to show that a failed save leaves its contents as they were.
    QFile former(answer);
    ASSERT_TRUE(former.open(QIODevice::WriteOnly));
    former.write("former\n");
    former.close();
    inform("U", passport_read([](auto& p) { p.SerialNumber.SetGood(12345678); }));
    {
        OkAnswer message;
        {
            // The NoFileGrowth object lives only for this click, so the save at the end of the
            // test can write.
            gui_test::NoFileGrowth failing;
            save->click();
        }
        EXPECT_EQ(message.text, save_error);
    }
    EXPECT_EQ(file_bytes("info.txt"), QByteArray("former\n"));
    const std::wstring text = logged();
    EXPECT_NE(text.find(L"[ERR] "), std::wstring::npos);
    // The expected text runs the message, the file name and the method name together, with no
    // separator between them.
    EXPECT_NE(text.find(L"Приложение.Информация:  Ошибка сохранения в файл" + answer.toStdWString()
                        + L"T_T_InformationWidgetsave_button_clicked()"),
              std::wstring::npos)
        << QString::fromStdWString(text).toStdString();

    save->click();
    EXPECT_EQ(QTextCodec::codecForName("Windows-1251")->toUnicode(file_bytes("info.txt")),
              passport_category + "\n 12345678  Серийный номер: \n")
        << "the next save writes";
}

// ================= through the frame, on the test meter =================

// 2024-03-05, Tuesday, 14:07:09, deviation -180 minutes.
const Korvel::Test::TByteVector meter_time{0x07, 0xE8, 0x03, 0x05, 0x02, 0x0E, 0x07, 0x09, 0x00, 0xFF, 0x4C, 0x00};

// Unlike InformationPage, the page here is the one the frame built, reached through read(), and
// its results come from the engine.
class InformationPageOnMeter : public gui_test::FrameOnMeter {
protected:
    // The meter with its clock and passport, reached as the configurator, who may read the whole clock.
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        Korvel::Test::S_TestClock clock;
        clock.Time = meter_time;
        // The clock is given the fixed meter_time, so the shown meter date and the start of summer
        // time are known in advance.
        Korvel::Test::TestMeter_AddClock(meter.meter, clock);
        Korvel::Test::TestMeter_AddPassport(meter.meter);
        // An empty unit name means the connection failed, and the test stops there.
        unit = connect_unit(meter.configurator_params());
        ASSERT_FALSE(unit.isEmpty());
        // Shows the unit on child 0 of the read tab, the same index the screenshot code makes
        // visible.
        frame->fill(unit, C_TabMode_Read, 0, C_TOC_Configurator, C_Prot_DLMS, C_MPh_Phases);
    }

    T_InformationWidget* page() const { return read().inf_widget; }

    gui_test::T_MeterOnTcp meter;
    QString unit;
};

// "Обновить" reads the clock and the passport; the meter's clock in the page's form; the labels in code-unit
// order, the Latin "C" first; a later result with only the clock drops the passport.
TEST_F(InformationPageOnMeter, UpdateReadsClockAndPassport)
{
    // The wait ends when the passport category appears, the passport being read after the clock.
    info_button(page(), "update_button")->click();
    ASSERT_TRUE(gui_test::wait_until([&] { return tree_shown(page()).contains(passport_category); }));
    EXPECT_TRUE(dialogs.seen.empty());

    const QMap<QString, QString> clock = shown_labels(page(), main_category);
    EXPECT_EQ(clock.keys(),
              (QStringList{system_label, "UTC: ", "Дата и время счётчика: ", "Зима/лето переход: ",
                           "Зима/лето смещение: ", "Источник сигналов: ", "Начало зимнего времени: ",
                           "Начало летнего времени: ", "Разница с системным, с: ", "Статус: "}));
    EXPECT_EQ(tree_shown(page()).at(1), system_label + '|' + clock.value(system_label));
    EXPECT_EQ(tree_shown(page()).at(2), "UTC: |180");
    // The meter's date shows the month without a leading zero, while the day keeps two digits.
    EXPECT_EQ(clock.value("Дата и время счётчика: "), "05-3-2024 14:07:09");
    EXPECT_EQ(clock.value("Начало летнего времени: "), "31 Марта. Год: 2024");
    EXPECT_EQ(clock.value("Статус: "), "Инцидент. Время не может быть восстановлено. Летнее время. ");
    EXPECT_EQ(clock.value("Источник сигналов: "), "Внутренний кристалл");
    // Only the sign of the difference is checked, because its size depends on the computer's
    // clock.
    EXPECT_LT(clock.value("Разница с системным, с: ").toLongLong(), 0) << "the meter's clock is behind";
    const QMap<QString, QString> passport = shown_labels(page(), passport_category);
    EXPECT_EQ(passport.value("Серийный номер: "), "44123456");
    EXPECT_EQ(passport.value("Номинальное напряжение, В: "), "230");
    EXPECT_EQ(passport.value("Тип устройства: "), "101-1.2");
    EXPECT_TRUE(info_button(page(), "update_button")->isEnabled());
    EXPECT_FALSE(info_button(page(), "cancel_button")->isEnabled());

    // The frame is shown so that grab renders the page; the list view is grabbed after the button
    // has switched to it.
    frame->resize(900, 640);
    frame->show();
    frame->set_tab_visible(C_TabMode_Read, true);
    frame->set_child_tab_visible(C_TabMode_Read, 0, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_TRUE(page()->isVisible());
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-information-page.png")));
    info_button(page(), "file_tree_button")->click();
    EXPECT_TRUE(page()->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-information-list.png")));

    // A result handed straight to the page, outside the engine, still replaces the unit's texts.
    T_MeterScript only_clock = clock_result([](auto& c) { c.UTC.SetGood(180); });
    page()->script_has_result(unit, only_clock, {}, page());
    EXPECT_FALSE(tree_shown(page()).contains(passport_category));
    EXPECT_EQ(shown_labels(page(), main_category).value("UTC: "), "180");
}

// A cancelled read comes back as a failed result with the frame's dialog: the texts stay, the buttons return
// to reading.
TEST_F(InformationPageOnMeter, ACancelledReadKeepsTheTexts)
{
    QPushButton* update = info_button(page(), "update_button");
    QPushButton* cancel = info_button(page(), "cancel_button");
    update->click();
    ASSERT_TRUE(gui_test::wait_until([&] { return tree_shown(page()).contains(passport_category); }));
    const QStringList before = tree_shown(page());

    // The second update is held at the meter, so the buttons can be checked while the script is
    // still running.
    meter.meter.HoldClockReads();
    update->click();
    ASSERT_TRUE(meter.meter.AwaitHeld());
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(cancel->isEnabled());
    cancel->click();
    // The cancel ends in a frame dialog titled with the unit, and the texts from the first read
    // remain.
    ASSERT_TRUE(gui_test::wait_until([&] { return !dialogs.seen.empty(); }));
    EXPECT_EQ(dialogs.seen[0].title, "Устройство: \n" + unit);
    EXPECT_EQ(tree_shown(page()), before);
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(cancel->isEnabled());
}

} // namespace

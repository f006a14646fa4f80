// The profile settings page: first over the profile store with the unit's lists put into it, then through the
// unit frame on the test meter, connected as configurator.

#include "engine_fixtures.h"
#include "gui_fixtures.h"
#include "store_fixtures.h"

#include "pages/configuration/t_profilewritewidget.h"
#include "pages/profiles/t_editableprofilekeeper.h"
#include "pages/profiles/t_profilekeeper.h"

#include "script/zr_scmd_profile.h"
#include "test_axdr.h"
#include "test_meter_objects.h"
#include "test_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace Korvel::GUI;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TObis;
using Korvel::Elmeter::TSPS_EditableProfileItem;

namespace {

const QString write_unit = QStringLiteral("U");
const QString load_profile = QStringLiteral("1.0.99.1.0.255");
const QString measure_profile = QStringLiteral("1.0.94.7.4.255");
const QString journal = QStringLiteral("0.0.99.98.0.255");
const QString clock_ln = QStringLiteral("0.0.1.0.0.255");

// Every message box that comes up, answered at once: a question with the chosen button, any other with OK.
class MessageBoxes {
public:
    MessageBoxes()
    {
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box == last)
                return;
            last = box;
            texts << box->text();
            QAbstractButton* button = box->button(answer);
            (button ? button : box->button(QMessageBox::Ok))->click();
        });
        timer.start(5);
    }

    // The texts of the boxes once count of them came up, bounded.
    QStringList wait(int count)
    {
        gui_test::wait_until([&] { return texts.size() >= count; });
        return texts;
    }

    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QStringList texts;

private:
    QTimer timer;
    QPointer<QMessageBox> last;
};

// The captions of the new list in the order shown.
QStringList new_list_of(const QWidget& page)
{
    QStringList captions;
    QLayout* layout = page.findChild<QWidget*>("new_objects_scroll_area_widget")->layout();
    for (int i = 0; i < layout->count(); ++i)
        if (auto* box = qobject_cast<QCheckBox*>(layout->itemAt(i)->widget()))
            captions << box->text();
    return captions;
}

// The box of the logical name in the list's area.
QCheckBox* box_in(const QWidget& page, const char* area, const QString& ln)
{
    for (QCheckBox* box : page.findChild<QWidget*>(area)->findChildren<QCheckBox*>())
        if (box->text().endsWith("(" + ln + ")"))
            return box;
    ADD_FAILURE() << ln.toStdString();
    return nullptr;
}

TSPS_EditableProfileItem editable(const wchar_t* obis, const wchar_t* name, TSPS_EditableProfileItem::E_Type type,
                                  bool list, bool period, uint32_t max, const wchar_t* measure)
{
    TSPS_EditableProfileItem item;
    item.Obis = TObis(obis);
    item.ShortName = name;
    item.Type = type;
    item.EditAllowed_CaptureList = list;
    item.EditAllowed_Period = period;
    item.MaxCaptureListSize = max;
    item.MeasureProfileObis = TObis(measure);
    item.PossCaptPeriods_Seconds = {30, 60, 90, 1800};
    item.MandatoryObjects = {TObis(L"0.0.1.0.0.255")};
    return item;
}

T_ProfileSubObject possible(const QString& ln, const QString& name, T_ProfileSubObject::E_PhysicalType type,
                            bool mandatory = false)
{
    T_ProfileSubObject object;
    object.class_id = ln == clock_ln ? 8 : 3;
    object.attribute = 2;
    object.logical_name = ln;
    object.full_name = name;
    object.physical_type = type;
    object.is_mandatory = mandatory;
    return object;
}

// The possible objects of the load profile: one per key word and physical kind.
QVector<T_ProfileSubObject> possible_objects()
{
    using P = T_ProfileSubObject;
    return {possible(clock_ln, "Часы", P::C_PhysType_Other, true),
            possible("1.0.1.8.0.255", "Активная энергия, импорт", P::C_PhysType_Energy),
            possible("1.0.3.8.0.255", "Реактивная энергия, импорт", P::C_PhysType_Energy),
            possible("1.0.1.7.0.255", "Активная мощность", P::C_PhysType_Power),
            possible("1.0.3.7.0.255", "Реактивная мощность", P::C_PhysType_Power),
            possible("1.0.9.7.0.255", "Полная мощность", P::C_PhysType_Power),
            possible("1.0.32.7.0.255", "Напряжение фазы A", P::C_PhysType_CurrentVoltage),
            possible("0.0.96.9.0.255", "Температура", P::C_PhysType_Other)};
}

gui_test::S_ProfileRead::S_Column column(const wchar_t* obis, int class_id, const QString& name)
{
    return {obis, class_id, name, {}};
}

// The page over a store holding the unit's editable profiles, the possible objects of the load profile and the
// meter's list of it.
class ProfileWritePage : public ::testing::Test {
protected:
    void SetUp() override
    {
        gui_test::S_UnitLists lists;
        lists.profiles = gui_test::captions({{L"1.0.99.1.0.255", L"Профиль 1", L"Профиль 1"}});
        lists.journals = gui_test::captions({{L"0.0.99.98.0.255", L"Журнал напряжения", L"Журнал напряжения"}});
        lists.editable = {
            editable(L"1.0.99.1.0.255", L"Профиль 1", TSPS_EditableProfileItem::C_Profile, true, true, 4,
                     L"1.0.94.7.4.255"),
            editable(L"0.0.99.98.0.255", L"Журнал напряжения", TSPS_EditableProfileItem::C_Events, true, false, 4,
                     L"0.0.99.98.0.255"),
            editable(L"0.0.21.0.1.255", L"Дисплей", TSPS_EditableProfileItem::C_LCD_Main, true, true, 4,
                     L"1.0.94.7.128.255"),
            editable(L"0.0.99.98.1.255", L"Журнал тока", TSPS_EditableProfileItem::C_Events, false, false, 0,
                     L"0.0.99.98.1.255")};
        gui_test::register_unit(keeper, write_unit, lists);
        set_possible(possible_objects());
        set_meter_list(90, {column(L"0.0.1.0.0.255", 8, "Часы"), column(L"1.0.3.8.0.255", 3, "Реактивная энергия"),
                            column(L"1.0.1.8.0.255", 3, "Активная энергия")});
        QObject::connect(&keeper, &T_ProfileKeeper::has_script_request,
                         [this](const QString&, T_MeterScript* script, QWidget*, const QVariant&) {
                             sent.push_back(*script);
                         });
    }

    void set_possible(const QVector<T_ProfileSubObject>& objects)
    {
        T_ProfileObject& captured = keeper.editable_keeper->captured[write_unit][measure_profile];
        captured.sub_objects = objects;
        captured.info_state = T_ProfileObject::C_Info_Known;
    }
    void set_meter_list(uint64_t period, std::vector<gui_test::S_ProfileRead::S_Column> columns)
    {
        gui_test::S_ProfileRead read;
        read.log_name = load_profile;
        read.period_sec = period;
        read.columns = std::move(columns);
        ASSERT_TRUE(gui_test::inject_read(keeper, write_unit, C_ProfType_Profiles_P0, read));
    }
    void set_max(uint32_t max)
    {
        for (TSPS_EditableProfileItem& item : keeper.editable_keeper->editable_items[write_unit])
            item.MaxCaptureListSize = max;
    }

    // The page filled for the unit with the named profile chosen as the user chooses it.
    void show(const QString& profile = QStringLiteral("Профиль 1"))
    {
        page.fill(write_unit, C_UnitState_Idle, C_Prot_DLMS);
        auto* combo = child<QComboBox>("profile_combo_box");
        combo->setCurrentIndex(combo->findText(profile));
        emit combo->activated(combo->currentIndex());
    }

    template <typename T> T* child(const char* name) const
    {
        T* found = page.findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // The check boxes of a list, in the order shown; hidden ones left out when shown_only.
    QList<QCheckBox*> boxes(const char* area, bool shown_only = false) const
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QCheckBox*> result;
        for (QCheckBox* box : child<QWidget>(area)->findChildren<QCheckBox*>())
            if (!shown_only || !box->isHidden())
                result << box;
        return result;
    }
    QStringList new_list() const { return new_list_of(page); }
    QCheckBox* possible_box(const QString& ln) const { return box_in(page, "all_objects_scroll_area_widget", ln); }
    QCheckBox* new_box(const QString& ln) const { return box_in(page, "new_objects_scroll_area_widget", ln); }
    QStringList shown_names() const
    {
        QStringList names;
        for (QCheckBox* box : boxes("all_objects_scroll_area_widget", true))
            names << box->text().section(" (", 0, 0);
        return names;
    }
    // A click on a filter item's check box as the user makes it.
    void click(QTreeWidget* tree, const QString& text, Qt::CheckState state)
    {
        const QList<QTreeWidgetItem*> items = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(items.size(), 1) << text.toStdString();
        items[0]->setCheckState(0, state);
        emit tree->itemClicked(items[0], 0);
    }
    QString ticks(QTreeWidget* tree) const
    {
        QString line;
        QTreeWidgetItem* root = tree->topLevelItem(0);
        line += root->checkState(0) == Qt::Checked ? '1' : root->checkState(0) == Qt::Unchecked ? '0' : '-';
        for (int i = 0; i < root->childCount(); ++i)
            line += root->child(i)->checkState(0) == Qt::Checked ? '1' : '0';
        return line;
    }

    T_ProfileKeeper keeper{nullptr};
    T_ProfileWriteWidget page{nullptr, nullptr, &keeper, nullptr};
    std::vector<T_MeterScript> sent;
};

// The profiles a configurator may change, in name order, the display lists and the unchangeable ones left
// out; every fill chooses the first. A GOST unit has no profile and the one GOST period.
TEST_F(ProfileWritePage, FillListsTheEditableProfilesInNameOrder)
{
    show();
    auto* combo = child<QComboBox>("profile_combo_box");
    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "Журнал напряжения");
    EXPECT_EQ(combo->itemText(1), "Профиль 1");
    EXPECT_EQ(combo->currentText(), "Профиль 1");
    page.fill(write_unit, C_UnitState_Idle, C_Prot_DLMS);
    EXPECT_EQ(combo->currentText(), "Журнал напряжения");
    // The journal's period is not writable.
    EXPECT_FALSE(child<QWidget>("write_period_group")->isEnabled());

    page.fill(write_unit, C_UnitState_Idle, C_Prot_GOST);
    EXPECT_EQ(combo->count(), 0);
    auto* periods = child<QComboBox>("write_period_combo_box");
    ASSERT_EQ(periods->count(), 1);
    EXPECT_EQ(periods->itemText(0), "30 минут");
    EXPECT_TRUE(boxes("all_objects_scroll_area_widget").isEmpty());
}

// Another page asks for a profile: it is chosen and shown as if the user had chosen it; an unknown one changes
// nothing.
TEST_F(ProfileWritePage, AProfileAskedForIsChosenAndShown)
{
    page.fill(write_unit, C_UnitState_Idle, C_Prot_DLMS);
    auto* combo = child<QComboBox>("profile_combo_box");
    ASSERT_EQ(combo->currentText(), "Журнал напряжения");
    page.set_current_profile(write_unit, load_profile);
    EXPECT_EQ(combo->currentText(), "Профиль 1");
    EXPECT_EQ(new_list().size(), 3);
    page.set_current_profile(write_unit, QStringLiteral("1.0.99.9.0.255"));
    EXPECT_EQ(combo->currentText(), "Профиль 1");
    EXPECT_EQ(new_list().size(), 3);
}

// The meter's list in its order, the clock mandatory, the counter, the kept period; the note on clearing
// shows exactly while the period box is ticked.
TEST_F(ProfileWritePage, ShowsTheMetersListAndItsPeriod)
{
    const QPointer<QLabel> note = child<QLabel>("clear_profile_msg_label");
    EXPECT_TRUE(note->isHidden());
    show();
    EXPECT_EQ(new_list(), (QStringList{"Часы (0.0.1.0.0.255)", "Реактивная энергия, импорт (1.0.3.8.0.255)",
                                       "Активная энергия, импорт (1.0.1.8.0.255)"}));
    EXPECT_FALSE(possible_box(clock_ln)->isEnabled());
    EXPECT_TRUE(possible_box("1.0.1.8.0.255")->isChecked());
    EXPECT_FALSE(possible_box("1.0.1.7.0.255")->isChecked());
    EXPECT_EQ(child<QLabel>("new_objects_cnct_label")->text(), "Отмечено элементов 3 (макс. 4)");
    EXPECT_EQ(child<QLabel>("period_label")->text(), "Период захвата: 1.5 мин.");
    EXPECT_TRUE(note->isHidden());
    auto* period_box = child<QCheckBox>("write_period_check_box");
    period_box->setChecked(true);
    EXPECT_FALSE(note->isHidden());
    period_box->setChecked(false);
    EXPECT_TRUE(note->isHidden());
}

// The kept period is chosen by its seconds; one the model does not offer is chosen by nobody, and said so.
TEST_F(ProfileWritePage, TheKeptPeriodIsMatchedExactly)
{
    struct Case {
        uint64_t kept;
        QString chosen; // empty: none
        bool note;
        QString label;
    };
    const Case cases[] = {
        {30, "0.5", false, "Период захвата: 0.5 мин."},   {90, "1.5", false, "Период захвата: 1.5 мин."},
        {1800, "30", false, "Период захвата: 30 мин."},   {120, "", true, "Период захвата: 2 мин."},
        {0, "0.5", false, "Период захвата: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept);
        set_meter_list(c.kept, {column(L"0.0.1.0.0.255", 8, "Часы")});
        show();
        auto* periods = child<QComboBox>("write_period_combo_box");
        EXPECT_EQ(periods->currentText(), c.chosen);
        EXPECT_EQ(!child<QLabel>("period_note_label")->isHidden(), c.note);
        EXPECT_EQ(child<QLabel>("period_label")->text(), c.label);
    }
}

// The new list takes no more than the maximum, from the meter's list as from the user; with a maximum of 0
// nothing at all.
TEST_F(ProfileWritePage, TheNewListHonoursTheMaximum)
{
    MessageBoxes messages;
    set_max(2);
    show();
    EXPECT_EQ(new_list(), (QStringList{"Часы (0.0.1.0.0.255)", "Реактивная энергия, импорт (1.0.3.8.0.255)"}));
    EXPECT_EQ(messages.wait(1), QStringList{"Достигнуто максимальное количество объектов захвата (2)"});
    possible_box("1.0.1.7.0.255")->setChecked(true);
    EXPECT_FALSE(possible_box("1.0.1.7.0.255")->isChecked());
    EXPECT_EQ(messages.wait(2).size(), 2);

    set_max(0);
    show();
    EXPECT_TRUE(new_list().isEmpty());
    const QStringList refusals = messages.wait(5).mid(2);
    EXPECT_EQ(refusals.size(), 3);
    EXPECT_EQ(refusals.count("Достигнуто максимальное количество объектов захвата (0)"), 3);
}

// A mandatory object stays on the new list whichever list it is unticked in; any other leaves both.
TEST_F(ProfileWritePage, MandatoryObjectsStayOthersGo)
{
    MessageBoxes messages;
    show();
    new_box(clock_ln)->setChecked(false);
    EXPECT_TRUE(new_box(clock_ln)->isChecked());
    EXPECT_EQ(messages.wait(1), QStringList{"Объект является обязательным и не может быть удален"});

    new_box("1.0.3.8.0.255")->setChecked(false);
    EXPECT_FALSE(possible_box("1.0.3.8.0.255")->isChecked());
    possible_box("1.0.1.8.0.255")->setChecked(false);
    QApplication::processEvents();
    EXPECT_EQ(new_list(), QStringList{"Часы (0.0.1.0.0.255)"});
    EXPECT_EQ(child<QLabel>("new_objects_cnct_label")->text(), "Отмечено элементов 1 (макс. 4)");
    possible_box("1.0.1.7.0.255")->setChecked(true);
    EXPECT_EQ(new_list(), (QStringList{"Часы (0.0.1.0.0.255)", "Активная мощность (1.0.1.7.0.255)"}));
    EXPECT_EQ(messages.texts.size(), 1);
}

// A write that cannot go says why and sends nothing.
TEST_F(ProfileWritePage, AWriteThatCannotGoSaysWhy)
{
    MessageBoxes messages;
    struct Case {
        const char* name;
        std::function<void()> set;
        QString text;
        bool tick_period = false;
    };
    const Case cases[] = {
        {"nothing possible read", [&] { keeper.editable_keeper->captured[write_unit][measure_profile].info_state = 1; },
         "Требуется сначала обновить данные"},
        {"empty list", [&] { set_meter_list(90, {}); }, "Список кадров пуст и не ожет быть записан."},
        {"no box ticked", [] {}, "Нет выбранных настроек записи."},
        {"the period ticked, not writable",
         [&] {
             for (TSPS_EditableProfileItem& item : keeper.editable_keeper->editable_items[write_unit])
                 item.EditAllowed_Period = false;
         },
         "Нет выбранных настроек записи.", true},
    };
    int count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_possible(possible_objects());
        set_meter_list(90, {column(L"0.0.1.0.0.255", 8, "Часы")});
        c.set();
        show();
        child<QCheckBox>("write_period_check_box")->setChecked(c.tick_period);
        messages.texts.clear();
        page.write();
        EXPECT_EQ(messages.wait(1).value(0), c.text);
        count += static_cast<int>(sent.size());
    }
    EXPECT_EQ(count, 0);
}

// The list goes out sorted by logical name with the period in seconds and the flags ticked; an object the
// possible ones lack is kept and goes with it; one the page cannot keep (a second object of one logical name)
// is asked about first, and "No" sends nothing.
TEST_F(ProfileWritePage, AWriteSendsTheSortedListAndAsksAboutDroppedObjects)
{
    set_meter_list(90, {column(L"0.0.1.0.0.255", 8, "Часы"), column(L"1.0.3.8.0.255", 3, "Реактивная энергия"),
                        column(L"1.0.3.8.0.255", 4, "Реактивная энергия, другой класс"),
                        column(L"1.0.21.7.0.255", 3, "Активная мощность фазы A")});
    MessageBoxes messages;
    messages.answer = QMessageBox::No;
    // Room for the object kept and the two ticked.
    set_max(5);
    show();
    possible_box("1.0.32.7.0.255")->setChecked(true);
    possible_box("1.0.1.8.0.255")->setChecked(true);
    child<QCheckBox>("write_objects_list_check_box")->setChecked(true);
    child<QCheckBox>("write_period_check_box")->setChecked(true);
    page.write();
    const QStringList asked = messages.wait(1);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_TRUE(asked[0].contains("Реактивная энергия, другой класс (1.0.3.8.0.255)")) << asked[0].toStdString();
    EXPECT_FALSE(asked[0].contains("1.0.21.7.0.255")) << asked[0].toStdString();
    EXPECT_FALSE(asked[0].contains("Часы")) << asked[0].toStdString();
    EXPECT_TRUE(sent.empty());

    messages.answer = QMessageBox::Yes;
    page.write();
    ASSERT_EQ(sent.size(), 1u);
    auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(sent[0].GetItemOnIndex(0));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->LN, TObis(L"1.0.99.1.0.255"));
    EXPECT_EQ(command->Period.Value, 90u);
    EXPECT_NE(command->Period.WriteMode, 0);
    EXPECT_NE(command->Rows.ProfileColumns.WriteMode, 0);
    QStringList written;
    for (const auto& item : command->Rows.ProfileColumns.Items)
        written << QString::fromStdWString(item.ColObject.LN.GetAsDecString());
    EXPECT_EQ(written, (QStringList{clock_ln, "1.0.1.8.0.255", "1.0.21.7.0.255", "1.0.3.8.0.255", "1.0.32.7.0.255"}));
}

// Ticks of the filter trees and the boxes they leave shown; both trees follow each other. "активная" is a word
// of its own, so the reactive objects are no active ones.
TEST_F(ProfileWritePage, FilterTreesShowTheirObjects)
{
    show();
    auto* kinds = child<QTreeWidget>("key_word_tree");
    auto* physical = child<QTreeWidget>("physical_type_tree");
    struct Case {
        QTreeWidget* tree;
        QString item;
        Qt::CheckState state;
        QStringList shown;
        QString kind_ticks; // "Все", "Активная", "Реактивная", "Полная", "Прочее"
        QString physical_ticks; // "Все", "Энергия", "Мощность", "Ток/Напряжение", "Прочее"
    };
    const QStringList all = {"Часы", "Активная энергия, импорт", "Реактивная энергия, импорт", "Активная мощность",
                             "Реактивная мощность", "Полная мощность", "Напряжение фазы A", "Температура"};
    const Case cases[] = {
        {kinds, "Активная", Qt::Unchecked,
         {"Часы", "Реактивная энергия, импорт", "Реактивная мощность", "Полная мощность", "Напряжение фазы A",
          "Температура"},
         "-0111", "11111"},
        {kinds, "Прочее", Qt::Unchecked,
         {"Реактивная энергия, импорт", "Реактивная мощность", "Полная мощность"}, "-0110", "-1100"},
        {kinds, "Все", Qt::Checked, all, "11111", "11111"},
        {physical, "Мощность", Qt::Unchecked,
         {"Часы", "Активная энергия, импорт", "Реактивная энергия, импорт", "Напряжение фазы A", "Температура"},
         "-1101", "-1011"},
        {physical, "Энергия", Qt::Unchecked, {"Часы", "Напряжение фазы A", "Температура"}, "-0001", "-0011"},
        {physical, "Все", Qt::Unchecked, {}, "00000", "00000"},
        {kinds, "Все", Qt::Checked, all, "11111", "11111"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item.toStdString() + (c.tree == kinds ? " of kinds" : " of physical"));
        click(c.tree, c.item, c.state);
        EXPECT_EQ(shown_names(), c.shown);
        EXPECT_EQ(ticks(kinds), c.kind_ticks);
        EXPECT_EQ(ticks(physical), c.physical_ticks);
    }
}

// The filter group folds to its button and back to its width.
TEST_F(ProfileWritePage, TheFilterGroupFoldsAndUnfolds)
{
    auto* group = child<QWidget>("filter_group");
    auto* button = child<QPushButton>("hide_filter_button");
    EXPECT_EQ(group->maximumWidth(), 230);
    button->click();
    EXPECT_EQ(group->maximumWidth(), 20);
    EXPECT_TRUE(child<QWidget>("physical_type_tree")->isHidden());
    button->click();
    EXPECT_EQ(group->maximumWidth(), 230);
    EXPECT_FALSE(child<QWidget>("key_word_tree")->isHidden());
}

// Boxes belong to the shown unit alone: once it is removed or another is shown, a toggle of a former box
// reaches nothing, and the boxes go.
TEST_F(ProfileWritePage, BoxesOfARemovedUnitAreNeverTouched)
{
    show();
    const QPointer<QCheckBox> former = possible_box("1.0.1.7.0.255");
    const QPointer<QCheckBox> former_new = new_box("1.0.3.8.0.255");
    page.rm_unit(write_unit);
    former->setChecked(true);
    former_new->setChecked(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(former.isNull());
    EXPECT_TRUE(former_new.isNull());

    show();
    const QPointer<QCheckBox> shown = possible_box("1.0.1.7.0.255");
    page.fill("V", C_UnitState_Idle, C_Prot_DLMS);
    shown->setChecked(true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
    EXPECT_TRUE(boxes("all_objects_scroll_area_widget").isEmpty());
}

// ================= through the unit frame on the test meter =================

const Korvel::Test::TByteVector may20_bytes = Korvel::Test::TestDateTime(2024, 5, 20, 0, 0);

// What the store told this page: the kinds of its results in order.
class ProfileWriteOnMeter : public gui_test::FrameOnMeter {
protected:
    void SetUp() override
    {
        FrameOnMeter::SetUp();
        ASSERT_TRUE(gui_test::furnish_reference_files());
        page = std::make_unique<T_ProfileWriteWidget>(nullptr, nullptr, store(), nullptr);
        QObject::connect(store(), &T_ProfileKeeper::device_updated, page.get(),
                         [this](QString, QVector<QString>, T_ProfileKeeper::E_ProfileScriptType kind, QVariant,
                                QWidget* waiter) {
                             if (waiter == page.get())
                                 kinds << kind;
                         });
    }
    void TearDown() override
    {
        page.reset();
        FrameOnMeter::TearDown();
    }

    T_ProfileKeeper* store() const { return frame->get_profile_keeper(); }

    // The meter with its measurement profile, the load profile and its period object.
    void furnish(Korvel::Test::T_DlmsTestMeter& meter,
                 const Korvel::Test::T_TestProfile& load = Korvel::Test::TestMeter_LoadProfile(3, may20_bytes))
    {
        Korvel::Test::T_TestProfile measure;
        measure.Columns = {{8, "0.0.1.0.0.255", 2, 0},   {3, "1.0.1.29.0.255", 2, 0}, {3, "1.0.2.29.0.255", 2, 0},
                           {3, "1.0.3.29.0.255", 2, 0},  {3, "1.0.4.29.0.255", 2, 0}, {3, "1.0.32.7.0.255", 2, 0},
                           {3, "1.0.1.7.0.255", 2, 0}};
        Korvel::Test::TestMeter_AddProfile(meter, measure_profile.toStdString(), measure);
        Korvel::Test::TestMeter_AddProfile(meter, load_profile.toStdString(), load);
        meter.AddObject(1, "1.0.0.8.4.255", 2, Korvel::Test::T_AxdrWriter().LongUnsigned(1800).Bytes(),
                        {{Korvel::Test::C_DlmsAnyone}, {Korvel::Test::C_TestClient_Configurator}});
    }

    // The page shows the unit with the profile of that logical name chosen.
    void show(const QString& device, const QString& log_name)
    {
        page->fill(device, C_UnitState_Idle, C_Prot_DLMS);
        bool found = false;
        const TSPS_EditableProfileItem item = store()->editable_keeper->get_profile(device, log_name, found);
        ASSERT_TRUE(found);
        auto* combo = page->findChild<QComboBox*>("profile_combo_box");
        combo->setCurrentIndex(combo->findText(T_EditableProfileKeeper::get_editable_item_name(item)));
        emit combo->activated(combo->currentIndex());
    }
    // Runs the action and waits until the unit is idle again.
    void run(const QString& device, const std::function<void()>& action)
    {
        const int idle = signals_.lines.count("state|" + device + "|1");
        action();
        ASSERT_TRUE(gui_test::wait_until([&] { return signals_.lines.count("state|" + device + "|1") > idle; }, 60000));
    }
    // Runs the action and waits for the page to hear count results in all.
    void await(int count, const std::function<void()>& action)
    {
        action();
        ASSERT_TRUE(gui_test::wait_until([&] { return kinds.size() >= count; }, 60000)) << kinds.size();
    }
    // The logical names of the new list in the order shown.
    QStringList new_list() const
    {
        QStringList names;
        for (const QString& caption : new_list_of(*page))
            names << caption.section(" (", -1).chopped(1);
        return names;
    }
    QCheckBox* box_of(const char* area, const QString& ln) const { return box_in(*page, area, ln); }

    std::unique_ptr<T_ProfileWriteWidget> page;
    QVector<T_ProfileKeeper::E_ProfileScriptType> kinds;
};

// The first update reads the possible objects and then the meter's list, which the page shows; the write
// sends the new list sorted with the period and the meter keeps exactly that list.
TEST_F(ProfileWriteOnMeter, ReadsAndWritesTheLoadProfile)
{
    gui_test::T_MeterOnTcp meter;
    furnish(meter.meter);
    const QString device = connect_unit(meter.configurator_params());
    ASSERT_FALSE(device.isEmpty());
    show(device, load_profile);
    QStringList started;
    QObject::connect(page.get(), &T_ProfileWriteWidget::script_started, [&](const QString& name) { started << name; });

    await(2, [&] { page->update(); });
    EXPECT_EQ(kinds, (QVector<T_ProfileKeeper::E_ProfileScriptType>{T_ProfileKeeper::C_PST_Captured_P0,
                                                                    T_ProfileKeeper::C_PST_CurCaptured_P0}));
    EXPECT_EQ(started, (QStringList{device, device}));
    EXPECT_EQ(new_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.29.0.255", "1.0.2.29.0.255", "1.0.3.29.0.255",
                                       "1.0.4.29.0.255"}));
    EXPECT_EQ(page->findChild<QLabel*>("period_label")->text(), "Период захвата: 30 мин.");
    page->resize(1100, 650);
    EXPECT_TRUE(page->grab().save(QDir(TestPath_ShotDir()).filePath("ovra-profile-write-page.png")));

    box_of("new_objects_scroll_area_widget", "1.0.3.29.0.255")->setChecked(false);
    box_of("all_objects_scroll_area_widget", "1.0.32.7.0.255")->setChecked(true);
    page->findChild<QCheckBox*>("write_objects_list_check_box")->setChecked(true);
    page->findChild<QCheckBox*>("write_period_check_box")->setChecked(true);
    auto* periods = page->findChild<QComboBox*>("write_period_combo_box");
    periods->setCurrentIndex(periods->findData(3600));
    ASSERT_GE(periods->currentIndex(), 0);
    await(3, [&] { page->write(); });
    EXPECT_EQ(kinds.last(), T_ProfileKeeper::C_PST_Write_P0);

    Korvel::Test::T_TestProfile expected;
    expected.Columns = {{8, "0.0.1.0.0.255", 2, 0},
                        {3, "1.0.1.29.0.255", 2, 0},
                        {3, "1.0.2.29.0.255", 2, 0},
                        {3, "1.0.32.7.0.255", 2, 0},
                        {3, "1.0.4.29.0.255", 2, 0}};
    EXPECT_EQ(meter.meter.Value(7, load_profile.toStdString(), 3), expected.CaptureObjects());
    EXPECT_EQ(meter.meter.Value(1, "1.0.0.8.4.255", 2), Korvel::Test::T_AxdrWriter().LongUnsigned(3600).Bytes());
    const QStringList sorted = {"0.0.1.0.0.255", "1.0.1.29.0.255", "1.0.2.29.0.255", "1.0.32.7.0.255",
                                "1.0.4.29.0.255"};
    EXPECT_EQ(new_list(), sorted);

    await(4, [&] { page->update(); });
    EXPECT_EQ(kinds.last(), T_ProfileKeeper::C_PST_CurCaptured_P0);
    EXPECT_EQ(new_list(), sorted);
    EXPECT_TRUE(dialogs.seen.empty());
}

// A meter list holding an object the model does not offer: it stays in the new list, named by its class and
// attribute beside its logical name and counted against the maximum, and a list write sends it back with the
// others without asking; unticked, it is not written.
TEST_F(ProfileWriteOnMeter, AnObjectNotOfferedIsKeptAndWrittenBack)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::T_TestProfile odd = Korvel::Test::TestMeter_LoadProfile(0, may20_bytes);
    odd.Columns.push_back({3, "1.0.9.29.0.255", 2, 0});
    furnish(meter.meter, odd);
    const QString device = connect_unit(meter.configurator_params());
    ASSERT_FALSE(device.isEmpty());
    show(device, load_profile);
    await(2, [&] { page->update(); });
    ASSERT_EQ(new_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.29.0.255", "1.0.2.29.0.255", "1.0.3.29.0.255",
                                       "1.0.4.29.0.255", "1.0.9.29.0.255"}));
    EXPECT_TRUE(new_list_of(*page).last().contains(", класс 3, атрибут 2 (1.0.9.29.0.255)"))
        << new_list_of(*page).last().toStdString();
    EXPECT_TRUE(page->findChild<QLabel*>("new_objects_cnct_label")->text().startsWith("Отмечено элементов 6 "));

    MessageBoxes messages;
    messages.answer = QMessageBox::No;
    page->findChild<QCheckBox*>("write_objects_list_check_box")->setChecked(true);
    await(3, [&] { page->write(); });
    EXPECT_TRUE(messages.texts.isEmpty()) << messages.texts.join('\n').toStdString();
    EXPECT_EQ(meter.meter.Value(7, load_profile.toStdString(), 3), odd.CaptureObjects());

    // The list was shown anew from the write's result: the former boxes go first.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    box_of("new_objects_scroll_area_widget", "1.0.9.29.0.255")->setChecked(false);
    await(4, [&] { page->write(); });
    EXPECT_EQ(meter.meter.Value(7, load_profile.toStdString(), 3),
              Korvel::Test::TestMeter_LoadProfile(0, may20_bytes).CaptureObjects());
    EXPECT_TRUE(messages.texts.isEmpty());
}

// An event journal's lists come from where the journal is registered: shown, written and read back there,
// with the journal's own period.
TEST_F(ProfileWriteOnMeter, AnEventJournalWorksInTheJournals)
{
    gui_test::T_MeterOnTcp meter;
    Korvel::Test::T_TestProfile events = Korvel::Test::TestMeter_EventJournal("0.0.96.11.0.255", {1, 17}, may20_bytes);
    events.CapturePeriod = 3600;
    Korvel::Test::TestMeter_AddProfile(meter.meter, journal.toStdString(), events);
    const QString device = connect_unit(meter.configurator_params());
    ASSERT_FALSE(device.isEmpty());
    std::vector<TSPS_EditableProfileItem> items(store()->editable_keeper->editable_items.value(device).cbegin(),
                                                store()->editable_keeper->editable_items.value(device).cend());
    for (TSPS_EditableProfileItem& item : items)
        if (item.Obis == TObis(journal.toStdWString())) {
            item.EditAllowed_CaptureList = true;
            item.MaxCaptureListSize = 4;
            item.MeasureProfileObis = item.Obis;
        }
    store()->add_unit_editabe_profiles(device, items);
    show(device, journal);

    await(2, [&] { page->update(); });
    EXPECT_EQ(new_list(), (QStringList{"0.0.1.0.0.255", "0.0.96.11.0.255"}));
    EXPECT_EQ(page->findChild<QLabel*>("period_label")->text(), "Период захвата: 60 мин.");
    EXPECT_TRUE(store()->journals.value(device).contains(journal));
    EXPECT_FALSE(store()->lcd_main_lists.value(device).contains(journal));

    page->findChild<QCheckBox*>("write_objects_list_check_box")->setChecked(true);
    // The model's reference refuses a journal's list: the write ends, whatever the meter would take.
    MessageBoxes messages;
    run(device, [&] { page->write(); });
    EXPECT_EQ(messages.wait(1), QStringList{"Не удалось записать: \nСписок захвата (записи профиля стёрты)"});
    const int heard = kinds.size();
    await(heard + 1, [&] { page->update(); });
    EXPECT_EQ(kinds.last(), T_ProfileKeeper::C_PST_CurCaptured_P0);
    const T_ProfileObject kept = store()->get_profile_info(device, journal, C_ProfType_Journals_P0);
    ASSERT_EQ(kept.sub_objects.size(), 2);
    EXPECT_EQ(kept.sub_objects[1].logical_name, "0.0.96.11.0.255");
    EXPECT_FALSE(store()->lcd_main_lists.value(device).contains(journal));
    EXPECT_EQ(new_list(), (QStringList{"0.0.1.0.0.255", "0.0.96.11.0.255"}));
}

} // namespace

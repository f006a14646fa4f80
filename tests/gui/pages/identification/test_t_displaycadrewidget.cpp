// The frame-list editor of the display page over the profile store: its reads and writes recorded as the
// store sends them and answered as the engine answers them.

#include "pages/identification/display_fixtures.h"

#include "pages/identification/t_displaycadrewidget.h"

#include <QComboBox>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace cadre_test {

using namespace Korvel::GUI;
using display_test::S_Column;
using Korvel::Elmeter::T_MeterScript;
using Korvel::Elmeter::T_ScriptCmd_GetProfile;
using Korvel::Elmeter::T_ScriptCmd_SetProfile;
using Korvel::Elmeter::TSPS_EditableProfileItem;

const S_Column clock{L"0.0.1.0.0.255", 8, L"Часы"};
const S_Column energy{L"1.0.1.8.0.255", 3, L"Активная энергия импорт"};
const S_Column export_energy{L"1.0.2.8.0.255", 3, L"Активная энергия экспорт"};
const S_Column voltage{L"1.0.32.7.0.255", 3, L"Напряжение фазы A"};
const S_Column stranger{L"1.0.99.99.0.255", 4, L"Неизвестный"};

class DisplayCadreEditor : public ::testing::Test {
protected:
    void SetUp() override { fresh({main_item()}); }

    static TSPS_EditableProfileItem main_item()
    {
        return display_test::lcd_item(display_test::main_list, TSPS_EditableProfileItem::C_LCD_Main);
    }

    // The unit registered anew with the items, and an editor of the main list showing it.
    void fresh(std::vector<TSPS_EditableProfileItem> items)
    {
        display_test::register_display_unit(keeper, std::move(items));
        page = std::make_unique<T_DisplayCadreWidget>(nullptr, nullptr, &keeper, C_LCDType_Main);
        page->fill(display_test::unit, C_UnitState_Idle, C_Prot_DLMS);
    }

    // "Обновить" as the store runs it: every request it sends is answered, the frames the list may hold from
    // the frames profile, the meter's list with list and period.
    void read(const std::vector<S_Column>& list, uint64_t period = 5)
    {
        std::size_t next = requests.requests.size();
        page->update();
        for (; next < requests.requests.size(); ++next) {
            const gui_test::PageRequests::S_Request request = requests.requests[next];
            gui_test::inject_result(&keeper, request, [&](T_MeterScript& script) {
                T_ScriptCmd_GetProfile* command = display_test::profile_command(script);
                if (T_ProfileKeeper::log_name_text(command->LN) == display_test::frames_profile) {
                    display_test::set_columns(*command, display_test::display_frames());
                    return;
                }
                display_test::set_columns(*command, list);
                command->Period.SetGood(period);
            });
        }
    }

    QTableWidget* table() const { return gui_test::child<QTableWidget>(page.get(), "new_settings_table"); }
    QTreeWidget* tree() const { return gui_test::child<QTreeWidget>(page.get(), "full_settings_tree"); }
    QComboBox* periods() const { return gui_test::child<QComboBox>(page.get(), "time_combo_box"); }
    QString title() const { return gui_test::child<QLabel>(page.get(), "new_settings_label")->text(); }

    // The logical names of the list in the order shown.
    QStringList shown_list() const
    {
        QStringList names;
        for (int row = 0; row < table()->rowCount(); ++row)
            names << table()->item(row, 1)->text();
        return names;
    }
    QStringList tree_names(bool visible_only) const
    {
        QStringList names;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            if (!visible_only || !tree()->topLevelItem(i)->isHidden())
                names << tree()->topLevelItem(i)->text(0);
        return names;
    }
    void choose_frame(const QString& name) const
    {
        const QList<QTreeWidgetItem*> found = tree()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        tree()->setCurrentItem(found[0]);
    }
    void click(const char* button) const { gui_test::button(page.get(), button)->click(); }

    T_ProfileKeeper keeper{nullptr};
    gui_test::PageRequests requests{&keeper};
    std::unique_ptr<T_DisplayCadreWidget> page;
};

const QStringList lcd_periods{"3", "5", "10"};

// The frames the list may hold are read once, then the meter's list with its period; the title counts the
// rows against the model's maximum.
TEST_F(DisplayCadreEditor, TheTwoStageReadFillsTheListAndItsTitle)
{
    QStringList started;
    QStringList finished;
    QObject::connect(page.get(), &T_DisplayCadreWidget::script_started, [&](const QString& u) { started << u; });
    QObject::connect(page.get(), &T_DisplayCadreWidget::script_finished, [&](const QString& u) { finished << u; });
    EXPECT_EQ(title(), "Список индикации счётчика (не прочитан)");

    read({clock, energy});
    ASSERT_EQ(requests.requests.size(), 2u);
    const auto kinds = [this](std::size_t i) {
        return requests.requests[i].info.value<T_ProfileKeeper::S_Request>().script_type;
    };
    T_MeterScript frames = requests.requests[0].script;
    T_MeterScript list = requests.requests[1].script;
    EXPECT_EQ(T_ProfileKeeper::log_name_text(display_test::profile_command(frames)->LN), display_test::frames_profile);
    EXPECT_EQ(kinds(0), T_ProfileKeeper::C_PST_Captured_P0);
    EXPECT_EQ(T_ProfileKeeper::log_name_text(display_test::profile_command(list)->LN), display_test::main_list);
    EXPECT_EQ(display_test::profile_command(list)->Period.ReadMode, 1);
    EXPECT_EQ(kinds(1), T_ProfileKeeper::C_PST_CurCaptured_P0);
    EXPECT_EQ(requests.requests[1].waiter, page.get());

    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.8.0.255"}));
    EXPECT_EQ(table()->item(1, 0)->text(), "Активная энергия импорт");
    EXPECT_EQ(title(), "Список индикации счётчика (2 кадров из 4)");
    EXPECT_EQ(periods()->currentText(), "5");
    QStringList offered;
    for (int i = 0; i < periods()->count(); ++i)
        offered << periods()->itemText(i);
    EXPECT_EQ(offered, lcd_periods);
    // The store adds the operating time it finds missing to the frames of a list read over DLMS.
    EXPECT_EQ(tree_names(false).size(), 8);
    EXPECT_EQ(started, (QStringList{display_test::unit, display_test::unit}));
    EXPECT_EQ(finished, started);

    read({clock, voltage});
    ASSERT_EQ(requests.requests.size(), 3u) << "the frames are known now";
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.32.7.0.255"}));
}

// Each edit of the list: the list it leaves and the question or message on the way.
TEST_F(DisplayCadreEditor, EachEditLeavesItsListAndSaysWhatStoppedIt)
{
    enum E_Edit { After, Before, Up, Down, Remove };
    struct Case {
        const char* name;
        std::vector<S_Column> list;
        int row; // current row of the list
        QString frame;
        E_Edit edit;
        int answer; // to the duplicate question: -1 none asked, 0 no, 1 yes
        QStringList result;
        QString message;
    };
    const QString c = "0.0.1.0.0.255";
    const QString e = "1.0.1.8.0.255";
    const QString x = "1.0.2.8.0.255";
    const QString v = "1.0.32.7.0.255";
    const Case cases[] = {
        {"after the current row", {clock, energy}, 0, "Напряжение фазы A", After, -1, {c, v, e}, {}},
        {"before the current row", {clock, energy}, 1, "Дата", Before, -1, {c, "0.0.0.9.2.255", e}, {}},
        {"a duplicate, confirmed", {clock, energy}, 1, "Активная энергия импорт", After, 1, {c, e, e}, {}},
        {"a duplicate, declined", {clock, energy}, 1, "Активная энергия импорт", Before, 0, {c, e}, {}},
        {"into an empty list", {}, -1, "Напряжение фазы A", After, -1, {v}, {}},
        {"without a current row", {clock, energy}, -1, "Напряжение фазы A", After, -1, {c, e}, {}},
        {"past the maximum", {clock, energy, export_energy, voltage}, 1, "Дата", After, -1, {c, e, x, v},
         "Достигнуто максимальное количество объектов захвата"},
        {"a mandatory frame removed", {clock, energy}, 0, {}, Remove, -1, {c, e},
         "Кадр является обязательным и не может быть удален."},
        {"a frame removed", {clock, energy, voltage}, 1, {}, Remove, -1, {c, v}, {}},
        {"the first moved up", {clock, energy}, 0, {}, Up, -1, {c, e}, {}},
        {"the last moved down", {clock, energy}, 1, {}, Down, -1, {c, e}, {}},
        {"the only one moved down", {energy}, 0, {}, Down, -1, {e}, {}},
        {"moved up", {clock, energy, voltage}, 2, {}, Up, -1, {c, v, e}, {}},
        {"moved down", {clock, energy, voltage}, 0, {}, Down, -1, {e, c, v}, {}},
    };
    const char* const buttons[] = {"after_button", "before_button", "up_button", "down_button", "rm_button"};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        read(k.list);
        table()->setCurrentCell(k.row, 0);
        if (!k.frame.isEmpty())
            choose_frame(k.frame);
        if (k.answer < 0) {
            gui_test::MessageAnswer message;
            click(buttons[k.edit]);
            EXPECT_EQ(message.text, k.message);
        } else {
            display_test::QuestionAnswer asked(k.answer == 1);
            click(buttons[k.edit]);
            EXPECT_EQ(asked.title, "Такой кадр уже есть в списке кадров счётчика.");
            EXPECT_EQ(asked.add, "Всё равно добавить?");
        }
        EXPECT_EQ(shown_list(), k.result);
        EXPECT_EQ(title(), QString("Список индикации счётчика (%1 кадров из 4)").arg(k.result.size()));
    }
}

// A frame inserted twice is no mandatory one: its second copy goes again.
TEST_F(DisplayCadreEditor, ASecondCopyOfAMandatoryFrameCanBeRemoved)
{
    read({clock, energy});
    table()->setCurrentCell(0, 0);
    choose_frame("Часы");
    {
        display_test::QuestionAnswer yes(true);
        click("after_button");
        ASSERT_TRUE(yes.asked());
    }
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "0.0.1.0.0.255", "1.0.1.8.0.255"}));
    table()->setCurrentCell(1, 0);
    click("rm_button");
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.8.0.255"}));
}

// A frame stays in view when its name holds the pattern in any case, unless the pattern as typed first occurs
// inside a word; the choice in the tree stays as it was.
TEST_F(DisplayCadreEditor, SearchKeepsTheNamesWhereThePatternStartsAWord)
{
    read({clock});
    choose_frame("Дата");
    QTreeWidgetItem* chosen = tree()->currentItem();
    // The tree lists a hidden item as not selected; its selection model keeps what is selected.
    const QModelIndexList selected = tree()->selectionModel()->selectedIndexes();
    const QStringList all = tree_names(false);
    const std::pair<QString, QStringList> cases[] = {
        {"энергия", {"Активная энергия импорт", "Активная энергия экспорт", "Реактивная энергия импорт"}},
        // Inside "Реактивная" in the typed case: hidden; "Активная" holds it only in another case: shown.
        {"активная", {"Активная энергия импорт", "Активная энергия экспорт"}},
        {"ИМПОРТ", {"Активная энергия импорт", "Реактивная энергия импорт"}},
        {"Время", {"Время операции", "Время"}},
        {"ремя", {}},
        {"фазы A", {"Напряжение фазы A"}},
        {"", all},
    };
    for (const auto& [pattern, visible] : cases) {
        SCOPED_TRACE(pattern.toStdString());
        gui_test::child<QLineEdit>(page.get(), "search_edit")->setText(pattern);
        EXPECT_EQ(tree_names(true), visible);
        EXPECT_EQ(tree()->currentItem(), chosen);
        EXPECT_EQ(tree()->selectionModel()->selectedIndexes(), selected);
    }
}

// The list goes to the store in the order shown with the chosen period; the store's result is shown as the
// meter now has it.
TEST_F(DisplayCadreEditor, AWriteHandsTheStoreTheListAndThePeriod)
{
    read({clock, energy});
    table()->setCurrentCell(0, 0);
    choose_frame("Напряжение фазы A");
    click("after_button");
    periods()->setCurrentIndex(periods()->findText("10"));
    const std::size_t before = requests.requests.size();
    page->write();
    ASSERT_EQ(requests.requests.size(), before + 1);
    const gui_test::PageRequests::S_Request request = requests.last();
    T_MeterScript script = request.script;
    auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(T_ProfileKeeper::log_name_text(command->LN), display_test::main_list);
    QStringList written;
    for (const auto& item : command->Rows.ProfileColumns.Items)
        written << QString("%1/%2/%3")
                       .arg(QString::fromStdWString(item.ColObject.LN.GetAsDecString()))
                       .arg(item.ColObject.ICID)
                       .arg(item.ColObject.AttrNo);
    EXPECT_EQ(written, (QStringList{"0.0.1.0.0.255/8/2", "1.0.32.7.0.255/3/2", "1.0.1.8.0.255/3/2"}));
    EXPECT_EQ(command->Rows.ProfileColumns.WriteMode, 1);
    EXPECT_EQ(command->Period.Value, 10u);
    EXPECT_EQ(command->Period.WriteMode, 1);
    EXPECT_EQ(request.info.value<T_ProfileKeeper::S_Request>().script_type, T_ProfileKeeper::C_PST_Write_P0);

    // Another unit's list shown meanwhile: the result still becomes this unit's list.
    page->fill("other", C_UnitState_Idle, C_Prot_DLMS);
    gui_test::inject_result(&keeper, request, [](T_MeterScript& done) {
        auto* sent = dynamic_cast<T_ScriptCmd_SetProfile*>(done.GetItemOnIndex(0));
        sent->WriteResult_CaptureObjects.Result = Korvel::Elmeter::C_ResSum_CompleteSuccess;
        sent->WriteResult_CapturePeriod.Result = Korvel::Elmeter::C_ResSum_CompleteSuccess;
    });
    page->fill(display_test::unit, C_UnitState_Idle, C_Prot_DLMS);
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.32.7.0.255", "1.0.1.8.0.255"}));
    EXPECT_EQ(periods()->currentText(), "10");
}

// What the model does not let edit is left as the meter has it, and so is a period the model does not offer.
TEST_F(DisplayCadreEditor, WhatCannotBeEditedIsLeftAsRead)
{
    struct Case {
        const char* name;
        bool periods;
        bool list;
        uint64_t meter_period;
        bool period_written;
        bool list_written;
    };
    const Case cases[] = {
        {"both editable", true, true, 5, true, true},
        {"no periods offered", false, true, 5, false, true},
        {"the meter's period not offered", true, true, 7, false, true},
        {"the list locked", true, false, 5, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSPS_EditableProfileItem item = main_item();
        if (!c.periods)
            item.PossCaptPeriods_Seconds.clear();
        item.EditAllowed_CaptureList = c.list;
        fresh({item});
        read({clock, energy}, c.meter_period);
        EXPECT_EQ(periods()->isEnabled(), c.periods);
        EXPECT_EQ(table()->isEnabled(), c.list);
        EXPECT_EQ(tree()->isEnabled(), c.list);
        const std::size_t before = requests.requests.size();
        page->write();
        ASSERT_EQ(requests.requests.size(), before + 1);
        T_MeterScript script = requests.last().script;
        auto* command = dynamic_cast<T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0));
        ASSERT_NE(command, nullptr);
        EXPECT_EQ(command->Period.WriteMode != 0, c.period_written);
        if (c.period_written) {
            EXPECT_EQ(command->Period.Value, c.meter_period);
        }
        EXPECT_EQ(command->Rows.ProfileColumns.WriteMode != 0, c.list_written);
        EXPECT_EQ(command->Rows.ProfileColumns.Items.size(), c.list_written ? 2u : 0u);
    }

    TSPS_EditableProfileItem locked = main_item();
    locked.PossCaptPeriods_Seconds.clear();
    locked.EditAllowed_CaptureList = false;
    fresh({locked});
    read({clock, energy});
    const std::size_t before = requests.requests.size();
    gui_test::MessageAnswer message;
    page->write();
    EXPECT_EQ(message.text, "Нет выбранных настроек записи.");
    EXPECT_EQ(requests.requests.size(), before);
}

// A frame of the meter's list that the model does not offer stays in the list and is named before a write,
// which keeps it in its place or sends nothing.
TEST_F(DisplayCadreEditor, AFrameNotOfferedIsKeptAndNamedBeforeAWrite)
{
    read({clock, stranger, energy});
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.99.99.0.255", "1.0.1.8.0.255"}));
    EXPECT_EQ(table()->item(1, 0)->text(), "Неизвестный");
    EXPECT_EQ(table()->item(1, 0)->toolTip(), "Кадра нет среди доступных для индикации");
    const std::size_t before = requests.requests.size();
    {
        display_test::QuestionAnswer no(false);
        page->write();
        EXPECT_EQ(no.title, "В списке кадров счётчика есть кадры, которых нет среди доступных для индикации.");
        EXPECT_EQ(no.add, "Они будут записаны в список без изменений:\nНеизвестный (1.0.99.99.0.255)\nЗаписать список?");
    }
    EXPECT_EQ(requests.requests.size(), before);
    {
        display_test::QuestionAnswer yes(true);
        page->write();
        EXPECT_TRUE(yes.asked());
    }
    ASSERT_EQ(requests.requests.size(), before + 1);
    T_MeterScript script = requests.last().script;
    const auto& items = dynamic_cast<T_ScriptCmd_SetProfile*>(script.GetItemOnIndex(0))->Rows.ProfileColumns.Items;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[1].ColObject.LN, Korvel::Elmeter::TObis(L"1.0.99.99.0.255"));
    EXPECT_EQ(static_cast<int>(items[1].ColObject.ICID), 4);
}

// Nothing is written before the frames are known, nor an empty list.
TEST_F(DisplayCadreEditor, AWriteWithoutFramesOrOfAnEmptyListSaysSo)
{
    const std::pair<bool, QString> cases[] = {
        {false, "Требуется сначала обновить данные"},
        {true, "Список кадров пуст и не ожет быть записан."},
    };
    for (const auto& [read_first, text] : cases) {
        SCOPED_TRACE(text.toStdString());
        fresh({main_item()});
        if (read_first)
            read({});
        const std::size_t before = requests.requests.size();
        gui_test::MessageAnswer message;
        page->write();
        EXPECT_EQ(message.text, text);
        EXPECT_EQ(message.title, "Сообщение");
        EXPECT_EQ(requests.requests.size(), before);
    }
}

// A unit whose model has no list of this kind: the title and "Обновить" say so, no period is chosen, and
// nothing is read or written.
TEST_F(DisplayCadreEditor, AUnitWithoutTheListSaysSoAndReadsNothing)
{
    T_DisplayCadreWidget buttons(nullptr, nullptr, &keeper, C_LCDType_Button);
    buttons.fill(display_test::unit, C_UnitState_Idle, C_Prot_DLMS);
    EXPECT_EQ(gui_test::child<QLabel>(&buttons, "new_settings_label")->text(),
              "Список индикации счётчика (у модели счётчика его нет)");
    EXPECT_EQ(gui_test::child<QComboBox>(&buttons, "time_combo_box")->currentIndex(), -1);
    for (const auto act : {&T_DisplayCadreWidget::update, &T_DisplayCadreWidget::write}) {
        gui_test::MessageAnswer message;
        (buttons.*act)();
        EXPECT_EQ(message.text, "У модели счётчика нет такого списка индикации");
    }
    EXPECT_TRUE(requests.requests.empty());
}

// The list's read came back without the list: nothing is taken as the meter's list, so no period shows, no
// frame is inserted and nothing is written; a later good read makes it the meter's.
TEST_F(DisplayCadreEditor, AListWhoseReadCameBackEmptyHandedIsNotWritten)
{
    std::size_t next = requests.requests.size();
    page->update();
    ASSERT_EQ(requests.requests.size(), next + 1);
    gui_test::inject_result(&keeper, requests.requests[next], [](T_MeterScript& script) {
        display_test::set_columns(*display_test::profile_command(script), display_test::display_frames());
    });
    ASSERT_EQ(requests.requests.size(), next + 2) << "the list's own read";
    gui_test::inject_result(&keeper, requests.requests[next + 1], [](T_MeterScript&) {});
    EXPECT_EQ(title(), "Список индикации счётчика (не прочитан)");
    EXPECT_EQ(periods()->currentIndex(), -1);
    choose_frame("Напряжение фазы A");
    const std::size_t before = requests.requests.size();
    for (const char* act : {"after_button", "write"}) {
        SCOPED_TRACE(act);
        gui_test::MessageAnswer message;
        if (std::string(act) == "write")
            page->write();
        else
            click(act);
        EXPECT_EQ(message.text, "Требуется сначала обновить данные");
    }
    EXPECT_TRUE(shown_list().isEmpty());
    EXPECT_EQ(requests.requests.size(), before);

    read({clock, energy});
    EXPECT_EQ(shown_list(), (QStringList{"0.0.1.0.0.255", "1.0.1.8.0.255"}));
    EXPECT_EQ(periods()->currentText(), "5");
}

} // namespace cadre_test

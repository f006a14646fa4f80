/*
 * Texts shown by the calendar store and its list rows, plus the workbook's sheet names and column
 * headers. Each is an inline const at namespace scope, so under C++17 every file that includes the
 * header shares a single object. Changing a row text also changes what the editor reads back from
 * those rows.
 */
#pragma once

// The calendar store's texts: its messages and the titles, counts and labels of its list rows. The rows are
// read back by the editor, so these texts are part of its interface.

#include <QString>
#include <QStringList>

namespace Korvel::GUI {

// Title for the store's message boxes. The error title further down is a separate constant.
inline const QString ck_msg_title = QStringLiteral("Сообщение");
inline const QString ck_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
inline const QString ck_passive_calendar_txt = QStringLiteral("Пассивный календарь");
inline const QString ck_activation_time_txt = QStringLiteral("Время активации");
inline const QString ck_specdays_txt = QStringLiteral("Специальные дни");
// Message for an activation that failed as a whole. The "not sent" forms below cover the parts of
// a write that never went out.
inline const QString ck_activate_calendar_txt = QStringLiteral("Не удалось активировать календарь");
// A part of a write that was never sent, and what became of the passive calendar's attributes.
inline const QString ck_passive_not_sent_txt = QStringLiteral(" - не отправлен");
// The three suffixes differ only in grammatical agreement with the noun they follow, so each stays
// paired with its own part.
inline const QString ck_activation_time_not_sent_txt = QStringLiteral(" - не отправлено");
inline const QString ck_specdays_not_sent_txt = QStringLiteral(" - не отправлены");
inline const QString ck_activate_not_sent_txt = QStringLiteral("Активация календаря - не отправлена");
inline const QString ck_written_attrs_txt = QStringLiteral("записано: ");
// Takes two arguments through QString::arg: %1 is the attribute and %2 the reason.
inline const QString ck_refused_attr_txt = QStringLiteral("не записан атрибут %1 (%2)");
inline const QString ck_not_sent_attrs_txt = QStringLiteral("не отправлено: ");

// A write refused before anything is sent.
inline const QString ck_write_refused_txt = QStringLiteral("Запись не выполнена: ");
// Reason given when the chosen mode needs an activation date and none is set.
inline const QString ck_no_act_date_txt = QStringLiteral("Не указана дата активации календаря");
inline const QString ck_not_read_txt = QStringLiteral(" - не прочитан со счётчика");
// Plural form of the suffix above, for parts named in the plural, such as special days.
inline const QString ck_not_read_pl_txt = QStringLiteral(" - не прочитаны со счётчика");

// List rows.
inline const QString ck_spacer = QStringLiteral("          ");
// A shorter indent than ck_spacer, for rows nested one level less deep.
inline const QString ck_add_spacer = QStringLiteral("    ");
inline const QString ck_active_calendar_txt = QStringLiteral("Активный календарь");
inline const QString ck_daily_sch_txt = QStringLiteral("Суточные расписания");
inline const QString ck_week_sch_txt = QStringLiteral("Недельные расписания");
inline const QString ck_season_sch_txt = QStringLiteral("Сезонные расписания");
inline const QString ck_specdays_sch_txt = QStringLiteral("Специальные дни");
// Label for a day schedule's switch count; entries within a row are joined by ck_switch_separator.
inline const QString ck_switches_txt = QStringLiteral("Переключений");
inline const QString ck_switch_separator = QStringLiteral(", ");
// Prefixes to row values; each ends in a space so the value can be appended directly.
inline const QString ck_season_start_txt = QStringLiteral("Начало: ");
inline const QString ck_week_profile_txt = QStringLiteral("Недельный профиль: ");
inline const QString ck_day_profile_txt = QStringLiteral("Суточный профиль: ");

// The workbook.
inline const QString ck_work_title = QStringLiteral("Расписание");
// Sheet names of the workbook, one per calendar part.
inline const QString ck_specdays_excel_txt = QStringLiteral("Специальные дни");
inline const QString ck_season_excel_txt = QStringLiteral("Сезонные расписания");
inline const QString ck_week_excel_txt = QStringLiteral("Недельные расписания");
inline const QString ck_daily_excel_txt = QStringLiteral("Суточные расписания");
// Three columns: the special day's index, its date as text, and the id of the day schedule it
// uses.
inline const QStringList ck_spec_days_col = {QStringLiteral("ID"), QStringLiteral("Дата\n(строкой)"),
                                             QStringLiteral("DAY ID")};
inline const QStringList ck_season_col = {QStringLiteral("ID"), QStringLiteral("Начало сезона\n(строкой)"),
                                          QStringLiteral("WEEK ID")};
// Eight columns: the week's id, then one day-schedule column for each weekday from Monday to
// Sunday.
inline const QStringList ck_week_col = {QStringLiteral("ID"), QStringLiteral("ПН"), QStringLiteral("ВТ"),
                                        QStringLiteral("СР"), QStringLiteral("ЧТ"), QStringLiteral("ПТ"),
                                        QStringLiteral("СБ"), QStringLiteral("ВС")};
// A day schedule sheet's headers: the id, the tariff column, then two further header cells.
inline const QStringList ck_daily_col = {QStringLiteral("ID"),
                                         QStringLiteral("Номер тарифа\n (тариф будет активирован в 00:00)"),
                                         QStringLiteral("Добавьте тариф"), QStringLiteral("...")};
inline const QString ck_excel_ws_dilog_title = QStringLiteral("Сохранение");
// The book is always xlsx, whatever other filter would suggest.
inline const QString ck_excel_ws_filters = QStringLiteral("(*.xlsx)");
// Used alongside the xlsx-only filter above.
inline const QString ck_excel_suffix = QStringLiteral(".xlsx");
inline const QString ck_excel_msg = QStringLiteral("Данные успешно сохранены");
inline const QString ck_not_create_file_msg = QStringLiteral("Не удалось записать файл");
// Title for failures, as opposed to ck_msg_title for ordinary messages.
inline const QString ck_err_title = QStringLiteral("Ошибка");

} // namespace Korvel::GUI

#pragma once

// Names and texts shared by the GUI modules. Each exists once for the whole program (inline variables),
// is built before main runs and never changes.

#include <QColor>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <string>

namespace Korvel::GUI {

// Folders and files, relative to the current (work) folder unless said otherwise.
inline const QString config_name = QStringLiteral("config");
inline const QString config_file_name = QStringLiteral("config.cfg");
inline const QString path_to_log = QStringLiteral("log/");
inline const QString log_name = QStringLiteral("log");
inline const QString help_name = QStringLiteral("documentation");
inline const QString help_file_name = QStringLiteral("Ovra-Setup3.chm");
inline const QString upd_work_path = QStringLiteral("work_buffer");
inline const QString src_name = QStringLiteral("new");
inline const QString debug_app_file_name = QStringLiteral("ovra_setup3_debug.txt");
// The style sheets and pictures among the program's resources.
inline const QString styles_folder = QStringLiteral(":/styles_resources/styles/");
inline const QString settings_icon_path = styles_folder + QStringLiteral("settings.png");

// Core texts.
inline const QString standard_date_format = QStringLiteral("dd.MM.yyyy hh:mm:ss");
inline const QString standard_only_date_format = QStringLiteral("dd.MM.yyyy");
inline const QString TOP_column_txt = QStringLiteral("Время операции");
inline const QString invalid_date_txt = QStringLiteral("-");
inline const QString invalid_data_txt = QStringLiteral("-");
// A value the meter did not send, or sent in a form that cannot be shown.
inline const QString no_value_txt = QStringLiteral("нет значения");
inline const QString addr_input_mask = QStringLiteral("000.000.000.000;");
inline const QString msg_title = QStringLiteral("Сообщение");
inline const QString err_msg_title = QStringLiteral("Ошибка");
inline const QString msg_not_read = QStringLiteral("Не удалось корректно прочитать данные.");

// Brand colours.
inline const QColor korvel_orange_color{QRgb(0xF18C09)};
inline const QColor korvel_pure_orange_color{QRgb(0xF7BA6C)};
inline const QColor korvel_rich_orange_color{QRgb(0xF18C09)};
inline const QColor korvel_shadow_orange_color{QRgb(0xD37B0B)};
inline const QColor korvel_grey_color{QRgb(0xBEBCBB)};
inline const QColor korvel_pale_grey_color{QRgb(0x878180)};
// Corner radius in pixels of the popups and their buttons.
inline constexpr uint8_t korvel_standard_radius = 10;

// Serial baud rates; settings files keep the position, so the order is fixed.
inline const QStringList baud_rates{"110",   "300",   "600",    "1200",   "2400",   "4800",  "9600",
                                    "19200", "38400", "57600", "115200", "128000", "256000"};

// Notices.
inline const QString standard_msg_title = QStringLiteral("Сообщение");
inline const QString no_information_txt = QStringLiteral("Не показывать сообщение до следующего запуска");

// Server tables of the modem pages.
inline const QStringList servers_actions_labels{"-", "Очистить"};
inline const QStringList servers_addr_types_labels{"IPv4", "Ipv6", "DNS"};

// Script progress panel.
inline const QString progress_send = QStringLiteral("Отправлено байт: ");
inline const QString progress_recv = QStringLiteral("Принято байт: ");

// Help viewer.
inline const QString format = QStringLiteral(".html");
inline const QString anchor_sep = QStringLiteral("#");
inline const QString topic_sep = QStringLiteral("::/");
inline const QString win32_programm = QStringLiteral("hh.exe");
inline const QString linux_programm = QStringLiteral("kchmviewer");
inline const QString linux_programm_url_key = QStringLiteral("-showPage");

// Universal message dialog.
inline const QString inf_dlg_title = QStringLiteral("Информация");

} // namespace Korvel::GUI

// List files.
inline const QString special_elem_ident = QStringLiteral(" special");
inline const std::wstring open_err_mm;
inline const std::wstring load_file_err_mm = L" Ошибка загрузки данных из файла";
inline const std::wstring save_file_err_mm = L" Ошибка сохранения в файл";

// Calendar words: position 1..7 is the COSEM day of week (Monday 1), 1..12 the month; position 0 is a filler.
inline const QVector<QString> days_of_week_container{" ",       "Понедельник", "Вторник",    "Среда",
                                                     "Четверг", "Пятница",     "Суббота",    "Воскресенье"};
inline const QVector<QString> second_last_days_of_week_container{
    " ", "Предпоследний ", "Предпоследний ", "Предпоследняя ",
    "Предпоследний ", "Предпоследняя ", "Предпоследняя ", "Предпоследнее "};
inline const QVector<QString> last_days_of_week_container{" ",          "Последний ",  "Последний ",
                                                          "Последняя ", "Последний",   "Последняя ",
                                                          "Последняя ", "Последнее "};
inline const QVector<QString> months{"",         " Января",  " Февраля",  " Марта",   " Апреля",
                                     " Мая",     " Июня",    " Июля",     " Августа", " Сентября",
                                     " Октября", " Ноября",  " Декабря"};
inline const QVector<QString> in_months{"",             ", в Январе ",  ", в Феврале ", ", в Марте ",
                                        ", в Апреле ",  ", в Мае ",     ", в Июне ",    ", в Июле ",
                                        ", в Августе ", ", в Сентябре ", ", в Октябре ", ", в Ноябре ",
                                        ", в Декабре "};
// Ordinal suffixes of the N-th given weekday of a month, by the weekday's grammatical gender.
inline const QVector<QString> man_postfix{"", "-ый", "-ой", "-ий", "-ый", "-ый"};
inline const QVector<QString> woman_postfix{"", "-ая", "-ая", "-ья", "-ая", "-ая"};
inline const QVector<QString> it_postfix{"", "-ое", "-ое", "-ье", "-ое", "-ое"};

// COSEM clock: texts of the clock base (0..5) and of the status bits 0..7; entry 8 is bit 7 clear.
inline const QVector<QString> bases{"Не определено",           "Внутренний кристалл",
                                    "Частота сети 50 Гц",      "Частота сети 60 Гц",
                                    " GPS (global positioning system)", "Радиоуправление"};
inline const QVector<QString> statuses{
    "Инцидент. Время не может быть восстановлено. ",
    "Инцидент. Время может быть восстановлено, но значение не гарантировано. ",
    "Источник информация о синхронизации  часов отличен от  указанного источника. ",
    "Информация о статусе часов может быть частично недействительна. ",
    "",
    "",
    "",
    "Летнее время. ",
    "Нормальное время. "};

// Load-profile power channels.
inline const QStringList gost_profiles_txt{"Активная мощность", "Реактивная мощность (+)",
                                           "Реактивная мощность (-)"};

// Load-limiter triggers: what triggered, what was done, which command was issued.
inline const QString unknown_trigger_condition_str = QStringLiteral("Нет данных");
inline const QString u_bound_trigger_condition_str = QStringLiteral("Превышение порога");
inline const QString l_bound_trigger_condition_str = QStringLiteral("Значение ниже порога");
inline const QString event_trigger_condition_str = QStringLiteral("Возникновение события");
inline const QString energy_trigger_condition_str = QStringLiteral("Потребленная энергия превысила лимит");
inline const QString disconnect_trigger_action_str = QStringLiteral("Отключено");
inline const QString log_cmd_trigger_action_short_str = QStringLiteral("Команда");
inline const QString other_trigger_action_str = QStringLiteral("Другое");
inline const QString unknown_trigger_action_str = QStringLiteral("Не установлено");
inline const QString relay_off_trigger_command_str = QStringLiteral("выключить реле");
inline const QString unknown_trigger_command_str = QStringLiteral("Нет данных");

// Folder of the previous program version, under the work folder.
inline const QString buf_name = QStringLiteral("old");

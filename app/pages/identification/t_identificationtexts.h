#pragma once

// The texts the identification page, its tabs and its input dialogs share: the page messages and the
// dialogs' captions and checks. The dialogs also serve the module pages.

#include <QString>

namespace Korvel::GUI {

// Page messages.
inline const QString ident_msg_title = QStringLiteral("Сообщение");
inline const QString ident_no_unit_data_txt = QStringLiteral("Требуется сначала обновить данные");
inline const QString ident_no_input_txt = QStringLiteral("Требуется ввести данные");
inline const QString ident_no_write_msg_txt = QStringLiteral("Не удалось записать: ");
inline const QString ident_error_txt = QStringLiteral("Ошибка: ");
inline const QString ident_no_data_txt = QStringLiteral("Нет данных");

// The input dialogs.
inline const QString edit_password_title = QStringLiteral("Редактирование параметра");
inline const QString in_txt = QStringLiteral("Введите ");
inline const QString repeat_txt = QStringLiteral("Повторите ");
inline const QString in_param_txt = QStringLiteral("Введите параметр");
inline const QString repeat_param_txt = QStringLiteral("Повторите параметр");
inline const QString diff_passwords_msg = QStringLiteral("Параметры не совпадают");
inline const QString length_msg = QStringLiteral("Длина параметра должна быть ");
inline const QString ident_password_symbols_txt = QStringLiteral(" символов");
inline const QString min_length_msg = QStringLiteral("Длина параметра должна быть не менее ");
inline const QString ident_param_symbols_txt = QStringLiteral(" символов");

} // namespace Korvel::GUI

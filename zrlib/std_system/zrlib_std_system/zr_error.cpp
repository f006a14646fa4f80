/*
 * Records failures as items on a TError and turns them into messages in Russian. Each Set_
 * shortcut and cause-specific setter ends in the full Set, which appends one Item to Items.
 * ErrorTexts is a lazily built table from codes to texts, used by GetErrText and GetFrStr. Two
 * cause tables, both searched by FindCause, turn a system error number into a sub code or a
 * phrase, so English system text never reaches the user. GetFrStr reads only the last item; the
 * GetLast accessors also look only at it, and return neutral values when Items is empty.
 */
#include "zr_error.h"

#include <cerrno>
#include <cstddef>
#include <map>

namespace Korvel::System {

namespace {

using ErrTable = std::map<E_ErrorCode, S_ErrInfoSpravItem>;

// Built on first use; a function-local static makes the one-time build thread-safe.
const ErrTable& ErrorTexts()
{
    // Keys are unique and the map is const after construction, so concurrent lookups need no lock;
    // a code missing here is not an error, because GetErrText falls back to a numbered text.
    static const ErrTable table = {
        {C_ERC_NoError, {L"Нет информации об ошибке"}},
        {C_ERC_NoVirtual, {L"Отсутствует виртуальный обработчик"}},
        {C_ERC_NotFound, {L"Запрошенный объект не найден"}},
        {C_ERC_NotInit, {L"Объект не инициализирован"}},
        {C_ERC_Exception, {L"Исключение в программе"}},
        {C_ERC_InvalidData, {L"Неправильные данные"}},
        {C_ERC_Convert, {L"Ошибка конвертирования"}},
        {C_ERC_NoRelease, {L"Функционал не реализован"}},
        {C_ERC_Protocol, {L"Ошибка протокола"}},
        {C_ERC_Password, {L"Неправильный пароль"}},
        {C_ERC_AccessRight, {L"Недостаточно прав доступа"}},
        {C_ERC_CRC, {L"Ошибка контрольной суммы"}},
        {C_ERC_DeadEnd, {L"Алгоритм зашёл в тупик"}},
        {C_ERC_UserCancel, {L"Операция прервана пользователем"}},
        {C_ERC_NoSupportedData, {L"Данные не поддерживаются"}},
        {C_ERC_NoSupportedMode, {L"Режим не поддерживается"}},
        {C_ERC_DeviceChange, {L"Подключено другое устройство"}},
        {C_ERC_OutOfRange, {L"Выход за пределы допустимого диапазона"}},
        {C_ERC_CommonError, {L"Ошибка"}},
        {C_ERC_System, {L"Системная ошибка"}},
        {C_ERC_CreateObject, {L"Не удалось создать объект"}},
        {C_ERC_UnknownObject, {L"Запрошен неизвестный объект"}},
        {C_ERC_DataFormat, {L"Неправильный формат данных"}},
        {C_ERC_Internal, {L"Внутренняя ошибка подсистемы"}},
        {C_ERC_Parse, {L"Ошибка парсинга"}},
        {C_ERC_CoderFool, {L"Ошибка программиста"}},
        {C_ERC_Crypto, {L"Ошибка встроенной крипто-системы"}},
        {C_ERC_NoData, {L"Отсутствуют данные для обработки"}},
        {C_ERC_ObjectState, {L"Объект находится в недопустимом для операции состоянии"}},
        {C_ERC_Connect, {L"Не удалось установить соединение"}},
        {C_ERC_Send, {L"Не удалось отправить данные"}},
        {C_ERC_Recieve, {L"Не удалось получить данные"}},
        {C_ERC_Encode, {L"Ошибка кодирования"}},
        {C_ERC_MaxQuantExc, {L"Превышено максимально допустимое количество"}},
        {C_ERC_Buffer, {L"Ошибка буфера"}},
        {C_ERC_Queue, {L"Ошибка очереди"}},
        {C_ERC_LimitExceeded, {L"Лимит исчерпан"}},
        {C_ERC_Busy, {L"Запрошенный ресурс занят другой операцией"}},
        {C_ERC_Verify, {L"Верификация не прошла"}},
        {C_ERC_AlreadyExists, {L"Такой объект уже есть"}},
        {C_ERC_DeviceNotSupp, {L"Устройство не поддерживается"}},
        {C_ERC_UnknownDevice, {L"Неизвестнео устройство"}},
        {C_ERC_DeviceTypeWrong, {L"Тип устройства не подходит для операции"}},
        {C_ERC_CommonRead, {L"Ошибка чтения"}},
        {C_ERC_CommonWrite, {L"Ошибка записи"}},
        {C_ERC_CommonOpen, {L"Ошибка открытия"}},
        {C_ERC_CommonDelete, {L"Ошибка удаления"}},
        {C_ERC_TimeOut, {L"Таймаут операции"}},
        {C_ERC_ReqReject, {L"Запрос отклонён"}},
        {C_ERC_Exchange, {L"Ошибка обмена"}},
        {C_ERC_IP_NoPortAnswer, {L"На указанном порту сервер не ответил. Выключен или неправильный порт."}},
        {C_ERC_IP_NoAddr, {L"Указанный адрес недоступен. Проверьте IP/DNS."}},
        {C_ERC_IP_BadAddr, {L"Ошибка разбора адреса"}},
        {C_ERC_ExtDevice, {L"Ошибка обмена с устройством"}},
        {C_ERC_EDCmdNoSupport, {L"Команда не поддерживается"}},
        {C_ERC_EDWriteNoSup, {L"Запись не подерживается"}},
        {C_ERC_EDWriteDenied, {L"Запись запрещена"}},
        {C_ERC_EDOBISNoSup, {L"ОБИС-код не поддерживается"}},
        {C_ERC_EDHardWare, {L"Аппаратная ошибка"}},
        {C_ERC_MeterStendProg, {L"Ошибка параметризации"}},
        {C_ERC_DataInOut, {L"Ошибка входов/выходов"}},
        {C_ERC_SS_NoInfoModel, {L"Инфомодель не найдена"}},
        {C_ERC_DLMS_UnknownMethod, {L"Неизвестный метод интерфейсного класса"}},
        {C_ERC_DLMS_WrongLLC, {L"Неправильный LLC заголовок"}},
        {C_ERC_DLMS_APDUSize, {L"Неправильный размер PDU"}},
        {C_ERC_DLMS_UnknownPDU, {L"Неизвестный PDU"}},
        {C_ERC_DLMS_AscResult, {L"Ошибка ассоциации"}},
        {C_ERC_DLMS_AttrNotFound, {L"Атрибут не найден"}},
        {C_ERC_DLMS_NotSupported, {L"DLMS не поддержвается"}},
        {C_ERC_DLMS_ActionResult, {L"Ошибка выполенения метода интерфейсного класса"}},
        {C_ERC_DLMS_AccesDenied, {L"Запрос на чтение/запись отклонён"}},
        {C_ERC_DLMS_OtherReason, {L"Общая ошибка устройства"}},
        {C_ERC_DLMS_ObjectUndefined, {L"Объект не определён"}},
        {C_ERC_DLMS_ClassInconsistent, {L"Класс неопознан или не подходит"}},
        {C_ERC_DLMS_Unavailable, {L"Объект недоступен"}},
        {C_ERC_DLMS_Type, {L"Ошибка типа данных"}},
        {C_ERC_DLMS_Scope, {L"Ошибка области доступа"}},
        {C_ERC_DLMS_Block, {L"Ошибка блока"}},
        {C_ERC_DLMS_LongAction, {L"Длительная акция прервана/недоступна"}},
        {C_ERC_DLMS_LongSet, {L"Длительная запись прервана/недоступна"}},
        {C_ERC_DLMS_DataBlock, {L"Ошибка блока данных/нумерации"}},
        {C_ERC_HDLC_AddrRemote, {L"HDLC: несанкционированный ответ другой станции"}},
        {C_ERC_HDLC_AddrLocal, {L"HDLC: ответ другому типу клиента"}},
        {C_ERC_HDLC_Data, {L"HDLC: получен мусорный пакет"}},
        {C_ERC_HDLC_State, {L"HDLC: неправильное состояние станции"}},
        {C_ERC_HDLC_StationReject, {L"HDLC: станция отвергает пакеты"}},
        {C_ERC_HDLC_FrameReject, {L"HDLC: станция не принимает кадр"}},
        {C_ERC_HDLC_FrameNum, {L"HDLC: нарушение нумерации кадров"}},
        {C_ERC_HDLC_Protocol, {L"HDLC: недопустимый ответ станции"}},
        {C_ERC_VX5_DBEXCP, {L"Исключение при запросе к БД"}},
        {C_ERC_VX5_MeterSerial, {L"Серийный номер счётчика не совпадает с БД"}},
        {C_ERC_VX5_ClockWrong, {L"В счётчике сбито время"}},
        {C_ERC_VX5_MidNight, {L"Время в счётчике близко к полуночи"}},
        {C_ERC_VX5_InvalidDate, {L"Неправильная дата запроса"}},
        {C_ERC_VX5_SerialAlreadyExist, {L"Счётчик с таким серийным номером уже зарегистрирован"}},
    };
    return table;
}

// What a failed connection's system number says: POSIX errno values beside the Windows socket numbers. A
// cause of its own sub code is told by that code's text, the others in words of their own; the system's own
// text is English and stays out of the user's message.
struct S_OpenCause {
    // Matched by FindCause against the raw number passed to Set_OpenError.
    int Number;
    // When not C_ERC_NoError, this becomes the item's SubCode and its table text becomes the
    // reason.
    E_ErrorCode Sub;
    const wchar_t* Text; // where Sub is C_ERC_NoError
};

// Shared by the POSIX and Windows-numbered rows of a cause, so both families read the same.
constexpr const wchar_t* C_Text_ConnReset = L"Соединение сброшено удалённой стороной";
constexpr const wchar_t* C_Text_ConnAborted = L"Соединение прервано";
constexpr const wchar_t* C_Text_NetDown = L"Сеть не работает";

// Rows come in pairs with the same Sub and Text, the errno constant first and the Windows socket
// number second. Because FindCause stops at the first match, a duplicate number would use its
// earlier row.
constexpr S_OpenCause C_OpenCauses[] = {
    {ECONNREFUSED, C_ERC_IP_NoPortAnswer, nullptr}, {10061, C_ERC_IP_NoPortAnswer, nullptr},
    {ETIMEDOUT, C_ERC_IP_NoAddr, nullptr},          {10060, C_ERC_IP_NoAddr, nullptr},
    {EHOSTUNREACH, C_ERC_IP_NoAddr, nullptr},       {10065, C_ERC_IP_NoAddr, nullptr},
    {ENETUNREACH, C_ERC_IP_NoAddr, nullptr},        {10051, C_ERC_IP_NoAddr, nullptr},
    {EHOSTDOWN, C_ERC_IP_NoAddr, nullptr},          {10064, C_ERC_IP_NoAddr, nullptr},
    {EINVAL, C_ERC_IP_BadAddr, nullptr},            {10022, C_ERC_IP_BadAddr, nullptr},
    {EAFNOSUPPORT, C_ERC_IP_BadAddr, nullptr},      {10047, C_ERC_IP_BadAddr, nullptr},
    {EADDRNOTAVAIL, C_ERC_IP_BadAddr, nullptr},     {10049, C_ERC_IP_BadAddr, nullptr},
    {EDESTADDRREQ, C_ERC_IP_BadAddr, nullptr},      {10039, C_ERC_IP_BadAddr, nullptr},
    {ECONNRESET, C_ERC_NoError, C_Text_ConnReset},  {10054, C_ERC_NoError, C_Text_ConnReset},
    {ECONNABORTED, C_ERC_NoError, C_Text_ConnAborted}, {10053, C_ERC_NoError, C_Text_ConnAborted},
    {ENETDOWN, C_ERC_NoError, C_Text_NetDown},      {10050, C_ERC_NoError, C_Text_NetDown},
};

// The row of a cause table for a system number; null when the table has none.
template <typename TCause, std::size_t N>
const TCause* FindCause(const TCause (&pTable)[N], int pSystemErrCode)
{
    // Linear scan over a small static array; the returned pointer points into that array and stays
    // valid for the whole program run.
    for (const TCause& cause : pTable)
        if (cause.Number == pSystemErrCode)
            return &cause;
    return nullptr;
}

// A system number without words of its own: the message already says what failed, so no second "Ошибка".
UnicodeString SystemCodeText(int pSystemErrCode)
{
    // For example, 12345 gives the prefix followed by 12345, with no leading error word.
    return L"код системы " + Str_ConvertToString(static_cast<int64_t>(pSystemErrCode));
}

// What a failed file operation's errno says, in the user's words; the system's own text is English.
struct S_FileCause {
    int Number;
    const wchar_t* Text;
};

constexpr S_FileCause C_FileCauses[] = {
    {ENOENT, L"нет такого файла или папки"},
    {ENOTDIR, L"часть пути не является папкой"},
    {EACCES, L"нет прав доступа"},
    {EPERM, L"нет прав доступа"},
    {ENOSPC, L"на диске нет места"},
#ifdef EDQUOT
    {EDQUOT, L"превышена квота диска"},
#endif
    {EROFS, L"диск только для чтения"},
    {EISDIR, L"это папка, а не файл"},
    {ENAMETOOLONG, L"слишком длинное имя"},
    {EFBIG, L"файл больше допустимого размера"},
    {EEXIST, L"файл с таким именем уже есть"},
    {EIO, L"сбой ввода-вывода диска"},
    {EMFILE, L"открыто слишком много файлов"},
    {ENFILE, L"открыто слишком много файлов"},
    {ETXTBSY, L"файл занят"},
    {EBUSY, L"файл занят"},
    {ELOOP, L"слишком много символических ссылок в пути"},
    {EBADF, L"файл не открыт"},
};

// Errno values not listed, such as an unknown 99, fall back to SystemCodeText.
UnicodeString FileCauseText(int pSystemErrCode)
{
    const S_FileCause* cause = FindCause(C_FileCauses, pSystemErrCode);
    return cause != nullptr ? UnicodeString(cause->Text) : SystemCodeText(pSystemErrCode);
}

} // namespace

// The returned pointer points into Items and stays valid only until Items grows or is cleared,
// because push_back may reallocate the vector.
TError::Item* TError::Set(E_ErrorCode pMainCode, E_ErrorCode pSubCode, int pCtxCode, const UnicodeString& pMainMes,
                          const UnicodeString& pDetails, const UnicodeString& pClassName,
                          const UnicodeString& pRecommMes)
{
    Item item;
    item.MainCode = pMainCode;
    item.SubCode = pSubCode;
    item.CtxCode = pCtxCode;
    item.MesMain = pMainMes;
    item.MesDetails = pDetails;
    item.ClassMethod = pClassName;
    item.MesRecomm = pRecommMes;
    // The newest failure goes last, which is the one GetLastItem and GetFrStr read.
    Items.push_back(std::move(item));
    return &Items.back();
}

TError::Item* TError::Set(E_ErrorCode pMainCode, const UnicodeString& pMainMes, const UnicodeString& pDetails)
{
    // Leaves SubCode, CtxCode, ClassMethod and MesRecomm empty, so GetFrStr shows only the main
    // text and the details.
    return Set(pMainCode, C_ERC_NoError, 0, pMainMes, pDetails, UnicodeString(), UnicodeString());
}

// Each expansion defines a two-string Set_<name> that records a fixed main code through the
// three-argument Set.
#define ZR_ERROR_SHORTCUT(name, code) \
    TError::Item* TError::Set_##name(const UnicodeString& pMainMes, const UnicodeString& pDetails) \
    { \
        return Set(code, pMainMes, pDetails); \
    }

ZR_ERROR_SHORTCUT(NotVirtual, C_ERC_NoVirtual)
ZR_ERROR_SHORTCUT(NotFound, C_ERC_NotFound)
ZR_ERROR_SHORTCUT(Exception, C_ERC_Exception)
ZR_ERROR_SHORTCUT(InvalidData, C_ERC_InvalidData)
ZR_ERROR_SHORTCUT(DataFormat, C_ERC_InvalidData)
ZR_ERROR_SHORTCUT(Convert, C_ERC_Convert)
ZR_ERROR_SHORTCUT(Password, C_ERC_Password)
ZR_ERROR_SHORTCUT(CRC, C_ERC_CRC)
ZR_ERROR_SHORTCUT(UserCancel, C_ERC_UserCancel)
ZR_ERROR_SHORTCUT(NotSupported, C_ERC_NoSupportedMode)
ZR_ERROR_SHORTCUT(Internal, C_ERC_Internal)
ZR_ERROR_SHORTCUT(Parse, C_ERC_Parse)
ZR_ERROR_SHORTCUT(CoderFool, C_ERC_CoderFool)
ZR_ERROR_SHORTCUT(Crypto, C_ERC_Crypto)
ZR_ERROR_SHORTCUT(NoData, C_ERC_NoData)
ZR_ERROR_SHORTCUT(BadState, C_ERC_ObjectState)
ZR_ERROR_SHORTCUT(Send, C_ERC_Send)
ZR_ERROR_SHORTCUT(Receive, C_ERC_Recieve)
ZR_ERROR_SHORTCUT(Encode, C_ERC_Encode)
ZR_ERROR_SHORTCUT(MaxQuantity, C_ERC_MaxQuantExc)
ZR_ERROR_SHORTCUT(Busy, C_ERC_Busy)
ZR_ERROR_SHORTCUT(OpenError, C_ERC_CommonOpen)
ZR_ERROR_SHORTCUT(TimeOut, C_ERC_TimeOut)
ZR_ERROR_SHORTCUT(ExchangeError, C_ERC_Exchange)

#undef ZR_ERROR_SHORTCUT

TError::Item* TError::Set_NoRelease(const UnicodeString& pDetails)
{
    // With an empty main message, GetFrStr shows the table text for C_ERC_NoRelease, followed by
    // pDetails.
    return Set(C_ERC_NoRelease, UnicodeString(), pDetails);
}

TError::Item* TError::Set_DevError(E_ErrorCode pSubCode, int pCtxCode, const UnicodeString& pMainMes,
                                   const UnicodeString& pDetails)
{
    // The main code is always C_ERC_ExtDevice, so IsDevError is true; the device's own reason goes
    // in pSubCode and its raw value in pCtxCode.
    return Set(C_ERC_ExtDevice, pSubCode, pCtxCode, pMainMes, pDetails, UnicodeString(), UnicodeString());
}

TError::Item* TError::Set_Exception(const std::exception& Excp, const UnicodeString& pClassMethod)
{
    // The exception text becomes the main message, and pClassMethod is stored in MesDetails, not
    // in the ClassMethod field.
    return Set(C_ERC_Exception, StrConvert_AnsiToWChar(Excp.what()), pClassMethod);
}

// The system number itself is not kept (CtxCode is 0). Only the resulting sub code and the reason
// text survive.
TError::Item* TError::Set_OpenError(int pSystemErrCode, const UnicodeString& pMainMes, const UnicodeString& pDetails)
{
    const S_OpenCause* cause = FindCause(C_OpenCauses, pSystemErrCode);
    const E_ErrorCode sub = cause != nullptr ? cause->Sub : C_ERC_NoError;
    UnicodeString reason;
    // Three cases. A mapped sub code gives its table text, for example ECONNREFUSED gives the text
    // of C_ERC_IP_NoPortAnswer. A text-only row gives its phrase, for example 10054 gives
    // C_Text_ConnReset with SubCode left at NoError. An unknown number gives "код системы N".
    if (sub != C_ERC_NoError)
        reason = GetErrText(sub);
    else if (cause != nullptr)
        reason = cause->Text;
    else
        reason = SystemCodeText(pSystemErrCode);
    // A caller's detail (for example a host name) comes first, separated by a space: host plus
    // space plus reason.
    const UnicodeString details = pDetails.empty() ? reason : pDetails + L" " + reason;
    return Set(C_ERC_CommonOpen, sub, 0, pMainMes, details, UnicodeString(), UnicodeString());
}

TError::Item* TError::Set_FileError(E_ErrorCode pMainCode, int pSystemErrCode, const UnicodeString& pMainMes,
                                    const UnicodeString& pDetails)
{
    UnicodeString details = pDetails;
    // With 0 the details are stored exactly as given. Otherwise, for example, ENOENT with details
    // "a.txt" becomes "a.txt: " followed by the phrase for ENOENT.
    if (pSystemErrCode != 0)
        details = pDetails.empty() ? FileCauseText(pSystemErrCode) : pDetails + L": " + FileCauseText(pSystemErrCode);
    // Unlike Set_OpenError, this keeps the raw errno as CtxCode, so GetLastCtxCode can return it.
    return Set(pMainCode, C_ERC_NoError, pSystemErrCode, pMainMes, details, UnicodeString(), UnicodeString());
}

// Only the last item is rendered, and earlier items are ignored. The result has the form main
// text, optional parenthesised detail, then optional ". " and the recommendation.
UnicodeString TError::GetFrStr() const
{
    const Item* last = GetLastItem();
    if (last == nullptr)
        return UnicodeString();
    // An empty main message falls back to the main code's table text, so shortcuts called with
    // empty strings still read sensibly.
    UnicodeString text = last->MesMain.empty() ? GetErrText(last->MainCode) : last->MesMain;
    // A device's refusal is named by its answer, whose text is the sub code's own: it is said once.
    if (!last->MesDetails.empty())
        text += L" (" + last->MesDetails + L")";
    else if (last->SubCode != C_ERC_NoError && GetErrText(last->SubCode) != text)
        text += L" (" + GetErrText(last->SubCode) + L")";
    // What the user can do about it comes after what happened.
    if (!last->MesRecomm.empty())
        text += L". " + last->MesRecomm;
    return text;
}

UnicodeString TError::GetErrText(E_ErrorCode pCode)
{
    // The first call builds the table; later calls reuse it.
    const ErrTable& table = ErrorTexts();
    const auto found = table.find(pCode);
    if (found != table.end())
        return found->second.Name;
    // Codes absent from the table, for example a cast value of 13, render as "Ошибка #13".
    return L"Ошибка #" + Str_ConvertToString(static_cast<int64_t>(pCode));
}

TError::Item* TError::GetLastItem()
{
    // Null when no error was recorded; callers must check before dereferencing.
    return Items.empty() ? nullptr : &Items.back();
}

const TError::Item* TError::GetLastItem() const
{
    return Items.empty() ? nullptr : &Items.back();
}

void TError::SetLastDetails(const UnicodeString& pStr)
{
    // Does nothing when Items is empty, and otherwise overwrites, rather than appends to, the last
    // item's details.
    if (Item* last = GetLastItem())
        last->MesDetails = pStr;
}

E_ErrorCode TError::GetLastCode() const
{
    const Item* last = GetLastItem();
    // With no items this returns C_ERC_NoError, so the Is* checks below are false on an empty
    // error.
    return last ? last->MainCode : C_ERC_NoError;
}

E_ErrorCode TError::GetLastSubCode() const
{
    const Item* last = GetLastItem();
    // Holds a sub code only for items recorded with one, such as Set_DevError or a mapped
    // Set_OpenError; otherwise this is C_ERC_NoError.
    return last ? last->SubCode : C_ERC_NoError;
}

int32_t TError::GetLastCtxCode() const
{
    const Item* last = GetLastItem();
    // 0 means either no items or an item recorded without a context code.
    return last ? last->CtxCode : 0;
}

} // namespace Korvel::System

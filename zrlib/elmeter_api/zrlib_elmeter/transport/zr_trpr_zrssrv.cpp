/*
 * A relay-server transport whose open runs three steps in order. It resets the message reader,
 * sends the preamble and a Hello, then waits for the greeting, answering login requests on the
 * way. Finally it opens a session with a meter command carrying the IMEI and the soft password.
 * Meter bytes go out as SendToMeter commands. The meter's replies come back in the Answer field of
 * command messages, are stored in ReadBytes and are handed out by VM_ReceiveBytes.
 * T_ZRS_MessageReader assembles incoming messages. A malformed or oversized message closes the
 * lower connection.
 */
#include "transport/zr_trpr_zrssrv.h"

#include <algorithm>

#include "transport/zr_trprwrapper.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ToString_UInt;
using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TSmartBuffer;
using Korvel::System::UnicodeString;
using Korvel::System::ZRS_TagStruct8;
using Korvel::System::ZRS_Variant;

namespace {

// Comes before the first message of a connection, and before no other.
const TByteVector C_Preamble{0xFF, 0xF7, 0x7F, 0xFF};

// Field numbers of the messages.
constexpr unsigned C_Fld_Cmd_Command = 1;
constexpr unsigned C_Fld_Cmd_Result = 2;
constexpr unsigned C_Fld_Cmd_IMEI = 3;
constexpr unsigned C_Fld_Cmd_MeterBytes = 4;
constexpr unsigned C_Fld_Cmd_Answer = 5;
constexpr unsigned C_Fld_Cmd_PacketID = 7;
constexpr unsigned C_Fld_Cmd_SoftPassword = 9;
constexpr unsigned C_Fld_Cmd_Flag = 13;
constexpr unsigned C_Fld_Hello_SystemID = 1;
constexpr unsigned C_Fld_Hello_Version = 2;
constexpr unsigned C_Fld_Hello_Protocol = 3;
constexpr unsigned C_Fld_Hello_IMEI = 4;
constexpr unsigned C_Fld_Hello_Empty1 = 5;
constexpr unsigned C_Fld_Hello_Empty2 = 6;
constexpr unsigned C_Fld_Login_AuthMode = 1;
constexpr unsigned C_Fld_Login_CryptMode = 2;
constexpr unsigned C_Fld_LoginResp_First = 4;
constexpr unsigned C_Fld_LoginResp_Last = 6;
constexpr unsigned C_Fld_GoodBye_Result = 1;
constexpr unsigned C_Fld_Result_Code = 1;
constexpr unsigned C_Fld_Result_Text = 3;

const wchar_t* const C_BadFormat = L"Неправильный формат полученных данных от сервера ZRS";
const wchar_t* const C_NoResultField = L"Отсутствует или имеет неправильный тип поле Result";

UnicodeString Num(long long pValue)
{
    return Korvel::System::Str_ConvertToString(pValue);
}

// Where the value bytes of field pField start in the encoded message: behind the tag, the field count,
// the fields before it (ascending numbers), the field's number and tag and its length prefix.
bool ValueOffset(TError& pErr, const ZRS_TagStruct8& pMessage, unsigned pField, unsigned pLengthWidth,
                 std::size_t& pOffset)
{
    // The count starts at 2 for the message tag and field count. Each earlier field adds one byte
    // for its number plus its encoded size, and the target adds 2 plus its length prefix. One
    // earlier field of 5 encoded bytes and a 1-byte prefix give 2 + (1 + 5) + 2 + 1 = 11.
    std::size_t offset = 2;
    for (const auto& [number, item] : pMessage.Items) {
        // Items are visited in ascending field number, so the walk stops at the target and leaves
        // the target and later fields out.
        if (number >= static_cast<int32_t>(pField))
            break;
        TSmartBuffer scratch;
        // Each field is encoded into a scratch buffer only to measure its size; an encoding error
        // ends the search.
        if (!item.Field->Encode(pErr, scratch, true))
            return false;
        offset += 1 + scratch.size();
    }
    pOffset = offset + 2 + pLengthWidth;
    return true;
}

} // namespace

UnicodeString GetName_E_ZRS_Server_Error(E_ZRS_Server_Error pValue)
{
    switch (pValue) {
    case C_ERC_ZRSSRV_NoError: return L"Нет информации об ошибке";
    case C_ERC_ZRSSRV_Internal: return L"Внутренняя ошибка сервера";
    case C_ERC_ZRSSRV_AccessRight: return L"Нехватает прав доступа";
    case C_ERC_ZRSSRV_CmdUnknown: return L"Неопознанная команда";
    case C_ERC_ZRSSRV_OperAbort: return L"Операция прервана (отменена оператором)";
    case C_ERC_ZRSSRV_BadSession: return L"Неизвестная сессия";
    case C_ERC_ZRSSRV_BadAuth: return L"Неправильный логин или пароль";
    case C_ERC_ZRSSRV_ConLimExc: return L"Превышено количество подключений";
    case C_ERC_ZRSSRV_Busy: return L"Сервер занят другой операцией";
    case C_ERC_ZRSSRV_NoData: return L"Ответ не содержит данных";
    case C_ERC_ZRSSRV_DevNotFound: return L"Устройство не найдено";
    case C_ERC_ZRSSRV_DevNotSupport: return L"Устройство не поддерживается";
    case C_ERC_ZRSSRV_DevBusy: return L"Устройство занято";
    case C_ERC_ZRSSRV_BadDataFormat: return L"Неверный формат данных";
    case C_ERC_ZRSSRV_BadParams: return L"Неверное значение параметров";
    case C_ERC_ZRSSRV_DevNotReady: return L"Устройство не готово";
    case C_ERC_ZRSSRV_LinkBroken: return L"Обрыв связи";
    case C_ERC_ZRSSRV_ProtocolNotSup: return L"Протокол не поддерживается";
    case C_ERC_ZRSSRV_SubSysNotResp: return L"Одна из подсистем не отвечает";
    case C_ERC_ZRSSRV_BadState: return L"Объект находится в недопустимом состоянии";
    case C_ERC_ZRSSRV_QuotaExc: return L"Квота на операцию исчерпана";
    case C_ERC_ZRSSRV_BufferExc: return L"Переполнение внутренних буферов";
    case C_ERC_ZRSSRV_DB_Uni: return L"Ошибка БД: нарушение уникальности";
    case C_ERC_ZRSSRV_DB_Write: return L"Ошибка записи в БД";
    case C_ERC_ZRSSRV_DB_Read: return L"Ошибка чтения из БД";
    case C_ERC_ZRSSRV_MeterNotRes: return L"Счётчик не отвечает. Проверьте связь счётчик-модем";
    case C_ERC_ZRSSRV_ModemBroken:
        return L"Обрыв связи с модемом. Проверьте уровень сигнала и баланс на SIM-карте";
    case C_ERC_ZRSSRV_ModemBadData: return L"Модем вернул неправильные данные";
    case C_ERC_ZRSSRV_MeterBusy: return L"Счётчик опрашивается в другом сеансе";
    case C_ERC_ZRSSRV_DevNotResp: return L"Устройство не отвечает";
    case C_ERC_ZRSSRV_TrashData: return L"Мусорные данные в канале";
    case C_ERC_ZRSSRV_UnknownError: return L"Неизвестная ошибка";
    }
    // Codes outside the listed values get a generic text with the number appended.
    return L"Ошибка # " + Num(pValue);
}

UnicodeString GetName_E_ZRS_MeterCmdResult(E_ZRS_MeterCmdResult pValue)
{
    switch (pValue) {
    case C_ZRS_CMDRes_Success: return L"Операция успешно завершена";
    case C_ZRS_CMDRes_IMEINotFound: return L"Устройство с указаным IMEI не подключено";
    case C_ZRS_CMDRes_DeviceBusy: return L"Устройство занято в другом сеансе опроса";
    case C_ZRS_CMDRes_SessionNotFound: return L"Сессия с таким IMEI не найдена";
    case C_ZRS_CMDRes_ModemError: return L"Ошибка модема";
    case C_ZRS_CMDRes_DeviceDisconnect: return L"Связь с устройством прервалась";
    case C_ZRS_CMDRes_InputDataError: return L"Неправильные входные данные";
    case C_ZRS_CMDRes_UnknownCmd: return L"Неопознанная команда";
    case C_ZRS_CMDRes_NoData: return L"Отсутствуют необходимые данные";
    case C_ZRS_CMDRes_Internal: return L"Внутренняя ошибка сервера";
    case C_ZRS_CMDRes_ModemDeferSet: return L"Операция отложена до подключения устройства";
    case C_ZRS_CMDRes_ModemSetFail: return L"Параметры модема не установлены";
    case C_ZRS_CMDRes_ModemSetPart: return L"Часть параметров модема записать не удалось";
    case C_ZRS_CMDRes_ModemBusy: return L"Модем занят выполнением текущей операции";
    case C_ZRS_CMDRes_BadState: return L"Модем на готов принимать запросы";
    case C_ZRS_CMDRes_BadParam: return L"Неправильные парметры";
    case C_ZRS_CMDRes_ModemNotReady: return L"Модем ещё не готов к работе";
    }
    // Codes outside the listed values get a generic text with the number appended.
    return L"Код возврата # " + Num(pValue);
}

long long ZRS_GetMeterCmdResult(const ZRS_Variant& pMessage)
{
    // Gives -1 when the message has no integer Result field; callers treat -1 as missing.
    return Korvel::System::ZRS_GetFieldOnTag_AsSInt(pMessage.ZRMeterCmd(), C_Fld_Cmd_Result, -1);
}

bool ZRS_GetGoodByeDetails(ZRS_TagStruct8* pGoodBye, UnicodeString& pDetails)
{
    auto* result = dynamic_cast<Korvel::System::ZRS_TagStructBase*>(
        Korvel::System::ZRS_GetFieldOnTag_AsBase(pGoodBye, C_Fld_GoodBye_Result, Korvel::System::C_ZRSTAG_Result));
    if (result == nullptr)
        return false;
    const auto code = static_cast<E_ZRS_Server_Error>(
        Korvel::System::ZRS_GetFieldOnTag_AsUInt(result, C_Fld_Result_Code, C_ERC_ZRSSRV_UnknownError));
    const UnicodeString text = Korvel::System::ZRS_GetFieldOnTag_AsStr(result, C_Fld_Result_Text, UnicodeString());
    // The server's own text comes first, with the code's name in parentheses; without text only
    // the name is used.
    pDetails = text.empty() ? GetName_E_ZRS_Server_Error(code)
                            : text + L" (" + GetName_E_ZRS_Server_Error(code) + L")";
    return true;
}

// ================= T_ZRS_MessageReader =================

UnicodeString T_ZRS_MessageReader::TooLargeText() const
{
    return L"Сообщение сервера ZRS больше " + Str_ToString_UInt(pvMaxBytes) + L" байт";
}

bool T_ZRS_MessageReader::Append(TError& pErr, const TByteVector& pBytes)
{
    // Written as a subtraction from the cap, which cannot underflow because the stored bytes never
    // pass it. With a cap of 1000 and 990 stored, 20 more are refused.
    if (pBytes.size() > pvMaxBytes - pvBytes.size()) {
        pErr.Set_Receive(TooLargeText(), L"Принято " + Str_ToString_UInt(static_cast<unsigned>(pvBytes.size())) +
                                             L" байт, пришло ещё " +
                                             Str_ToString_UInt(static_cast<unsigned>(pBytes.size())));
        return false;
    }
    const std::size_t size = pvBytes.size() + pBytes.size();
    // Grown by hand: the vector's own doubling could pass the cap.
    if (size > pvBytes.capacity())
        pvBytes.reserve(std::min<std::size_t>(pvMaxBytes, std::max(size, 2 * pvBytes.capacity())));
    pvBytes.insert(pvBytes.end(), pBytes.begin(), pBytes.end());
    return true;
}

T_ZRS_MessageReader::E_Step T_ZRS_MessageReader::Parse(TError& pErr, ZRS_Variant& pMessage)
{
    // Each call parses all collected bytes again from the start.
    pvBytes.SetIndex(0);
    TError parseErr;
    // A parse that runs out of bytes reports at most the count still missing, so a whole message is
    // never followed by bytes of the next one here.
    if (pMessage.Parse(parseErr, pvBytes)) {
        // After a full message the reader starts empty and asks for one byte again.
        Reset();
        return C_ZRSRead_Message;
    }
    // Anything other than running short of bytes means the data is malformed, and the collected
    // bytes are thrown away.
    if (!parseErr.IsNoData()) {
        pErr.Append(parseErr);
        pErr.Set_Receive(C_BadFormat, L"Сообщение не разобрано");
        Reset();
        return C_ZRSRead_Malformed;
    }
    // At least one byte is asked for, even if the parser reports zero or less missing.
    const auto missing = static_cast<unsigned>(std::max(1, parseErr.GetLastCtxCode()));
    // The size is refused before reading: with a cap of 1000, 900 collected and at least 150
    // missing, the message is too large already.
    if (missing > pvMaxBytes - pvBytes.size()) {
        pErr.Set_Receive(TooLargeText(), L"Принято " + Str_ToString_UInt(static_cast<unsigned>(pvBytes.size())) +
                                             L" байт, сообщению нужно ещё не меньше " + Str_ToString_UInt(missing));
        Reset();
        return C_ZRSRead_TooLarge;
    }
    pvNeed = missing;
    return C_ZRSRead_More;
}

void T_ZRS_MessageReader::Reset()
{
    pvBytes.Clear();
    // The first read of a new message takes a single byte.
    pvNeed = 1;
}

// ================= T_TrPr_ZRS_Server =================

T_TrPr_ZRS_Server::T_TrPr_ZRS_Server() : T_TransportProtocolBase(C_TrPr_Type_Logical, C_TrPr_Ident_ZRS) {}

bool T_TrPr_ZRS_Server::VM_Init(TError&)
{
    LogMes(L"Транспорт инициализирован");
    return true;
}

bool T_TrPr_ZRS_Server::VM_SetConnectParams(TError&, T_ConnectParams*)
{
    return true;
}

bool T_TrPr_ZRS_Server::VM_OpenConnect(TError& pErr)
{
    if (pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не заданы параметры соединения", L"T_TrPr_ZRS_Server::VM_OpenConnect");
        return false;
    }
    // A new connection: what was collected of a message belongs to the old one.
    pvReader.Reset();
    // Nothing is open on the new connection until OpenSession succeeds.
    FlagSessionOpen = false;
    // Each step runs only after the previous one succeeded.
    return SendHello(pErr) && ReceiveHello(pErr) && OpenSession(pErr);
}

bool T_TrPr_ZRS_Server::SendZrsVariant(TError& pErr, ZRS_Variant& pMessage, const TSecretRanges& pSecrets)
{
    TSmartBuffer bytes;
    return pMessage.Encode(pErr, bytes) && NextProtoWrapper().SendBytes(pErr, bytes, pSecrets);
}

bool T_TrPr_ZRS_Server::ReceiveZrsVariant(TError& pErr, ZRS_Variant& pMessage)
{
    for (;;) {
        TSmartBuffer chunk;
        // Asks for exactly what the reader says is missing.
        const bool received = NextProtoWrapper().ReceiveBytes(pErr, chunk, pvReader.GetNeed());
        // At most what was asked for: the cap cannot be passed here.
        if (!pvReader.Append(pErr, chunk) || !received)
            return false;
        TError readErr;
        // Intermediate steps use their own error, so a step that only needs more bytes leaves
        // nothing in pErr.
        switch (pvReader.Parse(readErr, pMessage)) {
        case T_ZRS_MessageReader::C_ZRSRead_More:
            continue;
        case T_ZRS_MessageReader::C_ZRSRead_Message:
            if (IsLogging())
                LogMes(L"Принят PDU '" + pMessage.GetFrStr_TypeName() + L"'");
            return true;
        case T_ZRS_MessageReader::C_ZRSRead_TooLarge:
        case T_ZRS_MessageReader::C_ZRSRead_Malformed:
            pErr.Append(readErr);
            // The reader has already been reset by Parse. The connection is closed because the
            // message boundary can no longer be known.
            DropConnection();
            return false;
        }
    }
}

void T_TrPr_ZRS_Server::DropConnection()
{
    // Cleared first, so a later VM_CloseConnect sends no CloseSession over the closed line. A
    // close error is only logged, because the caller already holds the read error.
    FlagSessionOpen = false;
    pvReader.Reset();
    TError closeErr;
    if (!NextProtoWrapper().CloseConnect(closeErr, true))
        LogErr(closeErr);
    LogErr(L"Соединение с сервером ZRS закрыто");
}

bool T_TrPr_ZRS_Server::SendHello(TError& pErr)
{
    ZRS_Variant hello;
    // SetCurTag returns a base pointer; the cast checks it is the struct that takes the fields.
    auto* fields = dynamic_cast<ZRS_TagStruct8*>(hello.SetCurTag(Korvel::System::C_ZRSTAG_Hello));
    if (fields == nullptr) {
        pErr.Set_CoderFool(L"Не удалось создать структуру Hello", L"T_TrPr_ZRS_Server::SendHello");
        return false;
    }
    fields->SetFieldAs_UInt16(C_Fld_Hello_SystemID, C_SystemID);
    fields->SetFieldAs_UInt64(C_Fld_Hello_Version, C_Version);
    Korvel::System::ZRS_SetFieldValue_Enum8(fields, C_Fld_Hello_Protocol, C_Protocol);
    fields->SetFieldAs_VisibleString8(C_Fld_Hello_IMEI, pvCurConnectParams->IMEI);
    fields->SetFieldAs_Utf16(C_Fld_Hello_Empty1, UnicodeString());
    fields->SetFieldAs_Utf16(C_Fld_Hello_Empty2, UnicodeString());

    TSmartBuffer bytes;
    // The preamble goes into the same buffer ahead of the Hello, so the traffic counted below
    // includes it.
    bytes.Put_Buffer(C_Preamble, false);
    bool ok = hello.Encode(pErr, bytes) && NextProtoWrapper().SendBytes(pErr, bytes) &&
              RefreshStat_TrafficSend(pErr, static_cast<unsigned>(bytes.size()));
    // Logged whether or not the send succeeded, with its result.
    if (IsLogging())
        LogRes(L"Send Hello. SystemID=" + Str_ToString_UInt(C_SystemID) + L" IMEI=" +
                   Korvel::System::ZRS_GetFieldOnTag_AsStr(fields, C_Fld_Hello_IMEI, UnicodeString()),
               ok, pErr);
    // The cancel check runs only after a successful send.
    return ok && RefreshStat_CheckCancel(pErr);
}

bool T_TrPr_ZRS_Server::ReceiveHello(TError& pErr)
{
    // The server may ask for a login any number of times before it greets or refuses; a loop, so that a
    // server repeating the request cannot exhaust the stack.
    for (;;) {
        ZRS_Variant message;
        if (!ReceiveZrsVariant(pErr, message))
            return false;
        // Either Ready or OK counts as the greeting.
        switch (message.GetCurTag()) {
        case Korvel::System::C_ZRSTAG_Ready:
        case Korvel::System::C_ZRSTAG_OK:
            LogMes(L"Подключение к серверу ZRS выполнено");
            return true;
        case Korvel::System::C_ZRSTAG_GoodBye:
            // Process_Goodbye puts the server's reason into pErr; the open fails.
            Process_Goodbye(pErr, message.GoodBye());
            return false;
        case Korvel::System::C_ZRSTAG_LoginRequest:
            if (!Process_Login(pErr, message.LoginRequest()))
                return false;
            // After answering a login, the loop waits for the server's next message.
            break;
        default:
            // The relay's format faults carry C_ERC_DataFormat itself: Set_DataFormat files under invalid data.
            pErr.Set(Korvel::System::C_ERC_DataFormat,
                     L"Не смог подключиться к серевру. Ответ сервера не соответствует протоколу.",
                     message.GetFrStr_TypeName());
            return false;
        }
    }
}

bool T_TrPr_ZRS_Server::Process_Login(TError& pErr, ZRS_TagStruct8* pLoginRequest)
{
    if (pLoginRequest == nullptr) {
        pErr.Set_NoData(L"Нет данных для обработки запроса ЛОГИНа", UnicodeString());
        return false;
    }
    // All bits set marks a field that is absent, so a real 0 can be told apart from a missing
    // field.
    constexpr unsigned long long missing = ~0ULL;
    const unsigned long long authMode =
        Korvel::System::ZRS_GetFieldOnTag_AsUInt(pLoginRequest, C_Fld_Login_AuthMode, missing);
    const unsigned long long cryptMode =
        Korvel::System::ZRS_GetFieldOnTag_AsUInt(pLoginRequest, C_Fld_Login_CryptMode, missing);
    if (IsLogging())
        LogMes(L"LRQ: AT=" + Num(static_cast<long long>(authMode)) + L", CT=" + Num(static_cast<long long>(cryptMode)));
    if (authMode == missing || cryptMode == missing) {
        pErr.Set(Korvel::System::C_ERC_DataFormat, L"Сервер не указал режим авторизации и/или шифрования",
                 UnicodeString());
        return false;
    }
    // Only 0 for both modes is supported.
    if (authMode != 0) {
        pErr.Set_NotSupported(L"Режим авторизации пользователя не поддерживается", UnicodeString());
        return false;
    }
    if (cryptMode != 0) {
        pErr.Set_NotSupported(L"Режим ширфрования не поддерживается", UnicodeString());
        return false;
    }
    ZRS_Variant response;
    auto* fields = dynamic_cast<ZRS_TagStruct8*>(response.SetCurTag(Korvel::System::C_ZRSTAG_LoginResponse));
    if (fields == nullptr) {
        pErr.Set_CoderFool(L"Не удалось создать структуру LoginResponse", L"T_TrPr_ZRS_Server::Process_Login");
        return false;
    }
    // The response carries empty strings in fields 4 to 6.
    for (unsigned field = C_Fld_LoginResp_First; field <= C_Fld_LoginResp_Last; ++field)
        fields->SetFieldAs_Utf16(field, UnicodeString());
    return SendZrsVariant(pErr, response);
}

void T_TrPr_ZRS_Server::Process_Goodbye(TError& pErr, ZRS_TagStruct8* pGoodByeStruct)
{
    UnicodeString details;
    if (ZRS_GetGoodByeDetails(pGoodByeStruct, details))
        pErr.Set_OpenError(L"Сервер отклонил соединение", details);
    else
        pErr.Set_OpenError(L"Сервер отклонил соединение, ответ не содержит данных", UnicodeString());
}

ZRS_TagStruct8* T_TrPr_ZRS_Server::NewMeterCmd(TError& pErr, ZRS_Variant& pCmd, E_ZRS_ZRMeterCMD pCommand,
                                                const wchar_t* pMethod)
{
    auto* fields = dynamic_cast<ZRS_TagStruct8*>(pCmd.SetCurTag(Korvel::System::C_ZRSTAG_ZRMeterCmd));
    // Missing connection parameters are reported as the same coding fault, naming pMethod.
    if (fields == nullptr || pvCurConnectParams == nullptr) {
        pErr.Set_CoderFool(L"Не удалось создать структуру ZRMeter_CMD", pMethod);
        return nullptr;
    }
    const Korvel::System::AnsiString& imei = pvCurConnectParams->IMEI;
    Korvel::System::ZRS_SetFieldValue_Enum8(fields, C_Fld_Cmd_Command, static_cast<unsigned>(pCommand));
    Korvel::System::ZRS_SetFieldValue_OS8(fields, C_Fld_Cmd_IMEI, imei);
    // Each command takes the current PacketID, and the counter advances by one.
    Korvel::System::ZRS_SetFieldValue_UInt32(fields, C_Fld_Cmd_PacketID, PacketID++);
    return fields;
}

bool T_TrPr_ZRS_Server::SendSessionCmd(TError& pErr, E_ZRS_ZRMeterCMD pCommand, const wchar_t* pMethod,
                                       ZRS_Variant& pAnswer)
{
    ZRS_Variant cmd;
    ZRS_TagStruct8* fields = NewMeterCmd(pErr, cmd, pCommand, pMethod);
    if (fields == nullptr)
        return false;
    const TByteVector& password = pvCurConnectParams->ZRS_SoftPassword;
    Korvel::System::ZRS_SetFieldValue_OS8(fields, C_Fld_Cmd_SoftPassword, password);
    std::size_t offset = 0;
    // The password is an OS8 field with a 1-byte length prefix. Its secret range starts at that
    // offset and runs for the password's length.
    if (!ValueOffset(pErr, *fields, C_Fld_Cmd_SoftPassword, 1, offset))
        return false;
    // The reply is read right after the send into pAnswer, and CheckSessionAnswer judges it.
    return SendZrsVariant(pErr, cmd, {{offset, password.size()}}) && ReceiveZrsVariant(pErr, pAnswer);
}

bool T_TrPr_ZRS_Server::CheckSessionAnswer(TError& pErr, const ZRS_Variant& pAnswer, bool pOpen)
{
    // Ready or OK is accepted in place of a command answer and noted in the log on open. GoodBye
    // means refusal, and any other tag breaks the protocol.
    switch (pAnswer.GetCurTag()) {
    case Korvel::System::C_ZRSTAG_Ready:
    case Korvel::System::C_ZRSTAG_OK:
        if (pOpen)
            LogMes(L"По протоколу положен PDU ZRMeterCmd, но эта оставлена допустимой");
        return true;
    case Korvel::System::C_ZRSTAG_GoodBye:
        pErr.Set_OpenError(L"Сервер отклонил команду", UnicodeString());
        return false;
    case Korvel::System::C_ZRSTAG_ZRMeterCmd:
        break;
    default:
        pErr.Set_OpenError(L"Нарушение протокола обмена. Недопустимая команда", pAnswer.GetFrStr_TypeName());
        return false;
    }
    const long long result = ZRS_GetMeterCmdResult(pAnswer);
    // -1 comes from ZRS_GetMeterCmdResult when the Result field is absent.
    if (result == -1) {
        pErr.Set_OpenError(pOpen ? L"Не смог получить результата открытия сессии"
                                 : L"Не смог получить результата закрытия сессии",
                           L"Отсутствует поле [2] Result");
        return false;
    }
    const UnicodeString resultText = GetName_E_ZRS_MeterCmdResult(static_cast<E_ZRS_MeterCmdResult>(result));
    LogMes((pOpen ? L"Результат открытия сессии: " : L"Результат закрытия сессии: ") + resultText);
    if (result == C_ZRS_CMDRes_Success)
        return true;
    pErr.Set_OpenError((pOpen ? L"Ошибка открытия сессии для IMEI '" : L"Ошибка закрытия сессии для IMEI '") +
                           Korvel::System::Str_ConvertToString(pvCurConnectParams->IMEI) + L"'",
                       resultText);
    return false;
}

bool T_TrPr_ZRS_Server::OpenSession(TError& pErr)
{
    FlagSessionOpen = false;
    ZRS_Variant answer;
    // True only when the command was sent, answered, and the answer reported success.
    FlagSessionOpen = SendSessionCmd(pErr, C_ZRS_ZRMCMD_OpenSession_IMEI, L"T_TrPr_ZRS_Server::OpenSession", answer) &&
                      CheckSessionAnswer(pErr, answer, true);
    return FlagSessionOpen;
}

bool T_TrPr_ZRS_Server::VM_SendBytes(TError& pErr, TSmartBuffer& pSource, const TSecretRanges& pSecrets)
{
    ZRS_Variant cmd;
    ZRS_TagStruct8* fields = NewMeterCmd(pErr, cmd, C_ZRS_ZRMCMD_SendToMeter_IMEI, L"T_TrPr_ZRS_Server::VM_SendBytes");
    if (fields == nullptr)
        return false;
    // Meter bytes go in an OS32 field, hence a 4-byte length prefix for ValueOffset. The Flag
    // field comes later in the message, so it does not shift the offset.
    Korvel::System::ZRS_SetFieldValue_OS32(fields, C_Fld_Cmd_MeterBytes, pSource);
    Korvel::System::ZRS_SetFieldValue_UInt8(fields, C_Fld_Cmd_Flag, 1);
    std::size_t offset = 0;
    if (!ValueOffset(pErr, *fields, C_Fld_Cmd_MeterBytes, 4, offset))
        return false;
    ZRS_Variant answer;
    // The caller's secret ranges are moved by the offset of the meter bytes inside the encoded
    // message.
    if (!SendZrsVariant(pErr, cmd, TrPr_ShiftSecrets(pSecrets, 0, pSource.size(), offset)) ||
        !ReceiveZrsVariant(pErr, answer))
        return false;
    const long long result = ZRS_GetMeterCmdResult(answer);
    if (result == -1) {
        pErr.Set_Send(C_BadFormat, C_NoResultField);
        return false;
    }
    if (result != C_ZRS_CMDRes_Success) {
        pErr.Set_Send(L"Ошибка отправки данных",
                      L"От сервера не получено подтверждение. " +
                          GetName_E_ZRS_MeterCmdResult(static_cast<E_ZRS_MeterCmdResult>(result)));
        return false;
    }
    // The server may return the meter's answer with the acknowledgement: it serves the next receive.
    Korvel::System::ZRS_GetFieldOnTag_AsOS(answer.ZRMeterCmd(), C_Fld_Cmd_Answer, ReadBytes);
    return true;
}

bool T_TrPr_ZRS_Server::ReceiveAnswer(TError& pErr)
{
    ZRS_Variant answer;
    if (!ReceiveZrsVariant(pErr, answer))
        return false;
    const long long result = ZRS_GetMeterCmdResult(answer);
    if (result == -1) {
        pErr.Set_Receive(C_BadFormat, C_NoResultField);
        return false;
    }
    if (result != C_ZRS_CMDRes_Success) {
        pErr.Set_Receive(L"Ошибка приёма ответа сервера",
                         GetName_E_ZRS_MeterCmdResult(static_cast<E_ZRS_MeterCmdResult>(result)));
        return false;
    }
    // Here, unlike after a send, a reply without meter bytes is an error.
    if (!Korvel::System::ZRS_GetFieldOnTag_AsOS(answer.ZRMeterCmd(), C_Fld_Cmd_Answer, ReadBytes)) {
        pErr.Set_Receive(C_BadFormat, L"Отсутствует поле с ответом счётчика");
        return false;
    }
    return true;
}

bool T_TrPr_ZRS_Server::VM_ReceiveBytes(TError& pErr, TSmartBuffer& pTarget, unsigned pCount, unsigned* pResultCount)
{
    unsigned handed = 0;
    bool ok = true;
    for (;;) {
        // Takes from ReadBytes first and empties it once drained, so the next answer fills a clear
        // buffer. With pCount 8 and 3 bytes left, 3 are taken; if the next answer holds 10 bytes,
        // 5 are taken and 5 stay. With pCount 0 nothing is read.
        const unsigned take = std::min(ReadBytes.GetSizeLeft(), pCount - handed);
        pTarget.AddBuf(&ReadBytes, ReadBytes.GetIndex(), take);
        ReadBytes.IncIndex(take);
        handed += take;
        if (ReadBytes.GetSizeLeft() == 0)
            ReadBytes.Clear();
        if (handed == pCount)
            break;
        // No request is sent: each pass waits for the server's next message.
        ok = ReceiveAnswer(pErr);
        if (!ok)
            break;
    }
    if (pResultCount != nullptr)
        *pResultCount = handed;
    return ok;
}

bool T_TrPr_ZRS_Server::VM_CloseConnect(TError& pErr, bool)
{
    // Without an open session nothing is sent, and the lower connection is left as it is.
    if (!FlagSessionOpen)
        return true;
    ZRS_Variant answer;
    const bool ok =
        SendSessionCmd(pErr, C_ZRS_ZRMCMD_CloseSession_IMEI, L"T_TrPr_ZRS_Server::VM_CloseConnect", answer) &&
        CheckSessionAnswer(pErr, answer, false);
    // Cleared even if the close command failed, so it is not sent a second time.
    FlagSessionOpen = false;
    return ok;
}

bool T_TrPr_ZRS_Server::VM_ClearInputBuffer(TError&)
{
    // Only buffered bytes are dropped; nothing is read from the server.
    const unsigned dropped = ReadBytes.GetSizeLeft();
    ReadBytes.Clear();
    if (dropped > 0)
        LogMes(L"Отброшено непрочитанных байт: " + Str_ToString_UInt(dropped));
    return true;
}

} // namespace Korvel::Elmeter

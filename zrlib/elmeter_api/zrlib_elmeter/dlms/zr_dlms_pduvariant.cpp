/*
 * Builds the PDU object for a received tag and parses an APDU into it. Parse skips an LLC header
 * and reads the tag. An exception-response or confirmed-service-error becomes a device error; any
 * other tag goes to the PDU that SetTag picks, which parses the rest. SetTag keeps the same object
 * while the tag stays the same, so repeated calls after C_ERC_NoData reuse it. The helper
 * functions turn the codes of a refusal into texts, and a code without a text falls back to its
 * bare number.
 */
#include "dlms/zr_dlms_pduvariant.h"

#include <exception>

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// A code without a text returns null, which Named turns into the number.
const wchar_t* StateErrorName(uint8_t pCode)
{
    switch (pCode) {
    case 1: return L"служба не разрешена";
    case 2: return L"служба неизвестна";
    default: return nullptr;
    }
}

const wchar_t* ServiceErrorName(uint8_t pCode)
{
    switch (pCode) {
    case 1: return L"операция невозможна";
    case 2: return L"служба не поддерживается";
    case 3: return L"другая причина";
    case 4: return L"PDU слишком длинный";
    case 5: return L"ошибка расшифровки";
    case 6: return L"ошибка счётчика вызовов";
    default: return nullptr;
    }
}

// The service of a confirmed-service-error, by its choice.
const wchar_t* ConfirmedServiceName(uint8_t pCode)
{
    // Indexed by the choice byte; entry 0 has no text, and a code past the end also returns null.
    static const wchar_t* const C_Names[] = {
        nullptr,           L"initiate",        L"getStatus",       L"getNameList",  L"getVariableAttribute",
        L"read",           L"write",           L"getDataSetAttribute", L"getTIAttribute", L"changeScope",
        L"start",          L"stop",            L"resume",          L"makeUsable",   L"initiateLoad",
        L"loadSegment",    L"terminateLoad",   L"initiateUpLoad",  L"upLoadSegment", L"terminateUpLoad"};
    return pCode < sizeof(C_Names) / sizeof(C_Names[0]) ? C_Names[pCode] : nullptr;
}

// The kind of a service error, by its choice.
const wchar_t* ServiceErrorKind(uint8_t pCode)
{
    // Indexed from 0; a code past the last entry returns null.
    static const wchar_t* const C_Names[] = {L"application-reference", L"hardware-resource", L"vde-state-error",
                                             L"service",               L"definition",        L"access",
                                             L"initiate",              L"load-data-set",     L"change-scope",
                                             L"task",                  L"other"};
    return pCode < sizeof(C_Names) / sizeof(C_Names[0]) ? C_Names[pCode] : nullptr;
}

UnicodeString Named(const wchar_t* pName, uint8_t pCode)
{
    // Example: code 9 without a text gives "код 9".
    return pName != nullptr ? UnicodeString(pName) : L"код " + Str_ConvertToString(static_cast<int>(pCode));
}

// The meter's refusal of a request it could not serve: a device error that names it. Always false (or
// "need more bytes" while the PDU is not all here).
bool ParseRefusal(TError& pErr, TSmartBuffer& pBuf, E_DLMS_PDU_TAG pTag)
{
    static const wchar_t* const sMet = L"T_DLMS_PDUVariant::ParseRefusal";
    // An exception-response carries two bytes after the tag and a confirmed-service-error three.
    // All of them are checked at once, so a short refusal asks for more bytes instead of reading
    // past the end.
    const unsigned needed = pTag == ZRC_DLMS_apduID_ExceptionResponse ? 2 : 3;
    if (!pBuf.CheckLeft(pErr, needed, sMet))
        return false;
    const uint8_t first = pBuf.Get_Byte();
    const uint8_t second = pBuf.Get_Byte();
    if (pTag == ZRC_DLMS_apduID_ExceptionResponse) {
        // The second byte, the service error, becomes the device error code; the first byte names
        // the state error.
        pErr.Set_DevError(C_ERC_ReqReject, second,
                          L"Устройство отклонило запрос: " + Named(StateErrorName(first), first) + L", " +
                              Named(ServiceErrorName(second), second),
                          L"exception-response");
        return false;
    }
    // The third byte is the value under the error kind and becomes the device error code. Example:
    // bytes 05 03 02 name the service at index 5 and the kind at index 3, with 2 as the code.
    const uint8_t value = pBuf.Get_Byte();
    pErr.Set_DevError(C_ERC_ReqReject, value,
                      L"Устройство отклонило запрос: ошибка службы " + Named(ConfirmedServiceName(first), first) +
                          L" (" + Named(ServiceErrorKind(second), second) + L", " +
                          Str_ConvertToString(static_cast<int>(value)) + L")",
                      L"confirmed-service-error");
    return false;
}

} // namespace

std::unique_ptr<T_DLMS_PDUBase> DLMS_CreatePdu(TError& pErr, E_DLMS_PDU_TAG pTag, TLog* pLog)
{
    // The exception-response and confirmed-service-error tags are missing here because Parse
    // handles them before any PDU is created; any other tag without a class ends in the error
    // below.
    switch (pTag) {
    case ZRC_DLMS_apduID_AARQ: return std::make_unique<T_DLMS_AARQ>(pLog);
    case ZRC_DLMS_apduID_AARE: return std::make_unique<T_DLMS_AARE>(pLog);
    case ZRC_DLMS_apduID_RLRQ: return std::make_unique<T_DLMS_RLRQ>(pLog);
    case ZRC_DLMS_apduID_RLRE: return std::make_unique<T_DLMS_RLRE>(pLog);
    case ZRC_DLMS_apduID_GetRequest: return std::make_unique<T_DLMS_GetRequest>(pLog);
    case ZRC_DLMS_apduID_SetRequest: return std::make_unique<T_DLMS_SetRequest>(pLog);
    case ZRC_DLMS_apduID_ActionRequest: return std::make_unique<T_DLMS_ActionRequest>(pLog);
    case ZRC_DLMS_apduID_GetResponse: return std::make_unique<T_DLMS_GetResponse>(pLog);
    case ZRC_DLMS_apduID_SetResponse: return std::make_unique<T_DLMS_SetResponse>(pLog);
    case ZRC_DLMS_apduID_ActionResponse: return std::make_unique<T_DLMS_ActionResponse>(pLog);
    default: break;
    }
    pErr.Set_CoderFool(L"Не смог создать DLMS PDU c тэгом " + Str_ConvertToString(static_cast<int>(pTag)),
                       UnicodeString());
    return nullptr;
}

T_DLMS_PDUBase* T_DLMS_PDUVariant::SetTag(TError& pErr, E_DLMS_PDU_TAG pTag)
{
    if (GetTag() != pTag) {
        // The old object is destroyed first; if creation fails, Cur stays null and GetTag reports
        // ZRC_DLMS_apduID_Unknown.
        Cur.reset();
        Cur = DLMS_CreatePdu(pErr, pTag, Log);
    }
    return Cur.get();
}

bool T_DLMS_PDUVariant::Parse(TError& pErr, TSmartBuffer& pBuf, bool pWhole)
{
    const unsigned start = pBuf.GetIndex();
    bool ok = false;
    try {
        // start was taken before the LLC header, so the rollback below also undoes the skip, and a
        // retry skips the header again.
        pBuf.SkipLLC();
        if (pBuf.CheckLeft(pErr, 1, L"T_DLMS_PDUVariant::Parse")) {
            const auto tag = static_cast<E_DLMS_PDU_TAG>(pBuf.Get_Byte());
            if (tag == ZRC_DLMS_apduID_ExceptionResponse || tag == ZRC_DLMS_apduID_ConfirmedServiceError)
                ok = ParseRefusal(pErr, pBuf, tag);
            else
                ok = SetTag(pErr, tag) != nullptr && Cur->Parse(pErr, pBuf, false, pWhole);
        }
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_DLMS_PDUVariant::Parse");
    }
    if (!ok)
        pBuf.SetIndex(start);
    return ok;
}

} // namespace Korvel::Elmeter

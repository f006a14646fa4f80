#include "dlms/zr_dlms_pduvariant.h"

#include <exception>

using namespace Korvel::System;

namespace Korvel::Elmeter {

std::unique_ptr<T_DLMS_PDUBase> DLMS_CreatePdu(TError& pErr, E_DLMS_PDU_TAG pTag, TLog* pLog)
{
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
        Cur.reset();
        Cur = DLMS_CreatePdu(pErr, pTag, Log);
    }
    return Cur.get();
}

bool T_DLMS_PDUVariant::Parse(TError& pErr, TSmartBuffer& pBuf)
{
    const unsigned start = pBuf.GetIndex();
    bool ok = false;
    try {
        pBuf.SkipLLC();
        ok = pBuf.CheckLeft(pErr, 1, L"T_DLMS_PDUVariant::Parse") &&
             SetTag(pErr, static_cast<E_DLMS_PDU_TAG>(pBuf.Get_Byte())) != nullptr && Cur->Parse(pErr, pBuf, false);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_DLMS_PDUVariant::Parse");
    }
    if (!ok)
        pBuf.SetIndex(start);
    return ok;
}

} // namespace Korvel::Elmeter

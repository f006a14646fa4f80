#pragma once

// The PDU factory and the holder of a received APDU, which picks the PDU's class by its first byte.

#include <memory>

#include "dlms/zr_dlms_acse.h"
#include "dlms/zr_dlms_action.h"
#include "dlms/zr_dlms_getrequest.h"
#include "dlms/zr_dlms_getresponse.h"
#include "dlms/zr_dlms_pdubase.h"
#include "dlms/zr_dlms_setrequest.h"
#include "dlms/zr_dlms_setresponse.h"

namespace Korvel::Elmeter {

// A new PDU of the class for pTag, or null (C_ERC_CoderFool) for a tag without one.
std::unique_ptr<T_DLMS_PDUBase> DLMS_CreatePdu(Korvel::System::TError& pErr, E_DLMS_PDU_TAG pTag,
                                               Korvel::System::TLog* pLog);

class T_DLMS_PDUVariant {
public:
    std::unique_ptr<T_DLMS_PDUBase> Cur;
    Korvel::System::TLog* Log; // not owned; handed to every PDU created

    explicit T_DLMS_PDUVariant(Korvel::System::TLog* pLog) : Log(pLog) {}

    // Keeps the current PDU when it has this tag, else replaces it (null when no class exists).
    T_DLMS_PDUBase* SetTag(Korvel::System::TError& pErr, E_DLMS_PDU_TAG pTag);
    E_DLMS_PDU_TAG GetTag() const { return Cur ? Cur->Tag : ZRC_DLMS_apduID_Unknown; }

    T_DLMS_AARQ* AARQ() const { return As<T_DLMS_AARQ>(ZRC_DLMS_apduID_AARQ); }
    T_DLMS_AARE* AARE() const { return As<T_DLMS_AARE>(ZRC_DLMS_apduID_AARE); }
    T_DLMS_RLRQ* RLRQ() const { return As<T_DLMS_RLRQ>(ZRC_DLMS_apduID_RLRQ); }
    T_DLMS_RLRE* RLRE() const { return As<T_DLMS_RLRE>(ZRC_DLMS_apduID_RLRE); }
    T_DLMS_ActionRequest* ActionRequest() const { return As<T_DLMS_ActionRequest>(ZRC_DLMS_apduID_ActionRequest); }
    T_DLMS_ActionResponse* ActionResponse() const { return As<T_DLMS_ActionResponse>(ZRC_DLMS_apduID_ActionResponse); }
    T_DLMS_GetRequest* GetRequest() const { return As<T_DLMS_GetRequest>(ZRC_DLMS_apduID_GetRequest); }
    T_DLMS_GetResponse* GetResponse() const { return As<T_DLMS_GetResponse>(ZRC_DLMS_apduID_GetResponse); }
    T_DLMS_SetRequest* SetRequest() const { return As<T_DLMS_SetRequest>(ZRC_DLMS_apduID_SetRequest); }
    T_DLMS_SetResponse* SetResponse() const { return As<T_DLMS_SetResponse>(ZRC_DLMS_apduID_SetResponse); }

    // A received APDU from the read position: an LLC header (E6 E6|E7 00) is skipped, the tag picks the PDU,
    // the PDU parses the rest. C_ERC_NoData with CtxCode = the bytes still missing: append that many and
    // call again (the read position is back where it was; the same PDU object is reused). pWhole: the
    // buffer holds the whole APDU (see T_DLMS_PDUBase::Parse).
    bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, bool pWhole = false);
    Korvel::System::UnicodeString GetFrStr() const { return Cur ? Cur->GetFrStr() : Korvel::System::UnicodeString(); }

private:
    template <class T>
    T* As(E_DLMS_PDU_TAG pTag) const
    {
        return GetTag() == pTag ? static_cast<T*>(Cur.get()) : nullptr;
    }
};

} // namespace Korvel::Elmeter

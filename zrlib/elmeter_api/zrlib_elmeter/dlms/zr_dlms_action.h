#pragma once

// Action-Request (tag C3) and Action-Response (tag C7). The client encodes the normal request and the
// request for the next block, and parses every response choice; the other directions and choices answer
// C_ERC_NoRelease. The method parameters of a request are the base's Data; parameters of a secret method
// (DLMS_IsSecretMethod) are reported as a secret range on encode. A whole Action-Response-Normal that ends
// right after its result, as some servers send it, is that result without return data.

#include <vector>

#include "dlms/zr_dlms_pdubase.h"

namespace Korvel::Elmeter {

// One Action-Response-With-Optional-Data.
class T_DLMS_ActRespWichOptData {
public:
    E_DLMS_ActionResult ActionResult = C_DLMS_ActRes_Success;
    T_DLMS_DataResult DataResult;
};

class T_DLMS_ActionRequest : public T_DLMS_PDUBase {
public:
    enum T_Choice : int32_t {
        C_Normal = 1,
        C_NextBlock = 2,
        C_WithList = 3,
        C_WithFirstBlock = 4,
        C_WithListAndFirstBlock = 5,
        C_WithBlock = 6,
        C_LastItem = 7, // end of the list, no choice
    };

    T_Choice Choice = C_Normal;
    uint32_t BlockNumber = 0;

    explicit T_DLMS_ActionRequest(Korvel::System::TLog* pLog);

    bool Encode_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_NextBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithFB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithListFB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_NextBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithFB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithListFB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

class T_DLMS_ActionResponse : public T_DLMS_PDUBase {
public:
    enum T_Choice : int32_t {
        C_Normal = 1,
        C_WithBlock = 2,
        C_WithList = 3,
        C_NextBlock = 4,
        C_LastItem = 5, // end of the list, no choice
    };

    T_Choice Choice = C_Normal;
    T_DLMS_ActRespWichOptData ResponseSingle;
    bool LastBlock = true;
    uint32_t BlockNumber = 0;
    Korvel::System::TByteVector RawData;
    std::vector<T_DLMS_ActRespWichOptData> ResponseList;

    explicit T_DLMS_ActionResponse(Korvel::System::TLog* pLog);

    bool Parse_ResponseData(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf,
                            T_DLMS_ActRespWichOptData& pResult);
    bool Parse_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_NextBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_NextBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

} // namespace Korvel::Elmeter

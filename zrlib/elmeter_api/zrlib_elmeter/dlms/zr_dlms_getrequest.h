#pragma once

// Get-Request (tag C0): normal, next data block, with list. Encoded by the client; parsed too, for peers
// and tests.

#include <vector>

#include "dlms/zr_dlms_pdubase.h"

namespace Korvel::Elmeter {

class T_DLMS_GetRequest : public T_DLMS_PDUBase {
public:
    enum E_CHOICE : int32_t {
        C_Normal = 1,
        C_Next = 2,
        C_WithList = 3,
    };

    E_CHOICE Choice = C_Normal;
    // Access selection of a normal request as it follows the access-selection flag: the selector byte and
    // its A-XDR parameters; empty means no selective access.
    Korvel::System::TSmartBuffer SelectorRaw;
    // The parameters of a parsed normal request.
    Korvel::System::TXDR_Variant SelectorXDR;
    uint32_t BlockNumber = 0;
    std::vector<T_DLMS_AttrMetDescriptorWS> ListItems;

    explicit T_DLMS_GetRequest(Korvel::System::TLog* pLog);

    void SetChoice(E_CHOICE pChoice) { Choice = pChoice; }
    void SetChoice_Normal() { Choice = C_Normal; }
    void SetChoice_Next() { Choice = C_Next; }
    void SetChoice_WithList() { Choice = C_WithList; }
    bool SetChoice(Korvel::System::TError& pErr, unsigned pChoice);

    bool Parse_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_Next(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;

private:
    bool Encode_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
};

// The shortest wire form of a descriptor with its selection byte, the least a list item can take.
constexpr unsigned C_DLMS_MinListItemSize = T_DLMS_AttrMetDescriptor::C_WireSize + 1;

} // namespace Korvel::Elmeter

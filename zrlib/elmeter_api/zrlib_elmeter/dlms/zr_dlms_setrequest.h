#pragma once

// Set-Request (tag C1) in all five choices, both directions: normal; with the first data block; with a
// data block; with list; with list and the first data block. The value of a normal request is the base's
// Data. A value written to a secret attribute (DLMS_IsSecretAttribute), or marked SecretValue, is reported
// as a secret range on encode and shown as "***".

#include <vector>

#include "dlms/zr_dlms_pdubase.h"

namespace Korvel::Elmeter {

class T_DLMS_SetRequest : public T_DLMS_PDUBase {
public:
    enum E_CHOICE : int32_t {
        C_Normal = 1,
        C_WithFirstDB = 2,
        C_WithDB = 3,
        C_WithList = 4,
        C_WithList_FirstDB = 5,
    };

    E_CHOICE Choice = C_Normal;
    // The selection byte after the descriptor (0: no selective access) and its A-XDR parameters.
    unsigned SelectorType = 0;
    Korvel::System::TXDR_Variant SelectorXDR;
    bool LastBlock = false;
    uint32_t BlockNum = 0;
    // A slice of the A-XDR encoding of the value.
    Korvel::System::TSmartBuffer BlockRawData;
    std::vector<T_DLMS_AttrMetDescriptorWS> ListItems;
    std::vector<Korvel::System::TXDR_Variant> ListData;
    // The value (or data block) is a secret whatever the descriptor: a later data block carries none.
    bool SecretValue = false;

    explicit T_DLMS_SetRequest(Korvel::System::TLog* pLog);

    void SetChoice_Normal() { Choice = C_Normal; }
    void SetChoice_WithFirstDataBlock() { Choice = C_WithFirstDB; }
    void SetChoice_WithDataBlock() { Choice = C_WithDB; }
    void SetChoice_WithList() { Choice = C_WithList; }
    void SetChoice_WithListAndFirstDataBlock() { Choice = C_WithList_FirstDB; }

    bool Encode_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithFirstDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithList_FDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_Selector(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_DataBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Encode_ListItems(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);

    bool Parse_Normal(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithFirstDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList_FDB(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_Selector(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Parse_DataBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Parse_ListItems(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);

    Korvel::System::UnicodeString GetFrStr_ChoiceName() const;
    Korvel::System::UnicodeString GetFrStr_DataBlockInfo() const;
    Korvel::System::UnicodeString GetFrStr_ListItems() const;

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;

private:
    bool IsSecretObject() const { return SecretValue || DLMS_IsSecretAttribute(Object); }
    bool IsAnyListItemSecret() const;
};

} // namespace Korvel::Elmeter

/*
 * Holds one Set-Response: which of five shapes it has, and the single result, list of results and
 * block number that those shapes carry. Choice selects which fields VM_Parse fills and VM_Encode
 * writes; the fields a choice does not use keep whatever they held. The public Parse_ and Encode_
 * helpers do the per-field work for the virtual methods and take the caller's method name for
 * error reports.
 */
#pragma once

// Set-Response (tag C5) in all five choices, both directions. A data-access-result other than success is
// not an error here: the meter protocol judges DataAccessResult, DAR_List and BlockNumber.

#include <vector>

#include "dlms/zr_dlms_pdubase.h"

namespace Korvel::Elmeter {

class T_DLMS_SetResponse : public T_DLMS_PDUBase {
public:
    // The values are the wire bytes of the choice. Set_Choice accepts exactly this range, 1 to 5.
    enum E_Choice : int32_t {
        C_Normal = 1,
        C_DataBlock = 2,
        C_LastDataBlock = 3,
        C_LastDataBlockWithList = 4,
        C_WithList = 5,
    };

    E_Choice Choice = C_Normal;
    // Stays at not-present until a single result is parsed or set, and VM_Clear returns it there.
    E_DLMS_DataAccessResult DataAccessResult = C_DLMS_DARes_NotPresent;
    // Read and written only by choices 4 and 5.
    std::vector<E_DLMS_DataAccessResult> DAR_List;
    // Used by choices 2, 3 and 4; the others neither read nor write it.
    uint32_t BlockNumber = 0;

    explicit T_DLMS_SetResponse(Korvel::System::TLog* pLog);

    // These change only Choice, unchecked. The data fields for the new shape must be filled
    // separately.
    void Set_Normal() { Choice = C_Normal; }
    void Set_DataBlock() { Choice = C_DataBlock; }
    void Set_LastDataBlock() { Choice = C_LastDataBlock; }
    void Set_LastDataBlockWithList() { Choice = C_LastDataBlockWithList; }
    void Set_WithList() { Choice = C_WithList; }
    bool IsNormal() const { return Choice == C_Normal; }
    bool IsDataBlock() const { return Choice == C_DataBlock; }
    bool IsLastDataBlock() const { return Choice == C_LastDataBlock; }
    bool IsLastDataBlockWithList() const { return Choice == C_LastDataBlockWithList; }
    bool IsWithList() const { return Choice == C_WithList; }
    // The checked setter used when parsing: on a value outside 1 to 5 it sets an invalid-data
    // error naming pMethod.
    bool Set_Choice(Korvel::System::TError& pErr, unsigned pChoice, const wchar_t* pMethod);

    bool Parse_DAR(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Parse_Block(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Parse_DAR_List(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);
    bool Encode_DAR_List(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* pMethod);

    Korvel::System::UnicodeString GetFrStr_ChoiceName() const;
    Korvel::System::UnicodeString GetFrStr_DAR() const;
    Korvel::System::UnicodeString GetFrStr_DAR_List() const;

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;
};

} // namespace Korvel::Elmeter

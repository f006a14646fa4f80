#pragma once

// Get-Response (tag C4): normal, with data block, with list. Parsed by the client; encoded too, for peers
// and tests.

#include <vector>

#include "dlms/zr_dlms_pdubase.h"

namespace Korvel::Elmeter {

class T_DLMS_GetResponse : public T_DLMS_PDUBase {
public:
    enum E_CHOICE : int32_t {
        C_Normal = 1,
        C_WithDataBlock = 2,
        C_WithList = 3,
    };
    enum E_BlockResult : int32_t {
        C_BlockResult_Data = 0,   // the block carries raw data
        C_BlockResult_Result = 1, // the block carries a data-access-result
    };

    E_CHOICE Choice = C_Normal;
    // The result of a normal response; the data-access-result of a data block that carries one.
    T_DLMS_DataResult Result;
    std::vector<T_DLMS_DataResult> ListItems;
    bool LastBlock = true;
    uint32_t DataBlock = 0;
    E_BlockResult DataBlockChoice = C_BlockResult_Data;
    // The block's raw data, without its length.
    Korvel::System::TSmartBuffer RawBlockData;

    explicit T_DLMS_GetResponse(Korvel::System::TLog* pLog);

    bool Is_Normal() const { return Choice == C_Normal; }
    bool Is_WithDataBlock() const { return Choice == C_WithDataBlock; }
    bool Is_WithList() const { return Choice == C_WithList; }
    // pMethod names the step in the texts of a failure (through GetErrName).
    bool SetChoice(Korvel::System::TError& pErr, uint8_t pChoice, const wchar_t* pMethod);

    bool Parse_GetDataResult(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf,
                             T_DLMS_DataResult& pResult, const wchar_t* pMethod);
    bool Encode_GetDataResult(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf,
                              const T_DLMS_DataResult& pResult) const;

protected:
    bool VM_Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    bool VM_Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) override;
    Korvel::System::UnicodeString VM_GetFrStr() const override;
    void VM_Clear() override;

private:
    bool Parse_WithDataBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Parse_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool Encode_WithDataBlock(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) const;
    bool Encode_WithList(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) const;
};

} // namespace Korvel::Elmeter

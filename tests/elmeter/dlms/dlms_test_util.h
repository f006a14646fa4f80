#pragma once

// Helpers of the PDU tests: hex in and out, byte runs, the objects and association pieces several tests
// name, and a reader that parses any PDU of this layer the way the meter protocol does (through
// T_DLMS_PDUVariant), the xDLMS Initiate PDUs, which travel only inside ACSE PDUs, directly.

#include <memory>
#include <string>

#include "dlms/zr_dlms_pduvariant.h"

namespace dlms_test {

using namespace Korvel::Elmeter;
using namespace Korvel::System;

inline TSmartBuffer Hex(const std::wstring& pHex)
{
    TSmartBuffer buf;
    buf.SetFromHexString(pHex);
    return buf;
}

inline std::wstring HexOf(const TSmartBuffer& pBuf)
{
    return pBuf.GetAsHexString(0xFFFFFFFFu);
}

// The canonical form of a hex text: upper case, one blank between bytes.
inline std::wstring Canon(const std::wstring& pHex)
{
    return HexOf(Hex(pHex));
}

// pCount bytes first, first + 1, ... (modulo 256) as hex text.
inline std::wstring HexRun(unsigned pCount, unsigned pFirst = 0)
{
    TSmartBuffer buf;
    for (unsigned i = 0; i < pCount; ++i)
        buf.Put_Byte(static_cast<unsigned char>(pFirst + i));
    return L" " + HexOf(buf) + L" ";
}

inline TByteVector Bytes(unsigned pCount, unsigned pFirst = 0)
{
    TByteVector bytes;
    for (unsigned i = 0; i < pCount; ++i)
        bytes.push_back(static_cast<unsigned char>(pFirst + i));
    return bytes;
}

inline TByteVector Ascii(const std::string& pText)
{
    return TByteVector(pText.begin(), pText.end());
}

// Objects and association pieces the PDU tests share.
const TObis C_Clock(L"0.0.1.0.0.255");
const TObis C_CurrentAssociation(L"0.0.40.0.0.255");
const std::wstring C_AppContext = L" A1 09 06 07 60 85 74 05 08 01 01 ";
const std::wstring C_AuthHead = L" 8A 02 07 80 8B 07 60 85 74 05 08 02 ";
const std::wstring C_AareHead = L" A1 09 06 07 60 85 74 05 08 01 01 A2 03 02 01 00 A3 05 A1 03 02 01 00 ";
const std::wstring C_UserInfoResponse = L" BE 10 04 0E 08 00 06 5F 1F 04 00 00 1E 1D 04 C8 00 07 ";

class T_TestReader {
public:
    bool Parse(TError& pErr, TSmartBuffer& pBuf)
    {
        const unsigned char first = pBuf.GetSizeLeft() != 0 ? pBuf[pBuf.GetIndex()] : 0;
        if (first == ZRC_DLMS_apduID_InitiateRequest && !pvOwn)
            pvOwn = std::make_unique<T_DLMS_InitiateRequest>(nullptr);
        if (first == ZRC_DLMS_apduID_InitiateResponse && !pvOwn)
            pvOwn = std::make_unique<T_DLMS_InitiateResponse>(nullptr);
        return pvOwn ? pvOwn->Parse(pErr, pBuf, true) : pvVariant.Parse(pErr, pBuf);
    }

    T_DLMS_PDUBase* Pdu() const { return pvOwn ? pvOwn.get() : pvVariant.Cur.get(); }

private:
    T_DLMS_PDUVariant pvVariant{nullptr};
    std::unique_ptr<T_DLMS_PDUBase> pvOwn;
};

template <class T>
T& As(T_DLMS_PDUBase& pPdu)
{
    return dynamic_cast<T&>(pPdu);
}

} // namespace dlms_test

#pragma once

// What the MOST tests share: hex in and out, and whole PDUs as a modem sends them. The test modem's own
// encoder must build these very bytes, and the fuzz corpus holds them too.

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "modem/zr_most_pdu.h"
#include "zr_strings.h"

namespace most_test {

using Korvel::Elmeter::ZRE_MOST_PduTags;

// The InitSession of a modem: version 1, sign, firmware "MS2.1", target 7, index 2, protocol 2 (DLMS),
// IMEI 861234567890123 (F-filled), verification index 5A; 29 bytes, and 30 with the informer byte 0A.
inline const wchar_t* const C_Init29 = L"1D FF 01 4B 4F 52 56 45 4C 00 01 4D 53 32 2E 31 07 02 02 "
                                       L"86 12 34 56 78 90 12 3F FF 5A";
inline const wchar_t* const C_Init30 = L"1E FF 01 4B 4F 52 56 45 4C 00 01 4D 53 32 2E 31 07 02 02 "
                                       L"86 12 34 56 78 90 12 3F FF 5A 0A";

struct GoldenPdu {
    const char* Name;
    const wchar_t* Bytes;
    ZRE_MOST_PduTags Tag;
};

// Whole PDUs as a modem sends them; the fuzz corpus holds the same.
inline const GoldenPdu C_Golden[] = {
    {"HoldSession", L"02 02", Korvel::Elmeter::ZRC_MOST_PduTag_HoldSession},
    {"BusyLowerCase", L"62 75 73 79", Korvel::Elmeter::ZRC_MOST_PduTag_BUSY_TEXT},
    {"ReadDataAnswer", L"09 04 00 00 01 00 00 05 0D", Korvel::Elmeter::ZRC_MOST_PduTag_ServerCmd},
    {"ModelWithInfo", L"0B 04 04 00 03 00 07 03 AA BB CC", Korvel::Elmeter::ZRC_MOST_PduTag_ServerCmd},
    {"ModelWithoutInfo", L"09 04 02 00 03 00 06 1F 90", Korvel::Elmeter::ZRC_MOST_PduTag_ServerCmd},
    {"WriteRefused", L"06 04 03 05 02 02", Korvel::Elmeter::ZRC_MOST_PduTag_ServerCmd},
    {"InitSession29", C_Init29, Korvel::Elmeter::ZRC_MOST_PduTag_InitSession},
    {"InitSession30", C_Init30, Korvel::Elmeter::ZRC_MOST_PduTag_InitSession},
};

// Hex text as bytes; a text that is no hex fails the test.
inline Korvel::System::TByteVector Hex(const wchar_t* pText)
{
    Korvel::System::TByteVector bytes;
    EXPECT_TRUE(Korvel::System::Str_HexToBytes(pText, bytes)) << pText;
    return bytes;
}

inline std::string HexOf(const Korvel::System::TByteVector& pBytes)
{
    return Korvel::System::Str_ConvertToASCIIStr(Korvel::System::Str_BytesToHex(pBytes, L' '));
}

inline std::wstring WideHexOf(const Korvel::System::TByteVector& pBytes)
{
    return Korvel::System::Str_BytesToHex(pBytes, L' ');
}

// A failure shows the case's name, not its bytes.
inline void PrintTo(const GoldenPdu& pCase, std::ostream* pOut)
{
    *pOut << pCase.Name;
}

} // namespace most_test

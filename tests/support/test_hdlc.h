#pragma once

// The test meter's own HDLC codec (IEC 62056-46, frame format type 3): frame builder, frame reader and
// the CRC-16/X.25 check sequence, written apart from the library's on purpose, so that the tests compare
// the two.

#include <cstddef>
#include <cstdint>
#include <string>

#include "zr_strings.h"

namespace Korvel::Test {

using Korvel::System::TByteVector;

// CRC-16/X.25 bit by bit: reflected polynomial 0x1021, initial value and final XOR 0xFFFF.
uint16_t TestHdlc_Fcs(const TByteVector& pBytes, std::size_t pStart, std::size_t pCount);

// Address bytes as they go on the wire: seven address bits per byte, bit 0 set on the last byte only.
TByteVector TestHdlc_ClientAddress(uint8_t pClient);
// pWidth 1 (lower only), 2 (7-bit parts) or 4 (14-bit parts).
TByteVector TestHdlc_ServerAddress(uint16_t pUpper, uint16_t pLower, unsigned pWidth);

// Control bytes, the poll/final bit set.
namespace TestHdlcCtl {
constexpr uint8_t SNRM = 0x93;
constexpr uint8_t DISC = 0x53;
constexpr uint8_t UA = 0x73;
constexpr uint8_t DM = 0x1F;
constexpr uint8_t FRMR = 0x97;
uint8_t I(unsigned pNS, unsigned pNR);
uint8_t RR(unsigned pNR);
uint8_t RNR(unsigned pNR);
} // namespace TestHdlcCtl

struct S_HdlcFrame {
    TByteVector Dest;
    TByteVector Source;
    uint8_t Control = 0;
    bool Segmented = false;
    TByteVector Info;
};

// The whole frame, flags included; the FCS only when there is an information field.
TByteVector TestHdlc_Build(const S_HdlcFrame& pFrame);

enum class E_HdlcRead {
    Frame,    // pFrame holds the frame at the front, pUsed its bytes
    NeedMore, // the bytes end inside a frame
    Broken,   // pUsed bytes at the front are no frame (a bad flag, length or check sequence)
};
E_HdlcRead TestHdlc_Read(const TByteVector& pBytes, S_HdlcFrame& pFrame, std::size_t& pUsed);

// "I[0,1]+:128" (N(S), N(R), segmented, information bytes), "RR[2]", "SNRM:23", "UA".
std::string TestHdlc_Describe(const S_HdlcFrame& pFrame);

} // namespace Korvel::Test

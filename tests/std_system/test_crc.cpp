/*
 * Checks the CRC-16 and CRC-32 routines from zr_crypto.h against expected results for the nine
 * ASCII digits and for zero-length input, using a table of named cases. A second test appends the
 * HDLC FCS to the data, low byte first, then checks that the complemented FCS of the longer buffer
 * equals 0xF0B8.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "zr_crypto.h"

using namespace Korvel::System;

namespace {

// The array has no terminating zero, so sizeof yields exactly 9 bytes.
const unsigned char kCheck[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
const unsigned kCheckLen = sizeof(kCheck);

struct CrcCase {
    const char* name;
    // Each lambda hides a different signature (some take int lengths, WARE takes a seed) so one
    // loop can call them all.
    uint32_t (*calc)(const unsigned char*, unsigned);
    uint32_t check;
    // The expected result for length 0; the MODBUS and WARE_FFFF cases expect 0xFFFF, equal to the
    // WARE seed.
    uint32_t empty;
};

const CrcCase kCases[] = {
    {"ARC", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_ARC(p, int(n)); }, 0xBB3D, 0x0000},
    {"MODBUS", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_MODBUS(p, int(n)); }, 0x4B37,
     0xFFFF},
    {"USB", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_USB(p, int(n)); }, 0xB4C8, 0x0000},
    {"HDLC", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_HDLC(p, int(n)); }, 0x906E,
     0x0000},
    {"RFC1662", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_RFC1662(p, n); }, 0x906E,
     0x0000},
    {"HDLC_V2", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_HDLC_V2(p, n); }, 0xD64E,
     0x0000},
    {"CRC32", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC32_IEEE(p, n); }, 0xCBF43926,
     0x00000000},
    {"WARE_0", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_WARE(p, n, 0); }, 0x2189,
     0x0000},
    {"WARE_FFFF", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_WARE(p, n, 0xFFFF); },
     0x6F91, 0xFFFF},
    {"XMODEM", [](const unsigned char* p, unsigned n) -> uint32_t { return Crypto_GetCRC16_XMODEM(p, n); }, 0x31C3,
     0x0000},
};

} // namespace

TEST(Crc, CheckValuesAndEmptyInput)
{
    for (const auto& c : kCases) {
        // Tags any failing expectation with the case name, since every case shares these two
        // lines.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.calc(kCheck, kCheckLen), c.check);
        EXPECT_EQ(c.calc(kCheck, 0), c.empty);
    }
}

TEST(Crc, HdlcFcsOfFrameWithAppendedFcsLeavesGoodResidue)
{
    // A receiver running the FCS over a frame plus its little-endian FCS must land on the X.25 good residue.
    unsigned char frame[16];
    // The 16-byte buffer holds the 9 data bytes plus the 2 FCS bytes added below.
    std::memcpy(frame, kCheck, kCheckLen);
    const uint16_t fcs = Crypto_GetCRC16_HDLC(frame, int(kCheckLen));
    frame[kCheckLen] = static_cast<unsigned char>(fcs & 0xFF);
    frame[kCheckLen + 1] = static_cast<unsigned char>(fcs >> 8);
    EXPECT_EQ(static_cast<uint16_t>(~Crypto_GetCRC16_HDLC(frame, int(kCheckLen + 2))), 0xF0B8);
}

/*
 * Builds and parses the HDLC frames of the test meter's link, which use format type 3 with an
 * 11-bit length. TestHdlc_Build lays out the format, length, addresses and control, then a header
 * check, and for a frame with information a frame check over everything after the opening flag.
 * TestHdlc_Read checks the same layout in a byte stream and says how many bytes it consumed. Both
 * checks come from TestHdlc_Fcs and are stored low byte first. The address and control helpers
 * make the fields, and TestHdlc_Describe names a frame in short text.
 */
#include "test_hdlc.h"

namespace Korvel::Test {

namespace {

constexpr uint8_t C_Flag = 0x7E;

// Appends the checksum over everything from pStart to the current end, low byte first; Build
// passes 1 so the opening flag is left out.
void PutFcs(TByteVector& pFrame, std::size_t pStart)
{
    const uint16_t fcs = TestHdlc_Fcs(pFrame, pStart, pFrame.size() - pStart);
    pFrame.push_back(static_cast<uint8_t>(fcs & 0xFF));
    pFrame.push_back(static_cast<uint8_t>(fcs >> 8));
}

// pEnd is the index of the stored checksum's low byte, and the checksum covers pStart up to just
// before it.
bool FcsMatches(const TByteVector& pBytes, std::size_t pStart, std::size_t pEnd)
{
    const uint16_t fcs = TestHdlc_Fcs(pBytes, pStart, pEnd - pStart);
    return pBytes[pEnd] == (fcs & 0xFF) && pBytes[pEnd + 1] == (fcs >> 8);
}

// Bytes of the address at pPos: up to the byte with bit 0 set; 0 when none within four bytes.
std::size_t AddressLength(const TByteVector& pBytes, std::size_t pPos, std::size_t pEnd)
{
    // Lengths 1, 2 and 4 are accepted, so a one-byte client address 0x21 gives 1. An end bit in
    // the third byte, or none within four bytes or before pEnd, gives 0.
    for (std::size_t n = 1; n <= 4 && pPos + n <= pEnd; ++n)
        if ((pBytes[pPos + n - 1] & 1) != 0)
            return n == 3 ? 0 : n;
    return 0;
}

std::size_t SkipToNextFlag(const TByteVector& pBytes)
{
    // Starts at 1 so the byte at index 0 is dropped. The result is the index of the next flag, or
    // the size when none follows.
    std::size_t n = 1;
    while (n < pBytes.size() && pBytes[n] != C_Flag)
        ++n;
    return n;
}

} // namespace

uint16_t TestHdlc_Fcs(const TByteVector& pBytes, std::size_t pStart, std::size_t pCount)
{
    // The HDLC frame check sequence: a reflected CRC-16 with polynomial 0x8408, starting at 0xFFFF
    // and complemented at the end.
    uint16_t crc = 0xFFFF;
    for (std::size_t i = pStart; i < pStart + pCount; ++i) {
        crc ^= pBytes[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) != 0 ? static_cast<uint16_t>((crc >> 1) ^ 0x8408) : static_cast<uint16_t>(crc >> 1);
    }
    return static_cast<uint16_t>(~crc);
}

TByteVector TestHdlc_ClientAddress(uint8_t pClient)
{
    // A client address is one byte: the number shifted left with the end bit set, so client 16
    // gives 0x21.
    return {static_cast<uint8_t>(pClient << 1 | 1)};
}

TByteVector TestHdlc_ServerAddress(uint16_t pUpper, uint16_t pLower, unsigned pWidth)
{
    TByteVector groups; // seven bits each, most significant first
    if (pWidth == 4)
        groups = {static_cast<uint8_t>(pUpper >> 7), static_cast<uint8_t>(pUpper & 0x7F),
                  static_cast<uint8_t>(pLower >> 7), static_cast<uint8_t>(pLower & 0x7F)};
    else if (pWidth == 2)
        groups = {static_cast<uint8_t>(pUpper & 0x7F), static_cast<uint8_t>(pLower & 0x7F)};
    else
        groups = {static_cast<uint8_t>(pLower & 0x7F)};
    TByteVector bytes;
    for (uint8_t group : groups)
        bytes.push_back(static_cast<uint8_t>(group << 1));
    // Only the last byte carries the end bit, so upper 1 and lower 17 at width 2 give 02 23.
    // Widths other than 2 and 4 write the lower address alone.
    bytes.back() |= 1;
    return bytes;
}

namespace TestHdlcCtl {
uint8_t I(unsigned pNS, unsigned pNR)
{
    // N(R) goes in bits 5-7, the poll/final bit 0x10 is always set, N(S) goes in bits 1-3 and bit
    // 0 stays clear, so I(2, 3) gives 0x74.
    return static_cast<uint8_t>((pNR & 7) << 5 | 0x10 | (pNS & 7) << 1);
}
uint8_t RR(unsigned pNR)
{
    // RR and RNR are supervisory frames with the poll/final bit set and N(R) in bits 5-7.
    return static_cast<uint8_t>((pNR & 7) << 5 | 0x11);
}
uint8_t RNR(unsigned pNR)
{
    return static_cast<uint8_t>((pNR & 7) << 5 | 0x15);
}
} // namespace TestHdlcCtl

TByteVector TestHdlc_Build(const S_HdlcFrame& pFrame)
{
    const std::size_t header = 2 + pFrame.Dest.size() + pFrame.Source.size() + 1 + 2;
    // The length counts everything between the flags: 2 format bytes, the addresses, control and
    // the 2-byte header check, plus the information and its 2-byte check when there is any.
    // One-byte addresses and no information give 7.
    const std::size_t length = header + (pFrame.Info.empty() ? 0 : pFrame.Info.size() + 2);
    // Reserved whole first: GCC's optimiser misreads the insert into a three-byte vector (-Warray-bounds).
    TByteVector frame;
    frame.reserve(length + 2);
    frame.push_back(C_Flag);
    // 0xA0 is format type 3 and 0x08 the segmentation bit; the low three bits carry length bits
    // 8-10.
    frame.push_back(static_cast<uint8_t>(0xA0 | (pFrame.Segmented ? 0x08 : 0) | (length >> 8 & 0x07)));
    frame.push_back(static_cast<uint8_t>(length & 0xFF));
    frame.insert(frame.end(), pFrame.Dest.begin(), pFrame.Dest.end());
    frame.insert(frame.end(), pFrame.Source.begin(), pFrame.Source.end());
    frame.push_back(pFrame.Control);
    PutFcs(frame, 1);
    if (!pFrame.Info.empty()) {
        frame.insert(frame.end(), pFrame.Info.begin(), pFrame.Info.end());
        // The frame check covers the header, its own check included, and the information.
        PutFcs(frame, 1);
    }
    frame.push_back(C_Flag);
    return frame;
}

E_HdlcRead TestHdlc_Read(const TByteVector& pBytes, S_HdlcFrame& pFrame, std::size_t& pUsed)
{
    if (pBytes.empty())
        return E_HdlcRead::NeedMore;
    if (pBytes[0] != C_Flag) {
        pUsed = SkipToNextFlag(pBytes);
        return E_HdlcRead::Broken;
    }
    if (pBytes.size() < 3)
        return E_HdlcRead::NeedMore;
    // A wrong format type, or a length too short for the smallest frame, drops only the first
    // byte, so the next byte is tried as a start.
    if ((pBytes[1] & 0xF0) != 0xA0) {
        pUsed = 1;
        return E_HdlcRead::Broken;
    }
    const std::size_t length = static_cast<std::size_t>(pBytes[1] & 0x07) << 8 | pBytes[2];
    const std::size_t total = length + 2;
    if (length < 7) {
        pUsed = 1;
        return E_HdlcRead::Broken;
    }
    // pUsed is left alone until the whole frame has arrived; from here on the whole frame is
    // consumed, whether it reads or is broken.
    if (pBytes.size() < total)
        return E_HdlcRead::NeedMore;
    pUsed = total;
    const std::size_t end = 1 + length; // the closing flag
    S_HdlcFrame frame;
    frame.Segmented = (pBytes[1] & 0x08) != 0;
    const std::size_t destLength = AddressLength(pBytes, 3, end);
    const std::size_t sourceLength = destLength == 0 ? 0 : AddressLength(pBytes, 3 + destLength, end);
    const std::size_t control = 3 + destLength + sourceLength;
    // Both addresses must end within the frame, and the control byte and its two check bytes must
    // fit before the closing flag. The header check covers the format field through the control
    // byte.
    if (pBytes[end] != C_Flag || sourceLength == 0 || control + 3 > end || !FcsMatches(pBytes, 1, control + 1))
        return E_HdlcRead::Broken;
    frame.Dest.assign(pBytes.begin() + 3, pBytes.begin() + static_cast<std::ptrdiff_t>(3 + destLength));
    frame.Source.assign(pBytes.begin() + static_cast<std::ptrdiff_t>(3 + destLength),
                        pBytes.begin() + static_cast<std::ptrdiff_t>(control));
    frame.Control = pBytes[control];
    const std::size_t info = control + 3;
    // Bytes between the header check and the closing flag are information. They must be at least
    // one byte plus two check bytes, and that check covers everything from the format field on.
    if (info < end) {
        if (end - info < 3 || !FcsMatches(pBytes, 1, end - 2))
            return E_HdlcRead::Broken;
        frame.Info.assign(pBytes.begin() + static_cast<std::ptrdiff_t>(info),
                          pBytes.begin() + static_cast<std::ptrdiff_t>(end - 2));
    }
    pFrame = std::move(frame);
    return E_HdlcRead::Frame;
}

std::string TestHdlc_Describe(const S_HdlcFrame& pFrame)
{
    const uint8_t c = pFrame.Control;
    const unsigned nr = c >> 5;
    std::string text;
    if ((c & 1) == 0)
        text = "I[" + std::to_string(c >> 1 & 7) + "," + std::to_string(nr) + "]";
    else if ((c & 0x0F) == 0x01)
        text = "RR[" + std::to_string(nr) + "]";
    else if ((c & 0x0F) == 0x05)
        text = "RNR[" + std::to_string(nr) + "]";
    else if ((c & 0x0F) == 0x09)
        text = "REJ[" + std::to_string(nr) + "]";
    else {
        // 0xEF masks the poll/final bit, so SNRM, DISC, UA, DM and FRMR match with it set or
        // clear. Other unnumbered kinds show their whole control byte in decimal.
        switch (c & 0xEF) {
        case 0x83: text = "SNRM"; break;
        case 0x43: text = "DISC"; break;
        case 0x63: text = "UA"; break;
        case 0x0F: text = "DM"; break;
        case 0x87: text = "FRMR"; break;
        default: text = "U" + std::to_string(c); break;
        }
    }
    if (pFrame.Segmented)
        text += "+";
    if (!pFrame.Info.empty())
        text += ":" + std::to_string(pFrame.Info.size());
    return text;
}

} // namespace Korvel::Test

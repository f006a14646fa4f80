/*
 * Extends the DLMS test meter with an image transfer object at 0.0.44.0.0.255 and the objects
 * around it. SetImage seeds the transfer state and registers the objects. VM_OnApdu refuses image
 * methods the current status forbids, lets the base class answer, and applies a method's effect
 * only when that answer reports success. Advance runs on each inbox and each APDU, and ends a
 * verification or a restart once its time has passed. Publish rewrites attributes 2 to 7 after
 * every change. pvImageMutex guards this state, which the accessors read from other threads.
 */
#include "test_image_transfer.h"

#include <algorithm>
#include <array>

#include "test_axdr.h"

namespace Korvel::Test {

namespace {

constexpr uint16_t C_Class_ImageTransfer = 18;
constexpr uint16_t C_Class_SingleActionSchedule = 22;
const std::string C_Obis_Image = "0.0.44.0.0.255";
const std::array<uint8_t, 6> C_Obis_ImageBytes{0, 0, 44, 0, 0, 255};
constexpr uint8_t C_Res_TemporaryFailure = 2;

enum E_Method : uint8_t { C_Initiate = 1, C_Block = 2, C_Verify = 3, C_Activate = 4 };
enum E_Status : uint8_t {
    C_NotInitiated = 0,
    C_Initiated = 1,
    C_Verifying = 2,
    C_Verified = 3,
    C_VerifyFailed = 4,
    C_Activating = 5,
};

// The meter's own reading of the A-XDR it is sent: just what the image methods carry.
class T_ParamReader {
public:
    // Holds a reference, so the bytes must outlive the reader; each read starts where the last one
    // stopped.
    explicit T_ParamReader(const TByteVector& pBytes) : pvBytes(pBytes) {}

    // Consumes the byte even when it does not match.
    bool Tag(uint8_t pTag) { return pvPos < pvBytes.size() && pvBytes[pvPos++] == pTag; }
    bool UInt32(uint32_t& pValue)
    {
        // Tag 06, then four bytes big-endian.
        if (!Tag(0x06) || pvBytes.size() - pvPos < 4)
            return false;
        pValue = 0;
        for (int i = 0; i < 4; ++i)
            pValue = pValue << 8 | pvBytes[pvPos++];
        return true;
    }
    // The length in its variable form: up to 0x7F itself, else 0x81..0x84 and that many bytes.
    bool OctetString(TByteVector& pValue)
    {
        if (!Tag(0x09) || pvPos >= pvBytes.size())
            return false;
        // 09 82 01 00 gives a length of 256; a length byte of 0x80, or more than four length
        // bytes, is refused.
        std::size_t length = pvBytes[pvPos++];
        if (length > 0x80) {
            const std::size_t count = length - 0x80;
            if (count > 4 || pvBytes.size() - pvPos < count)
                return false;
            length = 0;
            for (std::size_t i = 0; i < count; ++i)
                length = length << 8 | pvBytes[pvPos++];
        } else if (length == 0x80) {
            return false;
        }
        if (pvBytes.size() - pvPos < length)
            return false;
        pValue.assign(pvBytes.begin() + static_cast<std::ptrdiff_t>(pvPos),
                      pvBytes.begin() + static_cast<std::ptrdiff_t>(pvPos + length));
        pvPos += length;
        return true;
    }
    // Tag 02, then the element count as one byte.
    bool Structure(uint8_t pCount) { return Tag(0x02) && Tag(pCount); }

private:
    const TByteVector& pvBytes;
    std::size_t pvPos = 0;
};

// The method number and parameters of an image transfer Action; false for any other request.
bool ImageAction(const TByteVector& pRequest, uint8_t& pMethod, TByteVector& pParams)
{
    // tag, choice, invoke id, class (2), logical name (6), method, parameters flag
    constexpr std::size_t C_Head = 13;
    // Only a normal Action request (choice 0x01) for class 18 and the image logical name counts.
    if (pRequest.size() < C_Head || pRequest[0] != C_Tag_ActionRequest || pRequest[1] != 0x01)
        return false;
    const uint16_t classId = static_cast<uint16_t>(pRequest[3] << 8 | pRequest[4]);
    if (classId != C_Class_ImageTransfer ||
        !std::equal(C_Obis_ImageBytes.begin(), C_Obis_ImageBytes.end(), pRequest.begin() + 5))
        return false;
    // Byte 11 holds the method and byte 12 the parameters flag.
    pMethod = pRequest[11];
    pParams.assign(pRequest.begin() + C_Head, pRequest.end());
    // A request whose parameters flag is 0 counts only when nothing follows the flag.
    return pRequest[12] != 0 || pParams.empty();
}

} // namespace

void T_ImageTestMeter::SetImage(const S_Image& pImage)
{
    {
        const std::lock_guard<std::mutex> lock(pvImageMutex);
        pvImage = pImage;
        pvStatus = pImage.Status;
        pvImageSize = pImage.PreloadedImageSize;
        // The block count rounds up: 1000 bytes in 256-byte blocks gives 4 blocks.
        const uint32_t blocks = (pvImageSize + pImage.BlockSize - 1) / pImage.BlockSize;
        pvReceived.assign(blocks, false);
        pvBytes.assign(pvImageSize, 0);
        for (uint32_t b = 0; b < std::min(blocks, pImage.PreloadedBlocks); ++b) {
            pvReceived[b] = true;
            const std::size_t start = std::size_t{b} * pImage.BlockSize;
            // A preloaded block copies only up to the image end and the end of the preloaded data:
            // block 3 of that example runs from 768 to at most 1000. Blocks with no data stay zero
            // but count as received.
            const std::size_t end = std::min<std::size_t>(
                {start + pImage.BlockSize, pvImageSize, pImage.Preloaded.size()});
            if (start < end)
                std::copy(pImage.Preloaded.begin() + static_cast<std::ptrdiff_t>(start),
                          pImage.Preloaded.begin() + static_cast<std::ptrdiff_t>(end),
                          pvBytes.begin() + static_cast<std::ptrdiff_t>(start));
        }
        // Publish runs under the lock; the objects below are registered after the lock is
        // released.
        Publish();
    }
    const S_DlmsAccess readOnly{pImage.Clients, {}};
    // Fixed objects for the clients: a false boolean, the version from pImage.Version, and a
    // single action schedule. Only the schedule's attribute 4 gets the clients in both access
    // fields.
    AddObject(C_Class_Data, "0.0.135.200.0.255", 2, T_AxdrWriter().Boolean(false).Bytes(), readOnly);
    AddObject(C_Class_Data, "0.0.96.1.8.255", 2,
              T_AxdrWriter().OctetString(TByteVector(pImage.Version.begin(), pImage.Version.end())).Bytes(), readOnly);
    const std::string schedule = "0.0.15.0.2.255";
    AddObject(C_Class_SingleActionSchedule, schedule, 2,
              T_AxdrWriter().Structure(2).OctetString({0, 0, 10, 0, 107, 255}).LongUnsigned(1).Bytes(), readOnly);
    AddObject(C_Class_SingleActionSchedule, schedule, 3, T_AxdrWriter().Enum(1).Bytes(), readOnly);
    AddObject(C_Class_SingleActionSchedule, schedule, 4, T_AxdrWriter().Array(0).Bytes(),
              {pImage.Clients, pImage.Clients});
    for (uint8_t method = C_Initiate; method <= C_Activate; ++method)
        AddMethod(C_Class_ImageTransfer, C_Obis_Image, method, {}, pImage.Clients);
}

TByteVector T_ImageTestMeter::ReceivedImage() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvBytes;
}

TByteVector T_ImageTestMeter::Identifier() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvIdent;
}

std::vector<uint32_t> T_ImageTestMeter::BlockNumbers() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvOrder;
}

uint8_t T_ImageTestMeter::Status() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvStatus;
}

unsigned T_ImageTestMeter::Restarts() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvRestarts;
}

unsigned T_ImageTestMeter::Unheard() const
{
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    return pvUnheard;
}

// While restarting the meter hears nothing: the line is dead until it is back.
std::size_t T_ImageTestMeter::VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel)
{
    {
        const std::lock_guard<std::mutex> lock(pvImageMutex);
        // Advance runs first, so a restart whose time has just passed lets these bytes through.
        Advance();
        if (pvRestarting) {
            ++pvUnheard;
            // The bytes are all consumed and counted as unheard; none reach the DLMS layer.
            return pInbox.size();
        }
    }
    return T_DlmsTestMeter::VM_OnInbox(pInbox, pChannel);
}

bool T_ImageTestMeter::VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer)
{
    // The lock is held through the base class's answer, so the status Refusal checks is the one
    // Apply then changes.
    const std::lock_guard<std::mutex> lock(pvImageMutex);
    Advance();
    uint8_t method = 0;
    TByteVector params;
    const bool image = ImageAction(pRequest, method, params);
    if (image) {
        const uint8_t refusal = Refusal(method);
        if (refusal != 0) {
            // The refusal is a normal Action response with the request's invoke id, the result
            // code and a final zero byte.
            pAnswer = {C_Tag_ActionResponse, 0x01, pRequest[2], refusal, 0x00};
            return true;
        }
    }
    const bool answered = T_DlmsTestMeter::VM_OnApdu(pRequest, pAnswer);
    // Success means an Action response whose result byte, at index 3, is 0; a request the base
    // refuses changes nothing.
    const bool succeeded = answered && pAnswer.size() > 3 && pAnswer[0] == C_Tag_ActionResponse && pAnswer[3] == 0;
    if (image && succeeded)
        Apply(method, params);
    return answered;
}

void T_ImageTestMeter::Advance()
{
    const TClock::time_point now = TClock::now();
    // Verification ends after VerifyTime unless VerifyNeverEnds. It passes only when every block
    // has arrived, there is at least one block, and VerifyFails is off.
    if (pvStatus == C_Verifying && !pvImage.VerifyNeverEnds && now - pvVerifyStart >= pvImage.VerifyTime) {
        const bool whole = FirstMissing() == pvReceived.size() && !pvReceived.empty();
        pvStatus = whole && !pvImage.VerifyFails ? C_Verified : C_VerifyFailed;
        Publish();
    }
    // When a restart ends, the status becomes StatusAfterRestart and the version object takes
    // NewVersion.
    if (pvRestarting && now >= pvBackAt) {
        pvRestarting = false;
        pvStatus = pvImage.StatusAfterRestart;
        Publish();
        const std::string& version = pvImage.NewVersion;
        AddObject(C_Class_Data, "0.0.96.1.8.255", 2,
                  T_AxdrWriter().OctetString(TByteVector(version.begin(), version.end())).Bytes(),
                  {pvImage.Clients, {}});
    }
}

uint32_t T_ImageTestMeter::FirstMissing() const
{
    // The index of the first missing block, or the block count when none is missing: received 1,
    // 1, 0, 1 gives 2.
    const auto missing = std::find(pvReceived.begin(), pvReceived.end(), false);
    return static_cast<uint32_t>(missing - pvReceived.begin());
}

uint8_t T_ImageTestMeter::Refusal(uint8_t pMethod) const
{
    // Initiate is refused only while verifying or activating; Block and Verify need Initiated, and
    // Activate needs Verified. Other methods pass to the base class.
    const bool busy = pvStatus == C_Verifying || pvStatus == C_Activating;
    switch (pMethod) {
    case C_Initiate:
        return busy ? C_Res_TemporaryFailure : 0;
    case C_Block:
        return pvStatus == C_Initiated ? 0 : C_Res_TemporaryFailure;
    case C_Verify:
        return pvStatus == C_Initiated ? 0 : C_Res_TemporaryFailure;
    case C_Activate:
        return pvStatus == C_Verified ? 0 : C_Res_TemporaryFailure;
    default:
        return 0;
    }
}

void T_ImageTestMeter::Apply(uint8_t pMethod, const TByteVector& pParams)
{
    T_ParamReader reader(pParams);
    TByteVector bytes;
    uint32_t number = 0;
    switch (pMethod) {
    case C_Initiate:
        // Parameters that fail to parse leave the state unchanged, even though the success answer
        // has already been given.
        if (!reader.Structure(2) || !reader.OctetString(bytes) || !reader.UInt32(number))
            return;
        pvIdent = bytes;
        // Initiate starts over: the new size resets the buffer, the received flags and the block
        // order.
        pvImageSize = number;
        pvBytes.assign(pvImageSize, 0);
        pvReceived.assign((pvImageSize + pvImage.BlockSize - 1) / pvImage.BlockSize, false);
        pvOrder.clear();
        pvStatus = C_Initiated;
        break;
    case C_Block:
        // Block numbers at or past the block count are ignored.
        if (!reader.Structure(2) || !reader.UInt32(number) || !reader.OctetString(bytes) || number >= pvReceived.size())
            return;
        // Data is written at number × BlockSize and cut at the image end: with 1000 bytes in
        // 256-byte blocks, block 3 takes at most 232 bytes.
        std::copy_n(bytes.begin(),
                    std::min<std::size_t>(bytes.size(), pvBytes.size() - std::size_t{number} * pvImage.BlockSize),
                    pvBytes.begin() + static_cast<std::ptrdiff_t>(std::size_t{number} * pvImage.BlockSize));
        pvReceived[number] = true;
        // pvOrder records every block in arrival order, repeats included.
        pvOrder.push_back(number);
        break;
    case C_Verify:
        pvStatus = C_Verifying;
        pvVerifyStart = TClock::now();
        break;
    case C_Activate:
        pvStatus = C_Activating;
        // The meter stays deaf until pvBackAt, when Advance ends the restart.
        pvRestarting = true;
        ++pvRestarts;
        pvBackAt = TClock::now() + pvImage.RestartTime;
        break;
    default:
        // Other methods change nothing and publish nothing.
        return;
    }
    Publish();
}

void T_ImageTestMeter::Publish()
{
    const S_DlmsAccess readOnly{pvImage.Clients, {}};
    std::string bits;
    for (bool received : pvReceived)
        bits.push_back(received ? '1' : '0');
    // Attribute 2 is the block size, 3 a bit per block as received, 4 the first missing block, 5
    // always true and 6 the status.
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 2, T_AxdrWriter().DoubleLongUnsigned(pvImage.BlockSize).Bytes(),
              readOnly);
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 3, T_AxdrWriter().BitString(bits).Bytes(), readOnly);
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 4, T_AxdrWriter().DoubleLongUnsigned(FirstMissing()).Bytes(),
              readOnly);
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 5, T_AxdrWriter().Boolean(true).Bytes(), readOnly);
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 6, T_AxdrWriter().Enum(pvStatus).Bytes(), readOnly);
    T_AxdrWriter info;
    // Attribute 7 stays empty until an identifier is known, then holds one structure of image
    // size, identifier and an empty octet string.
    info.Array(pvIdent.empty() ? 0 : 1);
    if (!pvIdent.empty())
        info.Structure(3).DoubleLongUnsigned(pvImageSize).OctetString(pvIdent).OctetString({});
    AddObject(C_Class_ImageTransfer, C_Obis_Image, 7, info.Bytes(), readOnly);
}

} // namespace Korvel::Test

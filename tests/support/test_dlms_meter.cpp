/*
 * Emulates the DLMS application layer of a test meter through the VM_ hooks of T_HdlcTestMeter.
 * VM_OnApdu takes one mutex and sends each request to the AARQ, release, Get, Set or Action
 * handler. These consult the configured clients, objects, methods and profiles, and record reads,
 * selections, calls and counters for tests to query. An AARQ opens an association with the
 * client's rights; for HLS it stays pending until the reply-to-HLS action checks the client's
 * answer with the AES or GMAC helpers. Answers above MaxPdu are cut into blocks up front and
 * handed out by NextBlock, and Set blocks collect in pvIn until the last one.
 */
#include "test_dlms_meter.h"

#include "test_axdr.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <stdexcept>
#include <utility>

namespace Korvel::Test {

namespace {

// APDU tags and the few constants of the association.
constexpr uint8_t C_Tag_AARQ = 0x60;
constexpr uint8_t C_Tag_AARE = 0x61;
constexpr uint8_t C_Tag_RLRQ = 0x62;
constexpr uint8_t C_Tag_RLRE = 0x63;
constexpr uint8_t C_Tag_GetRequest = 0xC0;
constexpr uint8_t C_Tag_SetRequest = 0xC1;
constexpr uint8_t C_Tag_GetResponse = 0xC4;
constexpr uint8_t C_Tag_SetResponse = 0xC5;

// Data-access and action results the meter gives.
constexpr uint8_t C_Res_Success = 0;
constexpr uint8_t C_Res_Denied = 3;
constexpr uint8_t C_Res_Undefined = 4;
constexpr uint8_t C_Res_BlockUnavailable = 14;
constexpr uint8_t C_Res_BlockNumberInvalid = 19;
constexpr uint8_t C_Res_OtherReason = 250;

// A profile generic object: its buffer and capture objects, and its reset method.
constexpr uint16_t C_Class_ProfileGeneric = 7;
constexpr uint8_t C_Attr_Buffer = 2;
constexpr uint8_t C_Attr_CaptureObjects = 3;
constexpr uint8_t C_Attr_CapturePeriod = 4;
constexpr uint8_t C_Attr_SortMethod = 5;
constexpr uint8_t C_Attr_SortObject = 6;
constexpr uint8_t C_Attr_EntriesInUse = 7;
constexpr uint8_t C_Attr_Entries = 8;
constexpr uint8_t C_Method_Reset = 1;

// AARE source diagnostics (acse-service-user).
constexpr uint8_t C_Diag_NoReason = 1;
constexpr uint8_t C_Diag_MechanismNotRecognised = 11;
constexpr uint8_t C_Diag_MechanismRequired = 12;
constexpr uint8_t C_Diag_AuthFailure = 13;
constexpr uint8_t C_Diag_AuthRequired = 14;

// ReadOid checks these six leading bytes and returns the seventh; Prefixed appends a seventh to
// them.
const uint8_t C_ContextPrefix[] = {0x60, 0x85, 0x74, 0x05, 0x08, 0x01};
const uint8_t C_MechanismPrefix[] = {0x60, 0x85, 0x74, 0x05, 0x08, 0x02};

// The association object and its "reply to HLS authentication".
constexpr uint8_t C_Method_ReplyToHls = 1;
const std::array<uint8_t, 6> C_Obis_AssociationLN{0, 0, 40, 0, 0, 255};

// Bytes a Get or Action block takes besides its data: tag, choice, invoke-id, last-block flag, block
// number, the raw-data choice; then the length of the data.
constexpr std::size_t C_BlockOverhead = 9;

// Every read checked; a failed read leaves the position where it was.
class T_Reader {
public:
    // Holds a reference, so the vector must outlive the reader.
    explicit T_Reader(const TByteVector& pBytes, std::size_t pPos = 0) : pvBytes(pBytes), pvPos(pPos) {}

    std::size_t Left() const { return pvPos < pvBytes.size() ? pvBytes.size() - pvPos : 0; }
    bool Byte(uint8_t& pResult)
    {
        if (Left() < 1)
            return false;
        pResult = pvBytes[pvPos++];
        return true;
    }
    bool Bytes(std::size_t pCount, TByteVector& pResult)
    {
        if (Left() < pCount)
            return false;
        pResult.assign(pvBytes.begin() + static_cast<std::ptrdiff_t>(pvPos),
                       pvBytes.begin() + static_cast<std::ptrdiff_t>(pvPos + pCount));
        pvPos += pCount;
        return true;
    }
    // Big-endian into 32 bits; callers use sizes 2, 3 and 4.
    bool UInt(unsigned pSize, uint32_t& pResult)
    {
        TByteVector bytes;
        if (!Bytes(pSize, bytes))
            return false;
        pResult = 0;
        for (const uint8_t byte : bytes)
            pResult = pResult << 8 | byte;
        return true;
    }
    // The BER and A-XDR length: one byte below 0x80, else 0x80 + the count of the big-endian bytes that
    // follow.
    bool Length(std::size_t& pResult)
    {
        const std::size_t start = pvPos;
        uint8_t first = 0;
        if (!Byte(first))
            return false;
        if (first < 0x80) {
            pResult = first;
            return true;
        }
        uint32_t value = 0;
        // Accepts first bytes 0x81 to 0x84, giving one to four length bytes (82 01 2C reads as
        // 300). A first byte of 0x80 or above 0x84 fails and restores the position.
        if (first == 0x80 || first > 0x84 || !UInt(first & 0x0F, value)) {
            pvPos = start;
            return false;
        }
        pResult = value;
        return true;
    }
    // A length, then that many bytes.
    bool Counted(TByteVector& pResult)
    {
        // A failed length or too few bytes restores the position to before the length.
        const std::size_t start = pvPos;
        std::size_t length = 0;
        if (Length(length) && Bytes(length, pResult))
            return true;
        pvPos = start;
        return false;
    }
    TByteVector Rest()
    {
        TByteVector rest;
        Bytes(Left(), rest);
        return rest;
    }

private:
    const TByteVector& pvBytes;
    std::size_t pvPos;
};

// The size of the length field for pLength, found by encoding it.
std::size_t LengthSize(std::size_t pLength)
{
    TByteVector bytes;
    TestAxdr_PutLength(bytes, pLength);
    return bytes.size();
}

void PutUInt(TByteVector& pOut, uint32_t pValue, unsigned pSize)
{
    for (unsigned i = pSize; i-- > 0;)
        pOut.push_back(static_cast<uint8_t>(pValue >> (8 * i)));
}

void Append(TByteVector& pOut, const TByteVector& pMore)
{
    pOut.insert(pOut.end(), pMore.begin(), pMore.end());
}

// One BER field: tag, length, content.
void PutField(TByteVector& pOut, uint8_t pTag, const TByteVector& pContent)
{
    pOut.push_back(pTag);
    TestAxdr_PutLength(pOut, pContent.size());
    Append(pOut, pContent);
}

TByteVector Prefixed(const uint8_t (&pPrefix)[6], uint8_t pLast)
{
    TByteVector bytes(std::begin(pPrefix), std::end(pPrefix));
    bytes.push_back(pLast);
    return bytes;
}

// An OBJECT IDENTIFIER of the application context or mechanism name families.
bool ReadOid(const TByteVector& pField, bool pWrapped, const uint8_t (&pPrefix)[6], uint8_t& pLast)
{
    // Context names come wrapped in a tag 0x06 element, while the mechanism name is the bare OID.
    // Either must be exactly 7 bytes beginning with the prefix.
    TByteVector oid = pField;
    if (pWrapped) {
        T_Reader reader(pField);
        uint8_t tag = 0;
        if (!reader.Byte(tag) || tag != 0x06 || !reader.Counted(oid))
            return false;
    }
    if (oid.size() != 7 || !std::equal(std::begin(pPrefix), std::end(pPrefix), oid.begin()))
        return false;
    pLast = oid[6];
    return true;
}

// The xDLMS InitiateRequest inside the user information.
bool ReadInitiateRequest(const TByteVector& pField, S_TestAarq& pResult)
{
    T_Reader outer(pField);
    uint8_t tag = 0;
    TByteVector initiate;
    if (!outer.Byte(tag) || tag != 0x04 || !outer.Counted(initiate))
        return false;
    // Inside the octet string, in order: tag 0x01, an optional dedicated key (a flag byte, then
    // counted bytes), two optional one-byte fields each behind a flag byte and dropped, the DLMS
    // version, the tag 5F1F04, one skipped byte, three conformance bytes, the 2-byte max PDU, and
    // nothing after.
    T_Reader reader(initiate);
    uint8_t flag = 0;
    uint8_t skipped = 0;
    TByteVector key;
    uint32_t conformanceTag = 0;
    if (!reader.Byte(tag) || tag != 0x01 || !reader.Byte(flag) || (flag != 0 && !reader.Counted(key)) ||
        !reader.Byte(flag) || (flag != 0 && !reader.Byte(skipped)) || !reader.Byte(flag) ||
        (flag != 0 && !reader.Byte(skipped)) || !reader.Byte(pResult.DlmsVersion) || !reader.UInt(3, conformanceTag) ||
        conformanceTag != 0x5F1F04)
        return false;
    uint8_t unused = 0;
    uint32_t maxPdu = 0;
    if (!reader.Byte(unused) || !reader.Byte(pResult.Conformance[0]) || !reader.Byte(pResult.Conformance[1]) ||
        !reader.Byte(pResult.Conformance[2]) || !reader.UInt(2, maxPdu) || reader.Left() != 0)
        return false;
    pResult.ClientMaxPdu = static_cast<uint16_t>(maxPdu);
    return true;
}

bool ReadAarqField(uint8_t pTag, const TByteVector& pValue, S_TestAarq& pResult)
{
    T_Reader reader(pValue);
    uint8_t inner = 0;
    uint8_t mechanism = 0;
    switch (pTag) {
    case 0xA1:
        return ReadOid(pValue, true, C_ContextPrefix, pResult.Context);
    case 0xA2:
        return reader.Byte(inner) && inner == 0x04 && reader.Counted(pResult.CalledTitle);
    case 0xA6:
        return reader.Byte(inner) && inner == 0x04 && reader.Counted(pResult.CallingTitle);
    case 0x8A:
        // The field must be two bytes, and the requirement is the high bit of the second.
        pResult.AuthRequired = pValue.size() == 2 && (pValue[1] & 0x80) != 0;
        return pValue.size() == 2;
    case 0x8B:
        if (!ReadOid(pValue, false, C_MechanismPrefix, mechanism))
            return false;
        pResult.Mechanism = mechanism;
        return true;
    case 0xAC:
        return reader.Byte(inner) && inner == 0x80 && reader.Counted(pResult.AuthValue);
    case 0xBE:
        return ReadInitiateRequest(pValue, pResult);
    default:
        // Fields the meter has no use for are accepted and skipped.
        return true;
    }
}

// What one session of the meter agrees on; random enough for a test peer.
TByteVector RandomBytes(std::size_t pCount)
{
    // Seeded once per process; each byte takes the low eight bits of one draw.
    static std::mt19937 generator{std::random_device{}()};
    TByteVector bytes(pCount);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(generator());
    return bytes;
}

bool Admits(const std::vector<uint32_t>& pClients, uint32_t pClient)
{
    // C_DlmsAnyone in the list admits every client, and an empty list admits none.
    return std::any_of(pClients.begin(), pClients.end(),
                       [pClient](uint32_t c) { return c == C_DlmsAnyone || c == pClient; });
}

std::string ObisText(const std::array<uint8_t, 6>& pObis)
{
    std::string text;
    // Dotted decimal: {1,0,1,8,0,255} gives "1.0.1.8.0.255".
    for (std::size_t i = 0; i < pObis.size(); ++i)
        text += (i == 0 ? "" : ".") + std::to_string(pObis[i]);
    return text;
}

// Class id (2 bytes), logical name (6), attribute or method (1).
bool ReadDescriptor(T_Reader& pReader, uint16_t& pClass, std::array<uint8_t, 6>& pObis, uint8_t& pNumber)
{
    uint32_t classId = 0;
    TByteVector obis;
    if (!pReader.UInt(2, classId) || !pReader.Bytes(6, obis) || !pReader.Byte(pNumber))
        return false;
    pClass = static_cast<uint16_t>(classId);
    std::copy(obis.begin(), obis.end(), pObis.begin());
    return true;
}

std::string DescriptorText(uint16_t pClass, const std::array<uint8_t, 6>& pObis, uint8_t pNumber)
{
    return std::to_string(pClass) + " " + ObisText(pObis) + " " + std::to_string(pNumber);
}

using T_CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

std::array<unsigned char, 16> Key16(const TByteVector& pKey)
{
    std::array<unsigned char, 16> key{};
    // A key shorter than 16 bytes is zero-filled, and a longer one is cut to its first 16.
    std::copy_n(pKey.begin(), std::min<std::size_t>(key.size(), pKey.size()), key.begin());
    return key;
}

} // namespace

// ================= codec pieces =================

bool TestDlms_ReadAarq(const TByteVector& pApdu, S_TestAarq& pResult)
{
    T_Reader reader(pApdu);
    uint8_t tag = 0;
    TByteVector content;
    // The APDU must be exactly one AARQ element with no trailing bytes.
    if (!reader.Byte(tag) || tag != C_Tag_AARQ || !reader.Counted(content) || reader.Left() != 0)
        return false;
    // Fields are parsed into a local result, so pResult is only written when every field parsed.
    S_TestAarq result;
    T_Reader fields(content);
    while (fields.Left() != 0) {
        TByteVector value;
        if (!fields.Byte(tag) || !fields.Counted(value) || !ReadAarqField(tag, value, result))
            return false;
    }
    pResult = result;
    return true;
}

TByteVector TestDlms_Aare(const S_TestAare& pAare)
{
    TByteVector content;
    TByteVector oid{0x06, 0x07};
    Append(oid, Prefixed(C_ContextPrefix, pAare.Context));
    PutField(content, 0xA1, oid);
    PutField(content, 0xA2, {0x02, 0x01, pAare.Result});
    PutField(content, 0xA3, {0xA1, 0x03, 0x02, 0x01, pAare.Diagnostic});
    if (!pAare.RespondingTitle.empty()) {
        TByteVector title{0x04};
        TestAxdr_PutLength(title, pAare.RespondingTitle.size());
        Append(title, pAare.RespondingTitle);
        PutField(content, 0xA4, title);
    }
    if (pAare.AuthRequired)
        PutField(content, 0x88, {0x07, 0x80});
    if (pAare.Mechanism)
        PutField(content, 0x89, Prefixed(C_MechanismPrefix, *pAare.Mechanism));
    if (!pAare.Challenge.empty()) {
        TByteVector challenge{0x80};
        TestAxdr_PutLength(challenge, pAare.Challenge.size());
        Append(challenge, pAare.Challenge);
        PutField(content, 0xAA, challenge);
    }
    // InitiateResponse: no negotiated quality, DLMS version 6, the conformance block, the max PDU, VAA 7.
    TByteVector initiate{0x08, 0x00, 0x06, 0x5F, 0x1F, 0x04, 0x00};
    initiate.insert(initiate.end(), pAare.Conformance.begin(), pAare.Conformance.end());
    PutUInt(initiate, pAare.MaxPdu, 2);
    PutUInt(initiate, 0x0007, 2);
    TByteVector user{0x04};
    TestAxdr_PutLength(user, initiate.size());
    Append(user, initiate);
    PutField(content, 0xBE, user);
    TByteVector apdu;
    PutField(apdu, C_Tag_AARE, content);
    return apdu;
}

TByteVector TestDlms_Aes128(const TByteVector& pKey, const TByteVector& pText)
{
    const std::array<unsigned char, 16> key = Key16(pKey);
    TByteVector input = pText;
    // Zero-padded to whole 16-byte blocks, at least one: 8 bytes become 16, 20 become 32. ECB
    // without padding then gives output of the same size.
    input.resize(std::max<std::size_t>(16, (input.size() + 15) / 16 * 16), 0);
    TByteVector output(input.size() + 16);
    T_CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    int final = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1 ||
        EVP_EncryptUpdate(ctx.get(), output.data(), &length, input.data(), static_cast<int>(input.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), output.data() + length, &final) != 1)
        throw std::runtime_error("test meter: AES-128 failed");
    output.resize(static_cast<std::size_t>(length + final));
    return output;
}

TByteVector TestDlms_GmacAnswer(const TByteVector& pBlockKey, const TByteVector& pAuthKey, const TByteVector& pTitle,
                                uint32_t pCounter, const TByteVector& pChallenge)
{
    constexpr uint8_t C_SecurityControl = 0x10;
    const std::array<unsigned char, 16> key = Key16(pBlockKey);
    // IV: the first eight title bytes, with a shorter title topped up by bytes equal to their
    // position (a 5-byte title gets 05 06 07), then the 4-byte counter, 12 bytes in all.
    TByteVector iv(pTitle.begin(), pTitle.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(8, pTitle.size())));
    while (iv.size() < 8)
        iv.push_back(static_cast<uint8_t>(iv.size()));
    PutUInt(iv, pCounter, 4);
    // There is no plaintext, only authenticated data, so the tag covers the security control byte,
    // the authentication key and the challenge.
    TByteVector aad{C_SecurityControl};
    Append(aad, pAuthKey);
    Append(aad, pChallenge);
    T_CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    unsigned char tag[16] = {};
    unsigned char none[16] = {};
    int length = 0;
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(iv.size()), nullptr) != 1 ||
        EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(ctx.get(), nullptr, &length, aad.data(), static_cast<int>(aad.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), none, &length) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag) != 1)
        throw std::runtime_error("test meter: GMAC failed");
    // 17 bytes: security control, 4-byte counter and the first 12 tag bytes. OnReplyToHls expects
    // replies of this same size.
    TByteVector answer{C_SecurityControl};
    PutUInt(answer, pCounter, 4);
    answer.insert(answer.end(), tag, tag + 12);
    return answer;
}

// ================= configuration and readers =================

T_DlmsTestMeter::T_Key T_DlmsTestMeter::Key(uint16_t pClassId, const std::string& pObis, uint8_t pNumber)
{
    unsigned g[6] = {};
    char tail = 0;
    // %c catches anything after the sixth group and makes the count 7, and fewer groups give less
    // than 6. "1.0.1.8.0.255" passes, "1.0.1.8.0.255.1" throws, and a group above 255 throws
    // below.
    if (std::sscanf(pObis.c_str(), "%u.%u.%u.%u.%u.%u%c", &g[0], &g[1], &g[2], &g[3], &g[4], &g[5], &tail) != 6)
        throw std::invalid_argument("test meter: bad logical name " + pObis);
    T_Obis obis{};
    for (std::size_t i = 0; i < obis.size(); ++i) {
        if (g[i] > 255)
            throw std::invalid_argument("test meter: bad logical name " + pObis);
        obis[i] = static_cast<uint8_t>(g[i]);
    }
    return {pClassId, obis, pNumber};
}

void T_DlmsTestMeter::SetDlmsBehaviour(const S_DlmsBehaviour& pBehaviour)
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    pvDlms = pBehaviour;
    // The server's GMAC counter restarts from the behaviour. OnReplyToHls increments it before
    // use, so the first proof carries ServerCounter + 1.
    pvServerCounter = pBehaviour.ServerCounter;
}

void T_DlmsTestMeter::AddClient(uint32_t pAddress, E_DlmsAuth pAuth, TByteVector pSecret, TByteVector pBlockKey)
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    // A second call for the same address replaces the earlier rights.
    pvClients[pAddress] = {pAuth, std::move(pSecret), std::move(pBlockKey)};
}

void T_DlmsTestMeter::AddObject(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute, TByteVector pValue,
                                S_DlmsAccess pAccess)
{
    const T_Key key = Key(pClassId, pObis, pAttribute);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    pvObjects[key] = {std::move(pValue), std::move(pAccess)};
}

void T_DlmsTestMeter::AddMethod(uint16_t pClassId, const std::string& pObis, uint8_t pMethod, TByteVector pReturn,
                                std::vector<uint32_t> pCallers, std::vector<S_DlmsEffect> pEffects)
{
    const T_Key key = Key(pClassId, pObis, pMethod);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    pvMethods[key] = {std::move(pReturn), std::move(pCallers), std::move(pEffects), {}};
}

void T_DlmsTestMeter::AddProfile(const std::string& pObis, T_TestProfile pProfile, S_DlmsAccess pAccess)
{
    const T_Key buffer = Key(C_Class_ProfileGeneric, pObis, C_Attr_Buffer);
    const T_Key columns = Key(C_Class_ProfileGeneric, pObis, C_Attr_CaptureObjects);
    const T_Key reset = Key(C_Class_ProfileGeneric, pObis, C_Method_Reset);
    // Buffer, sort and entry attributes keep the readers but no writers. Capture objects and
    // capture period keep both lists, and the reset method may be called by the writers.
    const S_DlmsAccess readOnly{pAccess.ReadBy, {}};
    TByteVector period{C_Tag_DoubleLongUnsigned};
    PutUInt(period, pProfile.CapturePeriod, 4);
    // FIFO, sorted by no object: class 0, logical name 0, attribute 0, data index 0.
    const TByteVector sortMethod{0x16, 0x01};
    TByteVector sortObject{0x02, 0x04, 0x12, 0x00, 0x00, 0x09, 0x06};
    sortObject.insert(sortObject.end(), 6, 0x00);
    sortObject.insert(sortObject.end(), {0x0F, 0x00, 0x12, 0x00, 0x00});
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    pvObjects[columns] = {pProfile.CaptureObjects(), pAccess};
    // Buffer and entry counts are stored empty; GetResult works them out from the profile rows on
    // each read.
    pvObjects[buffer] = {{}, readOnly};
    pvObjects[Key(C_Class_ProfileGeneric, pObis, C_Attr_CapturePeriod)] = {period, pAccess};
    pvObjects[Key(C_Class_ProfileGeneric, pObis, C_Attr_SortMethod)] = {sortMethod, readOnly};
    pvObjects[Key(C_Class_ProfileGeneric, pObis, C_Attr_SortObject)] = {sortObject, readOnly};
    pvObjects[Key(C_Class_ProfileGeneric, pObis, C_Attr_EntriesInUse)] = {{}, readOnly};
    pvObjects[Key(C_Class_ProfileGeneric, pObis, C_Attr_Entries)] = {{}, readOnly};
    pvMethods[reset] = {{}, pAccess.WriteBy, {}, {}};
    // Profiles are keyed by the buffer attribute's key; GetResult, Store and OnAction look them up
    // with C_Attr_Buffer whatever attribute or method they got.
    pvProfiles[buffer] = std::move(pProfile);
}

std::size_t T_DlmsTestMeter::ProfileRows(const std::string& pObis) const
{
    const T_Key key = Key(C_Class_ProfileGeneric, pObis, C_Attr_Buffer);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    const auto it = pvProfiles.find(key);
    // Unknown keys answer 0 or empty instead of throwing, though Key still throws on a malformed
    // logical name.
    return it == pvProfiles.end() ? 0 : it->second.Rows.size();
}

std::vector<TByteVector> T_DlmsTestMeter::Selections(uint16_t pClassId, const std::string& pObis,
                                                     uint8_t pAttribute) const
{
    const T_Key key = Key(pClassId, pObis, pAttribute);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    const auto it = pvSelections.find(key);
    return it == pvSelections.end() ? std::vector<TByteVector>() : it->second;
}

TByteVector T_DlmsTestMeter::Value(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute) const
{
    const T_Key key = Key(pClassId, pObis, pAttribute);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    const auto it = pvObjects.find(key);
    return it == pvObjects.end() ? TByteVector() : it->second.Value;
}

std::size_t T_DlmsTestMeter::Reads(uint16_t pClassId, const std::string& pObis, uint8_t pAttribute) const
{
    const T_Key key = Key(pClassId, pObis, pAttribute);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    const auto it = pvReads.find(key);
    return it == pvReads.end() ? 0 : it->second;
}

std::vector<TByteVector> T_DlmsTestMeter::Calls(uint16_t pClassId, const std::string& pObis, uint8_t pMethod) const
{
    const T_Key key = Key(pClassId, pObis, pMethod);
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    const auto it = pvMethods.find(key);
    return it == pvMethods.end() ? std::vector<TByteVector>() : it->second.Calls;
}

std::vector<uint32_t> T_DlmsTestMeter::ClientCounters() const
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    return pvClientCounters;
}

std::size_t T_DlmsTestMeter::OversizedRequests() const
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    return pvOversized;
}

std::vector<std::vector<std::string>> T_DlmsTestMeter::ListGets() const
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    return pvListGets;
}

// ================= serving =================

void T_DlmsTestMeter::VM_OnLinkReset()
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    // A link reset drops the association, any outgoing blocks and any unfinished Set transfer
    // together.
    pvAssoc = S_Association();
    pvOut = S_Outgoing();
    pvIn = S_Incoming();
}

bool T_DlmsTestMeter::VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer)
{
    const std::lock_guard<std::mutex> lock(pvDlmsMutex);
    if (pRequest.empty())
        return false;
    // Oversized requests are only counted; they are still answered.
    if (pRequest.size() > pvDlms.MaxPdu)
        ++pvOversized;
    switch (pRequest[0]) {
    case C_Tag_AARQ:
        pAnswer = OnAarq(pRequest);
        break;
    case C_Tag_RLRQ:
        pvAssoc = S_Association();
        pAnswer = {C_Tag_RLRE, 0x03, 0x80, 0x01, 0x00};
        break;
    case C_Tag_GetRequest:
    case C_Tag_SetRequest:
        pAnswer = OutsideConformance(pRequest[0]);
        // A conformance refusal comes first. Otherwise a configured GetRefusal answers every Get,
        // block requests included.
        if (pAnswer.empty() && pRequest[0] == C_Tag_GetRequest)
            pAnswer = pvDlms.GetRefusal.empty() ? OnGet(pRequest) : pvDlms.GetRefusal;
        else if (pAnswer.empty())
            pAnswer = OnSet(pRequest);
        break;
    case C_Tag_ActionRequest:
        pAnswer = OnAction(pRequest);
        break;
    default:
        return false;
    }
    // An empty answer means the request could not be parsed; the result is then false.
    return !pAnswer.empty();
}

TByteVector T_DlmsTestMeter::OnAarq(const TByteVector& pRequest)
{
    // State is cleared before parsing, so a malformed AARQ leaves no association open and gets no
    // answer.
    pvAssoc = S_Association();
    pvOut = S_Outgoing();
    pvIn = S_Incoming();
    S_TestAarq aarq;
    if (!TestDlms_ReadAarq(pRequest, aarq))
        return {};
    S_TestAare aare;
    aare.Context = aarq.Context;
    aare.Conformance = pvDlms.Conformance;
    // Strict conformance keeps only the bits that both the meter's block and the client's proposal
    // have set.
    if (pvDlms.StrictConformance) {
        for (std::size_t i = 0; i < aare.Conformance.size(); ++i)
            aare.Conformance[i] &= aarq.Conformance[i];
    }
    pvAssoc.Conformance = aare.Conformance;
    aare.MaxPdu = pvDlms.MaxPdu;
    auto reject = [&](uint8_t pDiagnostic) {
        aare.Result = 1;
        aare.Diagnostic = pDiagnostic;
        return TestDlms_Aare(aare);
    };
    const uint32_t clientAddress = ClientAddress();
    const auto client = pvClients.find(clientAddress);
    if (client == pvClients.end())
        return reject(C_Diag_NoReason);
    const S_Client& rights = client->second;
    // An AARQ without a mechanism name counts as asking for 0. A mismatch is rejected as not
    // recognised when a name came, and as required when none did.
    const uint8_t asked = aarq.Mechanism.value_or(0);
    if (asked != static_cast<uint8_t>(rights.Auth))
        return reject(aarq.Mechanism ? C_Diag_MechanismNotRecognised : C_Diag_MechanismRequired);

    const bool hls = rights.Auth == E_DlmsAuth::HLS_AES || rights.Auth == E_DlmsAuth::HLS_GMAC;
    // LLS compares the password byte for byte. HLS only needs a client challenge of at least 8
    // bytes here; its answer is checked in OnReplyToHls.
    if (rights.Auth == E_DlmsAuth::LLS && aarq.AuthValue != rights.Secret)
        return reject(C_Diag_AuthFailure);
    if (hls && aarq.AuthValue.size() < 8)
        return reject(C_Diag_AuthFailure);

    // HLS associations open now as well, with HlsPending set until the client's reply is accepted.
    pvAssoc.Open = true;
    pvAssoc.Client = clientAddress;
    pvAssoc.Rights = rights;
    pvAssoc.ClientTitle = aarq.CallingTitle;
    if (rights.Auth != E_DlmsAuth::None)
        aare.Mechanism = pvDlms.AareMechanism.value_or(asked);
    if (hls) {
        pvAssoc.HlsPending = true;
        pvAssoc.ClientChallenge = aarq.AuthValue;
        pvAssoc.ServerChallenge = RandomBytes(16);
        aare.Diagnostic = C_Diag_AuthRequired;
        aare.AuthRequired = true;
        aare.RespondingTitle = pvDlms.SystemTitle;
        aare.Challenge = pvAssoc.ServerChallenge;
        // ReflectChallenge hands back the client's own title and challenge instead of the meter's.
        if (pvDlms.ReflectChallenge) {
            aare.RespondingTitle = aarq.CallingTitle;
            aare.Challenge = aarq.AuthValue;
        }
    }
    return TestDlms_Aare(aare);
}

TByteVector T_DlmsTestMeter::OutsideConformance(uint8_t pTag) const
{
    // Get is bit 19 and Set bit 20 of the 24-bit block: bits 4 and 3 of its last byte.
    const uint8_t bit = pTag == C_Tag_GetRequest ? 0x10 : 0x08;
    // Refuses only with strict conformance, an open association and the bit missing; without an
    // association the request goes on to the normal handlers.
    if (!pvDlms.StrictConformance || !pvAssoc.Open || (pvAssoc.Conformance[2] & bit) != 0)
        return {};
    return {0xD8, 0x01, 0x02};
}

bool T_DlmsTestMeter::CanRead(const S_Object& pObject) const
{
    return Authenticated() && Admits(pObject.Access.ReadBy, pvAssoc.Client);
}

bool T_DlmsTestMeter::CanWrite(const S_Object& pObject) const
{
    return Authenticated() && Admits(pObject.Access.WriteBy, pvAssoc.Client);
}

// The blocks are made when the answer is: the first goes out now, the rest on the client's requests.
TByteVector T_DlmsTestMeter::FitOrBlocks(TByteVector pApdu, const TByteVector& pRaw, bool pIsAction)
{
    // Each new answer drops any blocks left from the previous one.
    pvOut = S_Outgoing();
    if (pApdu.size() <= pvDlms.MaxPdu)
        return pApdu;
    // The invoke-id-and-priority byte is third in every response, after the tag and the choice.
    const uint8_t iap = pApdu[2];
    // What remains of MaxPdu after the block overhead and a length field sized for MaxPdu, so that
    // every block fits within MaxPdu.
    const std::size_t room = pvDlms.MaxPdu - C_BlockOverhead - LengthSize(pvDlms.MaxPdu);
    pvOut.IsAction = pIsAction;
    // EmptyBlocks makes 1000 Get blocks, none flagged last and each with an empty data string.
    // After the 1000th, the next request finds no block and is answered block-unavailable.
    if (pvDlms.EmptyBlocks && !pIsAction) {
        for (uint32_t number = 1; number <= 1000; ++number) {
            TByteVector block{C_Tag_GetResponse, 0x02, iap, 0x00};
            PutUInt(block, number, 4);
            block.insert(block.end(), {0x00, 0x00});
            pvOut.Blocks.push_back(std::move(block));
        }
        pvOut.Next = 1;
        return pvOut.Blocks.front();
    }
    // 500 data bytes with room 200 make blocks numbered 1, 2 and 3 of 200, 200 and 100 bytes, with
    // only the third flagged last. For Get answers only, RepeatBlock numbers the second block 1,
    // and SkipBlock numbers it 3.
    for (std::size_t start = 0; start < pRaw.size(); start += room) {
        const std::size_t size = std::min(room, pRaw.size() - start);
        uint32_t number = static_cast<uint32_t>(pvOut.Blocks.size() + 1);
        if (!pIsAction && number == 2 && pvDlms.GetBlockFault == E_BlockFault::RepeatBlock)
            number = 1;
        if (!pIsAction && number == 2 && pvDlms.GetBlockFault == E_BlockFault::SkipBlock)
            number = 3;
        TByteVector block{pIsAction ? C_Tag_ActionResponse : C_Tag_GetResponse, 0x02, iap,
                          static_cast<uint8_t>(start + size == pRaw.size() ? 1 : 0)};
        PutUInt(block, number, 4);
        // Get blocks carry the raw-data choice byte before the length; Action blocks do not.
        if (!pIsAction)
            block.push_back(0x00);
        TestAxdr_PutLength(block, size);
        block.insert(block.end(), pRaw.begin() + static_cast<std::ptrdiff_t>(start),
                     pRaw.begin() + static_cast<std::ptrdiff_t>(start + size));
        pvOut.Blocks.push_back(std::move(block));
    }
    pvOut.Next = 1;
    return pvOut.Blocks.front();
}

TByteVector T_DlmsTestMeter::NextBlock(uint32_t pAsked, bool pIsAction)
{
    // The client must acknowledge exactly the last block sent: after block 1 it asks with 1 and
    // gets Blocks[1], numbered 2. A wrong number, the other kind of request or a request past the
    // last block clears the transfer and is answered block-unavailable.
    const bool valid = !pvOut.Blocks.empty() && pvOut.IsAction == pIsAction && pAsked == pvOut.Next &&
                       pvOut.Next < pvOut.Blocks.size();
    if (valid)
        return pvOut.Blocks[pvOut.Next++];
    pvOut = S_Outgoing();
    if (pIsAction)
        return {C_Tag_ActionResponse, 0x01, 0xC1, C_Res_BlockUnavailable, 0x00};
    TByteVector answer{C_Tag_GetResponse, 0x02, 0xC1, 0x01};
    PutUInt(answer, pAsked, 4);
    answer.push_back(0x01);
    answer.push_back(C_Res_BlockUnavailable);
    return answer;
}

TByteVector T_DlmsTestMeter::OnGet(const TByteVector& pRequest)
{
    T_Reader reader(pRequest, 1);
    uint8_t choice = 0;
    uint8_t iap = 0;
    if (!reader.Byte(choice) || !reader.Byte(iap))
        return {};
    uint16_t classId = 0;
    T_Obis obis{};
    uint8_t attribute = 0;
    uint8_t selector = 0;
    if (choice == 1) {
        if (!ReadDescriptor(reader, classId, obis, attribute) || !reader.Byte(selector))
            return {};
        // Everything after a non-zero selector is taken as the selection. Each such Get records
        // one selection, empty for selector 0.
        const TByteVector selection = selector != 0 ? reader.Rest() : TByteVector();
        pvSelections[{classId, obis, attribute}].push_back(selection);
        const TByteVector one = GetResult({classId, obis, attribute}, selection);
        TByteVector apdu{C_Tag_GetResponse, 0x01, iap};
        Append(apdu, one);
        // Only a data result can go in blocks, and the block data is the result without its
        // leading choice byte.
        return one[0] == 0x00 ? FitOrBlocks(apdu, TByteVector(one.begin() + 1, one.end()), false) : apdu;
    }
    if (choice == 2) {
        uint32_t number = 0;
        return reader.UInt(4, number) ? NextBlock(number, false) : TByteVector();
    }
    if (choice == 3) {
        std::size_t count = 0;
        if (!reader.Length(count))
            return {};
        TByteVector list;
        TestAxdr_PutLength(list, count);
        std::vector<std::string> asked;
        for (std::size_t i = 0; i < count; ++i) {
            // Every item must have selector 0; one bad item leaves the whole request unanswered.
            if (!ReadDescriptor(reader, classId, obis, attribute) || !reader.Byte(selector) || selector != 0)
                return {};
            Append(list, GetResult({classId, obis, attribute}, {}));
            asked.push_back(DescriptorText(classId, obis, attribute));
        }
        pvListGets.push_back(std::move(asked));
        TByteVector apdu{C_Tag_GetResponse, 0x03, iap};
        Append(apdu, list);
        // List blocks carry the count and every result, choice bytes included.
        return FitOrBlocks(apdu, list, false);
    }
    return {};
}

TByteVector T_DlmsTestMeter::GetResult(const T_Key& pKey, const TByteVector& pSelection)
{
    // Counted before the lookup, so reads of unknown or denied attributes count too.
    ++pvReads[pKey];
    const auto it = pvObjects.find(pKey);
    // The result is 0x01 followed by a data-access result on failure, and 0x00 followed by the
    // data on success.
    if (it == pvObjects.end())
        return {0x01, C_Res_Undefined};
    if (!CanRead(it->second))
        return {0x01, C_Res_Denied};
    TByteVector data{0x00};
    const auto& [classId, obis, attribute] = pKey;
    const auto profile = pvProfiles.find({classId, obis, C_Attr_Buffer});
    if (classId != C_Class_ProfileGeneric || profile == pvProfiles.end()) {
        Append(data, it->second.Value);
        return data;
    }
    // What a profile answers from its rows as they are now.
    const T_TestProfile& rows = profile->second;
    if (attribute == C_Attr_EntriesInUse || attribute == C_Attr_Entries) {
        const auto used = static_cast<uint32_t>(rows.Rows.size());
        data.push_back(C_Tag_DoubleLongUnsigned);
        // Entries answers at least the rows in use: 3 rows with Entries 10 give 10, and 12 rows
        // give 12.
        PutUInt(data, attribute == C_Attr_EntriesInUse ? used : std::max(used, rows.Entries), 4);
        return data;
    }
    if (attribute != C_Attr_Buffer) {
        Append(data, it->second.Value);
        return data;
    }
    TByteVector buffer;
    // A selection the profile cannot serve is answered with other-reason.
    if (!rows.Buffer(pSelection, buffer))
        return {0x01, C_Res_OtherReason};
    Append(data, buffer);
    return data;
}

// A profile's new capture list also changes the profile the buffer is answered from.
void T_DlmsTestMeter::Store(const T_Key& pKey, TByteVector pValue)
{
    const auto& [classId, obis, attribute] = pKey;
    const auto profile = pvProfiles.find({classId, obis, C_Attr_Buffer});
    if (classId == C_Class_ProfileGeneric && attribute == C_Attr_CaptureObjects && profile != pvProfiles.end())
        profile->second.SetCaptureObjects(pValue);
    pvObjects[pKey].Value = std::move(pValue);
}

TByteVector T_DlmsTestMeter::OnSet(const TByteVector& pRequest)
{
    T_Reader reader(pRequest, 1);
    uint8_t choice = 0;
    uint8_t iap = 0;
    if (!reader.Byte(choice) || !reader.Byte(iap))
        return {};
    // A non-last block acknowledgement (choice 2) carries only the block number. The other answers
    // carry the result, followed by the block number in block transfers.
    auto answer = [iap](uint8_t pChoice, uint8_t pResult, std::optional<uint32_t> pBlock) {
        TByteVector apdu{C_Tag_SetResponse, pChoice, iap};
        if (pChoice != 0x02)
            apdu.push_back(pResult);
        if (pBlock)
            PutUInt(apdu, *pBlock, 4);
        return apdu;
    };
    // Where a value may be written: the refusal, or 0.
    auto refusal = [this](const T_Key& pKey) {
        const auto it = pvObjects.find(pKey);
        // A missing object is refused as undefined, and an object without write rights as denied.
        return it == pvObjects.end() ? C_Res_Undefined : (CanWrite(it->second) ? C_Res_Success : C_Res_Denied);
    };
    uint16_t classId = 0;
    T_Obis obis{};
    uint8_t attribute = 0;
    uint8_t selector = 0;
    uint8_t last = 0;
    uint32_t number = 0;
    TByteVector raw;
    if (choice == 1) {
        if (!ReadDescriptor(reader, classId, obis, attribute) || !reader.Byte(selector))
            return {};
        const T_Key key{classId, obis, attribute};
        const uint8_t denied = refusal(key);
        if (denied == C_Res_Success)
            Store(key, reader.Rest());
        return answer(0x01, denied, std::nullopt);
    }
    if (choice == 2) {
        if (!ReadDescriptor(reader, classId, obis, attribute) || !reader.Byte(selector) || !reader.Byte(last) ||
            !reader.UInt(4, number) || !reader.Counted(raw))
            return {};
        // A new first block abandons any unfinished transfer.
        pvIn = S_Incoming();
        const T_Key key{classId, obis, attribute};
        const uint8_t denied = refusal(key);
        // A transfer must begin with block 1. A refused or misnumbered first block is answered in
        // the final-block form with the reason.
        if (denied != C_Res_Success || number != 1)
            return answer(0x03, denied != C_Res_Success ? denied : C_Res_BlockNumberInvalid, number);
        pvIn = {true, key, number, raw};
    } else if (choice == 3) {
        if (!reader.Byte(last) || !reader.UInt(4, number) || !reader.Counted(raw))
            return {};
        // Each later block must follow the previous by one, so 2 after 1. A gap, or no active
        // transfer, drops the collected data.
        if (!pvIn.Active || number != pvIn.Number + 1) {
            pvIn = S_Incoming();
            return answer(0x03, C_Res_BlockNumberInvalid, number);
        }
        pvIn.Number = number;
        Append(pvIn.Data, raw);
    } else {
        return {};
    }
    // Non-last blocks are acknowledged with their number. On the last block the collected bytes
    // are stored in one piece, and a first block flagged last is stored at once.
    if (last == 0)
        return answer(0x02, 0, number);
    Store(pvIn.Key, pvIn.Data);
    pvIn = S_Incoming();
    return answer(0x03, C_Res_Success, number);
}

TByteVector T_DlmsTestMeter::OnAction(const TByteVector& pRequest)
{
    T_Reader reader(pRequest, 1);
    uint8_t choice = 0;
    uint8_t iap = 0;
    if (!reader.Byte(choice) || !reader.Byte(iap))
        return {};
    if (choice == 2) {
        uint32_t number = 0;
        return reader.UInt(4, number) ? NextBlock(number, true) : TByteVector();
    }
    uint16_t classId = 0;
    T_Obis obis{};
    uint8_t method = 0;
    uint8_t hasParams = 0;
    if (choice != 1 || !ReadDescriptor(reader, classId, obis, method) || !reader.Byte(hasParams))
        return {};
    const TByteVector params = hasParams != 0 ? reader.Rest() : TByteVector();
    // The reply-to-HLS call is only taken here while HLS is pending; otherwise it goes through the
    // registered methods like any other call.
    if (classId == C_Class_AssociationLN && obis == C_Obis_AssociationLN && method == C_Method_ReplyToHls &&
        pvAssoc.HlsPending)
        return OnReplyToHls(params);
    const auto it = pvMethods.find({classId, obis, method});
    if (it == pvMethods.end())
        return ActionResult(iap, C_Res_Undefined);
    if (!Authenticated() || !Admits(it->second.Callers, pvAssoc.Client))
        return ActionResult(iap, C_Res_Denied);
    // The call is recorded before its effects. A profile reset clears its rows. Effects write
    // attributes of the same object, and map indexing creates any that were not registered.
    it->second.Calls.push_back(params);
    const auto profile = pvProfiles.find({classId, obis, C_Attr_Buffer});
    if (classId == C_Class_ProfileGeneric && method == C_Method_Reset && profile != pvProfiles.end())
        profile->second.Rows.clear();
    for (const S_DlmsEffect& effect : it->second.Effects)
        pvObjects[{classId, obis, effect.Attribute}].Value = effect.Value;
    const TByteVector& data = it->second.Return;
    if (data.empty())
        return ActionResult(iap, C_Res_Success);
    TByteVector apdu{C_Tag_ActionResponse, 0x01, iap, C_Res_Success, 0x01, 0x00};
    Append(apdu, data);
    // Return data too large for one APDU is sent in blocks, cut from the return data alone.
    return FitOrBlocks(apdu, data, true);
}

TByteVector T_DlmsTestMeter::ActionResult(uint8_t pIap, uint8_t pResult) const
{
    TByteVector apdu{C_Tag_ActionResponse, 0x01, pIap, pResult};
    // ActionResultOnly leaves out the byte after the result.
    if (!pvDlms.ActionResultOnly)
        apdu.push_back(0x00);
    return apdu;
}

// The client's f(StoC) decides whether the association opens; the meter's own f(CtoS) goes back.
TByteVector T_DlmsTestMeter::OnReplyToHls(const TByteVector& pParams)
{
    const TByteVector refused{C_Tag_ActionResponse, 0x01, 0xC1, C_Res_Denied, 0x00};
    T_Reader reader(pParams);
    uint8_t tag = 0;
    TByteVector reply;
    if (!reader.Byte(tag) || tag != C_Tag_OctetString || !reader.Counted(reply))
        return refused;
    // ReflectChallenge accepts any octet string and sends it back as the meter's proof.
    if (pvDlms.ReflectChallenge) {
        pvAssoc.HlsPending = false;
        TByteVector answer{C_Tag_ActionResponse, 0x01, 0xC1, C_Res_Success, 0x01, 0x00, C_Tag_OctetString};
        TestAxdr_PutLength(answer, reply.size());
        Append(answer, reply);
        return answer;
    }
    const S_Client& rights = pvAssoc.Rights;
    TByteVector expected;
    if (rights.Auth == E_DlmsAuth::HLS_AES) {
        expected = TestDlms_Aes128(rights.Secret, pvAssoc.ServerChallenge);
    } else if (reply.size() == 17) {
        const uint32_t counter = static_cast<uint32_t>(reply[1]) << 24 | static_cast<uint32_t>(reply[2]) << 16 |
                                 static_cast<uint32_t>(reply[3]) << 8 | reply[4];
        expected = TestDlms_GmacAnswer(rights.BlockKey, rights.Secret, pvAssoc.ClientTitle, counter,
                                       pvAssoc.ServerChallenge);
        if (expected == reply)
            pvClientCounters.push_back(counter);
    }
    if (expected.empty() || expected != reply)
        return pvDlms.SilentOnWrongReply ? ActionResult(0xC1, C_Res_Success) : refused;
    pvAssoc.HlsPending = false;
    if (pvDlms.ServerProof == E_ServerProof::None)
        return {C_Tag_ActionResponse, 0x01, 0xC1, C_Res_Success, 0x00};
    TByteVector secret = rights.Secret;
    // Flipping the first secret byte makes a proof that cannot verify; an empty secret is left as
    // it is.
    if (pvDlms.ServerProof == E_ServerProof::Wrong && !secret.empty())
        secret[0] ^= 0xFF;
    // The meter's proof covers the client's challenge: AES under the secret, or GMAC with the
    // meter's own system title and the next server counter.
    const TByteVector proof = rights.Auth == E_DlmsAuth::HLS_AES
                                  ? TestDlms_Aes128(secret, pvAssoc.ClientChallenge)
                                  : TestDlms_GmacAnswer(rights.BlockKey, secret, pvDlms.SystemTitle,
                                                        ++pvServerCounter, pvAssoc.ClientChallenge);
    TByteVector answer{C_Tag_ActionResponse, 0x01, 0xC1, C_Res_Success, 0x01, 0x00, C_Tag_OctetString};
    TestAxdr_PutLength(answer, proof.size());
    Append(answer, proof);
    return answer;
}

// ================= the exchange record =================

std::string T_DlmsTestMeter::VM_DescribeApdu(const TByteVector& pRequest) const
{
    // Turns a request into a short text for the exchange record, read with the same descriptor
    // layout the handlers use.
    T_Reader reader(pRequest, 1);
    uint8_t choice = 0;
    uint8_t iap = 0;
    uint16_t classId = 0;
    T_Obis obis{};
    uint8_t number = 0;
    uint8_t flag = 0;
    uint32_t block = 0;
    std::size_t count = 0;
    const uint8_t tag = pRequest.empty() ? 0 : pRequest[0];
    if (tag == C_Tag_AARQ)
        return "AARQ";
    if (tag == C_Tag_RLRQ)
        return "RLRQ";
    const bool head = reader.Byte(choice) && reader.Byte(iap);
    if (head && tag == C_Tag_GetRequest) {
        if (choice == 1 && ReadDescriptor(reader, classId, obis, number))
            return "GET " + DescriptorText(classId, obis, number);
        if (choice == 2 && reader.UInt(4, block))
            return "GET-NEXT " + std::to_string(block);
        if (choice == 3 && reader.Length(count))
            return "GET-LIST " + std::to_string(count);
    }
    if (head && tag == C_Tag_SetRequest) {
        if (choice == 1 && ReadDescriptor(reader, classId, obis, number))
            return "SET " + DescriptorText(classId, obis, number);
        // The first Byte reads the selector, and the second overwrites it with the last-block
        // flag.
        if (choice == 2 && ReadDescriptor(reader, classId, obis, number) && reader.Byte(flag) && reader.Byte(flag))
            return "SET-FIRST-BLOCK " + DescriptorText(classId, obis, number) + (flag != 0 ? " LAST" : "");
        if (choice == 3 && reader.Byte(flag) && reader.UInt(4, block))
            return "SET-BLOCK " + std::to_string(block) + (flag != 0 ? " LAST" : "");
    }
    if (head && tag == C_Tag_ActionRequest) {
        if (choice == 1 && ReadDescriptor(reader, classId, obis, number))
            return "ACTION " + DescriptorText(classId, obis, number);
        if (choice == 2 && reader.UInt(4, block))
            return "ACTION-NEXT " + std::to_string(block);
    }
    // Anything not recognised here gets the base meter's description.
    return T_HdlcTestMeter::VM_DescribeApdu(pRequest);
}

} // namespace Korvel::Test

/*
 * Checksums, AES-128 operations for DLMS security, and salted password records, using OpenSSL
 * wherever a cipher or hash is needed. The CRC functions share compile-time tables and one
 * reflected byte loop, and differ only in table, start value and final inversion. ZR4_CRYPTO_GMAC
 * holds a system title, a block key, an authentication key and a counter. Its operations build the
 * 12-byte DLMS IV from title and counter, run AES-128 in GCM or ECB mode, and report failures as
 * ZRE_GMAC_Error codes through a wrapper that also turns exceptions into a code. Secret buffers
 * are wiped before they are replaced or released. A stored password is a dollar-separated record
 * of scheme, rounds, hex salt and hex PBKDF2-SHA256 hash, and is checked by deriving again with
 * the stored salt and rounds.
 */
#include "zr_crypto.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <exception>
#include <memory>
#include <string>

#include "zr_limits.h"

namespace Korvel::System {

namespace {

// Builds a table for a right-shifting (reflected) CRC. Entry i is the register left after i has
// been shifted out eight times, with Poly XORed in whenever a 1 falls off the low end. Because
// Poly is a template argument, each table below is built at compile time.
template <typename TReg, TReg Poly>
constexpr std::array<TReg, 256> MakeReflectedTable()
{
    std::array<TReg, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        TReg reg = static_cast<TReg>(i);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1U) ? static_cast<TReg>((reg >> 1) ^ Poly) : static_cast<TReg>(reg >> 1);
        table[i] = reg;
    }
    return table;
}

// MSB-first table of a 16-bit polynomial.
constexpr std::array<uint16_t, 256> MakeNormalTable16(uint16_t pPoly)
{
    std::array<uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        // Index i enters the top byte because an MSB-first CRC feeds each data byte into bits
        // 8..15 and shifts left, XORing pPoly whenever bit 15 leaves.
        uint16_t reg = static_cast<uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000U) ? static_cast<uint16_t>((reg << 1) ^ pPoly) : static_cast<uint16_t>(reg << 1);
        table[i] = reg;
    }
    return table;
}

// This one table serves the ARC, MODBUS and USB variants below, which differ only in start value
// and final inversion.
constexpr auto CRC16_tbl = MakeReflectedTable<uint16_t, 0xA001>();
constexpr auto CRC16_tbl_XMODEM = MakeNormalTable16(0x1021);
constexpr auto CRC16_tbl_HDLC = MakeReflectedTable<uint16_t, 0x8408>();
// Crypto_GetCRC16_WARE reads the HDLC table under this name.
constexpr auto& Fcsu16 = CRC16_tbl_HDLC;

// Handles one byte per step: the low byte of the register XOR the data byte picks the entry, and
// that entry is XORed with the register shifted right by eight. With pSize 0, the start register
// comes back unchanged.
template <typename TReg, std::size_t N>
TReg ReflectedRun(const std::array<TReg, N>& pTable, TReg pReg, const unsigned char* pBuff, uint64_t pSize)
{
    for (uint64_t i = 0; i < pSize; ++i)
        pReg = static_cast<TReg>(pTable[(pReg ^ pBuff[i]) & 0xFFU] ^ (pReg >> 8));
    return pReg;
}

// Negative int sizes count as no bytes, so a negative length never becomes a huge unsigned count
// that would read past the buffer.
uint64_t CountOf(int pSize)
{
    return pSize > 0 ? static_cast<uint64_t>(pSize) : 0;
}

} // namespace

uint16_t Crypto_GetCRC16_ARC(const unsigned char* pBuff, int pSize)
{
    // Starts at 0 with no final inversion, so an empty buffer gives 0x0000.
    return ReflectedRun<uint16_t>(CRC16_tbl, 0x0000, pBuff, CountOf(pSize));
}

uint16_t Crypto_GetCRC16_MODBUS(const unsigned char* pBuff, int pSize)
{
    // Uses the same table as ARC but starts at 0xFFFF, so an empty buffer gives 0xFFFF.
    return ReflectedRun<uint16_t>(CRC16_tbl, 0xFFFF, pBuff, CountOf(pSize));
}

uint16_t Crypto_GetCRC16_USB(const unsigned char* pBuff, int pSize)
{
    // Returns the MODBUS register inverted at the end, so an empty buffer gives 0x0000.
    return static_cast<uint16_t>(~ReflectedRun<uint16_t>(CRC16_tbl, 0xFFFF, pBuff, CountOf(pSize)));
}

uint16_t Crypto_GetCRC16_HDLC(const unsigned char* pBuff, int pSize)
{
    return static_cast<uint16_t>(~ReflectedRun<uint16_t>(CRC16_tbl_HDLC, 0xFFFF, pBuff, CountOf(pSize)));
}

// Works bit by bit with the same polynomial, start value and final inversion as
// Crypto_GetCRC16_HDLC, so both return the same value for the same bytes.
uint16_t Crypto_GetCRC16_RFC1662(const unsigned char* data_p, unsigned length)
{
    uint16_t reg = 0xFFFF;
    for (unsigned i = 0; i < length; ++i) {
        reg ^= data_p[i];
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 1U) ? static_cast<uint16_t>((reg >> 1) ^ 0x8408) : static_cast<uint16_t>(reg >> 1);
    }
    return static_cast<uint16_t>(~reg);
}

uint16_t Crypto_GetCRC16_HDLC_V2(const unsigned char* data_p, unsigned length)
{
    uint16_t reg = 0xFFFF;
    for (unsigned i = 0; i < length; ++i) {
        // MSB-first: each byte is XORed into the high byte and the register shifts left. It starts
        // at 0xFFFF and the result is inverted.
        reg ^= static_cast<uint16_t>(data_p[i] << 8);
        for (int bit = 0; bit < 8; ++bit)
            reg = (reg & 0x8000U) ? static_cast<uint16_t>((reg << 1) ^ 0x1021) : static_cast<uint16_t>(reg << 1);
    }
    return static_cast<uint16_t>(~reg);
}

uint32_t Crypto_GetCRC32_IEEE(const unsigned char* data_p, uint64_t length)
{
    const auto table = MakeReflectedTable<uint32_t, 0xEDB88320U>();
    // Starts at all ones and inverts at the end, so an empty buffer gives 0.
    return ~ReflectedRun<uint32_t>(table, 0xFFFFFFFFU, data_p, length);
}

// Takes the caller's start value and does no final inversion. A long run can therefore be computed
// in parts, passing one part's result as the start of the next.
uint16_t Crypto_GetCRC16_WARE(const unsigned char* cp, unsigned len, uint16_t CRC_INIT_VALUE)
{
    return ReflectedRun<uint16_t>(Fcsu16, CRC_INIT_VALUE, cp, len);
}

uint16_t Crypto_GetCRC16_XMODEM(const unsigned char* pBuff, unsigned pSize)
{
    uint16_t reg = 0;
    for (unsigned i = 0; i < pSize; ++i)
        reg = static_cast<uint16_t>(CRC16_tbl_XMODEM[((reg >> 8) ^ pBuff[i]) & 0xFFU] ^ (reg << 8));
    return reg;
}

namespace {

constexpr size_t C_AesBlockSize = 16;
constexpr size_t C_AesKeySize = 16;
// The DLMS IV is eight system-title bytes followed by a four-byte counter.
constexpr size_t C_DlmsIvSize = 12;
constexpr size_t C_DlmsIvTitleSize = 8;
constexpr size_t C_GcmTagSize = 16;
// An HLS answer carries only the first 12 bytes of the 16-byte GCM tag.
constexpr size_t C_HlsAnswerTagSize = 12;
// The most OpenSSL's GCM accepts; SP 800-38D forbids an empty IV.
constexpr size_t C_GcmMaxIvSize = 128;
// EVP takes int lengths; longer inputs go through in chunks of whole blocks.
constexpr size_t C_EvpChunkSize = size_t{1} << 30;

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

TCipherCtx NewCipherCtx()
{
    // The pointer is null when OpenSSL cannot allocate a context; every user checks it before use.
    return TCipherCtx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
}

void Wipe(ZR4_GMAC_BytesArray& pBytes)
{
    // The cleanse is skipped for an empty vector, whose data() need not point to anything.
    if (!pBytes.empty())
        OPENSSL_cleanse(pBytes.data(), pBytes.size());
    pBytes.clear();
}

void ReplaceSecret(ZR4_GMAC_BytesArray& pTarget, const ZR4_GMAC_BytesArray& pSource)
{
    // Without this guard, Wipe would empty the source before the copy and leave an empty key
    // behind.
    if (&pTarget == &pSource)
        return;
    Wipe(pTarget);
    pTarget = pSource;
}

// Secret bytes that wipe themselves whichever way the scope is left.
struct TSecretBytes {
    ZR4_GMAC_BytesArray Bytes;

    TSecretBytes() = default;
    // Copying is deleted so that no copy of the secret escapes the wipe in the destructor.
    TSecretBytes(const TSecretBytes&) = delete;
    TSecretBytes& operator=(const TSecretBytes&) = delete;
    ~TSecretBytes() { Wipe(Bytes); }
};

// A block cipher key longer than AES-128's would silently become another key.
bool IsBlockKeyTooLong(const ZR4_GMAC_BytesArray& pKey)
{
    // TAesKey cuts keys to 16 bytes, so a longer block key is refused here rather than used in cut
    // form.
    return pKey.size() > C_AesKeySize;
}

// A key cut or zero-completed to 16 bytes; the copy is wiped when done.
class TAesKey {
public:
    explicit TAesKey(const ZR4_GMAC_BytesArray& pKey)
    {
        // A 10-byte key becomes those 10 bytes followed by six zeros; bytes past the 16th are
        // dropped.
        std::copy_n(pKey.begin(), std::min(pKey.size(), pvBytes.size()), pvBytes.begin());
    }
    TAesKey(const TAesKey&) = delete;
    TAesKey& operator=(const TAesKey&) = delete;
    ~TAesKey() { OPENSSL_cleanse(pvBytes.data(), pvBytes.size()); }

    const unsigned char* Data() const { return pvBytes.data(); }

private:
    std::array<unsigned char, C_AesKeySize> pvBytes{};
};

// pOut may be null for GCM additional data.
bool CipherUpdate(EVP_CIPHER_CTX* pCtx, unsigned char* pOut, const unsigned char* pIn, size_t pSize)
{
    // The chunk size, 2^30, is a multiple of 16 and fits in an int, so every EVP call gets whole
    // blocks and a length it can represent.
    while (pSize > 0) {
        const size_t part = std::min(pSize, C_EvpChunkSize);
        int written = 0;
        if (EVP_CipherUpdate(pCtx, pOut, &written, pIn, static_cast<int>(part)) != 1)
            return false;
        // With a null output, OpenSSL's GCM takes the input as additional data, and nothing is
        // written.
        if (pOut != nullptr)
            pOut += written;
        pIn += part;
        pSize -= part;
    }
    return true;
}

// pIn holds whole blocks.
ZRE_GMAC_Error RunAes128Ecb(bool pEncrypt, const ZR4_GMAC_BytesArray& pIn, const ZR4_GMAC_BytesArray& pKey,
                            ZR4_GMAC_BytesArray& pOut)
{
    const TAesKey key(pKey);
    const TCipherCtx ctx = NewCipherCtx();
    // Padding is switched off so the output is exactly as long as the input. Callers pass whole
    // blocks; Encrypt_AES128 pads first and Decrypt_AES128 checks the length.
    if (!ctx || EVP_CipherInit_ex(ctx.get(), EVP_aes_128_ecb(), nullptr, key.Data(), nullptr, pEncrypt ? 1 : 0) != 1
        || EVP_CIPHER_CTX_set_padding(ctx.get(), 0) != 1)
        return ZRC_GMAC_ERRC_Internal;
    ZR4_GMAC_BytesArray out(pIn.size());
    if (!CipherUpdate(ctx.get(), out.data(), pIn.data(), pIn.size()))
        return ZRC_GMAC_ERRC_Internal;
    // pOut changes only on success; on a failure it keeps whatever the caller had.
    pOut = std::move(out);
    return ZRC_GMAC_ERRC_NoError;
}

// AES-128-GCM over pAad and pPlain; the caller has checked the IV length.
ZRE_GMAC_Error RunAes128Gcm(const ZR4_GMAC_BytesArray& pKey, const ZR4_GMAC_BytesArray& pIV,
                            const ZR4_GMAC_BytesArray& pAad, const ZR4_GMAC_BytesArray& pPlain,
                            ZR4_GMAC_BytesArray& pCipher, ZR4_GMAC_BytesArray& pTag)
{
    const TAesKey key(pKey);
    const TCipherCtx ctx = NewCipherCtx();
    // The GCM IV length must be set after the cipher is chosen and before the IV is given, which
    // is why key and IV come in a second init call.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(pIV.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, key.Data(), pIV.data()) != 1)
        return ZRC_GMAC_ERRC_Internal;
    ZR4_GMAC_BytesArray cipher(pPlain.size());
    ZR4_GMAC_BytesArray tag(C_GcmTagSize);
    // GCM's final step writes no bytes, but it needs a buffer, and the tag can be read only after
    // it.
    std::array<unsigned char, C_AesBlockSize> tail{};
    int tailSize = 0;
    if (!CipherUpdate(ctx.get(), nullptr, pAad.data(), pAad.size())
        || !CipherUpdate(ctx.get(), cipher.data(), pPlain.data(), pPlain.size())
        || EVP_EncryptFinal_ex(ctx.get(), tail.data(), &tailSize) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(tag.size()), tag.data()) != 1)
        return ZRC_GMAC_ERRC_Internal;
    // Both outputs are assigned only when every step succeeded.
    pCipher = std::move(cipher);
    pTag = std::move(tag);
    return ZRC_GMAC_ERRC_NoError;
}

// The operations report failures as codes; only allocation can throw inside them.
template <typename TOperation>
ZRE_GMAC_Error Guarded(TOperation&& pOperation) noexcept
{
    try {
        // Only failed allocations, such as a vector resize, end up here. They become an
        // internal-error code instead of leaving a noexcept function, which would terminate the
        // program.
        return pOperation();
    } catch (const std::exception&) {
        return ZRC_GMAC_ERRC_Internal;
    }
}

} // namespace

ZR4_CRYPTO_GMAC::~ZR4_CRYPTO_GMAC()
{
    // The two keys and the last HLS input, which holds the authentication key, are cleansed; the
    // other fields are simply released.
    Wipe(pvDLMS_KeyBlockCipher);
    Wipe(pvDLMS_KeyAuth);
    Wipe(LastT1);
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Init(const ZR4_GMAC_BytesArray& pSystemTitle, const ZR4_GMAC_BytesArray& pKey_Auth,
                                     const ZR4_GMAC_BytesArray& pKey_Block, uint32_t pCounter)
{
    return Guarded([&] {
        // The length is checked before any field changes, so a refused call leaves title, keys and
        // counter as they were. The authentication key has no length limit.
        if (IsBlockKeyTooLong(pKey_Block))
            return ZRC_GMAC_ERRC_ParamBig;
        pvDLMS_SystemTitle = pSystemTitle;
        ReplaceSecret(pvDLMS_KeyBlockCipher, pKey_Block);
        ReplaceSecret(pvDLMS_KeyAuth, pKey_Auth);
        pvCounter = pCounter;
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::SetSystemTitle(const ZR4_GMAC_BytesArray& pSystemTitle)
{
    return Guarded([&] {
        pvDLMS_SystemTitle = pSystemTitle;
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::SetKey_Block(const ZR4_GMAC_BytesArray& pKey)
{
    return Guarded([&] {
        if (IsBlockKeyTooLong(pKey))
            return ZRC_GMAC_ERRC_ParamBig;
        ReplaceSecret(pvDLMS_KeyBlockCipher, pKey);
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::SetKey_Auth(const ZR4_GMAC_BytesArray& pKey)
{
    return Guarded([&] {
        ReplaceSecret(pvDLMS_KeyAuth, pKey);
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::GetDLMS_IV(unsigned pCounter, const ZR4_GMAC_BytesArray& pTitle,
                                           ZR4_GMAC_BytesArray& pResult)
{
    return Guarded([&] {
        ZR4_GMAC_BytesArray iv(C_DlmsIvSize);
        for (size_t i = 0; i < C_DlmsIvTitleSize; ++i)
            iv[i] = i < pTitle.size() ? pTitle[i] : static_cast<uint8_t>(i);
        const uint32_t counter = pCounter;
        // The counter is written big-endian into bytes 8..11: counter 0x01020304 gives 01 02 03
        // 04.
        for (size_t i = 0; i < 4; ++i)
            iv[C_DlmsIvTitleSize + i] = static_cast<uint8_t>(counter >> (24 - 8 * i));
        pResult = std::move(iv);
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::GetDLMS_IV(ZR4_GMAC_BytesArray& pResult) const
{
    // Uses the counter and system title stored in the object, not passed-in values.
    return GetDLMS_IV(pvCounter, pvDLMS_SystemTitle, pResult);
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Encrypt_AES128(const ZR4_GMAC_BytesArray& pSourcePlainText,
                                               const ZR4_GMAC_BytesArray& pKey,
                                               ZR4_GMAC_BytesArray& pResultCipheredText)
{
    return Guarded([&] {
        // The output is cleared first, so every failure leaves it empty.
        pResultCipheredText.clear();
        if (pSourcePlainText.empty())
            return ZRC_GMAC_ERRC_NoData;
        if (pKey.empty())
            return ZRC_GMAC_ERRC_NoKey;
        ZR4_GMAC_BytesArray padded(pSourcePlainText);
        // Rounds the length up to a whole number of blocks: 17 bytes become 32 and 16 stay 16.
        // Decryption returns these zeros, not the original length.
        padded.resize((padded.size() + C_AesBlockSize - 1) / C_AesBlockSize * C_AesBlockSize, 0);
        return RunAes128Ecb(true, padded, pKey, pResultCipheredText);
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Decrypt_AES128(const ZR4_GMAC_BytesArray& pCiphered,
                                               const ZR4_GMAC_BytesArray& pSecret, ZR4_GMAC_BytesArray& pResult)
{
    return Guarded([&] {
        pResult.clear();
        if (pCiphered.empty())
            return ZRC_GMAC_ERRC_NoData;
        if (pCiphered.size() % C_AesBlockSize != 0)
            return ZRC_GMAC_ERRC_ParamBad;
        if (pSecret.empty())
            return ZRC_GMAC_ERRC_NoKey;
        // A key longer than 16 bytes is cut by TAesKey, since this path has no length check.
        return RunAes128Ecb(false, pCiphered, pSecret, pResult);
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::GetHash_GMAC(const ZR4_GMAC_BytesArray& pSourceText, const ZR4_GMAC_BytesArray& pIV,
                                             const ZR4_GMAC_BytesArray& pBlockKey, ZR4_GMAC_BytesArray& pResult)
{
    return Guarded([&] {
        if (pBlockKey.empty())
            return ZRC_GMAC_ERRC_NoKey;
        if (IsBlockKeyTooLong(pBlockKey))
            return ZRC_GMAC_ERRC_ParamBig;
        // The IV must be 1 to 128 bytes; an IV of any other length is refused before OpenSSL sees
        // it.
        if (pIV.empty() || pIV.size() > C_GcmMaxIvSize)
            return ZRC_GMAC_ERRC_ParamBad;
        ZR4_GMAC_BytesArray noCipher;
        // This is GMAC: all of pSourceText goes in as additional data and nothing is ciphered, so
        // the 16-byte GCM tag is the result.
        return RunAes128Gcm(pBlockKey, pIV, pSourceText, {}, noCipher, pResult);
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::GetAuthDLMS_GMAC(const ZR4_GMAC_BytesArray& pSourceText,
                                                 const ZR4_GMAC_BytesArray& pSystemTitle, unsigned char pSC,
                                                 const ZR4_GMAC_BytesArray& pAuthKey,
                                                 const ZR4_GMAC_BytesArray& pBlockKey, uint32_t pCounter,
                                                 ZR4_GMAC_BytesArray& pResult)
{
    return Guarded([&] {
        if (pSourceText.empty())
            return ZRC_GMAC_ERRC_NoData;
        // An empty key must not turn into the all-zero key.
        if (pAuthKey.empty() || pBlockKey.empty())
            return ZRC_GMAC_ERRC_NoKey;
        if (IsBlockKeyTooLong(pBlockKey))
            return ZRC_GMAC_ERRC_ParamBig;
        // Holds SC, the authentication key and the text, in that order. Because it holds the key,
        // it wipes itself on every way out.
        TSecretBytes authData;
        authData.Bytes.resize(1 + pAuthKey.size() + pSourceText.size());
        authData.Bytes[0] = pSC;
        const auto afterKey = std::copy(pAuthKey.begin(), pAuthKey.end(), authData.Bytes.begin() + 1);
        std::copy(pSourceText.begin(), pSourceText.end(), afterKey);
        ZR4_GMAC_BytesArray iv;
        ZR4_GMAC_BytesArray tag;
        ZRE_GMAC_Error result = GetDLMS_IV(pCounter, pSystemTitle, iv);
        if (result == ZRC_GMAC_ERRC_NoError)
            result = GetHash_GMAC(authData.Bytes, iv, pBlockKey, tag);
        if (result != ZRC_GMAC_ERRC_NoError)
            return result;
        // The answer is SC, the counter as four big-endian bytes, then 12 tag bytes, 17 bytes in
        // all. For counter 5, 00 00 00 05 follows SC.
        ZR4_GMAC_BytesArray answer{pSC, static_cast<uint8_t>(pCounter >> 24), static_cast<uint8_t>(pCounter >> 16),
                                   static_cast<uint8_t>(pCounter >> 8), static_cast<uint8_t>(pCounter)};
        answer.insert(answer.end(), tag.begin(), tag.begin() + C_HlsAnswerTagSize);
        // The Last* fields are updated only after a success, so they always describe the last
        // complete computation. LastT1 holds the key, so the old copy is wiped before it is
        // replaced.
        LastST = pSystemTitle;
        ReplaceSecret(LastT1, authData.Bytes);
        LastIV = std::move(iv);
        LastT = std::move(tag);
        pResult = std::move(answer);
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Encrypt_GMAC(const ZR4_GMAC_BytesArray& pSourceText,
                                             ZR4_GMAC_BytesArray& pCipheredText, ZR4_GMAC_BytesArray& pIV,
                                             const ZR4_GMAC_BytesArray& pBlockKey, uint32_t pCounter) const
{
    return Guarded([&] {
        if (pBlockKey.empty())
            return ZRC_GMAC_ERRC_NoKey;
        if (IsBlockKeyTooLong(pBlockKey))
            return ZRC_GMAC_ERRC_ParamBig;
        ZR4_GMAC_BytesArray iv;
        // The IV uses the object's system title, while the key and counter come from the
        // arguments.
        ZRE_GMAC_Error result = GetDLMS_IV(pCounter, pvDLMS_SystemTitle, iv);
        if (result != ZRC_GMAC_ERRC_NoError)
            return result;
        ZR4_GMAC_BytesArray block(C_AesBlockSize, 0);
        // Only one block is ciphered: longer input is cut to 16 bytes and shorter input is
        // completed with zeros.
        std::copy_n(pSourceText.begin(), std::min(pSourceText.size(), block.size()), block.begin());
        ZR4_GMAC_BytesArray cipher;
        ZR4_GMAC_BytesArray unusedTag;
        // A 12-byte IV makes J0 = IV | 00000001, so GCM ciphers the block from inc32(J0).
        result = RunAes128Gcm(pBlockKey, iv, {}, block, cipher, unusedTag);
        if (result != ZRC_GMAC_ERRC_NoError)
            return result;
        pIV = std::move(iv);
        pCipheredText = std::move(cipher);
        return ZRC_GMAC_ERRC_NoError;
    });
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Encrypt_DLMSPDU(unsigned char, const ZR4_GMAC_BytesArray&, ZR4_GMAC_BytesArray&) const
{
    return ZRC_GMAC_ERRC_NotSupported;
}

ZRE_GMAC_Error ZR4_CRYPTO_GMAC::Decode(char*, unsigned, char*) const
{
    return ZRC_GMAC_ERRC_NotSupported;
}

UnicodeString ZR4_CRYPTO_GMAC::GetFrStr_Error(ZRE_GMAC_Error pCode)
{
    switch (pCode) {
    case ZRC_GMAC_ERRC_NoError:
        return L"Нет информации об ошибке";
    case ZRC_GMAC_ERRC_ParamBig:
        return L"Слишком длинный параметр";
    case ZRC_GMAC_ERRC_ParamBad:
        return L"Некорректное значение параметра";
    case ZRC_GMAC_ERRC_NoData:
        return L"Отсутствуют данные для обрработки";
    case ZRC_GMAC_ERRC_NotSupported:
        return L"Шифрование APDU не поддерживается";
    case ZRC_GMAC_ERRC_NoKey:
        return L"Не задан ключ шифрования";
    case ZRC_GMAC_ERRC_Internal:
        return L"Внутренняя ошибка шифрования";
    }
    // Codes outside the switch are shown by their number.
    return L"Код ошибки # " + std::to_wstring(static_cast<int32_t>(pCode));
}

// ---------------- stored passwords ----------------

namespace {

// The first field of every stored record; Crypto_CheckPassword refuses any other scheme.
const char* const C_PwdScheme = "pbkdf2-sha256";

std::string PwdHex(const std::vector<uint8_t>& pBytes)
{
    // Each byte becomes two lower-case digits, high nibble first: 0x3C gives "3c".
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : pBytes) {
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Lower-case hex of exactly pCount bytes only.
bool PwdUnhex(const std::string& pText, std::size_t pCount, std::vector<uint8_t>& pBytes)
{
    // The text must be exactly twice the byte count. Upper-case digits are refused because PwdHex
    // never writes them.
    if (pText.size() != pCount * 2)
        return false;
    const auto digit = [](char pChar) {
        if (pChar >= '0' && pChar <= '9')
            return pChar - '0';
        if (pChar >= 'a' && pChar <= 'f')
            return pChar - 'a' + 10;
        return -1;
    };
    pBytes.assign(pCount, 0);
    for (std::size_t i = 0; i < pCount; ++i) {
        const int high = digit(pText[2 * i]);
        const int low = digit(pText[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        pBytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return true;
}

// A decimal count of 1 to the maximum rounds, without sign or leading zero.
bool PwdRounds(const std::string& pText, uint32_t& pRounds)
{
    // At most eight digits keeps the value below 10^8, so the uint64_t cannot overflow. A leading
    // '0' refuses "0" and zero-padded forms, so the count is at least 1.
    if (pText.empty() || pText.size() > 8 || pText[0] == '0')
        return false;
    uint64_t value = 0;
    for (const char c : pText) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > C_Password_MaxHashRounds)
        return false;
    pRounds = static_cast<uint32_t>(value);
    return true;
}

bool PwdDerive(const std::string& pPassword, const std::vector<uint8_t>& pSalt, uint32_t pRounds,
               std::vector<uint8_t>& pHash)
{
    // The output always has C_Password_HashBytes bytes, so the comparison in Crypto_CheckPassword
    // reads within both buffers.
    pHash.assign(C_Password_HashBytes, 0);
    return PKCS5_PBKDF2_HMAC(pPassword.data(), static_cast<int>(pPassword.size()), pSalt.data(),
                             static_cast<int>(pSalt.size()), static_cast<int>(pRounds), EVP_sha256(),
                             static_cast<int>(pHash.size()), pHash.data()) == 1;
}

} // namespace

bool Crypto_HashPassword(TError& pErr, const std::string& pPassword, std::string& pResult)
{
    std::vector<uint8_t> salt(C_Password_SaltBytes);
    std::vector<uint8_t> hash;
    // A failure of either the random source or the derivation leaves pResult untouched.
    if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1 ||
        !PwdDerive(pPassword, salt, C_Password_HashRounds, hash)) {
        pErr.Set_Crypto(L"Не удалось вычислить хэш пароля", L"");
        return false;
    }
    // For example, "pbkdf2-sha256$<rounds>$<salt hex>$<hash hex>", with the rounds in decimal.
    pResult = std::string(C_PwdScheme) + "$" + std::to_string(C_Password_HashRounds) + "$" + PwdHex(salt) + "$" +
              PwdHex(hash);
    // The raw derived bytes are wiped; only their hex form is kept in pResult.
    OPENSSL_cleanse(hash.data(), hash.size());
    return true;
}

bool Crypto_CheckPassword(const std::string& pStored, const std::string& pPassword)
{
    std::vector<std::string> parts;
    // Splits on every '$' and keeps empty parts: "a$$b" gives three parts, and a trailing '$' adds
    // an empty one. A record with an extra separator therefore fails the count of four.
    for (std::size_t start = 0;;) {
        const std::size_t end = pStored.find('$', start);
        parts.push_back(pStored.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    uint32_t rounds = 0;
    std::vector<uint8_t> salt;
    std::vector<uint8_t> expected;
    // The rounds come from the record, so any record from 1 to the maximum verifies, not only
    // those made with C_Password_HashRounds. A malformed record returns false, the same as a wrong
    // password.
    if (parts.size() != 4 || parts[0] != C_PwdScheme || !PwdRounds(parts[1], rounds) ||
        !PwdUnhex(parts[2], C_Password_SaltBytes, salt) || !PwdUnhex(parts[3], C_Password_HashBytes, expected))
        return false;
    std::vector<uint8_t> hash;
    const bool same = PwdDerive(pPassword, salt, rounds, hash) &&
                      CRYPTO_memcmp(hash.data(), expected.data(), C_Password_HashBytes) == 0;
    OPENSSL_cleanse(hash.data(), hash.size());
    return same;
}

} // namespace Korvel::System

#pragma once

// Checksums of the protocols we speak, each a published CRC, and the AES-128/GMAC answers of
// DLMS high-level authentication.

#include <cstdint>
#include <string>
#include <vector>

#include "zr_error.h"
#include "zr_strings.h"

namespace Korvel::System {

uint16_t Crypto_GetCRC16_ARC(const unsigned char* pBuff, int pSize);
uint16_t Crypto_GetCRC16_MODBUS(const unsigned char* pBuff, int pSize);
uint16_t Crypto_GetCRC16_USB(const unsigned char* pBuff, int pSize);
// CRC-16/X-25: the HDLC frame check sequence.
uint16_t Crypto_GetCRC16_HDLC(const unsigned char* pBuff, int pSize);
// The same CRC-16/X-25, with the table-free byte step of RFC 1662.
uint16_t Crypto_GetCRC16_RFC1662(const unsigned char* data_p, unsigned length);
// CRC-16/GENIBUS; despite the name not the HDLC check sequence.
uint16_t Crypto_GetCRC16_HDLC_V2(const unsigned char* data_p, unsigned length);
uint32_t Crypto_GetCRC32_IEEE(const unsigned char* data_p, uint64_t length);
// Reflected 0x1021 with the caller's initial value and no final XOR (0: CRC-16/KERMIT).
uint16_t Crypto_GetCRC16_WARE(const unsigned char* cp, unsigned len, uint16_t CRC_INIT_VALUE);
// CRC-16/XMODEM: 0x1021 not reflected, initial value 0, no final XOR (the YMODEM packet check).
uint16_t Crypto_GetCRC16_XMODEM(const unsigned char* pBuff, unsigned pSize);

// A password is kept as "pbkdf2-sha256$<iterations>$<salt, hex>$<hash, hex>": a salted PBKDF2-HMAC-SHA-256
// of it (RFC 8018), never the password itself. The salt comes from the system's cryptographic source.
bool Crypto_HashPassword(TError& pErr, const std::string& pPassword, std::string& pResult);
// True only when pStored is in that form and pPassword gives its hash; the hashes are compared in constant
// time. A stored value in any other form (a password kept in clear among them) never matches.
bool Crypto_CheckPassword(const std::string& pStored, const std::string& pPassword);

using ZR4_GMAC_BytesArray = std::vector<uint8_t>;

enum ZRE_GMAC_Error : int32_t {
    ZRC_GMAC_ERRC_NoError = 0,
    ZRC_GMAC_ERRC_ParamBig = 1,
    ZRC_GMAC_ERRC_ParamBad = 2,
    ZRC_GMAC_ERRC_NoData = 3,
    ZRC_GMAC_ERRC_NotSupported = 4,
    ZRC_GMAC_ERRC_NoKey = 5,
    ZRC_GMAC_ERRC_Internal = 6,
};

// Answers to a meter's HLS challenge: AES-128 (FIPS-197) or GMAC (security suite 0, SP 800-38D).
// A block cipher key longer than 16 bytes is refused (ParamBig); a shorter one is completed with zeros,
// as meters do. The AES-128 password is taken as its first 16 bytes, zero-completed; the GMAC
// authentication key enters the authenticated data whole. An empty key is refused.
// Key material is wiped when replaced and when the object goes.
class ZR4_CRYPTO_GMAC {
public:
    enum DLMS_SECURITY_SUITE { DLMS_SECURITY_SUITE_V0 = 0, DLMS_SECURITY_SUITE_V1 = 1, DLMS_SECURITY_SUITE_V2 = 2 };
    // The bits of the DLMS security control byte.
    enum DLMS_SECURITY {
        DLMS_SECURITY_NONE = 0,
        DLMS_SECURITY_AUTHENTICATION = 16,
        DLMS_SECURITY_ENCRYPTION = 32,
        DLMS_SECURITY_AUTHENTICATION_ENCRYPTION = 48,
    };
    enum DLMS_COUNT_TYPE { DLMS_COUNT_TYPE_TAG = 1, DLMS_COUNT_TYPE_DATA = 2, DLMS_COUNT_TYPE_PACKET = 3 };

    ZR4_CRYPTO_GMAC() = default;
    ~ZR4_CRYPTO_GMAC();
    ZR4_CRYPTO_GMAC(const ZR4_CRYPTO_GMAC&) = delete;
    ZR4_CRYPTO_GMAC& operator=(const ZR4_CRYPTO_GMAC&) = delete;

    ZRE_GMAC_Error Init(const ZR4_GMAC_BytesArray& pSystemTitle, const ZR4_GMAC_BytesArray& pKey_Auth,
                        const ZR4_GMAC_BytesArray& pKey_Block, uint32_t pCounter);
    ZRE_GMAC_Error SetSystemTitle(const ZR4_GMAC_BytesArray& pSystemTitle);
    ZRE_GMAC_Error SetKey_Block(const ZR4_GMAC_BytesArray& pKey);
    ZRE_GMAC_Error SetKey_Auth(const ZR4_GMAC_BytesArray& pKey);

    // Title's first eight bytes (missing position i holds i), then the counter big-endian.
    static ZRE_GMAC_Error GetDLMS_IV(unsigned pCounter, const ZR4_GMAC_BytesArray& pTitle,
                                     ZR4_GMAC_BytesArray& pResult);
    ZRE_GMAC_Error GetDLMS_IV(ZR4_GMAC_BytesArray& pResult) const;

    // Every 16-byte block of the zero-padded source under the same key (plain ECB).
    static ZRE_GMAC_Error Encrypt_AES128(const ZR4_GMAC_BytesArray& pSourcePlainText, const ZR4_GMAC_BytesArray& pKey,
                                         ZR4_GMAC_BytesArray& pResultCipheredText);
    static ZRE_GMAC_Error Decrypt_AES128(const ZR4_GMAC_BytesArray& pCiphered, const ZR4_GMAC_BytesArray& pSecret,
                                         ZR4_GMAC_BytesArray& pResult);
    // 16-byte GCM tag of pSourceText taken as additional data only.
    static ZRE_GMAC_Error GetHash_GMAC(const ZR4_GMAC_BytesArray& pSourceText, const ZR4_GMAC_BytesArray& pIV,
                                       const ZR4_GMAC_BytesArray& pBlockKey, ZR4_GMAC_BytesArray& pResult);
    // SC, counter (4 bytes big-endian) and the first 12 tag bytes over SC | auth key | challenge.
    ZRE_GMAC_Error GetAuthDLMS_GMAC(const ZR4_GMAC_BytesArray& pSourceText, const ZR4_GMAC_BytesArray& pSystemTitle,
                                    unsigned char pSC, const ZR4_GMAC_BytesArray& pAuthKey,
                                    const ZR4_GMAC_BytesArray& pBlockKey, uint32_t pCounter,
                                    ZR4_GMAC_BytesArray& pResult);
    // GCTR of the first 16 source bytes (zero-padded) from inc32(J0); no tag.
    ZRE_GMAC_Error Encrypt_GMAC(const ZR4_GMAC_BytesArray& pSourceText, ZR4_GMAC_BytesArray& pCipheredText,
                                ZR4_GMAC_BytesArray& pIV, const ZR4_GMAC_BytesArray& pBlockKey,
                                uint32_t pCounter) const;

    // APDU ciphering is not implemented: both refuse with NotSupported and leave their outputs alone.
    ZRE_GMAC_Error Encrypt_DLMSPDU(unsigned char tag, const ZR4_GMAC_BytesArray& pSourceBuffer,
                                   ZR4_GMAC_BytesArray& pTargetBuffer) const;
    ZRE_GMAC_Error Decode(char* pSource, unsigned pSize, char* pTarget) const;

    static UnicodeString GetFrStr_Error(ZRE_GMAC_Error pCode);

    // The authenticated data of the last GMAC answer; it holds the authentication key, never log it.
    const ZR4_GMAC_BytesArray& GetLastT1() const { return LastT1; }

    // For the caller's inspection only.
    ZR4_GMAC_BytesArray LastIV;
    ZR4_GMAC_BytesArray LastT;
    ZR4_GMAC_BytesArray LastST;

private:
    ZR4_GMAC_BytesArray LastT1;
    ZR4_GMAC_BytesArray pvDLMS_SystemTitle;
    ZR4_GMAC_BytesArray pvDLMS_KeyBlockCipher;
    ZR4_GMAC_BytesArray pvDLMS_KeyAuth;
    uint32_t pvCounter = 0;
};

} // namespace Korvel::System

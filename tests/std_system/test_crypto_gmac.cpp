/*
 * Checks the AES-128 and GMAC helpers of ZR4_CRYPTO_GMAC against published vectors and against its
 * own padding, cutting and refusal rules. Test data is written as hex strings and turned into byte
 * arrays by GmacBytes, so each row reads like the vector it copies. The static helpers (block
 * cipher, GMAC tag, IV build) are checked first. The instance calls GetAuthDLMS_GMAC and
 * Encrypt_GMAC are then checked by rebuilding their parts with those same static helpers. Refusals
 * are checked for their error code and for their effect on the output: AES calls clear it, while
 * GMAC calls leave it and the recorded Last values as they were.
 */
#include <gtest/gtest.h>

#include <string>

#include "zr_crypto.h"

using namespace Korvel::System;

namespace {

// Reads two hex digits at a time. Because the loop needs i + 1 < size, a trailing odd digit is
// dropped. An empty string gives an empty array, which is how the rows express missing data or
// keys.
ZR4_GMAC_BytesArray GmacBytes(const std::string& pHex)
{
    ZR4_GMAC_BytesArray bytes;
    for (size_t i = 0; i + 1 < pHex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoul(pHex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// pFirst is taken by value, so the caller's array is not touched; the result is pFirst followed by
// every byte of pSecond.
ZR4_GMAC_BytesArray Concat(ZR4_GMAC_BytesArray pFirst, const ZR4_GMAC_BytesArray& pSecond)
{
    pFirst.insert(pFirst.end(), pSecond.begin(), pSecond.end());
    return pFirst;
}

// One 16-byte key, plaintext and ciphertext triple, reused by the AES rows, the refusal rows and
// as the block key in the authentication tests.
const std::string kFipsKey = "000102030405060708090a0b0c0d0e0f";
const std::string kFipsPlain = "00112233445566778899aabbccddeeff";
const std::string kFipsCipher = "69c4e0d86a7b0430d8cdb78070b4c55a";

struct AesCase {
    const char* name;
    std::string key;
    std::string plain;
    std::string cipher;
};

// Each row encrypts plain under key and expects cipher. An 8-byte plaintext is zero-padded to one
// block. A 20-byte key is cut to its first 16 bytes, so the published output comes back. A 10-byte
// key is zero-completed to 16. 17 plaintext bytes become two blocks, the second holding 01
// followed by zeros.
const AesCase kAesCases[] = {
    {"Fips197C1", kFipsKey, kFipsPlain, kFipsCipher},
    {"ShortChallengeZeroPadded", kFipsKey, "0011223344556677", "b61b9091935d3ee92634dcd834779663"},
    {"LongKeyCut", kFipsKey + "10111213", kFipsPlain, kFipsCipher},
    {"ShortKeyZeroCompleted", "00010203040506070809", kFipsPlain, "b11d90046dc20999ed182ef70fc2771f"},
    // Every block under the same key.
    {"TwoBlocksEcb", kFipsKey, kFipsPlain + kFipsPlain, kFipsCipher + kFipsCipher},
    {"SeventeenBytes", kFipsKey, kFipsPlain + "01",
     kFipsCipher + "e37cd363dd7c87a09aff0e3e60e09c82"},
};

} // namespace

// Decryption returns whole blocks, so the expected plaintext is the original zero-padded to the
// ciphertext length: for SeventeenBytes, 17 input bytes come back as 32.
TEST(AesCipher, PublishedAndPaddedCasesRoundTrip)
{
    for (const auto& c : kAesCases) {
        SCOPED_TRACE(c.name);
        ZR4_GMAC_BytesArray cipher;
        ASSERT_EQ(ZR4_CRYPTO_GMAC::Encrypt_AES128(GmacBytes(c.plain), GmacBytes(c.key), cipher), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(cipher, GmacBytes(c.cipher));

        ZR4_GMAC_BytesArray plain;
        ASSERT_EQ(ZR4_CRYPTO_GMAC::Decrypt_AES128(cipher, GmacBytes(c.key), plain), ZRC_GMAC_ERRC_NoError);
        ZR4_GMAC_BytesArray padded = GmacBytes(c.plain);
        padded.resize(cipher.size(), 0);
        EXPECT_EQ(plain, padded);
    }
}

TEST(AesCipher, RefusalsLeaveEmptyResult)
{
    struct Row {
        const char* name;
        bool encrypt;
        ZR4_GMAC_BytesArray input;
        ZR4_GMAC_BytesArray key;
        ZRE_GMAC_Error expected;
    };
    // Decrypt refuses 17 bytes with ParamBad since it takes only whole 16-byte blocks, whereas
    // Encrypt pads any length; empty input gives NoData and an empty key NoKey in both directions.
    const Row rows[] = {
        {"EncryptEmpty", true, {}, GmacBytes(kFipsKey), ZRC_GMAC_ERRC_NoData},
        {"EncryptEmptyKey", true, GmacBytes(kFipsPlain), {}, ZRC_GMAC_ERRC_NoKey},
        {"DecryptEmpty", false, {}, GmacBytes(kFipsKey), ZRC_GMAC_ERRC_NoData},
        {"Decrypt17Bytes", false, ZR4_GMAC_BytesArray(17, 0xAA), GmacBytes(kFipsKey), ZRC_GMAC_ERRC_ParamBad},
        {"DecryptEmptyKey", false, GmacBytes(kFipsCipher), {}, ZRC_GMAC_ERRC_NoKey},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        // Prefilled with three bytes so that a refusal which only returned an error code, without
        // emptying the result, would fail the check below.
        ZR4_GMAC_BytesArray result{1, 2, 3};
        const ZRE_GMAC_Error code = r.encrypt ? ZR4_CRYPTO_GMAC::Encrypt_AES128(r.input, r.key, result)
                                              : ZR4_CRYPTO_GMAC::Decrypt_AES128(r.input, r.key, result);
        EXPECT_EQ(code, r.expected);
        EXPECT_TRUE(result.empty());
    }
}

TEST(GmacHash, NistVectorsWithAdditionalDataOnly)
{
    struct Row {
        const char* name;
        std::string key;
        std::string iv;
        std::string aad;
        std::string tag;
    };
    // Each row passes only additional data (no plaintext), a 12-byte IV and a 16-byte key, and
    // compares the whole 16-byte tag; the third row's data length is not a multiple of 16, so it
    // covers a final partial block.
    const Row rows[] = {
        // NIST GCM test case 1: zero key and IV, nothing to authenticate.
        {"GcmTestCase1", std::string(32, '0'), std::string(24, '0'), "", "58e2fccefa7e3061367f1d57a4e7455a"},
        // SP 800-38D validation vector, 128-bit AAD, no plaintext.
        {"Cavs128BitAad", "77be63708971c4e240d1cb79e8d77feb", "e0e00f19fed7ba0136a797f3",
         "7a43ec1d9c0a5a78a0b16533a6213cab", "209fcc8d3675ed938e9c7166709dd946"},
        // IEEE 802.1AE GCM-AES-128 authentication-only 54-byte packet: AAD not a block multiple.
        {"MacsecAuthOnly", "ad7a2bd03eac835a6f620fdcb506b345", "12153524c0895e81b2c28465",
         "d609b1f056637a0d46df998d88e5222ab2c2846512153524c0895e8108000f101112131415161718191a1b1c1d1e1f2021222324"
         "25262728292a2b2c2d2e2f30313233340001",
         "f09478a9b09007d06f46e9b6a1da25dd"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZR4_GMAC_BytesArray tag;
        ASSERT_EQ(ZR4_CRYPTO_GMAC::GetHash_GMAC(GmacBytes(r.aad), GmacBytes(r.iv), GmacBytes(r.key), tag), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(tag, GmacBytes(r.tag));
    }
}

TEST(GmacHash, RefusesEmptyKeyAndEmptyIv)
{
    // The tag starts as {9} and must stay so after both refusals (empty key gives NoKey, empty IV
    // gives ParamBad), so unlike the AES calls GetHash_GMAC leaves its output untouched.
    ZR4_GMAC_BytesArray tag{9};
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetHash_GMAC(GmacBytes("01"), ZR4_GMAC_BytesArray(12, 0), {}, tag), ZRC_GMAC_ERRC_NoKey);
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetHash_GMAC(GmacBytes("01"), {}, GmacBytes(kFipsKey), tag), ZRC_GMAC_ERRC_ParamBad);
    EXPECT_EQ(tag, ZR4_GMAC_BytesArray{9});
}

TEST(GmacDlmsIv, TitleCutOrPaddedThenCounterBigEndian)
{
    struct Row {
        const char* name;
        std::string title;
        unsigned counter;
        std::string iv;
    };
    // The IV is 8 title bytes, then the counter as 4 big-endian bytes. A longer title is cut to 8
    // bytes. A shorter one keeps its bytes and fills each missing position i with the byte value
    // i: three title bytes leave positions 3 to 7 as 03 04 05 06 07, and an empty title gives 00
    // to 07.
    const Row rows[] = {
        {"EightByteTitle", "4d4d4d0000000001", 1, "4d4d4d000000000100000001"},
        {"ShortTitle", "414243", 0x01020304, "4142430304050607" "01020304"},
        {"EmptyTitle", "", 0xFFFFFFFF, "0001020304050607ffffffff"},
        {"LongTitle", "4d4d4d0000000001aabb", 0, "4d4d4d000000000100000000"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZR4_GMAC_BytesArray iv;
        ASSERT_EQ(ZR4_CRYPTO_GMAC::GetDLMS_IV(r.counter, GmacBytes(r.title), iv), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(iv, GmacBytes(r.iv));

        // The instance form must give the same IV from the title and counter stored by Init; a
        // one-byte authentication key is accepted there.
        ZR4_CRYPTO_GMAC own;
        ASSERT_EQ(own.Init(GmacBytes(r.title), GmacBytes("d0"), GmacBytes(kFipsKey), r.counter), ZRC_GMAC_ERRC_NoError);
        ZR4_GMAC_BytesArray ownIv;
        ASSERT_EQ(own.GetDLMS_IV(ownIv), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(ownIv, iv);
    }
}

namespace {

// Authentication key used in both directions of the exchange below; kFipsKey serves as the block
// key beside it.
const std::string kGreenBookAuthKey = "d0993304f4aae6a974141605fc486588";

} // namespace

// The HLS-GMAC exchange example of the DLMS Green Book, both directions.
TEST(GmacAuth, GreenBookAnswers)
{
    struct Row {
        const char* name;
        std::string title;
        uint32_t counter;
        std::string challenge;
        std::string answer;
    };
    // Each answer is the security control byte passed in (0x10), then the counter as 4 big-endian
    // bytes (1 gives 00000001, 0x01234567 gives 01234567), then 12 bytes derived from the GMAC
    // tag.
    const Row rows[] = {
        {"ClientAnswersStoC", "4d4d4d0000000001", 1, "503677524a323146",
         "10" "00000001" "1a52fe7dd3e72748973c1e28"},
        {"ServerAnswersCtoS", "4d4d4d0000bc614e", 0x01234567, "4b35366956616759",
         "10" "01234567" "fe1466afb3dbcd4f9389e2b7"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZR4_CRYPTO_GMAC gmac;
        ZR4_GMAC_BytesArray answer;
        ASSERT_EQ(gmac.GetAuthDLMS_GMAC(GmacBytes(r.challenge), GmacBytes(r.title), 0x10, GmacBytes(kGreenBookAuthKey), GmacBytes(kFipsKey),
                                        r.counter, answer),
                  ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(answer, GmacBytes(r.answer));

        // The authenticated data is the control byte, the authentication key and the challenge, in
        // that order. The object keeps it (GetLastT1) along with the title, IV and full tag. Each
        // of these is rebuilt here with the static helpers, to show the answer came from exactly
        // these inputs.
        const ZR4_GMAC_BytesArray authData = Concat(Concat(GmacBytes("10"), GmacBytes(kGreenBookAuthKey)), GmacBytes(r.challenge));
        EXPECT_EQ(gmac.GetLastT1(), authData);
        EXPECT_EQ(gmac.LastST, GmacBytes(r.title));
        ZR4_GMAC_BytesArray iv;
        ZR4_CRYPTO_GMAC::GetDLMS_IV(r.counter, GmacBytes(r.title), iv);
        EXPECT_EQ(gmac.LastIV, iv);
        ZR4_GMAC_BytesArray tag;
        ASSERT_EQ(ZR4_CRYPTO_GMAC::GetHash_GMAC(authData, iv, GmacBytes(kFipsKey), tag), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(gmac.LastT, tag);
    }
}

TEST(GmacAuth, ShortBlockKeyZeroCompletedAuthKeyWhole)
{
    const ZR4_GMAC_BytesArray challenge = GmacBytes("503677524a323146");
    const ZR4_GMAC_BytesArray title = GmacBytes("4d4d4d0000000001");
    // A fresh object for each call, so nothing recorded by an earlier answer can mix into the
    // next.
    auto answerWith = [&](const std::string& pAuthKey, const std::string& pBlockKey) {
        ZR4_CRYPTO_GMAC gmac;
        ZR4_GMAC_BytesArray answer;
        EXPECT_EQ(gmac.GetAuthDLMS_GMAC(challenge, title, 0x10, GmacBytes(pAuthKey), GmacBytes(pBlockKey), 1, answer),
                  ZRC_GMAC_ERRC_NoError);
        return answer;
    };
    const std::string auth = kGreenBookAuthKey;
    // A 15-byte block key gives the same answer as those bytes followed by 00, so a short block
    // key is zero-completed to 16. It differs from kFipsKey, whose last byte is 0f, so the
    // completion uses zeros.
    EXPECT_EQ(answerWith(auth, "000102030405060708090a0b0c0d0e"), answerWith(auth, "000102030405060708090a0b0c0d0e00"));
    EXPECT_NE(answerWith(auth, "000102030405060708090a0b0c0d0e"), answerWith(auth, kFipsKey));
    // Every byte of a long authentication key counts.
    EXPECT_NE(answerWith(auth + "00", kFipsKey), answerWith(auth, kFipsKey));
    // Two 17-byte authentication keys differing only in their last byte give different answers, so
    // the authentication key is neither cut to 16 bytes nor stripped of trailing zeros.
    EXPECT_NE(answerWith(auth + "00", kFipsKey), answerWith(auth + "01", kFipsKey));
}

// A block cipher key longer than 16 bytes would silently become another key: every entry refuses it.
TEST(GmacAuth, LongBlockKeyRefused)
{
    // One byte over the block size. Outputs are prefilled ({7}, {9}) to show that ParamBig leaves
    // them untouched, whereas Encrypt_AES128 cuts a key of this length and carries on.
    const ZR4_GMAC_BytesArray longKey = GmacBytes(kFipsKey + "ff");
    ZR4_CRYPTO_GMAC gmac;
    ZR4_GMAC_BytesArray answer{7};
    EXPECT_EQ(gmac.GetAuthDLMS_GMAC(GmacBytes("01"), GmacBytes("4d4d4d0000000001"), 0x10, GmacBytes(kGreenBookAuthKey), longKey, 1,
                                    answer),
              ZRC_GMAC_ERRC_ParamBig);
    EXPECT_EQ(answer, ZR4_GMAC_BytesArray{7});
    EXPECT_TRUE(gmac.GetLastT1().empty());

    ZR4_GMAC_BytesArray tag{9};
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetHash_GMAC(GmacBytes("01"), ZR4_GMAC_BytesArray(12, 0), longKey, tag),
              ZRC_GMAC_ERRC_ParamBig);
    EXPECT_EQ(tag, ZR4_GMAC_BytesArray{9});

    ZR4_GMAC_BytesArray cipher;
    ZR4_GMAC_BytesArray iv;
    EXPECT_EQ(gmac.Encrypt_GMAC(GmacBytes("01"), cipher, iv, longKey, 1), ZRC_GMAC_ERRC_ParamBig);
    EXPECT_TRUE(cipher.empty());
    EXPECT_EQ(gmac.SetKey_Block(longKey), ZRC_GMAC_ERRC_ParamBig);
    EXPECT_EQ(gmac.Init(GmacBytes("4d4d4d0000000001"), GmacBytes(kGreenBookAuthKey), longKey, 1), ZRC_GMAC_ERRC_ParamBig);
    // After all the refusals the same object still accepts a 16-byte key.
    EXPECT_EQ(gmac.SetKey_Block(GmacBytes(kFipsKey)), ZRC_GMAC_ERRC_NoError);
}

TEST(GmacAuth, RefusalsLeaveResultAndLastValuesAlone)
{
    struct Row {
        const char* name;
        ZR4_GMAC_BytesArray challenge;
        ZR4_GMAC_BytesArray authKey;
        ZR4_GMAC_BytesArray blockKey;
        ZRE_GMAC_Error expected;
    };
    // Each refusal runs on a new object. The answer, GetLastT1 and LastT must all stay as they
    // were, so the checks come before any Last value is written. An empty challenge gives NoData;
    // either empty key gives NoKey.
    const Row rows[] = {
        {"EmptyChallenge", {}, GmacBytes(kGreenBookAuthKey), GmacBytes(kFipsKey), ZRC_GMAC_ERRC_NoData},
        {"EmptyAuthKey", GmacBytes("01"), {}, GmacBytes(kFipsKey), ZRC_GMAC_ERRC_NoKey},
        {"EmptyBlockKey", GmacBytes("01"), GmacBytes(kGreenBookAuthKey), {}, ZRC_GMAC_ERRC_NoKey},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZR4_CRYPTO_GMAC gmac;
        ZR4_GMAC_BytesArray answer{7, 7};
        EXPECT_EQ(gmac.GetAuthDLMS_GMAC(r.challenge, GmacBytes("4d4d4d0000000001"), 0x10, r.authKey, r.blockKey, 1, answer),
                  r.expected);
        EXPECT_EQ(answer, (ZR4_GMAC_BytesArray{7, 7}));
        EXPECT_TRUE(gmac.GetLastT1().empty());
        EXPECT_TRUE(gmac.LastT.empty());
    }
}

// NIST GCM test cases 2 and 3: the first ciphertext block is GCTR from inc32(J0).
TEST(GmacEncrypt, FirstBlockOfGcmCounterMode)
{
    struct Row {
        const char* name;
        std::string title;
        uint32_t counter;
        std::string key;
        std::string source;
        std::string cipher;
    };
    // The first row's empty source is zero-padded to one block. The second row passes 20 source
    // bytes, but only one 16-byte block comes back. The iv output must equal GetDLMS_IV of the
    // title given to SetSystemTitle and the counter.
    const Row rows[] = {
        {"TestCase2EmptySourceZeroPadded", "0000000000000000", 0, std::string(32, '0'), "",
         "0388dace60b6a392f328c2b971b2fe78"},
        {"TestCase3OnlyFirst16Bytes", "cafebabefacedbad", 0xdecaf888, "feffe9928665731c6d6a8f9467308308",
         "d9313225f88406e5a55909c5aff5269a86a7a953", "42831ec2217774244b7221b784d0d49c"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        ZR4_CRYPTO_GMAC gmac;
        gmac.SetSystemTitle(GmacBytes(r.title));
        ZR4_GMAC_BytesArray cipher;
        ZR4_GMAC_BytesArray iv;
        ASSERT_EQ(gmac.Encrypt_GMAC(GmacBytes(r.source), cipher, iv, GmacBytes(r.key), r.counter), ZRC_GMAC_ERRC_NoError);
        EXPECT_EQ(cipher, GmacBytes(r.cipher));
        ZR4_GMAC_BytesArray expectedIv;
        ZR4_CRYPTO_GMAC::GetDLMS_IV(r.counter, GmacBytes(r.title), expectedIv);
        EXPECT_EQ(iv, expectedIv);
    }

    ZR4_CRYPTO_GMAC gmac;
    ZR4_GMAC_BytesArray cipher;
    ZR4_GMAC_BytesArray iv;
    // An empty key is refused with NoKey and neither output gets filled.
    EXPECT_EQ(gmac.Encrypt_GMAC(GmacBytes("01"), cipher, iv, {}, 1), ZRC_GMAC_ERRC_NoKey);
    EXPECT_TRUE(cipher.empty());
    EXPECT_TRUE(iv.empty());
}

TEST(GmacApdu, CipheringRefusedOutputsUntouched)
{
    ZR4_CRYPTO_GMAC gmac;
    gmac.Init(GmacBytes("4d4d4d0000000001"), GmacBytes(kGreenBookAuthKey), GmacBytes(kFipsKey), 1);
    // Even after a successful Init, ciphering an APDU with tag 0xC8 and Decode are refused with
    // NotSupported, and target and decoded keep their prior contents.
    ZR4_GMAC_BytesArray target{5};
    EXPECT_EQ(gmac.Encrypt_DLMSPDU(0xC8, GmacBytes("c001c100"), target), ZRC_GMAC_ERRC_NotSupported);
    EXPECT_EQ(target, ZR4_GMAC_BytesArray{5});

    char source[4] = {1, 2, 3, 4};
    char decoded[4] = {};
    EXPECT_EQ(gmac.Decode(source, sizeof(source), decoded), ZRC_GMAC_ERRC_NotSupported);
    EXPECT_EQ(decoded[0], 0);
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetFrStr_Error(ZRC_GMAC_ERRC_NotSupported), L"Шифрование APDU не поддерживается");
}

TEST(GmacErrorText, KnownAndUnknownCodes)
{
    // Codes outside the text table get a generic text carrying the number, and negative numbers
    // keep their sign.
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetFrStr_Error(ZRC_GMAC_ERRC_NoData), L"Отсутствуют данные для обрработки");
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetFrStr_Error(static_cast<ZRE_GMAC_Error>(7)), L"Код ошибки # 7");
    EXPECT_EQ(ZR4_CRYPTO_GMAC::GetFrStr_Error(static_cast<ZRE_GMAC_Error>(-12)), L"Код ошибки # -12");
}

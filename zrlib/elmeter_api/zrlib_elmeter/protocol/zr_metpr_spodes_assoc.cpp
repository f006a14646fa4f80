// Association open and release of the SPODES handler, and what they need: the conversion of secrets, the
// secrets of one open, the store of the HLS GMAC invocation counters.

#include "protocol/zr_metpr_spodes_assoc.h"

#include <fcntl.h>
#include <sys/file.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "zr_crypto.h"
#include "zr_files.h"
#include "protocol/zr_metpr_spodes.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TByteVector;
using Korvel::System::TError;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;
using Korvel::System::ZR4_CRYPTO_GMAC;
using Korvel::System::ZRE_GMAC_Error;

namespace {

// Security control byte of an HLS-GMAC answer: authentication only.
constexpr unsigned char C_HLS_GMAC_SC = ZR4_CRYPTO_GMAC::DLMS_SECURITY_AUTHENTICATION;
// An HLS-GMAC answer: the security control byte, the invocation counter and 12 bytes of the tag.
constexpr std::size_t C_HLS_GMAC_AnswerSize = 1 + 4 + 12;
// Sender ACSE requirements of the AARQ: this value for the LLS and HLS clients, zero for the
// public client, whose AARQ carries no authentication.
constexpr uint16_t C_ACSE_AuthRequired = 0x8000;
// Logical name of the association object whose reply-to-HLS method RunHLS invokes.
const wchar_t* const C_AssociationLN = L"0.0.40.0.0.255";
// The association's method "reply to HLS authentication".
constexpr unsigned C_Method_ReplyToHLS = 1;

// True for the two mechanisms that need the second pass: the reply to the meter's challenge and
// the check of its proof. LLS and no authentication finish with the AARE.
bool IsHLS(E_MechanismName pMechanism)
{
    return pMechanism == C_Mechanism_AES128 || pMechanism == C_Mechanism_GMAC;
}

// Only space and tab count as blanks between hexadecimal digits; a line break or any other
// character makes the text invalid.
bool IsBlank(wchar_t pSymb)
{
    return pSymb == L' ' || pSymb == L'\t';
}

// Accepts both letter cases, so "0a" and "0A" give the same byte.
bool IsHexDigit(wchar_t pSymb)
{
    return (pSymb >= L'0' && pSymb <= L'9') || (pSymb >= L'a' && pSymb <= L'f') || (pSymb >= L'A' && pSymb <= L'F');
}

// Sizes are compared openly first. Equal sizes go to CRYPTO_memcmp, whose time does not depend on
// where the bytes differ. Two empty vectors are equal without touching data(), which may be null.
bool SameBytes(const TByteVector& pA, const TByteVector& pB)
{
    return pA.size() == pB.size() && (pA.empty() || CRYPTO_memcmp(pA.data(), pB.data(), pA.size()) == 0);
}

// Wipes a secret on every way out of its scope.
struct S_Wiped {
    // A reference: the guarded vector must be declared before the guard so that it outlives it, as
    // reply is in RunHLS.
    TByteVector& Bytes;
    ~S_Wiped() { DLMS_WipeBytes(Bytes); }
};

// A byte vector in hexadecimal without blanks, for file names.
UnicodeString HexName(const TByteVector& pBytes)
{
    return Korvel::System::Str_BytesToHex(pBytes, 0);
}

} // namespace

// ================= secrets =================

bool SetUcharVectorFromStr(std::vector<unsigned char>& pResult, const UnicodeString& pText, bool pIsHex)
{
    // Cleared first, so a text rejected by the blank and digit checks leaves the vector empty
    // rather than holding bytes of an earlier call.
    pResult.clear();
    // A plain text is taken as UTF-8. An empty one succeeds at once with no bytes, without calling
    // the converter.
    if (!pIsHex)
        return pText.empty() || Korvel::System::StrConvert_WStrToUtf8(pText, pResult, false);
    UnicodeString digits;
    // Blanks may stand anywhere, even inside a byte: "0A 1b" and "0 A1b" both give the digits
    // "0A1b", which is two bytes.
    for (const wchar_t symb : pText) {
        if (IsBlank(symb))
            continue;
        if (!IsHexDigit(symb))
            return false;
        digits += symb;
    }
    // An odd count cannot split into bytes, so "0A1" is rejected here rather than padded.
    if (digits.size() % 2 != 0)
        return false;
    return Korvel::System::Str_HexToBytes(digits, pResult);
}

bool DLMS_SecretFromStr(TError& pErr, const UnicodeString& pText, bool pIsHex, TByteVector& pResult)
{
    // The conversion rules are those of SetUcharVectorFromStr; this function only adds the error
    // text.
    if (SetUcharVectorFromStr(pResult, pText, pIsHex))
        return true;
    pErr.Set_InvalidData(L"Неправильный HEX-формат пароля/ключа", L"");
    return false;
}

void DLMS_WipeBytes(TByteVector& pBytes)
{
    // OPENSSL_cleanse overwrites the bytes before clear, which alone would leave them in the
    // buffer. An empty vector is skipped because its data() may be null.
    if (!pBytes.empty())
        OPENSSL_cleanse(pBytes.data(), pBytes.size());
    pBytes.clear();
}

// S_AssocSecrets lives on the stack of OpenAssociation, so this runs on every return from it,
// failed or not.
S_AssocSecrets::~S_AssocSecrets()
{
    DLMS_WipeBytes(Password);
    DLMS_WipeBytes(BlockKey);
    DLMS_WipeBytes(ClientChallenge);
}

// ================= invocation counters =================

namespace {

// An exclusive lock on a file, held until the end of the scope; across processes as across threads, as each
// holder opens the file on its own.
class T_FileLock {
public:
    explicit T_FileLock(const std::string& pPath)
    {
        // The lock file is created on first use, readable by the owner only, and nothing here ever
        // removes it.
        pvFd = ::open(pPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (pvFd < 0) {
            pvErrno = errno;
            return;
        }
        int rc = 0;
        // flock blocks until the lock is held. A signal that interrupts the wait makes it retry
        // instead of failing.
        do
            rc = ::flock(pvFd, LOCK_EX);
        while (rc != 0 && errno == EINTR);
        // On failure the descriptor is closed at once, so Held() is false and Errno() gives the
        // cause for the caller's message.
        if (rc != 0) {
            pvErrno = errno;
            ::close(pvFd);
            pvFd = -1;
        }
    }
    ~T_FileLock()
    {
        // Closing this holder's only descriptor releases the flock.
        if (pvFd >= 0)
            ::close(pvFd);
    }
    T_FileLock(const T_FileLock&) = delete;
    T_FileLock& operator=(const T_FileLock&) = delete;

    bool Held() const { return pvFd >= 0; }
    int Errno() const { return pvErrno; }

private:
    int pvFd = -1;
    int pvErrno = 0;
};

} // namespace

// The name is made from the title bytes in hexadecimal, so each distinct server title gets its own
// counter file. An 8-byte title gives 16 hex characters.
UnicodeString T_HLS_InvocationCounters::FileName(const TByteVector& pServerTitle)
{
    return L"hls_gmac_" + HexName(pServerTitle) + L".ic";
}

bool T_HLS_InvocationCounters::ParseText(const std::string& pText, uint32_t& pCounter)
{
    std::size_t end = pText.size();
    // Any number of trailing CR and LF characters are dropped. A blank or any other trailing
    // character makes the text invalid.
    while (end > 0 && (pText[end - 1] == '\n' || pText[end - 1] == '\r'))
        --end;
    // At most ten digits, since 4294967295 has ten. With that bound the 64-bit sum cannot
    // overflow, and the range check below rejects a value such as "4294967296". Empty text fails
    // too.
    if (end == 0 || end > 10)
        return false;
    uint64_t value = 0;
    for (std::size_t i = 0; i < end; ++i) {
        // Only decimal digits are accepted, so a sign is rejected. Leading zeros pass: "007\n"
        // gives 7.
        if (pText[i] < '0' || pText[i] > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(pText[i] - '0');
    }
    if (value > 0xFFFFFFFFull)
        return false;
    pCounter = static_cast<uint32_t>(value);
    return true;
}

bool T_HLS_InvocationCounters::Next(TError& pErr, const TByteVector& pServerTitle, uint32_t& pCounter) const
{
    // An empty title is refused before any file is touched.
    if (pServerTitle.empty()) {
        pErr.Set_InvalidData(L"Счётчик вызовов GMAC: не задан системный титул устройства", L"");
        return false;
    }
    UnicodeString file;
    // The file path is built from the folder and FileName. If that fails, the method returns with
    // pErr as set there.
    if (!Korvel::System::File_JoinSafe(pErr, pvFolder, FileName(pServerTitle), file))
        return false;
    // Engines of several meters and other instances of the program share the folder: each title is read,
    // increased and stored under an exclusive lock. The lock lives on a file of its own, never renamed
    // or removed; one on the counter file would be lost when the rename replaces it.
    const T_FileLock lock(Korvel::System::File_ToPath(file + L".lock").string());
    // The counter file is read and written only while the lock is held, which lasts until lock
    // goes out of scope after Store.
    if (!lock.Held()) {
        pErr.Set_OpenError(lock.Errno(), L"Счётчик вызовов GMAC не заблокирован", file + L".lock");
        return false;
    }
    uint32_t last = 0;
    // A missing file means no counter was ever handed out for this title: last stays 0 and the
    // first value is 1.
    if (Korvel::System::File_IsExists(file)) {
        std::ifstream in(Korvel::System::File_ToPath(file), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        // An unreadable or malformed file is an error, not a restart from 1, which could repeat a
        // counter already used under the key.
        if (!in || !ParseText(text.str(), last)) {
            pErr.Set_DataFormat(L"Счётчик вызовов GMAC не читается: значение повторять нельзя, файл нужно проверить",
                                file);
            return false;
        }
    }
    // 0xFFFFFFFF is the last value. Adding 1 would wrap to 0 and start the counters over.
    if (last == 0xFFFFFFFFu) {
        pErr.Set_Crypto(L"Счётчик вызовов GMAC исчерпан: нужен новый ключ", file);
        return false;
    }
    // The value is stored before it is returned. If the store fails, the caller gets no counter.
    if (!Store(pErr, file, last + 1))
        return false;
    pCounter = last + 1;
    return true;
}

// A new file beside the old one under a name of this writer alone, synced, then renamed over it: a crash
// leaves the old or the new value, and the new one is on disk before the counter is used.
bool T_HLS_InvocationCounters::Store(TError& pErr, const UnicodeString& pFile, uint32_t pCounter) const
{
    // On success the file holds the counter in decimal with a line end, the form ParseText
    // accepts, for example "42\n".
    const std::string target = Korvel::System::File_ToPath(pFile).string();
    std::string temp = target + ".XXXXXX";
    const std::string text = std::to_string(pCounter) + "\n";
    auto fail = [&](const wchar_t* pStep) {
        const int code = errno;
        pErr.Set_OpenError(code, L"Счётчик вызовов GMAC не сохранён", UnicodeString(pStep) + L" " + pFile);
        return false;
    };
    // mkostemp replaces the XXXXXX in temp with unique characters and creates the file, so temp
    // then holds the name that is later renamed.
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(L"создание");
    // A short write counts as a failure, like a failed write. fsync must succeed before the
    // rename, so the new value is on disk before it can replace the old one.
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && ::fsync(fd) == 0;
    // errno is saved before close, which may change it, and restored for fail.
    const int writeErrno = errno;
    ::close(fd);
    if (!written) {
        errno = writeErrno;
        std::remove(temp.c_str());
        return fail(L"запись");
    }
    // rename replaces the target in one step, so a reader under the lock sees either the whole old
    // text or the whole new one.
    if (std::rename(temp.c_str(), target.c_str()) != 0) {
        // fail reads errno, so it runs before remove can change it. The temp file is then removed,
        // and the old counter file is left in place.
        const bool result = fail(L"переименование");
        std::remove(temp.c_str());
        return result;
    }
    const std::string folder = Korvel::System::File_ToPath(pFile).parent_path().string();
    // Syncing the folder makes the rename itself durable; an empty parent means the current
    // directory. The rename has already succeeded, so a failure here does not fail the store.
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

// ================= association open =================

bool T_MetPr_Spodes::VM_OpenConnect(TError& pErr)
{
    // BuildAARQ and its helpers dereference CurConnectParams without a check, so it is checked
    // here.
    if (CurConnectParams == nullptr) {
        pErr.Set_InvalidData(L"Не установлены параметры подключения", L"T_MetPr_Spodes::VM_OpenConnect");
        return false;
    }
    const bool ok = OpenAssociation(pErr);
    // The result is logged on success and failure alike.
    LogRes(L"SPODES.VM_OpenConnect", ok, pErr);
    return ok;
}

// The order matters. Every local check runs in BuildAARQ before the exchange, the AARQ's
// authentication value is wiped as soon as the exchange ends, and the meter is authenticated
// before the PDU sizes are taken. Any failure returns at once and leaves DLMS_MaxPDUSize and
// MaxPDUSize_Client as they were.
bool T_MetPr_Spodes::OpenAssociation(TError& pErr)
{
    // Cleared for this open. VM_CloseConnect reads it to skip the RLRQ when the link has failed.
    pvLinkFailed = false;
    S_AssocSecrets secrets;
    T_DLMS_AARQ aarq(GetLog());
    if (!BuildAARQ(pErr, aarq, secrets))
        return false;
    T_DLMS_PDUVariant answer(GetLog());
    const bool exchanged = SendReceivePDU(pErr, aarq, true, answer);
    // Wiped whether or not the exchange succeeded: for LLS it holds the password, for HLS the
    // client challenge.
    DLMS_WipeBytes(aarq.AuthentificationValue);
    if (!exchanged)
        return false;
    // Null when the answer is a PDU of another kind.
    const T_DLMS_AARE* aare = answer.AARE();
    if (aare == nullptr) {
        pErr.Set_InvalidData(L"Не получен AARE", L"");
        return false;
    }
    if (!CheckAARE(pErr, aarq, *aare))
        return false;
    // LLS and no authentication are complete once the AARE is accepted; HLS needs the second pass.
    if (IsHLS(aarq.MechanismName) && !RunHLS(pErr, aarq, *aare, secrets))
        return false;
    DLMS_MaxPDUSize = aare->InitiateResponse->MaxPDUSize;
    MaxPDUSize_Client = aarq.InitiateRequest->MaxPDUSize;
    LogMes(L"Максимальный размер PDU, принимаемого устройством: " + std::to_wstring(DLMS_MaxPDUSize));
    return true;
}

// Every check that can fail runs here, before anything goes to the meter.
bool T_MetPr_Spodes::BuildAARQ(TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const
{
    const T_ConnectParams& params = *CurConnectParams;
    // The ciphering flag only selects the application context here.
    pAARQ.AppContext = params.DLMS_ChipherEnabled ? C_AppContext_LN_Chipher : C_AppContext_LN_NoChipher;
    // Both titles follow the same conversion rules as passwords; an empty text gives an empty
    // title. A failure here fails the open before any exchange.
    if (!SetUcharVectorFromStr(pAARQ.CalledAPTitle, params.DLMS_CalledAPTitle, params.DLMS_CalledAPTitleIsHex) ||
        !SetUcharVectorFromStr(pAARQ.CallingAPTitle, params.DLMS_CallingAPTitle, params.DLMS_CallingAPTitleIsHex)) {
        pErr.Set_InvalidData(L"Неправильный HEX-формат системного титула (AP Title)", L"");
        return false;
    }
    // Every optional field is reset to empty or absent, so only what this method sets goes out.
    pAARQ.CalledAEQualifer.clear();
    pAARQ.CallingAEQualifer.clear();
    pAARQ.CalledAPInvID = C_DLMS_InvIDAbsent;
    pAARQ.CalledAEInvID = C_DLMS_InvIDAbsent;
    pAARQ.CallingAPInvID = C_DLMS_InvIDAbsent;
    pAARQ.CallingAEInvID = C_DLMS_InvIDAbsent;
    pAARQ.AuthentificationValue.clear();

    // Public clients send no authentication, readers send the LLS password in the AARQ itself, and
    // the four other listed types use HLS. Any other type fails.
    switch (params.DLMS_ClientType) {
    case C_DLMSCln_Public:
        pAARQ.MechanismName = C_Mechanism_NONE;
        pAARQ.SenderACSEReq = 0;
        return true;
    case C_DLMSCln_Reader:
        pAARQ.MechanismName = C_Mechanism_LLS;
        pAARQ.SenderACSEReq = C_ACSE_AuthRequired;
        if (!DLMS_SecretFromStr(pErr, params.AutPassword, params.AutPassowrd_IsHex, pSecrets.Password))
            return false;
        // A copy: the AARQ's copy is wiped after the exchange, and pSecrets' copy by its
        // destructor.
        pAARQ.AuthentificationValue = pSecrets.Password;
        return true;
    case C_DLMSCln_Configurator:
    case C_DLMSCln_Initiative:
    case C_DLMSCln_Custom:
    case C_DLMSCln_CM:
        return BuildAARQ_HLS(pErr, pAARQ, pSecrets);
    default:
        pErr.Set_InvalidData(L"Не смог определить механизм безопасности", L"");
        return false;
    }
}

// AES-128 needs only the password, whose length is not checked here. GMAC also needs the block
// key, both keys non-empty, and an 8-byte client system title. Both mechanisms end with a fresh
// random client challenge as the AARQ's authentication value.
bool T_MetPr_Spodes::BuildAARQ_HLS(TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const
{
    const T_ConnectParams& params = *CurConnectParams;
    if (params.SecMech == C_SecMech_AES128) {
        pAARQ.MechanismName = C_Mechanism_AES128;
    } else if (params.SecMech == C_SecMech_GMAC) {
        pAARQ.MechanismName = C_Mechanism_GMAC;
    } else {
        pErr.Set_InvalidData(L"Не указан механизм шифрования", L"");
        return false;
    }
    pAARQ.SenderACSEReq = C_ACSE_AuthRequired;
    if (!DLMS_SecretFromStr(pErr, params.AutPassword, params.AutPassowrd_IsHex, pSecrets.Password))
        return false;
    if (pAARQ.MechanismName == C_Mechanism_GMAC) {
        if (!DLMS_SecretFromStr(pErr, params.GMAC_Key, params.GMAC_Key_IsHex, pSecrets.BlockKey))
            return false;
        if (pAARQ.CallingAPTitle.size() != C_DLMS_SystemTitleSize) {
            pErr.Set_InvalidData(L"Для HLS GMAC нужен системный титул клиента (Calling AP Title) из 8 байт",
                                 L"задано байт: " + std::to_wstring(pAARQ.CallingAPTitle.size()));
            return false;
        }
        if (pSecrets.BlockKey.empty() || pSecrets.Password.empty()) {
            pErr.Set_InvalidData(L"Для HLS GMAC не задан ключ", pSecrets.BlockKey.empty() ? L"ключ шифрования блоков"
                                                                                        : L"ключ аутентификации");
            return false;
        }
    }
    // The challenge must be unpredictable: a guessable one lets a recorded answer be replayed.
    pSecrets.ClientChallenge.assign(C_DLMS_HLSChallengeSize, 0);
    // RAND_bytes returns 1 only on success. Without random bytes the open fails; it does not send
    // a weaker challenge.
    if (RAND_bytes(pSecrets.ClientChallenge.data(), static_cast<int>(pSecrets.ClientChallenge.size())) != 1) {
        pErr.Set_Crypto(L"Не удалось получить случайный вызов клиента (CtoS)", L"RAND_bytes");
        return false;
    }
    // The challenge also stays in pSecrets, because VerifyServerProof checks the meter's answer
    // against it.
    pAARQ.AuthentificationValue = pSecrets.ClientChallenge;
    return true;
}

// Traced cases: for GMAC, an AARE naming GMAC with a nonzero RespACSEReq passes. An AARE naming no
// mechanism passes for LLS with RespACSEReq 0. For GMAC it is rejected as an unknown mechanism
// with RespACSEReq set, and as unauthenticated with RespACSEReq 0.
bool T_MetPr_Spodes::CheckAARE(TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE) const
{
    if (pAARE.Result != 0) {
        // Only the authentication-failure diagnostic is reported as a wrong password. Any other
        // refusal carries the meter's diagnostic text.
        if (pAARE.SourceDiagnostic == T_DLMS_AARE::C_SrcDiag_AuthFail)
            pErr.Set_Password(L"Неправильный пароль", L"");
        else
            pErr.Set_OpenError(L"Устройство отклонило соединение", pAARE.GetFrStr_Diagnostic());
        return false;
    }
    const E_MechanismName asked = pAARQ.MechanismName;
    const bool otherMechanism = pAARE.MechanismName != C_Mechanism_NONE && pAARE.MechanismName != asked;
    // A meter that asks for an HLS reply with a mechanism other than the one asked, or without HLS at all.
    if (otherMechanism || (pAARE.RespACSEReq != 0 && !IsHLS(asked)) ||
        (IsHLS(asked) && pAARE.RespACSEReq != 0 && pAARE.MechanismName != asked)) {
        pErr.Set_NotSupported(L"Устройство требует незнакомый механизм шифрования",
                              L"запрошен " + GetFrStr_E_MechanismName(asked) + L", в ответе " +
                                  pAARE.GetFrStr_MechanismName());
        return false;
    }
    // Without the HLS step the meter never proves that it knows the secret.
    if (IsHLS(asked) && pAARE.RespACSEReq == 0) {
        pErr.Set_OpenError(L"Устройство не запросило ответ HLS: его подлинность не подтверждена", L"");
        return false;
    }
    return true;
}

// Four steps: refuse a reflected challenge or title, compute f(StoC), send it with the
// association's reply-to-HLS method, and check the meter's f(CtoS). A GMAC counter is used up even
// if a later step fails, because it is stored before use.
bool T_MetPr_Spodes::RunHLS(TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                            const S_AssocSecrets& pSecrets)
{
    const TByteVector& serverChallenge = pAARE.AuthentificationValue;
    LogMes(L"Запрошен HLS по механизму " + pAARE.GetFrStr_MechanismName() + L" StoC='" +
           Korvel::System::Str_BytesToHex(serverChallenge, L' ') + L"'");
    // A device that knows no secret could pass by reflecting our own challenge and title and then our
    // own reply: nothing goes out to it.
    if (SameBytes(serverChallenge, pSecrets.ClientChallenge))
        return RefuseServer(pErr, L"вызов устройства (StoC) совпадает с вызовом клиента (CtoS)");
    if (pAARQ.MechanismName == C_Mechanism_GMAC && SameBytes(pAARE.RespAPTitle, pAARQ.CallingAPTitle))
        return RefuseServer(pErr, L"системный титул устройства совпадает с титулом клиента");
    TByteVector reply;
    // reply holds key-derived bytes; the guard wipes it on every return below.
    const S_Wiped wipeReply{reply};
    if (pAARQ.MechanismName == C_Mechanism_AES128) {
        const ZRE_GMAC_Error code = ZR4_CRYPTO_GMAC::Encrypt_AES128(serverChallenge, pSecrets.Password, reply);
        if (code != Korvel::System::ZRC_GMAC_ERRC_NoError) {
            pErr.Set_InvalidData(L"Не смог зашифровать StoC", ZR4_CRYPTO_GMAC::GetFrStr_Error(code));
            return false;
        }
    } else {
        // The server title keys the counter file and must be 8 bytes, like the client's.
        if (pAARE.RespAPTitle.size() != C_DLMS_SystemTitleSize) {
            pErr.Set_OpenError(L"Устройство не сообщило системный титул (AP Title) для HLS GMAC",
                               L"байт: " + std::to_wstring(pAARE.RespAPTitle.size()));
            return false;
        }
        uint32_t counter = 0;
        // The counters live in the local database folder. Each call opens the store anew, so the
        // lock and the counter file are all that successive opens share.
        if (!T_HLS_InvocationCounters(Informer().InitParams.PathToLocalDB).Next(pErr, pAARE.RespAPTitle, counter))
            return false;
        LogMes(L"Счётчик вызовов GMAC: " + std::to_wstring(counter));
        // The reply is built from the client's title, the counter just reserved and the
        // authentication-only security control byte.
        ZR4_CRYPTO_GMAC gmac;
        const ZRE_GMAC_Error code = gmac.GetAuthDLMS_GMAC(serverChallenge, pAARQ.CallingAPTitle, C_HLS_GMAC_SC,
                                                          pSecrets.Password, pSecrets.BlockKey, counter, reply);
        if (code != Korvel::System::ZRC_GMAC_ERRC_NoError) {
            pErr.Set_Crypto(L"Ошибка GMAC. Не смог сформировать ответ на StoC", ZR4_CRYPTO_GMAC::GetFrStr_Error(code));
            return false;
        }
    }
    TXDR_Variant params;
    params.SetTag_OctetString()->Value.Put_Buffer(reply, false);
    TXDR_Variant proof;
    if (!ActionRequest(pErr, TObis(C_AssociationLN), C_ICID_AssociationLN, C_Method_ReplyToHLS, params, proof)) {
        // Only a device-side refusal is logged with its data access result; other failures are
        // left in pErr.
        if (pErr.IsDevError())
            LogErr(L"Устройство отклонило соединение. Ошибка: " + pErr.GetFrStr() + L", Контекст: " +
                   GetName_E_DLMS_DataAccessResult(static_cast<E_DLMS_DataAccessResult>(pErr.GetLastCtxCode())));
        return false;
    }
    const Korvel::System::TXDR_OctetString* proofOctets = proof.OctetString();
    // An answer equal to our own reply means the meter echoed it back.
    if (proofOctets != nullptr && SameBytes(TByteVector(proofOctets->Value.begin(), proofOctets->Value.end()), reply))
        return RefuseServer(pErr, L"ответ устройства совпадает с ответом клиента");
    if (!VerifyServerProof(pErr, pAARQ, pAARE, pSecrets, proof))
        return false;
    LogMes(L"Подлинность устройства подтверждена");
    return true;
}

// Always returns false, so callers can return its result directly.
bool T_MetPr_Spodes::RefuseServer(TError& pErr, const wchar_t* pReason)
{
    LogErr(UnicodeString(L"Устройство не подтвердило свою подлинность: ") + pReason);
    pErr.Set_OpenError(L"Устройство не подтвердило свою подлинность", pReason);
    return false;
}

// The meter's f(CtoS): AES-128 of the client challenge under the secret (mechanism 2), or the GMAC answer
// under the server's system title and the counter it chose (mechanism 5).
bool T_MetPr_Spodes::VerifyServerProof(TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                                       const S_AssocSecrets& pSecrets, const TXDR_Variant& pProof) const
{
    const Korvel::System::TXDR_OctetString* octets = pProof.OctetString();
    // Meters of other makes take a wrong f(StoC) with a successful action that carries no answer of their
    // own, where the standard refuses the action: no answer is their refusal of the client's secret.
    if (octets == nullptr) {
        pErr.Set_Password(L"Счётчик не принял пароль: нет ответа на вызов клиента (CtoS)", L"");
        return false;
    }
    const TByteVector got(octets->Value.begin(), octets->Value.end());
    TByteVector expected;
    // Starts as an error, so a GMAC answer of any size other than 17 bytes fails without computing
    // anything.
    ZRE_GMAC_Error code = Korvel::System::ZRC_GMAC_ERRC_ParamBad;
    if (pAARQ.MechanismName == C_Mechanism_AES128) {
        code = ZR4_CRYPTO_GMAC::Encrypt_AES128(pSecrets.ClientChallenge, pSecrets.Password, expected);
    } else if (got.size() == C_HLS_GMAC_AnswerSize) {
        // Bytes 1 to 4 of the answer are its counter, most significant first: 00 00 01 02 gives
        // 258. The security control byte got[0] is also taken from the answer.
        const uint32_t counter = static_cast<uint32_t>(got[1]) << 24 | static_cast<uint32_t>(got[2]) << 16 |
                                 static_cast<uint32_t>(got[3]) << 8 | got[4];
        ZR4_CRYPTO_GMAC gmac;
        code = gmac.GetAuthDLMS_GMAC(pSecrets.ClientChallenge, pAARE.RespAPTitle, got[0], pSecrets.Password,
                                     pSecrets.BlockKey, counter, expected);
    }
    // The whole answer, header included, must match the one recomputed from its own header and the
    // secrets.
    if (code != Korvel::System::ZRC_GMAC_ERRC_NoError || !SameBytes(got, expected)) {
        pErr.Set_OpenError(L"Устройство не подтвердило свою подлинность: неверный ответ на вызов клиента (CtoS)", L"");
        return false;
    }
    return true;
}

// ================= release =================

bool T_MetPr_Spodes::VM_CloseConnect(TError& pErr, bool)
{
    // Nothing was opened, so there is nothing to release, and this counts as success.
    if (!Connected) {
        LogMes(L"Диалог завершения сессии не выполняю т.к. не было открытия");
        return true;
    }
    // With the link broken no RLRQ is sent, yet closing still succeeds so the session can end.
    if (pvLinkFailed) {
        LogMes(L"Связь со счётчиком нарушена - RLRQ не передаю");
        return true;
    }
    T_DLMS_RLRQ rlrq(GetLog());
    rlrq.Reason = T_DLMS_RLRQ::C_Normal;
    T_DLMS_PDUVariant answer(GetLog());
    if (!SendReceivePDU(pErr, rlrq, true, answer))
        return false;
    // Any other kind of PDU in the answer is treated as an exchange error.
    if (answer.RLRE() == nullptr) {
        pErr.Set_ExchangeError(L"На RLRQ не получен RLRE", L"");
        return false;
    }
    return true;
}

} // namespace Korvel::Elmeter

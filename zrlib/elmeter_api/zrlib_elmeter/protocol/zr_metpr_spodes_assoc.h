#pragma once

// What the association open of the SPODES handler needs besides the handler itself: the one conversion of
// passwords, keys and titles to the bytes the meter sees, the secrets of one open (wiped when it ends), and
// the store of the HLS GMAC invocation counters.

#include <cstdint>
#include <string>
#include <vector>

#include "zr_error.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// The bytes of a text that travels to the meter: with pIsHex the bytes its hexadecimal digits spell (blanks
// between them are allowed), else its UTF-8 bytes. The login and every later write of a password or key go
// through here, so what is written is what logs in next time. An empty text gives no bytes. False, with the
// vector empty, when a hexadecimal text has anything but hexadecimal digits and blanks, or an odd count of
// digits.
bool SetUcharVectorFromStr(std::vector<unsigned char>& pResult, const Korvel::System::UnicodeString& pText,
                           bool pIsHex);
// The same for a password or a key: a hexadecimal text that does not convert fails with
// "Неправильный HEX-формат пароля/ключа".
bool DLMS_SecretFromStr(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pText, bool pIsHex,
                        Korvel::System::TByteVector& pResult);

// Key material and the challenge of one association open; overwritten with zeros when it goes.
struct S_AssocSecrets {
    // The LLS password, the HLS-2 key, or the HLS-5 authentication key.
    Korvel::System::TByteVector Password;
    // The HLS-5 block cipher key.
    Korvel::System::TByteVector BlockKey;
    // The client challenge CtoS.
    Korvel::System::TByteVector ClientChallenge;

    S_AssocSecrets() = default;
    S_AssocSecrets(const S_AssocSecrets&) = delete;
    S_AssocSecrets& operator=(const S_AssocSecrets&) = delete;
    ~S_AssocSecrets();
};

// Wipes the bytes in place (the compiler may not drop it), then empties the vector.
void DLMS_WipeBytes(Korvel::System::TByteVector& pBytes);

// The invocation counters of HLS GMAC. A counter must never repeat under one key, so each server system
// title has its own counter in a small file of the folder, and the next value is written to disk (a new
// file, synced, renamed over the old one) before it is handed out. The first value is 1.
class T_HLS_InvocationCounters {
public:
    // pFolder ends with a separator, or is empty for the current directory.
    explicit T_HLS_InvocationCounters(Korvel::System::UnicodeString pFolder) : pvFolder(std::move(pFolder)) {}

    // The next counter of the server pServerTitle, stored before it is returned. Fails when the title is
    // empty, when the stored value cannot be read, when the counter is spent, and when it cannot be stored.
    bool Next(Korvel::System::TError& pErr, const Korvel::System::TByteVector& pServerTitle, uint32_t& pCounter) const;

    // "hls_gmac_<title in hexadecimal>.ic".
    static Korvel::System::UnicodeString FileName(const Korvel::System::TByteVector& pServerTitle);
    // The stored form: the last counter handed out, in decimal, and a line end. False for anything else.
    static bool ParseText(const std::string& pText, uint32_t& pCounter);

private:
    Korvel::System::UnicodeString pvFolder;

    bool Store(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pFile, uint32_t pCounter) const;
};

} // namespace Korvel::Elmeter

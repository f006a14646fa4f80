#pragma once

// Lines of text read from and written to UTF-8 files.

#include <vector>

#include "zr_error.h"

namespace Korvel::System {

class TStringList {
public:
    std::vector<UnicodeString> Lines;

    void Add(const UnicodeString& pStr) { Lines.push_back(pStr); }
    // Empties the list, then reads the file; a leading byte-order mark is dropped.
    bool LoadFromFile(TError& pErr, const UnicodeString& pFileName);
    // Appends the lines of UTF-8 bytes: LF ends a line, a CR right before it is dropped.
    bool Parse(TError& pErr, const TByteVector& pBuf);
    // Byte-order mark, then every line with CR LF.
    bool SaveToFile(TError& pErr, const UnicodeString& pFileName) const;
};

} // namespace Korvel::System

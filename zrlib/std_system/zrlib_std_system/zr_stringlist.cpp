/*
 * Loads and saves a list of text lines as UTF-8 files. LoadFromFile reads the bytes and splits the
 * converted text into Lines; SaveToFile writes a byte order mark and the lines, each ending in
 * CRLF. Both turn exceptions into a TError and return false.
 */
#include "zr_stringlist.h"

#include <fstream>

#include "zr_files.h"

namespace Korvel::System {

bool TStringList::LoadFromFile(TError& pErr, const UnicodeString& pFileName)
{
    try {
        // Cleared first, so no earlier lines stay after a load.
        Lines.clear();
        TByteVector bytes;
        if (!File_LoadTextBytes(pErr, pFileName, bytes))
            return false;
        return bytes.empty() || Parse(pErr, bytes);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TStringList::LoadFromFile");
        return false;
    }
}

bool TStringList::Parse(TError&, const TByteVector& pBuf)
{
    UnicodeString text;
    StrConvert_Utf8ToWStr(pBuf, text);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find(L'\n', start);
        if (end == UnicodeString::npos) {
            Lines.push_back(text.substr(start));
            break;
        }
        // One CR before the LF is dropped, so "a\r\nb\n" gives "a" and "b". A final newline adds
        // no empty line, while empty lines in between are kept.
        std::size_t lineEnd = end;
        if (lineEnd > start && text[lineEnd - 1] == L'\r')
            --lineEnd;
        Lines.push_back(text.substr(start, lineEnd - start));
        start = end + 1;
    }
    return true;
}

bool TStringList::SaveToFile(TError& pErr, const UnicodeString& pFileName) const
{
    try {
        std::ofstream out(File_ToPath(pFileName), std::ios::binary | std::ios::trunc);
        if (!out) {
            pErr.Set_OpenError(L"Ошибка открытия файла", pFileName);
            return false;
        }
        // The mark comes first, and every line, the last included, ends with CRLF; an empty list
        // writes only the mark.
        AnsiString bytes("\xEF\xBB\xBF");
        for (const auto& line : Lines) {
            bytes += StrConvert_WStrToUtf8(line);
            bytes += "\r\n";
        }
        if (!out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())).flush()) {
            pErr.Set(C_ERC_CommonWrite, L"Ошибка записи файла", pFileName);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TStringList::SaveToFile");
        return false;
    }
}

} // namespace Korvel::System

/*
 * Parses brace-delimited parameter text into a tree of T_TreeParamObject nodes. T_TreeParam::Parse
 * strips CR bytes, converts the UTF-8 buffer to a wide string and hands it to TTreeParser. The
 * parser's single cursor walks the text once: Run finds each top-level "{" and ParseObject reads
 * the tag and name header. ParseBody then alternates between nested objects, recursing with a
 * depth count, and ParseParam lines until the matching "}". Any failure stops the walk and records
 * a message in the shared TError, with a line and column built by PlaceText.
 */
#include "zr_paramtree.h"

#include <algorithm>

#include "zr_files.h"
#include "zr_limits.h"

namespace Korvel::System {

namespace {

// Marks a failure that has no position in the text, such as running out of text; Fail then passes
// an empty place instead of a line and column.
constexpr std::size_t C_NoPlace = UnicodeString::npos;

// Characters that may not appear between a parameter name and its "=", and that CheckSymbReserved
// rejects.
bool IsReserved(wchar_t pC)
{
    return pC == L'#' || pC == L',' || pC == L'/' || pC == L'=' || pC == L'[' || pC == L']' || pC == L'{' ||
           pC == L'}';
}

// Gives the character that ends a quoted word starting with pC, or 0 when pC opens no quote; "["
// is closed by "]".
wchar_t ClosingQuote(wchar_t pC)
{
    switch (pC) {
    case L'\'':
        return L'\'';
    case L'"':
        return L'"';
    case L'[':
        return L']';
    default:
        return 0;
    }
}

// "Строка L, колонка C": line from 1, column from 0; a place past the text is line 0, column 0.
UnicodeString PlaceText(const UnicodeString& pStr, std::size_t pPos)
{
    std::size_t line = 0;
    std::size_t column = 0;
    if (pPos < pStr.size()) {
        line = 1 + static_cast<std::size_t>(std::count(pStr.begin(), pStr.begin() + pPos, L'\n'));
        // Position 0 has no character before it, so rfind is skipped to keep pPos - 1 from
        // wrapping.
        const std::size_t lastEnd = pPos == 0 ? UnicodeString::npos : pStr.rfind(L'\n', pPos - 1);
        column = lastEnd == UnicodeString::npos ? pPos : pPos - lastEnd - 1;
    }
    return L"Строка " + Str_ToString_UInt(line) + L", колонка " + Str_ToString_UInt(column);
}

// Holds the text by reference, so the string must outlive the parser; pvI is its only state and
// every step moves it forward.
class TTreeParser {
public:
    TTreeParser(TError& pErr, const UnicodeString& pText) : pvErr(pErr), pvS(pText) {}

    // Text outside braces at the top level is skipped one character at a time; objects parsed
    // before a failure stay appended to pItems.
    bool Run(std::vector<std::unique_ptr<T_TreeParamObject>>& pItems)
    {
        while (pvI < pvS.size()) {
            if (IsCommentStart()) {
                SkipComment();
            } else if (pvS[pvI] == L'{') {
                ++pvI;
                auto obj = std::make_unique<T_TreeParamObject>();
                if (!ParseObject(*obj, 1))
                    return false;
                pItems.push_back(std::move(obj));
            } else {
                ++pvI;
            }
        }
        return true;
    }

private:
    TError& pvErr;
    const UnicodeString& pvS;
    std::size_t pvI = 0;

    bool AtEnd() const { return pvI >= pvS.size(); }
    bool AtLineEnd() const { return !AtEnd() && pvS[pvI] == L'\n'; }

    bool Fail(const wchar_t* pMes, std::size_t pPlace)
    {
        pvErr.Set_InvalidData(pMes, pPlace == C_NoPlace ? UnicodeString() : PlaceText(pvS, pPlace));
        return false;
    }

    bool IsCommentStart() const
    {
        if (AtEnd())
            return false;
        const wchar_t c = pvS[pvI];
        const wchar_t next = pvI + 1 < pvS.size() ? pvS[pvI + 1] : 0;
        return c == L'#' || (c == L'/' && (next == L'/' || next == L'*'));
    }

    // Leaves the position on the line end of a line comment, past the "*/" of a block comment.
    void SkipComment()
    {
        // Only reached after IsCommentStart held, so for "/" the next character exists; an
        // unclosed block comment runs to the end of the text.
        if (pvS[pvI] == L'/' && pvS[pvI + 1] == L'*') {
            const std::size_t end = pvS.find(L"*/", pvI + 2);
            pvI = end == UnicodeString::npos ? pvS.size() : end + 2;
            return;
        }
        SkipToLineEnd();
    }

    void SkipToLineEnd()
    {
        const std::size_t end = pvS.find(L'\n', pvI);
        pvI = end == UnicodeString::npos ? pvS.size() : end;
    }

    void SkipBlanks()
    {
        while (!AtEnd() && (pvS[pvI] == L' ' || pvS[pvI] == L'\t'))
            ++pvI;
    }

    // Skips blanks, at most one comment and the blanks after it, so a block comment may sit
    // between the two header words.
    void SkipGap()
    {
        SkipBlanks();
        if (IsCommentStart()) {
            SkipComment();
            SkipBlanks();
        }
    }

    // A quoted word leaves the position past its closing character; a plain word on the
    // character that ended it (blank, tab, "=", line end or comment start).
    bool ReadWord(UnicodeString& pWord)
    {
        pWord.clear();
        if (AtEnd())
            return true;
        const wchar_t close = ClosingQuote(pvS[pvI]);
        if (close != 0) {
            // A quoted word may span lines and contain blanks; an empty pair of quotes gives an
            // empty word.
            const std::size_t end = pvS.find(close, pvI + 1);
            if (end == UnicodeString::npos)
                return Fail(L"Не найден замыкающий обрамитель", pvI);
            pWord = pvS.substr(pvI + 1, end - pvI - 1);
            pvI = end + 1;
            return true;
        }
        const std::size_t begin = pvI;
        while (!AtEnd() && pvS[pvI] != L' ' && pvS[pvI] != L'\t' && pvS[pvI] != L'=' && pvS[pvI] != L'\n' &&
               !IsCommentStart())
            ++pvI;
        pWord = pvS.substr(begin, pvI - begin);
        return true;
    }

    bool ParseObject(T_TreeParamObject& pObj, unsigned pDepth)
    {
        // Run starts at depth 1 and each nested "{" adds one; the reported place pvI - 1 is the
        // brace just consumed.
        if (pDepth > C_TreeParam_MaxDepth)
            return Fail(L"Превышена вложенность объектов", pvI - 1);
        UnicodeString tag;
        UnicodeString name;
        SkipGap();
        if (AtEnd() || AtLineEnd())
            return Fail(L"Отсутствует название объекта", pvI);
        const std::size_t headerPos = pvI;
        if (!ReadWord(tag))
            return false;
        SkipGap();
        if (AtEnd() || AtLineEnd())
            return Fail(L"Отсутствует название объекта", pvI);
        if (!ReadWord(name))
            return false;
        // An empty quoted word also lands here, since ReadWord accepts it.
        if (tag.empty() || name.empty())
            return Fail(L"Неправильный формат заголовка объекта", headerPos);
        pObj.Type = T_TreeParamObject::C_Object;
        pObj.Tag = tag;
        pObj.Value = name;
        // Anything after the name on the header line is ignored.
        SkipToLineEnd();
        return ParseBody(pObj, pDepth);
    }

    bool ParseBody(T_TreeParamObject& pObj, unsigned pDepth)
    {
        while (true) {
            SkipBlanks();
            // Running out of text before the closing "}" is reported without a place.
            if (AtEnd())
                return Fail(L"Неожиданный конец файла", C_NoPlace);
            const wchar_t c = pvS[pvI];
            if (c == L'\n') {
                ++pvI;
            } else if (c == L'}') {
                ++pvI;
                return true;
            } else if (IsCommentStart()) {
                SkipComment();
            } else if (c == L'{') {
                ++pvI;
                auto sub = std::make_unique<T_TreeParamObject>();
                if (!ParseObject(*sub, pDepth + 1))
                    return false;
                pObj.SubItems.push_back(std::move(sub));
            } else if (!ParseParam(pObj)) {
                return false;
            }
        }
    }

    bool ParseParam(T_TreeParamObject& pObj)
    {
        const std::size_t namePos = pvI;
        UnicodeString name;
        if (!ReadWord(name))
            return false;
        if (name.empty())
            return Fail(L"Отсутствует имя параметра", namePos);
        if (AtEnd())
            return Fail(L"Неожиданный конец файла", C_NoPlace);
        // Between the name and "=" any character except the reserved ones is passed over, so for
        // "a b = 1" the name is "a".
        while (!AtEnd() && pvS[pvI] != L'=') {
            if (IsReserved(pvS[pvI]))
                return Fail(L"Ошибка парсинга", pvI);
            ++pvI;
        }
        if (AtEnd())
            return Fail(L"Ошибка парсинга", pvI);
        ++pvI;
        SkipBlanks();
        // A value may not start with a second "=" or a comment character; "/" is refused even when
        // no comment follows.
        if (AtEnd() || pvS[pvI] == L'=' || pvS[pvI] == L'#' || pvS[pvI] == L'/')
            return Fail(L"Ошибка парсинга", pvI);
        if (AtLineEnd())
            return Fail(L"Отсутствует значение параметра", pvI);
        // Taken before ReadWord moves on, because only an unquoted word can stop on a comment
        // start, which must then be skipped.
        const bool quoted = ClosingQuote(pvS[pvI]) != 0;
        UnicodeString value;
        if (!ReadWord(value))
            return false;
        if (!quoted && IsCommentStart())
            SkipComment();
        auto param = std::make_unique<T_TreeParamObject>();
        param->Type = T_TreeParamObject::C_Param;
        param->Tag = name;
        param->Value = value;
        pObj.SubItems.push_back(std::move(param));
        return true;
    }
};

} // namespace

bool T_TreeParam::LoadFromFile(TError& pErr, const UnicodeString& pFileName)
{
    try {
        Clear();
        TByteVector bytes;
        if (!File_LoadTextBytes(pErr, pFileName, bytes))
            return false;
        // An empty file is a success with no items; the Clear above means a failed load leaves
        // only what Parse had added.
        return bytes.empty() || Parse(pErr, bytes);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TreeParam::LoadFromFile");
        return false;
    }
}

bool T_TreeParam::Parse(TError& pErr, TByteVector& pBuf)
{
    try {
        // Removing CR makes every line end a single "\n", which AtLineEnd, SkipToLineEnd and
        // PlaceText rely on.
        pBuf.erase(std::remove(pBuf.begin(), pBuf.end(), static_cast<unsigned char>('\r')), pBuf.end());
        UnicodeString text;
        StrConvert_Utf8ToWStr(pBuf, text);
        return TTreeParser(pErr, text).Run(Items);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_TreeParam::Parse");
        return false;
    }
}

bool T_TreeParam::CheckSymbReserved(TError& pErr, const UnicodeString& pStr, std::size_t pIdx)
{
    // An index past the end of the string counts as not reserved.
    if (pIdx >= pStr.size() || !IsReserved(pStr[pIdx]))
        return true;
    pErr.Set_Parse(L"Недопустимый символ", PlaceText(pStr, pIdx));
    return false;
}

} // namespace Korvel::System

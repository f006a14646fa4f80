#pragma once

// A parameter file of brace objects parsed into a tree:
//   { tag name          <- object header; the rest of the header line is ignored
//       param = value   <- a parameter; words may be quoted with '', "" or []
//       { tag name ... } <- nested object
//   }
// Comments: "#" and "//" to the line end, "/* ... */".

#include <memory>
#include <vector>

#include "zr_error.h"

namespace Korvel::System {

class T_TreeParamObject {
public:
    enum E_Type { C_Object = 0, C_Param = 1 };

    E_Type Type = C_Object;
    UnicodeString Tag;   // object tag word or parameter name
    UnicodeString Value; // object name or parameter value
    std::vector<std::unique_ptr<T_TreeParamObject>> SubItems;
};

class T_TreeParam {
public:
    std::vector<std::unique_ptr<T_TreeParamObject>> Items;

    T_TreeParam() = default;
    T_TreeParam(const T_TreeParam&) = delete;
    T_TreeParam& operator=(const T_TreeParam&) = delete;
    T_TreeParam(T_TreeParam&&) noexcept = default;
    T_TreeParam& operator=(T_TreeParam&&) noexcept = default;

    bool LoadFromFile(TError& pErr, const UnicodeString& pFileName);
    // Objects parsed before the first failing one stay in Items. CR bytes are removed from pBuf.
    bool Parse(TError& pErr, TByteVector& pBuf);
    void Clear() { Items.clear(); }

    // False with a parse error and the place when the character at pIdx is reserved.
    static bool CheckSymbReserved(TError& pErr, const UnicodeString& pStr, std::size_t pIdx);
};

} // namespace Korvel::System

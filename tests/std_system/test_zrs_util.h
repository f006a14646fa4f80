#pragma once

// Small helpers shared by the ZRS tests.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "zr_zrs.h"

namespace ZrsTest {

using namespace Korvel::System;

inline TSmartBuffer Bytes(const std::string& pHex)
{
    TSmartBuffer buffer;
    buffer.SetFromHexString(std::wstring(pHex.begin(), pHex.end()));
    return buffer;
}

inline std::string Hex(const TByteVector& pBytes)
{
    static const char* const C_Digits = "0123456789ABCDEF";
    std::string text;
    for (const unsigned char byte : pBytes) {
        if (!text.empty()) text += ' ';
        text += C_Digits[byte >> 4];
        text += C_Digits[byte & 0x0F];
    }
    return text;
}

// The element with its tag, as hex; "FAILED" when the encoder refuses.
inline std::string EncodeHex(ZRS_Base& pElem)
{
    TError err;
    TSmartBuffer buffer;
    if (!pElem.Encode(err, buffer, true)) return "FAILED " + Hex(buffer);
    return Hex(buffer);
}

// pDepth tagged structures, each the only field (number 1) of the one before.
inline std::string NestedTagStructs(unsigned pDepth)
{
    std::string hex;
    for (unsigned i = 1; i < pDepth; ++i) hex += "21 01 01 ";
    return hex + "21 00";
}

// pDepth arrays of one element each; the innermost is empty.
inline std::string NestedArrays(unsigned pDepth)
{
    std::string hex = "01 ";
    for (unsigned i = 1; i < pDepth; ++i) hex += "01 01 ";
    return hex + "00 11";
}

struct S_TempDir {
    std::filesystem::path Path;
    S_TempDir()
    {
        Path = std::filesystem::temp_directory_path() /
               ("zr_zrs_test_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(Path);
        std::filesystem::create_directories(Path);
    }
    ~S_TempDir() { std::filesystem::remove_all(Path); }
    std::wstring File(const char* pName) const { return (Path / pName).wstring(); }
};

} // namespace ZrsTest

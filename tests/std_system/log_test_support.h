/*
 * TTempFolder makes a uniquely named folder in the system temporary directory with mkdtemp and
 * removes it with all its contents when it goes out of scope; ReadBytes and WriteBytes move whole
 * files as raw bytes.
 */
#pragma once

// A unique temporary folder per test, removed afterwards, and whole-file readers.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "zr_strings.h"

namespace Korvel::System::Test {

class TTempFolder {
public:
    TTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zrlog_XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place; on failure the path stays empty, Path() returns an
        // empty path and the destructor removes nothing.
        if (mkdtemp(pattern.data()) != nullptr)
            pvPath = pattern;
    }
    ~TTempFolder()
    {
        // The error_code form keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        if (!pvPath.empty())
            std::filesystem::remove_all(pvPath, ec);
    }
    // Not copyable, so only one object ever removes the folder.
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return pvPath; }
    // pName under the folder as a wide name.
    UnicodeString W(const std::string& pName = "") const
    {
        return StrConvert_Utf8ToWStr(pName.empty() ? pvPath.string() : (pvPath / pName).string());
    }

private:
    std::filesystem::path pvPath;
};

inline std::string ReadBytes(const std::filesystem::path& pFile)
{
    std::ifstream in(pFile, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::filesystem::path& pFile, const std::string& pBytes)
{
    std::ofstream out(pFile, std::ios::binary | std::ios::trunc);
    out << pBytes;
}

} // namespace Korvel::System::Test

// Replays a fuzz entry point over its corpus: every file under the given folders (or the given files) is fed
// to LLVMFuzzerTestOneInput once. The sanitizers of the test build do the checking; an empty corpus fails,
// so a target whose corpus went missing is noticed.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize);

namespace {

bool ReplayFile(const std::filesystem::path& pPath)
{
    std::ifstream in(pPath, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", pPath.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A zero-length input still gets a valid pointer, as libFuzzer gives it.
    const uint8_t none = 0;
    LLVMFuzzerTestOneInput(bytes.empty() ? &none : reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    unsigned replayed = 0;
    for (int i = 1; i < argc; ++i) {
        const fs::path arg(argv[i]);
        std::error_code ec;
        if (fs::is_directory(arg, ec)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(arg))
                if (entry.is_regular_file())
                    files.push_back(entry.path());
            for (const auto& file : files) {
                if (!ReplayFile(file))
                    return 1;
                ++replayed;
            }
        } else {
            if (!ReplayFile(arg))
                return 1;
            ++replayed;
        }
    }
    std::printf("replayed %u inputs\n", replayed);
    return replayed == 0 ? 1 : 0;
}

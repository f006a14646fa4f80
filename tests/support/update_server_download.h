#pragma once

// The update server's side of a check for updates: the answer to UpdInfoRequest. C_GetInfo gets an
// UpdateResponse whose file list the server builds itself from a fixture folder (relative names, sizes,
// modification times), C_GetFilePart gets the file asked for as one Put or in PutParts. The request carries
// no offset, so the server keeps the position in the file itself. Faults are scripted per file and part:
// an early last part, a foreign FileID, another FileSize, an Offset out of step, bytes past the end, a
// Cancel, another sub-command; a hostile name is a listed entry renamed by the test. A file's bytes are read
// from its fixture as they go out, so a large file, sent whole, is never held.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "test_zrs.h"

namespace Korvel::Test {

// One entry of the package the server hands out: as the file list carries it, and where its bytes are.
struct S_TestUpdPackageFile {
    uint32_t ID = 1;
    std::wstring RelPath; // target folder, "/" between parts; empty for the root
    std::wstring Name;
    uint64_t Size = 0;
    int32_t Time = 0; // last change, seconds since 1970 UTC
    bool IsDirectory = false;
    std::filesystem::path Source; // the fixture file; empty for a folder
};

// The entries of pFolder and every folder below it, a folder before its contents, the entries of one folder
// in name order, numbered from 1.
std::vector<S_TestUpdPackageFile> TestUpd_ListFolder(const std::filesystem::path& pFolder);

struct S_TestUpdDownload {
    enum class E_Fault {
        EarlyLastPart,   // the part is marked last although the file goes on
        ForeignFileID,   // the part names another file
        OtherFileSize,   // the part gives the file another size
        OffsetOutOfStep, // the part says it starts one byte further on
        BytesPastEnd,    // the part carries one byte more than the file has
        Cancel,          // a Cancel in the part's place
        OtherSubCmd,     // the part with the sub-command FaultSubCmd
    };
    struct S_PartFault {
        uint32_t FileID = 0;
        unsigned Part = 1; // from 1
        E_Fault Fault = E_Fault::Cancel;
    };

    uint8_t WareState = 1;
    std::vector<S_TestUpdPackageFile> Files;
    // Bytes of one PutPart; 0: every file in one Put.
    std::size_t PartSize = 0;
    // Whether the parts carry their Offset.
    bool WithOffset = true;
    std::vector<S_PartFault> Faults;
    uint8_t FaultSubCmd = 7;
};

// One piece of an answer's bytes: these bytes, or Count bytes of the file Source from At.
struct S_TestUpdPiece {
    explicit S_TestUpdPiece(TByteVector pBytes) : Bytes(std::move(pBytes)) {}
    S_TestUpdPiece(std::filesystem::path pSource, uint64_t pAt, uint64_t pCount)
        : Source(std::move(pSource)), At(pAt), Count(pCount)
    {
    }

    TByteVector Bytes;
    std::filesystem::path Source;
    uint64_t At = 0;
    uint64_t Count = 0;
};

// An answer: its unit, and where that is a FileTransfer, the file's bytes its body carries (its field 6 is
// empty in the unit), followed by Extra.
struct S_TestUpdAnswer {
    // A unit alone.
    S_TestUpdAnswer(S_TestZrs pUnit) : Unit(std::move(pUnit)) {}
    S_TestUpdAnswer(S_TestZrs pUnit, S_TestUpdPiece pBody, TByteVector pExtra)
        : Unit(std::move(pUnit)), Body(std::move(pBody)), Extra(std::move(pExtra))
    {
    }

    S_TestZrs Unit;
    std::optional<S_TestUpdPiece> Body;
    TByteVector Extra;
};

// The answer's bytes in the order they go out.
std::vector<S_TestUpdPiece> TestUpd_Pieces(const S_TestUpdAnswer& pAnswer);

// One session's answers to the UpdInfoRequests.
class T_TestUpdDownloadSession {
public:
    explicit T_TestUpdDownloadSession(const S_TestUpdDownload& pDownload) : pvD(pDownload) {}

    // The answer to the request body pRequest.
    S_TestUpdAnswer Answer(const S_TestZrs& pRequest);

private:
    const S_TestUpdDownload& pvD;
    // The file being sent, its next byte and its next part.
    uint32_t pvFileID = 0;
    uint64_t pvAt = 0;
    unsigned pvPart = 0;

    S_TestZrs Info() const;
    S_TestUpdAnswer NextPart(uint32_t pFileID);
};

} // namespace Korvel::Test

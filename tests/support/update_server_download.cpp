/*
 * Plays the update server's side of a package download for tests. A folder is listed depth first
 * into numbered file records. A session then answers each request unit in one of two ways: with an
 * information unit that carries those records, or with a FileTransfer unit for the next part of
 * one file, whose bytes stay on disk. TestUpd_Pieces turns an answer into the pieces to send: the
 * encoding up to the file body plus its length, the body from the file, any extra bytes, and the
 * rest of the encoding. Faults listed per file and part in the download settings change what a
 * part's unit says.
 */
#include "update_server_download.h"

#include <sys/stat.h>

#include <algorithm>

#include "update_server_emulator.h"

namespace Korvel::Test {

namespace {

// The sub-commands of UpdInfoRequest and FileTransfer, and the GoodBye reasons the server gives here.
constexpr uint16_t C_DlGetInfo = 0;
constexpr uint16_t C_DlGetFilePart = 2;
constexpr uint8_t C_DlPut = 2;
constexpr uint8_t C_DlCancel = 3;
constexpr uint8_t C_DlPutPart = 6;
constexpr uint8_t C_DlByeUnknownCmd = 5;
constexpr uint8_t C_DlByeInvalidData = 6;
// A foreign file is named by the asked one's ID plus this.
constexpr uint32_t C_DlForeignIdStep = 1000;

int32_t DlModified(const std::filesystem::path& pPath)
{
    struct stat info {};
    // Modification time in whole seconds, cut to 32 bits; 0 when stat fails.
    return ::stat(pPath.c_str(), &info) == 0 ? static_cast<int32_t>(info.st_mtime) : 0;
}

void DlList(const std::filesystem::path& pRoot, const std::filesystem::path& pFolder,
            std::vector<S_TestUpdPackageFile>& pOut)
{
    std::vector<std::filesystem::path> entries;
    for (const auto& entry : std::filesystem::directory_iterator(pFolder))
        entries.push_back(entry.path());
    // Sorting by path fixes the order, which directory_iterator leaves open, so the IDs are the
    // same on every run.
    std::sort(entries.begin(), entries.end());
    for (const std::filesystem::path& path : entries) {
        S_TestUpdPackageFile file;
        // IDs count from 1 in depth-first order, each folder before its contents: a root holding
        // folder a (with file x) and file b gives a=1, x=2, b=3.
        file.ID = static_cast<uint32_t>(pOut.size() + 1);
        // Entries directly in the root have the parent ".", which is sent as an empty relative
        // path; deeper ones use '/' separators.
        const std::filesystem::path parent = path.parent_path().lexically_relative(pRoot);
        // Names are UTF-8 on disk, whatever the locale of the test.
        file.RelPath = parent == "." ? std::wstring() : Korvel::System::StrConvert_Utf8ToWStr(parent.generic_string());
        file.Name = Korvel::System::StrConvert_Utf8ToWStr(path.filename().string());
        file.Time = DlModified(path);
        file.IsDirectory = std::filesystem::is_directory(path);
        // Folders get no Size and no Source; the empty Source is what keeps NextPart from serving
        // them.
        if (!file.IsDirectory) {
            file.Size = std::filesystem::file_size(path);
            file.Source = path;
        }
        pOut.push_back(file);
        if (file.IsDirectory)
            DlList(pRoot, path, pOut);
    }
}

S_TestZrs DlGoodBye(uint8_t pReason)
{
    return TestUpd_Unit(TestUpdTag::GoodBye, {{1, TestZrs_Int(TestZrsTag::UInt8, pReason)}});
}

S_TestZrs DlNoDate() { return TestZrs_DateTime(1900, 1, 1, 0, 0, 0, 0); }

} // namespace

std::vector<S_TestUpdPackageFile> TestUpd_ListFolder(const std::filesystem::path& pFolder)
{
    std::vector<S_TestUpdPackageFile> files;
    DlList(pFolder, pFolder, files);
    return files;
}

std::vector<S_TestUpdPiece> TestUpd_Pieces(const S_TestUpdAnswer& pAnswer)
{
    // Without a body the whole unit is one piece.
    if (!pAnswer.Body)
        return {S_TestUpdPiece(TestZrs_Encode(pAnswer.Unit))};
    TByteVector before;
    TByteVector after;
    // The body is left out of field 6 inside the unit's field 2; at throws when either field is
    // missing.
    TestZrs_EncodeAround(pAnswer.Unit, pAnswer.Unit.Fields.at(2).Fields.at(6), before, after);
    const uint64_t length = pAnswer.Body->Count + pAnswer.Extra.size();
    // The left-out octet-string body begins with its length, which the encoder would have written,
    // so four big-endian bytes are added here: 0x1234 becomes 00 00 12 34. Extra bytes count
    // toward the length.
    for (int shift = 24; shift >= 0; shift -= 8)
        before.push_back(static_cast<uint8_t>(length >> shift));
    return {S_TestUpdPiece(std::move(before)), *pAnswer.Body, S_TestUpdPiece(pAnswer.Extra),
            S_TestUpdPiece(std::move(after))};
}

S_TestUpdAnswer T_TestUpdDownloadSession::Answer(const S_TestZrs& pRequest)
{
    // A request without field 3 reads as 0, which is GetInfo.
    switch (pRequest.NumberOf(3, 0)) {
    case C_DlGetInfo:
        return {Info()};
    case C_DlGetFilePart:
        return NextPart(static_cast<uint32_t>(pRequest.NumberOf(4, 0)));
    default:
        return {DlGoodBye(C_DlByeUnknownCmd)};
    }
}

S_TestZrs T_TestUpdDownloadSession::Info() const
{
    std::vector<S_TestZrs> files;
    for (const S_TestUpdPackageFile& file : pvD.Files)
        files.push_back(
            TestUpd_FileRecord({file.ID, file.RelPath, file.Name, file.Size, file.Time, file.IsDirectory}));
    return TestUpd_Unit(TestUpdTag::UpdInfoResponse,
                        {{1, TestZrs_Int(TestZrsTag::UInt8, pvD.WareState)},
                         {2, TestZrs_Int(TestZrsTag::UInt32, 7)},
                         {3, TestZrs_Int(TestZrsTag::UInt16, 1)},
                         {4, TestZrs_Int(TestZrsTag::UInt16, 3)},
                         {5, TestZrs_Int(TestZrsTag::UInt32, 1)},
                         {6, TestZrs_Utf16(L"Петров")},
                         {7, TestZrs_Utf16(L"")},
                         {8, TestZrs_DateTime(2024, 5, 6, 7, 8, 9, 0)},
                         {9, DlNoDate()},
                         {10, TestZrs_Array(TestZrsTag::Array32, TestZrsTag::TagStruct, std::move(files))}});
}

S_TestUpdAnswer T_TestUpdDownloadSession::NextPart(uint32_t pFileID)
{
    const auto file = std::find_if(pvD.Files.begin(), pvD.Files.end(), [pFileID](const S_TestUpdPackageFile& pFile) {
        // Folders and unknown IDs end the session with InvalidData.
        return pFile.ID == pFileID && !pFile.Source.empty();
    });
    if (file == pvD.Files.end())
        return {DlGoodBye(C_DlByeInvalidData)};
    // A request for another file, or for the same file after its last part, starts again at offset
    // 0 and part 1.
    if (pFileID != pvFileID) {
        pvFileID = pFileID;
        pvAt = 0;
        pvPart = 0;
    }
    ++pvPart;
    // The size is read from disk again here, while field 3 sends the size recorded at listing.
    const uint64_t fileBytes = std::filesystem::file_size(file->Source);
    const bool whole = pvD.PartSize == 0;
    // With PartSize 0 the whole file goes at once. Otherwise a 10-byte file with PartSize 4 goes
    // out as 4, 4 and 2 bytes at offsets 0, 4 and 8, and the third part is last because 8 + 2 >=
    // 10.
    const uint64_t count = whole ? fileBytes : std::min<uint64_t>(pvD.PartSize, fileBytes - pvAt);
    S_TestUpdPiece body(file->Source, pvAt, count);
    TByteVector extra;
    uint8_t subCmd = whole ? C_DlPut : C_DlPutPart;
    uint32_t id = pFileID;
    uint64_t size = file->Size;
    uint64_t offset = pvAt;
    bool withOffset = !whole && pvD.WithOffset;
    bool last = pvAt + count >= fileBytes;
    // Faults for this file and part number apply in list order, so several can combine on one
    // part.
    for (const S_TestUpdDownload::S_PartFault& fault : pvD.Faults) {
        if (fault.FileID != pFileID || fault.Part != pvPart)
            continue;
        switch (fault.Fault) {
        case S_TestUpdDownload::E_Fault::EarlyLastPart: last = true; break;
        case S_TestUpdDownload::E_Fault::ForeignFileID: id += C_DlForeignIdStep; break;
        case S_TestUpdDownload::E_Fault::OtherFileSize: size += 1; break;
        case S_TestUpdDownload::E_Fault::OffsetOutOfStep:
            offset += 1;
            withOffset = true;
            break;
        case S_TestUpdDownload::E_Fault::BytesPastEnd: extra.push_back(0x5A); break;
        case S_TestUpdDownload::E_Fault::Cancel:
            subCmd = C_DlCancel;
            // Cancel sends no body bytes, yet the cursor below still moves on by count.
            body.Count = 0;
            break;
        case S_TestUpdDownload::E_Fault::OtherSubCmd: subCmd = pvD.FaultSubCmd; break;
        }
    }
    pvAt += count;
    if (whole || last)
        pvFileID = 0;
    // Field 6 stays empty; its bytes are the body piece that TestUpd_Pieces puts in its place.
    std::map<uint8_t, S_TestZrs> fields{{1, TestZrs_Int(TestZrsTag::UInt8, subCmd)},
                                        {2, TestZrs_Int(TestZrsTag::UInt32, id)},
                                        {3, TestZrs_Int(TestZrsTag::UInt64, size)},
                                        {4, TestZrs_Utf16(file->RelPath)},
                                        {5, TestZrs_Utf16(file->Name)},
                                        {6, TestZrs_Bytes(TestZrsTag::OctetString32, {})},
                                        {7, TestZrs_Int(TestZrsTag::SInt64,
                                                        static_cast<uint64_t>(static_cast<int64_t>(file->Time)))}};
    // The offset is sent only in part mode with WithOffset on, or whenever OffsetOutOfStep forces
    // it.
    if (withOffset)
        fields[11] = TestZrs_Int(TestZrsTag::UInt64, offset);
    // The last-part flag is sent only in part mode.
    if (!whole)
        fields[12] = TestZrs_Int(TestZrsTag::Bool, last ? 1 : 0);
    return {TestUpd_Unit(TestUpdTag::FileTransfer, std::move(fields)), body, extra};
}

} // namespace Korvel::Test

/*
 * Builds, copies, merges and serializes lists of file entries for the update protocol. LoadList
 * fills a list from a folder tree, CreateRelativePath then gives each entry a target folder and
 * name relative to that folder, and EncodeToZRS and ParseFromZRS move the list to and from a ZRS
 * array with one tagged structure per entry, using the field numbers below. Entries are held by
 * shared pointer: copying a list deep-copies every entry, while lookups hand back the held entry
 * itself, so a change through it changes the list. Merging matches entries by their target
 * relative name and gives new ones one past the largest ID.
 */
#include "zr_update_filelist.h"

#include <algorithm>
#include <boost/filesystem/operations.hpp>
#include <boost/filesystem/path.hpp>

#include "zr_files.h"

namespace Korvel::System {

namespace {

namespace bfs = boost::filesystem;

// The field numbers of an entry's tagged structure; both sides read units by them, so renumbering
// one breaks parsing on the other side.
enum E_FileInfoField : unsigned {
    C_FIF_ID = 1,
    C_FIF_FileNameSrc = 2,
    C_FIF_GenericPath = 3,
    C_FIF_GenericWString = 4,
    C_FIF_IsDirectory = 5,
    C_FIF_TimeEdit = 6,
    C_FIF_DTEdit = 7,
    C_FIF_Size = 8,
    // 9 is never used
    C_FIF_TrgRelPath = 10,
    C_FIF_TrgName = 11,
    C_FIF_StorageName = 12,
    C_FIF_UpdateUserID = 13,
    C_FIF_UpdateTime = 14,
    C_FIF_UpdateID = 15,
};

// Wide names reach the file system as the library's other file helpers hand them over.
bfs::path FileListPath(const UnicodeString& pName) { return bfs::path(File_ToPath(pName).native()); }

// Both branches give the generic form with '/' separators; elsewhere the narrow string is taken as
// UTF-8.
UnicodeString FileListWide(const bfs::path& pPath)
{
#ifdef _WIN32
    return pPath.generic_wstring();
#else
    return StrConvert_Utf8ToWStr(pPath.generic_string());
#endif
}

// A 32-bit time travels sign-extended in 64 bits; the reader keeps the low 32 bits.
int32_t FileListLow32(long long pValue) { return static_cast<int32_t>(static_cast<uint32_t>(pValue)); }

} // namespace

// A function-local static, built once on the first call; parsing uses it for a missing edit date.
const TDateTime& UPD_NoDateTime()
{
    static const TDateTime date(1900, 1, 1);
    return date;
}

// ================= T_UPD_FileInfo =================

bool T_UPD_FileInfo::EncodeToZRS(TError& pErr, ZRS_TagStruct8& pDest) const
{
    // Clearing first means no field left in pDest from earlier contents survives; every field is
    // then written, empty and zero ones included.
    try {
        pDest.Clear();
        pDest.SetFieldAs_UInt32(C_FIF_ID, ID);
        pDest.SetFieldAs_Utf16(C_FIF_FileNameSrc, FileName_Src);
        pDest.SetFieldAs_Utf16(C_FIF_GenericPath, GenericPath);
        pDest.SetFieldAs_Utf16(C_FIF_GenericWString, GenericWString);
        pDest.SetFieldAs_Bool(C_FIF_IsDirectory, IsDirectory);
        // The 32-bit time is sign-extended here; ParseFromZRS keeps only the low 32 bits.
        pDest.SetFieldAs_SInt64(C_FIF_TimeEdit, TimeEdit);
        pDest.SetFieldAs_DateTime(C_FIF_DTEdit, DT_Edit);
        pDest.SetFieldAs_UInt64(C_FIF_Size, Size);
        pDest.SetFieldAs_Utf16(C_FIF_TrgRelPath, TrgRelPath);
        pDest.SetFieldAs_Utf16(C_FIF_TrgName, TrgName);
        pDest.SetFieldAs_Utf16(C_FIF_StorageName, StorageName);
        pDest.SetFieldAs_UInt32(C_FIF_UpdateUserID, UpdateUserID);
        pDest.SetFieldAs_DateTime(C_FIF_UpdateTime, UpdateTime);
        pDest.SetFieldAs_UInt32(C_FIF_UpdateID, UpdateID);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_FileInfo::EncodeToZRS");
        return false;
    }
}

bool T_UPD_FileInfo::ParseFromZRS(TError& pErr, ZRS_TagStruct8& pSource)
{
    try {
        // Every field falls back to a default when absent, so a structure missing fields still
        // parses; only an exception from the accessors fails it.
        ID = pSource.GetFieldValue_UInt32_Def(C_FIF_ID, 0);
        FileName_Src = pSource.GetFieldValue_Utf16_Def(C_FIF_FileNameSrc, L"");
        GenericPath = pSource.GetFieldValue_Utf16_Def(C_FIF_GenericPath, L"");
        GenericWString = pSource.GetFieldValue_Utf16_Def(C_FIF_GenericWString, L"");
        IsDirectory = pSource.GetFieldValue_Bool_Def(C_FIF_IsDirectory, false);
        // Keeps the low 32 bits: 0x100000005 reads as 5, and a negative time sign-extended to 64
        // bits comes back unchanged.
        TimeEdit = FileListLow32(pSource.GetFieldValue_SInt64_Def(C_FIF_TimeEdit, 0));
        DT_Edit = pSource.GetFieldValue_DateTime_Def(C_FIF_DTEdit, UPD_NoDateTime());
        Size = pSource.GetFieldValue_UInt64_Def(C_FIF_Size, 0);
        TrgRelPath = pSource.GetFieldValue_Utf16_Def(C_FIF_TrgRelPath, L"");
        TrgName = pSource.GetFieldValue_Utf16_Def(C_FIF_TrgName, L"");
        StorageName = pSource.GetFieldValue_Utf16_Def(C_FIF_StorageName, L"");
        UpdateUserID = pSource.GetFieldValue_UInt32_Def(C_FIF_UpdateUserID, 0);
        // Unlike DT_Edit, a missing update time becomes a default-constructed TDateTime, not
        // 1900-01-01.
        UpdateTime = pSource.GetFieldValue_DateTime_Def(C_FIF_UpdateTime, TDateTime());
        UpdateID = pSource.GetFieldValue_UInt32_Def(C_FIF_UpdateID, 0);
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_FileInfo::ParseFromZRS");
        return false;
    }
}

UnicodeString T_UPD_FileInfo::GetTargetFullRelName() const
{
    // TrgRelPath "bin" and TrgName "a.dll" give "bin/a.dll"; an empty folder gives just "a.dll".
    // Name lookups and merging match on this string.
    return TrgRelPath.empty() ? TrgName : TrgRelPath + L"/" + TrgName;
}

// Built from ID alone and not from the StorageName field: ID 12 gives "f_12.dat".
UnicodeString T_UPD_FileInfo::GetStorageName() const { return L"f_" + Str_ToString_UInt(ID) + L".dat"; }

// ================= T_UPD_FilesList =================

T_UPD_FilesList::~T_UPD_FilesList() { Clear(); }

T_UPD_FilesList::T_UPD_FilesList(const T_UPD_FilesList& pSrc) { CopyFrom(pSrc); }

T_UPD_FilesList& T_UPD_FilesList::operator=(const T_UPD_FilesList& pSrc)
{
    CopyFrom(pSrc);
    return *this;
}

void T_UPD_FilesList::CopyFrom(const T_UPD_FilesList& pSrc)
{
    // Without this guard, Clear would empty the source before it is copied.
    if (&pSrc == this) return;
    Clear();
    Files.reserve(pSrc.Files.size());
    // Each entry is copied into a new object, so the two lists share no entries.
    for (const T_UPD_FileInfoPTR& file : pSrc.Files) Files.push_back(std::make_shared<T_UPD_FileInfo>(*file));
}

void T_UPD_FilesList::Clear() { Files.clear(); }

unsigned T_UPD_FilesList::GetCount() const { return static_cast<unsigned>(Files.size()); }

unsigned T_UPD_FilesList::GetCount_Files() const
{
    return static_cast<unsigned>(
        std::count_if(Files.begin(), Files.end(), [](const T_UPD_FileInfoPTR& pFile) { return !pFile->IsDirectory; }));
}

uint64_t T_UPD_FilesList::GetSize_Files() const
{
    uint64_t total = 0;
    for (const T_UPD_FileInfoPTR& file : Files)
        if (!file->IsDirectory) total += file->Size;
    return total;
}

// Zero for an empty list, so the first ID handed out from it is 1.
uint32_t T_UPD_FilesList::GetMaxID() const
{
    uint32_t maxID = 0;
    for (const T_UPD_FileInfoPTR& file : Files) maxID = std::max(maxID, file->ID);
    return maxID;
}

// The first non-directory in list order; 0 when there is none, a value LoadList never assigns.
uint32_t T_UPD_FilesList::GetFirstFileID() const
{
    for (const T_UPD_FileInfoPTR& file : Files)
        if (!file->IsDirectory) return file->ID;
    return 0;
}

T_UPD_FileInfoPTR T_UPD_FilesList::GetItemOnID(uint32_t pID) const
{
    for (const T_UPD_FileInfoPTR& file : Files)
        if (file->ID == pID) return file;
    return nullptr;
}

uint32_t T_UPD_FilesList::GetIDOnTrgRelName(const UnicodeString& pRelName) const
{
    // 0 is the not-found answer; an empty name never matches.
    if (pRelName.empty()) return 0;
    for (const T_UPD_FileInfoPTR& file : Files)
        if (file->GetTargetFullRelName() == pRelName) return file->ID;
    return 0;
}

// The listing always walks every folder below pFolder: its one caller asks for that.
bool T_UPD_FilesList::LoadList(TError& pErr, const UnicodeString& pFolder, bool /*pWithRecoursing*/)
{
    Clear();
    // IDs run from 1 in the iterator's order, leaving 0 free to mean none.
    uint32_t nextID = 1;
    try {
        for (bfs::recursive_directory_iterator it(FileListPath(pFolder)), end; it != end; ++it) {
            const bfs::path& path = it->path();
            // bfs::status follows symbolic links, so a link is classed by what it points to.
            const bfs::file_status status = bfs::status(path);
            auto file = std::make_shared<T_UPD_FileInfo>();
            file->ID = nextID++;
            file->FileName_Src = FileListWide(path.filename());
            file->GenericPath = FileListWide(path);
            file->GenericWString = file->GenericPath;
            file->IsDirectory = bfs::is_directory(status);
            // The time is cut to 32 bits first and DT_Edit built from the cut value, so both
            // fields agree.
            file->TimeEdit = FileListLow32(bfs::last_write_time(path));
            file->DT_Edit = static_cast<time_t>(file->TimeEdit);
            // Directories and other non-regular entries get size 0.
            file->Size = bfs::is_regular_file(status) ? bfs::file_size(path) : 0;
            Files.push_back(std::move(file));
        }
        return true;
    } catch (const std::exception& e) {
        // The list was cleared first, so after a failure it holds the entries read before it.
        pErr.Set_Exception(StrConvert_Utf8ToWStr(e.what()), L"");
        return false;
    }
}

bool T_UPD_FilesList::CreateRelativePath(TError& /*pErr*/, const UnicodeString& pFolder)
{
    const bfs::path folder = FileListPath(pFolder);
    for (const T_UPD_FileInfoPTR& file : Files) {
        const bfs::path path = FileListPath(file->GenericPath);
        // Purely textual: folder "/pkg" and path "/pkg/bin/a.dll" give "bin" and "a.dll"; a file
        // directly in the folder gets an empty TrgRelPath. GenericPath must be spelled from the
        // same folder string, as LoadList does.
        file->TrgRelPath = FileListWide(path.lexically_relative(folder).parent_path());
        file->TrgName = FileListWide(path.filename());
    }
    return true;
}

bool T_UPD_FilesList::EncodeToZRS(TError& pErr, ZRS_ArrayBase& pDst) const
{
    const wchar_t* const method = L"T_UPD_FilesList::EncodeToZRS";
    try {
        // The item kind is checked only when something will be added, so an empty list encodes
        // into any array.
        if (!Files.empty() && pDst.ItemsTag != C_ZRSTAG_TaggedStructure8) {
            pErr.Set_InvalidData(L"Ошибка формата ZRS. Элемент массива ожидался TagStruct8", method);
            return false;
        }
        for (const T_UPD_FileInfoPTR& file : Files) {
            // A null cast means the array made an item of another kind.
            auto* item = dynamic_cast<ZRS_TagStruct8*>(pDst.AddNewItem());
            if (item == nullptr) {
                pErr.Set_Internal(L"Ошибка создания структуры ZRS", method);
                return false;
            }
            // On a failure, items already added stay in pDst.
            if (!file->EncodeToZRS(pErr, *item)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        return false;
    }
}

bool T_UPD_FilesList::ParseFromZRS(TError& pErr, ZRS_ArrayBase& pSrc)
{
    try {
        // On a failure the list keeps the entries parsed before the bad item.
        Clear();
        for (unsigned i = 0; i < pSrc.GetCount(); ++i) {
            ZRS_TagStruct8* item = pSrc.GetItemAs_TagStruct8(i);
            if (item == nullptr) {
                pErr.Set_InvalidData(L"Ошибка формата ZRS. Элемент массива ожидался TagStruct8",
                                     L"T_UPD_FilesList::ParseFromZRS");
                return false;
            }
            auto file = std::make_shared<T_UPD_FileInfo>();
            if (!file->ParseFromZRS(pErr, *item)) return false;
            Files.push_back(std::move(file));
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_FilesList::ParseFromZRS");
        return false;
    }
}

uint32_t T_UPD_FilesList::ReplaceOrAppend(uint32_t pReplaceID, const T_UPD_FileInfoPTR& pNewFile)
{
    // ID 0 never looks anything up and always appends; so does an ID not in the list.
    T_UPD_FileInfoPTR target = pReplaceID != 0 ? GetItemOnID(pReplaceID) : nullptr;
    if (!target) {
        target = std::make_shared<T_UPD_FileInfo>();
        // With IDs 1 to 3 present, ReplaceOrAppend(7, x) appends x as ID 4.
        target->ID = GetMaxID() + 1;
        Files.push_back(target);
    }
    const uint32_t id = target->ID;
    *target = *pNewFile;
    // The whole entry is overwritten, then its own ID restored, so it keeps its place and number.
    target->ID = id;
    return id;
}

void T_UPD_FilesList::AppendCopy(const T_UPD_FileInfoPTR& pNewFile)
{
    Files.push_back(std::make_shared<T_UPD_FileInfo>(*pNewFile));
}

void T_UPD_FilesList::AppendFilesWithReplace(const UnicodeString& pOSStorageFolder, const T_UPD_FilesList& pSrc)
{
    // A list merged into itself must not see the entries it appends.
    const std::vector<T_UPD_FileInfoPTR> sources = pSrc.Files;
    // The loop runs over the snapshot taken above, not the live pSrc.Files.
    for (const T_UPD_FileInfoPTR& source : sources) {
        // A name already in the list keeps that entry's ID; with IDs 1 and 2 present, two new
        // names get 3 and then 4, since each new target has its ID set before the next GetMaxID.
        uint32_t id = GetIDOnTrgRelName(source->GetTargetFullRelName());
        T_UPD_FileInfoPTR target = id != 0 ? GetItemOnID(id) : nullptr;
        if (!target) {
            id = GetMaxID() + 1;
            target = std::make_shared<T_UPD_FileInfo>();
            Files.push_back(target);
        }
        // Taken from the source's own ID before the copy, so a source with ID 5 merged as ID 9
        // stores at folder + "/f_5.dat".
        const UnicodeString storageName = pOSStorageFolder + L"/" + source->GetStorageName();
        *target = *source;
        target->ID = id;
        target->StorageName = storageName;
    }
}

} // namespace Korvel::System

#pragma once

// The files of one software package: a descriptor per file or folder, and the list of them that
// the update messages and the ware catalogue carry as a ZRS array of tagged structures.

#include <cstdint>
#include <memory>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "zr_zrs.h"

namespace Korvel::System {

// The date-time of a record that carries none: 1900-01-01 00:00:00.
const TDateTime& UPD_NoDateTime();

class T_UPD_FileInfo {
public:
    uint32_t ID = 1;              // unique within its list
    UnicodeString FileName_Src;   // last element of the path it was found under
    UnicodeString GenericPath;    // the path as found, "/" as separator
    UnicodeString GenericWString; // the same path as a generic wide string
    bool IsDirectory = false;
    int32_t TimeEdit = 0;             // last change, seconds since 1970 UTC; 32 bits, as the server keeps it
    TDateTime DT_Edit{1900, 1, 1};    // the same time as a UTC calendar date-time
    uint64_t Size = 0;                // 0 for anything but a regular file
    UnicodeString TrgRelPath;         // target folder under the package root, "/" between, none around
    UnicodeString TrgName;            // target file name
    UnicodeString StorageName;        // path of the copy in the server's storage
    uint32_t UpdateUserID = 0;        // the server's upload bookkeeping, carried unchanged
    TDateTime UpdateTime;
    uint32_t UpdateID = 0;

    // Replaces every field of pDest by the descriptor's.
    bool EncodeToZRS(TError& pErr, ZRS_TagStruct8& pDest) const;
    // Every field is optional; a missing one takes its empty value (ID 0, DT_Edit 1900-01-01).
    bool ParseFromZRS(TError& pErr, ZRS_TagStruct8& pSource);

    // TrgRelPath "/" TrgName, or TrgName alone for the root: the key lists are matched by.
    UnicodeString GetTargetFullRelName() const;
    // "f_<ID>.dat", the name of the file's copy in the server's storage folder.
    UnicodeString GetStorageName() const;
};

using T_UPD_FileInfoPTR = std::shared_ptr<T_UPD_FileInfo>;

class T_UPD_FilesList {
public:
    std::vector<T_UPD_FileInfoPTR> Files; // in insertion order; lookups hand out these, not copies

    T_UPD_FilesList() = default;
    ~T_UPD_FilesList();
    // Copies are independent: every record is copied.
    T_UPD_FilesList(const T_UPD_FilesList& pSrc);
    T_UPD_FilesList& operator=(const T_UPD_FilesList& pSrc);
    void CopyFrom(const T_UPD_FilesList& pSrc);

    void Clear();
    unsigned GetCount() const;
    unsigned GetCount_Files() const; // without the folders
    uint64_t GetSize_Files() const;
    uint32_t GetMaxID() const; // 0 for an empty list
    uint32_t GetFirstFileID() const; // the first entry that is no folder; 0 when none is
    T_UPD_FileInfoPTR GetItemOnID(uint32_t pID) const;
    // 0 for an empty name or when no descriptor has it.
    uint32_t GetIDOnTrgRelName(const UnicodeString& pRelName) const;

    // Lists pFolder and every folder below it, parents before their entries; the list is emptied first
    // and numbered from 1. A failure keeps the entries found before it.
    bool LoadList(TError& pErr, const UnicodeString& pFolder, bool pWithRecoursing);
    // Fills the target folder and name of every entry from its path relative to pFolder.
    bool CreateRelativePath(TError& pErr, const UnicodeString& pFolder);

    // Appends one tagged structure per descriptor to pDst, whose elements must be tagged structures.
    bool EncodeToZRS(TError& pErr, ZRS_ArrayBase& pDst) const;
    // Replaces the list; the identifiers are taken as they come.
    bool ParseFromZRS(TError& pErr, ZRS_ArrayBase& pSrc);

    // Overwrites the descriptor pReplaceID, or appends one with a new ID; returns the ID it got.
    uint32_t ReplaceOrAppend(uint32_t pReplaceID, const T_UPD_FileInfoPTR& pNewFile);
    void AppendCopy(const T_UPD_FileInfoPTR& pNewFile);
    // Merges pSrc by target name: a match is overwritten and keeps its ID, the rest is appended
    // with new IDs; each merged entry's storage name is pOSStorageFolder "/f_<source ID>.dat".
    void AppendFilesWithReplace(const UnicodeString& pOSStorageFolder, const T_UPD_FilesList& pSrc);
};

} // namespace Korvel::System

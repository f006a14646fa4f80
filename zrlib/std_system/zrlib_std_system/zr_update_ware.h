#pragma once

// The catalogue of the software packages an update server holds: per software a ware, per system a
// package with its files. The catalogue file and the body of the ware-list answer are the same ZRS
// tagged structure. The catalogue and each ware guard themselves with a recursive mutex, taken
// catalogue before ware; a package has none.

#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "zr_update_classes.h"
#include "zr_update_filelist.h"

namespace Korvel::System {

class TLog;

// One ware on one system.
class T_UPD_SystemItem_OS {
public:
    E_UPD_SoftWareID WareID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem WareOS = C_UPD_OS_Unknown;
    TDateTime LastUpload;
    uint32_t UploadID = 0; // uploads so far, shown as the package's update number
    UnicodeString LastUpdater;
    bool Enabled = true; // the package may be downloaded
    T_UPD_FilesList Files;
    std::vector<UnicodeString> dellist; // storage paths the last storage inspection removed

    // Empties the package; Enabled and dellist stay.
    void Clear();
    // A structure without field 1 fails with no error of its own and leaves the package as it was.
    bool Parse(TError& pErr, ZRS_TagStruct8& pStruct);
    bool Encode(TError& pErr, ZRS_TagStruct8& pStruct) const;
    void CopyFrom(const T_UPD_SystemItem_OS* pSrc);
    // The software and system, then the file count and the last upload, or " Не заливалась".
    UnicodeString GetFrStr() const;

    // Server side. Drops every record that is a folder or whose copy "f_<ID>.dat" is missing from
    // pStorageFolder; the paths of the missing copies go to dellist.
    void InspectStorage(const UnicodeString& pStorageFolder);
    // Counts one more upload, by pUserName, now.
    void RefreshUploadInfo(const UnicodeString& pUserName);
};

using T_UPD_SystemItem_OSPTR = std::shared_ptr<T_UPD_SystemItem_OS>;

// One software with its packages, ascending by system.
class T_UPD_SystemItem {
public:
    explicit T_UPD_SystemItem(E_UPD_SoftWareID pID);
    T_UPD_SystemItem(const T_UPD_SystemItem&) = delete;
    T_UPD_SystemItem& operator=(const T_UPD_SystemItem&) = delete;

    E_UPD_SoftWareID Get_ID() const;
    void GetOSList(std::vector<E_UPD_OperatingSystem>& pResult) const;
    // Copies of the package's file records; nothing when the ware has no such package.
    void GetOsFiles(E_UPD_OperatingSystem pOS, std::vector<T_UPD_FileInfo>& pResult) const;
    // The package of pOS; a missing one is made only when CreateIfNone is set, else null.
    T_UPD_SystemItem_OSPTR GetOS(E_UPD_OperatingSystem pOS, bool CreateIfNone);
    bool Add_OS(E_UPD_OperatingSystem pOS);

    // A structure without field 1 fails with no error of its own and leaves the ware as it was.
    bool Parse(TError& pErr, ZRS_TagStruct8& pStruct);
    bool Encode(TError& pErr, ZRS_TagStruct8& pStruct) const;
    void CopyFrom(const T_UPD_SystemItem* pSrc);
    void GetFrStr_Info(std::vector<UnicodeString>& pRes) const;

    // Server side: the upload lock, held by one session at a time and in memory only (a ware that is
    // loaded, parsed or copied is free). The holder may take it again, which renews its time and login;
    // another session learns the holder's login and lock time. A session is known by all 64 bits of its id.
    bool TryLockForUpload(uint64_t pSessionID, const std::string& pLoginLock, std::string& pLoginBusy,
                          TDateTime& pLockDT);
    // False when another session holds the ware; the holder's id, login and time stay as they were.
    bool UnlockForUpload(uint64_t pSessionID, E_UPD_OperatingSystem pWareOS);
    bool Get_LockForUpdate() const;
    // The holder's login; empty while the ware is free.
    std::string Get_LockLogin() const;

protected:
    using T_Locker = std::lock_guard<std::recursive_mutex>;

    // Reads field 2 into the ware; packages already held stay unless replaced.
    bool ParseItemsNT(TError& pErr, ZRS_TagStruct8& pStruct);
    bool IsHeldByOther(uint64_t pSessionID) const;

    mutable std::recursive_mutex pvMutex;
    E_UPD_SoftWareID ID;
    std::map<E_UPD_OperatingSystem, T_UPD_SystemItem_OSPTR> Items;
    bool LockForUpdate = false;
    uint64_t LockID = 0;
    std::string LockLogin;
    TDateTime LockDT;
};

using T_UPD_SystemItemPTR = std::shared_ptr<T_UPD_SystemItem>;

// The catalogue, ascending by software.
class T_UPD_SystemList {
public:
    enum E_WareLockResult { C_ER_NoError = 0, C_ER_WareBusy = 1, C_ER_WareError = 2 };

    UnicodeString FileName; // the file Save writes

    T_UPD_SystemList();
    ~T_UPD_SystemList();
    // Copies take both time stamps and every ware (each copied), never the file or log.
    T_UPD_SystemList(const T_UPD_SystemList& pSrc);
    T_UPD_SystemList& operator=(const T_UPD_SystemList& pSrc);
    // A move takes the wares and time stamps over and leaves the source empty.
    T_UPD_SystemList(T_UPD_SystemList&& pSrc) noexcept;
    T_UPD_SystemList& operator=(T_UPD_SystemList&& pSrc) noexcept;

    // Loads the catalogue from a file and makes it the current one; notices and errors go to pLog.
    bool Init(TError& pErr, const UnicodeString& pFileName, TLog* pLog);
    // Stamps LastFileSaved and writes the catalogue to FileName.
    bool Save(TError& pErr);
    // Fails without field 1, with no error of its own; field 3 is read in every case.
    bool Parse(TError& pErr, ZRS_TagStruct8& pStruct);
    // The file records the packages of the catalogue pStruct declare in all, counted in the tree before any record
    // is made; parts that are no catalogue count nothing (its parse names them).
    static uint64_t CountFiles(const ZRS_TagStruct8& pStruct);
    // Adds the catalogue's fields to pStruct, which the caller hands over empty.
    bool Encode(TError& pErr, ZRS_TagStruct8& pStruct) const;

    void Clear(); // drops the wares; the time stamps stay
    unsigned GetCount() const;
    T_UPD_SystemItemPTR GetItemByID(E_UPD_SoftWareID pID) const;
    // Walks the wares from the first up to pIdx: a walk over all of them takes GetItems.
    T_UPD_SystemItemPTR GetItemOnIndex(unsigned pIdx) const;
    // Every ware, ascending by software, in one walk.
    void GetItems(std::vector<T_UPD_SystemItemPTR>& pResult) const;
    // The wares the two walks above have passed on this list so far, the cost of those walks; a copy, a move or a
    // swap carries none over.
    uint64_t Get_WaresWalked() const;
    T_UPD_SystemItemPTR AddWare(E_UPD_SoftWareID pID);
    // Null when the ware is missing: a ware is never made here.
    T_UPD_SystemItem_OSPTR GetOS(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS, bool CreateIfNone);
    TDateTime Get_LastFileSaved() const;
    TDateTime Get_LastUpload() const;
    // The file lists are always copied: no caller wants a copy without them.
    void CopyFrom(const T_UPD_SystemList* pSrc, bool pWithFilesList);
    // Exchanges the wares and both time stamps with pOther, copying nothing; the files and logs stay.
    void Swap(T_UPD_SystemList& pOther);

    // ---- server side; each operation holds the catalogue's lock, and makes no ware or package unless it
    // says so. The copy of a file record lies in its package's storage folder as "f_<ID>.dat". ----

    // The ware exists, no upload holds it, and its package for pOS exists and is enabled.
    bool Get_IsDownloadPossible(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS);
    // The ID of the package's record of that target name (0 for none), and its time of last change.
    uint32_t GetFileIDOnTargetName(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS,
                                   const UnicodeString& pTargetFileName, time_t& pCurFileTime);
    // The package's own record of pFileID, when the package may be downloaded.
    bool GetFileForUpdate(TError& pErr, uint32_t pFileID, E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pWare_OS,
                          T_UPD_FileInfoPTR& FilePtr);
    // Drops the package's records without a copy in pStorageFolder (and its folder records), merges the rest
    // into pRes with their storage paths, and saves the catalogue. Nothing for a missing ware or package.
    bool InspectStorage(TError& pErr, const UnicodeString& pStorageFolder, E_UPD_SoftWareID pWare_ID,
                        E_UPD_OperatingSystem pWare_OS, T_UPD_FilesList& pRes);
    // Makes the ware and its package when missing (in memory until the next Save) and tries the upload lock.
    bool LockWareForUpload(TError& pErr, uint64_t pSessionID, E_UPD_SoftWareID pWareID, E_UPD_OperatingSystem pWareOS,
                           E_WareLockResult& pResult, const std::string& pLoginLock, std::string& pLoginBusy,
                           TDateTime& pLoginDT);
    // Frees the ware unless another session holds it, then saves the catalogue in every case.
    bool UnlockWareForUpload(TError& pErr, uint64_t pSessionID, E_UPD_SoftWareID pWareID,
                             E_UPD_OperatingSystem pWareOS);
    // Empties the package (made when the ware exists but the package does not) and saves; nothing at all
    // for a missing ware.
    bool ClearWareFiles(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS);
    // Make the ware and package when missing, set the package's enabled flag, and save.
    bool DisableWare(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS);
    bool EnableWare(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS);

protected:
    using T_Locker = std::lock_guard<std::recursive_mutex>;

    // Reads field 2; no lock and no exception handling of its own.
    bool ParseItems_NT(TError& pErr, ZRS_TagStruct8& pStruct);
    void LogMes(const UnicodeString& pStr);
    void LogErr(const UnicodeString& pStr);
    bool SetWareEnabled(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS, bool pEnabled,
                        const wchar_t* pMethod);

    TDateTime LastFileSaved;
    std::map<E_UPD_SoftWareID, T_UPD_SystemItemPTR> Items;
    TDateTime LastUpload{1900, 1, 1};
    TLog* Log = nullptr; // not owned
    mutable std::recursive_mutex pvMutex;
    mutable uint64_t pvWaresWalked = 0;
};

} // namespace Korvel::System

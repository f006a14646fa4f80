/*
 * Keeps the server's catalogue of wares in three levels: T_UPD_SystemList maps ware IDs to
 * T_UPD_SystemItem, which maps systems to T_UPD_SystemItem_OS packages, each holding a
 * T_UPD_FilesList. Parse and Encode walk the same levels through ZRS tagged structures: a 16-bit
 * array of wares, a 16-bit array of packages per ware and a 32-bit array of files per package.
 * Init and Save read and write the whole catalogue as one file. The list and each ware guard their
 * maps with their own mutex; many list methods call other locking list methods, and ware methods,
 * while the list's lock is held. The server side locks a ware for one upload session and checks
 * the stored copies of a package, and the catalogue is saved after clearing, enabling, disabling,
 * unlocking or inspecting.
 */
#include "zr_update_ware.h"

#include <exception>
#include <iterator>

#include "zr_files.h"
#include "zr_log.h"

namespace Korvel::System {

namespace {

// Fields of the catalogue, of a ware and of a package.
enum E_WareListField : unsigned { C_WLF_LastFileSaved = 1, C_WLF_Wares = 2, C_WLF_LastUpload = 3 };
enum E_WareField : unsigned { C_WF_ID = 1, C_WF_Packages = 2 };
enum E_PackageField : unsigned {
    C_PF_WareID = 1,
    C_PF_WareOS = 2,
    C_PF_LastUpload = 3,
    C_PF_UploadID = 4,
    C_PF_LastUpdater = 5,
    C_PF_Enabled = 6,
    C_PF_Files = 10,
};

// Encodes each record of the map into a new element of pArray; stops at the first that fails.
template <typename TRecords>
bool WareEncodeEach(TError& pErr, ZRS_ArrayBase& pArray, const TRecords& pRecords, const wchar_t* pMethod)
{
    // Records go out in the map's iteration order. A failure leaves the elements already added in
    // pArray, the failing one included.
    for (const auto& [key, record] : pRecords) {
        // The cast succeeds only for a tagged structure, which is why callers create the array
        // with C_ZRSTAG_TaggedStructure8 elements.
        auto* element = dynamic_cast<ZRS_TagStruct8*>(pArray.AddNewItem());
        if (element == nullptr) {
            pErr.Set_Internal(L"Не удалось создать элемент в массиве", pMethod);
            return false;
        }
        if (!record->Encode(pErr, *element)) return false;
    }
    return true;
}

} // namespace

// ================= T_UPD_SystemItem_OS =================

void T_UPD_SystemItem_OS::Clear()
{
    // Enabled and dellist are not reset here and keep their values.
    WareID = C_SoftWare_Unknown;
    WareOS = C_UPD_OS_Unknown;
    LastUpload.Clear();
    UploadID = 0;
    LastUpdater.clear();
    Files.Clear();
}

bool T_UPD_SystemItem_OS::Parse(TError& pErr, ZRS_TagStruct8& pStruct)
{
    try {
        // WareID is the one required scalar; without it Parse returns false without setting pErr
        // and leaves every field as it was.
        unsigned short wareID = 0;
        if (!pStruct.GetFieldValue_UInt16(C_PF_WareID, wareID)) return false;
        WareID = static_cast<E_UPD_SoftWareID>(wareID);
        // A missing system reads as 0 and a missing flag as enabled, so a package stored without
        // C_PF_Enabled stays downloadable.
        WareOS = static_cast<E_UPD_OperatingSystem>(pStruct.GetFieldValue_UInt8_Def(C_PF_WareOS, 0));
        LastUpload = pStruct.GetFieldValue_DateTime_Def(C_PF_LastUpload, UPD_NoDateTime());
        UploadID = pStruct.GetFieldValue_UInt32_Def(C_PF_UploadID, 0);
        LastUpdater = pStruct.GetFieldValueDef_WStr(C_PF_LastUpdater, L"");
        Enabled = pStruct.GetFieldValue_Bool_Def(C_PF_Enabled, true);
        // The file array is required, unlike the scalars. Fields already read stay changed when it
        // is missing.
        ZRS_ArrayBase* files = pStruct.GetFieldAs_Array32(C_PF_Files);
        if (files == nullptr) {
            pErr.Set_InvalidData(L"Не удалось распарсить элемент T_UPD_SystemItem_OS", L"T_UPD_SystemItem_OS::Parse");
            return false;
        }
        return Files.ParseFromZRS(pErr, *files);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemItem_OS::Parse");
        return false;
    }
}

bool T_UPD_SystemItem_OS::Encode(TError& pErr, ZRS_TagStruct8& pStruct) const
{
    try {
        pStruct.SetFieldAs_UInt16(C_PF_WareID, static_cast<unsigned short>(WareID));
        pStruct.SetFieldAs_UInt8(C_PF_WareOS, static_cast<unsigned char>(WareOS));
        pStruct.SetFieldAs_DateTime(C_PF_LastUpload, LastUpload);
        pStruct.SetFieldAs_UInt32(C_PF_UploadID, UploadID);
        pStruct.SetFieldAs_Utf16(C_PF_LastUpdater, LastUpdater);
        pStruct.SetFieldAs_Bool(C_PF_Enabled, Enabled);
        // Files get a 32-bit array, while packages and wares use 16-bit ones; CountFiles and the
        // parsers read each level with the same width.
        ZRS_ArrayBase* files = pStruct.AddFieldAs_Array32(C_PF_Files, C_ZRSTAG_TaggedStructure8);
        if (files == nullptr) {
            pErr.Set_Internal(L"Не смог создать элемент ZRS", L"T_UPD_SystemItem_OS::Encode");
            return false;
        }
        return Files.EncodeToZRS(pErr, *files);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemItem_OS::Encode");
        return false;
    }
}

// Copies every field, Enabled included; Files.CopyFrom copies each record, so the two packages
// share no descriptors. A null source or a self-copy changes nothing.
void T_UPD_SystemItem_OS::CopyFrom(const T_UPD_SystemItem_OS* pSrc)
{
    if (pSrc == nullptr || pSrc == this) return;
    WareID = pSrc->WareID;
    WareOS = pSrc->WareOS;
    LastUpload = pSrc->LastUpload;
    UploadID = pSrc->UploadID;
    LastUpdater = pSrc->LastUpdater;
    Enabled = pSrc->Enabled;
    Files.CopyFrom(pSrc->Files);
}

UnicodeString T_UPD_SystemItem_OS::GetFrStr() const
{
    UnicodeString text = GetName_SoftwareAndOS(WareID, WareOS);
    // A package with no files is reported as never uploaded, whatever its UploadID says.
    if (Files.GetCount() == 0) return text + L" Не заливалась";
    text += L" файлов: " + Str_ToString_UInt(Files.GetCount()) + L", Номер обновления: " + Str_ToString_UInt(UploadID) +
            L", последний раз заливалась " + LastUpload.GetFrStr_DateTime();
    if (!LastUpdater.empty()) text += L" (" + LastUpdater + L")";
    return text;
}

// ================= T_UPD_SystemItem =================

T_UPD_SystemItem::T_UPD_SystemItem(E_UPD_SoftWareID pID) : ID(pID) {}

E_UPD_SoftWareID T_UPD_SystemItem::Get_ID() const
{
    T_Locker lock(pvMutex);
    return ID;
}

void T_UPD_SystemItem::GetOSList(std::vector<E_UPD_OperatingSystem>& pResult) const
{
    T_Locker lock(pvMutex);
    pResult.clear();
    // The vector is emptied first, so a ware with no packages gives an empty result.
    for (const auto& [os, package] : Items) pResult.push_back(os);
}

void T_UPD_SystemItem::GetOsFiles(E_UPD_OperatingSystem pOS, std::vector<T_UPD_FileInfo>& pResult) const
{
    T_Locker lock(pvMutex);
    pResult.clear();
    const auto it = Items.find(pOS);
    if (it == Items.end()) return;
    // Each descriptor is copied, so the result stays unchanged after the lock is released or the
    // package is parsed again.
    for (const T_UPD_FileInfoPTR& file : it->second->Files.Files) pResult.push_back(*file);
}

// Lookup and creation happen under the ware's lock, so two callers asking for the same new system
// get the same object. A new package takes the ware's ID and the system. An exception, such as a
// failed allocation, gives nullptr.
T_UPD_SystemItem_OSPTR T_UPD_SystemItem::GetOS(E_UPD_OperatingSystem pOS, bool CreateIfNone)
{
    try {
        T_Locker lock(pvMutex);
        const auto it = Items.find(pOS);
        if (it != Items.end()) return it->second;
        if (!CreateIfNone) return nullptr;
        auto package = std::make_shared<T_UPD_SystemItem_OS>();
        package->WareID = ID;
        package->WareOS = pOS;
        Items[pOS] = package;
        return package;
    } catch (const std::exception&) {
        return nullptr;
    }
}

// An existing package also counts as success; the result is false only when GetOS could not create
// one.
bool T_UPD_SystemItem::Add_OS(E_UPD_OperatingSystem pOS) { return GetOS(pOS, true) != nullptr; }

bool T_UPD_SystemItem::Parse(TError& pErr, ZRS_TagStruct8& pStruct)
{
    try {
        T_Locker lock(pvMutex);
        unsigned short id = 0;
        // A missing ID returns false without setting pErr and leaves the ware unchanged.
        if (!pStruct.GetFieldValue_UInt16(C_WF_ID, id)) return false;
        ID = static_cast<E_UPD_SoftWareID>(id);
        return ParseItemsNT(pErr, pStruct);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemItem::Parse");
        return false;
    }
}

// Expects the ware's lock to be held by the caller, as Parse does.
bool T_UPD_SystemItem::ParseItemsNT(TError& pErr, ZRS_TagStruct8& pStruct)
{
    const wchar_t* const method = L"T_UPD_SystemItem::Parse";
    ZRS_ArrayBase* packages = pStruct.GetFieldAs_Array16(C_WF_Packages);
    if (packages == nullptr) {
        pErr.Set_InvalidData(L"Не удалось распарсить содержимое системы. Ожидался массив Array16", method);
        return false;
    }
    // Packages are added on top of those already in Items, keyed by each parsed package's own
    // system. A repeated system replaces the earlier package, and a failure keeps those parsed
    // before it.
    for (unsigned i = 0; i < packages->GetCount(); ++i) {
        ZRS_TagStruct8* element = packages->GetItemAs_TagStruct8(i);
        if (element == nullptr) {
            pErr.Set_InvalidData(L"Не удалось распарсить элемент состава файлов для ОС. Ожидался тип TagStruct8", method);
            return false;
        }
        auto package = std::make_shared<T_UPD_SystemItem_OS>();
        if (!package->Parse(pErr, *element)) return false;
        Items[package->WareOS] = package;
    }
    return true;
}

bool T_UPD_SystemItem::Encode(TError& pErr, ZRS_TagStruct8& pStruct) const
{
    const wchar_t* const method = L"T_UPD_SystemItem::Encode";
    try {
        T_Locker lock(pvMutex);
        pStruct.SetFieldAs_UInt16(C_WF_ID, static_cast<unsigned short>(ID));
        // Written as a 16-bit array of tagged structures, the shape ParseItemsNT reads back.
        ZRS_ArrayBase* packages = pStruct.AddFieldAs_Array16(C_WF_Packages, C_ZRSTAG_TaggedStructure8);
        if (packages == nullptr) {
            pErr.Set_Internal(L"Не удалось создать поле в структуре ZRS", method);
            return false;
        }
        return WareEncodeEach(pErr, *packages, Items, method);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        return false;
    }
}

// The upload-lock fields are never copied.
void T_UPD_SystemItem::CopyFrom(const T_UPD_SystemItem* pSrc)
{
    // Copying from itself does nothing, and a null source empties the packages but keeps the ID.
    if (pSrc == this) return;
    if (pSrc == nullptr) {
        T_Locker lock(pvMutex);
        Items.clear();
        return;
    }
    // std::scoped_lock takes both mutexes with deadlock avoidance, so two wares copying from each
    // other at the same time cannot block each other forever.
    const std::scoped_lock both(pvMutex, pSrc->pvMutex);
    Items.clear();
    ID = pSrc->ID;
    for (const auto& [os, package] : pSrc->Items) {
        auto copy = std::make_shared<T_UPD_SystemItem_OS>();
        copy->CopyFrom(package.get());
        Items[os] = copy;
    }
}

void T_UPD_SystemItem::GetFrStr_Info(std::vector<UnicodeString>& pRes) const
{
    T_Locker lock(pvMutex);
    pRes.clear();
    for (const auto& [os, package] : Items) pRes.push_back(package->GetFrStr());
}

// ================= T_UPD_SystemList =================

T_UPD_SystemList::T_UPD_SystemList() = default;

T_UPD_SystemList::~T_UPD_SystemList() { Clear(); }

// Copying builds new wares and packages, so a change to the copy never reaches the source.
// FileName, Log and the walk counter are not copied.
T_UPD_SystemList::T_UPD_SystemList(const T_UPD_SystemList& pSrc) { CopyFrom(&pSrc, true); }

T_UPD_SystemList& T_UPD_SystemList::operator=(const T_UPD_SystemList& pSrc)
{
    CopyFrom(&pSrc, true);
    return *this;
}

// The new list starts empty, so after the swap the source is left empty.
T_UPD_SystemList::T_UPD_SystemList(T_UPD_SystemList&& pSrc) noexcept { Swap(pSrc); }

T_UPD_SystemList& T_UPD_SystemList::operator=(T_UPD_SystemList&& pSrc) noexcept
{
    if (&pSrc != this) {
        // Cleared first so the source ends empty instead of receiving this list's old wares.
        Clear();
        Swap(pSrc);
    }
    return *this;
}

bool T_UPD_SystemList::Init(TError& pErr, const UnicodeString& pFileName, TLog* pLog)
{
    // The lock is held for the whole load, so no reader sees the catalogue mid-parse. Log is set
    // before parsing so that a failure can still be logged.
    T_Locker lock(pvMutex);
    Log = pLog;
    bool ok = false;
    try {
        ZRS_Variant file;
        if (ZRS_TagStruct8* root = UPD_LoadStoreFile(pErr, pFileName, file))
            ok = Parse(pErr, *root);
        // FileName changes only after a successful parse, so after a failed Init, Save still
        // targets the file that was set before.
        if (ok) FileName = pFileName;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::Init");
        ok = false;
    }
    if (ok)
        LogMes(L"Успешно загружена информация о подсистемах из '" + pFileName + L"', кол-во " +
               Str_ToString_UInt(Items.size()));
    else
        LogErr(L"Ошибка загрузки списка подсистем из '" + pFileName + L"'. " + pErr.GetFrStr());
    return ok;
}

bool T_UPD_SystemList::Save(TError& pErr)
{
    try {
        T_Locker lock(pvMutex);
        if (FileName.empty()) {
            pErr.Set_NoData(L"Не установлен текущий файл для записи подсистем", L"");
            return false;
        }
        // Stamped before encoding, so the file carries the time of this save. The stamp stays
        // advanced even if the write fails.
        LastFileSaved.SetNow();
        ZRS_Variant file;
        ZRS_TagStruct8* root = file.SetTag_TagStruct8();
        if (root == nullptr) {
            pErr.Set_Internal(L"Ошибка создания объекта ZRS", L"");
            return false;
        }
        return Encode(pErr, *root) && file.SaveToFile(pErr, FileName);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::Save");
        return false;
    }
}

bool T_UPD_SystemList::Parse(TError& pErr, ZRS_TagStruct8& pStruct)
{
    try {
        T_Locker lock(pvMutex);
        TDateTime saved;
        // LastFileSaved is required: without it the wares are not parsed and Items stays as it
        // was, though LastUpload is still read below.
        bool ok = pStruct.GetFieldValue_DateTime(C_WLF_LastFileSaved, saved);
        if (ok) {
            LastFileSaved = saved;
            ok = ParseItems_NT(pErr, pStruct);
        }
        LastUpload = pStruct.GetFieldValue_DateTime_Def(C_WLF_LastUpload, UPD_NoDateTime());
        return ok;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::Parse");
        return false;
    }
}

// Counts file entries straight from the encoded catalogue without building descriptors; a missing
// or mistyped level adds nothing instead of failing. Example: one ware with packages of 3 and 4
// files and a second with one of 5 gives 12.
uint64_t T_UPD_SystemList::CountFiles(const ZRS_TagStruct8& pStruct)
{
    uint64_t files = 0;
    const ZRS_ArrayBase* wares = pStruct.GetFieldAs_Array16(C_WLF_Wares);
    for (unsigned i = 0; wares != nullptr && i < wares->GetCount(); ++i) {
        const ZRS_TagStruct8* ware = wares->GetItemAs_TagStruct8(i);
        const ZRS_ArrayBase* packages = ware == nullptr ? nullptr : ware->GetFieldAs_Array16(C_WF_Packages);
        for (unsigned j = 0; packages != nullptr && j < packages->GetCount(); ++j) {
            const ZRS_TagStruct8* package = packages->GetItemAs_TagStruct8(j);
            const ZRS_ArrayBase* list = package == nullptr ? nullptr : package->GetFieldAs_Array32(C_PF_Files);
            files += list == nullptr ? 0 : list->GetCount();
        }
    }
    return files;
}

bool T_UPD_SystemList::ParseItems_NT(TError& pErr, ZRS_TagStruct8& pStruct)
{
    const wchar_t* const method = L"T_UPD_SystemList::ParseItems_NT";
    // Emptied first, so a failure partway leaves only the wares parsed so far.
    Items.clear();
    ZRS_ArrayBase* wares = pStruct.GetFieldAs_Array16(C_WLF_Wares);
    if (wares == nullptr) {
        pErr.Set_InvalidData(L"Ошибка парсинга элемента подсистемы. Ожидался массив Array16", method);
        return false;
    }
    for (unsigned i = 0; i < wares->GetCount(); ++i) {
        ZRS_TagStruct8* element = wares->GetItemAs_TagStruct8(i);
        if (element == nullptr) {
            pErr.Set_InvalidData(L"Ошибка парсинга элемента массива. Ожидался элемент типа структуры", method);
            return false;
        }
        // The ware starts with an unknown ID and takes its real one from Parse. It is keyed by
        // that ID, so a repeated ID replaces the earlier ware.
        auto ware = std::make_shared<T_UPD_SystemItem>(C_SoftWare_Unknown);
        if (!ware->Parse(pErr, *element)) return false;
        Items[ware->Get_ID()] = ware;
    }
    return true;
}

bool T_UPD_SystemList::Encode(TError& pErr, ZRS_TagStruct8& pStruct) const
{
    try {
        T_Locker lock(pvMutex);
        const wchar_t* const method = L"T_UPD_SystemList::Encode";
        pStruct.SetFieldAs_DateTime(C_WLF_LastFileSaved, LastFileSaved);
        ZRS_ArrayBase* wares = pStruct.AddFieldAs_Array16(C_WLF_Wares, C_ZRSTAG_TaggedStructure8);
        if (wares == nullptr) pErr.Set_Internal(L"Не удалось создать поле в структуре ZRS", method);
        const bool ok = wares != nullptr && WareEncodeEach(pErr, *wares, Items, method);
        // The upload stamp is written even after a failure.
        pStruct.SetFieldAs_DateTime(C_WLF_LastUpload, LastUpload);
        return ok;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::Encode");
        return false;
    }
}

void T_UPD_SystemList::Clear()
{
    T_Locker lock(pvMutex);
    Items.clear();
}

unsigned T_UPD_SystemList::GetCount() const
{
    T_Locker lock(pvMutex);
    return static_cast<unsigned>(Items.size());
}

T_UPD_SystemItemPTR T_UPD_SystemList::GetItemByID(E_UPD_SoftWareID pID) const
{
    T_Locker lock(pvMutex);
    const auto it = Items.find(pID);
    return it == Items.end() ? nullptr : it->second;
}

// Reaching index pIdx steps over pIdx + 1 entries in iteration order, and pvWaresWalked grows by
// that count: index 4 adds 5. An index past the end returns nullptr and adds nothing.
T_UPD_SystemItemPTR T_UPD_SystemList::GetItemOnIndex(unsigned pIdx) const
{
    T_Locker lock(pvMutex);
    if (pIdx >= Items.size()) return nullptr;
    pvWaresWalked += pIdx + uint64_t{1};
    return std::next(Items.begin(), pIdx)->second;
}

void T_UPD_SystemList::GetItems(std::vector<T_UPD_SystemItemPTR>& pResult) const
{
    T_Locker lock(pvMutex);
    pResult.clear();
    pResult.reserve(Items.size());
    for (const auto& [id, ware] : Items) pResult.push_back(ware);
    // One step per ware handed out: a list of 3 adds 3.
    pvWaresWalked += Items.size();
}

uint64_t T_UPD_SystemList::Get_WaresWalked() const
{
    T_Locker lock(pvMutex);
    return pvWaresWalked;
}

T_UPD_SystemItemPTR T_UPD_SystemList::AddWare(E_UPD_SoftWareID pID)
{
    try {
        T_Locker lock(pvMutex);
        // For a new ID, operator[] inserts an empty pointer, which is then filled; an existing
        // ware is returned as it is.
        T_UPD_SystemItemPTR& ware = Items[pID];
        if (!ware) ware = std::make_shared<T_UPD_SystemItem>(pID);
        return ware;
    } catch (const std::exception&) {
        return nullptr;
    }
}

T_UPD_SystemItem_OSPTR T_UPD_SystemList::GetOS(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS,
                                               bool CreateIfNone)
{
    T_Locker lock(pvMutex);
    const T_UPD_SystemItemPTR ware = GetItemByID(pWare_ID);
    // An unknown ware gives nullptr even with CreateIfNone, so only wares already listed get new
    // packages.
    return ware ? ware->GetOS(pOS, CreateIfNone) : nullptr;
}

TDateTime T_UPD_SystemList::Get_LastFileSaved() const
{
    T_Locker lock(pvMutex);
    return LastFileSaved;
}

TDateTime T_UPD_SystemList::Get_LastUpload() const
{
    T_Locker lock(pvMutex);
    return LastUpload;
}

// The second parameter is ignored: file lists are always copied. A null source empties Items but
// keeps both dates.
void T_UPD_SystemList::CopyFrom(const T_UPD_SystemList* pSrc, bool /*pWithFilesList*/)
{
    if (pSrc == this) return;
    if (pSrc == nullptr) {
        Clear();
        return;
    }
    const std::scoped_lock both(pvMutex, pSrc->pvMutex);
    Items.clear();
    LastFileSaved = pSrc->LastFileSaved;
    LastUpload = pSrc->LastUpload;
    for (const auto& [id, ware] : pSrc->Items) {
        auto copy = std::make_shared<T_UPD_SystemItem>(id);
        copy->CopyFrom(ware.get());
        Items[id] = copy;
    }
}

// FileName and Log are not exchanged, so each list keeps its own file and log.
void T_UPD_SystemList::Swap(T_UPD_SystemList& pOther)
{
    if (&pOther == this) return;
    const std::scoped_lock both(pvMutex, pOther.pvMutex);
    Items.swap(pOther.Items);
    std::swap(LastFileSaved, pOther.LastFileSaved);
    std::swap(LastUpload, pOther.LastUpload);
}

void T_UPD_SystemList::LogMes(const UnicodeString& pStr)
{
    // Without a log from Init, messages are dropped.
    if (Log != nullptr) Log->Mes(pStr, true);
}

void T_UPD_SystemList::LogErr(const UnicodeString& pStr)
{
    if (Log != nullptr) Log->Err(pStr, true);
}

// ================= server side =================

void T_UPD_SystemItem_OS::InspectStorage(const UnicodeString& pStorageFolder)
{
    // Rebuilds Files with only the regular files whose stored copy exists, so folder entries are
    // dropped from the package too. dellist is emptied on each call, then gets the path of every
    // copy that is missing or whose path could not be joined.
    dellist.clear();
    std::vector<T_UPD_FileInfoPTR> kept;
    for (const T_UPD_FileInfoPTR& file : Files.Files) {
        if (file->IsDirectory)
            continue;
        TError joinErr;
        UnicodeString copy;
        // The name is the catalogue's own, never a peer's: the join cannot refuse it.
        if (File_JoinSafe(joinErr, pStorageFolder, file->GetStorageName(), copy) && File_IsExists(copy))
            kept.push_back(file);
        else
            dellist.push_back(copy);
    }
    Files.Files = std::move(kept);
}

void T_UPD_SystemItem_OS::RefreshUploadInfo(const UnicodeString& pUserName)
{
    // Each upload advances UploadID by one (5 becomes 6) and stamps the current time. No lock is
    // taken here.
    ++UploadID;
    LastUpdater = pUserName;
    LastUpload.SetNow();
}

bool T_UPD_SystemItem::IsHeldByOther(uint64_t pSessionID) const
{
    // The session holding the lock passes this check, so it can lock again or unlock. No lock is
    // taken here, so callers hold pvMutex.
    return LockForUpdate && pSessionID != LockID;
}

bool T_UPD_SystemItem::TryLockForUpload(uint64_t pSessionID, const std::string& pLoginLock, std::string& pLoginBusy,
                                        TDateTime& pLockDT)
{
    try {
        T_Locker lock(pvMutex);
        // On refusal, pLoginBusy and pLockDT describe the holder. On success, pLockDT gets the new
        // lock time and pLoginBusy is left as it was.
        if (IsHeldByOther(pSessionID)) {
            pLoginBusy = LockLogin;
            pLockDT = LockDT;
            return false;
        }
        // Locking again from the same session refreshes the time and the login.
        LockForUpdate = true;
        LockDT.SetNow();
        pLockDT = LockDT;
        LockLogin = pLoginLock;
        LockID = pSessionID;
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The system argument is ignored, because the lock covers the whole ware. Unlocking a ware that is
// not locked succeeds. LockLogin, LockDT and LockID keep their values, but Get_LockLogin returns
// an empty string once the ware is unlocked.
bool T_UPD_SystemItem::UnlockForUpload(uint64_t pSessionID, E_UPD_OperatingSystem /*pWareOS*/)
{
    T_Locker lock(pvMutex);
    if (IsHeldByOther(pSessionID))
        return false;
    LockForUpdate = false;
    return true;
}

bool T_UPD_SystemItem::Get_LockForUpdate() const
{
    T_Locker lock(pvMutex);
    return LockForUpdate;
}

std::string T_UPD_SystemItem::Get_LockLogin() const
{
    T_Locker lock(pvMutex);
    return LockForUpdate ? LockLogin : std::string();
}

// A download needs a listed ware that no session has locked and an enabled package for the system.
// Any exception counts as not possible.
bool T_UPD_SystemList::Get_IsDownloadPossible(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS)
{
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItemPTR ware = GetItemByID(pWare_ID);
        if (!ware || ware->Get_LockForUpdate())
            return false;
        const T_UPD_SystemItem_OSPTR package = ware->GetOS(pOS, false);
        return package && package->Enabled;
    } catch (const std::exception&) {
        return false;
    }
}

uint32_t T_UPD_SystemList::GetFileIDOnTargetName(E_UPD_SoftWareID pWare_ID, E_UPD_OperatingSystem pOS,
                                                 const UnicodeString& pTargetFileName, time_t& pCurFileTime)
{
    // Cleared first, so every early return reports time 0 alongside ID 0.
    pCurFileTime = 0;
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItem_OSPTR package = GetOS(pWare_ID, pOS, false);
        if (!package)
            return 0;
        // GetIDOnTrgRelName gives 0 for an unknown name, which is then looked up as an ID.
        const T_UPD_FileInfoPTR file = package->Files.GetItemOnID(package->Files.GetIDOnTrgRelName(pTargetFileName));
        if (!file)
            return 0;
        pCurFileTime = file->TimeEdit;
        return file->ID;
    } catch (const std::exception&) {
        return 0;
    }
}

// The checks run in order: ware listed, package listed, package enabled and ware not locked, file
// present. Each failure sets its own kind of error. On success FilePtr shares the catalogue's
// descriptor and keeps it alive even if the list is later replaced.
bool T_UPD_SystemList::GetFileForUpdate(TError& pErr, uint32_t pFileID, E_UPD_SoftWareID pWare_ID,
                                        E_UPD_OperatingSystem pWare_OS, T_UPD_FileInfoPTR& FilePtr)
{
    FilePtr = nullptr;
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItemPTR ware = GetItemByID(pWare_ID);
        if (!ware) {
            pErr.Set_NotSupported(L"Подсистема не поддерживается", L"");
            return false;
        }
        const T_UPD_SystemItem_OSPTR package = ware->GetOS(pWare_OS, false);
        if (!package) {
            pErr.Set_Internal(L"Не найдена подсистема для ОС", L"");
            return false;
        }
        if (!package->Enabled || ware->Get_LockForUpdate()) {
            pErr.Set_Busy(L"Подсистема занята", L"");
            return false;
        }
        FilePtr = package->Files.GetItemOnID(pFileID);
        if (!FilePtr) {
            pErr.Set_Internal(L"Не найден файл", L"");
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::GetFileForUpdate");
        return false;
    }
}

// A ware or system missing from the catalogue is not an error and leaves pRes unchanged. Otherwise
// files whose copies are missing leave the package, the rest are merged into pRes by target name
// with storage names under pStorageFolder, and the trimmed catalogue is saved.
bool T_UPD_SystemList::InspectStorage(TError& pErr, const UnicodeString& pStorageFolder, E_UPD_SoftWareID pWare_ID,
                                      E_UPD_OperatingSystem pWare_OS, T_UPD_FilesList& pRes)
{
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItem_OSPTR package = GetOS(pWare_ID, pWare_OS, false);
        if (!package)
            return true;
        package->InspectStorage(pStorageFolder);
        pRes.AppendFilesWithReplace(pStorageFolder, package->Files);
        return Save(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::InspectStorage");
        return false;
    }
}

// Creates the ware and the package when absent, so the first upload of a new ware can lock it. A
// busy ware is not a failure: the call returns true with C_ER_WareBusy, and returns false only on
// an internal error. The catalogue is not saved here.
bool T_UPD_SystemList::LockWareForUpload(TError& pErr, uint64_t pSessionID, E_UPD_SoftWareID pWareID,
                                         E_UPD_OperatingSystem pWareOS, E_WareLockResult& pResult,
                                         const std::string& pLoginLock, std::string& pLoginBusy, TDateTime& pLoginDT)
{
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItemPTR ware = AddWare(pWareID);
        if (!ware || !ware->Add_OS(pWareOS)) {
            // Only a failed allocation gets here.
            pErr.Set_Internal(L"Не удалось создать подсистему", L"T_UPD_SystemList::LockWareForUpload");
            pResult = C_ER_WareError;
            return false;
        }
        pResult = ware->TryLockForUpload(pSessionID, pLoginLock, pLoginBusy, pLoginDT) ? C_ER_NoError : C_ER_WareBusy;
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::LockWareForUpload");
        pResult = C_ER_WareError;
        return false;
    }
}

// The result is Save's, not the unlock's. The catalogue is saved even when the ware is unknown or
// held by another session.
bool T_UPD_SystemList::UnlockWareForUpload(TError& pErr, uint64_t pSessionID, E_UPD_SoftWareID pWareID,
                                           E_UPD_OperatingSystem pWareOS)
{
    try {
        T_Locker lock(pvMutex);
        if (const T_UPD_SystemItemPTR ware = GetItemByID(pWareID))
            ware->UnlockForUpload(pSessionID, pWareOS);
        return Save(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::UnlockWareForUpload");
        return false;
    }
}

// An unknown ware is left alone and counts as success. For a listed ware, a missing package is
// created empty before the catalogue is saved.
bool T_UPD_SystemList::ClearWareFiles(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItemPTR ware = GetItemByID(pWare);
        if (!ware)
            return true;
        if (const T_UPD_SystemItem_OSPTR package = ware->GetOS(pOS, true))
            package->Files.Clear();
        return Save(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_SystemList::ClearWareFiles");
        return false;
    }
}

bool T_UPD_SystemList::DisableWare(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    return SetWareEnabled(pErr, pWare, pOS, false, L"T_UPD_SystemList::DisableWare");
}

bool T_UPD_SystemList::EnableWare(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    return SetWareEnabled(pErr, pWare, pOS, true, L"T_UPD_SystemList::EnableWare");
}

// Creates the ware and the package when absent, so a system that never had an upload can still be
// marked. Every change is saved at once.
bool T_UPD_SystemList::SetWareEnabled(TError& pErr, E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS, bool pEnabled,
                                      const wchar_t* pMethod)
{
    try {
        T_Locker lock(pvMutex);
        const T_UPD_SystemItemPTR ware = AddWare(pWare);
        const T_UPD_SystemItem_OSPTR package = ware ? ware->GetOS(pOS, true) : nullptr;
        if (!package) {
            pErr.Set_Internal(L"", pMethod);
            return false;
        }
        package->Enabled = pEnabled;
        return Save(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, pMethod);
        return false;
    }
}

} // namespace Korvel::System

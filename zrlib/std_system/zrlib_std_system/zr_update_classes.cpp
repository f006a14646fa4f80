/*
 * Gives readable names to the update protocol's enumerated values and keeps an update server's
 * accounts in a file holding a ZRS tag structure. Each name lookup scans a small table and falls
 * back to a prefix followed by the number. T_UPD_UserList loads through UPD_LoadStoreFile and
 * Parse, which fills Items from an array of account structures that T_UPD_UserItem::Parse reads
 * field by field; Save goes the other way through Encode. The list's methods take pvMutex, and
 * Init and GetUserNameByLogin call methods that take it again while holding it. Passwords are kept
 * only as hashes made by Crypto_HashPassword and checked with Crypto_CheckPassword.
 */
#include "zr_update_classes.h"

#include <exception>
#include <initializer_list>

#include "zr_crypto.h"
#include "zr_files.h"
#include "zr_log.h"

namespace Korvel::System {

namespace {

// One row of a name table: an enumerated value and the text shown for it.
struct S_UpdName {
    uint32_t Value;
    const wchar_t* Name;
};

// Returns the name of the first row whose Value matches; an unknown value gives the prefix and its
// decimal number, e.g. 99 with L"OS # " gives "OS # 99".
UnicodeString UpdNameOf(uint32_t pValue, std::initializer_list<S_UpdName> pTable, const wchar_t* pFallbackPrefix)
{
    for (const S_UpdName& item : pTable)
        if (item.Value == pValue) return item.Name;
    return pFallbackPrefix + Str_ToString_UInt(pValue);
}

} // namespace

UnicodeString GetName_E_UPD_BackFunReason(E_UPD_BackFunReason pValue)
{
    // The enumerated value converts implicitly to uint32_t for the table lookup, so the table's
    // constants are compared as plain numbers.
    return UpdNameOf(pValue,
                     {{C_UPD_BFReason_Start, L"Start"},
                      {C_UPD_BFReason_Complete, L"Complete"},
                      {C_UPD_BFReason_Progress, L"Progress"},
                      {C_UPD_BFReason_CheckCancel, L"CheckCancel"},
                      {C_UPD_BFReason_StartError, L"StartError"}},
                     L"Reason # ");
}

UnicodeString GetName_E_UPD_OperatingSystem(E_UPD_OperatingSystem pValue)
{
    return UpdNameOf(pValue,
                     {{C_UPD_OS_Unknown, L"Unknown"},
                      {C_UPD_OS_Win32, L"Windows Win32"},
                      {C_UPD_OS_Win64, L"Windows Win64"},
                      {C_UPD_OS_LinuxAstra, L"Linux (Astra, Debian)"},
                      {C_UPD_OS_Linux2, L"Linux (v2)"},
                      {C_UPD_OS_Linux3, L"Linux (v3)"},
                      {C_UPD_OS_Linux4, L"Linux (v4)"},
                      {C_UPD_OS_Android, L"Android"},
                      {C_UPD_OS_Any, L"Any OS"}},
                     L"OS # ");
}

UnicodeString Get_Name_E_UPD_SoftWareID(E_UPD_SoftWareID pValue)
{
    return UpdNameOf(pValue,
                     {{C_SoftWare_Unknown, L"Unknown"},
                      {C_SoftWare_UpdateServer, L"UpdateServer"},
                      {C_SoftWare_Updater, L"Updater"},
                      {C_SoftWare_RelayServer, L"RelayServer"},
                      {C_SoftWare_Poller, L"Poller"},
                      {C_SoftWare_PollerServer, L"PollerServer"},
                      {C_SoftWare_DataBaseServer, L"DataBaseServer"},
                      {C_SoftWare_MeterFirmware, L"MeterFirmware"},
                      {C_SoftWare_CommModuleFirmware, L"CommModuleFirmware"},
                      {C_SoftWare_MOSTModemFirmware, L"MOSTModemFirmware"},
                      {C_SoftWare_ATModuleFirmware, L"ATModuleFirmware"},
                      {C_SoftWare_RadioAdapterFirmware, L"RadioAdapterFirmware"},
                      {C_SoftWare_ZigBeeGatewayFirmware, L"ZigBeeGatewayFirmware"},
                      {C_SoftWare_ReferenceFiles, L"ReferenceFiles"},
                      {C_SoftWare_Documentation, L"Documentation"},
                      {C_SoftWare_ReportBuilder, L"ReportBuilder"},
                      {C_SoftWare_MobileClient, L"MobileClient"},
                      {C_SoftWare_WebClient, L"WebClient"},
                      {C_SoftWare_OvraMeter, L"OvraMeter"},
                      {C_SoftWare_ServiceTools, L"ServiceTools"},
                      {C_SoftWare_Reserved20, L"Reserved20"}},
                     L"Ware ID # ");
}

UnicodeString GetName_E_UPD_ServerState(E_UPD_ServerState pValue)
{
    return UpdNameOf(pValue,
                     {{C_ServSt_Unknown, L"Unknown"},
                      {C_ServSt_Running, L"Running"},
                      {C_ServSt_Busy, L"Busy"},
                      {C_ServSt_NoRunning, L"NoRunning"},
                      {C_ServSt_GoodBye, L"GoodBuy"}},
                     L"State # ");
}

UnicodeString GetName_E_UPD_WareState(E_UPD_WareState pValue)
{
    // Uses the same fallback prefix as the server state names, so an unknown number alone does not
    // show which kind of state it was.
    return UpdNameOf(pValue,
                     {{C_WareSt_Unknown, L"Unknown"},
                      {C_WareSt_Supported, L"Supported"},
                      {C_WareSt_NoSupported, L"NoSupported"},
                      {C_WareSt_Busy, L"Busy"},
                      {C_WareSt_NoWareOS, L"NoWareOS"}},
                     L"State # ");
}

UnicodeString GetName_E_UPD_PDU_CmdTag(E_UPD_PDU_CmdTag pValue)
{
    return UpdNameOf(pValue,
                     {{C_UPD_PDUCmd_None, L"None"},
                      {C_UPD_PDUCmd_Hello, L"Hello"},
                      {C_UPD_PDUCmd_Ready, L"Ready"},
                      {C_UPD_PDUCmd_Busy, L"Busy"},
                      {C_UPD_PDUCmd_GoodBye, L"GoodBuy"},
                      {C_UPD_PDUCmd_TestRequest, L"Test"},
                      {C_UPD_PDUCmd_TestResponse, L"TestResponse"},
                      {C_UPD_PDUCmd_UpdInfoRequest, L"UpdInfoRequest"},
                      {C_UPD_PDUCmd_UpdInfoResponse, L"UpdInfoResponse"},
                      {C_UPD_PDUCmd_GetWaresRequest, L"GetWaresRequest"},
                      {C_UPD_PDUCmd_GetWaresResponse, L"GetWaresResponse"},
                      {C_UPD_PDUCmd_UploadWareRequest, L"UploadWareRequest"},
                      {C_UPD_PDUCmd_UploadWareResponse, L"UploadWareResponse"},
                      {C_UPD_PDUCmd_FileTransfer, L"FileTransfer"}},
                     L"Tag # ");
}

// Joins the two names, e.g. "Updater (Android)" for C_SoftWare_Updater and C_UPD_OS_Android.
UnicodeString GetName_SoftwareAndOS(E_UPD_SoftWareID pWare, E_UPD_OperatingSystem pOS)
{
    return Get_Name_E_UPD_SoftWareID(pWare) + L" (" + GetName_E_UPD_OperatingSystem(pOS) + L")";
}

// ================= the accounts of an update server =================

namespace {

// Fields of the user list and of one account.
enum E_UserListField : unsigned { C_ULF_CurID = 1, C_ULF_Users = 2 };
// Tag numbers of an account's fields in its ZRS structure; Parse and Encode use the same numbers,
// so changing one makes existing files fail to parse.
enum E_UserField : unsigned {
    C_UF_ID = 1,
    C_UF_Login = 2,
    C_UF_Password = 3,
    C_UF_Name = 4,
    C_UF_Details = 5,
    C_UF_Enabled = 6,
    C_UF_Admin = 7,
};

} // namespace

// Loads pFileName into pFile and returns its root tag structure. An empty name or a missing file
// gives null with a no-data error; a failed load gives null with whatever LoadFromFile recorded.
ZRS_TagStruct8* UPD_LoadStoreFile(TError& pErr, const UnicodeString& pFileName, ZRS_Variant& pFile)
{
    if (pFileName.empty() || !File_IsExists(pFileName)) {
        pErr.Set_NoData(L"Не найден файл '" + pFileName + L"'", L"");
        return nullptr;
    }
    if (!pFile.LoadFromFile(pErr, pFileName))
        return nullptr;
    ZRS_TagStruct8* root = pFile.TagStruct8(false);
    // A file that loads but has no tag structure at its root is reported as a format error, and
    // null is still returned.
    if (root == nullptr)
        pErr.Set_DataFormat(L"Ошибка разбора файла. Ожидался формат структуры ZRS", pFileName);
    return root;
}

bool T_UPD_UserItem::Parse(TError& pErr, ZRS_TagStruct8& pSrc)
{
    // The && chain stops at the first field whose read fails, so the later fields are not read.
    const bool ok = pSrc.GetFieldValue_UInt32(C_UF_ID, ID) && pSrc.GetFieldValue_VisibleString8(C_UF_Login, Login) &&
                    pSrc.GetFieldValue_VisibleString8(C_UF_Password, Password) &&
                    pSrc.GetFieldValue_Utf16(C_UF_Name, Name) && pSrc.GetFieldValue_Utf16(C_UF_Details, Details) &&
                    pSrc.GetFieldValue_Bool(C_UF_Enabled, Enabled) && pSrc.GetFieldValue_Bool(C_UF_Admin, Admin);
    // One message covers whichever field failed, with no tag named.
    if (!ok)
        pErr.Set_Parse(L"Не смог разобрать ZRS структуру пользователя", L"");
    return ok;
}

// Clears pTrg first so that no field from an earlier use survives; it never fails, so pErr is
// unused.
bool T_UPD_UserItem::Encode(TError& /*pErr*/, ZRS_TagStruct8& pTrg) const
{
    pTrg.Clear();
    pTrg.SetFieldAs_UInt32(C_UF_ID, ID);
    pTrg.SetFieldAs_VisibleString8(C_UF_Login, Login);
    pTrg.SetFieldAs_VisibleString8(C_UF_Password, Password);
    pTrg.SetFieldAs_Utf16(C_UF_Name, Name);
    pTrg.SetFieldAs_Utf16(C_UF_Details, Details);
    pTrg.SetFieldAs_Bool(C_UF_Enabled, Enabled);
    pTrg.SetFieldAs_Bool(C_UF_Admin, Admin);
    return true;
}

// Stores only the hash; when hashing fails, Password keeps its old value.
bool T_UPD_UserItem::SetPassword(TError& pErr, const std::string& pPassword)
{
    std::string hash;
    if (!Crypto_HashPassword(pErr, pPassword, hash))
        return false;
    Password = std::move(hash);
    return true;
}

// A disabled account fails every password, and the hash is not checked at all then.
bool T_UPD_UserItem::CheckPassword(const std::string& pPassword) const
{
    return Enabled && Crypto_CheckPassword(Password, pPassword);
}

T_UPD_UserList::~T_UPD_UserList()
{
    T_Locker lock(pvMutex);
    Items.clear();
}

// Sets Log before loading, so the outcome is logged even on failure; the list's contents and CurID
// come from the file through Parse.
bool T_UPD_UserList::Init(TError& pErr, const UnicodeString& pFileName, TLog* pLog)
{
    T_Locker lock(pvMutex);
    Log = pLog;
    bool ok = false;
    try {
        ZRS_Variant file;
        if (ZRS_TagStruct8* root = UPD_LoadStoreFile(pErr, pFileName, file)) {
            // Counts pErr's entries so that, after Parse, the code can tell whether a failure
            // already recorded a cause.
            const std::size_t errorsBefore = pErr.Items.size();
            ok = Parse(pErr, *root);
            // A list without its counter fails the parse without a cause; the load names one.
            if (!ok && pErr.Items.size() == errorsBefore)
                pErr.Set_DataFormat(L"Ошибка разбора файла. Нет счётчика номеров пользователей", pFileName);
        }
    } catch (const std::exception&) {
        pErr.Set_Exception(L"T_UPD_UserList::Init", L"");
        ok = false;
    }
    // A failed parse is logged twice: once by Parse and once here, with the file name.
    if (ok)
        LogMes(L"Список пользователей успешно загружен из файла '" + pFileName + L"', количество: " +
               Str_ToString_UInt(Items.size()));
    else
        LogErr(L"Ошибка загрузки списка пользователей из файла '" + pFileName + L"'. " + pErr.GetFrStr());
    return ok;
}

// Needs FileName to be set; an empty one is reported as missing data and nothing is written.
bool T_UPD_UserList::Save(TError& pErr)
{
    T_Locker lock(pvMutex);
    bool ok = false;
    try {
        ZRS_Variant file;
        // root is created only when there is a file to write, and the same emptiness test then
        // picks which error to report.
        ZRS_TagStruct8* root = FileName.empty() ? nullptr : file.SetTag_TagStruct8();
        if (FileName.empty())
            pErr.Set_NoData(L"Не установлен текущий файл", L"");
        else if (root == nullptr)
            pErr.Set_Internal(L"Ошибка создания структуры передачи", L"");
        else
            ok = Encode(pErr, *root) && file.SaveToFile(pErr, FileName);
    } catch (const std::exception&) {
        pErr.Set_Exception(L"T_UPD_UserList::Save", L"");
        ok = false;
    }
    if (ok)
        LogMes(L"Список пользователей успешно сохранён в файл '" + FileName + L"', количество: " +
               Str_ToString_UInt(Items.size()));
    else
        LogErr(L"Ошибка записи списка пользователей в файл '" + FileName + L"'. " + pErr.GetFrStr());
    return ok;
}

// Empties Items and resets CurID to 1 before reading, so a failed parse leaves an empty or partial
// list, never the old one.
bool T_UPD_UserList::Parse(TError& pErr, ZRS_TagStruct8& pStruct)
{
    T_Locker lock(pvMutex);
    bool ok = false;
    try {
        Items.clear();
        CurID = 1;
        // The counter is read first; if it is missing, no account is read and the list stays
        // empty.
        ok = pStruct.GetFieldValue_UInt32(C_ULF_CurID, CurID) && ParseItems_NT(pErr, pStruct);
    } catch (const std::exception&) {
        pErr.Set_Exception(L"T_UPD_UserList::Parse", L"");
        ok = false;
    }
    if (ok)
        LogMes(L"Список пользователей успешно распарсен");
    else
        LogErr(L"Ошибка парсинга списка пользователей " + pErr.GetFrStr());
    return ok;
}

// Takes no lock itself and relies on its caller's. It appends each element as a new account; the
// first element that is not a tag structure or fails to parse stops the loop, and the accounts
// appended before it stay.
bool T_UPD_UserList::ParseItems_NT(TError& pErr, ZRS_TagStruct8& pStruct)
{
    ZRS_ArrayBase* users = pStruct.GetFieldAs_Array16(C_ULF_Users);
    if (users == nullptr) {
        pErr.Set_DataFormat(L"Ошибка парсинга. Ожидалось поле [02] Array16", L"");
        return false;
    }
    for (unsigned i = 0; i < users->GetCount(); ++i) {
        ZRS_TagStruct8* element = users->GetItemAs_TagStruct8(i);
        if (element == nullptr) {
            pErr.Set_DataFormat(L"Ошибка парсинга. Элемент массива ожидался TagStruct8", L"");
            return false;
        }
        // Each account is its own shared object, so pointers handed out by the lookups stay valid
        // after Items is cleared or reloaded.
        auto user = std::make_shared<T_UPD_UserItem>();
        if (!user->Parse(pErr, *element))
            return false;
        Items.push_back(std::move(user));
    }
    return true;
}

// Rebuilds pStruct from scratch: the counter, then an array of account structures in Items order,
// so a later Parse gives back the same order, IDs and counter.
bool T_UPD_UserList::Encode(TError& pErr, ZRS_TagStruct8& pStruct)
{
    T_Locker lock(pvMutex);
    bool ok = false;
    try {
        pStruct.Clear();
        pStruct.SetFieldAs_UInt32(C_ULF_CurID, CurID);
        ZRS_ArrayBase* users = pStruct.AddFieldAs_Array16(C_ULF_Users, C_ZRSTAG_TaggedStructure8);
        ok = users != nullptr;
        if (!ok)
            pErr.Set_Internal(L"Ошибка создания поля структуры", L"T_UPD_UserList::Encode");
        // Stops at the first element that cannot be created or encoded, leaving pStruct partly
        // filled and ok false.
        for (std::size_t i = 0; ok && i < Items.size(); ++i) {
            // A null from the cast, whether no item came back or the item is of another type,
            // stops the encode.
            auto* element = dynamic_cast<ZRS_TagStruct8*>(users->AddNewItem());
            if (element == nullptr)
                pErr.Set_Internal(L"Ошибка создания поля структуры", L"T_UPD_UserList::Encode");
            ok = element != nullptr && Items[i]->Encode(pErr, *element);
        }
    } catch (const std::exception&) {
        pErr.Set_Exception(L"T_UPD_UserList::Encode", L"");
        ok = false;
    }
    if (!ok)
        LogErr(L"Ошибка энкодинга списка пользователей " + pErr.GetFrStr());
    return ok;
}

// Linear search; if two accounts share a login, the first wins. The returned account is shared and
// may be used after the lock is released.
T_UPD_UserItemPTR T_UPD_UserList::GetUserByLogin(const std::string& pLogin)
{
    T_Locker lock(pvMutex);
    for (const T_UPD_UserItemPTR& user : Items)
        if (user->Login == pLogin)
            return user;
    return nullptr;
}

// Linear search; the first account with that ID is returned, or null when there is none.
T_UPD_UserItemPTR T_UPD_UserList::GetUserByID(uint32_t pID)
{
    T_Locker lock(pvMutex);
    for (const T_UPD_UserItemPTR& user : Items)
        if (user->ID == pID)
            return user;
    return nullptr;
}

// Takes the lock, then calls GetUserByLogin, which takes it again; an unknown login gives an empty
// name.
UnicodeString T_UPD_UserList::GetUserNameByLogin(const std::string& pLogin)
{
    T_Locker lock(pvMutex);
    const T_UPD_UserItemPTR user = GetUserByLogin(pLogin);
    return user ? user->Name : UnicodeString();
}

// Hashes first, so a hashing failure adds nothing and uses up no ID. The change is only in memory
// until Save is called.
T_UPD_UserItemPTR T_UPD_UserList::AddNewUser(TError& pErr, const std::string& pLogin, const std::string& pPassword,
                                             bool pIsAdmin)
{
    T_Locker lock(pvMutex);
    try {
        auto user = std::make_shared<T_UPD_UserItem>();
        if (!user->SetPassword(pErr, pPassword)) {
            LogErr(L"Ошибка добавления нового пользователя " + pErr.GetFrStr());
            return nullptr;
        }
        user->Login = pLogin;
        user->Admin = pIsAdmin;
        Items.push_back(user);
        // The account takes the counter's current value and the counter moves on: with CurID 5,
        // the account gets ID 5 and CurID becomes 6.
        user->ID = CurID++;
        return user;
    } catch (const std::exception&) {
        pErr.Set_Exception(L"T_UPD_UserList::AddNewUser", L"");
        LogErr(L"Ошибка добавления нового пользователя " + pErr.GetFrStr());
        return nullptr;
    }
}

T_UPD_UserItemPTR T_UPD_UserList::CheckLogin(const std::string& pLogin, const std::string& pPassword)
{
    // The hash takes a while: it is checked outside the list's lock, on the account, which has none.
    const T_UPD_UserItemPTR user = GetUserByLogin(pLogin);
    // An unknown login, a disabled account and a wrong password all give the same null.
    return user && user->CheckPassword(pPassword) ? user : nullptr;
}

void T_UPD_UserList::LogMes(const UnicodeString& pStr)
{
    // Without a log given to Init, messages are dropped.
    if (Log != nullptr)
        Log->Mes(pStr, true);
}

void T_UPD_UserList::LogErr(const UnicodeString& pStr)
{
    if (Log != nullptr)
        Log->Err(pStr, true);
}

} // namespace Korvel::System

/*
 * Emulates, for tests, the server side of a ware upload. A shared T_UpdServerStore holds the user
 * list, the catalogue, the package folders and a session counter. Each logged-in T_UpdUploadDialog
 * takes one unit at a time through OnUnit and returns the answer. An UploadWareRequest locks the
 * ware for the session and lists the wanted files. Put and PutPart pieces are appended in order to
 * a per-file incoming copy, and each answer names the next piece or file. Finish_Req commits the
 * copies into the package, and any step that does not fit goes through GiveUp, which deletes the
 * copies and unlocks the ware.
 */
#include "update_server_upload.h"

#include <fstream>
#include <initializer_list>

#include "update_server_emulator.h"
#include "zr_files.h"

namespace Korvel::Test {

using namespace Korvel::System;

namespace {

// GoodBye reasons and upload decisions.
constexpr uint8_t C_UplByeAccess = 2;
constexpr uint8_t C_UplByeErrorDialog = 3;
constexpr uint8_t C_UplByeInvalidData = 6;
constexpr uint8_t C_UplByeInternal = 7;
// The C_UplRes values go in field 1 of the UploadWareResponse. A forced result from pResults may
// carry any byte.
constexpr uint8_t C_UplResOK = 1;
constexpr uint8_t C_UplResWareNotSupported = 2;
constexpr uint8_t C_UplResOSNotSupported = 3;
constexpr uint8_t C_UplResBusy = 4;
// FileTransfer steps.
constexpr uint8_t C_UplGet = 1;
constexpr uint8_t C_UplPut = 2;
constexpr uint8_t C_UplCancel = 3;
constexpr uint8_t C_UplFinishReq = 4;
constexpr uint8_t C_UplFinishRes = 5;
// Put carries a whole file. PutPart carries a slice at the offset in field 11, with field 12
// marking the last slice.
constexpr uint8_t C_UplPutPart = 6;
constexpr uint8_t C_UplGetPart = 7;

// Field 1 of the GoodBye unit holds the reason byte.
S_TestZrs UplGoodBye(uint8_t pReason)
{
    return TestUpd_Unit(TestUpdTag::GoodBye, {{1, TestZrs_Int(TestZrsTag::UInt8, pReason)}});
}

// Milliseconds are divided by 10, so the last field holds hundredths: 987 ms gives 98.
S_TestZrs UplDateTime(const TDateTime& pTime)
{
    return TestZrs_DateTime(pTime.Year, pTime.Month, pTime.Day, pTime.Hours, pTime.Minutes, pTime.Seconds,
                            pTime.mSeconds / 10);
}

// Gives false at the first field number that is missing. An empty list gives true.
bool UplHasAll(const S_TestZrs& pBody, std::initializer_list<uint8_t> pFields)
{
    for (const uint8_t field : pFields)
        if (!pBody.Has(field))
            return false;
    return true;
}

// Append mode lets the parts of one file add up in order, and a file that is not there yet is
// created.
bool UplAppend(const std::wstring& pFile, const TByteVector& pBytes)
{
    std::ofstream out(File_ToPath(pFile), std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(pBytes.data()), static_cast<std::streamsize>(pBytes.size()));
    // The stream state after the write is false when the file could not be opened or the write
    // failed.
    return static_cast<bool>(out);
}

} // namespace

// Fields 1 to 7 get defaults: the step, the file id, a zero 64-bit value, two empty texts, empty
// bytes and a zero signed value. Each pMore entry then replaces a field or adds one; GetPart
// passes {11: offset}, which adds field 11.
S_TestZrs TestUpd_Transfer(uint8_t pStep, uint32_t pFileID, std::map<uint8_t, S_TestZrs> pMore)
{
    std::map<uint8_t, S_TestZrs> body{{1, TestZrs_Int(TestZrsTag::UInt8, pStep)},
                                      {2, TestZrs_Int(TestZrsTag::UInt32, pFileID)},
                                      {3, TestZrs_Int(TestZrsTag::UInt64, 0)},
                                      {4, TestZrs_Utf16(L"")},
                                      {5, TestZrs_Utf16(L"")},
                                      {6, TestZrs_Bytes(TestZrsTag::OctetString32, {})},
                                      {7, TestZrs_Int(TestZrsTag::SInt64, 0)}};
    // pMore is taken by value, so its entries can be moved into the body.
    for (auto& [field, value] : pMore)
        body[field] = std::move(value);
    return TestUpd_Unit(TestUpdTag::FileTransfer, std::move(body));
}

// ---------------- the store ----------------

T_UpdServerStore::T_UpdServerStore(const std::wstring& pRoot) : pvRoot(pRoot)
{
    // Path errors are ignored here. Only the file names are set, and neither file is opened.
    TError err;
    File_JoinSafe(err, pvRoot, L"users.dat", Users.FileName);
    File_JoinSafe(err, pvRoot, L"catalogue.dat", Catalogue.FileName);
}

std::wstring T_UpdServerStore::PackageFolder(uint16_t pWare, uint8_t pOS) const
{
    TError err;
    UnicodeString folder;
    // Ware 12 and OS 3 give the folder "12_3" under the root. It is created on every call if
    // missing, and errors are ignored.
    File_JoinSafe(err, pvRoot, std::to_wstring(pWare) + L"_" + std::to_wstring(pOS), folder);
    File_CreateDirectories(err, folder);
    return folder;
}

uint64_t T_UpdServerStore::NextSessionID()
{
    // The mutex gives concurrent dialogues distinct numbers. The post-increment returns the
    // current number and then advances it.
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvNextSession++;
}

// ---------------- the dialogue ----------------

std::unique_ptr<T_UpdUploadDialog> T_UpdUploadDialog::LogIn(const std::shared_ptr<T_UpdServerStore>& pStore,
                                                            const std::map<uint16_t, uint8_t>& pResults,
                                                            const std::string& pLogin, const std::string& pPassword)
{
    // A failed login or password check gives null here. LogIn then returns null and no session
    // number is used up.
    T_UPD_UserItemPTR user = pStore->Users.CheckLogin(pLogin, pPassword);
    if (!user)
        return nullptr;
    // The constructor is private, so the object is made with new inside the unique_ptr.
    return std::unique_ptr<T_UpdUploadDialog>(new T_UpdUploadDialog(pStore, pResults, std::move(user)));
}

// pvSession is initialised from pvStore, which works only because pvStore is declared before
// pvSession in the class.
T_UpdUploadDialog::T_UpdUploadDialog(std::shared_ptr<T_UpdServerStore> pStore, std::map<uint16_t, uint8_t> pResults,
                                     T_UPD_UserItemPTR pUser)
    : pvStore(std::move(pStore)), pvResults(std::move(pResults)), pvUser(std::move(pUser)),
      pvSession(pvStore->NextSessionID())
{
}

T_UpdUploadDialog::~T_UpdUploadDialog()
{
    // This deletes the incoming copies of an unfinished upload and unlocks its ware. It does
    // nothing when no upload is active.
    GiveUp();
}

S_TestZrs T_UpdUploadDialog::OnUnit(const S_TestZrs& pUnit)
{
    const S_TestZrs body = TestUpd_BodyOf(pUnit);
    // An UploadWareRequest is handled even during an active upload, and it gives that upload up
    // first.
    if (TestUpd_TagOf(pUnit) == TestUpdTag::UploadWareRequest)
        return OnUploadRequest(body);
    // Any FileTransfer that arrives with no upload active ends the dialogue with an ErrorDialog
    // GoodBye.
    if (!pvActive)
        return UplGoodBye(C_UplByeErrorDialog);
    // Field 1 is the step, and a missing field reads as 0. Get, Cancel, GetPart and Finish_Res
    // coming from the client all fall into the default case.
    switch (body.NumberOf(1, 0)) {
    case C_UplPut:
    case C_UplPutPart:
        return OnFilePiece(body);
    case C_UplFinishReq:
        return OnFinish(body);
    default:
        // An unexpected step abandons the upload before the GoodBye is sent.
        GiveUp();
        return UplGoodBye(C_UplByeErrorDialog);
    }
}

S_TestZrs T_UpdUploadDialog::OnUploadRequest(const S_TestZrs& pBody)
{
    // A new request gives up the one before, if it was not finished.
    GiveUp();
    const S_TestZrs* files = pBody.Field(10);
    // Fields 1 to 5 and a file list of type Array32 in field 10 are required. Field 6 (overwrite)
    // may be absent and then reads as 0.
    if (!UplHasAll(pBody, {1, 2, 3, 4, 5}) || files == nullptr || files->Tag != TestZrsTag::Array32)
        return UplGoodBye(C_UplByeInvalidData);
    // The rights check comes after the format check, so a malformed request from a non-admin gets
    // InvalidData, not Access.
    if (!pvUser->Admin)
        return UplGoodBye(C_UplByeAccess);
    const auto ware = static_cast<uint16_t>(pBody.NumberOf(2, 0));
    const auto os = static_cast<uint8_t>(pBody.NumberOf(3, 0));
    const bool mayAdd = pBody.NumberOf(4, 0) != 0;
    // The response carries the first wanted file's client ID, the count of wanted files and their
    // total size. Refusals are answered before TakeWanted runs, so these fields then describe the
    // list GiveUp left, which it emptied if an upload was active.
    const auto respond = [&](uint8_t pResult, const std::wstring& pLocked, const TDateTime& pSince) {
        uint64_t size = 0;
        for (const S_Wanted& file : pvWanted)
            size += file.Size;
        return TestUpd_Unit(TestUpdTag::UploadWareResponse,
                            {{1, TestZrs_Int(TestZrsTag::UInt8, pResult)},
                             {2, TestZrs_Int(TestZrsTag::UInt16, ware)},
                             {3, TestZrs_Int(TestZrsTag::UInt8, os)},
                             {4, TestZrs_Int(TestZrsTag::UInt32, pvWanted.empty() ? 0 : pvWanted[0].ClientID)},
                             {5, TestZrs_Int(TestZrsTag::UInt32, pBody.NumberOf(5, 0))},
                             {6, TestZrs_Utf16(pLocked)},
                             {7, UplDateTime(pSince)},
                             {8, TestZrs_Int(TestZrsTag::UInt32, pvWanted.size())},
                             {9, TestZrs_Int(TestZrsTag::UInt64, size)}});
    };
    const auto forced = pvResults.find(ware);
    // A forced decision is sent as it is, with no lock and no file list, and pvActive stays false.
    // Even a forced OK starts no upload, so later FileTransfer units get a GoodBye.
    if (forced != pvResults.end())
        return respond(forced->second, L"", TDateTime());
    const T_UPD_SystemItemPTR known = pvStore->Catalogue.GetItemByID(static_cast<E_UPD_SoftWareID>(ware));
    // mayAdd (field 4) lets an unknown ware, or an unknown OS of a known ware, go on to the lock.
    if (!known && !mayAdd)
        return respond(C_UplResWareNotSupported, L"", TDateTime());
    if (known && !known->GetOS(static_cast<E_UPD_OperatingSystem>(os), false) && !mayAdd)
        return respond(C_UplResOSNotSupported, L"", TDateTime());

    TError err;
    T_UPD_SystemList::E_WareLockResult lock = T_UPD_SystemList::C_ER_WareError;
    std::string holder;
    TDateTime since;
    // A failed lock call ends the dialogue with an Internal GoodBye. Otherwise the outcome is in
    // lock, and the holder and time are filled in when the ware is busy.
    if (!pvStore->Catalogue.LockWareForUpload(err, pvSession, static_cast<E_UPD_SoftWareID>(ware),
                                              static_cast<E_UPD_OperatingSystem>(os), lock, pvUser->Login, holder,
                                              since))
        return UplGoodBye(C_UplByeInternal);
    // A busy answer names the holder's login, converted from UTF-8, and the time since it holds
    // the lock.
    if (lock == T_UPD_SystemList::C_ER_WareBusy)
        return respond(C_UplResBusy, StrConvert_Utf8ToWStr(holder), since);
    pvActive = true;
    pvWare = ware;
    pvOS = os;
    // Field 5 caps the size of each piece, so 0 would reject every non-empty piece.
    pvMaxPart = static_cast<uint32_t>(pBody.NumberOf(5, 0));
    TakeWanted(*files, pBody.NumberOf(6, 0) != 0);
    return respond(C_UplResOK, L"", since);
}

void T_UpdUploadDialog::TakeWanted(const S_TestZrs& pFiles, bool pOverwrite)
{
    // Package is null for a ware or OS the catalogue does not have yet. Then no file is skipped as
    // already present.
    const T_UPD_SystemItem_OSPTR package = Package();
    const std::wstring folder = pvStore->PackageFolder(pvWare, pvOS);
    // The position in pvWanted also numbers the incoming copy, so the list must start empty.
    pvWanted.clear();
    pvCurrent = 0;
    for (const S_TestZrs& record : pFiles.Items) {
        // Records with field 5 set are not taken.
        if (record.NumberOf(5, 0) != 0)
            continue;
        S_Wanted file;
        file.ClientID = static_cast<uint32_t>(record.NumberOf(1, 0));
        file.RelPath = record.Field(10) ? TestZrs_Utf16Text(*record.Field(10)) : L"";
        file.Name = record.Field(11) ? TestZrs_Utf16Text(*record.Field(11)) : L"";
        file.Size = record.NumberOf(8, 0);
        file.Time = static_cast<int32_t>(record.NumberOf(6, 0));
        // The target name is RelPath and Name joined by "/", for example "bin/app.exe", or just
        // Name when RelPath is empty.
        const std::wstring target = file.RelPath.empty() ? file.Name : file.RelPath + L"/" + file.Name;
        // Without overwrite, a file the package already holds under the same target name is left
        // out.
        if (!pOverwrite && package && package->Files.GetIDOnTrgRelName(target) != 0)
            continue;
        TError err;
        // The copy's name comes only from the session and the list position, never from the peer.
        // For example, session 4294967297 and its third file give "incoming_4294967297_2".
        File_JoinSafe(err, folder, L"incoming_" + std::to_wstring(pvSession) + L"_" + std::to_wstring(pvWanted.size()),
                      file.Incoming);
        // Removes a copy left over under the same name, so the appends start from an empty file.
        File_Delete(err, file.Incoming);
        pvWanted.push_back(std::move(file));
    }
}

S_TestZrs T_UpdUploadDialog::OnFilePiece(const S_TestZrs& pBody)
{
    // A Put is the whole file at offset 0. A PutPart takes its offset from field 11 and its last
    // flag from field 12, which defaults to 1.
    const bool whole = pBody.NumberOf(1, 0) == C_UplPut;
    const TByteVector bytes = pBody.BytesOf(6);
    bool fits = pvCurrent < pvWanted.size();
    S_Wanted* file = fits ? &pvWanted[pvCurrent] : nullptr;
    if (fits) {
        const uint64_t offset = whole ? 0 : pBody.NumberOf(11, 0);
        const bool last = whole || pBody.NumberOf(12, 1) != 0;
        // The append comes last, so bytes are written only when every check passes. For Size 1000
        // and a part size of 400, the pieces are (offset 0, 400 bytes, not last), then (400, 400,
        // not last), then (800, 200, last). A Put needs Received 0 and exactly Size bytes, and a
        // 0-byte file passes with an empty Put.
        fits = pBody.NumberOf(2, 0) == file->ClientID && offset == file->Received && bytes.size() <= pvMaxPart &&
               file->Received + bytes.size() <= file->Size && (!whole || file->Received == 0) &&
               last == (file->Received + bytes.size() == file->Size) && UplAppend(file->Incoming, bytes);
    }
    if (!fits) {
        GiveUp();
        // A mismatch or a failed write cancels the whole upload and names file 0.
        return TestUpd_Transfer(C_UplCancel, 0);
    }
    file->Received += bytes.size();
    if (file->Received < file->Size)
        return TestUpd_Transfer(C_UplGetPart, file->ClientID, {{11, TestZrs_Int(TestZrsTag::UInt64, file->Received)}});
    // The file is complete, so the dialogue moves on to the next wanted file.
    ++pvCurrent;
    return AskNext();
}

S_TestZrs T_UpdUploadDialog::AskNext()
{
    // File ID 0 tells the client that every wanted file has arrived.
    return TestUpd_Transfer(C_UplGet, pvCurrent < pvWanted.size() ? pvWanted[pvCurrent].ClientID : 0);
}

S_TestZrs T_UpdUploadDialog::OnFinish(const S_TestZrs& pBody)
{
    // Field 8 is the client's success flag. Every wanted file must also be complete, and because
    // of && Commit runs only when both hold.
    const bool clientDone = pBody.NumberOf(8, 0) != 0 && pvCurrent == pvWanted.size();
    const bool done = clientDone && Commit();
    // GiveUp runs after Commit on both paths, so the ware is unlocked either way. Committed files
    // had Incoming cleared, so GiveUp does not delete them.
    GiveUp();
    // pvWare and pvOS survive GiveUp, so the package can still be looked up here.
    const T_UPD_SystemItem_OSPTR package = Package();
    return TestUpd_Transfer(C_UplFinishRes, 0,
                       {{8, TestZrs_Int(TestZrsTag::Bool, done ? 1 : 0)},
                        {9, TestZrs_Int(TestZrsTag::UInt32, done && package ? package->UploadID : 0)}});
}

bool T_UpdUploadDialog::Commit()
{
    const T_UPD_SystemItem_OSPTR package = Package();
    // With no package for the ware and OS in the catalogue, nothing is committed.
    if (!package)
        return false;
    const std::wstring folder = pvStore->PackageFolder(pvWare, pvOS);
    TError err;
    package->RefreshUploadInfo(LoginText());
    for (S_Wanted& wanted : pvWanted) {
        auto record = std::make_shared<T_UPD_FileInfo>();
        record->TrgRelPath = wanted.RelPath;
        record->TrgName = wanted.Name;
        record->FileName_Src = wanted.Name;
        record->Size = wanted.Size;
        record->TimeEdit = wanted.Time;
        record->DT_Edit = static_cast<time_t>(wanted.Time);
        record->UpdateUserID = pvUser->ID;
        record->UpdateTime = package->LastUpload;
        record->UpdateID = package->UploadID;
        // A file of a name the package has takes its place and keeps its number.
        const uint32_t known = package->Files.GetIDOnTrgRelName(record->GetTargetFullRelName());
        const uint32_t id = package->Files.ReplaceOrAppend(known, record);
        const T_UPD_FileInfoPTR stored = package->Files.GetItemOnID(id);
        // The storage path is the package folder joined with the stored record's own storage name,
        // and the copy is renamed onto it. When a step fails the loop stops: files handled before
        // keep their place in the package, and GiveUp later deletes the remaining copies.
        if (!File_JoinSafe(err, folder, stored->GetStorageName(), stored->StorageName) ||
            !File_Rename(err, wanted.Incoming, stored->StorageName))
            return false;
        stored->GenericPath = stored->StorageName;
        stored->GenericWString = stored->StorageName;
        // Clearing the path keeps GiveUp from deleting a file that now belongs to the package.
        wanted.Incoming.clear();
    }
    return true;
}

void T_UpdUploadDialog::GiveUp()
{
    // Calling it when nothing is active does nothing, such as from the destructor after a finish.
    if (!pvActive)
        return;
    TError err;
    for (const S_Wanted& file : pvWanted)
        if (!file.Incoming.empty())
            File_Delete(err, file.Incoming);
    pvWanted.clear();
    pvCurrent = 0;
    // Errors from unlocking are ignored, and the ware is marked inactive regardless.
    pvStore->Catalogue.UnlockWareForUpload(err, pvSession, static_cast<E_UPD_SoftWareID>(pvWare),
                                           static_cast<E_UPD_OperatingSystem>(pvOS));
    pvActive = false;
}

Korvel::System::T_UPD_SystemItem_OSPTR T_UpdUploadDialog::Package() const
{
    return pvStore->Catalogue.GetOS(static_cast<E_UPD_SoftWareID>(pvWare), static_cast<E_UPD_OperatingSystem>(pvOS),
                                    false);
}

std::wstring T_UpdUploadDialog::LoginText() const
{
    // The account's name is preferred. Without one, the login is converted from UTF-8.
    return pvUser->Name.empty() ? StrConvert_Utf8ToWStr(pvUser->Login) : pvUser->Name;
}

} // namespace Korvel::Test

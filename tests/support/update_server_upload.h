#pragma once

// The update server emulator's accounts, catalogue and storage, and the upload dialogue of one session.
// They are the library's server-side classes (the user list and the catalogue with its server operations),
// which nothing else calls; the wire stays on the test peers' own codec.
//
// Upload dialogue: an UploadWareRequest is answered by an UploadWareResponse (the ware locked for the
// session, or refused as unknown, unknown for its system, or busy with another session's upload); then the
// server asks for each file it wants with FileTransfer Get, takes it whole (Put) or in parts (PutPart,
// each further part asked for with GetPart), names the next file, and names none (0) when it has them all.
// The client's Finish_Req is answered by Finish_Res: with a success, the received files replace the
// package's files of the same target names or join them, and the catalogue is saved with the ware freed.
// A part that does not fit (another file, another offset, more bytes than the file or the part size) is
// answered by Cancel and ends the upload. The copy of a file lies in its package's folder as "f_<ID>.dat";
// names from the peer never reach the file system.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "test_zrs.h"
#include "zr_update_classes.h"
#include "zr_update_ware.h"

namespace Korvel::Test {

// A FileTransfer unit of the server: the step and the file, no bytes, and pMore over that.
S_TestZrs TestUpd_Transfer(uint8_t pStep, uint32_t pFileID, std::map<uint8_t, S_TestZrs> pMore = {});

// What every session of one server shares.
class T_UpdServerStore {
public:
    // The user list "users.dat", the catalogue "catalogue.dat" and the package folders lie in pRoot;
    // nothing is read or written yet.
    explicit T_UpdServerStore(const std::wstring& pRoot);

    Korvel::System::T_UPD_UserList Users;
    Korvel::System::T_UPD_SystemList Catalogue;

    const std::wstring& Root() const { return pvRoot; }
    // The folder of a package's copies (made when missing), "<ware>_<system>" in the root.
    std::wstring PackageFolder(uint16_t pWare, uint8_t pOS) const;
    // Sessions are numbered from 2^32 + 1 on, so that a lock is always held by an id past 32 bits.
    uint64_t NextSessionID();

private:
    std::wstring pvRoot;
    std::mutex pvMutex;
    uint64_t pvNextSession = (1ULL << 32) + 1;
};

class T_UpdUploadDialog {
public:
    // The dialogue of an account that passed its login and password check; null when it does not.
    // pResults: the decision given to a ware's request in place of the server's own, by ware.
    static std::unique_ptr<T_UpdUploadDialog> LogIn(const std::shared_ptr<T_UpdServerStore>& pStore,
                                                    const std::map<uint16_t, uint8_t>& pResults,
                                                    const std::string& pLogin, const std::string& pPassword);
    // An unfinished upload is given up: its ware is freed and its received files dropped.
    ~T_UpdUploadDialog();
    T_UpdUploadDialog(const T_UpdUploadDialog&) = delete;
    T_UpdUploadDialog& operator=(const T_UpdUploadDialog&) = delete;

    // The answer to an UploadWareRequest or a FileTransfer.
    S_TestZrs OnUnit(const S_TestZrs& pUnit);

private:
    // One file the server wants.
    struct S_Wanted {
        uint32_t ClientID = 0; // in the request's list
        std::wstring RelPath;
        std::wstring Name;
        uint64_t Size = 0;
        int32_t Time = 0;
        std::wstring Incoming; // where its bytes are collected
        uint64_t Received = 0;
    };

    std::shared_ptr<T_UpdServerStore> pvStore;
    std::map<uint16_t, uint8_t> pvResults;
    Korvel::System::T_UPD_UserItemPTR pvUser;
    uint64_t pvSession = 0;
    // The upload under way.
    bool pvActive = false;
    uint16_t pvWare = 0;
    uint8_t pvOS = 0;
    uint32_t pvMaxPart = 0;
    std::vector<S_Wanted> pvWanted;
    std::size_t pvCurrent = 0;

    T_UpdUploadDialog(std::shared_ptr<T_UpdServerStore> pStore, std::map<uint16_t, uint8_t> pResults,
                      Korvel::System::T_UPD_UserItemPTR pUser);
    S_TestZrs OnUploadRequest(const S_TestZrs& pBody);
    S_TestZrs OnFilePiece(const S_TestZrs& pBody);
    S_TestZrs OnFinish(const S_TestZrs& pBody);
    // The request's files the server takes: no folders, and with OverwriteFiles unset none it has already.
    void TakeWanted(const S_TestZrs& pFiles, bool pOverwrite);
    // Moves the received files into the package and frees the ware; false when any of it fails.
    bool Commit();
    void GiveUp();
    // The next wanted file after the current one is complete, or 0.
    S_TestZrs AskNext();
    // The package of the upload under way (or of the last one); null while the catalogue lacks it.
    Korvel::System::T_UPD_SystemItem_OSPTR Package() const;
    std::wstring LoginText() const;
};

} // namespace Korvel::Test

#pragma once

// An update server for the update client. One session per connection: it takes the Hello, checks its
// signature (and the login and password when told), greets with Ready or refuses with Busy or GoodBye,
// then answers each request in turn until the client says GoodBye: TestRequest with TestResponse,
// GetWaresRequest with the catalogue it is given. Requests and answers strictly alternate. Its units are
// encoded and read with the test peers' own ZRS codec (test_zrs), never with the code under test; a unit
// is complete when the codec no longer asks for more bytes.
//
// Faults are scripted per answer, by its number in the session (0 the answer to the Hello): a delay, a hold
// until the test lets it go, no answer at all, half an answer and a close, other bytes in its place, or more
// bytes behind it in the same write; and for every answer, writes of a few bytes at a time. Every request is
// recorded.
//
// With a store (update_server_upload), the Hello must also name an enabled account of its user list with
// that account's password, and the session takes uploads into the store's catalogue and storage folder.
//
// Serve one client connection per call (T_TcpPeer::Serving); set the behaviour before the client
// connects. What the client sent can be read from any thread.

#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "fd_channel.h"
#include "test_zrs.h"
#include "update_server_download.h"
#include "update_server_upload.h"

namespace Korvel::Test {

// Command tags of the update protocol.
namespace TestUpdTag {
constexpr uint16_t Hello = 1;
constexpr uint16_t Ready = 2;
constexpr uint16_t Busy = 3;
constexpr uint16_t GoodBye = 4;
constexpr uint16_t TestRequest = 5;
constexpr uint16_t TestResponse = 6;
constexpr uint16_t UpdInfoRequest = 7;
constexpr uint16_t UpdInfoResponse = 8;
constexpr uint16_t GetWaresRequest = 9;
constexpr uint16_t GetWaresResponse = 10;
constexpr uint16_t UploadWareRequest = 11;
constexpr uint16_t UploadWareResponse = 12;
constexpr uint16_t FileTransfer = 13;
} // namespace TestUpdTag

// The context number of every unit.
constexpr uint16_t C_TestUpdContext = 0x7F;

// A unit: the context structure with the command tag in field 1 and the body in field 2.
S_TestZrs TestUpd_Unit(uint16_t pTag, std::map<uint8_t, S_TestZrs> pBody = {});
// The command tag of a unit; 0 when it has none.
uint16_t TestUpd_TagOf(const S_TestZrs& pUnit);
// The body of a unit; an empty structure when it has none.
S_TestZrs TestUpd_BodyOf(const S_TestZrs& pUnit);
// A GoodBye unit with that reason.
S_TestZrs TestUpd_GoodBye(uint8_t pReason);

// One file of a package, as the catalogue and the file lists carry it.
struct S_TestUpdFile {
    uint32_t ID = 1;
    std::wstring RelPath; // target folder, "/" between parts
    std::wstring Name;    // target name
    uint64_t Size = 0;
    int32_t Time = 0;     // last change, seconds since 1970 UTC
    bool IsDirectory = false;
};

// One software on one system.
struct S_TestUpdPackage {
    uint16_t Ware = 0;
    uint8_t OS = 0;
    uint32_t UploadID = 0;
    std::wstring Updater;
    bool Enabled = true;
    std::vector<S_TestUpdFile> Files;
};

// The signature a Hello carries unless told otherwise: "OVRA-UPD". Built out of line, since GCC 12 takes the
// bytes of an initializer list in the behaviour's constructor for uninitialized once it is inlined deep enough.
TByteVector TestUpd_DefaultSignature();

// A file descriptor as a tagged structure.
S_TestZrs TestUpd_FileRecord(const S_TestUpdFile& pFile);
// The catalogue: saved at pSaved, its packages grouped by software in ascending order of software and
// system.
S_TestZrs TestUpd_Catalogue(const S_TestZrs& pSaved, const std::vector<S_TestUpdPackage>& pPackages);

// An answer held back until the test lets it go: the test waits until the server holds it, looks at what the
// client has done so far, and opens the gate. Shared by every copy of the behaviour that names it.
class T_UpdAnswerGate {
public:
    // The server: says it holds the answer and waits until the gate is open; false when it was not opened within
    // the peers' longest wait.
    bool Pass();
    // The test: true once the server holds the answer, within the peers' longest wait.
    bool AwaitHeld();
    void Open();

private:
    std::mutex pvMutex;
    std::condition_variable pvChanged;
    bool pvHeld = false;
    bool pvOpen = false;
};

class T_UpdateServerEmulator {
public:
    // How the server answers: as the protocol asks, with Busy, with GoodBye, or with a unit of OtherTag.
    enum class E_Answer { Proper, Busy, GoodBye, Other };

    // What happens to one answer.
    struct S_AnswerFault {
        TMs Delay{0};
        // Held at this gate, after the delay, until the test opens it.
        std::shared_ptr<T_UpdAnswerGate> Hold;
        // Never sent: the server waits until the client closes.
        bool Silent = false;
        // Half of it is sent, then the connection closes.
        bool CloseMidUnit = false;
        // Only its first bytes are sent, then the connection closes (0: all of it).
        uint64_t CloseAfter = 0;
        // These bytes go out in its place.
        std::optional<TByteVector> Instead;
        // These bytes follow it in the same write.
        TByteVector Appended;
    };

    struct S_Behaviour {
        // The signature a Hello must carry; a Hello with another is refused with GoodBye (Access).
        TByteVector Signature = TestUpd_DefaultSignature();
        // When set, the login and password a Hello must carry, refused like a wrong signature.
        std::optional<std::string> Login;
        std::optional<std::string> Password;
        // The answer to an accepted Hello (Proper: Ready).
        E_Answer Greeting = E_Answer::Proper;
        E_Answer TestAnswer = E_Answer::Proper;
        E_Answer WaresAnswer = E_Answer::Proper;
        uint8_t BusyReason = 1;
        std::wstring BusyUser;
        uint8_t GoodByeReason = 1;
        // The tag of an Other answer, sent with an empty body (GetWaresRequest takes any body).
        uint16_t OtherTag = TestUpdTag::GetWaresRequest;
        // The TestResponse.
        uint8_t ServerState = 1;
        uint8_t WareState = 1;
        // The body of the GetWaresResponse.
        S_TestZrs Catalogue = TestZrs_Struct(TestZrsTag::TagStruct);
        // The answers to UpdInfoRequest: the package's file list and its files.
        E_Answer UpdInfoAnswer = E_Answer::Proper;
        S_TestUpdDownload Download;
        // Every answer is written in pieces of this many bytes (0: at once), each after the pause; the first
        // piece holds FirstChunk bytes where that is set.
        std::size_t WriteChunk = 0;
        std::size_t FirstChunk = 0;
        TMs ChunkPause{0};
        std::map<unsigned, S_AnswerFault> Faults;
        // The accounts, catalogue and storage that sessions share; none: no account check, no uploads.
        std::shared_ptr<T_UpdServerStore> Store;
        // The decision given to an upload request of a ware in place of the server's own, by ware.
        std::map<uint16_t, uint8_t> UploadResults;
    };

    void SetBehaviour(const S_Behaviour& pBehaviour);
    void Serve(T_FdChannel& pClient);

    // Every byte the client sent, over all connections, in order.
    TByteVector ClientBytes() const;
    // The client's units, over all connections, in order.
    std::vector<S_TestZrs> Requests() const;
    // The command tags of the client's units.
    std::vector<uint16_t> RequestTags() const;
    // Connections that have ended.
    unsigned SessionsEnded() const;

private:
    mutable std::mutex pvMutex;
    S_Behaviour pvBehaviour;
    TByteVector pvClientBytes;
    std::vector<S_TestZrs> pvRequests;
    unsigned pvSessionsEnded = 0;

    class T_Session;
    void NoteBytes(const TByteVector& pBytes);
    void NoteRequest(const S_TestZrs& pUnit);
    void NoteSessionEnd();
};

} // namespace Korvel::Test

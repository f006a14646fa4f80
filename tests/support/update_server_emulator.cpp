/*
 * Serves the update protocol over one client connection per Serve call: a session reads ZRS units
 * from the channel, checks the Hello, then answers each request until the client says GoodBye or a
 * scripted fault ends it. Serve copies the behaviour under the mutex, so a later SetBehaviour only
 * reaches later sessions. The session records every byte and every complete unit with its owner,
 * and sends every answer through Answer, which numbers the answers to look up their faults. An
 * answer is turned into pieces (unit bytes, file ranges, trailing bytes), and T_UpdAnswerBytes
 * streams them out in slices, reading a file range only as it is written. T_UpdAnswerGate lets a
 * test hold one answer until it opens the gate.
 */
#include "update_server_emulator.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <fstream>

namespace Korvel::Test {

namespace {

// GoodBye reasons the server gives on its own.
constexpr uint8_t C_UpdByeAccess = 2;
constexpr uint8_t C_UpdByeErrorDialog = 3;
constexpr uint8_t C_UpdByeUnknownCmd = 5;
// Bytes one write of an answer takes at most.
constexpr std::size_t C_UpdWriteSlice = 65536;

// gmtime_r fills tm with the year counted from 1900 and the month from 0, so both are shifted
// here; a time of 0 gives 1970-01-01 00:00:00, and a negative time gives a date before 1970.
S_TestZrs UpdUtcDateTime(int32_t pTime)
{
    const time_t seconds = pTime;
    tm utc{};
    gmtime_r(&seconds, &utc);
    return TestZrs_DateTime(utc.tm_year + 1900, static_cast<unsigned>(utc.tm_mon + 1), static_cast<unsigned>(utc.tm_mday),
                            static_cast<unsigned>(utc.tm_hour), static_cast<unsigned>(utc.tm_min),
                            static_cast<unsigned>(utc.tm_sec), 0);
}

// For example RelPath "bin/x" and Name "a.dll" give "bin/x/a.dll"; an entry at the root gets its
// bare name.
std::wstring UpdFullName(const S_TestUpdFile& pFile)
{
    return pFile.RelPath.empty() ? pFile.Name : pFile.RelPath + L"/" + pFile.Name;
}

// Field 3 repeats the catalogue's saved stamp from the caller. The file records keep the order of
// pPackage.Files, in a 32-bit array, while the catalogue's own arrays are 16-bit.
S_TestZrs UpdPackage(const S_TestZrs& pUploaded, const S_TestUpdPackage& pPackage)
{
    std::vector<S_TestZrs> files;
    for (const S_TestUpdFile& file : pPackage.Files)
        files.push_back(TestUpd_FileRecord(file));
    return TestZrs_Struct(TestZrsTag::TagStruct,
                          {{1, TestZrs_Int(TestZrsTag::UInt16, pPackage.Ware)},
                           {2, TestZrs_Int(TestZrsTag::UInt8, pPackage.OS)},
                           {3, pUploaded},
                           {4, TestZrs_Int(TestZrsTag::UInt32, pPackage.UploadID)},
                           {5, TestZrs_Utf16(pPackage.Updater)},
                           {6, TestZrs_Int(TestZrsTag::Bool, pPackage.Enabled ? 1 : 0)},
                           {10, TestZrs_Array(TestZrsTag::Array32, TestZrsTag::TagStruct, std::move(files))}});
}

// The bytes of an answer as they go out, a slice at a time: a file's among them are read from the file then.
class T_UpdAnswerBytes {
public:
    // The sizes are added up front, so Left counts every byte still due, including the trailing
    // piece that Answer appends.
    explicit T_UpdAnswerBytes(std::vector<S_TestUpdPiece> pPieces) : pvPieces(std::move(pPieces))
    {
        for (const S_TestUpdPiece& piece : pvPieces)
            pvLeft += SizeOf(piece);
    }

    // KeepFirst can lower this below the pieces' total; Next stops at it, so the bytes past that
    // point are never read.
    uint64_t Left() const { return pvLeft; }
    // Only the first pBytes go out.
    void KeepFirst(uint64_t pBytes) { pvLeft = std::min(pvLeft, pBytes); }

    // The next pCount bytes, fewer only at the end.
    TByteVector Next(std::size_t pCount)
    {
        TByteVector out;
        // Each turn takes from the current piece no more than the piece has left, the caller still
        // wants and Left allows. For example, with a 10-byte unit followed by a 100-byte file
        // range, Next(64) takes 10 bytes and then 54 from the file.
        while (out.size() < pCount && pvLeft > 0) {
            const S_TestUpdPiece& piece = pvPieces[pvPiece];
            const uint64_t rest = SizeOf(piece) - pvInPiece;
            const auto count = static_cast<std::size_t>(std::min<uint64_t>({rest, pCount - out.size(), pvLeft}));
            if (piece.Source.empty())
                out.insert(out.end(), piece.Bytes.begin() + static_cast<std::ptrdiff_t>(pvInPiece),
                           piece.Bytes.begin() + static_cast<std::ptrdiff_t>(pvInPiece + count));
            else
                Read(piece, count, out);
            pvInPiece += count;
            pvLeft -= count;
            // A piece of size 0 lands here at once with a count of 0 and is skipped. Closing the
            // stream makes the next file piece open and seek its own file.
            if (pvInPiece == SizeOf(piece)) {
                ++pvPiece;
                pvInPiece = 0;
                pvFile.close();
            }
        }
        return out;
    }

private:
    std::vector<S_TestUpdPiece> pvPieces;
    std::size_t pvPiece = 0;
    uint64_t pvInPiece = 0;
    uint64_t pvLeft = 0;
    std::ifstream pvFile;

    static uint64_t SizeOf(const S_TestUpdPiece& pPiece)
    {
        // A file piece counts as Count bytes whatever the file's real length is.
        return pPiece.Source.empty() ? pPiece.Bytes.size() : pPiece.Count;
    }

    // pCount bytes of the file piece from where it stands; a file shorter than the piece reads as zeros.
    void Read(const S_TestUpdPiece& pPiece, std::size_t pCount, TByteVector& pOut)
    {
        // The file is opened only at the first read of a piece, at At plus what was already taken;
        // later reads of the same piece go on from the stream's position, so a piece split over
        // several Next calls comes out contiguous.
        if (!pvFile.is_open()) {
            pvFile.open(pPiece.Source, std::ios::binary);
            pvFile.seekg(static_cast<std::streamoff>(pPiece.At + pvInPiece));
        }
        const std::size_t at = pOut.size();
        // The new bytes start as zeros, so whatever a short file does not supply goes out as
        // zeros.
        pOut.resize(at + pCount, 0);
        pvFile.read(reinterpret_cast<char*>(pOut.data() + at), static_cast<std::streamsize>(pCount));
    }
};

} // namespace

S_TestZrs TestUpd_Unit(uint16_t pTag, std::map<uint8_t, S_TestZrs> pBody)
{
    return TestZrs_Context(C_TestUpdContext, {{1, TestZrs_Int(TestZrsTag::UInt16, pTag)},
                                              {2, TestZrs_Struct(TestZrsTag::TagStruct, std::move(pBody))}});
}

uint16_t TestUpd_TagOf(const S_TestZrs& pUnit)
{
    const S_TestZrs* tag = pUnit.Field(1);
    return tag != nullptr && tag->Tag == TestZrsTag::UInt16 ? static_cast<uint16_t>(tag->Number) : 0;
}

S_TestZrs TestUpd_BodyOf(const S_TestZrs& pUnit)
{
    const S_TestZrs* body = pUnit.Field(2);
    return body != nullptr && body->Tag == TestZrsTag::TagStruct ? *body : TestZrs_Struct(TestZrsTag::TagStruct);
}

S_TestZrs TestUpd_GoodBye(uint8_t pReason)
{
    return TestUpd_Unit(TestUpdTag::GoodBye, {{1, TestZrs_Int(TestZrsTag::UInt8, pReason)}});
}

TByteVector TestUpd_DefaultSignature() { return {'O', 'V', 'R', 'A', '-', 'U', 'P', 'D'}; }

// Fields 3 and 4 both carry the same path under a fixed server folder. Field 6 sign-extends the
// 32-bit time before storing it as 64 bits, so -1 stays -1. Field 12 names the stored file after
// the ID, e.g. ID 5 gives "f_5.dat".
S_TestZrs TestUpd_FileRecord(const S_TestUpdFile& pFile)
{
    const std::wstring path = L"/srv/ware/" + UpdFullName(pFile);
    return TestZrs_Struct(
        TestZrsTag::TagStruct,
        {{1, TestZrs_Int(TestZrsTag::UInt32, pFile.ID)},
         {2, TestZrs_Utf16(pFile.Name)},
         {3, TestZrs_Utf16(path)},
         {4, TestZrs_Utf16(path)},
         {5, TestZrs_Int(TestZrsTag::Bool, pFile.IsDirectory ? 1 : 0)},
         {6, TestZrs_Int(TestZrsTag::SInt64, static_cast<uint64_t>(static_cast<int64_t>(pFile.Time)))},
         {7, UpdUtcDateTime(pFile.Time)},
         {8, TestZrs_Int(TestZrsTag::UInt64, pFile.Size)},
         {10, TestZrs_Utf16(pFile.RelPath)},
         {11, TestZrs_Utf16(pFile.Name)},
         {12, TestZrs_Utf16(L"f_" + std::to_wstring(pFile.ID) + L".dat")}});
}

S_TestZrs TestUpd_Catalogue(const S_TestZrs& pSaved, const std::vector<S_TestUpdPackage>& pPackages)
{
    // The nested maps order wares and systems ascending; a second package with the same ware and
    // system replaces the earlier one.
    std::map<uint16_t, std::map<uint8_t, S_TestZrs>> byWare;
    for (const S_TestUpdPackage& package : pPackages)
        byWare[package.Ware][package.OS] = UpdPackage(pSaved, package);
    std::vector<S_TestZrs> wares;
    for (auto& [ware, systems] : byWare) {
        std::vector<S_TestZrs> packages;
        for (auto& [os, package] : systems)
            packages.push_back(std::move(package));
        wares.push_back(TestZrs_Struct(
            TestZrsTag::TagStruct, {{1, TestZrs_Int(TestZrsTag::UInt16, ware)},
                                    {2, TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct, std::move(packages))}}));
    }
    // pSaved goes into fields 1 and 3 here and into field 3 of every package.
    return TestZrs_Struct(TestZrsTag::TagStruct,
                          {{1, pSaved},
                           {2, TestZrs_Array(TestZrsTag::Array16, TestZrsTag::TagStruct, std::move(wares))},
                           {3, pSaved}});
}

// One client connection.
class T_UpdateServerEmulator::T_Session {
public:
    // Only references to the owner and the channel are kept, so both must outlive the session;
    // Serve scopes it accordingly.
    T_Session(T_UpdateServerEmulator& pOwner, T_FdChannel& pClient, S_Behaviour pBehaviour)
        : pvOwner(pOwner), pvClient(pClient), pvB(std::move(pBehaviour))
    {
    }

    // When the connection ends or breaks before any unit arrives, nothing is answered. Only a cut
    // answer sets pvCloseNow; in every other case the loop at the end keeps reading until the
    // client closes, so late bytes are still recorded.
    void Run()
    {
        S_TestZrs unit;
        if (!NextUnit(unit))
            return;
        bool goOn = Greet(unit);
        while (goOn && NextUnit(unit))
            goOn = OnRequest(unit);
        // The client is to close now; whatever it still sends is recorded, never answered.
        if (!pvCloseNow)
            while (NextUnit(unit)) {
            }
    }

private:
    T_UpdateServerEmulator& pvOwner;
    T_FdChannel& pvClient;
    const S_Behaviour pvB;
    TByteVector pvInbox;
    unsigned pvAnswers = 0;
    // Declared after pvB, so it is built from the session's own copy of the behaviour and keeps
    // its file position across the session's UpdInfoRequests.
    T_TestUpdDownloadSession pvDownload{pvB.Download};
    // The server closes at once instead of waiting for the client to.
    bool pvCloseNow = false;
    // The uploads of the logged-in account, with a store.
    std::unique_ptr<T_UpdUploadDialog> pvUpload;

    // Without a store every Hello that passed the other checks is welcome.
    bool LogIn(const S_TestZrs& pHelloBody)
    {
        if (!pvB.Store)
            return true;
        const TByteVector login = pHelloBody.BytesOf(2);
        const TByteVector password = pHelloBody.BytesOf(3);
        // A null dialog means the store refused the login; a non-null one is kept for the
        // session's upload units.
        pvUpload = T_UpdUploadDialog::LogIn(pvB.Store, pvB.UploadResults, std::string(login.begin(), login.end()),
                                            std::string(password.begin(), password.end()));
        return pvUpload != nullptr;
    }

    // False when the connection ended first or the client's bytes are no unit.
    bool NextUnit(S_TestZrs& pUnit)
    {
        // Decoding is tried before any read, so units already buffered (read during a delay, or
        // two units arriving in one read) are handled without waiting on the channel.
        for (;;) {
            std::size_t used = 0;
            switch (TestZrs_Read(pvInbox, pUnit, used)) {
            case E_TestZrsRead::Element:
                // Only the decoded unit's bytes are dropped; anything behind it stays for the next
                // call.
                pvInbox.erase(pvInbox.begin(), pvInbox.begin() + static_cast<std::ptrdiff_t>(used));
                pvOwner.NoteRequest(pUnit);
                return true;
            case E_TestZrsRead::Broken:
                return false;
            case E_TestZrsRead::NeedMore:
                break;
            }
            TByteVector bytes;
            if (!pvClient.ReadSome(bytes))
                return false;
            pvOwner.NoteBytes(bytes);
            pvInbox.insert(pvInbox.end(), bytes.begin(), bytes.end());
        }
    }

    // True when the client is logged in and the session goes on.
    bool Greet(const S_TestZrs& pHello)
    {
        // A first unit other than Hello is answered with GoodBye (ErrorDialog) and ends the
        // session.
        if (TestUpd_TagOf(pHello) != TestUpdTag::Hello) {
            Answer(TestUpd_GoodBye(C_UpdByeErrorDialog));
            return false;
        }
        const S_TestZrs body = TestUpd_BodyOf(pHello);
        const auto sameText = [&body](uint8_t pField, const std::optional<std::string>& pExpected) {
            const TByteVector got = body.BytesOf(pField);
            return !pExpected || std::string(got.begin(), got.end()) == *pExpected;
        };
        // The checks run in this order and stop at the first failure, so the store is asked only
        // after signature, login and password have passed.
        if (body.BytesOf(1) != pvB.Signature || !sameText(2, pvB.Login) || !sameText(3, pvB.Password) ||
            !LogIn(body)) {
            Answer(TestUpd_GoodBye(C_UpdByeAccess));
            return false;
        }
        // A Busy, GoodBye or Other greeting is still sent, but the session ends after it.
        return Respond(pvB.Greeting, TestUpd_Unit(TestUpdTag::Ready)) && pvB.Greeting == E_Answer::Proper;
    }

    // False when the session is over.
    bool OnRequest(const S_TestZrs& pUnit)
    {
        switch (TestUpd_TagOf(pUnit)) {
        case TestUpdTag::GoodBye:
            return false;
        case TestUpdTag::TestRequest:
            return Respond(pvB.TestAnswer,
                           TestUpd_Unit(TestUpdTag::TestResponse, {{1, TestZrs_Int(TestZrsTag::UInt8, pvB.ServerState)},
                                                                   {2, TestZrs_Int(TestZrsTag::UInt8, pvB.WareState)}}));
        case TestUpdTag::GetWaresRequest:
            return Respond(pvB.WaresAnswer, TestUpd_Unit(TestUpdTag::GetWaresResponse, pvB.Catalogue.Fields));
        case TestUpdTag::UpdInfoRequest:
            // The download answer is built, and the download session's position moved on, before
            // Respond decides which answer actually goes out.
            return Respond(pvB.UpdInfoAnswer, pvDownload.Answer(TestUpd_BodyOf(pUnit)));
        case TestUpdTag::UploadWareRequest:
        case TestUpdTag::FileTransfer:
            // Upload units are understood only after a store login; without one they get the
            // unknown-command GoodBye.
            if (pvUpload)
                return Answer(pvUpload->OnUnit(pUnit));
            return Answer(TestUpd_GoodBye(C_UpdByeUnknownCmd));
        default:
            return Answer(TestUpd_GoodBye(C_UpdByeUnknownCmd));
        }
    }

    bool Respond(E_Answer pKind, const S_TestUpdAnswer& pProper)
    {
        switch (pKind) {
        case E_Answer::Proper:
            return Answer(pProper);
        case E_Answer::Busy: {
            std::map<uint8_t, S_TestZrs> body{{1, TestZrs_Int(TestZrsTag::UInt8, pvB.BusyReason)}};
            // Field 2 is present only when BusyUser is not empty.
            if (!pvB.BusyUser.empty())
                body[2] = TestZrs_Utf16(pvB.BusyUser);
            return Answer(TestUpd_Unit(TestUpdTag::Busy, std::move(body)));
        }
        case E_Answer::GoodBye:
            return Answer(TestUpd_GoodBye(pvB.GoodByeReason));
        case E_Answer::Other:
            break;
        }
        // The Other answer carries OtherTag with an empty body.
        return Answer(TestUpd_Unit(pvB.OtherTag));
    }

    // False when the session is over.
    bool Answer(const S_TestUpdAnswer& pAnswer)
    {
        static const S_AnswerFault none;
        // Every answer, faulted or not, takes the next number; the post-increment gives the answer
        // to the Hello number 0.
        const auto found = pvB.Faults.find(pvAnswers++);
        const S_AnswerFault& fault = found == pvB.Faults.end() ? none : found->second;
        // A delay cut short by the client closing, a gate that was not opened in time, and Silent
        // all end the session without sending anything.
        if (!AwaitDelay(fault.Delay) || (fault.Hold && !fault.Hold->Pass()) || fault.Silent)
            return false;
        std::vector<S_TestUpdPiece> pieces =
            fault.Instead ? std::vector<S_TestUpdPiece>{S_TestUpdPiece(*fault.Instead)} : TestUpd_Pieces(pAnswer);
        const bool cut = fault.CloseMidUnit || fault.CloseAfter != 0;
        // A trailing piece is always added: the Appended bytes, or nothing when the answer is cut,
        // so that no extra bytes follow a truncated answer.
        pieces.emplace_back(cut ? TByteVector() : fault.Appended);
        T_UpdAnswerBytes bytes(std::move(pieces));
        if (cut) {
            // CloseMidUnit keeps half, rounded down, e.g. 20 of 41 bytes; a CloseAfter larger than
            // the answer sends all of it before closing.
            bytes.KeepFirst(fault.CloseMidUnit ? bytes.Left() / 2 : fault.CloseAfter);
            Write(bytes);
            pvCloseNow = true;
            return false;
        }
        return Write(bytes);
    }

    // False when the client closed the connection (or the peer stopped) before the delay was over;
    // what it sends meanwhile waits in the inbox.
    bool AwaitDelay(TMs pDelay)
    {
        // A zero delay returns true on the first turn.
        const auto deadline = std::chrono::steady_clock::now() + pDelay;
        for (;;) {
            // Rounded up, so that a wait that ends without bytes ends at or after the deadline.
            const auto left = std::chrono::ceil<TMs>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return true;
            TByteVector bytes;
            // ReadSome failing means a timeout or a closed connection; only a wait that has
            // reached the deadline counts as a finished delay.
            if (!pvClient.ReadSome(bytes, left))
                return std::chrono::steady_clock::now() >= deadline;
            pvOwner.NoteBytes(bytes);
            pvInbox.insert(pvInbox.end(), bytes.begin(), bytes.end());
        }
    }

    // In pieces of WriteChunk bytes with their pause; otherwise in slices written back to back, so that a
    // sanitizer that checks the whole rest of the buffer at every send does not make a large answer slow, and a
    // large file is never held.
    bool Write(T_UpdAnswerBytes& pBytes)
    {
        // For example, 100 bytes with WriteChunk 30 and FirstChunk 10 go out as 10, 30, 30 and 30,
        // with a pause before each after the first. FirstChunk applies even when WriteChunk is 0,
        // but pauses come only with WriteChunk.
        const std::size_t piece = pvB.WriteChunk != 0 ? pvB.WriteChunk : C_UpdWriteSlice;
        for (bool first = true; pBytes.Left() > 0; first = false) {
            if (!first && pvB.WriteChunk != 0 && !pvClient.Pause(pvB.ChunkPause))
                return false;
            if (!pvClient.WriteAll(pBytes.Next(first && pvB.FirstChunk != 0 ? pvB.FirstChunk : piece)))
                return false;
        }
        return true;
    }
};

// Held is set and waiters are woken before waiting, so AwaitHeld returns. An Open made earlier
// lets this pass at once. The gate is never reset, so any later Pass on it also passes at once.
bool T_UpdAnswerGate::Pass()
{
    std::unique_lock<std::mutex> lock(pvMutex);
    pvHeld = true;
    pvChanged.notify_all();
    // wait_for with a predicate returns the predicate's value, false when the wait timed out.
    return pvChanged.wait_for(lock, C_PeerMaxWait, [this] { return pvOpen; });
}

bool T_UpdAnswerGate::AwaitHeld()
{
    std::unique_lock<std::mutex> lock(pvMutex);
    return pvChanged.wait_for(lock, C_PeerMaxWait, [this] { return pvHeld; });
}

void T_UpdAnswerGate::Open()
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvOpen = true;
    pvChanged.notify_all();
}

void T_UpdateServerEmulator::SetBehaviour(const S_Behaviour& pBehaviour)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvBehaviour = pBehaviour;
}

// The behaviour is copied under the lock, so a concurrent SetBehaviour does not change a running
// session.
void T_UpdateServerEmulator::Serve(T_FdChannel& pClient)
{
    S_Behaviour behaviour;
    {
        const std::lock_guard<std::mutex> lock(pvMutex);
        behaviour = pvBehaviour;
    }
    {
        T_Session session(*this, pClient, std::move(behaviour));
        session.Run();
    }
    // The inner scope destroys the session, and with it any upload dialog, before the end is
    // counted, so a test that sees SessionsEnded rise sees that session fully finished.
    NoteSessionEnd();
}

void T_UpdateServerEmulator::NoteBytes(const TByteVector& pBytes)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    // Appended under the mutex, since tests read it from other threads while sessions run.
    pvClientBytes.insert(pvClientBytes.end(), pBytes.begin(), pBytes.end());
}

void T_UpdateServerEmulator::NoteRequest(const S_TestZrs& pUnit)
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    pvRequests.push_back(pUnit);
}

void T_UpdateServerEmulator::NoteSessionEnd()
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    ++pvSessionsEnded;
}

TByteVector T_UpdateServerEmulator::ClientBytes() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvClientBytes;
}

std::vector<S_TestZrs> T_UpdateServerEmulator::Requests() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvRequests;
}

std::vector<uint16_t> T_UpdateServerEmulator::RequestTags() const
{
    // Tags come from a snapshot of the requests; a unit without a UInt16 tag gives 0.
    std::vector<uint16_t> tags;
    for (const S_TestZrs& unit : Requests())
        tags.push_back(TestUpd_TagOf(unit));
    return tags;
}

unsigned T_UpdateServerEmulator::SessionsEnded() const
{
    const std::lock_guard<std::mutex> lock(pvMutex);
    return pvSessionsEnded;
}

} // namespace Korvel::Test

// What one answer of a broken or hostile update server costs the update client. Each case runs in a child
// process of its own (so its peak memory is its own): a loopback server, itself a child of that process, greets
// the client's Hello with Ready and answers the update-information request with the case's bytes, at once or in
// small writes; the client runs a check (no download) as the program does and the case prints the outcome, the
// wall time, the client's CPU time (the server's is not in it) and the growth of the peak memory of the client's
// process. The case whole1g lists one file of 1 GiB and, asked for it, sends it whole in one unit, its body
// streamed from a 64 KiB buffer; the client downloads it. The last case parses an 8 MiB answer of ordinary file
// records in memory, without a connection.
//
//     bench_update_answer            all cases, one child each
//     bench_update_answer <case>     one case: empty8m, budget-check, budget-wares, trickle4, trickle16,
//                                    ordinary8m, whole1g, parse8m, wares8k, wares32k, wares64k
//
// The two budget cases fill the elements one answer may parse into with empty records, in the list of a check
// and beside it, and in the packages of a ware list. The wares cases answer a ware list of 8 192, 32 768 and
// 65 535 wares without packages, so their times show how the client's cost grows with the wares.
//
// Run from a Release build (see README).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "zr_files.h"
#include "zr_update_client.h"
#include "zr_update_cmd.h"

using namespace Korvel::System;

namespace {

using TClock = std::chrono::steady_clock;

constexpr std::size_t C_MiB = 1024 * 1024;
constexpr uint64_t C_WholeFileBytes = 1024ull * C_MiB;
constexpr uint32_t C_WholeFileID = 1;
constexpr std::size_t C_TrickleWrite = 1460; // one Ethernet segment's payload
constexpr int C_TricklePauseMs = 50;

[[noreturn]] void Fail(const std::string& pWhat)
{
    std::printf("FAILED: %s\n", pWhat.c_str());
    std::exit(1);
}

TByteVector Encoded(T_UPD_Pdu& pPdu)
{
    TError err;
    TSmartBuffer bytes;
    if (!pPdu.Encode(err, bytes))
        Fail(StrConvert_WStrToUtf8(err.GetFrStr()));
    return TByteVector(bytes.begin(), bytes.end());
}

TByteVector ReadyUnit()
{
    T_UPD_Pdu pdu;
    pdu.SetCmd_Ready();
    return Encoded(pdu);
}

// An UpdInfoResponse whose file list holds pCount copies of pEntry, each the body of a tagged structure. The
// list is the last field of the answer, so the entries follow the list's count and element tag at the end.
TByteVector ListOf(uint32_t pCount, const TByteVector& pEntry)
{
    T_UPD_Pdu pdu;
    pdu.SetCmd_UpdInfoRes()->State = C_WareSt_Supported;
    TByteVector bytes = Encoded(pdu);
    const std::size_t countAt = bytes.size() - 5;
    for (int i = 0; i < 4; ++i)
        bytes[countAt + i] = static_cast<uint8_t>(pCount >> (24 - 8 * i));
    bytes.reserve(bytes.size() + std::size_t{pCount} * pEntry.size());
    for (uint32_t i = 0; i < pCount; ++i)
        bytes.insert(bytes.end(), pEntry.begin(), pEntry.end());
    return bytes;
}

// pBytes with pCount empty records (one byte each) in every array of tagged structures that declares none, from
// the last such array to the first, so that the positions found first stay good.
TByteVector WithEmptyRecords(TByteVector pBytes, uint32_t pCount)
{
    const TByteVector header{C_ZRSTAG_Array32, 0, 0, 0, 0, C_ZRSTAG_TaggedStructure8};
    std::vector<std::size_t> found;
    for (auto at = std::search(pBytes.begin(), pBytes.end(), header.begin(), header.end()); at != pBytes.end();
         at = std::search(at + 1, pBytes.end(), header.begin(), header.end()))
        found.push_back(static_cast<std::size_t>(at - pBytes.begin()));
    for (auto at = found.rbegin(); at != found.rend(); ++at) {
        for (int i = 0; i < 4; ++i)
            pBytes[*at + 1 + i] = static_cast<uint8_t>(pCount >> (24 - 8 * i));
        pBytes.insert(pBytes.begin() + static_cast<std::ptrdiff_t>(*at + header.size()), pCount, 0x00);
    }
    return pBytes;
}

// An UpdInfoResponse whose file list holds 65 536 empty records, with fields of the server's own beside it, each
// a list of 65 536 more, up to the elements one answer may parse into.
TByteVector CheckAtTheBudget()
{
    TByteVector bytes = ListOf(0, {});
    // The body's count of fields follows its tag; its fields end the unit.
    const std::size_t fieldsAt = 10;
    const unsigned extra = static_cast<unsigned>(C_UPD_MaxAnswerElements / C_UPD_MaxListEntries) - 2;
    bytes[fieldsAt] = static_cast<uint8_t>(bytes[fieldsAt] + extra);
    for (unsigned field = 0; field < extra; ++field) {
        const TByteVector list{static_cast<uint8_t>(100 + field), C_ZRSTAG_Array32, 0, 0, 0, 0,
                               C_ZRSTAG_TaggedStructure8};
        bytes.insert(bytes.end(), list.begin(), list.end());
    }
    return WithEmptyRecords(std::move(bytes), static_cast<uint32_t>(C_UPD_MaxListEntries));
}

// A ware list of packages of 65 536 empty records each, up to the elements one answer may parse into.
TByteVector WaresAtTheBudget()
{
    T_UPD_Pdu pdu;
    T_UPD_SystemList& wares = pdu.SetCmd_GetWaresRes()->Wares;
    const unsigned packages = static_cast<unsigned>(C_UPD_MaxAnswerElements / C_UPD_MaxListEntries) - 1;
    for (unsigned i = 0; i < packages; ++i)
        wares.AddWare(static_cast<E_UPD_SoftWareID>(100 + i))->Add_OS(C_UPD_OS_LinuxAstra);
    return WithEmptyRecords(Encoded(pdu), static_cast<uint32_t>(C_UPD_MaxListEntries));
}

// A ware list of pCount wares without packages, ten bytes each.
TByteVector WareListOf(unsigned pCount)
{
    T_UPD_Pdu pdu;
    T_UPD_SystemList& wares = pdu.SetCmd_GetWaresRes()->Wares;
    for (unsigned id = 1; id <= pCount; ++id)
        wares.AddWare(static_cast<E_UPD_SoftWareID>(id));
    return Encoded(pdu);
}

// A record as a server's store holds one of a release's files.
T_UPD_FileInfo OrdinaryFile(uint32_t pID)
{
    static const wchar_t* const folders[] = {L"", L"plugins/platforms", L"informer", L"translations", L"lib"};
    T_UPD_FileInfo file;
    file.ID = pID;
    file.TrgRelPath = folders[pID % 5];
    file.TrgName = L"file_" + Str_ToString_UInt(pID) + L".dat";
    file.FileName_Src = file.TrgName;
    file.GenericPath = L"/srv/ovra-update/release/1.3.1/" + file.GetTargetFullRelName();
    file.GenericWString = file.GenericPath;
    file.TimeEdit = 1700000000 + static_cast<int32_t>(pID);
    file.DT_Edit = TDateTime(2023, 11, 14);
    file.Size = 1000 + pID;
    file.StorageName = L"/srv/ovra-update/storage/18/1/f_" + Str_ToString_UInt(pID) + L".dat";
    file.UpdateUserID = 3;
    file.UpdateTime = TDateTime(2023, 11, 14);
    file.UpdateID = 7;
    return file;
}

// An UpdInfoResponse of ordinary records, as many as fit in pBytes.
TByteVector OrdinaryList(std::size_t pBytes, uint32_t& pCount)
{
    T_UPD_Pdu one;
    one.SetCmd_UpdInfoRes()->Files.push_back(OrdinaryFile(1));
    T_UPD_Pdu none;
    none.SetCmd_UpdInfoRes();
    const std::size_t perFile = Encoded(one).size() - Encoded(none).size();
    pCount = static_cast<uint32_t>(pBytes / perFile);
    T_UPD_Pdu pdu;
    T_UPD_Cmd_UpdateResponse* answer = pdu.SetCmd_UpdInfoRes();
    answer->State = C_WareSt_Supported;
    for (uint32_t id = 1; id <= pCount; ++id)
        answer->Files.push_back(OrdinaryFile(id));
    return Encoded(pdu);
}

uint64_t StatusKiB(const char* pKey)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(pKey, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(pKey), nullptr, 10);
    return 0;
}

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool WriteAll(int pFd, const uint8_t* pData, std::size_t pSize)
{
    while (pSize > 0) {
        const ssize_t n = send(pFd, pData, pSize, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        pData += n;
        pSize -= static_cast<std::size_t>(n);
    }
    return true;
}

// The server's side of a session, in a child: the connection accepted, the Hello taken in one read (it is small)
// and greeted; the socket, with the first request read.
int AcceptAndGreet(int pListener)
{
    const int fd = accept(pListener, nullptr, nullptr);
    if (fd < 0)
        std::_Exit(2);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    std::array<uint8_t, 65536> scratch{};
    const TByteVector ready = ReadyUnit();
    if (recv(fd, scratch.data(), scratch.size(), 0) <= 0 || !WriteAll(fd, ready.data(), ready.size()) ||
        recv(fd, scratch.data(), scratch.size(), 0) <= 0)
        std::_Exit(3);
    return fd;
}

// The end of a session in the child: it waits for the client to close.
[[noreturn]] void AwaitClose(int pFd)
{
    std::array<uint8_t, 65536> scratch{};
    while (recv(pFd, scratch.data(), scratch.size(), 0) > 0) {
    }
    std::_Exit(0);
}

// The server, in a child: one session, the request taken in one read (it is small), the answer in writes of pChunk
// bytes (0: at once) pPauseMs apart; then it waits for the client to close.
void Serve(int pListener, const TByteVector& pAnswer, std::size_t pChunk, int pPauseMs)
{
    const int fd = AcceptAndGreet(pListener);
    const std::size_t step = pChunk == 0 ? pAnswer.size() : pChunk;
    for (std::size_t at = 0; at < pAnswer.size(); at += step) {
        if (!WriteAll(fd, pAnswer.data() + at, std::min(step, pAnswer.size() - at)))
            break;
        if (pPauseMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(pPauseMs));
    }
    AwaitClose(fd);
}

// The list of one file of pSize bytes.
TByteVector OneFileList(uint64_t pSize)
{
    T_UPD_FileInfo file = OrdinaryFile(C_WholeFileID);
    file.Size = pSize;
    T_UPD_Pdu pdu;
    T_UPD_Cmd_UpdateResponse* answer = pdu.SetCmd_UpdInfoRes();
    answer->State = C_WareSt_Supported;
    answer->Files.push_back(file);
    return Encoded(pdu);
}

// A whole file's unit of pSize bytes around its body: what comes before the body (its length last) and after it.
void WholeFileUnit(uint64_t pSize, TByteVector& pBefore, TByteVector& pAfter)
{
    const T_UPD_FileInfo file = OrdinaryFile(C_WholeFileID);
    T_UPD_Pdu pdu;
    T_UPD_Cmd_FileTransfer* transfer = pdu.SetCmd_FileTransfer();
    transfer->SubCmd = T_UPD_Cmd_FileTransfer::C_SCmd_Put;
    transfer->FileID = C_WholeFileID;
    transfer->FileSize = pSize;
    transfer->RelPath = file.TrgRelPath;
    transfer->Name = file.TrgName;
    const TByteVector empty = Encoded(pdu);
    transfer->Body.push_back(0);
    const TByteVector oneByte = Encoded(pdu);
    // The two differ first in the last byte of the body's length.
    const auto lengthEnd = std::mismatch(empty.begin(), empty.end(), oneByte.begin()).first + 1;
    pBefore.assign(empty.begin(), lengthEnd);
    pAfter.assign(lengthEnd, empty.end());
    for (int i = 0; i < 4; ++i)
        pBefore[pBefore.size() - 4 + i] = static_cast<uint8_t>(pSize >> (24 - 8 * i));
}

// The server of whole1g, in a child: the list of one file of pSize bytes, then, asked for it, the file whole in one
// unit, its body written from one buffer of 64 KiB over and over.
void ServeWholeFile(int pListener, uint64_t pSize)
{
    const int fd = AcceptAndGreet(pListener);
    const TByteVector list = OneFileList(pSize);
    TByteVector before;
    TByteVector after;
    WholeFileUnit(pSize, before, after);
    std::array<uint8_t, 65536> scratch{};
    if (!WriteAll(fd, list.data(), list.size()) || recv(fd, scratch.data(), scratch.size(), 0) <= 0 ||
        !WriteAll(fd, before.data(), before.size()))
        std::_Exit(3);
    std::array<uint8_t, 65536> body{};
    for (std::size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<uint8_t>(i * 31 + 7);
    for (uint64_t left = pSize; left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<uint64_t>(left, body.size()));
        if (!WriteAll(fd, body.data(), count))
            std::_Exit(4);
        left -= count;
    }
    if (!WriteAll(fd, after.data(), after.size()))
        std::_Exit(4);
    AwaitClose(fd);
}

std::string Outcome(const T_UPD_Result& pResult)
{
    const std::size_t wares = pResult.GetWaresResult.Wares.size();
    std::string text = !pResult.CmdResult ? StrConvert_WStrToUtf8(pResult.GetFrStr_ComResult())
                       : wares != 0       ? "answer taken, " + std::to_string(wares) + " wares"
                                          : "answer taken, " + std::to_string(pResult.NewFilesQuantity) + " new files";
    return text.size() > 150 ? text.substr(0, 150) + "..." : text;
}

enum class E_Cmd { Check, Download, Wares };

// A command against the server pServe runs, given the listening socket, in a child forked before any thread; pBytes
// is what the case sends.
void RunClient(const char* pTitle, uint64_t pBytes, const std::function<void(int)>& pServe, E_Cmd pCmd)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener, 1) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        Fail("no listening socket");
    std::fflush(stdout);
    const pid_t server = fork();
    if (server == 0) {
        pServe(listener);
        std::_Exit(0);
    }
    close(listener);

    char folder[] = "/tmp/bench_update_XXXXXX";
    if (mkdtemp(folder) == nullptr)
        Fail("no temporary folder");
    const UnicodeString work = StrConvert_Utf8ToWStr(folder);
    T_UPD_InitParams params;
    params.Address = "127.0.0.1";
    params.Port = ntohs(address.sin_port);
    params.TO_Read = 120000;
    params.LogLevel = 0;
    params.Ware_ID = C_SoftWare_OvraMeter;
    params.Ware_OS = C_UPD_OS_LinuxAstra;
    params.WareFolder = work + L"/ware";
    params.NewFolder = work + L"/new";
    params.UpdWorkFolder = work + L"/work_buffer";

    const uint64_t rssBefore = StatusKiB("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const TClock::time_point start = TClock::now();
    T_UPD_Result result;
    {
        T_UPD_Client client;
        TError err;
        const bool started =
            client.Init(err, params) && (pCmd == E_Cmd::Wares ? client.GetWareList(err, nullptr, nullptr)
                                                              : client.CheckUpdates(err, pCmd == E_Cmd::Download,
                                                                                    nullptr, nullptr));
        if (!started)
            Fail(StrConvert_WStrToUtf8(err.GetFrStr()));
        while (!client.GetResult(err, result)) {
            err.Clear();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    const double wall = std::chrono::duration<double>(TClock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const uint64_t peak = StatusKiB("VmHWM:");
    int status = 0;
    waitpid(server, &status, 0);
    TError dropped;
    File_ClearFolderAll(dropped, work);

    std::printf("%-44s %10llu B  wall %7.2f s  cpu %7.2f s  peak +%7.1f MB  %s\n", pTitle,
                static_cast<unsigned long long>(pBytes), wall, cpu,
                static_cast<double>(peak > rssBefore ? peak - rssBefore : 0) / 1024.0, Outcome(result).c_str());
}

// A check against a server that answers with pAnswer.
void RunCheck(const char* pTitle, const TByteVector& pAnswer, std::size_t pChunk, int pPauseMs, bool pWares = false)
{
    RunClient(pTitle, pAnswer.size(), [&](int pListener) { Serve(pListener, pAnswer, pChunk, pPauseMs); },
              pWares ? E_Cmd::Wares : E_Cmd::Check);
}

void ParseInMemory()
{
    uint32_t count = 0;
    const TByteVector bytes = OrdinaryList(8 * C_MiB, count);
    TSmartBuffer buffer;
    buffer.Put_Buffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    const uint64_t rssBefore = StatusKiB("VmRSS:");
    const double cpuBefore = CpuSeconds();
    const TClock::time_point start = TClock::now();
    T_UPD_Pdu pdu;
    TError err;
    const bool ok = pdu.Parse(err, buffer);
    const double wall = std::chrono::duration<double>(TClock::now() - start).count();
    const double cpu = CpuSeconds() - cpuBefore;
    const uint64_t peak = StatusKiB("VmHWM:");
    const std::string outcome = ok && pdu.Cmd_UpdateRE() != nullptr
                                    ? std::to_string(pdu.Cmd_UpdateRE()->Files.size()) + " records parsed"
                                    : StrConvert_WStrToUtf8(err.GetFrStr());
    std::printf("%-44s %10zu B  wall %7.2f s  cpu %7.2f s  peak +%7.1f MB  %s\n",
                ("parse in memory, " + std::to_string(count) + " ordinary records").c_str(), bytes.size(), wall, cpu,
                static_cast<double>(peak > rssBefore ? peak - rssBefore : 0) / 1024.0, outcome.c_str());
}

int RunCase(const std::string& pCase)
{
    if (pCase == "empty8m") {
        // Empty records take one byte each: an 8 MiB answer holds 8 388 533 of them.
        const std::size_t head = ListOf(0, {}).size();
        RunCheck("8 MiB of empty records, at once", ListOf(static_cast<uint32_t>(8 * C_MiB - head), {0x00}), 0, 0);
    } else if (pCase == "budget-check") {
        RunCheck("a check at the element budget", CheckAtTheBudget(), 0, 0);
    } else if (pCase == "budget-wares") {
        RunCheck("a ware list at the element budget", WaresAtTheBudget(), 0, 0, true);
    } else if (pCase == "trickle4") {
        // Four-byte records: a tagged structure of one Bool field.
        RunCheck("1 MiB of 4-byte records, 1460-byte writes", ListOf(C_MiB / 4, {0x01, 0x05, 0x03, 0x00}),
                 C_TrickleWrite, C_TricklePauseMs);
    } else if (pCase == "trickle16") {
        // Sixteen-byte records, within the client's limit on the entries of a list: five Bool fields.
        const TByteVector entry = {0x05, 0x05, 0x03, 0x00, 0x05, 0x03, 0x00, 0x05, 0x03,
                                   0x00, 0x05, 0x03, 0x00, 0x05, 0x03, 0x00};
        RunCheck("1 MiB of 16-byte records, 1460-byte writes", ListOf(C_MiB / 16, entry), C_TrickleWrite,
                 C_TricklePauseMs);
    } else if (pCase == "ordinary8m") {
        uint32_t count = 0;
        const TByteVector answer = OrdinaryList(8 * C_MiB, count);
        RunCheck(("8 MiB, " + std::to_string(count) + " ordinary records, at once").c_str(), answer, 0, 0);
    } else if (pCase == "whole1g") {
        RunClient("a file of 1 GiB sent whole, downloaded", C_WholeFileBytes,
                  [](int pListener) { ServeWholeFile(pListener, C_WholeFileBytes); }, E_Cmd::Download);
    } else if (pCase == "parse8m") {
        ParseInMemory();
    } else if (pCase == "wares8k" || pCase == "wares32k" || pCase == "wares64k") {
        const unsigned count = pCase == "wares8k" ? 8192 : pCase == "wares32k" ? 32768 : 65535;
        RunCheck(("a ware list of " + std::to_string(count) + " wares").c_str(), WareListOf(count), 0, 0, true);
    } else {
        std::printf("unknown case %s\n", pCase.c_str());
        return 2;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        return RunCase(argv[1]);
    int failed = 0;
    for (const char* name : {"empty8m", "budget-check", "budget-wares", "trickle4", "trickle16", "ordinary8m", "whole1g",
                             "parse8m", "wares8k", "wares32k", "wares64k"}) {
        std::fflush(stdout);
        const pid_t child = fork();
        if (child == 0) {
            execl("/proc/self/exe", argv[0], name, static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::printf("%-44s ended abnormally (status %d)\n", name, status);
            ++failed;
        }
    }
    return failed == 0 ? 0 : 1;
}

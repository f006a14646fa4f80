/*
 * Tests for the update protocol unit T_UPD_Pdu cover encoding it to bytes, parsing bytes back, and
 * the single TError record that each kind of faulty input leaves. Two helpers convert between a
 * unit and spaced hex text. A table of per-command cases (UpdCmdCases) drives several tests: each
 * case gives a filler, its required and optional field numbers, and a check of defaults. Those
 * tests round-trip each command, strip fields from its body taken out with UpdBodyOf, or cut its
 * bytes short. Other tests cover field order, list-size limits, Hello signatures and passwords,
 * display texts, farewell errors and tag-bound accessors; each test builds its own units.
 */
#include <algorithm>
#include <functional>
#include <set>
#include <utility>

#include "test_update_util.h"
#include "test_zrs_util.h"
#include "zr_update_cmd.h"

using namespace Korvel::System;
using namespace ZrsTest;
using UpdTest::DateText;
using UpdTest::SampleFile;

namespace {

// Golden bytes of a Ready unit; the first test requires encoding to reproduce them exactly and
// parsing them to yield Ready, and ReadMovesPastOneUnitOnly reuses them.
const char* const C_UpdReadyHex = "1E 00 7F 02 01 12 00 02 02 21 00";
// Golden bytes of a GoodBye carrying the normal reason, used with the Ready bytes in both
// directions and concatenated after them to test reading one unit at a time.
const char* const C_UpdGoodByeNormalHex = "1E 00 7F 02 01 12 00 04 02 21 01 01 11 01";

// Returns the hex of the encoded unit; on failure it returns "FAILED " plus whatever bytes were
// written, so a comparison with golden text fails visibly, and the round-trip test rejects that
// prefix.
std::string UpdEncodeHex(T_UPD_Pdu& pPdu)
{
    TError err;
    TSmartBuffer bytes;
    if (!pPdu.Encode(err, bytes)) return "FAILED " + Hex(bytes);
    return Hex(bytes);
}

// Parses the hex into the caller's unit and error, so a caller can reuse one unit across several
// parses and inspect what each left behind.
bool UpdParseHex(const std::string& pHex, T_UPD_Pdu& pPdu, TError& pErr)
{
    TSmartBuffer bytes = Bytes(pHex);
    return pPdu.Parse(pErr, bytes);
}

// ---------------- golden units, both ways ----------------

TEST(UpdatePdu, ReadyAndGoodByeGoldenBothWays)
{
    T_UPD_Pdu ready;
    ready.SetCmd_Ready();
    EXPECT_EQ(UpdEncodeHex(ready), C_UpdReadyHex);

    T_UPD_Pdu goodBye;
    goodBye.SetCmd_GoodBye()->Reason = T_UPD_Cmd_GoodBye::C_Reason_Normal;
    EXPECT_EQ(UpdEncodeHex(goodBye), C_UpdGoodByeNormalHex);

    // The same unit takes both parses; after the GoodBye parse Cmd_Ready is null again, so parsing
    // replaces the previous command instead of keeping it alongside.
    T_UPD_Pdu parsed;
    TError err;
    ASSERT_TRUE(UpdParseHex(C_UpdReadyHex, parsed, err)) << err.GetFrStr();
    EXPECT_NE(parsed.Cmd_Ready(), nullptr);
    ASSERT_TRUE(UpdParseHex(C_UpdGoodByeNormalHex, parsed, err)) << err.GetFrStr();
    ASSERT_NE(parsed.Cmd_Goodbye(), nullptr);
    EXPECT_EQ(parsed.Cmd_Goodbye()->Reason, T_UPD_Cmd_GoodBye::C_Reason_Normal);
    EXPECT_EQ(parsed.Cmd_Ready(), nullptr);
    // Two successful parses leave no error recorded in the shared TError.
    EXPECT_FALSE(err.IsError());
}

TEST(UpdatePdu, UnitWithoutCommandEncodesButDoesNotParse)
{
    // A unit without a command still encodes, carrying only its tag field; parsing those bytes
    // fails because the body field 2 is absent, which the parser reports as a field-2 type error.
    T_UPD_Pdu empty;
    EXPECT_EQ(UpdEncodeHex(empty), "1E 00 7F 01 01 12 00 00");
    EXPECT_EQ(empty.GetFrStr_TagAndCmd(), L"None (Нет команды)");

    TError err;
    EXPECT_FALSE(UpdParseHex("1E 00 7F 01 01 12 00 00", empty, err));
    // Exactly one error item is pushed, with empty details, so callers can rely on a single record
    // per rejected unit.
    ASSERT_EQ(err.Items.size(), 1u);
    EXPECT_EQ(err.Items[0].MainCode, C_ERC_InvalidData);
    EXPECT_EQ(err.Items[0].MesMain, L"Pdu.[2] тип поля должен быть TagStruct8");
    EXPECT_EQ(err.Items[0].MesDetails, L"");
}

// One malformed unit for the envelope test: its name for the trace, its hex, and the main message
// and details its single error must carry.
struct S_UpdEnvelopeCase {
    const char* Name;
    std::string Hex;
    std::wstring MesMain;
    std::wstring Details;
};

TEST(UpdatePdu, EnvelopeFaultsAreNamedAndKeepTheOldCommand)
{
    // Faults cover a missing or wrongly typed tag field, a wrong context number, a body that is
    // not a tagged structure, and two unsupported tags whose number appears in the details.
    const std::vector<S_UpdEnvelopeCase> cases = {
        {"no tag field", "1E 00 7F 01 02 21 00", L"Отсутствует поле Pdu.[01].uint16 (Tag)", L""},
        {"tag as UInt8", "1E 00 7F 02 01 11 02 02 21 00", L"Отсутствует поле Pdu.[01].uint16 (Tag)", L""},
        {"context 7E", "1E 00 7E 02 01 12 00 02 02 21 00", L"Ожидался контекстный номер 7F", L""},
        {"body not a tagged structure", "1E 00 7F 02 01 12 00 02 02 11 00", L"Pdu.[2] тип поля должен быть TagStruct8",
         L""},
        {"tag 14", "1E 00 7F 02 01 12 00 0E 02 21 01 01 11 01", L"Неподдерживаемый тэг команды", L"14"},
        {"tag 0", "1E 00 7F 02 01 12 00 00 02 21 00", L"Неподдерживаемый тэг команды", L"0"},
    };
    for (const S_UpdEnvelopeCase& c : cases) {
        SCOPED_TRACE(c.Name);
        T_UPD_Pdu pdu;
        // The unit starts out holding a Busy so each case can show whether a failed parse keeps
        // that command or drops it.
        pdu.SetCmd_Busy();
        TError err;
        EXPECT_FALSE(UpdParseHex(c.Hex, pdu, err));
        ASSERT_EQ(err.Items.size(), 1u);
        EXPECT_EQ(err.Items[0].MainCode, C_ERC_InvalidData);
        EXPECT_EQ(err.Items[0].MesMain, c.MesMain);
        EXPECT_EQ(err.Items[0].MesDetails, c.Details);
        // A fault found before the tag is known keeps the command; an unknown tag drops it.
        const bool tagKnown = c.MesMain == L"Неподдерживаемый тэг команды";
        EXPECT_EQ(pdu.GetTag(), tagKnown ? C_UPD_PDUCmd_None : C_UPD_PDUCmd_Busy);
    }
}

TEST(UpdatePdu, FieldsInAnyOrderParseAndReencodeAscending)
{
    // A Busy with field 2 before field 1.
    const std::string descending = "1E 00 7F 02 02 21 02 02 0E 00 00 00 01 00 41 01 11 02 01 12 00 03";
    T_UPD_Pdu pdu;
    TError err;
    ASSERT_TRUE(UpdParseHex(descending, pdu, err)) << err.GetFrStr();
    ASSERT_NE(pdu.Cmd_Busy(), nullptr);
    EXPECT_EQ(pdu.Cmd_Busy()->BusyUser, L"A");
    // Re-encoding writes the fields in ascending number order whatever order they arrived in, so
    // the output bytes differ from the input although the content is the same.
    EXPECT_EQ(UpdEncodeHex(pdu), "1E 00 7F 02 01 12 00 03 02 21 02 01 11 02 02 0E 00 00 00 01 00 41");
}

TEST(UpdatePdu, ReadMovesPastOneUnitOnly)
{
    // Two units back to back in one buffer: each Parse consumes one unit from the buffer's read
    // position, so the second call reads the GoodBye rather than the Ready again.
    TSmartBuffer bytes = Bytes(std::string(C_UpdReadyHex) + " " + C_UpdGoodByeNormalHex);
    T_UPD_Pdu pdu;
    TError err;
    ASSERT_TRUE(pdu.Parse(err, bytes));
    EXPECT_EQ(pdu.GetTag(), C_UPD_PDUCmd_Ready);
    ASSERT_TRUE(pdu.Parse(err, bytes));
    EXPECT_EQ(pdu.GetTag(), C_UPD_PDUCmd_GoodBye);
}

// ---------------- the thirteen commands ----------------

struct S_UpdCmdCase {
    // Label used in SCOPED_TRACE so a failure names its command.
    const char* Name;
    E_UPD_PDU_CmdTag Tag;
    std::function<void(T_UPD_Pdu&)> Fill; // values that differ from the defaults
    // Each required field with the main message its absence records; empty: nothing is recorded.
    std::vector<std::pair<unsigned, std::wstring>> Required;
    // Field numbers that may be absent; MissingOptionalFieldsTakeTheirDefaults removes all of them
    // at once before parsing.
    std::vector<unsigned> Optional;
    std::function<void(const T_UPD_Pdu&)> ExpectDefaults; // of the optional fields after a parse without them
};

// Builds one case per command; the round-trip test requires thirteen distinct tags among them, and
// cases with empty Required, Optional or a null ExpectDefaults are simply skipped by the tests
// that use those members.
std::vector<S_UpdCmdCase> UpdCmdCases()
{
    using Hello = T_UPD_Cmd_Hello;
    return {
        {"Hello", C_UPD_PDUCmd_Hello,
         [](T_UPD_Pdu& p) {
             // SetCmd_Hello installs a new Hello and returns it, so the fields set here belong to
             // the unit's current command.
             Hello* c = p.SetCmd_Hello();
             c->Login = "engineer";
             c->Password = "pa55";
             c->Ware_ID = C_SoftWare_OvraMeter;
             c->Ware_OS = C_UPD_OS_Win32;
             c->HLS = 5;
         },
         {{1, L""}, {2, L""}, {3, L""}, {4, L""}, {5, L""}, {7, L""}},
         {6},
         [](const T_UPD_Pdu& p) {
             // With field 6 removed, HLS falls back to 0 while Login, which was kept, still
             // arrives.
             EXPECT_EQ(p.Cmd_Hello()->HLS, 0);
             EXPECT_EQ(p.Cmd_Hello()->Login, "engineer");
         }},
        {"Ready", C_UPD_PDUCmd_Ready, [](T_UPD_Pdu& p) { p.SetCmd_Ready(); }, {}, {}, nullptr},
        {"Busy", C_UPD_PDUCmd_Busy,
         [](T_UPD_Pdu& p) {
             // SetCmd_Busy returns the new command, and Cmd_Busy on the next line reaches the same
             // object to set the user.
             p.SetCmd_Busy()->Reason = T_UPD_Cmd_Busy::C_Reason_Upload;
             p.Cmd_Busy()->BusyUser = L"Петров";
         },
         {{1, L""}},
         {2},
         [](const T_UPD_Pdu& p) {
             // Dropping field 2 leaves the user empty while the reason from field 1 survives.
             EXPECT_EQ(p.Cmd_Busy()->BusyUser, L"");
             EXPECT_EQ(p.Cmd_Busy()->Reason, T_UPD_Cmd_Busy::C_Reason_Upload);
         }},
        {"GoodBye", C_UPD_PDUCmd_GoodBye,
         [](T_UPD_Pdu& p) { p.SetCmd_GoodBye()->Reason = T_UPD_Cmd_GoodBye::C_Reason_Access; },
         {{1, L""}},
         {},
         nullptr},
        {"TestRequest", C_UPD_PDUCmd_TestRequest,
         [](T_UPD_Pdu& p) {
             p.SetCmd_TestRequest()->Ware_ID = C_SoftWare_OvraMeter;
             p.Cmd_TestRQ()->Ware_OS = C_UPD_OS_Any;
         },
         {},
         {1, 2},
         [](const T_UPD_Pdu& p) {
             // TestRequest has no required fields; both of its fields fall back to the unknown
             // ware and OS when absent.
             EXPECT_EQ(p.Cmd_TestRQ()->Ware_ID, C_SoftWare_Unknown);
             EXPECT_EQ(p.Cmd_TestRQ()->Ware_OS, C_UPD_OS_Unknown);
         }},
        {"TestResponse", C_UPD_PDUCmd_TestResponse,
         [](T_UPD_Pdu& p) {
             p.SetCmd_TestResponse()->ServerState = C_ServSt_Running;
             p.Cmd_TestRE()->WareState = C_WareSt_NoWareOS;
         },
         {{1, L""}, {2, L""}},
         {},
         nullptr},
        {"UpdateRequest", C_UPD_PDUCmd_UpdInfoRequest,
         [](T_UPD_Pdu& p) {
             T_UPD_Cmd_UpdateRequest* c = p.SetCmd_UpdInfoReq();
             c->Ware_ID = C_SoftWare_OvraMeter;
             c->Ware_OS = C_UPD_OS_Win64;
             c->SubCmd = T_UPD_Cmd_UpdateRequest::C_GetFilePart;
             c->FileID = 7;
         },
         {{1, L""}, {2, L""}},
         {3, 4},
         [](const T_UPD_Pdu& p) {
             // Without fields 3 and 4 the sub command falls back to GetInfo and the file ID to 0.
             EXPECT_EQ(p.Cmd_UpdateRQ()->SubCmd, T_UPD_Cmd_UpdateRequest::C_GetInfo);
             EXPECT_EQ(p.Cmd_UpdateRQ()->FileID, 0u);
         }},
        {"UpdateResponse", C_UPD_PDUCmd_UpdInfoResponse,
         [](T_UPD_Pdu& p) {
             T_UPD_Cmd_UpdateResponse* c = p.SetCmd_UpdInfoRes();
             c->State = C_WareSt_Supported;
             c->UploadID = 3;
             c->Ver_Hi = 1;
             c->Ver_Lo = 2;
             c->VerCom = 0x01020304;
             c->LastUploaderMain = L"admin";
             c->LastUploaderCom = L"builder";
             c->LastUploadMain = TDateTime(2024, 5, 6, 7, 8, 9, 120);
             c->LastUploadCom = TDateTime(2023, 1, 2);
             // Two file records, one with an empty relative path, so the list carries more than
             // one element.
             c->Files = {SampleFile(1, L"", L"app.exe"), SampleFile(2, L"lib/x", L"a.dll")};
         },
         {{1, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {2, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {3, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {4, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {5, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {6, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {7, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {8, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {9, L"T_UPD_Cmd_UpdateResponse::VM_Parse"},
          {10, L"T_UPD_Cmd_UpdateResponse::VM_Parse"}},
         {},
         nullptr},
        {"GetWaresRequest", C_UPD_PDUCmd_GetWaresRequest, [](T_UPD_Pdu& p) { p.SetCmd_GetWaresReq(); }, {}, {},
         nullptr},
        {"GetWaresResponse", C_UPD_PDUCmd_GetWaresResponse,
         [](T_UPD_Pdu& p) {
             T_UPD_SystemList& wares = p.SetCmd_GetWaresRes()->Wares;
             // The first ware gets one OS package with an upload ID and one file; the second ware
             // gets an OS with no files, so the list mixes filled and empty packages.
             T_UPD_SystemItem_OSPTR package = wares.AddWare(C_SoftWare_OvraMeter)->GetOS(C_UPD_OS_Win32, true);
             package->UploadID = 4;
             package->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(1, L"", L"app.exe")));
             wares.AddWare(C_SoftWare_Updater)->Add_OS(C_UPD_OS_Any);
         },
         {{1, L""}, {2, L"Ошибка парсинга элемента подсистемы. Ожидался массив Array16"}},
         {3},
         [](const T_UPD_Pdu& p) {
             // With field 3 removed the last-upload time shows as its default text, and both wares
             // still arrive.
             EXPECT_EQ(DateText(p.Cmd_GetWaresRE()->Wares.Get_LastUpload()),
                       L"1900-01-01 00:00:00.000");
             EXPECT_EQ(p.Cmd_GetWaresRE()->Wares.GetCount(), 2u);
         }},
        {"UploadWareRequest", C_UPD_PDUCmd_UploadWareRequest,
         [](T_UPD_Pdu& p) {
             T_UPD_Cmd_UploadWareRequest* c = p.SetCmd_UplWaresReq();
             c->Ware_ID = C_SoftWare_OvraMeter;
             c->Ware_OS = C_UPD_OS_LinuxAstra;
             c->AddSysIsNotPresent = false;
             c->MaxPartSize = 4096;
             c->OverwriteFiles = true;
             c->Files.AppendCopy(std::make_shared<T_UPD_FileInfo>(SampleFile(3, L"doc", L"readme.txt")));
         },
         {{1, L""},
          {2, L""},
          {3, L""},
          {4, L""},
          {5, L""},
          {10, L"Ошибка разбора списка файлов. Ожидался массив структур."}},
         {6},
         [](const T_UPD_Pdu& p) {
             // After field 6 is removed OverwriteFiles reads false although the sender set it
             // true, while the file list still holds its one record.
             EXPECT_FALSE(p.Cmd_UploadRQ()->OverwriteFiles);
             EXPECT_EQ(p.Cmd_UploadRQ()->Files.GetCount(), 1u);
         }},
        {"UploadWareResponse", C_UPD_PDUCmd_UploadWareResponse,
         [](T_UPD_Pdu& p) {
             T_UPD_Cmd_UploadWareResponse* c = p.SetCmd_UplWaresRes();
             c->Result = T_UPD_Cmd_UploadWareResponse::C_Res_BusyForUpload;
             c->Ware_ID = C_SoftWare_OvraMeter;
             c->Ware_OS = C_UPD_OS_Win32;
             c->First_FileID = 2;
             c->MaxPartSize = 65536;
             c->LockedUser = L"admin";
             c->LockedDT = TDateTime(2024, 2, 29, 23, 59, 58, 990);
             c->FilesTotal = 3;
             // A total of 2^40 bytes does not fit in 32 bits, so the round trip checks that the
             // size field is carried wider than that.
             c->SizeTotal = 1ULL << 40;
         },
         {{1, L"Ошибка разбора команды"},
          {2, L"Ошибка разбора команды"},
          {3, L"Ошибка разбора команды"},
          {4, L"Ошибка разбора команды"},
          {5, L"Ошибка разбора команды"},
          {6, L"Ошибка разбора команды"},
          {7, L"Ошибка разбора команды"},
          {8, L"Ошибка разбора команды"},
          {9, L"Ошибка разбора команды"}},
         {},
         nullptr},
        {"FileTransfer", C_UPD_PDUCmd_FileTransfer,
         [](T_UPD_Pdu& p) {
             T_UPD_Cmd_FileTransfer* c = p.SetCmd_FileTransfer();
             c->SubCmd = T_UPD_Cmd_FileTransfer::C_SCmd_PutPart;
             c->FileID = 5;
             c->FileSize = 100;
             c->RelPath = L"bin";
             c->Name = L"a.dll";
             c->Body = Bytes("DE AD BE EF");
             // A negative file time, which the default check later expects to survive when fields
             // 8 to 12 are removed.
             c->FileTime = -1;
             c->FinishResult = true;
             c->UpdateID = 9;
             c->OverWrite = T_UPD_Cmd_FileTransfer::C_Overwrite;
             c->Offset = 64;
             c->LastPart = false;
         },
         {{1, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {2, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {3, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {4, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {5, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {6, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"},
          {7, L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer"}},
         {8, 9, 10, 11, 12},
         [](const T_UPD_Pdu& p) {
             // Defaults after removal: no finish result, update ID 0, overwrite mode
             // new-and-fresh, offset 0 and LastPart true, while body and time from required fields
             // stay.
             const T_UPD_Cmd_FileTransfer* c = p.Cmd_FileTransfer();
             EXPECT_FALSE(c->FinishResult);
             EXPECT_EQ(c->UpdateID, 0u);
             EXPECT_EQ(c->OverWrite, T_UPD_Cmd_FileTransfer::C_OverwriteNewAndFresh);
             EXPECT_EQ(c->Offset, 0u);
             EXPECT_TRUE(c->LastPart);
             EXPECT_EQ(Hex(c->Body), "DE AD BE EF");
             EXPECT_EQ(c->FileTime, -1);
         }},
    };
}

// The body of an encoded unit as a structure of its own.
std::unique_ptr<ZRS_TagStruct8> UpdBodyOf(const std::string& pUnitHex)
{
    // Parses the whole unit as a generic structure context and copies field 2 into a standalone
    // structure, so tests can edit fields and hand the body straight to a command's Parse without
    // the envelope.
    TSmartBuffer bytes = Bytes(pUnitHex);
    TError err;
    ZRS_StructureContext unit;
    EXPECT_TRUE(unit.Parse(err, bytes, true));
    auto body = std::make_unique<ZRS_TagStruct8>();
    // Failures here are EXPECTs, so the calling test continues and reports its own mismatch.
    EXPECT_TRUE(body->Assign(err, *unit.GetFieldAs_TagStruct(2)));
    return body;
}

TEST(UpdateCommands, EachEncodesParsesBackAndReencodesTheSameBytes)
{
    // Collects the tags seen so a duplicate or missing case shrinks the set below thirteen.
    std::set<int> tags;
    for (const S_UpdCmdCase& c : UpdCmdCases()) {
        SCOPED_TRACE(c.Name);
        T_UPD_Pdu sent;
        c.Fill(sent);
        ASSERT_EQ(sent.GetTag(), c.Tag);
        tags.insert(c.Tag);
        const std::string hex = UpdEncodeHex(sent);
        // rfind with position 0 only matches at the start, so this checks for the "FAILED" prefix
        // UpdEncodeHex adds.
        ASSERT_EQ(hex.rfind("FAILED", 0), std::string::npos) << hex;

        T_UPD_Pdu received;
        TError err;
        ASSERT_TRUE(UpdParseHex(hex, received, err)) << err.GetFrStr();
        EXPECT_EQ(received.GetTag(), c.Tag);
        EXPECT_EQ(received.GetFrStr_TagAndCmd(), sent.GetFrStr_TagAndCmd());
        // Encode, parse and encode again must give identical hex, so no field is lost or altered
        // on the way.
        EXPECT_EQ(UpdEncodeHex(received), hex);
    }
    EXPECT_EQ(tags.size(), 13u);
}

// A file list of as many records as a list may hold, each with every field the encoder writes, parses whole: the
// elements of the whole unit are bounded well above what it parses into. (A longer list is refused at its count.)
TEST(UpdateCommands, AFileListOfTheMostRecordsAllowedParses)
{
    // The record is filled with the optional fields too, so each copy encodes at its largest size.
    T_UPD_FileInfo file = SampleFile(1, L"", L"f");
    file.StorageName = L"s";
    file.UpdateUserID = 3;
    file.UpdateTime = file.DT_Edit;
    file.UpdateID = 7;
    T_UPD_Pdu sent;
    // Fills the list with C_UPD_MaxListEntries identical records.
    sent.SetCmd_UpdInfoRes()->Files.assign(C_UPD_MaxListEntries, file);
    TError err;
    TSmartBuffer bytes;
    ASSERT_TRUE(sent.Encode(err, bytes)) << err.GetFrStr();
    T_UPD_Pdu got;
    ASSERT_TRUE(got.Parse(err, bytes)) << err.GetFrStr();
    // Every record arrives, so the limit on elements of a whole unit is not reached by a full
    // list.
    EXPECT_EQ(got.Cmd_UpdateRE()->Files.size(), C_UPD_MaxListEntries);
}

// A ware list whose packages hold more file records in all than one list may hold is refused at the counts its
// arrays declare, before any record is made (each array within the limit on one array): two packages of 40 000
// empty records.
TEST(UpdateCommands, AWareListOfMoreRecordsInAllThanAListMayHoldIsRefusedBeforeTheyAreMade)
{
    T_UPD_Pdu sent;
    T_UPD_SystemList& wares = sent.SetCmd_GetWaresRes()->Wares;
    // Two wares with one OS each and no files, so the encoding holds exactly two empty file
    // arrays.
    wares.AddWare(C_SoftWare_OvraMeter)->Add_OS(C_UPD_OS_LinuxAstra);
    wares.AddWare(C_SoftWare_Updater)->Add_OS(C_UPD_OS_Any);
    TError err;
    TSmartBuffer encoded;
    ASSERT_TRUE(sent.Encode(err, encoded)) << err.GetFrStr();
    // Each empty list of files gets 40 000 empty records, one byte each, from the last list to the first.
    TByteVector bytes(encoded.begin(), encoded.end());
    // Pattern of an empty file array: the Array32 tag, a four-byte count of zero, then the element
    // type TaggedStructure8.
    const TByteVector header{C_ZRSTAG_Array32, 0, 0, 0, 0, C_ZRSTAG_TaggedStructure8};
    std::vector<std::size_t> lists;
    // Each later search starts one byte past the previous match, so every occurrence is found
    // once.
    for (auto at = std::search(bytes.begin(), bytes.end(), header.begin(), header.end()); at != bytes.end();
         at = std::search(at + 1, bytes.end(), header.begin(), header.end()))
        lists.push_back(static_cast<std::size_t>(at - bytes.begin()));
    // One empty array per package.
    ASSERT_EQ(lists.size(), 2u);
    const uint32_t records = 40000;
    // Working from the last match backwards keeps the earlier offsets valid, because each
    // insertion shifts only the bytes after it.
    for (auto at = lists.rbegin(); at != lists.rend(); ++at) {
        for (int i = 0; i < 4; ++i)
            bytes[*at + 1 + i] = static_cast<uint8_t>(records >> (24 - 8 * i));
        // Inserts the 40000 records right after the header of this array.
        bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(*at + header.size()), records, 0x00);
    }
    TSmartBuffer wire;
    wire.Put_Buffer(bytes.data(), static_cast<uint32_t>(bytes.size()), false);
    T_UPD_Pdu got;
    // The two arrays declare 2 × 40000 = 80000 records in all, each within one array's limit but
    // together over the list limit of 65536, so the parse fails with C_ERC_MaxQuantExc and names
    // both numbers.
    EXPECT_FALSE(got.Parse(err, wire));
    EXPECT_EQ(err.GetLastCode(), C_ERC_MaxQuantExc);
    EXPECT_EQ(err.GetFrStr(), L"Список программ сервера обновлений длиннее допустимого (файлов 80000, допустимо не "
                              L"более 65536)");
}

TEST(UpdateCommands, EveryProperPrefixOfAUnitAsksForMoreBytes)
{
    // The golden units plus one encoding of each table case.
    std::vector<std::string> units = {C_UpdReadyHex, C_UpdGoodByeNormalHex};
    for (const S_UpdCmdCase& c : UpdCmdCases()) {
        T_UPD_Pdu pdu;
        c.Fill(pdu);
        units.push_back(UpdEncodeHex(pdu));
    }
    for (const std::string& hex : units) {
        const TSmartBuffer whole = Bytes(hex);
        // Lengths run from 0, an empty buffer, to one byte short of the whole unit.
        for (size_t length = 0; length < whole.size(); ++length) {
            SCOPED_TRACE(hex + " cut to " + std::to_string(length));
            TSmartBuffer part;
            part.Put_Buffer(whole.data(), static_cast<unsigned>(length), false);
            T_UPD_Pdu pdu;
            TError err;
            ASSERT_FALSE(pdu.Parse(err, part));
            // Every short read must report C_ERC_NoData, so a reader can wait for more bytes
            // instead of treating a partial unit as malformed.
            ASSERT_EQ(err.GetLastCode(), C_ERC_NoData);
        }
    }
}

TEST(UpdateCommands, AMissingRequiredFieldFailsWithItsError)
{
    for (const S_UpdCmdCase& c : UpdCmdCases()) {
        T_UPD_Pdu sent;
        c.Fill(sent);
        const std::unique_ptr<ZRS_TagStruct8> body = UpdBodyOf(UpdEncodeHex(sent));
        // Each required field is removed on its own, so every absence is tested separately.
        for (const auto& [field, message] : c.Required) {
            SCOPED_TRACE(std::string(c.Name) + " without field " + std::to_string(field));
            ZRS_TagStruct8 cut;
            TError err;
            // A fresh copy of the full body for each removal, so earlier removals do not
            // accumulate.
            ASSERT_TRUE(cut.Assign(err, *body));
            cut.Items.erase(static_cast<int32_t>(field));
            T_UPD_Pdu received;
            // SetCmd installs an empty command of the case's tag; parsing the bare body reports
            // the command's own error, not the unit-level error added when the envelope is parsed.
            EXPECT_FALSE(received.SetCmd(c.Tag)->Parse(err, cut));
            // An empty message means the command fails without recording anything.
            if (message.empty()) {
                EXPECT_FALSE(err.IsError()) << err.GetFrStr();
            } else {
                ASSERT_TRUE(err.IsError());
                EXPECT_EQ(err.GetLastItem()->MesMain, message);
            }
        }
    }
}

TEST(UpdateCommands, MissingOptionalFieldsTakeTheirDefaults)
{
    for (const S_UpdCmdCase& c : UpdCmdCases()) {
        // Cases without a default check are skipped.
        if (!c.ExpectDefaults) continue;
        SCOPED_TRACE(c.Name);
        T_UPD_Pdu sent;
        c.Fill(sent);
        std::unique_ptr<ZRS_TagStruct8> body = UpdBodyOf(UpdEncodeHex(sent));
        // All optional fields go at once; erase takes the field number as an int32_t key.
        for (const unsigned field : c.Optional) body->Items.erase(static_cast<int32_t>(field));
        T_UPD_Pdu received;
        TError err;
        // Parsing must still succeed and fill the missing fields with defaults, which the case's
        // check then inspects.
        ASSERT_TRUE(received.SetCmd(c.Tag)->Parse(err, *body)) << err.GetFrStr();
        c.ExpectDefaults(received);
    }
}

TEST(UpdateCommands, BodiesWithoutFieldsParseForTheCommandsWithoutFields)
{
    // Ready and GetWaresRequest take any body; TestRequest takes an empty one.
    for (const char* hex : {"1E 00 7F 02 01 12 00 02 02 21 01 05 11 09", "1E 00 7F 02 01 12 00 09 02 21 00",
                            "1E 00 7F 02 01 12 00 05 02 21 00"}) {
        T_UPD_Pdu pdu;
        TError err;
        // Each body must parse although it carries no fields the command needs.
        EXPECT_TRUE(UpdParseHex(hex, pdu, err)) << hex;
    }
}

TEST(UpdateCommands, AHelloWithAFieldOfAnotherTypeIsClearedAndNamedByTheUnit)
{
    T_UPD_Pdu sent;
    T_UPD_Cmd_Hello* hello = sent.SetCmd_Hello();
    hello->Login = "engineer";
    hello->Password = "pa55";
    std::unique_ptr<ZRS_TagStruct8> body = UpdBodyOf(UpdEncodeHex(sent));
    // Field 4 is replaced by a UInt8, so the Hello finds the field with the wrong type.
    body->Items.erase(4);
    body->SetFieldAs_UInt8(4, 18);

    // The command itself records nothing and is left empty.
    T_UPD_Pdu received;
    TError err;
    T_UPD_Cmd_Base* cmd = received.SetCmd(C_UPD_PDUCmd_Hello);
    // A stale value is set first to show that the failed parse clears the command instead of
    // leaving old data.
    received.Cmd_Hello()->Login = "old";
    // The command fails without recording an error and leaves Login and Sign empty.
    EXPECT_FALSE(cmd->Parse(err, *body));
    EXPECT_FALSE(err.IsError());
    EXPECT_EQ(received.Cmd_Hello()->Login, "");
    EXPECT_TRUE(received.Cmd_Hello()->Sign.empty());

    // Through the unit the reader learns which command failed.
    ZRS_StructureContext unit;
    // The unit is built by hand with the envelope the parser expects: context 0x7F, the tag as a
    // UInt16 in field 1, and the body as a tagged structure in field 2.
    unit.Context = 0x7F;
    unit.SetFieldAs_UInt16(1, C_UPD_PDUCmd_Hello);
    // AddNewItem returns a base pointer, so it is cast to the structure type to copy the modified
    // body in.
    ASSERT_TRUE(dynamic_cast<ZRS_TagStruct8*>(unit.AddNewItem(2, C_ZRSTAG_TaggedStructure8))->Assign(err, *body));
    TSmartBuffer bytes;
    ASSERT_TRUE(unit.Encode(err, bytes, true));
    // Parsing through the unit adds the one error the command omitted, with a wrong-format main
    // message and the command name as details.
    EXPECT_FALSE(received.Parse(err, bytes));
    ASSERT_EQ(err.Items.size(), 1u);
    EXPECT_EQ(err.Items[0].MesMain, L"Неправильный формат команды");
    EXPECT_EQ(err.Items[0].MesDetails, L"Hello");
}

TEST(UpdateCommands, TimesTravelAsTheirLow32BitsAndBodiesArrive)
{
    // Values include -1, the largest and smallest 32-bit integers and an ordinary time, each of
    // which must come back unchanged with the body.
    for (const int32_t time : {-1, 0x7FFFFFFF, static_cast<int32_t>(0x80000000u), 1700000000}) {
        T_UPD_Pdu sent;
        T_UPD_Cmd_FileTransfer* transfer = sent.SetCmd_FileTransfer();
        transfer->FileTime = time;
        transfer->Body = Bytes("01 02 03");
        T_UPD_Pdu received;
        TError err;
        ASSERT_TRUE(UpdParseHex(UpdEncodeHex(sent), received, err));
        EXPECT_EQ(received.Cmd_FileTransfer()->FileTime, time);
        EXPECT_EQ(Hex(received.Cmd_FileTransfer()->Body), "01 02 03");
    }
    // Sign-extended on the wire: -1 is eight FF bytes in field 7.
    T_UPD_Pdu minusOne;
    minusOne.SetCmd_FileTransfer()->FileTime = -1;
    EXPECT_NE(UpdEncodeHex(minusOne).find("07 14 FF FF FF FF FF FF FF FF"), std::string::npos);
}

// ---------------- the Hello and its secrets ----------------

TEST(UpdateCommands, HelloWritesTheConfiguredSignatureAndShowsNoSecret)
{
    // A configured signature of eight bytes.
    const T_UPD_HelloSign sign = {'S', 'I', 'G', 'N', '-', 'X', 'Y', 'Z'};
    T_UPD_Pdu pdu;
    T_UPD_Cmd_Hello* hello = pdu.SetCmd_Hello();
    hello->Login = "engineer";
    hello->Password = "Secret-Pa55";
    hello->Ware_ID = C_SoftWare_OvraMeter;
    hello->Ware_OS = C_UPD_OS_Win32;
    // Sign is preset to other bytes, so the test shows that encoding writes the configured
    // signature rather than Sign.
    hello->Sign = {1, 2, 3};
    hello->SetSignature(sign);

    const std::string hex = UpdEncodeHex(pdu);
    // The encoded bytes must contain the configured signature.
    EXPECT_NE(hex.find("01 09 08 53 49 47 4E 2D 58 59 5A"), std::string::npos) << hex;

    // The display text names the ware, OS and version but must not contain the password, the
    // signature text or its hex in spaced, joined or colon-separated form.
    const std::wstring text = pdu.GetFrStr_TagAndCmd();
    EXPECT_EQ(text, L"Hello (Hello OvraMeter Windows Win32, Ver: 1)");
    for (const wchar_t* secret : {L"Secret-Pa55", L"SIGN-XYZ", L"53 49 47 4E", L"5349474E", L"53:49"})
        EXPECT_EQ(text.find(secret), std::wstring::npos) << secret;

    T_UPD_Pdu received;
    TError err;
    ASSERT_TRUE(UpdParseHex(hex, received, err));
    // The receiver gets the signature in Sign, the password unchanged and protocol version 1.
    EXPECT_EQ(received.Cmd_Hello()->Sign, TByteVector(sign.begin(), sign.end()));
    EXPECT_EQ(received.Cmd_Hello()->Password, "Secret-Pa55");
    EXPECT_EQ(received.Cmd_Hello()->ProtocolVersion, 1);
}

TEST(UpdateCommands, HelloWithoutConfigurationWritesTheDefaultSignature)
{
    T_UPD_Pdu pdu;
    // Without SetSignature the preset Sign is not sent; the receiver sees C_UPD_DefHelloSign.
    pdu.SetCmd_Hello()->Sign = {9, 9};
    T_UPD_Pdu received;
    TError err;
    ASSERT_TRUE(UpdParseHex(UpdEncodeHex(pdu), received, err));
    EXPECT_EQ(received.Cmd_Hello()->Sign, TByteVector(C_UPD_DefHelloSign.begin(), C_UPD_DefHelloSign.end()));
}

TEST(UpdateCommands, HelloRefusesALoginTheFieldCannotCarry)
{
    T_UPD_Pdu pdu;
    // A password of 256 bytes, one more than the 255-byte limit the error message states.
    pdu.SetCmd_Hello()->Password = std::string(256, 'p');
    TError err;
    TSmartBuffer bytes;
    EXPECT_FALSE(pdu.Encode(err, bytes));
    // Encoding is refused without writing any byte.
    EXPECT_TRUE(bytes.empty());
    EXPECT_EQ(err.GetLastItem()->MesMain, L"Логин и пароль сервера обновлений должны быть не длиннее 255 байт");
    // The refused value is not echoed into the error text.
    EXPECT_EQ(err.GetFrStr().find(L"ppp"), std::wstring::npos);
}

// ---------------- display texts ----------------

struct S_UpdTextCase {
    const char* Name;
    std::function<void(T_UPD_Pdu&)> Fill;
    std::wstring Text;
};

TEST(UpdateCommands, DisplayTexts)
{
    using FT = T_UPD_Cmd_FileTransfer;
    // Builds a filler for a FileTransfer with shared values and an optional extra setter; a null
    // pMore keeps the defaults, such as LastPart true and no finish result.
    const auto transfer = [](FT::E_SubCmd pSub, std::function<void(FT&)> pMore) {
        return [pSub, pMore](T_UPD_Pdu& p) {
            FT* c = p.SetCmd_FileTransfer();
            c->SubCmd = pSub;
            c->FileID = 12;
            c->FileSize = 3000;
            c->RelPath = L"bin";
            c->Name = L"a.dll";
            c->Offset = 2048;
            c->UpdateID = 77;
            if (pMore) pMore(*c);
        };
    };
    // Unknown reason or sub command numbers show as "# n"; GetFilePart shows empty parentheses,
    // and the part and finish texts depend on LastPart and FinishResult.
    const std::vector<S_UpdTextCase> cases = {
        {"ready", [](T_UPD_Pdu& p) { p.SetCmd_Ready(); }, L"Ready (Ready)"},
        {"busy with user",
         [](T_UPD_Pdu& p) {
             p.SetCmd_Busy()->Reason = T_UPD_Cmd_Busy::C_Reason_Maintenance;
             p.Cmd_Busy()->BusyUser = L"Иванов";
         },
         L"Busy (Maintenance (Иванов))"},
        {"busy alone", [](T_UPD_Pdu& p) { p.SetCmd_Busy()->Reason = T_UPD_Cmd_Busy::C_Reason_Maintenance; },
         L"Busy (Maintenance)"},
        {"busy unknown", [](T_UPD_Pdu& p) { p.SetCmd_Busy()->Reason = static_cast<T_UPD_Cmd_Busy::E_BusyReason>(7); },
         L"Busy (Reason # 7)"},
        {"goodbye 9", [](T_UPD_Pdu& p) { p.SetCmd_GoodBye()->Reason = static_cast<T_UPD_Cmd_GoodBye::E_GoodByeReason>(9); },
         L"GoodBuy (GoodBuy Reason # 9)"},
        {"test",
         [](T_UPD_Pdu& p) {
             p.SetCmd_TestRequest()->Ware_ID = C_SoftWare_OvraMeter;
             p.Cmd_TestRQ()->Ware_OS = C_UPD_OS_Any;
         },
         L"Test (Test OvraMeter Any OS)"},
        {"test response",
         [](T_UPD_Pdu& p) {
             p.SetCmd_TestResponse()->ServerState = C_ServSt_Running;
             p.Cmd_TestRE()->WareState = C_WareSt_Supported;
         },
         L"TestResponse (TestResponse: ServerState RunningWareState Supported)"},
        {"update info",
         [](T_UPD_Pdu& p) {
             p.SetCmd_UpdInfoReq()->Ware_ID = C_SoftWare_OvraMeter;
             p.Cmd_UpdateRQ()->Ware_OS = C_UPD_OS_Win32;
         },
         L"UpdInfoRequest (UpdateRQ: GetInfo OvraMeter (OS: Windows Win32))"},
        {"update file",
         [](T_UPD_Pdu& p) {
             p.SetCmd_UpdInfoReq()->Ware_ID = C_SoftWare_OvraMeter;
             p.Cmd_UpdateRQ()->Ware_OS = C_UPD_OS_Win32;
             p.Cmd_UpdateRQ()->SubCmd = T_UPD_Cmd_UpdateRequest::C_GetFile;
             p.Cmd_UpdateRQ()->FileID = 4;
         },
         L"UpdInfoRequest (UpdateRQ: GetFile 4 for OvraMeter (OS: Windows Win32))"},
        {"update file part",
         [](T_UPD_Pdu& p) { p.SetCmd_UpdInfoReq()->SubCmd = T_UPD_Cmd_UpdateRequest::C_GetFilePart; },
         L"UpdInfoRequest ()"},
        {"update response",
         [](T_UPD_Pdu& p) {
             p.SetCmd_UpdInfoRes()->State = C_WareSt_Supported;
             p.Cmd_UpdateRE()->Files.resize(3);
         },
         L"UpdInfoResponse (Supported, файлов в списке = 3)"},
        {"get wares", [](T_UPD_Pdu& p) { p.SetCmd_GetWaresReq(); }, L"GetWaresRequest (GetWares)"},
        {"wares", [](T_UPD_Pdu& p) { p.SetCmd_GetWaresRes()->Wares.AddWare(C_SoftWare_OvraMeter); },
         L"GetWaresResponse (Wares: 1)"},
        {"upload request",
         [](T_UPD_Pdu& p) {
             p.SetCmd_UplWaresReq()->Ware_ID = C_SoftWare_OvraMeter;
             p.Cmd_UploadRQ()->Ware_OS = C_UPD_OS_Win64;
         },
         L"UploadWareRequest (UploadWareRequest OvraMeter (Windows Win64), SubCmd: 1)"},
        {"upload response", [](T_UPD_Pdu& p) { p.SetCmd_UplWaresRes()->Ware_ID = C_SoftWare_OvraMeter; },
         L"UploadWareResponse (Подтверждение заливки OvraMeter)"},
        {"get", transfer(FT::C_SCmd_Get, nullptr), L"FileTransfer (Get file ID = 12)"},
        {"put", transfer(FT::C_SCmd_Put, nullptr),
         L"FileTransfer (Put file ID=12RelPath='bin', Name='a.dll', Size = 3000)"},
        {"cancel", transfer(FT::C_SCmd_Cancel, nullptr), L"FileTransfer (Cancel transfer)"},
        {"finish rq", transfer(FT::C_SCmd_Finish_Req, nullptr), L"FileTransfer (Finish transfer RQ)"},
        {"finish ok", transfer(FT::C_SCmd_Finish_Res, [](FT& c) { c.FinishResult = true; }),
         L"FileTransfer (Finish transfer RE OK, UpdateID=77)"},
        {"finish error", transfer(FT::C_SCmd_Finish_Res, nullptr),
         L"FileTransfer (Finish transfer RE Error, UpdateID=77)"},
        {"put part last", transfer(FT::C_SCmd_PutPart, nullptr), L"FileTransfer (PUT file part offset=2048 LAST)"},
        {"put part", transfer(FT::C_SCmd_PutPart, [](FT& c) { c.LastPart = false; }),
         L"FileTransfer (PUT file part offset=2048 NO LAST)"},
        {"get part", transfer(FT::C_SCmd_GetPart, nullptr), L"FileTransfer (GET file part offset=2048)"},
        {"sub 9", transfer(static_cast<FT::E_SubCmd>(9), nullptr), L"FileTransfer (Sub cmd # 9)"},
    };
    for (const S_UpdTextCase& c : cases) {
        T_UPD_Pdu pdu;
        c.Fill(pdu);
        // The case name is printed with each failure, since no trace is set.
        EXPECT_EQ(pdu.GetFrStr_TagAndCmd(), c.Text) << c.Name;
    }
}

// ---------------- a farewell as an error ----------------

struct S_UpdFarewellCase {
    // Raw reason byte, cast to the enum so values without a name can be tested too.
    uint8_t Reason;
    E_ErrorCode Code; // C_ERC_NoError: nothing is pushed
    std::wstring Message;
};

TEST(UpdateCommands, AFarewellTurnsIntoItsErrorOnRequest)
{
    // Reasons 0, 1 and 9 push nothing; reasons 2 to 7 each push one error with their own code and
    // message.
    const std::vector<S_UpdFarewellCase> cases = {
        {0, C_ERC_NoError, L""},
        {1, C_ERC_NoError, L""},
        {2, C_ERC_AccessRight, L"Недостаточно прав доступа"},
        {3, C_ERC_Internal, L"Ошибка диалога обмена"},
        {4, C_ERC_ObjectState, L"Слишком много ошибок в сеансе обмена."},
        {5, C_ERC_NoSupportedMode, L"Неизвестная команда"},
        {6, C_ERC_InvalidData, L"Неправильное значение параметров команды"},
        {7, C_ERC_Internal, L"Внутренняя ошибка сервера"},
        {9, C_ERC_NoError, L""},
    };
    for (const S_UpdFarewellCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.Reason));
        T_UPD_Pdu pdu;
        pdu.SetCmd_GoodBye()->Reason = static_cast<T_UPD_Cmd_GoodBye::E_GoodByeReason>(c.Reason);
        TError err;
        pdu.SetErrorOnGoodbye(err);
        if (c.Code == C_ERC_NoError) {
            EXPECT_FALSE(err.IsError());
            continue;
        }
        ASSERT_EQ(err.Items.size(), 1u);
        EXPECT_EQ(err.Items[0].MainCode, c.Code);
        EXPECT_EQ(err.Items[0].MesMain, c.Message);
        EXPECT_EQ(err.Items[0].MesDetails, L"");
    }
    // SetErrorOnGoodbye pushes nothing when the unit holds a command other than GoodBye.
    T_UPD_Pdu notAFarewell;
    notAFarewell.SetCmd_Busy();
    TError err;
    notAFarewell.SetErrorOnGoodbye(err);
    EXPECT_FALSE(err.IsError());
}

TEST(UpdateCommands, AccessorsAnswerOnlyForTheirTag)
{
    T_UPD_Pdu pdu;
    // SetCmd returns null for the None tag and for tag 14, and the unit's tag stays None.
    EXPECT_EQ(pdu.SetCmd(C_UPD_PDUCmd_None), nullptr);
    EXPECT_EQ(pdu.SetCmd(static_cast<E_UPD_PDU_CmdTag>(14)), nullptr);
    EXPECT_EQ(pdu.GetTag(), C_UPD_PDUCmd_None);
    // After SetCmd_UplWaresRes only the matching accessor answers; the request accessor stays
    // null, and the Cmd member reports the same tag.
    ASSERT_NE(pdu.SetCmd_UplWaresRes(), nullptr);
    EXPECT_NE(pdu.Cmd_UploadRE(), nullptr);
    EXPECT_EQ(pdu.Cmd_UploadRQ(), nullptr);
    EXPECT_EQ(pdu.GetFrStr_Tag1(), L"UploadWareResponse");
    EXPECT_EQ(pdu.Cmd->Get_Tag(), C_UPD_PDUCmd_UploadWareResponse);
}

} // namespace

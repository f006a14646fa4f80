/*
 * Encodes and parses the units exchanged with the update server. A unit is a context structure
 * that carries the command tag in field 1 and the command's own tagged structure in field 2.
 * T_UPD_Pdu holds at most one command object, chosen by that tag, and each command writes or reads
 * its numbered fields in VM_Encode and VM_Parse. These are reached through the base Encode and
 * Parse, which first clear the destination or the command and turn exceptions into errors. Typed
 * accessors return the command only when the unit's tag matches it, and FindFileBody finds a
 * FileTransfer body in raw bytes without building the tree.
 */
#include "zr_update_cmd.h"

namespace Korvel::System {

namespace {

// The context number every unit carries; Parse refuses any other.
constexpr uint16_t C_UPD_PduContext = 0x7F;
// Field numbers inside the unit: field 1 holds the command tag and field 2 the command's
// structure.
constexpr unsigned C_UPD_PduFieldTag = 1;
constexpr unsigned C_UPD_PduFieldBody = 2;
// 255 is the largest value of a one-byte length, the same size as the unsigned char cast the
// signature length gets in Hello's VM_Encode.
constexpr unsigned C_UPD_MaxLoginBytes = 255;
// Field numbers inside a FileTransfer structure, the same ones VM_Encode uses below: field 1 is
// the sub-command and field 6 the file body.
constexpr unsigned C_UPD_TransferSubCmdField = 1;
constexpr unsigned C_UPD_TransferBodyField = 6;
// What one unit may parse into, whatever its bytes say.
constexpr S_ZRS_ParseLimits C_UPD_UnitLimits{C_UPD_MaxListEntries, C_UPD_MaxAnswerElements};

UnicodeString UpdNum(uint64_t pValue) { return Str_ToString_UInt(pValue); }

// A 32-bit time travels sign-extended in 64 bits; the reader keeps the low 32 bits.
int32_t UpdTimeLow32(long long pValue) { return static_cast<int32_t>(static_cast<uint32_t>(pValue)); }

// Reads a 16-bit ware ID and an 8-bit OS from the given field numbers. The outputs are written
// only when both fields are present, so on failure they keep their earlier values.
bool UpdWareFields(ZRS_TagStruct8& pSource, unsigned pIDField, unsigned pOSField, E_UPD_SoftWareID& pID,
                   E_UPD_OperatingSystem& pOS)
{
    unsigned short id = 0;
    unsigned char os = 0;
    if (!pSource.GetFieldValue_UInt16(pIDField, id) || !pSource.GetFieldValue_UInt8(pOSField, os)) return false;
    pID = static_cast<E_UPD_SoftWareID>(id);
    pOS = static_cast<E_UPD_OperatingSystem>(os);
    return true;
}

void UpdSetWareFields(ZRS_TagStruct8& pDest, unsigned pIDField, unsigned pOSField, E_UPD_SoftWareID pID,
                      E_UPD_OperatingSystem pOS)
{
    // The writer uses the same widths, 16 bits for the ID and 8 for the OS, so what UpdWareFields
    // reads matches what was written.
    pDest.SetFieldAs_UInt16(pIDField, static_cast<unsigned short>(pID));
    pDest.SetFieldAs_UInt8(pOSField, static_cast<unsigned char>(pOS));
}

// Reads the fields of the tagged structure whose field count is at the read index into pSeen, up to the field
// pNumber holding an element of the tag pTag: true with the read index on that element's body; false when the
// structure ends before it, the bytes end first or a field is broken. A repeated field replaces the one before,
// as in a parse.
bool UpdFieldsUpTo(TSmartBuffer& pSource, unsigned pNumber, E_ZRSTags pTag, ZRS_TagStructBase& pSeen)
{
    unsigned char count = 0;
    if (!pSource.Get_Byte(count)) return false;
    for (unsigned i = 0; i < count; ++i) {
        unsigned char number = 0;
        unsigned char tag = 0;
        if (!pSource.Get_Byte(number) || !pSource.Get_Byte(tag)) return false;
        // A match returns before that element is parsed, so the caller reads its body straight
        // from the buffer; pSeen holds only the fields that came before it.
        if (number == pNumber && tag == pTag) return true;
        // Any other field is parsed in full under the unit limits just to step over it. An unknown
        // tag gives no instance and ends the search as not found.
        ZRS_BasePtr item = ZRS_CreateInstance(static_cast<E_ZRSTags>(tag));
        TError ignored;
        if (!item || !item->Parse(ignored, pSource, false, C_UPD_UnitLimits)) return false;
        pSeen.AddExistItem(number, std::move(item));
    }
    return false;
}

bool UpdFindFileBody(TSmartBuffer& pSource, S_UPD_FileBodyAt& pAt)
{
    // Walks the raw bytes of a unit down to the 32-bit length of a FileTransfer body. On the way
    // it checks the unit's context and command tag and reads the sub-command.
    const unsigned start = pSource.GetIndex();
    unsigned char element = 0;
    uint16_t context = 0;
    if (!pSource.Get_Byte(element) || element != C_ZRSTAG_StructureContext || !pSource.Get_UInt16(true, context) ||
        context != C_UPD_PduContext)
        return false;
    ZRS_StructureContext unit;
    unsigned short tag = 0;
    // The checked field must come before the field the walk descends into, so a unit whose tag
    // field follows its body field is reported as not found. After the walk the index sits on the
    // body of field 2, which begins with the command structure's field count, so the same walk
    // continues inside it.
    if (!UpdFieldsUpTo(pSource, C_UPD_PduFieldBody, C_ZRSTAG_TaggedStructure8, unit) ||
        !unit.GetFieldValue_UInt16(C_UPD_PduFieldTag, tag) || tag != C_UPD_PDUCmd_FileTransfer)
        return false;
    ZRS_TagStruct8 transfer;
    unsigned char subCmd = 0;
    if (!UpdFieldsUpTo(pSource, C_UPD_TransferBodyField, C_ZRSTAG_OctetString32, transfer) ||
        !transfer.GetFieldValue_UInt8(C_UPD_TransferSubCmdField, subCmd))
        return false;
    // LengthAt is measured from the starting index. For example, a start of 100 and a length read
    // at 140 give 40. Size is the length value itself, and the read index is left after it for
    // FindFileBody to restore.
    const unsigned lengthAt = pSource.GetIndex();
    uint32_t size = 0;
    if (!pSource.Get_UInt32(true, size)) return false;
    pAt.LengthAt = lengthAt - start;
    pAt.Size = size;
    pAt.SubCmd = subCmd;
    return true;
}

} // namespace

// ================= command base =================

bool T_UPD_Cmd_Base::Encode(TError& pErr, ZRS_TagStruct8& pDest)
{
    try {
        // Clearing first means a reused structure carries no fields left over from an earlier
        // encode.
        pDest.Clear();
        return VM_Encode(pErr, pDest);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_Cmd_Base::Encode");
        return false;
    }
}

bool T_UPD_Cmd_Base::Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    try {
        // Each parse starts from the values VM_Clear sets, whatever the command held before.
        VM_Clear();
        return VM_Parse(pErr, pSource);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_Cmd_Base::Parse");
        return false;
    }
}

// ================= Hello =================

bool T_UPD_Cmd_Hello::VM_Encode(TError& pErr, ZRS_TagStruct8& pDest)
{
    // The check runs before anything is written, so a refused Hello leaves pDest as Encode cleared
    // it.
    if (Login.size() > C_UPD_MaxLoginBytes || Password.size() > C_UPD_MaxLoginBytes) {
        pErr.Set_InvalidData(L"Логин и пароль сервера обновлений должны быть не длиннее 255 байт", L"");
        return false;
    }
    // The signature is copied from pvSignature on every encode, and its size goes out as a
    // one-byte length.
    Sign.assign(pvSignature.begin(), pvSignature.end());
    pDest.SetFieldAs_OctetString8(1, Sign.data(), static_cast<unsigned char>(Sign.size()));
    pDest.SetFieldAs_VisibleString8(2, Login);
    pDest.SetFieldAs_VisibleString8(3, Password);
    UpdSetWareFields(pDest, 4, 5, Ware_ID, Ware_OS);
    pDest.SetFieldAs_UInt8(6, HLS);
    pDest.SetFieldAs_UInt8(7, ProtocolVersion);
    return true;
}

bool T_UPD_Cmd_Hello::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    unsigned char version = 0;
    // Fields 1 to 5 and 7 are required, and any missing one clears the command. No error is added
    // here, so T_UPD_Pdu::Parse adds its generic one naming the command. HLS in field 6 is
    // optional and defaults to 0.
    const bool ok = pSource.GetFieldValue_OctetString8(1, Sign) && pSource.GetFieldValue_VisibleString8(2, Login) &&
                    pSource.GetFieldValue_VisibleString8(3, Password) &&
                    UpdWareFields(pSource, 4, 5, Ware_ID, Ware_OS) && pSource.GetFieldValue_UInt8(7, version);
    if (!ok) {
        Clear();
        return false;
    }
    HLS = pSource.GetFieldValue_UInt8_Def(6, 0);
    ProtocolVersion = version;
    return true;
}

UnicodeString T_UPD_Cmd_Hello::VM_GetFrStr()
{
    return L"Hello " + Get_Name_E_UPD_SoftWareID(Ware_ID) + L" " + GetName_E_UPD_OperatingSystem(Ware_OS) +
           L", Ver: " + UpdNum(ProtocolVersion);
}

void T_UPD_Cmd_Hello::VM_Clear()
{
    Sign.clear();
    Login.clear();
    Password.clear();
    Ware_ID = C_SoftWare_Unknown;
    Ware_OS = C_UPD_OS_Unknown;
    HLS = 0;
}

// ================= Ready, GetWaresRequest =================

bool T_UPD_Cmd_Ready::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& /*pDest*/) { return true; }
// Ready and GetWaresRequest carry no fields of their own. Their unit still holds an empty
// structure in field 2, because T_UPD_Pdu::Encode adds one for any command and Parse requires it.
bool T_UPD_Cmd_Ready::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& /*pSource*/) { return true; }
UnicodeString T_UPD_Cmd_Ready::VM_GetFrStr() { return L"Ready"; }

bool T_UPD_Cmd_GetWaresRequest::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& /*pDest*/) { return true; }
bool T_UPD_Cmd_GetWaresRequest::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& /*pSource*/) { return true; }
UnicodeString T_UPD_Cmd_GetWaresRequest::VM_GetFrStr() { return L"GetWares"; }

// ================= Busy =================

UnicodeString T_UPD_Cmd_Busy::GetFrStr_Reason() const
{
    // A reason byte outside the known values still parses, since VM_Parse casts it without a
    // check; this switch then falls back to printing the number.
    switch (Reason) {
        case C_Reason_None: return L"No details";
        case C_Reason_Upload: return L"Upload process";
        case C_Reason_Maintenance: return L"Maintenance";
    }
    return L"Reason # " + UpdNum(Reason);
}

bool T_UPD_Cmd_Busy::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, Reason);
    pDest.SetFieldAs_Utf16(2, BusyUser);
    return true;
}

bool T_UPD_Cmd_Busy::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    unsigned char reason = 0;
    if (!pSource.GetFieldValue_UInt8(1, reason)) return false;
    Reason = static_cast<E_BusyReason>(reason);
    // The user is optional and stays empty when absent.
    BusyUser = pSource.GetFieldValue_Utf16_Def(2, L"");
    return true;
}

UnicodeString T_UPD_Cmd_Busy::VM_GetFrStr()
{
    return BusyUser.empty() ? GetFrStr_Reason() : GetFrStr_Reason() + L" (" + BusyUser + L")";
}

void T_UPD_Cmd_Busy::VM_Clear()
{
    Reason = C_Reason_None;
    BusyUser.clear();
}

// ================= GoodBye =================

UnicodeString T_UPD_Cmd_GoodBye::GetFrStr_Reason() const
{
    switch (Reason) {
        case C_Reason_None: return L"None";
        case C_Reason_Normal: return L"Normal";
        case C_Reason_Access: return L"Access";
        case C_Reason_ErrorDialog: return L"ErrorDialog";
        case C_Reason_TooManyErrors: return L"TooManyErrors";
        case C_Reason_UnknowmCmd: return L"UnknowmCmd";
        case C_Reason_InvalidData: return L"InvalidData";
        case C_Reason_Internal: return L"Internal";
    }
    return L"Reason # " + UpdNum(Reason);
}

void T_UPD_Cmd_GoodBye::SetErrorByReason(TError& pErr) const
{
    // Only reasons that mean a failure set pErr. None, Normal and any value not listed leave it
    // unchanged, so the caller's error may stay empty.
    switch (Reason) {
        case C_Reason_Access: pErr.Set(C_ERC_AccessRight, L"Недостаточно прав доступа", L""); break;
        case C_Reason_ErrorDialog: pErr.Set_Internal(L"Ошибка диалога обмена", L""); break;
        case C_Reason_TooManyErrors: pErr.Set_BadState(L"Слишком много ошибок в сеансе обмена.", L""); break;
        case C_Reason_UnknowmCmd: pErr.Set_NotSupported(L"Неизвестная команда", L""); break;
        case C_Reason_InvalidData: pErr.Set_InvalidData(L"Неправильное значение параметров команды", L""); break;
        case C_Reason_Internal: pErr.Set_Internal(L"Внутренняя ошибка сервера", L""); break;
        case C_Reason_None:
        case C_Reason_Normal: break;
    }
}

bool T_UPD_Cmd_GoodBye::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, Reason);
    return true;
}

bool T_UPD_Cmd_GoodBye::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    unsigned char reason = 0;
    if (!pSource.GetFieldValue_UInt8(1, reason)) return false;
    Reason = static_cast<E_GoodByeReason>(reason);
    return true;
}

UnicodeString T_UPD_Cmd_GoodBye::VM_GetFrStr() { return L"GoodBuy " + GetFrStr_Reason(); }

void T_UPD_Cmd_GoodBye::VM_Clear() { Reason = C_Reason_None; }

// ================= TestRequest, TestResponse =================

bool T_UPD_Cmd_TestRequest::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    UpdSetWareFields(pDest, 1, 2, Ware_ID, Ware_OS);
    return true;
}

bool T_UPD_Cmd_TestRequest::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    // Both fields are optional here and default to 0, while Hello and the upload commands require
    // their ware fields.
    Ware_ID = static_cast<E_UPD_SoftWareID>(pSource.GetFieldValue_UInt16_Def(1, 0));
    Ware_OS = static_cast<E_UPD_OperatingSystem>(pSource.GetFieldValue_UInt8_Def(2, 0));
    return true;
}

UnicodeString T_UPD_Cmd_TestRequest::VM_GetFrStr()
{
    return L"Test " + Get_Name_E_UPD_SoftWareID(Ware_ID) + L" " + GetName_E_UPD_OperatingSystem(Ware_OS);
}

void T_UPD_Cmd_TestRequest::VM_Clear()
{
    Ware_ID = C_SoftWare_Unknown;
    Ware_OS = C_UPD_OS_Unknown;
}

bool T_UPD_Cmd_TestResponse::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, static_cast<unsigned char>(ServerState));
    pDest.SetFieldAs_UInt8(2, static_cast<unsigned char>(WareState));
    return true;
}

bool T_UPD_Cmd_TestResponse::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    unsigned char server = 0;
    unsigned char ware = 0;
    // Both states are required; the members change only when both fields were read.
    if (!pSource.GetFieldValue_UInt8(1, server) || !pSource.GetFieldValue_UInt8(2, ware)) return false;
    ServerState = static_cast<E_UPD_ServerState>(server);
    WareState = static_cast<E_UPD_WareState>(ware);
    return true;
}

UnicodeString T_UPD_Cmd_TestResponse::VM_GetFrStr()
{
    return L"TestResponse: ServerState " + GetName_E_UPD_ServerState(ServerState) + L"WareState " +
           GetName_E_UPD_WareState(WareState);
}

void T_UPD_Cmd_TestResponse::VM_Clear()
{
    ServerState = C_ServSt_Unknown;
    WareState = C_WareSt_Unknown;
}

// ================= UpdateRequest =================

bool T_UPD_Cmd_UpdateRequest::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    UpdSetWareFields(pDest, 1, 2, Ware_ID, Ware_OS);
    pDest.SetFieldAs_UInt16(3, SubCmd);
    pDest.SetFieldAs_UInt32(4, FileID);
    return true;
}

bool T_UPD_Cmd_UpdateRequest::VM_Parse(TError& /*pErr*/, ZRS_TagStruct8& pSource)
{
    // The sub-command defaults to GetInfo and the file ID to 0 when absent. Only the ware fields
    // are required, and their result is the parse result.
    SubCmd = static_cast<E_SubCmd>(pSource.GetFieldValue_UInt16_Def(3, C_GetInfo));
    FileID = pSource.GetFieldValue_UInt32_Def(4, 0);
    return UpdWareFields(pSource, 1, 2, Ware_ID, Ware_OS);
}

UnicodeString T_UPD_Cmd_UpdateRequest::VM_GetFrStr()
{
    const UnicodeString ware = Get_Name_E_UPD_SoftWareID(Ware_ID) + L" (OS: " + GetName_E_UPD_OperatingSystem(Ware_OS) + L")";
    // GetFilePart, and any value outside the known sub-commands, give empty text.
    switch (SubCmd) {
        case C_GetInfo: return L"UpdateRQ: GetInfo " + ware;
        case C_GetFile: return L"UpdateRQ: GetFile " + UpdNum(FileID) + L" for " + ware;
        case C_GetFilePart: break;
    }
    return L"";
}

void T_UPD_Cmd_UpdateRequest::VM_Clear()
{
    Ware_ID = C_SoftWare_Unknown;
    Ware_OS = C_UPD_OS_Unknown;
}

// ================= UpdateResponse =================

bool T_UPD_Cmd_UpdateResponse::VM_Encode(TError& pErr, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, static_cast<unsigned char>(State));
    pDest.SetFieldAs_UInt32(2, UploadID);
    pDest.SetFieldAs_UInt16(3, Ver_Hi);
    pDest.SetFieldAs_UInt16(4, Ver_Lo);
    pDest.SetFieldAs_UInt32(5, VerCom);
    pDest.SetFieldAs_Utf16(6, LastUploaderMain);
    pDest.SetFieldAs_Utf16(7, LastUploaderCom);
    pDest.SetFieldAs_DateTime(8, LastUploadMain);
    pDest.SetFieldAs_DateTime(9, LastUploadCom);
    // The files go as a 32-bit array of tagged structures in field 10, one per file, each written
    // by the file record itself.
    ZRS_ArrayBase* files = pDest.AddFieldAs_Array32(10, C_ZRSTAG_TaggedStructure8);
    if (files == nullptr) {
        pErr.Set_Internal(L"Ошибка создания структуры ZRS", L"T_UPD_Cmd_UpdateResponse::VM_Encode");
        return false;
    }
    for (const T_UPD_FileInfo& file : Files) {
        auto* item = dynamic_cast<ZRS_TagStruct8*>(files->AddNewItem());
        if (item == nullptr) {
            pErr.Set_Internal(L"Ошибка создания структуры ZRS", L"T_UPD_Cmd_UpdateResponse::VM_Encode");
            return false;
        }
        if (!file.EncodeToZRS(pErr, *item)) return false;
    }
    return true;
}

bool T_UPD_Cmd_UpdateResponse::VM_Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    unsigned char state = 0;
    ZRS_ArrayBase* files = pSource.GetFieldAs_Array32(10);
    // The array lookup heads the chain, and the loop below tests ok before touching files, so a
    // missing array never reaches GetCount. State is set only when every scalar field was read.
    bool ok = files != nullptr && pSource.GetFieldValue_UInt8(1, state) && pSource.GetFieldValue_UInt32(2, UploadID) &&
              pSource.GetFieldValue_UInt16(3, Ver_Hi) && pSource.GetFieldValue_UInt16(4, Ver_Lo) &&
              pSource.GetFieldValue_UInt32(5, VerCom) && pSource.GetFieldValue_Utf16(6, LastUploaderMain) &&
              pSource.GetFieldValue_Utf16(7, LastUploaderCom) && pSource.GetFieldValue_DateTime(8, LastUploadMain) &&
              pSource.GetFieldValue_DateTime(9, LastUploadCom);
    if (ok) State = static_cast<E_UPD_WareState>(state);
    for (unsigned i = 0; ok && i < files->GetCount(); ++i) {
        ZRS_TagStruct8* item = files->GetItemAs_TagStruct8(i);
        T_UPD_FileInfo file;
        // Files parsed before a broken one stay in Files, but the command as a whole still fails.
        ok = item != nullptr && file.ParseFromZRS(pErr, *item);
        if (ok) Files.push_back(std::move(file));
    }
    // This generic parse error is added even when ParseFromZRS already set one of its own.
    if (!ok) pErr.Set_Parse(L"T_UPD_Cmd_UpdateResponse::VM_Parse", L"");
    return ok;
}

UnicodeString T_UPD_Cmd_UpdateResponse::VM_GetFrStr()
{
    return GetName_E_UPD_WareState(State) + L", файлов в списке = " + UpdNum(Files.size());
}

void T_UPD_Cmd_UpdateResponse::VM_Clear()
{
    State = C_WareSt_Unknown;
    UploadID = 0;
    Ver_Hi = 0;
    Ver_Lo = 0;
    VerCom = 0;
    LastUploaderMain.clear();
    LastUploaderCom.clear();
    LastUploadMain.Clear();
    LastUploadCom.Clear();
    Files.clear();
}

// ================= GetWaresResponse =================

bool T_UPD_Cmd_GetWaresResponse::VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) { return Wares.Encode(pErr, pDest); }

bool T_UPD_Cmd_GetWaresResponse::VM_Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    // A file record is many times larger than its element in the tree: a catalogue of more records in all than one
    // list may hold is refused before they are made.
    const uint64_t files = T_UPD_SystemList::CountFiles(pSource);
    if (files > C_UPD_MaxListEntries) {
        pErr.Set_MaxQuantity(L"Список программ сервера обновлений длиннее допустимого",
                             L"файлов " + UpdNum(files) + L", допустимо не более " + UpdNum(C_UPD_MaxListEntries));
        return false;
    }
    return Wares.Parse(pErr, pSource);
}

UnicodeString T_UPD_Cmd_GetWaresResponse::VM_GetFrStr() { return L"Wares: " + UpdNum(Wares.GetCount()); }

void T_UPD_Cmd_GetWaresResponse::VM_Clear() { Wares.Clear(); }

// ================= UploadWareRequest =================

bool T_UPD_Cmd_UploadWareRequest::VM_Encode(TError& pErr, ZRS_TagStruct8& pDest)
{
    // Field 10 carries the file list with the same numbering UpdateResponse uses; the sub-command,
    // ware, part size and flags take fields 1 to 6.
    pDest.SetFieldAs_UInt8(1, SubCmd);
    UpdSetWareFields(pDest, 2, 3, Ware_ID, Ware_OS);
    pDest.SetFieldAs_Bool(4, AddSysIsNotPresent);
    pDest.SetFieldAs_UInt32(5, MaxPartSize);
    pDest.SetFieldAs_Bool(6, OverwriteFiles);
    ZRS_ArrayBase* files = pDest.AddFieldAs_Array32(10, C_ZRSTAG_TaggedStructure8);
    if (files == nullptr) {
        pErr.Set_Internal(L"Ошибка создания структуры ZRS", L"T_UPD_Cmd_UploadWareRequest::VM_Encode");
        return false;
    }
    return Files.EncodeToZRS(pErr, *files);
}

bool T_UPD_Cmd_UploadWareRequest::VM_Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    unsigned char subCmd = 0;
    E_UPD_SoftWareID ware = C_SoftWare_Unknown;
    E_UPD_OperatingSystem os = C_UPD_OS_Unknown;
    // ok stands to the right of each call, so every required field is read even after one fails.
    // AddSysIsNotPresent and MaxPartSize are read straight into the command, while the sub-command
    // and ware are stored only when all four reads succeeded.
    bool ok = pSource.GetFieldValue_UInt8(1, subCmd);
    ok = UpdWareFields(pSource, 2, 3, ware, os) && ok;
    ok = pSource.GetFieldValue_Bool(4, AddSysIsNotPresent) && ok;
    ok = pSource.GetFieldValue_UInt32(5, MaxPartSize) && ok;
    if (!ok) return false;
    SubCmd = static_cast<E_SubCmd>(subCmd);
    Ware_ID = ware;
    Ware_OS = os;
    OverwriteFiles = pSource.GetFieldValue_Bool_Def(6, false);
    ZRS_ArrayBase* files = pSource.GetFieldAs_Array32(10);
    // The list must be an array whose items are declared as tagged structures; anything else is
    // refused before any file is parsed.
    if (files == nullptr || files->ItemsTag != C_ZRSTAG_TaggedStructure8) {
        pErr.Set_InvalidData(L"Ошибка разбора списка файлов. Ожидался массив структур.",
                             L"T_UPD_Cmd_UploadWareRequest::VM_Parse");
        return false;
    }
    return Files.ParseFromZRS(pErr, *files);
}

UnicodeString T_UPD_Cmd_UploadWareRequest::VM_GetFrStr()
{
    return L"UploadWareRequest " + GetName_SoftwareAndOS(Ware_ID, Ware_OS) + L", SubCmd: " + UpdNum(SubCmd);
}

// Parse runs this first, so MaxPartSize starts at the largest 32-bit value until field 5 is read.
void T_UPD_Cmd_UploadWareRequest::VM_Clear() { MaxPartSize = 0xFFFFFFFF; }

// ================= UploadWareResponse =================

bool T_UPD_Cmd_UploadWareResponse::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, Result);
    UpdSetWareFields(pDest, 2, 3, Ware_ID, Ware_OS);
    pDest.SetFieldAs_UInt32(4, First_FileID);
    pDest.SetFieldAs_UInt32(5, MaxPartSize);
    pDest.SetFieldAs_Utf16(6, LockedUser);
    pDest.SetFieldAs_DateTime(7, LockedDT);
    pDest.SetFieldAs_UInt32(8, FilesTotal);
    pDest.SetFieldAs_UInt64(9, SizeTotal);
    return true;
}

bool T_UPD_Cmd_UploadWareResponse::VM_Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    unsigned char result = 0;
    E_UPD_SoftWareID ware = C_SoftWare_Unknown;
    E_UPD_OperatingSystem os = C_UPD_OS_Unknown;
    // The 64-bit total is read through a local of the getter's type, seeded with the current
    // value, and stored whether or not the other fields parsed.
    unsigned long long sizeTotal = SizeTotal;
    bool ok = pSource.GetFieldValue_UInt8(1, result);
    ok = UpdWareFields(pSource, 2, 3, ware, os) && ok;
    ok = pSource.GetFieldValue_UInt32(4, First_FileID) && ok;
    ok = pSource.GetFieldValue_UInt32(5, MaxPartSize) && ok;
    ok = pSource.GetFieldValue_Utf16(6, LockedUser) && ok;
    ok = pSource.GetFieldValue_DateTime(7, LockedDT) && ok;
    ok = pSource.GetFieldValue_UInt32(8, FilesTotal) && ok;
    ok = pSource.GetFieldValue_UInt64(9, sizeTotal) && ok;
    SizeTotal = sizeTotal;
    if (!ok) {
        pErr.Set_InvalidData(L"Ошибка разбора команды", L"T_UPD_Cmd_UploadWareResponse::VM_Parse");
        return false;
    }
    // All nine fields are required here, LockedUser and LockedDT included. Result and the ware
    // change only when every one of them was read.
    Result = static_cast<E_Result>(result);
    Ware_ID = ware;
    Ware_OS = os;
    return true;
}

UnicodeString T_UPD_Cmd_UploadWareResponse::VM_GetFrStr()
{
    return L"Подтверждение заливки " + Get_Name_E_UPD_SoftWareID(Ware_ID);
}

void T_UPD_Cmd_UploadWareResponse::VM_Clear()
{
    Ware_ID = C_SoftWare_Unknown;
    Ware_OS = C_UPD_OS_Unknown;
    First_FileID = 0;
    MaxPartSize = 0xFFFFFFFF;
    LockedUser.clear();
    LockedDT.Clear();
    FilesTotal = 0;
    SizeTotal = 0;
}

// ================= FileTransfer =================

bool T_UPD_Cmd_FileTransfer::VM_Encode(TError& /*pErr*/, ZRS_TagStruct8& pDest)
{
    pDest.SetFieldAs_UInt8(1, SubCmd);
    pDest.SetFieldAs_UInt32(2, FileID);
    pDest.SetFieldAs_UInt64(3, FileSize);
    pDest.SetFieldAs_Utf16(4, RelPath);
    pDest.SetFieldAs_Utf16(5, Name);
    pDest.SetFieldAs_OctetString32(6, Body.data(), Body.GetSize());
    // The time goes out as a signed 64-bit value, and VM_Parse keeps its low 32 bits.
    pDest.SetFieldAs_SInt64(7, FileTime);
    pDest.SetFieldAs_Bool(8, FinishResult);
    pDest.SetFieldAs_UInt32(9, UpdateID);
    pDest.SetFieldAs_UInt8(10, OverWrite);
    pDest.SetFieldAs_UInt64(11, Offset);
    pDest.SetFieldAs_Bool(12, LastPart);
    return true;
}

bool T_UPD_Cmd_FileTransfer::VM_Parse(TError& pErr, ZRS_TagStruct8& pSource)
{
    // Counting errors first shows whether a getter already explained a failure, so the generic
    // error is added only when none did.
    const size_t errorsBefore = pErr.Items.size();
    // Optional fields come first, with their defaults. A unit without field 12 counts as a last
    // part, as a whole-file Put does, and a missing offset is 0.
    FinishResult = pSource.GetFieldValue_Bool_Def(8, false);
    UpdateID = pSource.GetFieldValue_UInt32_Def(9, 0);
    OverWrite = static_cast<E_OverWriteMode>(pSource.GetFieldValue_UInt8_Def(10, C_OverwriteNewAndFresh));
    Offset = pSource.GetFieldValue_UInt64_Def(11, 0);
    LastPart = pSource.GetFieldValue_Bool_Def(12, true);

    unsigned char subCmd = 0;
    unsigned long long fileSize = 0;
    long long fileTime = 0;
    bool ok = false;
    try {
        // The body in field 6 is read last, after every other required field has been found.
        ok = pSource.GetFieldValue_UInt8(1, subCmd) && pSource.GetFieldValue_UInt32(2, FileID) &&
             pSource.GetFieldValue_UInt64(3, fileSize) && pSource.GetFieldValue_Utf16(4, RelPath) &&
             pSource.GetFieldValue_Utf16(5, Name) && pSource.GetFieldValue_SInt64(7, fileTime) &&
             pSource.MoveFieldValue_OctetString32(6, Body);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_Cmd_FileTransfer::VM_Parse");
        ok = false;
    }
    if (!ok) {
        if (pErr.Items.size() == errorsBefore)
            pErr.Set_Parse(L"Не смог разобрать структуру T_UPD_Cmd_FileTransfer", L"");
        return false;
    }
    SubCmd = static_cast<E_SubCmd>(subCmd);
    FileSize = fileSize;
    // For example, a time carried as 0x100000005 becomes 5, and a sign-extended -1 stays -1.
    FileTime = UpdTimeLow32(fileTime);
    return true;
}

UnicodeString T_UPD_Cmd_FileTransfer::VM_GetFrStr()
{
    switch (SubCmd) {
        case C_SCmd_Get: return L"Get file ID = " + UpdNum(FileID);
        case C_SCmd_Put:
            return L"Put file ID=" + UpdNum(FileID) + L"RelPath='" + RelPath + L"', Name='" + Name + L"', Size = " +
                   UpdNum(FileSize);
        case C_SCmd_Cancel: return L"Cancel transfer";
        case C_SCmd_Finish_Req: return L"Finish transfer RQ";
        case C_SCmd_Finish_Res:
            return L"Finish transfer RE " + UnicodeString(FinishResult ? L"OK" : L"Error") + L", UpdateID=" +
                   UpdNum(UpdateID);
        case C_SCmd_PutPart:
            return L"PUT file part offset=" + UpdNum(Offset) + (LastPart ? L" LAST" : L" NO LAST");
        case C_SCmd_GetPart: return L"GET file part offset=" + UpdNum(Offset);
    }
    return L"Sub cmd # " + UpdNum(SubCmd);
}

void T_UPD_Cmd_FileTransfer::VM_Clear()
{
    // Only the required fields are reset here; the optional ones get their defaults from VM_Parse
    // itself.
    SubCmd = C_SCmd_Get;
    FileID = 0;
    FileSize = 0;
    FileTime = 0;
    RelPath.clear();
    Name.clear();
    Body.Clear();
}

// ================= the unit =================

T_UPD_Cmd_Base* T_UPD_Pdu::SetCmd(E_UPD_PDU_CmdTag pTag)
{
    // The old command is dropped first. An unknown tag, C_UPD_PDUCmd_None or an allocation failure
    // therefore leaves the unit empty and returns nullptr.
    Cmd.reset();
    try {
        switch (pTag) {
            case C_UPD_PDUCmd_None: break;
            case C_UPD_PDUCmd_Hello: Cmd = std::make_unique<T_UPD_Cmd_Hello>(); break;
            case C_UPD_PDUCmd_Ready: Cmd = std::make_unique<T_UPD_Cmd_Ready>(); break;
            case C_UPD_PDUCmd_Busy: Cmd = std::make_unique<T_UPD_Cmd_Busy>(); break;
            case C_UPD_PDUCmd_GoodBye: Cmd = std::make_unique<T_UPD_Cmd_GoodBye>(); break;
            case C_UPD_PDUCmd_TestRequest: Cmd = std::make_unique<T_UPD_Cmd_TestRequest>(); break;
            case C_UPD_PDUCmd_TestResponse: Cmd = std::make_unique<T_UPD_Cmd_TestResponse>(); break;
            case C_UPD_PDUCmd_UpdInfoRequest: Cmd = std::make_unique<T_UPD_Cmd_UpdateRequest>(); break;
            case C_UPD_PDUCmd_UpdInfoResponse: Cmd = std::make_unique<T_UPD_Cmd_UpdateResponse>(); break;
            case C_UPD_PDUCmd_GetWaresRequest: Cmd = std::make_unique<T_UPD_Cmd_GetWaresRequest>(); break;
            case C_UPD_PDUCmd_GetWaresResponse: Cmd = std::make_unique<T_UPD_Cmd_GetWaresResponse>(); break;
            case C_UPD_PDUCmd_UploadWareRequest: Cmd = std::make_unique<T_UPD_Cmd_UploadWareRequest>(); break;
            case C_UPD_PDUCmd_UploadWareResponse: Cmd = std::make_unique<T_UPD_Cmd_UploadWareResponse>(); break;
            case C_UPD_PDUCmd_FileTransfer: Cmd = std::make_unique<T_UPD_Cmd_FileTransfer>(); break;
        }
    } catch (const std::exception&) {
        Cmd.reset();
    }
    return Cmd.get();
}

bool T_UPD_Pdu::Encode(TError& pErr, TSmartBuffer& pDest)
{
    try {
        ZRS_StructureContext unit;
        unit.Context = C_UPD_PduContext;
        // GetTag gives C_UPD_PDUCmd_None for an empty unit, which is then encoded with the tag
        // field alone and no field 2.
        unit.SetFieldAs_UInt16(C_UPD_PduFieldTag, GetTag());
        if (Cmd) {
            auto* body = dynamic_cast<ZRS_TagStruct8*>(unit.AddNewItem(C_UPD_PduFieldBody, C_ZRSTAG_TaggedStructure8));
            if (body == nullptr) {
                pErr.Set_Internal(L"Ошибка создания структуры ZRS", L"");
                return false;
            }
            if (!Cmd->Encode(pErr, *body)) return false;
        }
        return unit.Encode(pErr, pDest, true);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_Pdu::Encode");
        return false;
    }
}

bool T_UPD_Pdu::Parse(TError& pErr, TSmartBuffer& pSource)
{
    try {
        ZRS_StructureContext unit;
        // The parse limits cap lists and elements, whatever the bytes claim, before any command is
        // built.
        if (!unit.Parse(pErr, pSource, true, C_UPD_UnitLimits)) return false;
        if (unit.Context != C_UPD_PduContext) {
            pErr.Set_DataFormat(L"Ожидался контекстный номер 7F", L"");
            return false;
        }
        unsigned short tag = 0;
        if (!unit.GetFieldValue_UInt16(C_UPD_PduFieldTag, tag)) {
            pErr.Set_DataFormat(L"Отсутствует поле Pdu.[01].uint16 (Tag)", L"");
            return false;
        }
        // Field 2 must be a tagged structure even for commands that have no fields of their own.
        ZRS_TagStruct8* body = unit.GetFieldAs_TagStruct(C_UPD_PduFieldBody);
        if (body == nullptr) {
            pErr.Set_DataFormat(L"Pdu.[2] тип поля должен быть TagStruct8", L"");
            return false;
        }
        const auto cmdTag = static_cast<E_UPD_PDU_CmdTag>(tag);
        // An unknown tag or C_UPD_PDUCmd_None gives no command and is refused here, before any
        // field is read.
        if (SetCmd(cmdTag) == nullptr) {
            pErr.Set_DataFormat(L"Неподдерживаемый тэг команды", UpdNum(tag));
            return false;
        }
        const size_t errorsBefore = pErr.Items.size();
        if (Cmd->Parse(pErr, *body)) return true;
        // Some commands fail without saying why; the reader still learns which one it was.
        if (pErr.Items.size() == errorsBefore)
            pErr.Set_DataFormat(L"Неправильный формат команды", GetName_E_UPD_PDU_CmdTag(cmdTag));
        return false;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_UPD_Pdu::Parse!!!");
        return false;
    }
}

bool T_UPD_Pdu::FindFileBody(TSmartBuffer& pSource, S_UPD_FileBodyAt& pAt)
{
    const unsigned start = pSource.GetIndex();
    bool found = false;
    try {
        found = UpdFindFileBody(pSource, pAt);
    } catch (const std::exception&) {
        found = false;
    }
    // The index is restored whether the body was found, not found or an exception stopped the
    // walk, so the same bytes can then be parsed in full.
    pSource.SetIndex(start);
    return found;
}

E_UPD_PDU_CmdTag T_UPD_Pdu::GetTag() const { return Cmd ? Cmd->Get_Tag() : C_UPD_PDUCmd_None; }

UnicodeString T_UPD_Pdu::GetFrStr_Tag1() const { return GetName_E_UPD_PDU_CmdTag(GetTag()); }

UnicodeString T_UPD_Pdu::GetFrStr_TagAndCmd() const
{
    return GetFrStr_Tag1() + (Cmd ? L" (" + Cmd->GetFrStr() + L")" : UnicodeString(L" (Нет команды)"));
}

void T_UPD_Pdu::SetErrorOnGoodbye(TError& pErr) const
{
    // Does nothing when the unit holds no GoodBye.
    if (const T_UPD_Cmd_GoodBye* goodBye = Cmd_Goodbye()) goodBye->SetErrorByReason(pErr);
}

template <typename TCmd>
TCmd* T_UPD_Pdu::pvSetCmdAs(E_UPD_PDU_CmdTag pTag)
{
    // Each setter below passes the tag that SetCmd maps to the very type it casts to, so this is
    // nullptr only when SetCmd made no command.
    return dynamic_cast<TCmd*>(SetCmd(pTag));
}

template <typename TCmd>
TCmd* T_UPD_Pdu::pvCmdAs(E_UPD_PDU_CmdTag pTag) const
{
    // Checking the tag first makes each typed accessor return nullptr for a unit holding another
    // command. Callers use this to tell units apart, as TransferAnswer does with Cmd_FileTransfer.
    return GetTag() == pTag ? dynamic_cast<TCmd*>(Cmd.get()) : nullptr;
}

// Each setter replaces whatever command the unit held with a new command of its type in its
// cleared state.
T_UPD_Cmd_Hello* T_UPD_Pdu::SetCmd_Hello() { return pvSetCmdAs<T_UPD_Cmd_Hello>(C_UPD_PDUCmd_Hello); }
T_UPD_Cmd_Ready* T_UPD_Pdu::SetCmd_Ready() { return pvSetCmdAs<T_UPD_Cmd_Ready>(C_UPD_PDUCmd_Ready); }
T_UPD_Cmd_Busy* T_UPD_Pdu::SetCmd_Busy() { return pvSetCmdAs<T_UPD_Cmd_Busy>(C_UPD_PDUCmd_Busy); }
T_UPD_Cmd_GoodBye* T_UPD_Pdu::SetCmd_GoodBye() { return pvSetCmdAs<T_UPD_Cmd_GoodBye>(C_UPD_PDUCmd_GoodBye); }
T_UPD_Cmd_TestRequest* T_UPD_Pdu::SetCmd_TestRequest()
{
    return pvSetCmdAs<T_UPD_Cmd_TestRequest>(C_UPD_PDUCmd_TestRequest);
}
T_UPD_Cmd_TestResponse* T_UPD_Pdu::SetCmd_TestResponse()
{
    return pvSetCmdAs<T_UPD_Cmd_TestResponse>(C_UPD_PDUCmd_TestResponse);
}
T_UPD_Cmd_UpdateRequest* T_UPD_Pdu::SetCmd_UpdInfoReq()
{
    return pvSetCmdAs<T_UPD_Cmd_UpdateRequest>(C_UPD_PDUCmd_UpdInfoRequest);
}
T_UPD_Cmd_UpdateResponse* T_UPD_Pdu::SetCmd_UpdInfoRes()
{
    return pvSetCmdAs<T_UPD_Cmd_UpdateResponse>(C_UPD_PDUCmd_UpdInfoResponse);
}
T_UPD_Cmd_GetWaresRequest* T_UPD_Pdu::SetCmd_GetWaresReq()
{
    return pvSetCmdAs<T_UPD_Cmd_GetWaresRequest>(C_UPD_PDUCmd_GetWaresRequest);
}
T_UPD_Cmd_GetWaresResponse* T_UPD_Pdu::SetCmd_GetWaresRes()
{
    return pvSetCmdAs<T_UPD_Cmd_GetWaresResponse>(C_UPD_PDUCmd_GetWaresResponse);
}
T_UPD_Cmd_UploadWareRequest* T_UPD_Pdu::SetCmd_UplWaresReq()
{
    return pvSetCmdAs<T_UPD_Cmd_UploadWareRequest>(C_UPD_PDUCmd_UploadWareRequest);
}
T_UPD_Cmd_UploadWareResponse* T_UPD_Pdu::SetCmd_UplWaresRes()
{
    return pvSetCmdAs<T_UPD_Cmd_UploadWareResponse>(C_UPD_PDUCmd_UploadWareResponse);
}
T_UPD_Cmd_FileTransfer* T_UPD_Pdu::SetCmd_FileTransfer()
{
    return pvSetCmdAs<T_UPD_Cmd_FileTransfer>(C_UPD_PDUCmd_FileTransfer);
}

// Each accessor returns the held command only when the tag matches, and nullptr otherwise,
// including for an empty unit.
T_UPD_Cmd_Hello* T_UPD_Pdu::Cmd_Hello() const { return pvCmdAs<T_UPD_Cmd_Hello>(C_UPD_PDUCmd_Hello); }
T_UPD_Cmd_Ready* T_UPD_Pdu::Cmd_Ready() const { return pvCmdAs<T_UPD_Cmd_Ready>(C_UPD_PDUCmd_Ready); }
T_UPD_Cmd_Busy* T_UPD_Pdu::Cmd_Busy() const { return pvCmdAs<T_UPD_Cmd_Busy>(C_UPD_PDUCmd_Busy); }
T_UPD_Cmd_GoodBye* T_UPD_Pdu::Cmd_Goodbye() const { return pvCmdAs<T_UPD_Cmd_GoodBye>(C_UPD_PDUCmd_GoodBye); }
T_UPD_Cmd_TestRequest* T_UPD_Pdu::Cmd_TestRQ() const
{
    return pvCmdAs<T_UPD_Cmd_TestRequest>(C_UPD_PDUCmd_TestRequest);
}
T_UPD_Cmd_TestResponse* T_UPD_Pdu::Cmd_TestRE() const
{
    return pvCmdAs<T_UPD_Cmd_TestResponse>(C_UPD_PDUCmd_TestResponse);
}
T_UPD_Cmd_UpdateRequest* T_UPD_Pdu::Cmd_UpdateRQ() const
{
    return pvCmdAs<T_UPD_Cmd_UpdateRequest>(C_UPD_PDUCmd_UpdInfoRequest);
}
T_UPD_Cmd_UpdateResponse* T_UPD_Pdu::Cmd_UpdateRE() const
{
    return pvCmdAs<T_UPD_Cmd_UpdateResponse>(C_UPD_PDUCmd_UpdInfoResponse);
}
T_UPD_Cmd_GetWaresRequest* T_UPD_Pdu::Cmd_GetWaresRQ() const
{
    return pvCmdAs<T_UPD_Cmd_GetWaresRequest>(C_UPD_PDUCmd_GetWaresRequest);
}
T_UPD_Cmd_GetWaresResponse* T_UPD_Pdu::Cmd_GetWaresRE() const
{
    return pvCmdAs<T_UPD_Cmd_GetWaresResponse>(C_UPD_PDUCmd_GetWaresResponse);
}
T_UPD_Cmd_UploadWareRequest* T_UPD_Pdu::Cmd_UploadRQ() const
{
    return pvCmdAs<T_UPD_Cmd_UploadWareRequest>(C_UPD_PDUCmd_UploadWareRequest);
}
T_UPD_Cmd_UploadWareResponse* T_UPD_Pdu::Cmd_UploadRE() const
{
    return pvCmdAs<T_UPD_Cmd_UploadWareResponse>(C_UPD_PDUCmd_UploadWareResponse);
}
T_UPD_Cmd_FileTransfer* T_UPD_Pdu::Cmd_FileTransfer() const
{
    return pvCmdAs<T_UPD_Cmd_FileTransfer>(C_UPD_PDUCmd_FileTransfer);
}

} // namespace Korvel::System

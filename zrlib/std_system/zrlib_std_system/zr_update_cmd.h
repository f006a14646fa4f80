#pragma once

// The units of the update protocol. A unit is one ZRS structure with context 0x7F: field 1 the
// 16-bit command tag, field 2 the command's body as a tagged structure. It has no length prefix, so
// a reader learns its end only by parsing it. Every command both encodes and parses, so the same
// classes speak for the client and for the server.

#include <memory>
#include <string>

#include "zr_limits.h"
#include "zr_smartbuffer.h"
#include "zr_update_classes.h"
#include "zr_update_filelist.h"
#include "zr_update_ware.h"
#include "zr_zrs.h"

namespace Korvel::System {

class T_UPD_Cmd_Base {
public:
    T_UPD_Cmd_Base(const T_UPD_Cmd_Base&) = delete;
    T_UPD_Cmd_Base& operator=(const T_UPD_Cmd_Base&) = delete;
    virtual ~T_UPD_Cmd_Base() = default;

    E_UPD_PDU_CmdTag Get_Tag() const { return pvTag; }
    void Clear() { VM_Clear(); }
    // Replaces every field of pDest by the command's body.
    bool Encode(TError& pErr, ZRS_TagStruct8& pDest);
    // Clears the command, then reads the body.
    bool Parse(TError& pErr, ZRS_TagStruct8& pSource);
    // One line for the log; it never holds a secret.
    UnicodeString GetFrStr() { return VM_GetFrStr(); }

protected:
    explicit T_UPD_Cmd_Base(E_UPD_PDU_CmdTag pTag) : pvTag(pTag) {}

    virtual bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) = 0;
    virtual bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) = 0;
    virtual UnicodeString VM_GetFrStr() = 0;
    virtual void VM_Clear() = 0;

    const E_UPD_PDU_CmdTag pvTag;
};

// The client's first unit of every session.
class T_UPD_Cmd_Hello : public T_UPD_Cmd_Base {
public:
    TByteVector Sign;      // the signature; an encode writes the configured one
    std::string Login;     // at most 255 bytes
    std::string Password;  // at most 255 bytes
    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
    uint8_t HLS = 0;
    uint8_t ProtocolVersion = 1;

    T_UPD_Cmd_Hello() : T_UPD_Cmd_Base(C_UPD_PDUCmd_Hello) {}
    // The signature the next encodes write, from the client's settings.
    void SetSignature(const T_UPD_HelloSign& pSign) { pvSignature = pSign; }

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;

private:
    T_UPD_HelloSign pvSignature = C_UPD_DefHelloSign;
};

class T_UPD_Cmd_Ready : public T_UPD_Cmd_Base {
public:
    T_UPD_Cmd_Ready() : T_UPD_Cmd_Base(C_UPD_PDUCmd_Ready) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override {}
};

// The server's refusal while it is occupied.
class T_UPD_Cmd_Busy : public T_UPD_Cmd_Base {
public:
    enum E_BusyReason : uint8_t { C_Reason_None = 0, C_Reason_Upload = 1, C_Reason_Maintenance = 2 };

    E_BusyReason Reason = C_Reason_None;
    UnicodeString BusyUser; // who keeps the server busy

    T_UPD_Cmd_Busy() : T_UPD_Cmd_Base(C_UPD_PDUCmd_Busy) {}
    UnicodeString GetFrStr_Reason() const;

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// The end of a session, from either side.
class T_UPD_Cmd_GoodBye : public T_UPD_Cmd_Base {
public:
    enum E_GoodByeReason : uint8_t {
        C_Reason_None = 0,
        C_Reason_Normal = 1,
        C_Reason_Access = 2,
        C_Reason_ErrorDialog = 3,
        C_Reason_TooManyErrors = 4,
        C_Reason_UnknowmCmd = 5,
        C_Reason_InvalidData = 6,
        C_Reason_Internal = 7,
    };

    E_GoodByeReason Reason = C_Reason_None;

    T_UPD_Cmd_GoodBye() : T_UPD_Cmd_Base(C_UPD_PDUCmd_GoodBye) {}
    UnicodeString GetFrStr_Reason() const;
    // Pushes the error the reason stands for; nothing for None, Normal and unknown reasons.
    void SetErrorByReason(TError& pErr) const;

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// Asks the server about one software on one system.
class T_UPD_Cmd_TestRequest : public T_UPD_Cmd_Base {
public:
    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;

    T_UPD_Cmd_TestRequest() : T_UPD_Cmd_Base(C_UPD_PDUCmd_TestRequest) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

class T_UPD_Cmd_TestResponse : public T_UPD_Cmd_Base {
public:
    E_UPD_ServerState ServerState = C_ServSt_Unknown;
    E_UPD_WareState WareState = C_WareSt_Unknown;

    T_UPD_Cmd_TestResponse() : T_UPD_Cmd_Base(C_UPD_PDUCmd_TestResponse) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

class T_UPD_Cmd_UpdateRequest : public T_UPD_Cmd_Base {
public:
    enum E_SubCmd : uint16_t {
        C_GetInfo = 0,     // state and file list of the software
        C_GetFile = 1,     // one file in one piece
        C_GetFilePart = 2, // one file in parts
    };

    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
    E_SubCmd SubCmd = C_GetInfo;
    uint32_t FileID = 0; // by its ID in the server's file list

    T_UPD_Cmd_UpdateRequest() : T_UPD_Cmd_Base(C_UPD_PDUCmd_UpdInfoRequest) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// The answer to C_GetInfo.
class T_UPD_Cmd_UpdateResponse : public T_UPD_Cmd_Base {
public:
    E_UPD_WareState State = C_WareSt_Unknown;
    uint32_t UploadID = 0;
    uint16_t Ver_Hi = 0;
    uint16_t Ver_Lo = 0;
    uint32_t VerCom = 0;
    UnicodeString LastUploaderMain;
    UnicodeString LastUploaderCom;
    TDateTime LastUploadMain;
    TDateTime LastUploadCom;
    std::vector<T_UPD_FileInfo> Files;

    T_UPD_Cmd_UpdateResponse() : T_UPD_Cmd_Base(C_UPD_PDUCmd_UpdInfoResponse) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

class T_UPD_Cmd_GetWaresRequest : public T_UPD_Cmd_Base {
public:
    T_UPD_Cmd_GetWaresRequest() : T_UPD_Cmd_Base(C_UPD_PDUCmd_GetWaresRequest) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override {}
};

// Its body is the ware catalogue itself.
class T_UPD_Cmd_GetWaresResponse : public T_UPD_Cmd_Base {
public:
    T_UPD_SystemList Wares;

    T_UPD_Cmd_GetWaresResponse() : T_UPD_Cmd_Base(C_UPD_PDUCmd_GetWaresResponse) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// The client's request to upload one software package.
class T_UPD_Cmd_UploadWareRequest : public T_UPD_Cmd_Base {
public:
    enum E_SubCmd : uint8_t { C_StartUpdate = 1 };

    E_SubCmd SubCmd = C_StartUpdate;
    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
    bool AddSysIsNotPresent = true; // create the package on the server when it is missing
    uint32_t MaxPartSize = 0x80000; // largest part of a file, in bytes
    bool OverwriteFiles = false;
    T_UPD_FilesList Files;

    T_UPD_Cmd_UploadWareRequest() : T_UPD_Cmd_Base(C_UPD_PDUCmd_UploadWareRequest) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

class T_UPD_Cmd_UploadWareResponse : public T_UPD_Cmd_Base {
public:
    enum E_Result : uint8_t {
        C_Res_OK = 1,
        C_Res_WareNotSupported = 2,
        C_Res_OSNotSupported = 3,
        C_Res_BusyForUpload = 4,
    };

    E_Result Result = C_Res_OK;
    E_UPD_SoftWareID Ware_ID = C_SoftWare_Unknown;
    E_UPD_OperatingSystem Ware_OS = C_UPD_OS_Unknown;
    uint32_t First_FileID = 0; // in the request's file list, the first file the server wants
    uint32_t MaxPartSize = 0xFFFFFFFF;
    UnicodeString LockedUser; // who holds the package for an upload
    TDateTime LockedDT;       // since when
    uint32_t FilesTotal = 0;
    uint64_t SizeTotal = 0;

    T_UPD_Cmd_UploadWareResponse() : T_UPD_Cmd_Base(C_UPD_PDUCmd_UploadWareResponse) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// A file, a part of a file or a step of a transfer, in either direction.
class T_UPD_Cmd_FileTransfer : public T_UPD_Cmd_Base {
public:
    enum E_SubCmd : uint8_t {
        C_SCmd_Get = 1,        // asks for the file FileID
        C_SCmd_Put = 2,        // carries a whole file in Body
        C_SCmd_Cancel = 3,     // stops the transfer
        C_SCmd_Finish_Req = 4, // the client ends an upload
        C_SCmd_Finish_Res = 5, // the server's answer to it
        C_SCmd_PutPart = 6,    // carries the part that starts at Offset
        C_SCmd_GetPart = 7,    // asks for the next part
    };
    enum E_OverWriteMode : uint8_t { C_Overwrite = 1, C_OverwriteOnlyNew = 2, C_OverwriteNewAndFresh = 3 };

    E_SubCmd SubCmd = C_SCmd_Get;
    uint32_t FileID = 0;
    uint64_t FileSize = 0; // of the whole file
    UnicodeString RelPath; // target folder under the package root
    UnicodeString Name;    // target file name
    TSmartBuffer Body;     // the file or the part
    int32_t FileTime = 0;  // last change, seconds since 1970 UTC
    bool FinishResult = false;
    uint32_t UpdateID = 0;
    E_OverWriteMode OverWrite = C_OverwriteNewAndFresh;
    uint64_t Offset = 0;
    bool LastPart = true;

    T_UPD_Cmd_FileTransfer() : T_UPD_Cmd_Base(C_UPD_PDUCmd_FileTransfer) {}

protected:
    bool VM_Encode(TError& pErr, ZRS_TagStruct8& pDest) override;
    bool VM_Parse(TError& pErr, ZRS_TagStruct8& pSource) override;
    UnicodeString VM_GetFrStr() override;
    void VM_Clear() override;
};

// Where the body of a FileTransfer unit lies, found from the unit's fields before it: a file sent in one unit is
// written out as it arrives instead of being held whole.
struct S_UPD_FileBodyAt {
    uint64_t LengthAt = 0; // the body's four-byte length, from the unit's first byte; the body follows it
    uint64_t Size = 0;     // what the length declares
    uint8_t SubCmd = 0;    // the transfer's sub-command
};

// One unit of the protocol; it owns at most one command.
class T_UPD_Pdu {
public:
    std::unique_ptr<T_UPD_Cmd_Base> Cmd;

    T_UPD_Pdu() = default;
    T_UPD_Pdu(const T_UPD_Pdu&) = delete;
    T_UPD_Pdu& operator=(const T_UPD_Pdu&) = delete;

    // A new command of the tag's class with its defaults in place of the held one; null, and no
    // command held, for a tag without a class.
    T_UPD_Cmd_Base* SetCmd(E_UPD_PDU_CmdTag pTag);
    // Appends the unit's bytes; on failure nothing is appended.
    bool Encode(TError& pErr, TSmartBuffer& pDest);
    // Reads one unit at the read index. When the bytes end before the unit does, the last error is
    // C_ERC_NoData: read more and parse again from the unit's first byte. A failure before the
    // command's tag is known keeps the command held before.
    bool Parse(TError& pErr, TSmartBuffer& pSource);
    // Looks at the unit that starts at the read index (left where it was): true, with pAt, once the bytes hold a
    // FileTransfer's fields up to its body's length, the unit's tag and the transfer's sub-command among them.
    // False for a unit not yet that far, of another kind or form, or broken: Parse is the judge of those. The
    // same bytes with that body cut out and its length made 0 parse as the unit does, with an empty body.
    static bool FindFileBody(TSmartBuffer& pSource, S_UPD_FileBodyAt& pAt);

    E_UPD_PDU_CmdTag GetTag() const;
    UnicodeString GetFrStr_Tag1() const;
    // The tag's name and the command's line: what the client logs of every unit.
    UnicodeString GetFrStr_TagAndCmd() const;
    // A GoodBye turns into the error its reason stands for; any other command does nothing.
    void SetErrorOnGoodbye(TError& pErr) const;

    T_UPD_Cmd_Hello* SetCmd_Hello();
    T_UPD_Cmd_Ready* SetCmd_Ready();
    T_UPD_Cmd_Busy* SetCmd_Busy();
    T_UPD_Cmd_GoodBye* SetCmd_GoodBye();
    T_UPD_Cmd_TestRequest* SetCmd_TestRequest();
    T_UPD_Cmd_TestResponse* SetCmd_TestResponse();
    T_UPD_Cmd_UpdateRequest* SetCmd_UpdInfoReq();
    T_UPD_Cmd_UpdateResponse* SetCmd_UpdInfoRes();
    T_UPD_Cmd_GetWaresRequest* SetCmd_GetWaresReq();
    T_UPD_Cmd_GetWaresResponse* SetCmd_GetWaresRes();
    T_UPD_Cmd_UploadWareRequest* SetCmd_UplWaresReq();
    T_UPD_Cmd_UploadWareResponse* SetCmd_UplWaresRes();
    T_UPD_Cmd_FileTransfer* SetCmd_FileTransfer();

    // The held command as its class, or null when another (or none) is held.
    T_UPD_Cmd_Hello* Cmd_Hello() const;
    T_UPD_Cmd_Ready* Cmd_Ready() const;
    T_UPD_Cmd_Busy* Cmd_Busy() const;
    T_UPD_Cmd_GoodBye* Cmd_Goodbye() const;
    T_UPD_Cmd_TestRequest* Cmd_TestRQ() const;
    T_UPD_Cmd_TestResponse* Cmd_TestRE() const;
    T_UPD_Cmd_UpdateRequest* Cmd_UpdateRQ() const;
    T_UPD_Cmd_UpdateResponse* Cmd_UpdateRE() const;
    T_UPD_Cmd_GetWaresRequest* Cmd_GetWaresRQ() const;
    T_UPD_Cmd_GetWaresResponse* Cmd_GetWaresRE() const;
    T_UPD_Cmd_UploadWareRequest* Cmd_UploadRQ() const;
    T_UPD_Cmd_UploadWareResponse* Cmd_UploadRE() const;
    T_UPD_Cmd_FileTransfer* Cmd_FileTransfer() const;

private:
    template <typename TCmd>
    TCmd* pvSetCmdAs(E_UPD_PDU_CmdTag pTag);
    template <typename TCmd>
    TCmd* pvCmdAs(E_UPD_PDU_CmdTag pTag) const;
};

} // namespace Korvel::System

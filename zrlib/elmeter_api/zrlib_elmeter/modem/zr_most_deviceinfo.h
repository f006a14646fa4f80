#pragma once

// The engine's picture of one MOST modem: what it said at session start, which objects it holds under which
// numbers, its constants, settings with their limits, server records, its own TCP server, its state, its
// identifiers and network preference, and the new values waiting to be written. Also the byte layout of
// every modem object inside a server command: the session hands each answer to the object's reader here and
// asks the object's writer here for the data of a write request.
//
// The readers take an answer straight from the modem: every length is checked against the bytes there.

#include <cstdint>
#include <map>
#include <memory>

#include "zr_error.h"
#include "modem/zr_most_pdu.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// The protocol of the modem's meter interface.
enum ZRE_MOST_UARTProtocols : uint8_t {
    ZRC_MOST_Protocol_7E = 0,
    ZRC_MOST_Protocol_8N_1107 = 1,
    ZRC_MOST_Protocol_8N_DLMS = 2,
};

enum ZRE_MOST_PreferSet : uint8_t {
    ZRC_MOST_PreferSet_None = 0,
    ZRC_MOST_PreferSet_Equal = 1,
    ZRC_MOST_PreferSet_GSM = 2,
    ZRC_MOST_PreferSet_NBIoT = 3,
};

// Which address kinds a server record accepts.
enum ZRE_MOST_HostModelSettings_LetIPAddr : uint8_t {
    ZRC_MOST_OHSL_IPv4_Addr = 1,
    ZRC_MOST_OHSL_IPv6_Addr = 2,
    ZRC_MOST_OHSL_Ext_Flg = 128,
};

// The attribute byte of a server record; the two DNS bits together say how a name is resolved.
enum ZRE_MOST_ObjHostSettings_attrs : uint8_t {
    ZRC_MOST_OHSA_RawTransferReady = 1,
    ZRC_MOST_OHSA_DNS_Ctrl0 = 2,
    ZRC_MOST_OHSA_DNS_Ctrl1 = 4,
    ZRC_MOST_OHSA_Evol_Flg = 128,
    ZRC_MOST_OHSA_DNSmask = 6,
    ZRC_MOST_OHSA_DNS_forIPv4v6_v4Prio = 0,
    ZRC_MOST_OHSA_DNS_forIPv4v6_v6Prio = 2,
    ZRC_MOST_OHSA_DNS_forIPv4only = 4,
    ZRC_MOST_OHSA_DNS_forIPv6only = 6,
};

// Bits of the status object's state byte; bits 0 and 4 together also tell the state of the user servers.
enum ZRE_MOST_ObjStatusDataStateFlgs : uint8_t {
    ZRC_MOST_STATUS_DirectConnect_to_BaseHost = 1,
    ZRC_MOST_STATUS_is_InterfaceNoAccsess = 2,
    ZRC_MOST_STATUS_is_ConnectViaTCPServer = 4,
    ZRC_MOST_STATUS_is_GSM_Technology = 8,
    ZRC_MOST_STATUS_is_UserHostWarn = 16,
    ZRC_MOST_STATUS_UserHostGood = 0,
    ZRC_MOST_STATUS_UserHostNoFirst = 16,
    ZRC_MOST_STATUS_Base_wUserWarn = 17,
    ZRC_MOST_STATUS_is_BaseHostDirect = 1,
};

class ZR4_MOST_DeviceInfo {
public:
    using TS_ServerCmd = ZR4_MOST_PDUVariant::TS_ServerCmd;

    struct TS_InitSession {
        // No InitSession received yet.
        static constexpr uint32_t C_Informer_None = 0xFFFFFFFF;

        uint32_t Version = 0;
        Korvel::System::TByteVector Sign;
        // ASCII.
        Korvel::System::TByteVector FWName;
        uint32_t TargetID = 0;
        uint32_t Index = 0;
        ZRE_MOST_UARTProtocols ProtocolID = ZRC_MOST_Protocol_7E;
        Korvel::System::UnicodeString IMEI;
        ZRE_MOST_WhyConnectBits ConnectReason = ZRC_MOST_WhyConnect_Unknown;
        // ZRE_MOST_InformerBits; ZRC_MOST_Informer_NoPresent when the modem sent none.
        uint32_t Informer = C_Informer_None;
        // From the serial-number object; a new session does not forget it.
        uint32_t SerialNum = 0;

        void Clear();
        // Empty before any InitSession; "GSM" or "NBIoT" by the informer's technology bit.
        Korvel::System::UnicodeString GetFrStr_NetType() const;
    };

    // Nine bytes, in wire order.
    struct TS_Constants {
        uint8_t MinTimeOut_Coded = 0;
        uint8_t MaxTimeOut_Coded = 0;
        uint8_t MaxTransparentDataSize = 0;
        uint8_t MaxCommandDataSize = 0;
        uint8_t MinReadPageSize = 0;
        uint8_t SessionDuration_Minutes = 0;
        uint8_t MaxTransparentDataSize_8bytes = 0;
        uint8_t FunAttr = 0;
        // The edition of the modem's protocol.
        uint8_t EdIndent = 0;

        static constexpr unsigned C_Size = 9;
        void Clear() { *this = TS_Constants(); }
    };

    // Eleven bytes in wire order; earlier protocol editions deliver only the first eight, nine or ten.
    struct TS_Settings {
        static constexpr int Size_base = 8;
        static constexpr int Size_ed2 = 9;
        static constexpr int Size_ed3 = 10;
        static constexpr int Size_ed4 = 11;

        // The number of setting bytes the modem delivered for this set.
        int CurSize = 0;
        uint8_t MainPeriod_Coded = 0;
        uint8_t ConnectionWaitTime_1sec = 0;
        uint8_t LimitForConnect_and_ReConnect = 0;
        uint8_t ConnectionHoldTime_1sec = 0;
        // Read and kept, never set by us: a write sends 0.
        uint8_t Reserved_A = 0;
        uint8_t TransparentDataNoAnswerTimeOut_250mS = 0;
        uint8_t BaseHostNoConnectionTime_1hour = 0;
        uint8_t SessionDurationLimit_1min = 0;
        uint8_t ConnectionHoldTime_Add_Coded = 0;
        uint8_t TransparentDataAnswerDetectTimeOut_250mS = 0;
        uint8_t InComingConnectionHoldTime_5sec = 0;

        void Clear() { *this = TS_Settings(); }
        // The eleven bytes in wire order, for reading and writing alike.
        uint8_t* Byte(int pIdx);
        uint8_t GetByte(int pIdx) const;
    };

    // What a server record accepts.
    struct TS_HostModel {
        // ZRE_MOST_ModelHeader bits.
        uint8_t Header = 0;
        // ZRE_MOST_HostModelSettings_LetIPAddr bits.
        uint8_t AddrFlags = 0;
        // The longest server name.
        uint16_t MaxLenDNS = 0;

        void Clear() { *this = TS_HostModel(); }
        Korvel::System::UnicodeString GetFrStr_Short() const;
    };

    // One server record: a port, then an IPv4 address, an IPv6 address or a server name, then an optional
    // attribute byte.
    struct TS_HostSettings {
        static constexpr uint8_t C_Selector_IP4 = 1;
        static constexpr uint8_t C_Selector_IP6 = 2;
        // Any selector from here up is the first character of a server name; a read name keeps this one.
        static constexpr uint8_t C_Selector_Name = 32;
        static constexpr std::size_t C_MaxNameLength = 28;
        // The characters a name may hold: every other byte ends it.
        static constexpr uint8_t C_NameFirstChar = 0x21;
        static constexpr uint8_t C_NameLastChar = 0x7F;

        // 0: the record is not in use.
        uint16_t Port = 0;
        uint8_t Selector = 0;
        // The address bytes as received; a name ends with a zero byte.
        Korvel::System::TByteVector RawAddr;
        // ZRE_MOST_ObjHostSettings_attrs; present when the top bit is set.
        uint8_t Attrs = 0;
        // Dotted IPv4, IPv6 text or server name.
        Korvel::System::AnsiString Addr;
        // Write the record as cleared.
        bool NewVal_Disabled = false;
        // Edited by the user: Addr is authoritative, not RawAddr.
        bool IsEditRec = false;

        // Port, selector, attributes and address; the two flags stay.
        void Clear();
        bool IsAttrsPresent() const { return (Attrs & ZRC_MOST_OHSA_Evol_Flg) != 0; }

        // Reads a record into this cleared one; on failure it stays cleared.
        bool Parse(Korvel::System::TError& pErr, const Korvel::System::TByteVector& pData);
        // The data and page number of a write request. Empty data for a disabled or unused record. Refuses,
        // never cuts: an address the strict text forms reject, a name over 28 characters or with a
        // character a reader would stop at.
        bool Encode(Korvel::System::TError& pErr, Korvel::System::TByteVector& pData, uint8_t& pPageNum) const;

        Korvel::System::UnicodeString GetFrStr_IP4() const;
        Korvel::System::UnicodeString GetFrStr_IP6() const;
        Korvel::System::UnicodeString GetFrStr_Attrs() const;
        Korvel::System::UnicodeString GetFrStr_AddrFull() const;
        Korvel::System::UnicodeString GetFrStr_Short() const;
        Korvel::System::UnicodeString GetFrStr_AttrFull() const;
    };

    // The modem's own TCP server for incoming connections.
    struct TS_ServerSet {
        uint8_t Cfg = 0;
        uint16_t Port = 0;
        // The port to write; Clear keeps it.
        uint16_t NewPort = 0;

        void Clear()
        {
            Cfg = 0;
            Port = 0;
        }
    };

    struct TS_Status {
        // Bit error rate.
        uint8_t BER = 0;
        // Received signal strength, 0..31.
        uint8_t RSS = 0;
        // ZRE_MOST_ObjStatusDataStateFlgs.
        uint8_t StateFlgs = 0;

        void Clear() { *this = TS_Status(); }
        Korvel::System::UnicodeString GetFrStr_SignalLevel() const;
        Korvel::System::UnicodeString GetFrStr_NetworkType() const;
        Korvel::System::UnicodeString GetFrStr_Flags() const;
    };

    struct TS_PreferSet {
        // Bits 0 and 1 the preference (ZRE_MOST_PreferSet), bits 2 and 3 the APN redefinition.
        uint8_t All = 0;
        // The value to write; 0 writes nothing.
        uint8_t New_PreferSet = 0;

        uint8_t PreferSet() const { return All & 0x03; }
        uint8_t APNRedef() const { return (All >> 2) & 0x03; }
        Korvel::System::UnicodeString GetFrStr_PreferSet() const;
    };

    // Identifiers of the modem and its SIM card.
    struct TS_Ident {
        Korvel::System::UnicodeString ICID;
        Korvel::System::UnicodeString IMSI;
        Korvel::System::UnicodeString IMEI;

        void Clear() { *this = TS_Ident(); }
    };

    using T_MapPtrUserHost = std::map<int, std::shared_ptr<TS_HostSettings>>;
    using T_MapPtrUserModel = std::map<int, std::shared_ptr<TS_HostModel>>;

    TS_InitSession InitSession;
    std::map<ZRE_MOST_ObjectNames, uint8_t> ObjectsNumOnNames;
    std::map<uint8_t, ZRE_MOST_ObjectNames> ObjectsNameOnNums;
    // The highest record index of each object.
    std::map<ZRE_MOST_ObjectNames, uint8_t> ObjectsMaxIdx;
    TS_Constants Constants;
    TS_Settings Settings_Cur;
    // The object model: defaults and limits.
    TS_Settings Settings_Min;
    TS_Settings Settings_Def;
    TS_Settings Settings_Max;
    TS_Settings Settings_New;
    TS_HostModel BaseHostModel;
    // The maker's server.
    TS_HostSettings BaseHostSettings;
    T_MapPtrUserHost UserHostSettings;
    T_MapPtrUserModel UserHostModel;
    // Edited user records to write, by record index. Only Clear_All empties it: a record once edited is
    // sent again by every later write of the user servers.
    T_MapPtrUserHost NewUserHostSettings;
    TS_ServerSet ServerSet;
    TS_Status Status;
    TS_PreferSet PreferSet;
    TS_Ident Ident;

    // ---- the object list ----
    void AddObject(ZRE_MOST_ObjectNames pName, uint8_t pNumber, uint8_t pMaxIndex);
    // ZRC_MOST_ModemObj_NotFound for a number the modem does not have.
    ZRE_MOST_ObjectNames GetObjNameOnObjNum(uint8_t pNumber) const;
    // -1 when the modem has no such object.
    int GetObjNumOnObjName(ZRE_MOST_ObjectNames pName) const;

    void Clear_All();
    void Clear_Objects();
    void Clear_Constants() { Constants.Clear(); }
    // Empty when record pIdx has no new value.
    std::shared_ptr<TS_HostSettings> GetNewHostPtr(int pIdx) const;

    // ---- readers: each takes one server-command answer of its object ----
    // The session start, field by field.
    void Read_InitSession(const ZR4_MOST_PDUVariant::TS_InitSession& pInit);
    // ReadData of object number 0: pairs (object name, highest index); pair i is object number i.
    bool Read_ObjectList(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    // ReadObjModel of the constant list.
    bool Read_Constants(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    // ReadData of the settings into Settings_Cur; bytes a shorter edition does not deliver keep their values.
    bool Read_Settings(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    // ReadObjModel of the settings: defaults, minimum and maximum, three sets of equal length.
    bool Read_SettingsModel(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_BaseHostSettings(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    // The record of the answer's ObjIndex.
    bool Read_UserHostSettings(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_BaseHostModel(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_UserHostModel(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_Status(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_ServerSet(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_Idents(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_PreferSet(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);
    bool Read_SerialNum(Korvel::System::TError& pErr, const TS_ServerCmd& pAnswer);

    // ---- writers: the data (and page number) of a WriteData request; object, index and type are the
    //      session's ----
    // The eleven bytes of Settings_New, whatever the modem's edition, Reserved_A as 0.
    void Write_Settings(TS_ServerCmd& pRequest) const;
    // The new user record pIdx; not found when there is none.
    bool Write_UserHost(Korvel::System::TError& pErr, int pIdx, TS_ServerCmd& pRequest) const;
    // 01 and NewPort.
    void Write_ServerSet(TS_ServerCmd& pRequest) const;
    // New_PreferSet, or no data when it is 0.
    void Write_PreferSet(TS_ServerCmd& pRequest) const;

    // ---- texts ----
    Korvel::System::UnicodeString GetFrStr_UARTProtocolRus() const;
    // "Нет", "Очистить" or "Изменить" for user record pIdx.
    Korvel::System::UnicodeString GetFrStr_UserHostAction(int pIdx) const;
    Korvel::System::UnicodeString GetFrStr_NewUserHostAddr(int pIdx) const;
    Korvel::System::UnicodeString GetFrStr_NewUserHostAttr(int pIdx) const;
};

} // namespace Korvel::Elmeter

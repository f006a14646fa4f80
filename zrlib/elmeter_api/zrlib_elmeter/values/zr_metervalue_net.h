#pragma once

// Network values: IPv4/IPv6 addresses and their lists, the destination list and calling windows of an
// auto-connect object, the TCP-UDP / IPv4 / IPv6 setup objects with their multicast and neighbour
// discovery lists, the Ethernet adapter's server description, and the cellular settings and
// diagnostics of a communication module (one set per SIM).

#include <cstdint>
#include <string>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "zr_strings.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// What a secret shows in place of its payload, in every display text.
inline constexpr wchar_t C_SecretMaskText[] = L"***";

// ============================================================ secrets

// A PIN: the number is kept for writing, never shown.
class T_MeterValue_SecretUInt : public T_MeterValue_UInt {
public:
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override { return C_SecretMaskText; }
};

// A password: the text is kept for writing, never shown.
class T_MeterValue_SecretString : public T_MeterValue_String {
public:
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override { return C_SecretMaskText; }
};

// ============================================================ addresses and address lists

// The address is the low 32 bits of Value, first octet highest.
class T_MeterValue_IP4AsUInt : public T_MeterValue_UInt {
public:
    // Dotted text; an address that does not parse leaves Value alone. False also for 0.0.0.0 (stored).
    // The status is not changed.
    bool SetFromStr(const std::wstring& pText);
    bool SetFromStr(const std::string& pText);

    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
};

// 16 octets in network order.
class T_MeterValue_IP6AsOS : public T_MeterValue_OctetString {
public:
    // Only the full form (eight groups of four hex digits joined by ':') is taken; anything else is
    // refused and leaves Value alone. The status is not changed.
    bool SetFromStr(const std::wstring& pText);
    bool SetFromStr(const std::string& pText);

    // Empty when fewer than 16 octets are held.
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
};

// The unicast, multicast or gateway addresses of an IPv6 setup (attributes 4, 5, 6 of class 48).
class T_MeterValue_IP6AddrArray : public T_MeterValueBase {
public:
    std::vector<T_MeterValue_IP6AsOS> Value;

    T_MeterValue_IP6AddrArray() : T_MeterValueBase(C_MVT_IP6_AddrList) {}

    void VM_Clear() override { Value.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The destination list of an auto-connect object.
class T_MeterValue_AddressList : public T_MeterValueBase {
public:
    std::vector<T_MeterValue_String> Value;

    T_MeterValue_AddressList() : T_MeterValueBase(C_MVT_AddrList) {}

    void VM_Clear() override { Value.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The calling windows of an auto-connect object.
class T_MeterValue_CallingWin : public T_MeterValueBase {
public:
    struct S_Item {
        Korvel::System::TDateTime Start;
        // All fields not specified (SetAllAny) for an open end: the meter sends null-data for it.
        Korvel::System::TDateTime End;
    };

    std::vector<S_Item> Value;

    T_MeterValue_CallingWin() : T_MeterValueBase(C_MVT_CommWinList) {}

    void VM_Clear() override { Value.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// ============================================================ IP, TCP/UDP and Ethernet server

// The multicast_IP_address list of an IPv4 setup.
class T_MeterValue_MulticastIP : public T_MeterValueBase {
public:
    std::vector<uint32_t> Items;

    T_MeterValue_MulticastIP() : T_MeterValueBase(C_MVT_MulticastIP4) {}

    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The neighbor_discovery_setup of an IPv6 setup.
class T_MeterValue_NDP_Setup : public T_MeterValueBase {
public:
    struct S_Item {
        uint8_t MaxRetry = 0;
        uint16_t RetryWaitTime = 0;
        uint32_t RA_SendPeriod = 0;
    };

    std::vector<S_Item> Value;

    T_MeterValue_NDP_Setup() : T_MeterValueBase(C_MVT_NDPSettings) {}

    // One {max_retry, retry_wait_time, send_period}; pItem is filled as far as the items read.
    bool ParseFromXDR(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure& pSrc, S_Item& pItem);

    void VM_Clear() override { Value.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The main and reserve server that the meter's Ethernet adapter connects to.
class T_MeterValue_EthernetServer : public T_MeterValueBase {
public:
    enum E_Type : int32_t {
        C_SrvType_Unknown = 0,
        C_SrvType_ASKUE_1 = 1,
        C_SrvType_ASKUE_2 = 2,
        C_SrvType_Base = 3,
        C_SrvType_Techno = 4,
    };
    enum E_SrvHP : int32_t {
        C_SrvProtHL_Def = 0,
        C_SrvProtHL_MOST = 1,
    };
    enum E_SrvTP : int32_t {
        C_SrvProtTL_Unknown = 0,
        C_SrvProtTL_TCP = 1,
        C_SrvProtTL_UDP = 2,
    };

    static constexpr uint16_t C_DefaultShiftTime = 1200;

    struct S_Info {
        Korvel::System::UnicodeString Name;
        E_SrvHP H_Prot = C_SrvProtHL_Def;
        Korvel::System::UnicodeString IPAddr;
        uint16_t Port = 0;
        E_SrvTP T_Prot = C_SrvProtTL_Unknown;
        uint16_t ShiftTime = C_DefaultShiftTime;
        Korvel::System::UnicodeString Schedule;
        // Greeting (hello) message.
        Korvel::System::UnicodeString Message;
    };

    // The role given by the owner; neither Clear nor Assign changes it.
    E_Type ServerType = C_SrvType_Unknown;
    S_Info Regular;
    S_Info Reserv;

    T_MeterValue_EthernetServer() : T_MeterValueBase(C_MVT_EthServ) {}

    // One server structure into pDst, all eight fields at once; the value ends good, or bad (both
    // entries reset) with false.
    bool ParseFromXDR(Korvel::System::TError& pErr, Korvel::System::TXDR_Base* pSrc, S_Info& pDst);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// TCP-UDP setup object (class 41), attributes 2..6.
class T_MeterValue_TCPUDPSSetup : public T_MeterValueBase {
public:
    T_MeterValue_UInt Port;
    T_MeterValue_Obis ObisIP;
    T_MeterValue_UInt MSS;
    T_MeterValue_UInt MaxConn;
    T_MeterValue_UInt IATimeOut;

    T_MeterValue_TCPUDPSSetup() : T_MeterValueBase(C_MVT_TCPUDPSetup) {}

    // The descriptor for the object and for each field with the field's attribute number.
    void SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// IPv4 setup object (class 42); attribute 5 (IP_options) is not kept.
class T_MeterValue_IP4Settings : public T_MeterValueBase {
public:
    T_MeterValue_Obis PPP_Settings;
    T_MeterValue_UInt Address;
    T_MeterValue_MulticastIP MulticastIP;
    T_MeterValue_UInt SubNetMask;
    T_MeterValue_UInt GatewayIP;
    T_MeterValue_Bool DHCP_Use;
    T_MeterValue_UInt DNS_Primary;
    T_MeterValue_UInt DNS_Secondary;

    T_MeterValue_IP4Settings() : T_MeterValueBase(C_MVT_IP4Settings) {}

    void SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// IPv6 setup object (class 48), attributes 2..10. Fld lists the nine fields in attribute order; it
// points into this object, so every constructor builds it anew.
class T_MeterValue_IP6Settings : public T_MeterValueBase {
public:
    T_MeterValue_Obis DL_Reference;
    T_MeterValue_SIntWithDict AddrCfgMode;
    T_MeterValue_IP6AddrArray UnicastAddr;
    T_MeterValue_IP6AddrArray MulticastAddr;
    T_MeterValue_IP6AddrArray GatesAddr;
    T_MeterValue_IP6AsOS DNS_Primary;
    T_MeterValue_IP6AsOS DNS_Secondary;
    T_MeterValue_UInt TrafficClass;
    T_MeterValue_NDP_Setup NDP_Setup;
    T_MemberRefs<T_MeterValueBase> Fld;

    static constexpr int C_FirstAttr = 2;

    T_MeterValue_IP6Settings();
    T_MeterValue_IP6Settings(const T_MeterValue_IP6Settings& pSrc);
    // Copies the fields; Fld keeps pointing at this object's own fields.
    T_MeterValue_IP6Settings& operator=(const T_MeterValue_IP6Settings&) = default;

    void SetSourceCosemObject(const T_DLMS_AttrMetDescriptorWS& pSrc);
    // The value's own access mode and every field's.
    void SetAccessMode_RW();
    void SetAccessMode_RO();
    void SetAccessMode_NP();

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

private:
    void RegisterMembers();
};

// ============================================================ GSM settings and diagnostics

// GPRS modem setup object (class 45).
class T_MeterValue_GPRSSettings : public T_MeterValueBase {
public:
    T_MeterValue_String APN;
    T_MeterValue_SecretUInt PIN;

    T_MeterValue_GPRSSettings() : T_MeterValueBase(C_MVT_GPRSSettings) {}

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The module's extended GSM settings object, attributes 2..8.
class T_MeterValue_ExtGSMSettings : public T_MeterValueBase {
public:
    T_MeterValue_String APN_Login;
    T_MeterValue_SecretString APN_Password;
    T_MeterValue_SIntWithDict PreferredNet;
    T_MeterValue_UInt PreferredSIM;
    T_MeterValue_UInt TimeOutChangeSIM;
    T_MeterValue_UInt TimeOutCheck;
    T_MeterValue_UInt TimeOutDISC;

    T_MeterValue_ExtGSMSettings() : T_MeterValueBase(C_MVT_ExtGSMSettings) {}

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The serving cell (cell_info of class 47).
class T_MeterValue_GSM_CellInfo : public T_MeterValueBase {
public:
    uint32_t CellID = 0;
    uint16_t LocationID = 0;
    uint8_t SignalQuality = 0;
    uint8_t Ber = 0;
    uint16_t Mcc = 0;
    uint16_t Mnc = 0;
    uint32_t ChanelNum = 0;

    T_MeterValue_GSM_CellInfo() : T_MeterValueBase(C_MVT_CellInfo) {}

    // Four items, or seven when the structure has more than four; fields are stored as read.
    bool ParseFromXDRStruct(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure& pSrc);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The neighbour cells (adjacent_cells of class 47).
class T_MeterValue_GSM_AdjacentCells : public T_MeterValueBase {
public:
    struct S_Item {
        uint32_t CellID = 0;
        uint8_t SignalQuality = 0;
    };

    std::vector<S_Item> Items;

    T_MeterValue_GSM_AdjacentCells() : T_MeterValueBase(C_MVT_AdjacentCells) {}

    // Appends the cells of pSrc; stops at the first malformed one.
    bool ParseFromXDRArray(Korvel::System::TError& pErr, Korvel::System::TXDR_Array& pSrc);

    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// GSM diagnostic object (class 47), attributes 2..8.
class T_MeterValue_GSMDiagnostic : public T_MeterValueBase {
public:
    T_MeterValue_String Operator;
    // The registration status of the modem, not the status of this value.
    T_MeterValue_SIntWithDict Status;
    T_MeterValue_SIntWithDict CSD_Status;
    T_MeterValue_SIntWithDict PDT_Status;
    T_MeterValue_GSM_CellInfo CellInfo;
    T_MeterValue_GSM_AdjacentCells AdjcentCells;
    T_MeterValue_DateTime CaptureTime;

    T_MeterValue_GSMDiagnostic();

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The module's extended GSM diagnostic object, attributes 2..8.
class T_MeterValue_ExtGSMDiagnostic : public T_MeterValueBase {
public:
    T_MeterValue_SIntWithDict NetType;
    T_MeterValue_UInt ActiveSIM;
    T_MeterValue_String MSISDN;
    T_MeterValue_String ICCID;
    T_MeterValue_String IMSI;
    T_MeterValue_String IMEI;
    // The modem's firmware version.
    T_MeterValue_String WareVer;

    T_MeterValue_ExtGSMDiagnostic();

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

} // namespace Korvel::Elmeter

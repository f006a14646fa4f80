#pragma once

// All parameters of one connection to a meter, a communication module behind it, or a modem.
// A plain value: copied member by member, no sharing, no locking.

#include <cstdint>
#include <vector>

#include "zr_elmeter_limits.h"
#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

class T_ConnectParams {
public:
    enum E_DLMSAddrSize : int32_t {
        C_DLMSAddrSize_Auto = 0,
        C_DLMSAddrSize_Two = 2,
        C_DLMSAddrSize_Four = 4,
    };
    enum E_Parity : int32_t {
        C_ParOdd = 0,
        C_ParEven = 1,
        C_ParNone = 2,
    };
    enum E_BitInByte : int32_t {
        C_BitInByte_7 = 7,
        C_BitInByte_8 = 8,
    };

    E_ConnectType ConnectType = C_ConnectType_IRH;
    E_MeterProtocolIdent MeterProtocol = C_MetPr_SPODES;
    E_TransportProtocolIdent MeterTransport = C_TrPr_Ident_Automatic;
    E_TransportProtocolIdent ModemTransport = C_TrPr_Ident_Automatic;
    E_TransportProtocolIdent ConnectTransport = C_TrPr_Ident_Automatic;
    // Lower HDLC address as a decimal number.
    Korvel::System::UnicodeString MeterAddress;
    uint32_t DLMS_HiAddress = C_Default_DLMS_HiAddress;
    // Used only by the custom client type.
    uint32_t DLMS_ClientAddr = C_DLMSClientAddr_Public;
    E_DLMSClientType DLMS_ClientType = C_DLMSCln_Unknown;
    int32_t CM_Number = 0;
    Korvel::System::UnicodeString DLMS_CallingAPTitle;
    bool DLMS_CallingAPTitleIsHex = false;
    Korvel::System::UnicodeString DLMS_CalledAPTitle;
    bool DLMS_CalledAPTitleIsHex = false;
    uint16_t HDLC_MaxSendSize = C_Default_HDLC_MaxInfoSize;
    uint16_t HDLC_MaxReceiveSize = C_Default_HDLC_MaxInfoSize;
    uint8_t HDLC_AttemptsCount = C_Default_HDLC_AttemptsCount;
    E_DLMSAddrSize DLMS_AddrSize = C_DLMSAddrSize_Auto;
    Korvel::System::UnicodeString AutPassword;
    Korvel::System::UnicodeString GMAC_Key;
    bool AutPassowrd_IsHex = false;
    bool GMAC_Key_IsHex = false;
    bool DLMS_ChipherEnabled = false;
    bool DLMS_AuthEnabled = false;
    E_SecurityMechanism SecMech = C_SecMech_Unknown;
    Korvel::System::AnsiString SerialPortName;
    Korvel::System::AnsiString IPAddr;
    uint32_t IPPort = 0;
    Korvel::System::AnsiString IMEI;
    Korvel::System::TByteVector ZRS_SoftPassword;
    Korvel::System::TByteVector ZRS_UserPasword;
    Korvel::System::TByteVector ZRS_UserLogin;
    uint32_t SerialPortRate = C_Default_SerialPortRate;
    E_Parity SerialPortEven = C_ParNone;
    E_BitInByte SerialPortBits = C_BitInByte_8;
    uint32_t TimeOutRead = C_Default_TimeOutRead;
    uint32_t TimeOutConnect = C_Default_TimeOutConnect;
    // Set by the connection page for CSD connections.
    uint32_t TimeOutWaitZRS = C_Default_TimeOutWaitZRS;
    bool ErrorIfDeviceChanged = true;
    bool NoLoadStartInfo = false;
    // Meter side first; built by the meter protocol when it opens the connection.
    std::vector<E_TransportProtocolIdent> TransportChain;
    Korvel::System::AnsiString MOST_IPAddr;
    uint32_t MOST_IPPort = 0;
    bool IsMOSTOnly = false;
    uint32_t RF_SerialNum_Meter = 0;
    uint32_t RF_SerialNum_Disp = 0;
    // How long after the radio adapter's last answer a silent adapter still counts as awake, ms.
    uint32_t RF_TimeCooling = C_Default_RF_TimeCooling;

    // HDLC source address of the client role.
    uint32_t GetDLMSClientAddress() const;

    bool IsClientType_Public() const;
    bool IsClientType_Reader() const;
    bool IsClientType_Config() const;
    bool IsClientType_Initiative() const;
    bool IsClientType_Meter() const;
    bool IsClientType_CM() const;
    bool IsClientType_SPODUS() const;
    bool IsSecurityMechanism_GMAC() const { return SecMech == C_SecMech_GMAC; }

    // Chooses the device a script talks to: -1 the meter, 0..15 a module behind it (configurator
    // role only; the role becomes the module role), 100..110 a modem reached directly.
    // The record is unchanged on failure.
    bool SetCMNumber(Korvel::System::TError& pErr, int pCMNumber);

    // One line of the main parameters for the log; a password or key shows only as "***".
    Korvel::System::UnicodeString GetFrStr_All() const;

private:
    bool IsDLMSProtocol() const;
    bool IsCustomWithAddress(uint32_t pAddress) const;
};

} // namespace Korvel::Elmeter

#pragma once

// Values of whole COSEM objects and named flag sets: the push setup with its push trigger flags, the
// device status word, the HDLC setup of a port, a limiter and the disconnect control (relay).
// The object values are filled attribute by attribute: ParseFromResult routes each attribute number
// to its own field. None of them encodes itself; the meter protocol builds Set and Action data from
// the fields.

#include <array>
#include <cstdint>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_obis.h"
#include "values/zr_scmd_result.h"
#include "zr_strings.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// ---------------------------------------------------------------------------------------------------------------
// Push setup (class 40, version 2): attributes 2 to 13 plus the reason it serves.

class T_MeterValue_PushSettings : public T_MeterValueBase {
public:
    struct S_PushObjectDef {
        // The element count of the definition: 4, 5 or 6.
        enum E_StructVersion : int32_t {
            Ver_0 = 0,
            Ver_1 = 1,
            Ver_2 = 2,
        };

        E_StructVersion StructVersion = Ver_2;
        T_DLMS_CaptureObjectDefinition Object;
        E_PushRestrictionType RestrictionType = C_Restriction_None;
        Korvel::System::TDateTime RestrByDate_From;
        Korvel::System::TDateTime RestrByDate_To;
        uint32_t RestrByEntry_From = 0;
        uint32_t RestrByEntry_To = 0;
        std::vector<T_DLMS_CaptureObjectDefinition> Columns;

        // Only a restriction by date shows its range start.
        Korvel::System::UnicodeString GetFrStr() const;
    };

    struct S_Destination {
        E_PushTransportService TrnServiceType = C_PushTransport_TCP;
        Korvel::System::UnicodeString Dest;
        // Dest is the hex text of bytes that are not printable.
        bool IsHex = false;
        E_Push_MessageType MessageType = C_PushMessage_XDR;

        Korvel::System::UnicodeString GetFrStr() const;
    };

    struct S_CommWin {
        Korvel::System::TDateTime StartTime;
        Korvel::System::TDateTime EndTime;
    };

    struct S_RepetitionDelay {
        uint16_t Delay_Min = 0;
        uint16_t Delay_Exp = 0;
        uint16_t Delay_Max = 0;
    };

    struct S_PortDef {
        TObis Obis;
        Korvel::System::UnicodeString ShortName;
        Korvel::System::UnicodeString FullName;
    };

    struct S_ConfirmParams {
        Korvel::System::TDateTime ConfirmStartDate;
        uint32_t Interval = 0;
    };

    // The attributes of the setup a read asks for.
    static constexpr unsigned C_FirstSetupAttr = 2;
    static constexpr unsigned C_LastSetupAttr = 13;

    E_PushReason Reason = C_PushReason_Disable;
    T_DLMS_AttrMetDescriptor ReasonObject;
    // What the meter refused on the last read, each as the error code of its Data-Access-Result: the reason
    // object, and the setup's attributes by number. C_ERC_NoError where the meter gave the part or it was not
    // asked; a refused part keeps the field's cleared value, which is no value of the meter's. A clear of the
    // value keeps them, so that a setup refused whole is bad and still says what was refused; a read starts
    // with ClearRefusals.
    Korvel::System::E_ErrorCode ReasonRefusal = Korvel::System::C_ERC_NoError;
    std::array<Korvel::System::E_ErrorCode, C_LastSetupAttr + 1> SetupRefusals{};
    std::vector<S_PushObjectDef> PushObjects;
    S_Destination Destination;
    std::vector<S_CommWin> CommWindows;
    uint16_t StartRandom = 0;
    uint8_t NumberRetries = 0;
    S_RepetitionDelay RepetitionDelay;
    TObis Port;
    // The meter's ports a push can use; fixed by the constructor.
    std::vector<S_PortDef> SupportedPorts;
    int8_t ClientSAP = 0;
    std::vector<T_ProtectParametersElement> ProtectionParameters;
    E_PushOperationMethod PushOperationMethod = C_PushOperMethod_Confirmed;
    S_ConfirmParams ConfirmationParams;
    Korvel::System::TDateTime LastConfirm;

    T_MeterValue_PushSettings();

    Korvel::System::UnicodeString GetFrStr_Reason() const;
    // The refusal of a setup attribute; C_ERC_NoError for one given, not asked or outside 2..13.
    Korvel::System::E_ErrorCode GetSetupRefusal(unsigned pAttrNo) const;
    bool HasRefusals() const;
    void ClearRefusals();

    // ReasonObject, SupportedPorts and the refusals stay.
    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    // Attributes outside 2..13 change nothing and succeed.
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

    // Attribute 2 appends: the caller clears the value before a read.
    bool ParseFromResult_A2_Objects(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    static bool Parse_A2_ObjectDefinition(Korvel::System::TError& pErr, Korvel::System::TXDR_Base* pItem,
                                          S_PushObjectDef& pResult);
    bool ParseFromResult_A3_Destination(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A4_CommWin(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A5_RandStart(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A6_NumRetr(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A7_RepDelay(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A8_Port(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A9_ClientSAP(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A10_ProtectParams(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A11_ConfirmType(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A12_ConfirmParams(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool ParseFromResult_A13_LastConfirm(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
};

// ---------------------------------------------------------------------------------------------------------------
// Push trigger flags: 32 named bits, counted from the left of the A-XDR bit string.

class T_MeterValue_PushFlags : public T_MeterValue_BitString {
public:
    static constexpr unsigned C_FlagCount = 32;
    // Layout version 1 has no flags from this bit on.
    static constexpr unsigned C_FirstBitAbsentInV1 = 21;

    T_MeterValue_Bool JrnDiagnostic;
    T_MeterValue_Bool PowerInterrupt;
    T_MeterValue_Bool JrnPowerQuality;
    T_MeterValue_Bool MagneticField;
    T_MeterValue_Bool TerminalCover;
    T_MeterValue_Bool CaseOpen;
    T_MeterValue_Bool OverLimitPower;
    T_MeterValue_Bool LoadOffIMax;
    T_MeterValue_Bool LoadOffNagnetic;
    T_MeterValue_Bool LoadOffUMax;
    T_MeterValue_Bool LoadOffIph;
    T_MeterValue_Bool LoadOffTemperature;
    T_MeterValue_Bool ChangingIOState;
    T_MeterValue_Bool JrnParamWrite;
    T_MeterValue_Bool OverLimitIph;
    T_MeterValue_Bool JrnRelayOperation;
    T_MeterValue_Bool LoadConnect;
    T_MeterValue_Bool BreakNeutral;
    T_MeterValue_Bool BreakPhaseDE;
    T_MeterValue_Bool BreakPhaseIsolated;
    T_MeterValue_Bool PowerInterruptLong;
    T_MeterValue_Bool SpodesReserved_1;
    T_MeterValue_Bool SpodesReserved_2;
    T_MeterValue_Bool SpodesReserved_3;
    T_MeterValue_Bool Reserved_1;
    T_MeterValue_Bool Reserved_2;
    T_MeterValue_Bool Reserved_3;
    T_MeterValue_Bool Reserved_4;
    T_MeterValue_Bool Reserved_5;
    T_MeterValue_Bool Reserved_6;
    T_MeterValue_Bool Reserved_7;
    T_MeterValue_Bool Reserved_8;

    T_MeterValue_PushFlags();
    // The copy's bit fields are its own members, with the original's values.
    T_MeterValue_PushFlags(const T_MeterValue_PushFlags& pSrc);
    T_MeterValue_PushFlags& operator=(const T_MeterValue_PushFlags& pSrc) = default;

    // Version 1: the flags of bits 21..31 are not present; any other version changes nothing.
    void SetVersion(unsigned int pVersion);
    // Absent flags become not supported; present ones keep their state.
    void SetNotSupported();
    // Every present flag, and its bit, takes pValue.
    void SetAll_Good(bool pValue);

    // The bit string's clear, then every flag, present or not.
    void VM_Clear() override;

private:
    void RegisterMembers();
};

// ---------------------------------------------------------------------------------------------------------------
// Device status word: 28 named flags counted from the right, and the phase sequence read on its own.

class T_MeterValue_Status : public T_MeterValue_BitString {
public:
    T_MeterValue_Bool VoltageUnderLimit;
    T_MeterValue_Bool VoltageOverLimit;
    T_MeterValue_Bool PowerOverLimit;
    T_MeterValue_Bool ActEnergyOverLimit;
    T_MeterValue_Bool ChangeDirectionCurrent;
    T_MeterValue_Bool BodyIsOpen;
    T_MeterValue_Bool TerminalCaseRemoved;
    T_MeterValue_Bool LoadConnected;
    T_MeterValue_Bool LoadDisconnected;
    T_MeterValue_Bool RelayStatusChangeFail;
    T_MeterValue_Bool MagneticActive;
    T_MeterValue_Bool CurrentN;
    T_MeterValue_Bool DataMemoryICFail;
    T_MeterValue_Bool ParamMemoryFaile;
    T_MeterValue_Bool PowerICerror;
    T_MeterValue_Bool ClockFailure;
    T_MeterValue_Bool BatteryFail;
    T_MeterValue_Bool ButtonPrg;
    T_MeterValue_Bool DataMemoryFailure;
    T_MeterValue_Bool ParamMemporyFailure;
    T_MeterValue_Bool CurrentOverLimit;
    T_MeterValue_Bool TanOverLimit;
    T_MeterValue_Bool PowerFactorOverLimit;
    T_MeterValue_Bool TemperatureOverLimit;
    T_MeterValue_Bool MoverStateConnected;
    T_MeterValue_Bool MoverStateDisconnected;
    T_MeterValue_Bool CoverRemoved;
    T_MeterValue_Bool AbnormalPhases;
    // Object, name and dictionary come from the meter protocol.
    T_MeterValue_SIntWithDict PhaseSequenceFld;
    // What the status page lists: the flags of bits 0..26, then the phase sequence.
    T_MemberRefs<T_MeterValueBase> PrintFields;

    T_MeterValue_Status();
    T_MeterValue_Status(const T_MeterValue_Status& pSrc);
    T_MeterValue_Status& operator=(const T_MeterValue_Status& pSrc) = default;

    // The phase sequence is not cleared: it is read from its own object.
    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    bool VM_SetFromVariant(const Korvel::System::TVariant& pValue) override;

private:
    void RegisterMembers();
};

// ---------------------------------------------------------------------------------------------------------------
// IEC HDLC setup of one port (class 23), with the protocol the port runs.

class T_MeterValue_HDLCSetup : public T_MeterValueBase {
public:
    enum E_PortProtocol : int32_t {
        C_HDLC = 0,
        C_TCPUDP = 1,
        C_Unknown = 254,
        C_NotSupported = 255,
    };

    // An E_SerialPortSpeed number. Empty until read: an unread speed must not be offered for writing.
    T_MeterValue_UInt SerialSpeed;
    T_MeterValue_UInt WinSize_Transmit;
    T_MeterValue_UInt WinSize_Receive;
    T_MeterValue_UInt MaxInfoFieldSize_Transmit;
    T_MeterValue_UInt MaxInfoFieldSize_Receive;
    T_MeterValue_UInt TimeOut_InterOctet_MS;
    T_MeterValue_UInt TimeOut_Inactivity_Sec;
    T_MeterValue_UInt DeviceAddress;
    E_PortProtocol PortProfile = C_Unknown;
    // The user changed the port protocol: write the port-protocol mask too.
    bool WritePortProfile = false;

    T_MeterValue_HDLCSetup();

    // Fills one field; a failure makes the field bad (its reason also goes to pErr). Always true.
    static bool Parse_Uint(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult, T_MeterValue_UInt& pField);
    // pBitValues: the meter's port-protocol mask, one bit per port, set = TCP/UDP.
    void SetPortProfile(unsigned pBitNo, T_MeterValue_UInt& pBitValues);
    Korvel::System::UnicodeString GetFrStr_PortProfile() const;

    // Restores the limits and PortProfile; the fields keep their values and states.
    void VM_Clear() override;
    // The eight fields and PortProfile; WritePortProfile is the page's own.
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    // Good once any field is good; otherwise bad (a bad field's reason, or C_ERC_NoSupportedMode when no
    // field was read at all). Always true.
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

private:
    static constexpr int C_FirstAttr = 2;
    static constexpr int C_LastAttr = 9;
    // The field of an attribute number C_FirstAttr..C_LastAttr; null for any other.
    static T_MeterValue_UInt T_MeterValue_HDLCSetup::*FieldOfAttr(int pAttrNo);
};

// ---------------------------------------------------------------------------------------------------------------
// Limiter (class 71).

class T_MeterValue_Limiter : public T_MeterValueBase {
public:
    enum E_LimiterType : int32_t {
        C_LimType_Unknown = 0,
        C_LimType_Over = 1,
        C_LimType_Under = 2,
        C_LimType_Event = 3,
        C_LimType_Energy = 4,
    };

    E_LimiterType Type = C_LimType_Unknown;
    T_DLMS_AttrMetDescriptor MonitoringObject;
    Korvel::System::UnicodeString MonitoringObject_FullName;
    Korvel::System::UnicodeString MonitoringObject_ShortName;
    T_MeterValue_Scaled CurMonObjectValue;
    // Raw, with the scaler and unit of CurMonObjectValue.
    T_MeterValue_Scaled Thresold;
    // The threshold is written negated, as double-long when no A-XDR type was read.
    bool IsNegativeValue = false;
    T_MeterValue_Scaled ThresoldNormal;
    // Attribute 6 or 7, as the reference data chose; seconds.
    T_MeterValue_UInt Duration;
    std::vector<T_LimiterAction> PossibleActions;
    // Index into PossibleActions of the action attribute 11 selects; -1 none.
    int32_t CurrentAction = -1;
    bool ActionWriteNeeded = true;
    T_ScriptCmdResult WriteResult;

    T_MeterValue_Limiter() : T_MeterValueBase(C_MVT_Limiter) {}

    bool Parse_MonitoringObject(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool Parse_Actions(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    Korvel::System::UnicodeString GetFrStr_Type() const;

    // Nothing: a clear of the limiter resets only the base fields.
    void VM_Clear() override {}
    // Not the names, IsNegativeValue or ThresoldNormal.
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

private:
    void ParseThreshold(T_DLMS_DataResult& pResult);
};

// ---------------------------------------------------------------------------------------------------------------
// Disconnect control (class 70) of the load relay.

class T_MeterValue_Relay : public T_MeterValueBase {
public:
    enum E_ControlState : int32_t {
        C_ControlState_Disconnected = 0,
        C_ControlState_Connected = 1,
        C_ControlState_ReadyReconnect = 2,
    };
    enum E_MethodExecute : int32_t {
        C_Method_0_NoExecute = 0,
        C_Method_1_Disconnect = 1,
        C_Method_2_Reconnect = 2,
    };

    T_MeterValue_Bool OutputState;
    // An E_ControlState number.
    T_MeterValue_UInt ControlState;
    // As the meter reports it.
    T_MeterValue_UInt ControlMode;
    E_MethodExecute ExecMethod = C_Method_0_NoExecute;
    // After the method: wait DelayReload ms and read the relay again.
    bool ReloadAfterExecute = true;
    uint16_t DelayReload = 2000;

    T_MeterValue_Relay() : T_MeterValueBase(C_MVT_Relay) {}

    Korvel::System::UnicodeString GetFrStr_ControlState() const;

    // The three fields and ExecMethod; the reload settings stay.
    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
    // A relay is never set from a variant.
    bool VM_SetFromVariant(const Korvel::System::TVariant&) override { return false; }
};

} // namespace Korvel::Elmeter

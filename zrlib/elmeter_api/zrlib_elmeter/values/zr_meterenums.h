/*
 * Each enum here has int32_t as its underlying type and every enumerator has an explicit number,
 * so a number read from a meter or stored elsewhere maps onto an enumerator by a cast, and
 * comparisons work on those numbers. Every enum except the last two comes with one or more
 * namespace-level functions that take a value and return a UnicodeString. A few functions return
 * something other than text. The two GetErrorCode functions turn a DLMS result into the library's
 * E_ErrorCode, and GetNumber_E_ElmeterPashes returns a plain count. IsMeterAnswer_DataAccessResult
 * takes an E_ErrorCode, not a raw DLMS enum, so a result is classified only after it has been
 * turned into an error code.
 */
#pragma once

// The meter library's vocabulary: enumerations of connections, protocols, script commands, DLMS results,
// COSEM classes and units, push, display and module settings, each with its display-name functions.
// Display-name functions never fail: a value without a text gives a prefix and the number.

#include <cstdint>

#include "zr_error.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

using Korvel::System::E_ErrorCode;
using Korvel::System::UnicodeString;

// Kind of physical connection.
enum E_ConnectType : int32_t {
    // Zero is the unknown kind, so a zero-initialised variable of this type reads as
    // C_ConnectType_Unknown rather than as any real link.
    C_ConnectType_Unknown = 0,
    C_ConnectType_IRH = 1,
    C_ConnectType_TCP = 2,
    C_ConnectType_ZRS = 3,
    C_ConnectType_ZigBeeGate = 4,
    C_ConnectType_RF = 5,
    C_ConnectType_RS485 = 6,
};
UnicodeString GetName_E_ConnectType(E_ConnectType pValue);

// Meter protocol.
enum E_MeterProtocolIdent : int32_t {
    // Protocol idents start at 100, so they never share a number with a connection kind (0 to 6)
    // or a transport ident (0 to 13 and 255).
    C_MetPr_Unknown = 100,
    C_MetPr_SPODES = 101,
    C_MetPr_61107 = 102,
    C_MetPr_SPODUS = 103,
};
UnicodeString GetName_E_MeterProtocolIdent(E_MeterProtocolIdent pValue);

// A layer of a transport chain; 255 lets the meter protocol choose.
enum E_TransportProtocolIdent : int32_t {
    // Zero marks an unset layer. The real layers run from 1 to 13 with no gaps, and 14 to 254 stay
    // unnamed below the automatic marker.
    C_TrPr_Ident_Unknown = 0,
    C_TrPr_Ident_HDLC = 1,
    C_TrPr_Ident_IPW = 2,
    C_TrPr_Ident_SerialPort = 3,
    C_TrPr_Ident_TCPClient = 4,
    C_TrPr_Ident_Transparent = 5,
    C_TrPr_Ident_8N7E = 6,
    C_TrPr_Ident_ZRS = 7,
    C_TrPr_Ident_MOST = 8,
    C_TrPr_Ident_ZigBeeGate = 9,
    C_TrPr_Ident_TCPServer = 10,
    C_TrPr_Ident_UDPClient = 11,
    C_TrPr_Ident_UDPServer = 12,
    C_TrPr_Ident_RF_AD = 13,
    C_TrPr_Ident_Automatic = 255,
};
UnicodeString GetName_E_TransportProtocolIdent(E_TransportProtocolIdent pValue);

// High-level security mechanism.
enum E_SecurityMechanism : int32_t {
    // Zero means no mechanism has been chosen; 1 and 2 are the only mechanisms named.
    C_SecMech_Unknown = 0,
    C_SecMech_AES128 = 1,
    C_SecMech_GMAC = 2,
};
UnicodeString GetName_E_SecurityMechanism(E_SecurityMechanism pValue);

// DLMS application context name, logical-name referencing.
enum E_ApplicationContext : int32_t {
    // Only the odd values 1 and 3 are named, so a value of 2, or any other number, has no
    // enumerator of its own.
    C_AppContext_LN_NoChipher = 1,
    C_AppContext_LN_Chipher = 3,
};
UnicodeString GetName_E_ApplicationContext(E_ApplicationContext pValue);

// DLMS client role.
enum E_DLMSClientType : int32_t {
    // The unknown role is -1, not 0, because 0 is already the public client. This relies on the
    // signed int32_t base, and code that treats 0 as unset would mistake a public client for an
    // unset one.
    C_DLMSCln_Unknown = -1,
    C_DLMSCln_Public = 0,
    C_DLMSCln_Reader = 1,
    C_DLMSCln_Configurator = 2,
    C_DLMSCln_Initiative = 3,
    // Custom and CM jump to 10 and 11, leaving 4 to 9 unnamed.
    C_DLMSCln_Custom = 10,
    C_DLMSCln_CM = 11,
};
UnicodeString GetName_E_DLMSClientType(E_DLMSClientType pValue);

// How a script or a command ended.
enum E_ResultSummary : int32_t {
    // Zero means the script or command has not run. Values 1 to 3 rise from complete error to
    // complete success, and NotNeeded is placed after them at 4.
    C_ResSum_NotStarted = 0,
    C_ResSum_CompleteError = 1,
    C_ResSum_PartialSuccess = 2,
    C_ResSum_CompleteSuccess = 3,
    C_ResSum_NotNeeded = 4,
};
UnicodeString GetName_E_ResultSummary(E_ResultSummary pValue);

// State of a meter engine.
enum E_MeterObjectState : int32_t {
    // Zero is the uninitialised engine. The two finished states, 4 and 5, follow the result state
    // at 3 and separate a normal finish from one with an error.
    C_MetState_NoInit = 0,
    C_MetState_Busy = 1,
    C_MetState_Idle = 2,
    C_MetState_ResultComplette = 3,
    C_MetState_Finished = 4,
    C_MetState_FinishedError = 5,
};
UnicodeString GetName_E_MeterObjectState(E_MeterObjectState pValue);

// Tag of a script command: a write command is 200 plus the tag of its read command.
enum E_ScriptCmdTag : int32_t {
    C_SCTag_Unknown = 0,
    // Example of the offset: C_SCTag_GetClock is 1 and C_SCTag_SetClock is 201, and
    // C_SCTag_Ethernet_Get is 17 and C_SCTag_Ethernet_Set is 217. Read tags run from 1 to 18.
    C_SCTag_GetClock = 1,
    C_SCTag_GetCalendar = 2,
    // GetPasport (3), Test (5), GetCurReadings (6), GetStatus (15) and AUSPD_GetMeters (18) have
    // no write partner: 203, 205, 206, 215 and 218 are not enumerators.
    C_SCTag_GetPasport = 3,
    C_SCTag_GetProfile = 4,
    C_SCTag_Test = 5,
    C_SCTag_GetCurReadings = 6,
    C_SCTag_GetPushSettings = 7,
    C_SCTag_GetInterfaces = 8,
    C_SCTag_GetSecurity = 9,
    C_SCTag_GetLimiters = 10,
    C_SCTag_GetRelay = 11,
    C_SCTag_CM_Get = 12,
    C_SCTag_FWUprgadeGet = 13,
    C_SCTag_MOST_Get = 14,
    C_SCTag_GetStatus = 15,
    C_SCTag_GSM_AT_Get = 16,
    C_SCTag_Ethernet_Get = 17,
    C_SCTag_AUSPD_GetMeters = 18,
    // SetArea sits at 200 itself, which would pair with tag 0, C_SCTag_Unknown. It is the only
    // write tag without a read tag.
    C_SCTag_SetArea = 200,
    C_SCTag_SetClock = 201,
    C_SCTag_SetCalendar = 202,
    C_SCTag_SetProfile = 204,
    C_SCTag_SetPushSettings = 207,
    C_SCTag_SetInterfaces = 208,
    C_SCTag_SetSecurity = 209,
    C_SCTag_SetLimiters = 210,
    C_SCTag_SetRelay = 211,
    C_SCTag_CM_Set = 212,
    C_SCTag_FWUprgadeSet = 213,
    C_SCTag_MOST_Set = 214,
    C_SCTag_GSM_AT_Set = 216,
    C_SCTag_Ethernet_Set = 217,
};
UnicodeString GetName_E_ScriptCmdTag(E_ScriptCmdTag pValue);

// First byte of a DLMS APDU.
enum E_DLMS_PDU_TAG : int32_t {
    ZRC_DLMS_apduID_InitiateRequest = 1,
    ZRC_DLMS_apduID_InitiateResponse = 8,
    ZRC_DLMS_apduID_ConfirmedServiceError = 14,
    ZRC_DLMS_apduID_AARQ = 96,
    ZRC_DLMS_apduID_AARE = 97,
    ZRC_DLMS_apduID_RLRQ = 98,
    ZRC_DLMS_apduID_RLRE = 99,
    // Service requests and responses take 192 and above, association and release PDUs take 96 to
    // 99, and the initiate exchange and the service error take values below 16.
    ZRC_DLMS_apduID_GetRequest = 192,
    ZRC_DLMS_apduID_SetRequest = 193,
    ZRC_DLMS_apduID_EventNotificationRequest = 194,
    ZRC_DLMS_apduID_ActionRequest = 195,
    ZRC_DLMS_apduID_GetResponse = 196,
    ZRC_DLMS_apduID_SetResponse = 197,
    ZRC_DLMS_apduID_ActionResponse = 199,
    ZRC_DLMS_apduID_ExceptionResponse = 216,
    // Every real tag fits in one byte (1 to 216), while 65535 lies outside that range, so this
    // marker can never equal a tag read from a byte.
    ZRC_DLMS_apduID_Unknown = 65535,
};
UnicodeString GetName_E_DLMS_PDU_TAG(E_DLMS_PDU_TAG pValue);

// Data-Access-Result of a Get or Set; 65535 when the answer carried data.
enum E_DLMS_DataAccessResult : int32_t {
    // Zero is success. Apart from the C_DLMS_DARes_NotPresent marker, every other value names a
    // kind of failure.
    C_DLMS_DARes_Success = 0,
    C_DLMS_DARes_HardwareFault = 1,
    C_DLMS_DARes_TemporaryFailure = 2,
    C_DLMS_DARes_RWDenied = 3,
    C_DLMS_DARes_ObjectUndefined = 4,
    // The numbering has gaps: 5 to 8 and 10 are unnamed, and 20 to 249 lie between the last
    // specific reason and OtherReason.
    C_DLMS_DARes_ObjectClassInconsistent = 9,
    C_DLMS_DARes_ObjectUnavailable = 11,
    C_DLMS_DARes_TypeUnmatched = 12,
    C_DLMS_DARes_ScopeOfAccessViolated = 13,
    C_DLMS_DARes_DataBlockUnavailable = 14,
    C_DLMS_DARes_LongActionAborted = 15,
    C_DLMS_DARes_NoLongActionInProgress = 16,
    C_DLMS_DARes_LongSetAborted = 17,
    C_DLMS_DARes_NoLongSetInProgress = 18,
    C_DLMS_DARes_DataBlockNumberInvalid = 19,
    C_DLMS_DARes_OtherReason = 250,
    C_DLMS_DARes_NotPresent = 65535,
};
UnicodeString GetName_E_DLMS_DataAccessResult(E_DLMS_DataAccessResult pValue);
// Turns a Data-Access-Result into the library's general error code. IsMeterAnswer_DataAccessResult
// takes an E_ErrorCode such as this one, not the enum itself.
E_ErrorCode GetErrorCode_E_DLMS_DataAccessResult(E_DLMS_DataAccessResult pValue);
// Whether a value's reason is a Data-Access-Result the meter answered (a refusal of its own), not a fault of
// ours such as a time-out or an answer that could not be parsed.
bool IsMeterAnswer_DataAccessResult(E_ErrorCode pCode);

// Action-Result of an Action.
enum E_DLMS_ActionResult : int32_t {
    // Uses the same numbers as the Data-Access-Result for every reason both enums name (0 to 16
    // and 250). It has none of the reasons 17 to 19 and no 65535 marker.
    C_DLMS_ActRes_Success = 0,
    C_DLMS_ActRes_HardwareFault = 1,
    C_DLMS_ActRes_TemporaryFailure = 2,
    C_DLMS_ActRes_RWDenied = 3,
    C_DLMS_ActRes_ObjectUndefined = 4,
    C_DLMS_ActRes_ObjectClassInconsistent = 9,
    C_DLMS_ActRes_ObjectUnavailable = 11,
    C_DLMS_ActRes_TypeUnmatched = 12,
    C_DLMS_ActRes_ScopeOfAccessViolated = 13,
    C_DLMS_ActRes_DataBlockUnavailable = 14,
    C_DLMS_ActRes_LongActionAborted = 15,
    C_DLMS_ActRes_NoLongActionInProgress = 16,
    C_DLMS_ActRes_OtherReason = 250,
};
UnicodeString GetName_E_DLMS_ActionResult(E_DLMS_ActionResult pValue);
// Takes an Action-Result only. A Data-Access-Result with the same number goes to its own function,
// because the two enums are distinct types.
E_ErrorCode GetErrorCode_E_DLMS_ActionResult(E_DLMS_ActionResult pValue);

// COSEM interface class id.
enum E_COSEM_ICID : int32_t {
    // Zero stands for an object that is not a COSEM class. The standard ids listed here run up to
    // 115, with many gaps.
    C_ICID_NoDLMSClass = 0,
    C_ICID_Data = 1,
    C_ICID_Register = 3,
    C_ICID_Extended = 4,
    C_ICID_Demand = 5,
    C_ICID_RegisterActivation = 6,
    C_ICID_ProfileGeneric = 7,
    C_ICID_Clock = 8,
    C_ICID_ScriptTable = 9,
    C_ICID_Shedule = 10,
    C_ICID_SpecialDaysTable = 11,
    C_ICID_AssociationSN = 12,
    C_ICID_AssociationLN = 15,
    C_ICID_SAP_Assignment = 17,
    C_ICID_ImageTransfer = 18,
    C_ICID_LocalPortSetup = 19,
    C_ICID_ActivityCalendar = 20,
    C_ICID_RegisterMonitor = 21,
    C_ICID_SingleActionShedule = 22,
    C_ICID_IEC_HDLC_Setup = 23,
    C_ICID_IEC_TwistedPairSetup = 24,
    C_ICID_MBUS_SlavePortSetup = 25,
    C_ICID_UtilityTables = 26,
    C_ICID_ModemConfiguration = 27,
    C_ICID_AutoAnswer = 28,
    C_ICID_AutoConnect = 29,
    C_ICID_DataProtection = 30,
    C_ICID_PushSetup = 40,
    C_ICID_TCP_UDP_Setup = 41,
    C_ICID_IPv4_Setup = 42,
    C_ICID_MAC_AddressSetup = 43,
    C_ICID_PPP_Setup = 44,
    C_ICID_GPRS_ModemSetup = 45,
    C_ICID_SMTP_Setup = 46,
    C_ICID_GSMDiagnostic = 47,
    C_ICID_IPv6_Setup = 48,
    C_ICID_S_FSK_PhyMAC_Setup = 50,
    C_ICID_S_FSK_ActiveInitiator = 51,
    C_ICID_S_FSK_MAC_SynchronizationTimeouts = 52,
    C_ICID_S_FSK_MAC_Counters = 53,
    C_ICID_LLC_Setup = 55,
    C_ICID_S_FSK_ReportingSystemList = 56,
    C_ICID_LLC_Type1_Setup = 57,
    C_ICID_LLC_Type2_Setup = 58,
    C_ICID_LLC_Type3_Setup = 59,
    C_ICID_RegisterTable = 61,
    C_ICID_CompactData = 62,
    C_ICID_StatusMapping = 63,
    C_ICID_SecurySetup = 64,
    C_ICID_ParameterMonitor = 65,
    C_ICID_SensorManager = 67,
    C_ICID_Arbitrator = 68,
    C_ICID_DisconnectControl = 70,
    C_ICID_Limiter = 71,
    C_ICID_MBUS_Client = 72,
    C_ICID_WirelessModeQChannel = 73,
    C_ICID_MBUS_MasterPortSetup = 74,
    C_ICID_MBUS_ServerPortSetup = 76,
    C_ICID_MBUS_Diagnostic = 77,
    C_ICID_LLC_SSSC_Setup = 80,
    C_ICID_PRIME_PLC_PhysicalLayerCounters = 81,
    C_ICID_PRIME_PLC_MAC_Setup = 82,
    C_ICID_PRIME_PLC_MAC_FunctionalParameters = 83,
    C_ICID_PRIME_PLC_MAC_Counters = 84,
    C_ICID_PRIME_PLC_NetworkAdministrationData = 85,
    C_ICID_PRIME_PLC_ApplicationIdentification = 86,
    C_ICID_G3_PLC_MAC_LayerCounters = 90,
    C_ICID_G3_PLC_MAC_Setup = 91,
    C_ICID_G3_PLC_loWPAN_AdaptationLayerSetup = 92,
    C_ICID_ZigBee_SAS_Startup = 101,
    C_ICID_ZigBee_SAS_Join = 102,
    C_ICID_ZigBee_SAS_APS_Fragmentation = 103,
    C_ICID_ZigBee_NetworkControl = 104,
    C_ICID_ZigBee_TunnelSetup = 105,
    C_ICID_Account = 111,
    C_ICID_Credit = 112,
    C_ICID_Charge = 113,
    C_ICID_TokenGateway = 115,
    // The marker 1000 sits above every standard id listed, but the ids from 5240 and 8200 up are
    // larger still. A test for the marker must therefore compare for equality and not treat 1000
    // as an upper bound.
    C_ICID_NoSelectOrError = 1000,
    C_ICID_ExtendedGSMSettings = 5240,
    C_ICID_ExtendedGSMDiagnostic = 5241,
    C_ICID_RFSetup = 5242,
    C_ICID_RFDiagnostic = 5243,
    C_ICID_TableManager = 8200,
    C_ICID_AdvProfileFilter = 8201,
};
UnicodeString GetName_E_COSEM_ICID(E_COSEM_ICID pValue);

// COSEM unit code; 0 when not specified.
enum E_COSEM_Unit : int32_t {
    // Zero means no unit. Codes run from 1 to 72, with gaps at 58 to 59 and 68 to 69, and the last
    // four, 252 to 255, sit at the top of a byte.
    C_COSEM_Unit_NoSpecified = 0,
    C_COSEM_Unit_Year = 1,
    C_COSEM_Unit_Month = 2,
    C_COSEM_Unit_Week = 3,
    C_COSEM_Unit_Day = 4,
    C_COSEM_Unit_Hour = 5,
    C_COSEM_Unit_Min = 6,
    C_COSEM_Unit_Second = 7,
    C_COSEM_Unit_Degree = 8,
    C_COSEM_Unit_DegCel = 9,
    C_COSEM_Unit_Currency = 10,
    C_COSEM_Unit_Metre = 11,
    C_COSEM_Unit_MPS = 12,
    C_COSEM_Unit_M3 = 13,
    C_COSEM_Unit_CorM3 = 14,
    C_COSEM_Unit_FluxH = 15,
    C_COSEM_Unit_CorFluxH = 16,
    C_COSEM_Unit_FluxD = 17,
    C_COSEM_Unit_CorFluxD = 18,
    C_COSEM_Unit_Litre = 19,
    C_COSEM_Unit_Kg = 20,
    C_COSEM_Unit_Newton = 21,
    C_COSEM_Unit_NM = 22,
    C_COSEM_Unit_Pascal = 23,
    C_COSEM_Unit_Bar = 24,
    C_COSEM_Unit_Joule = 25,
    C_COSEM_Unit_JPH = 26,
    C_COSEM_Unit_Watt = 27,
    C_COSEM_Unit_VA = 28,
    C_COSEM_Unit_Var = 29,
    C_COSEM_Unit_WattHour = 30,
    C_COSEM_Unit_VAh = 31,
    C_COSEM_Unit_VarHour = 32,
    C_COSEM_Unit_Ampere = 33,
    C_COSEM_Unit_Coulomb = 34,
    C_COSEM_Unit_Voltage = 35,
    C_COSEM_Unit_VoltPerM = 36,
    C_COSEM_Unit_Farad = 37,
    C_COSEM_Unit_Ohm = 38,
    C_COSEM_Unit_OhmMeter = 39,
    C_COSEM_Unit_Weber = 40,
    C_COSEM_Unit_Tesla = 41,
    C_COSEM_Unit_AmperPerM = 42,
    C_COSEM_Unit_Henry = 43,
    C_COSEM_Unit_Hertz = 44,
    C_COSEM_Unit_EMC_RW = 45,
    C_COSEM_Unit_EMC_RB = 46,
    C_COSEM_Unit_EMC_RS = 47,
    C_COSEM_Unit_VsqH = 48,
    C_COSEM_Unit_AsqH = 49,
    C_COSEM_Unit_KgPerS = 50,
    C_COSEM_Unit_Siemens = 51,
    C_COSEM_Unit_Kelvin = 52,
    C_COSEM_Unit_EMC_Ru2h = 53,
    C_COSEM_Unit_EMC_Ri2h = 54,
    C_COSEM_Unit_EMC_V = 55,
    C_COSEM_Unit_Percent = 56,
    C_COSEM_Unit_AmperHour = 57,
    C_COSEM_Unit_EnPerVol = 60,
    C_COSEM_Unit_JoulePerM3 = 61,
    C_COSEM_Unit_MolePercent = 62,
    C_COSEM_Unit_MassDens = 63,
    C_COSEM_Unit_PasSec = 64,
    C_COSEM_Unit_SpecEnergy = 65,
    C_COSEM_Unit_Pressure = 66,
    C_COSEM_Unit_PressureAth = 67,
    C_COSEM_Unit_dBmW = 70,
    C_COSEM_Unit_dBmV = 71,
    C_COSEM_Unit_dB = 72,
    C_COSEM_Unit_Event = 252,
    C_COSEM_Unit_PerByNom = 253,
    C_COSEM_Unit_Other = 254,
    C_COSEM_Unit_Count = 255,
};
UnicodeString GetName_E_COSEM_Unit(E_COSEM_Unit pValue);
// Gives a second rendering of a unit, alongside GetName_E_COSEM_Unit; the RU and EN variants each
// give their own text for the same value.
UnicodeString GetSINameRU_E_COSEM_Unit(E_COSEM_Unit pValue);
UnicodeString GetSINameEN_E_COSEM_Unit(E_COSEM_Unit pValue);

// Kind of meter by phases.
enum E_ElmeterPashes : int32_t {
    C_Elmeter_Unknown = 0,
    C_Elmeter_1Ph = 1,
    C_Elmeter_3Ph = 2,
    C_Elmeter_3Ph_Dir = 3,
    C_Elmeter_3Ph_Trn = 4,
    C_Elmeter_AUSPD = 5,
};
UnicodeString GetName_E_ElmeterPashes(E_ElmeterPashes pValue);
// Maps six kinds onto four results, so some kinds share a result. C_Elmeter_3Ph is 2 as an
// enumerator, yet 2 is not among the results, so a result must not be cast back to this enum.
uint32_t GetNumber_E_ElmeterPashes(E_ElmeterPashes pValue);  // 0, 1, 3 or 13 (data collector)

// Direction and kind of energy.
enum E_EnergyType : int32_t {
    C_EnergyType_Unknown = 0,
    C_EnergyType_AE = 1,
    C_EnergyType_AI = 2,
    C_EnergyType_AIE = 3,
    C_EnergyType_AF = 4,
    C_EnergyType_RP = 5,
    C_EnergyType_RN = 6,
};
// One value has three renderings: a full name here, a short name, and an English abbreviation. The
// caller chooses which function to call.
UnicodeString GetName_E_EnergyType(E_EnergyType pValue);
UnicodeString GetNameShort_E_EnergyType(E_EnergyType pValue);
UnicodeString GetNameEngAbb_E_EnergyType(E_EnergyType pValue);

// Kind of a profile or journal of a data collector.
enum E_ProfileTag : int32_t {
    C_PrfTag_Unknown = 0,
    C_PrfTag_AUSPD_Channels = 1,
    C_PrfTag_AUSPD_FoundMeters = 2,
    C_PrfTag_AUSPD_StatusMeters = 3,
    C_PrfTag_AUSPD_StatusExch = 4,
    C_PrfTag_AUSPD_Events = 5,
    C_PrfTag_AUSPD_ParamEvents = 6,
    // Several tags share a number: 7 is both EventsJournal1 and DailyProfile, 10 is EventsJournal4
    // and MonthProfile, 11 is MeasureMonth and MeterValues, and 12 is PassportData and MeterPush.
    // A switch cannot list both names of a pair as cases, and GetName_E_ProfileTag receives only
    // the number, so it cannot tell which name the caller meant.
    C_PrfTag_AUSPD_EventsJournal1 = 7,
    C_PrfTag_AUSPD_DailyProfile = 7,
    C_PrfTag_AUSPD_EventsJournal2 = 8,
    C_PrfTag_AUSPD_EventsJournal3 = 9,
    C_PrfTag_AUSPD_EventsJournal4 = 10,
    C_PrfTag_AUSPD_MonthProfile = 10,
    C_PrfTag_AUSPD_MeasureMonth = 11,
    C_PrfTag_AUSPD_MeterValues = 11,
    C_PrfTag_AUSPD_PassportData = 12,
    C_PrfTag_AUSPD_MeterPush = 12,
    C_PrfTag_AUSPD_ObjectCorrect = 13,
    C_PrfTag_AUSPD_Protocols = 14,
    C_PrfTag_AUSPD_Reserve1 = 15,
    // Tags fall into three bands: 1 to 15, 101 to 104, and 301 to 310.
    C_PrfTag_AUSPD_HourProfile = 101,
    C_PrfTag_AUSPD_StopFrame = 102,
    C_PrfTag_AUSPD_Profile2 = 103,
    C_PrfTag_AUSPD_Profile3 = 104,
    C_PrfTag_AUSPD_EventsVoltage = 301,
    C_PrfTag_AUSPD_EventsCurrent = 302,
    C_PrfTag_AUSPD_EventsRelay = 303,
    C_PrfTag_AUSPD_EventsProg = 304,
    C_PrfTag_AUSPD_EventsExtInfl = 305,
    C_PrfTag_AUSPD_EventsExchange = 306,
    C_PrfTag_AUSPD_EventsAccess = 307,
    C_PrfTag_AUSPD_EventsSelfDiagn = 308,
    C_PrfTag_AUSPD_EventsReaPower = 309,
    C_PrfTag_AUSPD_EventsPowerQuality = 310,
};
UnicodeString GetName_E_ProfileTag(E_ProfileTag pValue);

// Objects of a communication module.
enum E_MeterObjectID : int32_t {
    C_MeterObject_Unknown = 0,
    // Module objects run without gaps from 1001 to 1015; zero is the unknown object.
    C_MeterObject_CM_Serial = 1001,
    C_MeterObject_CM_Model = 1002,
    C_MeterObject_CM_WareVer = 1003,
    C_MeterObject_CM_Manufacture = 1004,
    C_MeterObject_CM_DateMnf = 1005,
    C_MeterObject_CM_ProtocolVer = 1006,
    C_MeterObject_CM_AutoConnect = 1007,
    C_MeterObject_CM_TCPUDPSetup = 1008,
    C_MeterObject_CM_GPRSSetup = 1009,
    C_MeterObject_CM_ExtGSMSetup = 1010,
    C_MeterObject_CM_GSMDiagnostic = 1011,
    C_MeterObject_CM_ExtGSMDiagnostic = 1012,
    C_MeterObject_CM_IP4Settings = 1013,
    C_MeterObject_CM_HDLCSettings = 1014,
    C_MeterObject_CM_PushSettings = 1015,
};
UnicodeString GetName_E_MeterObjectID(E_MeterObjectID pValue);

// Why a push is sent.
enum E_PushReason : int32_t {
    // Zero disables the push, so a zero-initialised reason means no push.
    C_PushReason_Disable = 0,
    C_PushReason_Emergency = 1,
    C_PushReason_LastBreath = 2,
    C_PushReason_LongDown = 3,
};
UnicodeString GetName_E_PushReason(E_PushReason pValue);

// Restriction of a pushed profile.
enum E_PushRestrictionType : int32_t {
    C_Restriction_None = 0,
    C_Restriction_ByDate = 1,
    C_Restriction_ByEntry = 2,
};
UnicodeString GetName_E_PushRestrictionType(E_PushRestrictionType pValue);

// Transport service of a push destination.
enum E_PushTransportService : int32_t {
    // TCP is 0 and there is no unknown value, so an unset transport reads as TCP.
    C_PushTransport_TCP = 0,
    C_PushTransport_UDP = 1,
    C_PushTransport_FTP = 2,
    C_PushTransport_SMTP = 3,
    C_PushTransport_SMS = 4,
    C_PushTransport_HDLC = 5,
    C_PushTransport_MBUS = 6,
    C_PushTransport_ZigBee = 7,
    C_PushTransport_DLMSGate = 8,
};
UnicodeString GetName_E_PushTransportService(E_PushTransportService pValue);

// Message type of a push destination.
enum E_Push_MessageType : int32_t {
    C_PushMessage_XDR = 0,
    C_PushMessage_XML = 1,
};
UnicodeString GetName_E_Push_MessageType(E_Push_MessageType pValue);

// Operation method of a push.
enum E_PushOperationMethod : int32_t {
    C_PushOperMethod_Unconfirmed = 0,
    C_PushOperMethod_ConfirmedSend = 1,
    C_PushOperMethod_Confirmed = 2,
};
UnicodeString GetName_E_PushOperationMethod(E_PushOperationMethod pValue);

// Protection of a push.
enum E_ProtectionType : int32_t {
    // Zero is authentication alone, so an unset protection reads as authentication rather than as
    // none.
    C_ProtectionType_Auth = 0,
    C_ProtectionType_Encrypt = 1,
    C_ProtectionType_AuthAndEncrypt = 2,
    C_ProtectionType_DigitalSign = 3,
};
UnicodeString GetName_E_ProtectionType(E_ProtectionType pValue);

// Key of a push protection.
enum E_ProtectionKeyType : int32_t {
    C_ProtectionKey_Identified = 0,
    C_ProtectionKey_Wrapped = 1,
    C_ProtectionKey_Agreed = 2,
};
UnicodeString GetName_E_ProtectionKeyType(E_ProtectionKeyType pValue);

// Communication speed of an HDLC setup.
enum E_SerialPortSpeed : int32_t {
    // Values are indexes, not baud rates: C_SerialSpeed_9600 is 5, so a stored 5 means 9600 baud,
    // and a stored 9600 has no enumerator. Each step up doubles the rate, except the step from
    // 38400 to 57600.
    C_SerialSpeed_300 = 0,
    C_SerialSpeed_600 = 1,
    C_SerialSpeed_1200 = 2,
    C_SerialSpeed_2400 = 3,
    C_SerialSpeed_4800 = 4,
    C_SerialSpeed_9600 = 5,
    C_SerialSpeed_19200 = 6,
    C_SerialSpeed_38400 = 7,
    C_SerialSpeed_57600 = 8,
    C_SerialSpeed_115200 = 9,
};
UnicodeString GetName_E_SerialPortSpeed(E_SerialPortSpeed pValue);

// What a long press of the meter button does.
enum E_LCD_ButtonLPActions : int32_t {
    C_BLP_NoAction = 0,
    C_BLP_FirstFrame = 1,
    C_BLP_AutoScroll = 2,
};
UnicodeString GetName_E_LCD_ButtonLPActions(E_LCD_ButtonLPActions pValue);

// Display backlight.
enum E_LCD_LightMode : int32_t {
    C_LCDLight_OFF = 0,
    C_LCDLight_ON = 1,
};
UnicodeString GetName_E_LCD_LightMode(E_LCD_LightMode pValue);

// Auto-connect mode of a communication module.
enum E_AutoConnectMode : int32_t {
    // Modes 0 to 6 and 101 to 104 form two separate bands; nothing is named from 7 to 100.
    C_ACM_NoAutoConnect = 0,
    C_ACM_AnyTime = 1,
    C_ACM_InWindow = 2,
    C_ACM_InWindowAndEmrg = 3,
    C_ACM_SMSviaPublic = 4,
    C_ACM_SMSviaPSTN = 5,
    C_ACM_Email = 6,
    C_ACM_Perm = 101,
    C_ACM_PermWin = 102,
    C_ACM_PermWinEmrg = 103,
    C_ACM_Emrg = 104,
};
UnicodeString GetName_E_AutoConnectMode(E_AutoConnectMode pValue);

// Preferred network of a communication module.
enum E_GSM_NetworkType : int32_t {
    // Zero leaves the network unspecified; the named networks take 1 to 5.
    C_GSMNWT_NotSpecified = 0,
    C_GSMNWT_2G = 1,
    C_GSMNWT_3G = 2,
    C_GSMNWT_4G = 3,
    C_GSMNWT_5G = 4,
    C_GSMNWT_NBIOT = 5,
};
UnicodeString GetName_E_GSM_NetworkType(E_GSM_NetworkType pValue);

// Network registration status.
enum E_GSM_Diagnostic_Status : int32_t {
    // Unknown is 4, placed between RegDenied and RegRoaming, not 0. Zero is the unregistered
    // state, so a zero-initialised status reads as unregistered.
    C_GSMDS_UnRegistered = 0,
    C_GSMDS_RegisteredHome = 1,
    C_GSMDS_SearchOperator = 2,
    C_GSMDS_RegDenied = 3,
    C_GSMDS_Unknown = 4,
    C_GSMDS_RegRoaming = 5,
};
UnicodeString GetName_E_GSM_Diagnostic_Status(E_GSM_Diagnostic_Status pValue);

// Circuit-switched data status.
enum E_GSM_Diagnostic_CSD_Status : int32_t {
    C_GSMDS_CSD_NoAct = 0,
    C_GSMDS_CSD_Incoming = 1,
    C_GSMDS_CSD_Active = 2,
};
UnicodeString GetName_E_GSM_Diagnostic_CSD_Status(E_GSM_Diagnostic_CSD_Status pValue);

// Packet data status.
enum E_GSM_Diagnostic_PDT_Status : int32_t {
    // Zero means no packet-data session is active; 1 to 6 name the kind of packet data.
    C_GSMDS_PDT_NoActive = 0,
    C_GSMDS_PDT_GPRS = 1,
    C_GSMDS_PDT_EDGE = 2,
    C_GSMDS_PDT_UMTS = 3,
    C_GSMDS_PDT_HSDPA = 4,
    C_GSMDS_PDT_LTE = 5,
    C_GSMDS_PDT_CDMA = 6,
};
UnicodeString GetName_E_GSM_Diagnostic_PDT_Status(E_GSM_Diagnostic_PDT_Status pValue);

// Kind of a power-quality threshold object.
enum E_ThresoldObjectType : int32_t {
    // Zero is unknown, the specific kinds run from 1 to 10, and 100 is a catch-all beyond them.
    C_Type_Unknown = 0,
    C_Type_Voltage = 1,
    C_Type_Freq1 = 2,
    C_Type_Freq2 = 3,
    C_Type_PAMAX = 4,
    C_Type_PAMAX_P = 5,
    C_Type_DiffCur = 6,
    C_Type_Temp = 7,
    C_Type_TanPhi = 8,
    C_Type_PwrFact = 9,
    C_Type_FreqDev = 10,
    C_Type_Other = 100,
};
UnicodeString GetName_E_ThresoldObjectType(E_ThresoldObjectType pValue);

// Reasons of the engine call-back.
enum E_BackFunReason : int32_t {
    // Reasons start at 1 and none is 0, so a zero-initialised E_BackFunReason holds no named
    // reason. This enum and the language codes below are the only ones here without a name
    // function.
    C_BFReason_StartScript = 1,
    C_BFReason_OpenConnect = 2,
    C_BFReason_ProgressScript = 3,
    C_BFReason_ProgressTransport = 4,
    C_BFReason_Finishing = 5,
    C_BFReason_CheckCancel = 6,
    C_BFReason_EndScript = 7,
};

// Language of the names in the OBIS reference.
enum E_InternationalLanguageCode : int32_t {
    // Zero means no language. The three named languages use the sparse codes 45, 315 and 570, so
    // these values are not indexes.
    C_LangCode_None = 0,
    C_LangCode_English = 45,
    C_LangCode_Chinese = 315,
    C_LangCode_Russian = 570,
};

} // namespace Korvel::Elmeter

#pragma once

// The DLMS/COSEM client of the system (logical-name referencing, SPODES profile). One class in several
// sources, one per family of members:
//   zr_metpr_spodes.cpp            construction, client-type guards, the command dispatcher;
//   zr_metpr_spodes_assoc.cpp      association open (none, LLS, HLS AES-128 and GMAC) and release;
//   zr_metpr_spodes_services.cpp   one APDU exchange, Get, Set and Action with block transfer;
//   zr_metpr_spodes_startinfo.cpp  the start information read right after the open;
//   zr_metpr_spodes_values.cpp     the value services every handler reads and writes through;
//   zr_metpr_spodes_clock.cpp      the clock read and write;
//   zr_metpr_spodes_status.cpp     the status word with the phase sequence;
//   zr_metpr_spodes_relay.cpp      the load relay read, write and switch;
//   zr_metpr_spodes_passport.cpp   the passport profile spread over the nameplate fields;
//   zr_metpr_spodes_profile.cpp    profiles and journals: header, capture list, buffer by range;
//   zr_metpr_spodes_curreading.cpp the current readings in six groups;
//   zr_metpr_spodes_profilecfg.cpp profile configuration (clear, capture list, period) and display lists;
//   zr_metpr_spodes_calendar.cpp   the tariff calendar and special days read and write;
//   zr_metpr_spodes_push.cpp       the push setups with their flag sets read and write;
//   zr_metpr_spodes_interfaces.cpp the HDLC ports, port profiles, radio power and master mode;
//   zr_metpr_spodes_limiters.cpp   the limiters and the power-quality threshold sets;
//   zr_metpr_spodes_cm.cpp         a communication module's settings read and written through the meter;
//   zr_metpr_spodes_security.cpp   the security objects read, the reader's and configurator's passwords set;
//   zr_metpr_spodes_ethernet.cpp   the Ethernet adapter's settings and servers read and written;
//   zr_metpr_spodes_collector.cpp  the data collector's list of meters;
//   zr_metpr_spodes_fwupgrade.cpp  the firmware upgrade through the image transfer object.
//
// ---- How to add a command handler ----
// 1. Declare `bool ExecCMD_<Name>(Korvel::System::TError& pErr, T_ScriptCmd_<Class>* pCmd);` in the
//    private part below and define it in a source of its family (zr_metpr_spodes_<family>.cpp).
// 2. Add one row `{C_SCTag_<Tag>, &Route<T_ScriptCmd_<Class>, &T_MetPr_Spodes::ExecCMD_<Name>>}` to the
//    table in T_MetPr_Spodes::FindRoute (zr_metpr_spodes.cpp). The dispatcher checks the command's class,
//    and settles Result, ResultError and ResultSummary after the handler unless the handler set a summary.
// A handler checks the client type first (Check_CfgOrReader ...), reads and writes its typed values through
// the value services (LoadMeterValue, LoadMeterValueScaled, WriteMeterValue, LoadProfileColumns ...) or, for
// what they do not cover, through the request services, stores what it read in the command's value fields,
// and after a failed object calls ClearErrIfPossible to decide whether the next object may still be tried.
// A write step records its outcome in its own T_ScriptCmdResult (SetRequest with a result) or TError field.

#include <cstdint>
#include <functional>
#include <vector>

#include "dlms/zr_dlms_pduvariant.h"
#include "zr_elmeter_limits.h"
#include "values/zr_meterstructs.h"
#include "protocol/zr_metpr_base.h"
#include "values/zr_metervalue_net.h"
#include "values/zr_metervalue_profile.h"
#include "values/zr_metervalue_push.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_metervalue_variant.h"
#include "values/zr_scmd_result.h"
#include "zr_smartbuffer.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

struct S_AssocSecrets;
class T_ScriptCmd_GetClock;
class T_ScriptCmd_GetRelay;
class T_ScriptCmd_GetStatus;
class T_ScriptCmd_SetClock;
class T_ScriptCmd_SetRelay;
class T_ScriptCmd_Test;
class T_ScriptCmd_GetCurReading;
class T_ScriptCmd_GetPassport;
class T_ScriptCmd_GetProfile;
class T_ScriptCmd_SetProfile;
class T_ScriptCmd_GetCalendar;
class T_ScriptCmd_SetCalendar;
class T_ScriptCmd_GetPushSettings;
class T_ScriptCmd_SetPushSettings;
class T_ScriptCmd_GetInterfaces;
class T_ScriptCmd_SetInterfaces;
class T_ScriptCmd_GetLimiters;
class T_ScriptCmd_SetLimiters;
class T_MeterValue_QualitySet;
class TSPS_PushSettingsReference;
class T_ScriptCmd_AUSPD_GetMeters;
class T_ScriptCmd_CM_GetSettings;
class T_ScriptCmd_CM_SetSettings;
class T_ScriptCmd_Ethernet_Get;
class T_ScriptCmd_Ethernet_Set;
class T_ScriptCmd_GetFWUpgrade;
class T_ScriptCmd_GetSecurity;
class T_ScriptCmd_SetFWUpgrade;
class T_ScriptCmd_SetSecurity;

// Raw data of an answer in blocks: each block must carry the next number, and the total is capped.
class T_DLMS_BlockCollector {
public:
    explicit T_DLMS_BlockCollector(uint32_t pMaxSize = C_DLMS_MaxCollectedBlocksSize) : pvMaxSize(pMaxSize) {}

    // Appends block pNumber; the first block must be 1, each later one the number after the last. A run of
    // more than C_DLMS_MaxEmptyBlocksInRow empty blocks is refused.
    // pWhat names the answer in the errors ("GetResponseWithDataBlock").
    bool Append(Korvel::System::TError& pErr, uint32_t pNumber, const Korvel::System::TByteVector& pRaw,
                const wchar_t* pWhat);
    uint32_t GetLastNumber() const { return pvLast; }

    Korvel::System::TSmartBuffer Data;

private:
    uint32_t pvMaxSize;
    uint32_t pvLast = 0;
    // Empty blocks in a row: a meter that sends only those would be polled until the user cancels.
    unsigned pvEmptyRun = 0;
};

class T_MetPr_Spodes : public T_MetPr_Base {
public:
    // The server's max receive PDU size from the AARE: Set requests longer than this go in blocks. 0 until an
    // association was accepted.
    uint32_t DLMS_MaxPDUSize = 0;
    // The client's own max receive PDU size as proposed in the AARQ; 0 until an association was accepted.
    uint32_t MaxPDUSize_Client = 0;

    T_MetPr_Spodes();
    ~T_MetPr_Spodes() override;

    // ---- request services (zr_metpr_spodes_services.cpp) ----
    // Errors of the transports (time-out, cancel ...) pass through unchanged. A Get that reaches the meter
    // and receives a data-access result succeeds: pResult carries it (IsData() false). Set and Action fail
    // on a refusal with C_ERC_ExtDevice, the mapped code as sub code and the meter's result as context.

    // One APDU out (behind the LLC header when pSendLLC) and its answer parsed into pRcvPDU. The secrets of
    // the APDU are masked in the wire log.
    bool SendReceivePDU(Korvel::System::TError& pErr, T_DLMS_PDUBase& pSndPDU, bool pSendLLC,
                        T_DLMS_PDUVariant& pRcvPDU);
    // pSelectorRaw: the selector byte and its A-XDR parameters; empty for none.
    bool GetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TSmartBuffer& pSelectorRaw, T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject,
                    T_DLMS_DataResult& pResult);
    bool GetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, T_DLMS_DataResult& pResult);
    // The blocks after pFirstResponse, appended to pResultData.
    bool ReceiveGetResponseBlocks(Korvel::System::TError& pErr, T_DLMS_GetResponse& pFirstResponse,
                                  Korvel::System::TSmartBuffer& pResultData);
    // One result per descriptor, in order; the caller compares the counts (SetError_ParseWithListQnt).
    bool GetRequestWithList(Korvel::System::TError& pErr, const std::vector<T_DLMS_AttrMetDescriptorWS>& pObjects,
                            std::vector<T_DLMS_DataResult>& pResults);
    // The results of a with-list answer collected from blocks: an A-XDR count, then that many results.
    static bool GetWithList_ParseResponses(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pData,
                                           std::vector<T_DLMS_DataResult>& pResults);
    static bool SetError_ParseWithListQnt(Korvel::System::TError& pErr);
    // pSecret: the value is a password, key or PIN that the descriptor alone does not reveal; it is masked in
    // the wire log and shown as "***".
    bool SetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TXDR_Base& pValue, bool pSecret = false);
    bool SetRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pAttribute,
                    const Korvel::System::TXDR_Variant& pValue, bool pSecret = false);
    // Also records the outcome in pResult when one is given.
    bool SetRequest(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptorWS& pObject,
                    const Korvel::System::TXDR_Base& pValue, T_ScriptCmdResult* pResult, bool pSecret = false);
    // pParams empty: no parameters. pResult: the data the meter returned (empty when none); an answer in
    // blocks is collected and read as the A-XDR data a one-PDU answer would carry.
    bool ActionRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod,
                       const Korvel::System::TXDR_Variant& pParams, Korvel::System::TXDR_Variant& pResult);
    bool ActionRequest(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, unsigned pMethod);

    // ---- client-type guards (zr_metpr_spodes.cpp) ----
    bool Check_CfgOrReader(Korvel::System::TError& pErr, bool pNeededCfg) const;
    bool Check_SPODUS(Korvel::System::TError& pErr) const;
    bool Check_CM(Korvel::System::TError& pErr) const;
    // After a failed object: true (the whole stack cleared) when the next object may be tried; false, the
    // error kept, after a time-out, a cancel, a refused open or a failed link or line.
    static bool ClearErrIfPossible(Korvel::System::TError& pErr);
    // The error is a time-out, a cancel, a refused open, or a failed link or line.
    static bool IsLinkFailure(const Korvel::System::TError& pErr);

    // ---- start information (zr_metpr_spodes_startinfo.cpp) ----
    // The meter clock (0.0.1.0.0.255, class 8, attribute 2): good, or bad with the meter's refusal or
    // C_ERC_Parse; fails only when the Get fails.
    bool Load_DateTime(Korvel::System::TError& pErr, T_MeterValue_DateTime& pValue);
    // The decoding of two identification objects from the Get result (data or refusal), apart from the
    // exchange. The logical device name first resets both name flags and ManufactureSign, so nothing of a
    // previous meter survives a refused, short or non-text name.
    static void DecodeSpodesVersion(const T_DLMS_DataResult& pResult, T_MeterStartInfo& pInfo);
    static void DecodeLDN(const T_DLMS_DataResult& pResult, T_MeterStartInfo& pInfo);

    // ---- value services (zr_metpr_spodes_values.cpp) ----
    // What handlers read and write through instead of building requests: a typed value whose
    // SourceCosemObject (class, logical name, attribute, selector) is filled. The rule of them all: the call
    // fails (false, an item in pErr) only when a request fails or a rule below says so; a meter that refuses
    // one object leaves that in the value's status (bad with the mapped code, not supported, ...), so a
    // handler goes on with its next object. After a false answer, ClearErrIfPossible tells whether it may.

    // A value whose IsReadNeeded() is false is not read (true). A scaled value goes to
    // LoadMeterValueScaled; any other is read with its selector and parsed by its own class. With
    // pSetObisNames the full and short names come from the OBIS reference whatever the outcome.
    bool LoadMeterValue(Korvel::System::TError& pErr, T_MeterValueBase& pValue, bool pSetObisNames);
    // The same after storing the object into the value's SourceCosemObject (when the value needs reading).
    bool LoadMeterValue(Korvel::System::TError& pErr, TObis pObis, uint16_t pClassID, uint8_t pAttribute,
                        T_MeterValueBase& pValue, bool pSetObisNames);
    // A number with its scaler: registers (class 3, 4, 5) take pScaler when given, else LoadScaler; other
    // classes are read unscaled. A scaler that cannot be had fails the call and leaves the value bad with its error.
    bool LoadMeterValueScaled(Korvel::System::TError& pErr, T_MeterValue_Scaled& pValue,
                              const T_DLMS_Scaler* pScaler = nullptr);
    // A value of the kind the meter's answer decides (pValue.Object names the attribute): a register as a
    // scaled value, anything else by its A-XDR type. An unknown object is not supported, another refusal
    // bad. A scaler failure that is not the meter's refusal (a time-out ...) also goes to pErr and fails.
    bool LoadMeterValueVariant(Korvel::System::TError& pErr, T_MeterValue_Variant& pValue);
    // The scaler and unit of a register (class 3, 4: attribute 3) or a demand register (class 5: attribute 4),
    // from the model's cache, else read from the meter; only a scaler read and parsed well is cached.
    bool LoadScaler(Korvel::System::TError& pErr, TObis pObis, E_COSEM_ICID pClassID, T_DLMS_Scaler& pScaler);
    // A register value (class 3 attribute 2 only) as its raw integer in the A-XDR type of XDRTag
    // (double-long when none; unsigned, long-unsigned, double-long-unsigned, float32). A raw number that the
    // type cannot hold is refused, never cut.
    bool WriteMeterValue(Korvel::System::TError& pErr, const T_MeterValue_Scaled& pValue);
    // A bit string, or its bits as the integer type of XDRTag, to its source object.
    bool WriteMeterValue(Korvel::System::TError& pErr, const T_MeterValue_BitString& pValue);
    // The capture objects of a profile (class 7, attribute 3) with the names of the columns, the scalers of
    // the scaled ones (unless ReadMode is 2, the capture list only; a column the meter refuses its scaler
    // gets the exponent 0 and says so in its Error) and the event-code marks.
    bool LoadProfileColumns(Korvel::System::TError& pErr, TObis pObis, T_MeterValue_ProfileColumns& pColumns);
    // The buffer (attribute 2) by pRows.Selector, appended to the rows, with the event names of the first
    // event-code column (a code the reference does not name shows as its number); the columns must have
    // been read into pRows.ProfileColumns, and every row then has one cell per column.
    bool LoadProfileBuffer(Korvel::System::TError& pErr, TObis pObis, T_MeterValue_ProfileRows& pRows);
    // The data collector's profile through its filter object (class 8201, 0.0.94.7.201.255, method 2): the
    // columns become the filter's selected ones, in its order. pObis is not used: the filter names the profile.
    bool LoadProfileBuffer_8201(Korvel::System::TError& pErr, TObis pObis, const T_AUSPD_ProfileFilter& pFilter,
                                T_MeterValue_ProfileRows& pRows);

    // A pause of the worker between exchanges that a cancel cuts short (false with C_ERC_UserCancel).
    bool Pause(Korvel::System::TError& pErr, unsigned pMilliseconds);

protected:
    explicit T_MetPr_Spodes(E_MeterProtocolIdent pIdent);

    bool VM_Init(Korvel::System::TError& pErr, S_InitParams& pParams) override;
    bool VM_SetConnectParams(Korvel::System::TError& pErr, T_ConnectParams* pParams) override;
    bool VM_OpenConnect(Korvel::System::TError& pErr) override;
    bool VM_LoadStartInfo(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo) override;
    bool VM_LoadStartInfo_CM(Korvel::System::TError& pErr, T_CMStartInfo& pInfo) override;
    bool VM_CloseConnect(Korvel::System::TError& pErr, bool pClosePhisical) override;
    bool VM_ExecScriptCmd(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd) override;

private:
    // A request failed on the link or the line (time-out, link failure, lost line, cancel): the release
    // would go under stale sequence numbers, so the close leaves it out, and every later request on the
    // connection fails at once with the link's error (pvLinkError) until the connection is opened again.
    bool pvLinkFailed = false;
    Korvel::System::TError::Item pvLinkError;
    // The answer to the requests now going out holds a secret: the wire logs, the PDU text and the dumps
    // of its data mask it.
    bool pvAnswerSecret = false;

    // Marks the answers of the requests in its scope as secret when pSecret says so.
    class T_SecretAnswerScope {
    public:
        T_SecretAnswerScope(T_MetPr_Spodes& pOwner, bool pSecret)
            : pvOwner(pOwner), pvSaved(pOwner.pvAnswerSecret)
        {
            pOwner.pvAnswerSecret = pvSaved || pSecret;
        }
        ~T_SecretAnswerScope() { pvOwner.pvAnswerSecret = pvSaved; }
        T_SecretAnswerScope(const T_SecretAnswerScope&) = delete;
        T_SecretAnswerScope& operator=(const T_SecretAnswerScope&) = delete;

    private:
        T_MetPr_Spodes& pvOwner;
        const bool pvSaved;
    };
    // The hexadecimal dump of collected answer data, or a mask when the answer is secret.
    Korvel::System::UnicodeString DataDump(const Korvel::System::TSmartBuffer& pData, unsigned pMaxBytes) const;

    struct S_Route {
        E_ScriptCmdTag Tag;
        bool (*Run)(T_MetPr_Spodes& pSelf, Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    };

    // ---- the dispatcher (zr_metpr_spodes.cpp) ----
    static const S_Route* FindRoute(E_ScriptCmdTag pTag);
    template <class TCmd, bool (T_MetPr_Spodes::*Handler)(Korvel::System::TError&, TCmd*)>
    static bool Route(T_MetPr_Spodes& pSelf, Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    bool RunCommand(Korvel::System::TError& pErr, T_ScriptCmdBase* pCmd);
    static void RefuseCommand(T_ScriptCmdBase& pCmd, const wchar_t* pText);
    void SettleSummary(Korvel::System::TError& pErr, T_ScriptCmdBase& pCmd, bool pResult) const;

    // ---- command handlers, one per script command ----
    bool ExecCMD_Test(Korvel::System::TError& pErr, T_ScriptCmd_Test* pCmd);
    // zr_metpr_spodes_clock.cpp
    bool ExecCMD_GetClock(Korvel::System::TError& pErr, T_ScriptCmd_GetClock* pCmd);
    bool ExecCMD_SetClock(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    bool ECMD_SetClock_Clock(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    bool ECMD_SetClock_TimeZone(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    bool ECMD_SetClock_DST_BeginEnd(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd, unsigned pAttribute,
                                    const T_MeterValue_DateTime& pValue);
    bool ECMD_SetClock_DST_Deviation(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    bool ECMD_SetClock_DST_Enabled(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    bool ECMD_SetClock_CorrTime(Korvel::System::TError& pErr, T_ScriptCmd_SetClock* pCmd);
    // zr_metpr_spodes_status.cpp
    bool ExecCMD_GetStatus(Korvel::System::TError& pErr, T_ScriptCmd_GetStatus* pCmd);
    // zr_metpr_spodes_relay.cpp
    bool ExecCMD_GetRelay(Korvel::System::TError& pErr, T_ScriptCmd_GetRelay* pCmd);
    bool ExecCMD_SetRelay(Korvel::System::TError& pErr, T_ScriptCmd_SetRelay* pCmd);
    // Output state, control state and control mode, each while the one before was read.
    bool ReadRelay(Korvel::System::TError& pErr, T_MeterValue_Relay& pRelay);
    // zr_metpr_spodes_passport.cpp
    bool ExecCMD_GetPassport(Korvel::System::TError& pErr, T_ScriptCmd_GetPassport* pCmd);
    // The passport row's cells into the fields bound to their columns' logical names.
    void ECMD_GetPassport_Distribute(T_ScriptCmd_GetPassport* pCmd, const T_MeterValue_ProfileRows& pRows);
    // zr_metpr_spodes_profile.cpp
    bool ExecCMD_GetProfile(Korvel::System::TError& pErr, T_ScriptCmd_GetProfile* pCmd);
    // Attributes 5 to 8 of the profile: each asked one is read and must parse.
    bool ECMD_GetProfile_Header(Korvel::System::TError& pErr, T_ScriptCmd_GetProfile* pCmd);
    bool ECMD_GetProfile_Buffer(Korvel::System::TError& pErr, T_ScriptCmd_GetProfile* pCmd);
    // zr_metpr_spodes_curreading.cpp
    bool ExecCMD_GetCurReadings(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_ByTarif(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_ByPhases(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_ElNet(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_Other(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_OtherData(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    bool ECMD_GetCurReadings_Counters(Korvel::System::TError& pErr, T_ScriptCmd_GetCurReading* pCmd);
    // zr_metpr_spodes_profilecfg.cpp
    bool ExecCMD_SetProfile(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_Clear(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_CaptureList(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_CapturePeriod(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_LCD_FS(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_LCD_Config(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    bool ECMD_SetProfile_LCD_ButtonDelay(Korvel::System::TError& pErr, T_ScriptCmd_SetProfile* pCmd);
    // The display-list part of the profile read: frozen symbols, backlight and button settings.
    bool ECMD_GetProfile_LCD(Korvel::System::TError& pErr, T_ScriptCmd_GetProfile* pCmd);
    // zr_metpr_spodes_calendar.cpp
    bool ExecCMD_GetCalendar(Korvel::System::TError& pErr, T_ScriptCmd_GetCalendar* pCmd);
    bool ExecCMD_SetCalendar(Korvel::System::TError& pErr, T_ScriptCmd_SetCalendar* pCmd);
    bool ECMD_SetCalendar_Passive(Korvel::System::TError& pErr, T_ScriptCmd_SetCalendar* pCmd);
    bool ECMD_SetCalendar_ActTime(Korvel::System::TError& pErr, T_ScriptCmd_SetCalendar* pCmd);
    bool ECMD_SetCalendar_SpecDays(Korvel::System::TError& pErr, T_ScriptCmd_SetCalendar* pCmd);
    bool ECMD_SetCalendar_Activate(Korvel::System::TError& pErr, T_ScriptCmd_SetCalendar* pCmd);
    // One attribute of the passive calendar, its failure naming which part was refused.
    bool SetPassiveCalendarPart(Korvel::System::TError& pErr, unsigned pAttribute,
                                const Korvel::System::TXDR_Base& pValue, const wchar_t* pWhat);
    // zr_metpr_spodes_push.cpp
    bool ExecCMD_GetPushSettings(Korvel::System::TError& pErr, T_ScriptCmd_GetPushSettings* pCmd);
    bool ExecCMD_SetPushSettings(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd);
    // A fresh push reference of the model (the reference appends to what it is given).
    bool LoadPushReference(Korvel::System::TError& pErr, TSPS_PushSettingsReference& pResult);
    bool ReadPushReasons(Korvel::System::TError& pErr, T_ScriptCmd_GetPushSettings& pCmd);
    bool ReadPushSetups(Korvel::System::TError& pErr, T_ScriptCmd_GetPushSettings& pCmd);
    bool ReadPushFlags(Korvel::System::TError& pErr, T_ScriptCmd_GetPushSettings& pCmd);
    bool ECMD_SetPush_Reason(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Objects(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Dest(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_CommWin(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_RandStart(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_NumRet(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_RepDel(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Port(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Reset(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Go(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd, int pPushIdx);
    bool ECMD_SetPush_Flags(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings* pCmd,
                            T_MeterValue_PushFlags& pValue, T_ScriptCmdResult* pResult);
    // One attribute of the channel's push setup object, with its result line.
    bool SetPushSetupAttribute(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings& pCmd, int pPushIdx,
                               unsigned pAttribute, const Korvel::System::TXDR_Base& pValue, const wchar_t* pText);
    bool CallPushSetupMethod(Korvel::System::TError& pErr, T_ScriptCmd_SetPushSettings& pCmd, int pPushIdx,
                             unsigned pMethod, const wchar_t* pText);
    // zr_metpr_spodes_interfaces.cpp
    bool ExecCMD_GetInterfaces(Korvel::System::TError& pErr, T_ScriptCmd_GetInterfaces* pCmd);
    bool ECMD_GetInterfaces_HDLC(Korvel::System::TError& pErr, T_ScriptCmd_GetInterfaces* pCmd,
                                 T_MeterValue_HDLCSetup& pPort);
    bool ExecCMD_SetInterfaces(Korvel::System::TError& pErr, T_ScriptCmd_SetInterfaces* pCmd);
    bool ECMD_SetInterfaces_HDLC(Korvel::System::TError& pErr, T_ScriptCmd_SetInterfaces* pCmd,
                                 T_MeterValue_HDLCSetup& pPort);
    // An unsigned number of a Data object (signed ones too when pSigned): good in pTarget, or the meter's
    // refusal in its status. False, pTarget bad, when the read failed or another type came.
    bool ReadUIntObject(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, bool pSigned,
                        const wchar_t* pTypeError, T_MeterValue_UInt& pTarget);
    // The master-mode bit string as the meter holds it, or its refusal in the status of pBits. False when the
    // read failed or another type came.
    bool ReadMasterModeBits(Korvel::System::TError& pErr, const T_DLMS_AttrMetDescriptor& pObject,
                            T_MeterValue_BitString& pBits);
    bool WritePortProfiles(Korvel::System::TError& pErr, T_ScriptCmd_SetInterfaces& pCmd);
    bool WriteRFPower(Korvel::System::TError& pErr, T_ScriptCmd_SetInterfaces& pCmd);
    bool WriteMasterMode(Korvel::System::TError& pErr, T_ScriptCmd_SetInterfaces& pCmd);
    // zr_metpr_spodes_limiters.cpp
    bool ExecCMD_GetLimiters(Korvel::System::TError& pErr, T_ScriptCmd_GetLimiters* pCmd);
    bool ECMD_Limiters_FillQualitySet(Korvel::System::TError& pErr, T_ScriptCmd_GetLimiters* pCmd);
    bool ECMD_LimiterRead(Korvel::System::TError& pErr, T_ScriptCmd_GetLimiters* pCmd, T_MeterValue_Limiter& pLimiter);
    bool ExecCMD_SetLimiters(Korvel::System::TError& pErr, T_ScriptCmd_SetLimiters* pCmd);
    bool ECMD_LimiterWrite(Korvel::System::TError& pErr, T_ScriptCmd_GetLimiters* pCmd, T_MeterValue_Limiter& pLimiter);
    bool ECMD_QualitySetWrite(Korvel::System::TError& pErr, T_ScriptCmd_SetLimiters* pCmd,
                              T_MeterValue_QualitySet& pSet);
    // The parts of one limiter read after its monitored value.
    bool ReadLimiterThreshold(Korvel::System::TError& pErr, T_MeterValue_Limiter& pLimiter);
    bool ReadLimiterDuration(Korvel::System::TError& pErr, T_MeterValue_Limiter& pLimiter);
    bool WriteLimiterThreshold(Korvel::System::TError& pErr, T_MeterValue_Limiter& pLimiter);
    bool WriteLimiterDuration(Korvel::System::TError& pErr, T_MeterValue_Limiter& pLimiter);
    bool WriteLimiterActions(Korvel::System::TError& pErr, T_MeterValue_Limiter& pLimiter);

    // ---- association (zr_metpr_spodes_assoc.cpp) ----
    bool OpenAssociation(Korvel::System::TError& pErr);
    bool BuildAARQ(Korvel::System::TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const;
    bool BuildAARQ_HLS(Korvel::System::TError& pErr, T_DLMS_AARQ& pAARQ, S_AssocSecrets& pSecrets) const;
    bool CheckAARE(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE) const;
    bool RunHLS(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                const S_AssocSecrets& pSecrets);
    // Fails with "the device did not prove itself", the reason in the details and the log.
    bool RefuseServer(Korvel::System::TError& pErr, const wchar_t* pReason);
    // The meter's answer to the client challenge, checked against what the shared secret gives; no answer
    // at all is a refused password.
    bool VerifyServerProof(Korvel::System::TError& pErr, const T_DLMS_AARQ& pAARQ, const T_DLMS_AARE& pAARE,
                           const S_AssocSecrets& pSecrets, const Korvel::System::TXDR_Variant& pProof) const;

    // ---- request services: their steps (zr_metpr_spodes_services.cpp) ----
    bool ReceivePDU(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pAnswer, T_DLMS_PDUVariant& pRcvPDU);
    // Marks the link failed when pErr is a failure of the link or the line, keeping its error.
    void NoteLinkFailure(const Korvel::System::TError& pErr);
    bool CollectGetBlocks(Korvel::System::TError& pErr, T_DLMS_GetResponse& pFirstResponse,
                          T_DLMS_DataResult& pResult);
    bool SetRequestInBlocks(Korvel::System::TError& pErr, T_DLMS_SetRequest& pRequest, T_DLMS_PDUVariant& pAnswer);
    bool CollectActionBlocks(Korvel::System::TError& pErr, T_DLMS_ActionResponse& pFirstResponse,
                             Korvel::System::TXDR_Variant& pResult);

    // ---- start information (zr_metpr_spodes_startinfo.cpp) ----
    // Attribute 2 of a Data object; false only when the Get fails.
    bool LSI_Read(Korvel::System::TError& pErr, const wchar_t* pObis, T_DLMS_DataResult& pResult);
    bool LSI_Serial(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_TypeMeter(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_FirmVareVersion(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_SpodesVer(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_LDN(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_LocalDateTime(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);
    bool LSI_ManufactureName(Korvel::System::TError& pErr, T_MeterStartInfo& pInfo);

    // ---- value services: their steps (zr_metpr_spodes_values.cpp) ----
    // The event name of every row from the first event-code column.
    void FillEventNames(T_MeterValue_ProfileRows& pRows);

    // ---- communication module, security, Ethernet, data collector, firmware upgrade ----
public:
    // The pauses of the firmware upgrade's waits, in milliseconds; how long each wait may last is the
    // command's own (TimeWaitMS_Verify, TimeWaitMS_Activate).
    struct S_FWUpgradePauses {
        // Between two looks at a running verification, and after a re-open that failed.
        unsigned VerifyPollMs = C_FWUpgrade_VerifyPollMs;
        // Before each look at a running activation: the meter restarts meanwhile.
        unsigned ActivatePollMs = C_FWUpgrade_ActivatePollMs;
        // A meter still "not initiated" this long after the verification was asked has not started it.
        unsigned VerifyStartMs = C_FWUpgrade_VerifyStartMs;
    };
    S_FWUpgradePauses FWUpgradePauses;

    // Builds the A-XDR value of one write step; false (with the reason) when the value cannot be sent.
    using T_MakeXDR = std::function<bool(Korvel::System::TError&, Korvel::System::TXDR_Variant&)>;

private:

    // zr_metpr_spodes_cm.cpp
    bool ExecCMD_CM_Get(Korvel::System::TError& pErr, T_ScriptCmd_CM_GetSettings* pCmd);
    bool ExecCMD_CM_Set(Korvel::System::TError& pErr, T_ScriptCmd_CM_SetSettings* pCmd);
    // One write step of the module: logged whether or not it is sent; sent while pRunning when the value needs
    // writing, its outcome in pResult; pRunning then says whether the next step may still run.
    void CM_WriteStep(Korvel::System::TError& pErr, bool& pRunning, const Korvel::System::UnicodeString& pCaption,
                      const T_MeterValueBase& pValue, const T_DLMS_AttrMetDescriptorWS& pObject, uint8_t pAttribute,
                      const T_MakeXDR& pMake, T_ScriptCmdResult& pResult);
    bool CM_WritePush(Korvel::System::TError& pErr, T_ScriptCmd_CM_SetSettings& pCmd, unsigned pChannel);
    // zr_metpr_spodes_security.cpp
    bool ExecCMD_GetSecurity(Korvel::System::TError& pErr, T_ScriptCmd_GetSecurity* pCmd);
    bool ExecCMD_SetSecurity(Korvel::System::TError& pErr, T_ScriptCmd_SetSecurity* pCmd);
    // The new secret of one association by a Set of its attribute 7 or its method 2; the outcome in pResult.
    bool SetAssociationSecret(Korvel::System::TError& pErr, const T_MeterValue_String& pPassword,
                              const wchar_t* pAssociation, bool pByMethod, T_ScriptCmdResult& pResult);
    // zr_metpr_spodes_ethernet.cpp
    bool ExecCMD_Ethernet_Get(Korvel::System::TError& pErr, T_ScriptCmd_Ethernet_Get* pCmd);
    bool ExecCMD_Ethernet_Set(Korvel::System::TError& pErr, T_ScriptCmd_Ethernet_Set* pCmd);
    // The model's Ethernet objects into the command: descriptors, names, limits, access modes.
    bool ECMD_Ethernet_SetInfo(Korvel::System::TError& pErr, T_ScriptCmd_Ethernet_Get* pCmd);
    // One server description, both channels, by one Set of its attribute 2.
    bool ECMD_EthernetSet_Server(Korvel::System::TError& pErr, T_MeterValue_EthernetServer& pServer);
    // The eight elements of one channel appended to pTarget.
    static bool ECMD_EthernetSet_Server(Korvel::System::TError& pErr, T_MeterValue_EthernetServer::S_Info& pInfo,
                                        Korvel::System::TXDR_Structure* pTarget);
    // zr_metpr_spodes_collector.cpp
    bool ExecCMD_AUSPD_GetMeters(Korvel::System::TError& pErr, T_ScriptCmd_AUSPD_GetMeters* pCmd);
    // zr_metpr_spodes_fwupgrade.cpp
    bool ExecCMD_GetFWUpgrade(Korvel::System::TError& pErr, T_ScriptCmd_GetFWUpgrade* pCmd);
    bool ExecCMD_SetFWUpgrade(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd);
    bool ECMD_SetFWUp_Upload(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd);
    bool ECMD_SetFWUp_ExecActions(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade* pCmd);
    bool FWUp_ReadState(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd);
    bool FWUp_SendBlocks(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, uint32_t pFirstBlock,
                         uint32_t pTotal);
    bool FWUp_Verify(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, bool pStart);
    bool FWUp_Activate(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd);
    bool FWUp_Schedule(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd);
    // The verify or activate Action; a time-out counts as started: the meter may be busy already.
    bool FWUp_StartAction(Korvel::System::TError& pErr, unsigned pMethod);
    // The connection opened anew; a failure is only logged and leaves pOpened false. False for a cancel.
    bool FWUp_Reopen(Korvel::System::TError& pErr, bool& pOpened);
    // The transfer status; pKnown false when the meter refused it. False when the read failed.
    bool FWUp_ReadStatus(Korvel::System::TError& pErr, T_ScriptCmd_SetFWUpgrade& pCmd, bool& pKnown);
};

// The SPODUS profile of data collectors: the same client; where the two differ, the code asks the
// connection record.
class T_MetPr_Spodus : public T_MetPr_Spodes {
public:
    T_MetPr_Spodus();
    ~T_MetPr_Spodus() override;
};

} // namespace Korvel::Elmeter

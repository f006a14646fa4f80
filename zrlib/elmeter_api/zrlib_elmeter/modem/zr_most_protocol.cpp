/*
 * Drives the MOST request-answer exchange with a modem over a TCP client. Init sets up the log and
 * the transport wrapper. OpenConnect then connects, sends a fixed key and expects an InitSession
 * greeting, and confirms the session with a HoldSession exchange. ReadInfo and Write run lists of
 * job tags; each tag is looked up in a constant table that names the modem object and, for reads,
 * the command. Every job except the object list takes its object number from DevInfo, and each
 * request goes through ExchangeServerCmd, which sends a ServerCmd PDU, gathers bytes in
 * InputBuffer until a whole frame parses, and checks the result code. The connection flags are all
 * reset together by CloseConnect_NT.
 */
#include "modem/zr_most_protocol.h"

#include <algorithm>
#include <exception>

#include "modem/zr_modem_log.h"
#include "zr_system.h"
#include "transport/zr_trpr_ipclient.h"

namespace Korvel::Elmeter {

using Korvel::System::Str_ConvertToString;
using Korvel::System::Str_ToString_UInt;
using Korvel::System::TError;
using Korvel::System::TLog;
using Korvel::System::TSmartBuffer;
using Korvel::System::TTimeMeterMilli;
using Korvel::System::UnicodeString;

namespace {

using TS_ServerCmd = ZR4_MOST_PDUVariant::TS_ServerCmd;
using T_Tags = ZR4_MOST_Protocol::T_ModemObjectTags;

// What takes a modem out of its transparent mode into MOST.
constexpr uint8_t C_SwitchKey[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00};

// One row of the read table: the job tag it serves, the modem object it addresses, and how the
// request is built.
struct S_ReadJob {
    T_Tags Job;
    ZRE_MOST_ObjectNames Object;
    // Echoed back in the answer, where GetPDUData_Read uses it to parse the payload either as an
    // object model or as data.
    uint8_t CmdType;
    // The one data byte of the request; -1 for none.
    int DataByte;
    // Goes on the wire only with data: never in a read.
    uint8_t PageNum;
};

// FindJob scans this table in order, and a tag missing from it makes ReadJob fail as not
// supported. mo_Settings and mo_SettingsModel address the same object and differ only by command
// type. mo_SrvMode_Def and mo_SrvMode_Cur differ only by their data byte, 0 or 1.
const S_ReadJob C_ReadJobs[] = {
    {ZR4_MOST_Protocol::mo_ObjectList, ZRC_MOST_ModemObj_ObjectList, ZRC_MOST_CmdType_is_ReadData, -1, 0},
    {ZR4_MOST_Protocol::mo_Constants, ZRC_MOST_ModemObj_ConstantList, ZRC_MOST_CmdType_is_ReadObjModel, -1, 0},
    {ZR4_MOST_Protocol::mo_Settings, ZRC_MOST_ModemObj_Settings, ZRC_MOST_CmdType_is_ReadData, -1, 0},
    {ZR4_MOST_Protocol::mo_SettingsModel, ZRC_MOST_ModemObj_Settings, ZRC_MOST_CmdType_is_ReadObjModel, -1, 0},
    {ZR4_MOST_Protocol::mo_HostData_Base, ZRC_MOST_ModemObj_BaseHostSet, ZRC_MOST_CmdType_is_ReadData, -1, 1},
    {ZR4_MOST_Protocol::mo_HostData_User, ZRC_MOST_ModemObj_UserHostSet, ZRC_MOST_CmdType_is_ReadData, -1, 1},
    {ZR4_MOST_Protocol::mo_HostModel_Base, ZRC_MOST_ModemObj_BaseHostSet, ZRC_MOST_CmdType_is_ReadObjModel, -1, 0},
    {ZR4_MOST_Protocol::mo_HostModel_User, ZRC_MOST_ModemObj_UserHostSet, ZRC_MOST_CmdType_is_ReadObjModel, -1, 1},
    {ZR4_MOST_Protocol::mo_Status, ZRC_MOST_ModemObj_Status, ZRC_MOST_CmdType_is_ReadData, -1, 0},
    {ZR4_MOST_Protocol::mo_SrvMode_Def, ZRC_MOST_ModemObj_ServerSet, ZRC_MOST_CmdType_is_ReadData, 0, 0},
    {ZR4_MOST_Protocol::mo_SrvMode_Cur, ZRC_MOST_ModemObj_ServerSet, ZRC_MOST_CmdType_is_ReadData, 1, 0},
    {ZR4_MOST_Protocol::mo_Identifiers, ZRC_MOST_ModemObj_Idents, ZRC_MOST_CmdType_is_ReadData, -1, 0},
    {ZR4_MOST_Protocol::mo_Priority, ZRC_MOST_ModemObj_PreferSet, ZRC_MOST_CmdType_is_ReadData, -1, 0},
    {ZR4_MOST_Protocol::mo_SerialNumber, ZRC_MOST_ModemObj_SerialNum, ZRC_MOST_CmdType_is_ReadData, -1, 0},
};

// One row of the write table. WriteJob always sends WriteData and picks the DevInfo Write_ method
// from the tag, so no command type or page is stored here.
struct S_WriteJob {
    T_Tags Job;
    ZRE_MOST_ObjectNames Object;
};

// A tag that is readable but absent here still fails in WriteJob as not supported.
const S_WriteJob C_WriteJobs[] = {
    {ZR4_MOST_Protocol::mo_Settings, ZRC_MOST_ModemObj_Settings},
    {ZR4_MOST_Protocol::mo_HostData_User, ZRC_MOST_ModemObj_UserHostSet},
    {ZR4_MOST_Protocol::mo_SrvMode_Def, ZRC_MOST_ModemObj_ServerSet},
    {ZR4_MOST_Protocol::mo_SrvMode_Cur, ZRC_MOST_ModemObj_ServerSet},
    {ZR4_MOST_Protocol::mo_Priority, ZRC_MOST_ModemObj_PreferSet},
};

// Serves both tables through their Job field. It returns the first row that matches, so a
// duplicate tag would hide any later row with that tag.
template <class T, std::size_t N>
const T* FindJob(const T (&pJobs)[N], T_Tags pJob)
{
    const auto found = std::find_if(std::begin(pJobs), std::end(pJobs), [pJob](const T& p) { return p.Job == pJob; });
    // On a built-in array std::find_if yields a plain pointer into the array, so it can be
    // returned as is.
    return found == std::end(pJobs) ? nullptr : found;
}

// Short object name, used only in log and error texts.
UnicodeString ObjectName(ZRE_MOST_ObjectNames pName)
{
    return ZRF_MOST_GetFrStr_ObjectNameShort(pName);
}

} // namespace

ZR4_MOST_Protocol::ZR4_MOST_Protocol() = default;

ZR4_MOST_Protocol::~ZR4_MOST_Protocol() = default;

// ---------------------------------------------------------------------------------------------------------
// The input

ZR4_MOST_PDUVariant::E_FrameState ZR4_MOST_Protocol::InspectInputBuffer(const uint8_t* pData, std::size_t pCount)
{
    // An empty buffer is reported as NeedMore, so the caller goes on to read from the socket.
    if (pCount == 0)
        return ZR4_MOST_PDUVariant::C_Frame_NeedMore;
    // Frames are walked back to back, and the result is Complete only if the buffer holds nothing
    // but whole frames. Example: 7 bytes made of a 4-byte frame and 3 bytes of the next frame
    // return NeedMore from the second inspection, at pos 4.
    std::size_t pos = 0;
    while (pos < pCount) {
        std::size_t length = 0;
        const auto state = ZR4_MOST_PDUVariant::InspectFrame(pData + pos, pCount - pos, length);
        if (state != ZR4_MOST_PDUVariant::C_Frame_Complete)
            return state;
        // A complete frame spans at least its size and tag bytes: the walk always moves on.
        pos += length;
    }
    return ZR4_MOST_PDUVariant::C_Frame_Complete;
}

// Judges the whole buffer first, then parses one PDU from its start and removes it. Any bytes left
// over wait for the next call.
ZR4_MOST_Protocol::E_InputStep ZR4_MOST_Protocol::TakeInputPDU(TError& pErr, TSmartBuffer& pInput,
                                                               ZR4_MOST_PDUVariant& pPdu)
{
    switch (InspectInputBuffer(pInput.data(), pInput.size())) {
    case ZR4_MOST_PDUVariant::C_Frame_Invalid:
        // An invalid size byte leaves no way to find the next frame boundary, so the whole buffer
        // is dropped.
        pErr.Set_DataFormat(L"Неправильный размер PDU в ответе модема", L"байт размера меньше 2");
        pInput.Clear();
        return C_Input_Failed;
    case ZR4_MOST_PDUVariant::C_Frame_NeedMore:
        // Below the cap the caller is asked for more bytes. At C_MOST_MaxInputBytes or more
        // without a whole frame the buffer is dropped instead of growing further.
        if (pInput.size() < C_MOST_MaxInputBytes)
            return C_Input_NeedMore;
        pErr.Set_DataFormat(L"Переполнение входного буфера MOST",
                            Str_ToString_UInt(pInput.size()) + L" байт без целого PDU");
        pInput.Clear();
        return C_Input_Failed;
    case ZR4_MOST_PDUVariant::C_Frame_Complete:
        break;
    }
    // Parsing starts at the oldest byte. RemoveToIndex then drops the bytes up to where the parse
    // left the index, which keeps any later frames.
    pInput.SetIndex(0);
    if (!pPdu.ParseFromBuff(pErr, pInput)) {
        // The stream has lost its framing: nothing after this PDU can be trusted either.
        pInput.Clear();
        return C_Input_Failed;
    }
    pInput.RemoveToIndex();
    return C_Input_PDU;
}

// ---------------------------------------------------------------------------------------------------------
// Public operations

bool ZR4_MOST_Protocol::CheckInit(TError& pErr, const wchar_t* pMethod) const
{
    // Every public operation except Init starts with this check. pMethod names the caller in the
    // error.
    if (FlagInit)
        return true;
    pErr.Set_BadState(L"Обработчик протокола MOST не инциализирован", pMethod);
    return false;
}

bool ZR4_MOST_Protocol::CheckModemIsServer(TError& pErr) const
{
    // Only the modem-as-server mode is handled. ReadInfo, Write and OpenConnect fail here in
    // client mode before any traffic is sent.
    if (InitParams.ModemIsServer)
        return true;
    pErr.Set_NotSupported(L"MOST в режиме модем-клиент не поддерживается", UnicodeString());
    return false;
}

bool ZR4_MOST_Protocol::Init(TError& pErr, const S_InitParams& pParams)
{
    // A second Init is refused, so the existing log and IP client are never set up twice.
    if (FlagInit) {
        pErr.Set_BadState(L"Повторная инциализация объекта MOST", L"ZR4_MOST_Protocol::Init");
        return false;
    }
    bool ok = false;
    try {
        InitParams = pParams;
        // The log is created only when a parent log is given. Without one, LogMes and LogErr do
        // nothing.
        if (pParams.ParentLog != nullptr && !Log)
            Log = std::make_unique<TLog>(pParams.ParentLog, L"MOST");
        // The transport logs under this object's log, which may be null.
        T_TrPrWrapper::S_InitParams client;
        client.ParentLog = Log.get();
        client.StatObject = pParams.StatObject;
        ok = IPClient.Init(pErr, client);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZR4_MOST_Protocol::Init");
        ok = false;
    }
    if (ok)
        LogMes(L"ZR4_MOST_Protocol: Протокол MOST инициализирован");
    else
        LogErr(L"Протокол MOST: ошибка инциализации. " + pErr.GetFrStr());
    // FlagInit is set only on success, so a failed Init can be called again. The log it already
    // made is then reused.
    FlagInit = ok;
    LogResult(L"ZR4_MOST_Protocol::Init", ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::OpenConnect(TError& pErr, const S_ConnectParams& pParams)
{
    if (!CheckInit(pErr, L"ZR4_MOST_Protocol::OpenConnect"))
        return false;
    // Times the whole attempt, including any cleanup, for the result log line.
    const TTimeMeterMilli timer;
    bool ok = false;
    try {
        ok = CheckModemIsServer(pErr);
        if (ok) {
            // Stored before connecting because OpenConnect_NT reads the address and time-outs from
            // it, and ReceivePDU_NT later reads TimeOutRead.
            ConnectParams = pParams;
            ok = OpenConnect_NT(pErr);
        }
    } catch (const std::exception& e) {
        pErr.Set(Korvel::System::C_ERC_Exception, Korvel::System::C_ERC_NoError, 0,
                 L"Ошибка открытия соединения с модемом MOST", Str_ConvertToString(e.what()),
                 L"ZR4_MOST_Protocol::OpenConnect", UnicodeString());
        ok = false;
    }
    // A socket left open by a failure in the key switch or in the session confirmation is closed,
    // so the next OpenConnect starts from a clean state.
    if (!ok && FlagSocketOpenned) {
        // Into an error of its own: the caller's keeps the first failure.
        TError closeErr;
        try {
            CloseConnect_NT(closeErr);
        } catch (const std::exception& e) {
            LogErr(L"ZR4_MOST_Protocol::OpenConnect: " + Str_ConvertToString(e.what()));
        }
    }
    LogResult(L"OpenConnect", ok, pErr, timer.End());
    return ok;
}

bool ZR4_MOST_Protocol::OpenConnect_NT(TError& pErr)
{
    // Reopening first closes any old socket. Its close error is thrown away so it cannot mask the
    // new attempt.
    if (FlagSocketOpenned) {
        TError closeErr;
        CloseConnect_NT(closeErr);
    }
    // Leftover bytes from an old stream would be parsed as the start of the new modem's first
    // frame.
    InputBuffer.Clear();
    // Edits made for the modem of an earlier session must never reach this one.
    DevInfo.NewUserHostSettings.clear();
    IPClientConnectParams.IPAddr = ConnectParams.Addr;
    IPClientConnectParams.IPPort = ConnectParams.Port;
    IPClientConnectParams.TimeOutConnect = ConnectParams.TimeOutConnect;
    IPClientConnectParams.TimeOutRead = ConnectParams.TimeOutRead;
    // The chain holds only the TCP client, which ReceiveData_NT relies on when it casts the
    // current transport to T_TrPr_IPClient.
    IPClientConnectParams.TransportChain = {C_TrPr_Ident_TCPClient};
    // With && the connect is tried only if the parameters were accepted.
    FlagSocketOpenned = IPClient.SetConnectParams(pErr, &IPClientConnectParams) && IPClient.OpenConnect(pErr);
    IPClient.FlushBinLog();
    // The session counts as open only after the socket, the key switch and the hold-session
    // confirmation all succeed, in that order. Any failure leaves FlagSessionOpen false.
    FlagSessionOpen = FlagSocketOpenned && ChangeModeServerToClient_NT(pErr) && ConfirmSession_NT(pErr);
    return FlagSessionOpen;
}

bool ZR4_MOST_Protocol::ChangeModeServerToClient_NT(TError& pErr)
{
    LogMes(L"ZR4_MOST_Protocol::ChangeModeServerToClient_NT");
    TSmartBuffer key;
    // The key goes out as raw bytes, not as a PDU.
    key.Put_Buffer(C_SwitchKey, sizeof C_SwitchKey, false);
    // FlagWaitKeyAnswer is true only from a successful key send until the answer has been received
    // or has failed.
    FlagWaitKeyAnswer = SendData_NT(pErr, key);
    if (!FlagWaitKeyAnswer)
        return false;
    ZR4_MOST_PDUVariant answer;
    const bool received = ReceivePDU_NT(pErr, answer);
    FlagWaitKeyAnswer = false;
    if (!received)
        return false;
    // A busy text is a separate state error, told apart from a wrong answer.
    if (answer.Is_BusyText()) {
        pErr.Set_BadState(L"Устройство занято", UnicodeString());
        return false;
    }
    if (!answer.Is_InitSession()) {
        pErr.Set_DataFormat(L"Неправильный ответ на SwitchToMOST", L"ZR4_MOST_Protocol::ChangeModeServerToClient_NT");
        return false;
    }
    // The greeting fills DevInfo and sets CurVerIdx, which ConfirmSession_NT sends back next.
    GetPDUData_InitSession(answer);
    FlagMostModeEnabled = true;
    return true;
}

bool ZR4_MOST_Protocol::ConfirmSession_NT(TError& pErr)
{
    // Asks to hold the session in long mode, echoing the version index from the greeting. Any
    // answer other than a HoldSession PDU fails the open.
    ZR4_MOST_PDUVariant hold;
    hold.Set_Tag(ZRC_MOST_PduTag_HoldSession);
    hold.HoldSession.IsShortMode = false;
    hold.VerifIndex = CurVerIdx;
    ZR4_MOST_PDUVariant answer;
    return SendAndReceivePDU(pErr, hold, answer) && CheckPDUType(pErr, answer, ZRC_MOST_PduTag_HoldSession);
}

bool ZR4_MOST_Protocol::ReadInfo(TError& pErr, const T_Jobs& pJobs, bool pKeepConnect)
{
    if (!CheckInit(pErr, L"ZR4_MOST_Protocol::ReadInfo"))
        return false;
    const TTimeMeterMilli timer;
    bool ok = false;
    try {
        // With && nothing is read in client mode.
        ok = CheckModemIsServer(pErr) && ReadInfo_NT(pErr, pJobs);
        // Runs whether the jobs succeeded or not, so the connection is closed unless the caller
        // asked to keep it.
        AfterJobs(pKeepConnect);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZR4_MOST_Protocol::ReadInfo");
        ok = false;
    }
    LogResult(L"ZR4_MOST_Protocol::ReadInfoFromServer", ok, pErr, timer.End());
    return ok;
}

bool ZR4_MOST_Protocol::Write(TError& pErr, const T_Jobs& pJobs, bool pKeepConnect)
{
    if (!CheckInit(pErr, L"ZR4_MOST_Protocol::Write"))
        return false;
    const TTimeMeterMilli timer;
    bool ok = false;
    try {
        // Same pattern as ReadInfo: server check, then the jobs, then AfterJobs whatever the
        // outcome.
        ok = CheckModemIsServer(pErr) && Write_NT(pErr, pJobs);
        AfterJobs(pKeepConnect);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZR4_MOST_Protocol::Write");
        ok = false;
    }
    LogResult(L"ZR4_MOST_Protocol::Write", ok, pErr, timer.End());
    return ok;
}

void ZR4_MOST_Protocol::AfterJobs(bool pKeepConnect)
{
    // There is nothing to close if the socket is already closed. Close errors go to a local error
    // so the job's result and error stand.
    if (pKeepConnect || !FlagSocketOpenned)
        return;
    TError closeErr;
    CloseConnect_NT(closeErr);
}

bool ZR4_MOST_Protocol::CloseConnect(TError& pErr)
{
    if (!CheckInit(pErr, L"ZR4_MOST_Protocol::CloseConnect"))
        return false;
    try {
        // CloseConnect_NT logs its own result, so the catch logs only when it throws.
        return CloseConnect_NT(pErr);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"ZR4_MOST_Protocol::CloseConnect");
        LogResult(L"ZR4_MOST_Protocol::CloseConnect_NT", false, pErr);
        return false;
    }
}

bool ZR4_MOST_Protocol::CloseConnect_NT(TError& pErr)
{
    const TTimeMeterMilli timer;
    // The transport close result decides the return value, but the state below is reset either
    // way.
    const bool ok = IPClient.CloseConnect(pErr, true);
    IPClient.FlushBinLog();
    // Every flag and the buffer are reset even if the close failed, so the object is always ready
    // for a fresh OpenConnect.
    InputBuffer.Clear();
    FlagWaitKeyAnswer = false;
    FlagSocketOpenned = false;
    FlagMostModeEnabled = false;
    FlagSessionOpen = false;
    LogResult(L"ZR4_MOST_Protocol::CloseConnect_NT", ok, pErr, timer.End());
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Reading

bool ZR4_MOST_Protocol::ReadInfo_NT(TError& pErr, const T_Jobs& pJobs)
{
    // Jobs run in the given order and stop at the first failure. An empty list returns true.
    bool ok = true;
    for (const T_ModemObjectTags job : pJobs) {
        ok = ReadJob(pErr, job);
        if (!ok)
            break;
    }
    LogResult(L"ZR4_MOST_Protocol::ReadInfo_NT", ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::ReadJob(TError& pErr, T_ModemObjectTags pJob)
{
    const S_ReadJob* job = FindJob(C_ReadJobs, pJob);
    if (job == nullptr) {
        pErr.Set_NotSupported(L"ZR4_MOST_Protocol::ReadInfo_NT Неподдерживаемый тэг #" + Str_ToString_UInt(pJob),
                              UnicodeString());
        return false;
    }
    // The object list is object number 0 in every modem; the others are where its list puts them.
    const int number = pJob == mo_ObjectList ? 0 : DevInfo.GetObjNumOnObjName(job->Object);
    // An object the modem lacks is logged and counted as success, so the remaining jobs still run.
    if (number < 0) {
        LogMes(L"Объект '" + ObjectName(job->Object) + L"' отсутствует в модеме, не читаю");
        return true;
    }
    // Only user host data reads several records, indexes 0 through ObjectsMaxIdx for the object
    // inclusive. Example: a max index of 3 gives four requests with ObjIndex 0, 1, 2 and 3. Every
    // other job sends a single request at index 0.
    int lastIndex = 0;
    if (pJob == mo_HostData_User) {
        // Stored records are cleared first so none from an earlier read survive next to the new
        // ones.
        DevInfo.UserHostSettings.clear();
        lastIndex = DevInfo.ObjectsMaxIdx[job->Object];
    } else if (pJob == mo_HostModel_User) {
        DevInfo.UserHostModel.clear();
    }
    for (int index = 0; index <= lastIndex; ++index) {
        TS_ServerCmd request;
        // The casts keep only the low 8 bits of the number and index.
        request.ObjNum = static_cast<uint8_t>(number);
        request.ObjIndex = static_cast<uint8_t>(index);
        request.CmdType = job->CmdType;
        request.PageNum = job->PageNum;
        // A DataByte of -1 leaves Data empty. A DataByte of 0 or 1 sends that single byte.
        if (job->DataByte >= 0)
            request.Data = {static_cast<uint8_t>(job->DataByte)};
        ZR4_MOST_PDUVariant answer;
        // Since pAnswerMustBeCmd is false, a non-ServerCmd answer gets past ExchangeServerCmd but
        // is then rejected by GetPDUData_Read.
        if (!ExchangeServerCmd(pErr, request, answer, false) || !GetPDUData_Read(pErr, answer))
            return false;
    }
    return true;
}

bool ZR4_MOST_Protocol::GetPDUData_Read(TError& pErr, const ZR4_MOST_PDUVariant& pPdu)
{
    // Reaching here with another tag means a calling error, not bad modem data.
    if (pPdu.GetTag() != ZRC_MOST_PduTag_ServerCmd) {
        pErr.Set_CoderFool(L"Вызов GetPDUData_Read для PDU не ServerCmd", UnicodeString());
        return false;
    }
    const TS_ServerCmd& cmd = pPdu.ServerCmd;
    // Object 0 is always treated as the object list, whatever its command type.
    if (cmd.ObjNum == 0)
        return DevInfo.Read_ObjectList(pErr, cmd);
    const bool model = cmd.CmdType == ZRC_MOST_CmdType_is_ReadObjModel;
    // The answer is dispatched by the object number the modem echoed, mapped back to a name
    // through DevInfo, not by the job that asked for it.
    const ZRE_MOST_ObjectNames name = DevInfo.GetObjNameOnObjNum(cmd.ObjNum);
    switch (name) {
    case ZRC_MOST_ModemObj_BaseHostSet:
        return model ? DevInfo.Read_BaseHostModel(pErr, cmd) : DevInfo.Read_BaseHostSettings(pErr, cmd);
    case ZRC_MOST_ModemObj_UserHostSet:
        return model ? DevInfo.Read_UserHostModel(pErr, cmd) : DevInfo.Read_UserHostSettings(pErr, cmd);
    case ZRC_MOST_ModemObj_Settings:
        return model ? DevInfo.Read_SettingsModel(pErr, cmd) : DevInfo.Read_Settings(pErr, cmd);
    case ZRC_MOST_ModemObj_SerialNum: return DevInfo.Read_SerialNum(pErr, cmd);
    case ZRC_MOST_ModemObj_ConstantList: return DevInfo.Read_Constants(pErr, cmd);
    case ZRC_MOST_ModemObj_Status: {
        const bool ok = DevInfo.Read_Status(pErr, cmd);
        // The flags are logged only when the status data holds at least three bytes.
        if (ok && cmd.Data.size() >= 3)
            LogMes(L"Status flags = " + Str_ToString_UInt(DevInfo.Status.StateFlgs) + L" " +
                   DevInfo.Status.GetFrStr_NetworkType());
        return ok;
    }
    case ZRC_MOST_ModemObj_ServerSet: return DevInfo.Read_ServerSet(pErr, cmd);
    case ZRC_MOST_ModemObj_Idents: return DevInfo.Read_Idents(pErr, cmd);
    case ZRC_MOST_ModemObj_PreferSet: return DevInfo.Read_PreferSet(pErr, cmd);
    default: break;
    }
    pErr.Set_NotSupported(L"Объект модема не поддерживается: " + ObjectName(name), UnicodeString());
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Writing

bool ZR4_MOST_Protocol::Write_NT(TError& pErr, const T_Jobs& pJobs)
{
    // Stops at the first failed job. An empty list returns true.
    bool ok = true;
    for (const T_ModemObjectTags job : pJobs) {
        ok = WriteJob(pErr, job);
        if (!ok)
            break;
    }
    LogResult(L"ZR4_MOST_Protocol::Write_NT", ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::WriteJob(TError& pErr, T_ModemObjectTags pJob)
{
    const S_WriteJob* job = FindJob(C_WriteJobs, pJob);
    if (job == nullptr) {
        pErr.Set_NotSupported(L"ZR4_MOST_Protocol::Write_NT Неподдерживаемый тэг #" + Str_ToString_UInt(pJob),
                              UnicodeString());
        return false;
    }
    const int number = DevInfo.GetObjNumOnObjName(job->Object);
    // Results are cleared before any check, so a failed user host write never shows results left
    // from an earlier run.
    if (pJob == mo_HostData_User)
        UserHostWriteResults.clear();
    if (number < 0) {
        // Reported, not skipped: a write that never happened must not read as done.
        if (pJob == mo_HostData_User)
            DevInfo.NewUserHostSettings.clear();
        pErr.Set_NotSupported(L"Модем не поддерживает объект '" + ObjectName(job->Object) + L"'", UnicodeString());
        return false;
    }
    // User host records need one request each, so they take their own path.
    if (pJob == mo_HostData_User)
        return WriteUserHosts(pErr, static_cast<uint8_t>(number));
    TS_ServerCmd request;
    request.ObjNum = static_cast<uint8_t>(number);
    request.CmdType = ZRC_MOST_CmdType_is_WriteData;
    // Given the write table, pJob here can only be Settings, Priority or one of the two SrvMode
    // tags. Both SrvMode tags go through Write_ServerSet and build the same request.
    if (pJob == mo_Settings)
        DevInfo.Write_Settings(request);
    else if (pJob == mo_Priority)
        DevInfo.Write_PreferSet(request);
    else
        DevInfo.Write_ServerSet(request);
    ZR4_MOST_PDUVariant answer;
    // pAnswerMustBeCmd is true here: success needs a ServerCmd answer with a no-error result.
    return ExchangeServerCmd(pErr, request, answer, true);
}

bool ZR4_MOST_Protocol::WriteUserHosts(TError& pErr, uint8_t pObjNum)
{
    bool ok = true;
    // Each entry is keyed by its record index, which becomes ObjIndex truncated to 8 bits. Records
    // go out in the container's iteration order.
    for (const auto& entry : DevInfo.NewUserHostSettings) {
        TS_ServerCmd request;
        request.ObjNum = pObjNum;
        request.ObjIndex = static_cast<uint8_t>(entry.first);
        request.CmdType = ZRC_MOST_CmdType_is_WriteData;
        // Each record gets its own error, and it is stored in UserHostWriteResults even when the
        // write succeeded. Records after the first failure get no entry at all.
        TError recordErr;
        ZR4_MOST_PDUVariant answer;
        // A record DevInfo cannot encode is never sent, and its encoding error is the one stored.
        ok = DevInfo.Write_UserHost(recordErr, entry.first, request) &&
             ExchangeServerCmd(recordErr, request, answer, true);
        UserHostWriteResults[entry.first] = recordErr;
        if (!ok) {
            // Only the failing record's error is added to the caller's error before the loop
            // stops.
            pErr.Append(recordErr);
            break;
        }
    }
    // Sent or not, the edits are done with: a later write never sends them again.
    DevInfo.NewUserHostSettings.clear();
    return ok;
}

// ---------------------------------------------------------------------------------------------------------
// Answers

bool ZR4_MOST_Protocol::CheckPDUType(TError& pErr, const ZR4_MOST_PDUVariant& pPdu, ZRE_MOST_PduTags pExpected)
{
    if (pPdu.GetTag() == pExpected)
        return true;
    // The message names both the received and the expected tag, each as a number and a short name.
    pErr.Set_DataFormat(L"Ошибка диалога: принят PDU " + Str_ToString_UInt(pPdu.GetTag()) + L" (" +
                            ZRF_MOST_GetFrStr_PDUTagShort(pPdu.GetTag()) + L"), ожидался " +
                            Str_ToString_UInt(pExpected) + L" (" + ZRF_MOST_GetFrStr_PDUTagShort(pExpected) + L")",
                        UnicodeString());
    return false;
}

bool ZR4_MOST_Protocol::CheckPDUResult(TError& pErr, const TS_ServerCmd& pAnswer)
{
    using namespace Korvel::System;
    const UnicodeString object = Str_ToString_UInt(pAnswer.ObjNum);
    const UnicodeString command = Str_ToString_UInt(pAnswer.CmdType);
    const UnicodeString forObject = L" для объекта " + object;
    // Result codes map to error kinds. A missing object, index or command type gives not found. A
    // disallowed command or bad parameter gives not supported. A hardware failure gives a device
    // error and a denied access gives an access-right error. Any other code gives a device error
    // naming the command and object.
    switch (pAnswer.ResultCode) {
    case ZRC_MOST_CmdResultCode_is_NoErr: return true;
    case ZRC_MOST_CmdResultCode_is_ObjErr:
        pErr.Set_NotFound(L"Объект " + object + L" отсутствует в модеме", UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_ObjIndexErr:
        pErr.Set_NotFound(L"Недопустимый индекс " + Str_ToString_UInt(pAnswer.ObjIndex) + forObject, UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_CmdTypeErr:
        pErr.Set_NotFound(L"Неизвестный тип команды " + command, UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_ObjCmdTypeErr:
        pErr.Set_NotSupported(L"Недопустимый тип команды " + command + forObject, UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_ParamErr:
        pErr.Set_NotSupported(L"Недопустимый параметр команды " + command + forObject, UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_HardErr:
        pErr.Set_DevError(C_ERC_NoError, 0, L"Аппаратная ошибка на команде " + command + forObject, UnicodeString());
        break;
    case ZRC_MOST_CmdResultCode_is_AccessErr:
        pErr.Set(C_ERC_AccessRight, L"Ошибка доступа на команде " + command + forObject, UnicodeString());
        break;
    default:
        pErr.Set_DevError(C_ERC_NoError, 0, L"Ошибка " + command + L" на объекте " + object, UnicodeString());
        break;
    }
    return false;
}

void ZR4_MOST_Protocol::GetPDUData_InitSession(const ZR4_MOST_PDUVariant& pPdu)
{
    DevInfo.Read_InitSession(pPdu.InitSession);
    CurVerIdx = pPdu.InitSession.VerIdx;
    // The firmware name is cut to C_MOST_MaxFWNameChars characters for the log line.
    LogMes(L"Приветствие модема получено. FW=" + pPdu.InitSession.GetFrStr_FWName().substr(0, C_MOST_MaxFWNameChars) +
           L", VerIndex = " + Str_ToString_UInt(CurVerIdx));
}

// ---------------------------------------------------------------------------------------------------------
// Exchange

bool ZR4_MOST_Protocol::SendData_NT(TError& pErr, TSmartBuffer& pData)
{
    const bool ok = IPClient.SendBytes(pErr, pData);
    // The binary log is flushed after each send so its entries stay in exchange order.
    IPClient.FlushBinLog();
    LogResult(L"SendData_NT", ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::ReceiveData_NT(TError& pErr)
{
    const std::size_t before = InputBuffer.size();
    // Asks for at least one byte, then keeps taking bytes one at a time while the socket reports
    // more and the buffer is below the cap. The cap matches the one TakeInputPDU checks.
    bool ok = IPClient.ReceiveBytes(pErr, InputBuffer, 1);
    // This cast depends on the transport chain set in OpenConnect_NT, which contains only the TCP
    // client.
    auto* client = static_cast<T_TrPr_IPClient*>(IPClient.GetCur());
    while (ok && InputBuffer.size() < C_MOST_MaxInputBytes && client->IsSocketData())
        ok = IPClient.ReceiveBytes(pErr, InputBuffer, 1);
    IPClient.FlushBinLog();
    // Logs only the bytes this call added, not the whole buffer.
    LogMes(L"ReceiveData_NT: принят пакет " + Str_ToString_UInt(InputBuffer.size() - before) + L" байт");
    return ok;
}

bool ZR4_MOST_Protocol::ReceivePDU_NT(TError& pErr, ZR4_MOST_PDUVariant& pPdu)
{
    // A PDU must come whole within a few read time-outs: one that trickles in a byte now and then would
    // hold a read that waits per byte for minutes.
    constexpr uint64_t C_DeadlineReads = 3;
    // Example: a TimeOutRead of 5000 ms gives a 15000 ms deadline for the whole PDU.
    const uint64_t deadlineMs = C_DeadlineReads * ConnectParams.TimeOutRead;
    const uint64_t started = Korvel::System::GetTickCount_Milli();
    // The buffer may already hold a whole PDU from an earlier read, so parsing is tried before any
    // read.
    E_InputStep step = TakeInputPDU(pErr, InputBuffer, pPdu);
    while (step == C_Input_NeedMore) {
        // The deadline is checked only between reads, so a read started just before it may still
        // run its own full time-out.
        if (Korvel::System::GetTickCount_Milli() - started > deadlineMs) {
            pErr.Set_TimeOut(L"Время ожидания ответа модема истекло",
                             L"ответ не завершён за " + Str_ToString_UInt(deadlineMs) + L" мс");
            step = C_Input_Failed;
            break;
        }
        // A failed read ends the loop with the read's error left in pErr.
        step = ReceiveData_NT(pErr) ? TakeInputPDU(pErr, InputBuffer, pPdu) : C_Input_Failed;
    }
    const bool ok = step == C_Input_PDU;
    const UnicodeString method = L"ZR4_MOST_Protocol::ReceivePDU_NT";
    LogResult(ok ? method + L": Принят PDU " + pPdu.GetFrStr_Caption() : method, ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::SendPDU(TError& pErr, ZR4_MOST_PDUVariant& pPdu)
{
    TSmartBuffer bytes;
    // If encoding fails, nothing is sent.
    const bool ok = pPdu.EncodeToBuf(pErr, bytes) && SendData_NT(pErr, bytes);
    const UnicodeString method = L"ZR4_MOST_Protocol::SendPDU";
    LogResult(ok ? method + L": Отправлен PDU " + pPdu.GetFrStr_Caption() : method, ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::SendAndReceivePDU(TError& pErr, ZR4_MOST_PDUVariant& pRequest, ZR4_MOST_PDUVariant& pAnswer)
{
    // Nothing is received when the send fails. Only failure is logged here because both parts log
    // their own results.
    const bool ok = SendPDU(pErr, pRequest) && ReceivePDU_NT(pErr, pAnswer);
    if (!ok)
        LogResult(L"ZR4_MOST_Protocol::SendAndReceivePDU", ok, pErr);
    return ok;
}

bool ZR4_MOST_Protocol::ExchangeServerCmd(TError& pErr, const TS_ServerCmd& pRequest, ZR4_MOST_PDUVariant& pAnswer,
                                          bool pAnswerMustBeCmd)
{
    ZR4_MOST_PDUVariant request;
    request.Set_Tag(ZRC_MOST_PduTag_ServerCmd);
    request.ServerCmd = pRequest;
    if (!SendAndReceivePDU(pErr, request, pAnswer))
        return false;
    // A ServerCmd answer passes only with a no-error result code, whatever pAnswerMustBeCmd says.
    if (pAnswer.GetTag() == ZRC_MOST_PduTag_ServerCmd)
        return CheckPDUResult(pErr, pAnswer.ServerCmd);
    // Any other answer is accepted when pAnswerMustBeCmd is false and otherwise reported as a
    // dialogue error.
    return !pAnswerMustBeCmd || CheckPDUType(pErr, pAnswer, ZRC_MOST_PduTag_ServerCmd);
}

// ---------------------------------------------------------------------------------------------------------
// Log

void ZR4_MOST_Protocol::LogMes(const UnicodeString& pStr)
{
    // With no log, created only when Init got a parent log, messages are dropped.
    if (Log)
        Log->Mes(pStr);
}

void ZR4_MOST_Protocol::LogErr(const UnicodeString& pStr)
{
    if (Log)
        Log->Err(pStr);
}

void ZR4_MOST_Protocol::LogResult(const UnicodeString& pMethod, bool pResult, const TError& pErr)
{
    // Passes the log pointer on as is, null included, to the shared modem log helper.
    ModemLog_Result(Log.get(), pMethod, pResult, pErr);
}

void ZR4_MOST_Protocol::LogResult(const UnicodeString& pMethod, bool pResult, const TError& pErr, uint64_t pMs)
{
    ModemLog_Result(Log.get(), pMethod, pResult, pErr, pMs);
}

} // namespace Korvel::Elmeter

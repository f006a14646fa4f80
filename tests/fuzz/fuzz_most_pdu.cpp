// libFuzzer entry point for what a MOST modem sends: any bytes go PDU after PDU through the parser, which must
// agree with the framing; every server-command answer goes through every object reader, and a server record
// that reads must write and read back the same. The same bytes then go through the session's input as a
// socket may deliver them, in chunks (the first byte sets their size), one receive step after the other.
// The sanitizers do the rest of the checking.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "modem/zr_most_deviceinfo.h"
#include "modem/zr_most_pdu.h"
#include "modem/zr_most_protocol.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

using TS_ServerCmd = ZR4_MOST_PDUVariant::TS_ServerCmd;
using TS_HostSettings = ZR4_MOST_DeviceInfo::TS_HostSettings;

void Check(bool pCondition)
{
    if (!pCondition)
        std::abort();
}

// A record that reads and is in use writes (or is refused) and reads back the same.
void RecordRoundTrip(const TByteVector& pData)
{
    TS_HostSettings rec;
    TError err;
    if (!rec.Parse(err, pData) || rec.Port == 0)
        return;
    TByteVector written;
    uint8_t page = 0;
    if (!rec.Encode(err, written, page))
        return;
    TS_HostSettings back;
    Check(back.Parse(err, written));
    Check(back.Port == rec.Port && back.Addr == rec.Addr && back.Attrs == rec.Attrs);
}

void ReadAsEveryObject(ZR4_MOST_DeviceInfo& pInfo, const TS_ServerCmd& pAnswer)
{
    using TReader = bool (ZR4_MOST_DeviceInfo::*)(TError&, const TS_ServerCmd&);
    static const TReader C_Readers[] = {
        &ZR4_MOST_DeviceInfo::Read_ObjectList,       &ZR4_MOST_DeviceInfo::Read_Constants,
        &ZR4_MOST_DeviceInfo::Read_Settings,         &ZR4_MOST_DeviceInfo::Read_SettingsModel,
        &ZR4_MOST_DeviceInfo::Read_BaseHostSettings, &ZR4_MOST_DeviceInfo::Read_UserHostSettings,
        &ZR4_MOST_DeviceInfo::Read_BaseHostModel,    &ZR4_MOST_DeviceInfo::Read_UserHostModel,
        &ZR4_MOST_DeviceInfo::Read_Status,           &ZR4_MOST_DeviceInfo::Read_ServerSet,
        &ZR4_MOST_DeviceInfo::Read_Idents,           &ZR4_MOST_DeviceInfo::Read_PreferSet,
        &ZR4_MOST_DeviceInfo::Read_SerialNum,
    };
    for (const TReader reader : C_Readers) {
        TError err;
        (pInfo.*reader)(err, pAnswer);
    }
    RecordRoundTrip(pAnswer.Data);
}

void ReadAnswer(const TS_ServerCmd& pAnswer)
{
    ZR4_MOST_DeviceInfo info;
    ReadAsEveryObject(info, pAnswer);
    // The model's bytes come from the modem too: let them pass for an object's data once.
    TS_ServerCmd asData = pAnswer;
    asData.Data = pAnswer.ModelInfo;
    ReadAsEveryObject(info, asData);

    info.Status.GetFrStr_Flags();
    info.Status.GetFrStr_SignalLevel();
    info.PreferSet.GetFrStr_PreferSet();
    info.BaseHostModel.GetFrStr_Short();
    info.BaseHostSettings.GetFrStr_Short();
    for (const auto& entry : info.UserHostSettings)
        entry.second->GetFrStr_Short();
}

// Every step over the input: a PDU taken whole (exactly its frame's bytes), more needed only below the cap
// and only while the input does not frame, or a failure that leaves nothing behind.
void TakeAll(TSmartBuffer& pInput)
{
    for (;;) {
        ZR4_MOST_PDUVariant pdu;
        TError err;
        const std::size_t before = pInput.size();
        switch (ZR4_MOST_Protocol::TakeInputPDU(err, pInput, pdu)) {
        case ZR4_MOST_Protocol::C_Input_NeedMore:
            Check(!err.IsError() && pInput.size() < C_MOST_MaxInputBytes &&
                  ZR4_MOST_Protocol::InspectInputBuffer(pInput.data(), pInput.size()) ==
                      ZR4_MOST_PDUVariant::C_Frame_NeedMore);
            return;
        case ZR4_MOST_Protocol::C_Input_Failed:
            Check(err.IsError() && pInput.empty());
            return;
        case ZR4_MOST_Protocol::C_Input_PDU:
            Check(!err.IsError() && pInput.GetIndex() == 0);
            Check(before - pInput.size() == (pdu.Is_BusyText() ? 4u : pdu.Size));
            pdu.GetFrStr_Caption();
            break;
        }
    }
}

void SessionWalk(const uint8_t* pData, std::size_t pSize)
{
    if (pSize == 0)
        return;
    const std::size_t chunk = pData[0] % 32 + 1;
    TSmartBuffer input;
    for (std::size_t pos = 1; pos < pSize;) {
        // A receive stops taking bytes at the cap; the steps below always leave the input under it.
        const std::size_t take = std::min({chunk, pSize - pos, C_MOST_MaxInputBytes - input.size()});
        Check(take > 0);
        input.Put_Buffer(pData + pos, static_cast<unsigned>(take), false);
        pos += take;
        TakeAll(input);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer in;
    in.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    ZR4_MOST_PDUVariant pdu;
    TError err;
    while (in.GetSizeLeft() > 0) {
        const unsigned start = in.GetIndex();
        std::size_t length = 0;
        const auto frame = ZR4_MOST_PDUVariant::InspectFrame(in.data() + start, in.GetSizeLeft(), length);
        if (!pdu.ParseFromBuff(err, in)) {
            Check(in.GetIndex() == start);
            break;
        }
        Check(frame == ZR4_MOST_PDUVariant::C_Frame_Complete && in.GetIndex() == start + length);
        pdu.GetFrStr_Caption();
        if (pdu.GetTag() == ZRC_MOST_PduTag_ServerCmd)
            ReadAnswer(pdu.ServerCmd);
        if (pdu.Is_InitSession()) {
            ZR4_MOST_DeviceInfo info;
            info.Read_InitSession(pdu.InitSession);
            info.GetFrStr_UARTProtocolRus();
        }
    }
    SessionWalk(pData, pSize);
    return 0;
}

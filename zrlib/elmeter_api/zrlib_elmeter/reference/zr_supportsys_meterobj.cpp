// The smaller questions put to the reference data: whether a model is set, the communication modules of a
// meter and where their objects lie, a module's stored start information, the power-quality thresholds,
// the status objects and the passport profile.

#include "reference/zr_supportsys_meterobj.h"

#include <vector>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// ---- communication-module objects ----

struct S_MeterObjectRow {
    E_MeterObjectID ID;
    const wchar_t* Obis; // group B is the channel where the row has channels
    uint16_t ClassID;
    uint8_t AttrNo;
    int LastChannel; // -1: no channels, the channel number is ignored
};

// LastChannel value for a row that has no channels; Get_Info_MeterObect then leaves group B as
// written in the row.
constexpr int C_NoChannels = -1;

// Searched linearly by ID, and the first row with that ID is used. Rows with channels accept
// channel numbers from 0 up to LastChannel.
const S_MeterObjectRow C_MeterObjects[] = {
    {C_MeterObject_CM_Serial, L"0.0.96.1.150.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_Model, L"0.0.96.1.151.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_WareVer, L"0.0.96.1.152.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_Manufacture, L"0.0.96.1.153.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_DateMnf, L"0.0.96.1.154.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_ProtocolVer, L"0.0.96.1.156.255", C_ICID_Data, 2, C_NoChannels},
    {C_MeterObject_CM_AutoConnect, L"0.0.2.1.0.255", C_ICID_AutoConnect, 0, C_NoChannels},
    {C_MeterObject_CM_TCPUDPSetup, L"0.0.25.0.0.255", C_ICID_TCP_UDP_Setup, 0, 3},
    {C_MeterObject_CM_GPRSSetup, L"0.0.25.4.0.255", C_ICID_GPRS_ModemSetup, 0, 1},
    {C_MeterObject_CM_ExtGSMSetup, L"0.0.96.52.240.255", C_ICID_ExtendedGSMSettings, 0, 1},
    {C_MeterObject_CM_GSMDiagnostic, L"0.0.25.6.0.255", C_ICID_GSMDiagnostic, 0, 1},
    {C_MeterObject_CM_ExtGSMDiagnostic, L"0.0.96.52.241.255", C_ICID_ExtendedGSMDiagnostic, 0, 1},
    {C_MeterObject_CM_IP4Settings, L"0.0.25.1.0.255", C_ICID_IPv4_Setup, 0, 3},
    {C_MeterObject_CM_HDLCSettings, L"0.0.22.0.0.255", C_ICID_IEC_HDLC_Setup, 0, C_NoChannels},
    {C_MeterObject_CM_PushSettings, L"0.0.25.9.0.255", C_ICID_PushSetup, 0, 3},
};

// ---- power-quality thresholds ----

struct S_QualityRow {
    // Compared with Get_SpodesVer of the current model in Get_Info_QualityObjectList.
    uint32_t FromVersion; // present when the SPODES version is at least this
    const wchar_t* Key;
    const wchar_t* MinObject; // null: the model has none
    const wchar_t* MaxObject;
    const wchar_t* TimeObject;
    double MinValue;
    double MaxValue;
    double DefMin;
    double DefMax;
    int32_t MinTime;
    int32_t MaxTime;
    E_ThresoldObjectType Type;
};

// Worked filter: a model whose SPODES version is 2 gets the three version-0 rows and the three
// version-2 rows, six in all. Version 3 or higher gets all ten, and version 0 or 1 gets three.
const S_QualityRow C_QualityRows[] = {
    {0, L"15.160.176.0.0.113", L"1.0.12.31.0.255", L"1.0.12.35.0.255", L"1.0.12.44.0.1", 172, 264, 207, 253, 1, 3600,
     C_Type_Voltage},
    {0, L"15.160.176.0.0.114", L"1.0.14.31.0.1", L"1.0.14.35.0.1", L"1.0.14.44.0.1", 49.8, 50.2, 49.8, 50.2, 1, 3600,
     C_Type_Freq1},
    {0, L"15.160.176.0.0.115", L"1.0.14.31.0.2", L"1.0.14.35.0.2", L"1.0.14.44.0.2", 49.6, 50.4, 49.6, 50.4, 1, 3600,
     C_Type_Freq2},
    {3, L"15.160.176.0.0.116", nullptr, L"1.0.15.35.128.255", nullptr, 0, 0, 0, 0, 0, 0, C_Type_PAMAX},
    {3, L"15.160.176.0.0.117", nullptr, L"1.0.15.35.130.255", nullptr, 0, 0, 0, 0, 0, 0, C_Type_PAMAX_P},
    {2, L"15.160.176.0.0.118", nullptr, L"1.0.91.35.132.255", L"1.0.91.44.132.255", 0, 0, 0, 0, 1, 255,
     C_Type_DiffCur},
    {3, L"15.160.176.0.0.119", L"0.0.135.190.1.255", L"0.0.135.190.0.255", L"0.0.135.190.2.255", -40, 70, -40, 70, 1,
     255, C_Type_Temp},
    {2, L"15.160.176.0.0.120", nullptr, L"1.0.131.35.0.255", L"1.0.131.44.0.255", 0, 0, 0, 0, 1, 255, C_Type_TanPhi},
    {2, L"15.160.176.0.0.121", nullptr, L"1.0.13.31.0.255", nullptr, 0, 0, 0, 0, 0, 0, C_Type_PwrFact},
    // Its key is its upper-threshold object.
    {3, L"1.0.145.35.0.255", nullptr, L"1.0.145.35.0.255", nullptr, 0, 2.5, 0, 2.5, 0, 0, C_Type_FreqDev},
};

// A threshold register, or an empty descriptor that is not available.
void SetThresholdObject(T_DLMS_AttrMetDescriptorWS& pTarget, const wchar_t* pObis)
{
    // A null OBIS marks the object as not available rather than leaving an unset descriptor.
    if (pObis == nullptr)
        pTarget.SetNotAvailable();
    else
        pTarget.SetRW(TObis(pObis), C_ICID_Register, 2);
}

// Copies one row into a definition. DefTime is not set here, so it keeps its class default of 0.
TSPS_QualityObjectDef QualityObject(const S_QualityRow& pRow)
{
    TSPS_QualityObjectDef def;
    // The key is stored with C_ICID_NoDLMSClass and attribute 0, so it names the threshold for
    // lookups and does not describe an object that can be read.
    def.MainObject.SetRW(TObis(pRow.Key), C_ICID_NoDLMSClass, 0);
    SetThresholdObject(def.MinObject, pRow.MinObject);
    SetThresholdObject(def.MaxObject, pRow.MaxObject);
    SetThresholdObject(def.TimeObject, pRow.TimeObject);
    def.MinValue = pRow.MinValue;
    def.MaxValue = pRow.MaxValue;
    def.DefMin = pRow.DefMin;
    def.DefMax = pRow.DefMax;
    def.MinTime = pRow.MinTime;
    def.MaxTime = pRow.MaxTime;
    def.Type = pRow.Type;
    return def;
}


} // namespace

// Only C_SPS_NotSet fails. Every other status passes, including those DispatchCaptions rejects for
// being below C_SPS_Detected.
bool TSupportSys::pvCheckModelSet(TError& pErr, const S_CurModel& pModel)
{
    if (pModel.Status != C_SPS_NotSet)
        return true;
    pErr.Set_BadState(L"Не установлена текущая модель", L"");
    return false;
}

bool TSupportSys::CheckModelSet(TError& pErr)
{
    S_CurModel model;
    return Get_CurModel(model) && pvCheckModelSet(pErr, model);
}

// Fails when no model is set. Otherwise the result is 1 for an OvraB model and 0 for any other.
bool TSupportSys::Get_Info_MeterCMQuantity(TError& pErr, unsigned int& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model) || !pvCheckModelSet(pErr, model))
        return false;
    // The result is decided only by IsModel_OvraB.
    pResult = model.IsModel_OvraB() ? 1 : 0;
    return true;
}

bool TSupportSys::Get_Info_MeterObect(TError& pErr, E_MeterObjectID pID, T_DLMS_AttrMetDescriptorWS& pResult,
                                      int pChanelNum)
{
    // Clearing first leaves an empty descriptor on every failure path.
    pResult.Clear();
    for (const S_MeterObjectRow& row : C_MeterObjects) {
        if (row.ID != pID)
            continue;
        TObis obis(row.Obis);
        if (row.LastChannel != C_NoChannels) {
            // A channel out of range breaks out of the loop into the same not-found error as an
            // unknown ID. Example: the TCP/UDP row accepts channels 0 to 3, so channel 4 or -1
            // fails.
            if (pChanelNum < 0 || pChanelNum > row.LastChannel)
                break;
            // Example: channel 2 on the GPRS row fails because its LastChannel is 1. On the
            // TCP/UDP row it sets group B to 2. Here pChanelNum is between 0 and 3, so the cast
            // keeps its value.
            obis.Set_B(static_cast<uint8_t>(pChanelNum));
        }
        pResult.SetRW(obis, row.ClassID, row.AttrNo);
        return true;
    }
    pErr.Set_NotFound(L"Не найден тэг объекта счётчика # " + Str_ToString_SInt(pID), L"");
    return false;
}

bool TSupportSys::Get_ModemStartInfo(TError& pErr, unsigned int pModemNum, T_CMStartInfo& pResult)
{
    // The index is checked before the lock is taken.
    if (pModemNum >= pvCurModem.size()) {
        pErr.Set_InvalidData(L"Неправильный номер коммуникационного модуля", L"");
        return false;
    }
    // If the lock is not obtained, the method returns false without writing to pErr.
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return false;
    const S_CurModelKM& slot = pvCurModem[pModemNum];
    if (slot.IsEmpty()) {
        pErr.Set_BadState(L"Информация о коммуникационном модуле не загружена",
                          L"Модуль № " + Str_ToString_UInt(pModemNum));
        return false;
    }
    // The start information is copied while the lock is still held.
    pResult = slot.StartInfo;
    return true;
}

// Has no error object. When Get_CurModel fails, pResult keeps its earlier contents, because it is
// cleared only after the model is read.
bool TSupportSys::Get_Info_QualityObjectList(std::vector<TSPS_QualityObjectDef>& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model))
        return false;
    pResult.clear();
    const uint32_t version = model.Get_SpodesVer();
    for (const S_QualityRow& row : C_QualityRows)
        if (version >= row.FromVersion)
            pResult.push_back(QualityObject(row));
    return true;
}

bool TSupportSys::Get_Info_StatusObjects(TError&, TSZRS_StatusObjectsInfo& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model))
        return false;
    pResult.MainObject.SetRW(TObis(L"0.0.96.5.0.255"), C_ICID_Data, 2);
    // Any count other than 3, the collector's 13 included, is reported as one-phase.
    pResult.IsOnePhase = model.Get_PhasesNum() != 3;
    // PhaseSequence is set only for three-phase models above C_Spodes2. Otherwise this method
    // leaves it as it was passed in.
    if (!pResult.IsOnePhase && model.Get_SpodesVer() > C_Spodes2)
        pResult.PhaseSequence.SetRW(TObis(L"0.0.96.5.132.255"), C_ICID_Data, 2);
    return true;
}

// Returns a default TObis when the lock fails or the protocol is neither SPODES nor SPODUS.
TObis TSupportSys::Get_Info_ProfilePassportLN()
{
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return TObis();
    switch (pvCurModel.Protocol) {
    case C_MetPr_SPODES:
        return TObis(L"0.0.94.7.1.255");
    case C_MetPr_SPODUS:
        return TObis(L"0.0.94.7.0.255");
    default:
        return TObis();
    }
}

} // namespace Korvel::Elmeter

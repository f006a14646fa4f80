#pragma once

// The reference data of one meter connection: model detection from the start information, the current
// model, the built-in default models, the optional support set, and the reference files (OBIS and event
// names, default reading sets, scaler cache), and the per-model object lists of the script commands. The
// engine's worker thread detects the model and runs the protocol's queries; the GUI thread queries the same
// object through the engine. The main lock serialises every query that reads the current model or the
// modules' records: a query copies what it needs under the lock and builds its answer from the copy.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "zr_elmeter_limits.h"
#include "zr_error.h"
#include "zr_log.h"
#include "values/zr_meterstartinfo.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue_push.h"
#include "reference/zr_supportsys_cache.h"
#include "reference/zr_supportsys_comdefs.h"
#include "reference/zr_supportsys_curreading.h"
#include "reference/zr_supportsys_defsets.h"
#include "reference/zr_supportsys_editprofile.h"
#include "reference/zr_supportsys_meterobj.h"
#include "reference/zr_supportsys_obisref.h"
#include "reference/zr_supportsys_pushref.h"
#include "zr_zrs.h"

namespace Korvel::Elmeter {

class TSupportSys {
public:
    struct T_InitParams {
        Korvel::System::UnicodeString FileName_SupportSetSP; // the support set; empty: none
        Korvel::System::UnicodeString PathToLocalDB;         // the reference folder, with a trailing separator
        Korvel::System::TLog* MainLog = nullptr;             // not owned
        bool LogSupportSetSP = true;                         // list a loaded support set in the log
        uint16_t LogLevel = 4;                               // detail of the scaler cache's log
    };

    struct S_ModelSummary {
        std::shared_ptr<TSPS_Signature> Sign;
        std::shared_ptr<TSPS_Model> Model;
        std::shared_ptr<TSPS_InfoModel> InfoModel;
        std::shared_ptr<TSPS_Manufacture> Manufacture;

        void Clear() { *this = S_ModelSummary(); }
    };

    // The current model. No lock of its own: the worker writes it under the main lock.
    struct S_CurModel {
        S_ModelSummary Summary;
        Korvel::System::UnicodeString SN;          // serial number of the device whose model is set
        Korvel::System::UnicodeString Sign;        // its model sign
        Korvel::System::UnicodeString SignAttempt; // model sign of the last detection
        ESPS_ModelDetectStatus Status = C_SPS_NotSet;
        uint32_t Handle = 1; // identity of the current device; grows on every clear
        uint32_t ClientAddr = 0;
        E_MeterProtocolIdent Protocol = C_MetPr_Unknown;
        T_MeterStartInfo StartInfo;

        bool IsSet() const { return Status > C_SPS_NotSupported; }
        uint32_t Get_TarifNum() const { return Summary.Model ? Summary.Model->TarifNum : 0; }
        uint32_t Get_PhasesNum() const;
        // The SPODES major version of the start information; 0 when it was not read.
        uint32_t Get_SpodesVer() const;
        // The upper-cased sign contains pText as it is.
        bool IsSignContain(const Korvel::System::UnicodeString& pText) const;
        bool IsModel_OvraA() const;
        bool IsModel_OvraB() const;
        bool IsModel_OvraC() const;
        bool IsModel_OvraD() const;
        bool IsModel_OvraE() const;
        // A three-phase meter of the series with a radio transmitter.
        bool IsSeries_OvraF() const;
    };

    struct S_CurModelKM {
        T_CMStartInfo StartInfo;
        bool IsEmpty() const { return StartInfo.IsEmpty(); }
    };

    // Lock guard of the queries: locks a mutex that is there; IsLock tells whether it did.
    class TLocker {
    public:
        explicit TLocker(std::mutex* pMutex);
        ~TLocker();
        TLocker(const TLocker&) = delete;
        TLocker& operator=(const TLocker&) = delete;

        bool IsLock = false;

    private:
        std::mutex* pvMutex;
    };

    // The main lock; null only while the object is destroyed.
    std::unique_ptr<std::mutex> MainMutex;
    std::vector<std::shared_ptr<TSPS_Manufacture>> Manufacturies;
    std::vector<std::shared_ptr<TSPS_Signature>> Signaturies;
    std::vector<std::shared_ptr<TSPS_Model>> Models;
    std::vector<std::shared_ptr<TSPS_InfoModel>> InfoModels;
    TSPS_EventCodeReference EventCodeRef;
    TSPS_ObisReference ObisRef;
    TSPS_DefSet DefSets;
    TSPS_ObjectCache IMCCache;
    std::shared_ptr<TSPS_Manufacture> DefaultMnf_Korvel;
    std::shared_ptr<TSPS_Manufacture> DefaultMnf_Other;
    std::shared_ptr<TSPS_Signature> DefaultSign; // the signature of every default model
    std::map<ESPS_DefaultModelTags, std::shared_ptr<TSPS_InfoModel>> DefaultInfoModels;
    std::map<ESPS_DefaultModelTags, std::shared_ptr<TSPS_Model>> DefaultModels;
    uint16_t Version = 1;
    T_InitParams InitParams;
    std::unique_ptr<Korvel::System::TLog> Log; // child of InitParams.MainLog, prefix "Supp"
    TSPS_ID CurID_All;                         // source of the ids of loaded records

    TSupportSys();
    ~TSupportSys();
    TSupportSys(const TSupportSys&) = delete;
    TSupportSys& operator=(const TSupportSys&) = delete;

    // Empties the loaded lists.
    void Clear();
    // Built-in defaults and the reference files of the folder. A missing or bad file leaves its table
    // empty (its errors stay in pErr); the result is that of the built-in defaults.
    bool Init(Korvel::System::TError& pErr, const T_InitParams& pParams);
    bool Init_SetHCDefault(Korvel::System::TError& pErr);
    // Manufacturers and signatures from the support set named by the parameters; nothing calls it on its own.
    bool Init_LoadFromSupportSet(Korvel::System::TError& pErr);
    bool LoadFromSupportSet_Manufactures(Korvel::System::TError& pErr, Korvel::System::ZRS_StructureContext* pRoot);
    bool LoadFromSupportSet_Models(Korvel::System::TError& pErr, Korvel::System::ZRS_StructureContext* pRoot);
    bool LoadFromSupportSet_Signatures(Korvel::System::TError& pErr, Korvel::System::ZRS_StructureContext* pRoot);

    // ---- model detection (worker thread) ----
    // Detects the model of a meter from its start information. pModelChanged: a model was set for another
    // device before.
    bool SetModel(Korvel::System::TError& pErr, T_MeterStartInfo& pStartInfo, ESPS_ModelDetectStatus& pSupportMode,
                  bool& pModelChanged);
    // Records the start information of communication module pCMNumber (0 to 14), under the main lock.
    bool SetModel_CM(Korvel::System::TError& pErr, unsigned pCMNumber, T_CMStartInfo& pStartInfo,
                     ESPS_ModelDetectStatus& pSupportMode, bool& pModelChanged);
    // Passes when pHandle is 0 or the current device's handle; pHandle then holds the current handle.
    bool CheckDeviceChanged(Korvel::System::TError& pErr, unsigned& pHandle);
    void ClearCurModel();
    bool SetNewModel(Korvel::System::TError& pErr, std::shared_ptr<TSPS_Signature> pSign);
    bool SetDefaultModel_Spodes(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pModelSign,
                                const Korvel::System::UnicodeString& pManufactureName);
    bool SetDefaultModel_Spodus(Korvel::System::TError& pErr, const Korvel::System::UnicodeString& pModelSign,
                                const Korvel::System::UnicodeString& pManufactureName);

    // ---- locked queries (any thread) ----
    bool Get_CurMeterMain(Korvel::System::TError& pErr, TSPS_MeterMainInfo& pResult);
    // A copy of the current-model record; false only while the object is destroyed.
    bool Get_CurModel(S_CurModel& pResult);
    uint32_t Get_SpodesVersion();
    bool Get_ModelIs_OvraA();
    bool Get_ModelIs_OvraB();
    bool Get_ModelIs_OvraC();
    bool Get_ModelIs_OvraD();
    bool Get_ModelIs_OvraE();
    // The event name of a journal's code; needs a detected model.
    bool Get_EventCodeInfo(TObis pObis, int pCode, TSPS_EventCodeReference::S_RefItem& pResult);
    bool Get_ObisIsEventCode(TObis pObis);
    // Appends every event-code object of the table.
    bool Get_EventCodesObisList(std::vector<TObis>& pResult);

    // ---- profile, archive and journal lists (any thread; need a detected model) ----
    // Chosen by the device kind; a meter's lists by the client address of the association.
    bool Get_ProfilesList(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_ArchiveList(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_JournalList(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    // A meter's lists replace the caller's list; a data collector's are appended to it.
    bool Get_PrfList_1Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_PrfList_3Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_PrfList_AUSPD(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_ArchiveList_1Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_ArchiveList_3Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_ArchiveList_AUSPD(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_JournalList_1Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_JournalList_3Ph(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);
    bool Get_JournalList_AUSPD(Korvel::System::TError& pErr, std::vector<T_ProfileCaption>& pResult);

    // ---- current readings (any thread) ----
    // The by-tariff and flat lists need a detected one- or three-phase model and replace the caller's list.
    bool Get_ObjectList_CurReadings_ByTarif(Korvel::System::TError& pErr, std::vector<TSPS_CurReading_Row>& pResult);
    // The rows of one kind for the current model's tariff count, appended; no model check.
    bool Get_ObjectList_CurReadings_ByTarif_1Ph(Korvel::System::TError& pErr,
                                                std::vector<TSPS_CurReading_Row>& pResult);
    bool Get_ObjectList_CurReadings_ByTarif_3Ph(Korvel::System::TError& pErr,
                                                std::vector<TSPS_CurReading_Row>& pResult);
    // The same for every model, appended; always true.
    bool Get_ObjectList_CurReadings_ByPhases(Korvel::System::TError& pErr, std::vector<TSPS_CurReading_Row>& pResult);
    bool Get_ObjectList_CurReadings_ElNet(Korvel::System::TError& pErr, std::vector<TSPS_CurReading_Item>& pResult);
    bool Get_ObjectList_CurReadings_OtherRegisters(Korvel::System::TError& pErr,
                                                   std::vector<TSPS_CurReading_Item>& pResult);
    // From the default reading sets of the model's SPODES version and phase count.
    bool Get_ObjectList_CurReadings_OtherData(Korvel::System::TError& pErr, std::vector<TSPS_CurReading_Item>& pResult);
    bool Get_ObjectList_CurReadings_Counters(Korvel::System::TError& pErr, std::vector<TSPS_CurReading_Item>& pResult);
    // Row builders; each appends one row or item.
    static void CurReadings_Add(TObis pFictObis, TObis pTarif0, int pTarifCount, std::vector<TSPS_CurReading_Row>& pList);
    // pObisGroup names the group (1 A .. 6 F) that pPh2 and pPh3 replace; any other keeps phase 1 only.
    static void CurReadings_Add(TObis pFictObis, TObis pPhase1, std::vector<TSPS_CurReading_Row>& pList, int pPh2,
                                int pPh3, int pObisGroup);
    static void CurReadings_AddRegister(TObis pObis, std::vector<TSPS_CurReading_Item>& pList);
    static void CurReadings_AddData(TObis pObis, std::vector<TSPS_CurReading_Item>& pList);

    // ---- information queries (any thread; refuse only an unset model) ----
    // Push channels of the model; appends to the channels' lists. True unless the object is being destroyed.
    bool Get_ObjectList_GetPushSettings(Korvel::System::TError& pErr, TSPS_PushSettingsReference& pResult);
    bool Get_Info_Interfaces(Korvel::System::TError& pErr, T_InterfacesInfo& pResult);
    bool Get_Info_Security(Korvel::System::TError& pErr, T_SecurityInfo& pResult);
    // Replaces the caller's list.
    bool Get_Info_Limiters(Korvel::System::TError& pErr, std::vector<T_MeterValue_Limiter>& pResult);
    // Appends a limiter with its names, its two actions and its threshold and duration bounds.
    void GI_Limiters_Add_Std(std::vector<T_MeterValue_Limiter>& pList, TObis pLimiterObis, double pThresoldMin,
                             double pThresoldMax, double pThresoldDef, double pDurationDef);
    // Replaces the caller's list.
    bool Get_Info_EditableProfiles(Korvel::System::TError& pErr, std::vector<TSPS_EditableProfileItem>& pResult);
    // The description of one profile; an unknown profile is not supported.
    bool Get_Info_EditableProfiles(Korvel::System::TError& pErr, TObis pObis, TSPS_EditableProfileItem& pResult);
    // Any status but C_SPS_NotSet passes.
    bool CheckModelSet(Korvel::System::TError& pErr);
    bool Get_Info_MeterCMQuantity(Korvel::System::TError& pErr, unsigned int& pResult);
    // Where a communication module's object lies in the meter; pChanelNum is group B where the object has
    // channels. No model needed.
    bool Get_Info_MeterObect(Korvel::System::TError& pErr, E_MeterObjectID pID, T_DLMS_AttrMetDescriptorWS& pResult,
                             int pChanelNum);
    bool Get_ModemStartInfo(Korvel::System::TError& pErr, unsigned int pModemNum, T_CMStartInfo& pResult);
    // Replaces the caller's list; by the SPODES version only.
    bool Get_Info_QualityObjectList(std::vector<TSPS_QualityObjectDef>& pResult);
    bool Get_Info_StatusObjects(Korvel::System::TError& pErr, TSZRS_StatusObjectsInfo& pResult);
    // By the meter protocol; the zero code for another protocol.
    TObis Get_Info_ProfilePassportLN();
    Korvel::System::UnicodeString GetIntValueName(TObis pObis, long long pValue)
    {
        return ObisRef.GetIntValueName(pObis, pValue);
    }

    std::shared_ptr<TSPS_Manufacture> GetManufactureOnID(TSPS_ID pId) const;
    std::shared_ptr<TSPS_Model> GetModelOnID(TSPS_ID pId) const;
    std::shared_ptr<TSPS_InfoModel> GetInfoModelOnID(TSPS_ID pId) const;

    Korvel::System::UnicodeString GetObisName_Full(TObis pObis) { return ObisRef.GetObisName_Full(pObis); }
    Korvel::System::UnicodeString GetObisName_Short(TObis pObis) { return ObisRef.GetObisName_Short(pObis); }
    Korvel::System::UnicodeString GetObisName_RU_Full(TObis pObis) { return ObisRef.GetObisName_RU_Full(pObis); }
    Korvel::System::UnicodeString GetObisName_RU_Short(TObis pObis) { return ObisRef.GetObisName_RU_Short(pObis); }
    TSPS_ObjectCache* Cache() { return &IMCCache; }

    void LogMes(const Korvel::System::UnicodeString& pText);
    void LogErr(const Korvel::System::UnicodeString& pText);
    void LogErr(const Korvel::System::TError& pErr);
    void LogErr(const Korvel::System::UnicodeString& pText, const Korvel::System::TError& pErr);
    void LogRes(const Korvel::System::UnicodeString& pText, bool pResult, const Korvel::System::TError& pErr);

    // The errors shared by the object lists; each pushes one item and returns false.
    bool SetErr_NoCurModelSet(Korvel::System::TError& pErr);
    bool SetErr_UnknownPhasesNum(Korvel::System::TError& pErr, const wchar_t* sMet);
    // With the client address of the current association, read under the main lock.
    bool SetErr_ClientTypeNotSup(Korvel::System::TError& pErr);
    bool SetErr_ClientTypeNotSup(Korvel::System::TError& pErr, uint32_t pClientAddr);

private:
    S_CurModel pvCurModel;
    std::array<S_CurModelKM, C_SPS_CMSlots> pvCurModem;

    // The model-set check on a copy of the current model.
    static bool pvCheckModelSet(Korvel::System::TError& pErr, const S_CurModel& pModel);
    // A locked test of the current model; false without a model.
    template <class TTest>
    bool pvModelTest(TTest pTest);
    // One list of a support set: the tagged structure in pField holding an array of tagged structures,
    // each handed to pAdd. Container errors go to the log only.
    bool pvLoadSupportList(Korvel::System::TError& pErr, Korvel::System::ZRS_StructureContext* pRoot, unsigned pField,
                           const wchar_t* pListName,
                           const std::function<bool(Korvel::System::TError&, Korvel::System::ZRS_TagStruct8*)>& pAdd);
    void pvLogSupportSet();
};

} // namespace Korvel::Elmeter

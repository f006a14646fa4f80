/*
 * Keeps the reference data of one meter connection and works out which model is connected. The
 * constructor installs the built-in defaults, so detection works even before Init, and Init then
 * loads the reference files from the local folder. SetModel first looks for a support-set
 * signature whose echo equals the meter's model sign. When none matches, it falls back to the
 * built-in default model of the meter's protocol. Queries take MainMutex through TLocker, and
 * after the destructor moves the mutex out they return false without touching any data.
 */
#include "reference/zr_supportsys.h"

#include "zr_system.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Fields of the support-set file.
constexpr unsigned C_SSFld_Signatures = 3;
constexpr unsigned C_SSFld_Manufactures = 4;
// The field inside each list's tagged structure that holds its record array. The two fields above
// it are fields of the root structure.
constexpr unsigned C_SSFld_List = 1;

} // namespace

// ================= current model =================

uint32_t TSupportSys::S_CurModel::Get_PhasesNum() const
{
    // Returns 0 while no model record is linked, which includes every state after ClearCurModel.
    return Summary.Model ? GetNumber_E_ElmeterPashes(Summary.Model->TypePhases) : 0;
}

uint32_t TSupportSys::S_CurModel::Get_SpodesVer() const
{
    return StartInfo.SpodesVersionHi.IsGood() ? static_cast<uint32_t>(StartInfo.SpodesVersionHi.Value) : 0;
}

bool TSupportSys::S_CurModel::IsSignContain(const UnicodeString& pText) const
{
    // Only the sign is upper-cased, so pText must already be upper-case to match: a sign "ab1"
    // contains "B1" but not "b1".
    return Str_ToUpperCopy(Sign).find(pText) != UnicodeString::npos;
}

// A null mutex exists only once the destructor has taken MainMutex. IsLock then stays false, and
// every query refuses.
TSupportSys::TLocker::TLocker(std::mutex* pMutex) : pvMutex(pMutex)
{
    if (pvMutex != nullptr) {
        pvMutex->lock();
        IsLock = true;
    }
}

TSupportSys::TLocker::~TLocker()
{
    // The flag, not the pointer, decides here, so a guard that never locked never unlocks.
    if (IsLock)
        pvMutex->unlock();
}

// ================= life cycle =================

TSupportSys::TSupportSys()
    : MainMutex(std::make_unique<std::mutex>()), DefaultMnf_Korvel(std::make_shared<TSPS_Manufacture>()),
      DefaultMnf_Other(std::make_shared<TSPS_Manufacture>()), DefaultSign(std::make_shared<TSPS_Signature>())
{
    // The defaults are there from the start, so a detection before Init never meets a missing model.
    TError err;
    // This call's result and error are dropped. Init runs the same step again and reports it.
    Init_SetHCDefault(err);
}

TSupportSys::~TSupportSys()
{
    // A query that still holds the lock finishes before the mutex goes.
    std::unique_ptr<std::mutex> mutex = std::move(MainMutex);
    // MainMutex is already null at this point, so a query arriving now refuses. Taking and
    // releasing the lock waits only for a query that already holds it.
    mutex->lock();
    mutex->unlock();
    Log.reset();
    Clear();
}

// Touches only the loaded lists. The current model, the modules' slots and the default maps stay
// as they are.
void TSupportSys::Clear()
{
    Manufacturies.clear();
    Signaturies.clear();
    Models.clear();
    InfoModels.clear();
}

bool TSupportSys::Init(TError& pErr, const T_InitParams& pParams)
{
    bool result = false;
    try {
        InitParams = pParams;
        // The child log is made only once. A later Init with another MainLog keeps writing to the
        // first one.
        if (InitParams.MainLog != nullptr && !Log)
            Log = std::make_unique<TLog>(InitParams.MainLog, L"Supp");
        ObisRef.Init(pErr, TSPS_ObisReference::S_InitParams{InitParams.PathToLocalDB});
        result = Init_SetHCDefault(pErr);
        EventCodeRef.Init(InitParams.PathToLocalDB);
        DefSets.LoadFromTextFile(pErr, InitParams.PathToLocalDB + L"cmddefset.dat");
        IMCCache.Init(pErr, InitParams.PathToLocalDB, Log.get(), InitParams.LogLevel);
    } catch (const std::exception& e) {
        // Any throw skips the remaining steps and forces a false result, whatever the defaults
        // step returned.
        result = false;
        pErr.Set_Exception(e, L"TSupportSys::Init");
    }
    LogRes(L"Инициализация", result, pErr);
    return result;
}

// ================= model detection =================

bool TSupportSys::SetModel(TError& pErr, T_MeterStartInfo& pStartInfo, ESPS_ModelDetectStatus& pSupportMode,
                           bool& pModelChanged)
{
    // These strings are taken before the lock, from the caller's record.
    const UnicodeString sign = pStartInfo.GetModelSign();
    const UnicodeString serial = pStartInfo.GetSerial();
    const UnicodeString mark = pStartInfo.ManufactureSign.Value;
    TLocker lock(MainMutex.get());
    // Refuses only during destruction, and pErr is left untouched in that case.
    if (!lock.IsLock)
        return false;
    LogMes(L"Устанавливается модель: '" + sign + L"', SN:'" + serial + L"' (" + mark + L")");
    // The attempt, client address and protocol are recorded even when detection later fails, so
    // error texts can name the device.
    pvCurModel.SignAttempt = sign;
    pvCurModel.ClientAddr = pStartInfo.ClientAddr;
    pvCurModel.Protocol = pStartInfo.Protocol;

    bool settled = false;
    pModelChanged = false;
    // IsSet is false for NotSet and NotSupported, so only a model that was actually set can count
    // as unchanged or changed.
    if (pvCurModel.IsSet()) {
        // Both the sign and the serial number must match. The same model with another serial
        // number is a new device: it is cleared, its handle grows and pModelChanged is set.
        if (pvCurModel.Sign == sign && pvCurModel.SN == serial) {
            LogMes(L"Модель не изменилась");
            pSupportMode = pvCurModel.Status;
            settled = true;
        } else {
            ClearCurModel();
            // The clear empties the attempt; it still names this device.
            pvCurModel.SignAttempt = sign;
            pModelChanged = true;
        }
    }

    bool result = true;
    if (!settled) {
        // The first signature whose echo equals the sign is used, and null entries are skipped. A
        // broken link in its chain fails the whole detection rather than falling back to a
        // default.
        for (const auto& signature : Signaturies) {
            if (!signature || signature->EchoMet != sign)
                continue;
            if (SetNewModel(pErr, signature)) {
                pvCurModel.Status = C_SPS_Detected;
                pSupportMode = C_SPS_Detected;
                settled = true;
            } else {
                ClearCurModel();
                pvCurModel.Status = C_SPS_Failure;
                pSupportMode = C_SPS_Failure;
                result = false;
            }
            break;
        }
        // The scaler cache follows the attempted sign whenever nothing failed, whether or not a
        // signature matched.
        if (result)
            IMCCache.SetModel(pErr, sign);
    }

    // No signature matched, so the default model of the protocol is installed, together with its
    // OBIS default set.
    if (result && !settled) {
        switch (pStartInfo.Protocol) {
        case C_MetPr_SPODES:
            result = SetDefaultModel_Spodes(pErr, sign, mark);
            if (result)
                ObisRef.SetDefaultSet(T_ObisInfo::C_Set_Spodes4);
            break;
        case C_MetPr_SPODUS:
            result = SetDefaultModel_Spodus(pErr, sign, mark);
            if (result)
                ObisRef.SetDefaultSet(T_ObisInfo::C_Set_Spodus1);
            break;
        case C_MetPr_61107:
            pErr.Set_NoRelease(L"Работа с протоколом ГОСТ 61107 ещё не реализована");
            break;
        default:
            result = false;
            pErr.Set_CoderFool(L"Не установлен или не определён тип протокола счётчика", L"TSupportSys::SetModel");
            break;
        }
        // The default setter leaves its own status. The device is only settled when that status
        // counts as set.
        pSupportMode = result ? pvCurModel.Status : C_SPS_Failure;
        settled = result && pvCurModel.IsSet();
    }

    // For example, a first detection of sign "M" with serial "7" stores both here. The next call
    // with "M" and "7" then takes the unchanged branch, which only refreshes StartInfo.
    if (settled) {
        pvCurModel.SN = serial;
        pvCurModel.Sign = sign;
        pvCurModel.StartInfo = pStartInfo;
    }
    return result;
}

bool TSupportSys::SetModel_CM(TError& pErr, unsigned pCMNumber, T_CMStartInfo& pStartInfo,
                              ESPS_ModelDetectStatus& pSupportMode, bool& pModelChanged)
{
    // Checked before the lock, because the slot count is fixed.
    if (pCMNumber >= pvCurModem.size()) {
        pErr.Set_InvalidData(L"Максимальный индекс КМ не может быть больше 14", L"");
        return false;
    }
    // The GUI reads the slots through Get_ModemStartInfo.
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return false;
    S_CurModelKM& slot = pvCurModem[pCMNumber];
    // Filling an empty slot is not a change. Only a slot that already held different information
    // reports one.
    pModelChanged = !slot.IsEmpty() && !(slot.StartInfo == pStartInfo);
    slot.StartInfo = pStartInfo;
    // Modules always report Typical; their information is never matched against the support set.
    pSupportMode = C_SPS_Typical;
    return true;
}

bool TSupportSys::CheckDeviceChanged(TError& pErr, unsigned& pHandle)
{
    // A caller holding 0 has no handle yet and always passes. For example, holding 0 gives a pass
    // and the caller receives 1. After ClearCurModel raises the handle to 2, holding 1 fails with
    // DeviceChange, and the next call, now holding 2, passes. This check takes no lock.
    const bool same = pHandle == 0 || pHandle == pvCurModel.Handle;
    pHandle = pvCurModel.Handle;
    if (same)
        return true;
    pErr.Set(C_ERC_DeviceChange, C_ERC_NoError, 0, L"Подключено другое устройство", L"", L"", L"");
    return false;
}

void TSupportSys::ClearCurModel()
{
    pvCurModel.Summary.Clear();
    pvCurModel.SN.clear();
    pvCurModel.Status = C_SPS_NotSet;
    // Every clear raises the handle, so each handle that callers stored before becomes stale for
    // CheckDeviceChanged.
    ++pvCurModel.Handle;
    // Sign, StartInfo, ClientAddr and Protocol survive a clear. SetModel rewrites them itself.
    pvCurModel.SignAttempt.clear();
}

// pSign must not be null; SetModel skips null signatures before calling.
bool TSupportSys::SetNewModel(TError& pErr, std::shared_ptr<TSPS_Signature> pSign)
{
    S_ModelSummary& summary = pvCurModel.Summary;
    summary.Sign = pSign;
    summary.Model = GetModelOnID(pSign->ModelId);
    // The chain is signature, then model, then manufacturer, then info model. The first missing id
    // names the failure, and the partly filled summary is emptied.
    if (!summary.Model) {
        pErr.Set_CoderFool(L"В БД поддержки не найдена модель Id=" + pSign->ModelId.GetFrStr(), L"");
    } else if (!(summary.Manufacture = GetManufactureOnID(summary.Model->ManufactureId))) {
        pErr.Set_CoderFool(L"В БД поддержки не найден производитель Id=" + summary.Model->ManufactureId.GetFrStr(), L"");
    } else if (!(summary.InfoModel = GetInfoModelOnID(summary.Model->InfoModelId))) {
        pErr.Set_CoderFool(L"В БД поддержки не найден инфомодель Id=" + summary.Model->InfoModelId.GetFrStr(), L"");
    } else {
        return true;
    }
    summary.Clear();
    return false;
}

// ================= locked queries =================

bool TSupportSys::Get_CurMeterMain(TError& pErr, TSPS_MeterMainInfo& pResult)
{
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return false;
    // Tested before IsSet, because IsSet is false for NotSupported too. This gives that case its
    // own error carrying the attempted sign.
    if (pvCurModel.Status == C_SPS_NotSupported) {
        pErr.Set_NotSupported(L"Модель не поддерживается", pvCurModel.SignAttempt);
        return false;
    }
    if (!pvCurModel.IsSet()) {
        pErr.Set_BadState(L"Текущая модель не установлена", L"");
        return false;
    }
    const S_ModelSummary& summary = pvCurModel.Summary;
    pResult.DetectStatus = pvCurModel.Status;
    // Each field falls back to an empty value when its linked record is absent.
    pResult.TypePhases = summary.Model ? summary.Model->TypePhases : C_Elmeter_Unknown;
    pResult.ModelName = summary.Model ? summary.Model->Name : UnicodeString();
    pResult.ModelSite = summary.Model ? summary.Model->Site : UnicodeString();
    pResult.ManufactureName_Full = summary.Manufacture ? summary.Manufacture->FullName : UnicodeString();
    pResult.ManufactureName_Short = summary.Manufacture ? summary.Manufacture->ShortName : UnicodeString();
    pResult.ManufactureSite = summary.Manufacture ? summary.Manufacture->Site : UnicodeString();
    pResult.SpodesVersion = pvCurModel.Get_SpodesVer();
    return true;
}

bool TSupportSys::Get_CurModel(S_CurModel& pResult)
{
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return false;
    // The whole record is copied under the lock, so the caller can read it after the lock is
    // released.
    pResult = pvCurModel;
    return true;
}

uint32_t TSupportSys::Get_SpodesVersion()
{
    TLocker lock(MainMutex.get());
    // Returns 0 both while the object is being destroyed and while no model is set.
    return lock.IsLock && pvCurModel.IsSet() ? pvCurModel.Get_SpodesVer() : 0;
}

bool TSupportSys::Get_EventCodeInfo(TObis pObis, int pCode, TSPS_EventCodeReference::S_RefItem& pResult)
{
    TLocker lock(MainMutex.get());
    // Relies on the status order: Detected and every status ranked above it pass.
    if (!lock.IsLock || pvCurModel.Status < C_SPS_Detected)
        return false;
    pResult = EventCodeRef.FindItem(pObis, pCode);
    // The table answers with an item in any case. Only a matching code means the event was found.
    return pResult.Code == pCode;
}

bool TSupportSys::Get_ObisIsEventCode(TObis pObis)
{
    TLocker lock(MainMutex.get());
    return lock.IsLock && pvCurModel.Status >= C_SPS_Detected && EventCodeRef.IsObisExist(pObis);
}

bool TSupportSys::Get_EventCodesObisList(std::vector<TObis>& pResult)
{
    TLocker lock(MainMutex.get());
    if (!lock.IsLock)
        return false;
    // Appends without emptying pResult and without any model check.
    for (const auto& entry : EventCodeRef.Items)
        pResult.emplace_back(entry.first);
    return true;
}

namespace {

template <class TRecord>
std::shared_ptr<TRecord> FindOnID(const std::vector<std::shared_ptr<TRecord>>& pList, TSPS_ID pId)
{
    // A linear search that returns the first record with the id, or null when there is none.
    for (const auto& record : pList)
        if (record && record->Id == pId)
            return record;
    return nullptr;
}

} // namespace

std::shared_ptr<TSPS_Manufacture> TSupportSys::GetManufactureOnID(TSPS_ID pId) const
{
    return FindOnID(Manufacturies, pId);
}

std::shared_ptr<TSPS_Model> TSupportSys::GetModelOnID(TSPS_ID pId) const { return FindOnID(Models, pId); }

std::shared_ptr<TSPS_InfoModel> TSupportSys::GetInfoModelOnID(TSPS_ID pId) const { return FindOnID(InfoModels, pId); }

// ================= log and shared errors =================

void TSupportSys::LogMes(const UnicodeString& pText)
{
    if (Log)
        Log->Mes(pText);
}

void TSupportSys::LogErr(const UnicodeString& pText)
{
    if (Log)
        Log->Err(pText);
}

void TSupportSys::LogErr(const TError& pErr) { LogErr(pErr.GetFrStr()); }

void TSupportSys::LogErr(const UnicodeString& pText, const TError& pErr) { LogErr(pText + L" " + pErr.GetFrStr()); }

void TSupportSys::LogRes(const UnicodeString& pText, bool pResult, const TError& pErr)
{
    // Without a log, neither the result nor pErr is written anywhere.
    if (!Log)
        return;
    if (pResult) {
        LogMes(pText + L": OK");
        return;
    }
    LogMes(pText + L": Ошибка");
    LogErr(pErr);
}

bool TSupportSys::SetErr_NoCurModelSet(TError& pErr)
{
    pErr.Set_BadState(L"Текущая модель не установлена (возможно не поддерживается)", L"");
    return false;
}

bool TSupportSys::SetErr_UnknownPhasesNum(TError& pErr, const wchar_t* sMet)
{
    pErr.Set_InvalidData(L"Не смог определить фазность модели", sMet);
    return false;
}

bool TSupportSys::SetErr_ClientTypeNotSup(TError& pErr)
{
    uint32_t clientAddr = 0;
    {
        // Only the address is read under the lock. It is 0 during destruction, and the error
        // itself is built after the lock is released.
        TLocker lock(MainMutex.get());
        if (lock.IsLock)
            clientAddr = pvCurModel.ClientAddr;
    }
    return SetErr_ClientTypeNotSup(pErr, clientAddr);
}

bool TSupportSys::SetErr_ClientTypeNotSup(TError& pErr, uint32_t pClientAddr)
{
    pErr.Set_InvalidData(L"Неподдерживаемый тип клиента для профилей нагрузки",
                         L"Адрес клиента: " + Str_ToString_UInt(pClientAddr));
    return false;
}

// ================= support set =================

bool TSupportSys::Init_LoadFromSupportSet(TError& pErr)
{
    const UnicodeString fileName = InitParams.FileName_SupportSetSP;
    // Having no support set is not an error, and the lists keep what they hold.
    if (fileName.empty()) {
        LogMes(L"Файл SupportSetSP не указан. Импорт не произвожу");
        return true;
    }
    LogMes(L"Загружаю SupportSet");
    LogMes(L"Файл: " + fileName);
    TTimeMeterMilli timer;
    ZRS_Variant file;
    TError loadErr;
    // The size check runs first, so a file that is too large is never loaded.
    const bool loaded =
        SPS_CheckFileSize(loadErr, fileName, C_SPS_ZRSFileMaxSize) && file.LoadFromFile(loadErr, fileName);
    LogRes(L"Результат загрузки файла", loaded, loadErr);
    // A load failure returns false with its error in the log only. pErr is left as it was.
    if (!loaded)
        return false;
    LogMes(L"Загрузка SupportSetSP (мс): " + Str_ToString_UInt(timer.Loop()));
    LogMes(L"Файл набора поддержки. Общее количество объектов = " + Str_ToString_UInt(file.GetTotalCount()));
    LogMes(file.GetFrStr_TypeName());
    LogMes(file.GetFrStr_Value());
    LogMes(L"Подсчёт кол-ва объектов SupportSetSP (мс): " + Str_ToString_UInt(timer.Loop()));

    ZRS_StructureContext* root = file.StructureContext();
    bool result = root != nullptr;
    if (!result)
        pErr.Set_DataFormat(L"Ошибка формата файла: корневой объект ожидался StructureContext", L"");
    // Manufacturers come before signatures, and the first failing list stops the rest. Records are
    // appended to the existing lists, which are not emptied first.
    result = result && LoadFromSupportSet_Manufactures(pErr, root) && LoadFromSupportSet_Models(pErr, root) &&
             LoadFromSupportSet_Signatures(pErr, root);
    LogMes(L"Парсинг SupportSetSP (мс): " + Str_ToString_UInt(timer.Loop()));
    // The listing is written even when parsing failed, so it shows what was loaded up to that
    // point.
    if (InitParams.LogSupportSetSP)
        pvLogSupportSet();
    return result;
}

bool TSupportSys::pvLoadSupportList(TError& pErr, ZRS_StructureContext* pRoot, unsigned pField, const wchar_t* pListName,
                                    const std::function<bool(TError&, ZRS_TagStruct8*)>& pAdd)
{
    // A null root is reported the same way as a missing or mistyped list.
    ZRS_TagStruct8* list = pRoot == nullptr ? nullptr : pRoot->GetFieldAs_TagStruct(pField);
    if (list == nullptr) {
        LogErr(UnicodeString(L"Ошибка парсинга списка ") + pListName + L": ожидалась TaggedStruct");
        return false;
    }
    ZRS_ArrayBase* items = list->GetFieldAs_Array32(C_SSFld_List);
    if (items == nullptr || items->ItemsTag != C_ZRSTAG_TaggedStructure8) {
        LogErr(UnicodeString(L"Ошибка парсинга списка ") + pListName + L": ожидался Array32 of TaggedStruct");
        return false;
    }
    // Stops at the first item that fails. Items added before it stay in the lists.
    for (unsigned i = 0; i < items->GetCount(); ++i) {
        try {
            if (!pAdd(pErr, items->GetItemAs_TagStruct8(i)))
                return false;
        } catch (const std::exception& e) {
            pErr.Set_Exception(e, L"TSupportSys::LoadFromSupportSet");
            return false;
        }
    }
    return true;
}

bool TSupportSys::LoadFromSupportSet_Manufactures(TError& pErr, ZRS_StructureContext* pRoot)
{
    return pvLoadSupportList(
        pErr, pRoot, C_SSFld_Manufactures, L"производителей",
        [this](TError& pItemErr, ZRS_TagStruct8* pItem) {
            auto record = std::make_shared<TSPS_Manufacture>();
            // CurID_All goes to each record's parser, and a record is only appended once it has
            // parsed.
            if (!record->ParseFromZRS(pItemErr, pItem, CurID_All))
                return false;
            Manufacturies.push_back(std::move(record));
            return true;
        });
}

// Models are not part of a support set yet.
bool TSupportSys::LoadFromSupportSet_Models(TError&, ZRS_StructureContext*) { return true; }

bool TSupportSys::LoadFromSupportSet_Signatures(TError& pErr, ZRS_StructureContext* pRoot)
{
    return pvLoadSupportList(
        pErr, pRoot, C_SSFld_Signatures, L"сигнатур",
        [this](TError& pItemErr, ZRS_TagStruct8* pItem) {
            auto record = std::make_shared<TSPS_Signature>();
            if (!record->ParseFromZRS(pItemErr, pItem, CurID_All))
                return false;
            Signaturies.push_back(std::move(record));
            return true;
        });
}

void TSupportSys::pvLogSupportSet()
{
    // Ids are logged by their full numeric value.
    const auto id = [](const TSPS_ID& pId) { return Str_ToString_UInt(pId.FullID); };
    LogMes(L"Загружен список производителей (" + Str_ToString_UInt(Manufacturies.size()) + L"):");
    for (const auto& m : Manufacturies)
        LogMes(L"[" + id(m->Id) + L"]: Echo:'" + m->Echo + L"', ShortName:'" + m->ShortName + L"', FullName:'" +
               m->FullName + L"', Site:'" + m->Site + L"'");
    LogMes(L"Загружен список моделей (" + Str_ToString_UInt(Models.size()) + L"):");
    for (const auto& m : Models)
        LogMes(L"[" + id(m->Id) + L"]: Name:'" + m->Name + L"', ManfID:'" + id(m->ManufactureId) + L"'");
    LogMes(L"\r\nЗагружен список сигнатур (" + Str_ToString_UInt(Signaturies.size()) + L"):");
    for (const auto& s : Signaturies)
        LogMes(L"[" + id(s->Id) + L"]', ModelID:'" + id(s->ModelId) + L"', Echo:'" + s->EchoMet + L"', EchoMnf:'" +
               s->EchoMnf + L"'");
}

} // namespace Korvel::Elmeter

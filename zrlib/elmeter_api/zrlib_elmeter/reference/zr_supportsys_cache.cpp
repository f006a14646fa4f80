/*
 * Keeps the scaler and unit of register attributes for one meter model in a map, and mirrors the
 * map in a ZRS file under the work folder. Init sets the folder and the log. SetModel then picks
 * the file from the model sign and loads it through LoadFromFile and ParseFromZRS. Each
 * SetCache_Scaler call rewrites the whole file through SaveToFile and EncodeToZRS, while
 * GetCache_Scaler reads only the map. All of these take the same recursive mutex and the nested
 * calls lock it again on the same thread, so a plain mutex would deadlock.
 */
#include "reference/zr_supportsys_cache.h"

#include "zr_elmeter_limits.h"
#include "zr_files.h"
#include "reference/zr_supportsys_comdefs.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

// Fields of the cache file and of each of its items.
constexpr unsigned C_Fld_Model = 1;
constexpr unsigned C_Fld_Scalers = 10;
constexpr unsigned C_FldItem_Obis = 1;
constexpr unsigned C_FldItem_Class = 2;
constexpr unsigned C_FldItem_Attr = 3;
constexpr unsigned C_FldItem_Unit = 4;
constexpr unsigned C_FldItem_Scaler = 5;

// A stored logical name is masked to its low 48 bits before it becomes a key, so bits above them
// in the file cannot make two keys differ for the same name.
constexpr uint64_t C_ObisBits = 0xFFFFFFFFFFFFull;

// The scaler attribute of a register class: 3 of a register or extended register, 4 of a demand register.
bool ScalerObject(TObis pObis, E_COSEM_ICID pClassID, T_DLMS_AttrMetDescriptor& pResult)
{
    // Extended registers use attribute 3 like plain registers; any other class gives false and
    // leaves pResult as it was.
    if (pClassID == C_ICID_Register || pClassID == C_ICID_Extended)
        pResult = T_DLMS_AttrMetDescriptor(pObis, static_cast<uint16_t>(pClassID), 3);
    else if (pClassID == C_ICID_Demand)
        pResult = T_DLMS_AttrMetDescriptor(pObis, static_cast<uint16_t>(pClassID), 4);
    else
        return false;
    return true;
}

bool IsFileNameChar(wchar_t pC)
{
    // ASCII only: a letter outside A-Z and a-z, such as a Cyrillic one, is not a file name
    // character and gets replaced.
    return (pC >= L'A' && pC <= L'Z') || (pC >= L'a' && pC <= L'z') || (pC >= L'0' && pC <= L'9') || pC == L'_' ||
           pC == L'-';
}

} // namespace

// pErr is never set. The log wrapper is created only on the first call that passes a log and later
// calls keep it, while the folder and level are replaced on each call.
bool TSPS_ObjectCache::Init(TError&, const UnicodeString& pFolder, TLog* pLog, unsigned pLogLevel)
{
    TLock lock(MainMutex);
    if (pLog != nullptr && !Log)
        Log = std::make_unique<TLog>(pLog, L"Imc");
    // The folder is joined to the file name with no separator added, so it must end with one.
    WorkFolder = pFolder;
    LogLevel = static_cast<uint16_t>(pLogLevel);
    LogMes_Me(L"Объект кэша инициализирован");
    return true;
}

UnicodeString TSPS_ObjectCache::GetFileNameOfModel(const UnicodeString& pModelEcho)
{
    if (pModelEcho.empty())
        return UnicodeString();
    // The cut comes before the replacement, so it counts characters of the sign; e.g. 'AB 1.2'
    // gives 'AB_1_2.imc'.
    UnicodeString name = pModelEcho.substr(0, C_SPS_ImcNameMaxChars);
    for (wchar_t& c : name)
        if (!IsFileNameChar(c))
            c = L'_';
    return name + L".imc";
}

bool TSPS_ObjectCache::SetModel(TError& pErr, const UnicodeString& pModelEcho)
{
    TLock lock(MainMutex);
    try {
        CurModel = pModelEcho;
        // An empty sign gives an empty file name, so later saves fail with a bad-state error until
        // a model is registered.
        CurFileName = pModelEcho.empty() ? UnicodeString() : WorkFolder + GetFileNameOfModel(pModelEcho);
        LogMes_Hi(L"Регистрируется модель '" + pModelEcho + L"', имя файла '" + CurFileName + L"'");
        TError loadErr;
        // A load failure is only logged; the call still returns true with an empty cache, as
        // LoadFromFile clears the map first.
        if (!LoadFromFile(loadErr, CurFileName))
            LogErr(L"Ошибка загрузки файла " + loadErr.GetFrStr());
        // Different signs can share a file name; scalers of another model must never be used.
        if (CurModel != pModelEcho) {
            LogWrn(L"Файл '" + CurFileName + L"' принадлежит модели '" + CurModel + L"', кэш начат заново");
            Scalers.clear();
            CurModel = pModelEcho;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObjectCache::SetModel");
        LogErr(pErr.GetFrStr());
        return false;
    }
}

// Looks up the exact attribute descriptor; a miss sets a not-found error, logs it and returns
// false with pResult unchanged.
bool TSPS_ObjectCache::GetCache_Scaler(TError& pErr, const T_DLMS_AttrMetDescriptor& pObject, T_DLMS_Scaler& pResult)
{
    TLock lock(MainMutex);
    try {
        const auto it = Scalers.find(pObject);
        if (it != Scalers.end()) {
            pResult.Edizm = it->second.Edizm;
            pResult.Scaler = it->second.Scaler;
            return true;
        }
        LogMes_Hi(L"Запрошенный скалер " + pObject.GetFrStr() + L" не найден");
        pErr.Set_NotFound(L"", L"");
        LogErr(pErr.GetFrStr());
        return false;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObjectCache::GetCache_Scaler");
        return false;
    }
}

// For a class with no scaler attribute the result is false without a lookup, and pErr is left as
// given.
bool TSPS_ObjectCache::GetCache_Scaler(TError& pErr, TObis pObis, E_COSEM_ICID pClassID, T_DLMS_Scaler& pResult)
{
    T_DLMS_AttrMetDescriptor object;
    return ScalerObject(pObis, pClassID, object) && GetCache_Scaler(pErr, object, pResult);
}

// The map is updated before the save, so after a failed save the scaler is still served from
// memory while the call returns false.
bool TSPS_ObjectCache::SetCache_Scaler(const T_DLMS_AttrMetDescriptor& pObject, const T_DLMS_Scaler& pScaler)
{
    TLock lock(MainMutex);
    try {
        LogMes_Hi(L"Добавляется скалер " + pObject.GetFrStr());
        // A second value for the same descriptor replaces the first.
        Scalers[pObject] = pScaler;
        TError saveErr;
        // Every call writes the whole map, so the cost grows with the number of cached scalers.
        if (SaveToFile(saveErr, CurFileName))
            return true;
        LogErr(saveErr.GetFrStr());
        return false;
    } catch (const std::exception& e) {
        TError err;
        err.Set_Exception(e, L"TSPS_ObjectCache::SetCache_Scaler");
        LogErr(err.GetFrStr());
        return false;
    }
}

bool TSPS_ObjectCache::SetCache_Scaler(TObis pObis, E_COSEM_ICID pClassID, const T_DLMS_Scaler& pScaler)
{
    T_DLMS_AttrMetDescriptor object;
    return ScalerObject(pObis, pClassID, object) && SetCache_Scaler(object, pScaler);
}

bool TSPS_ObjectCache::LoadFromFile(TError& pErr, const UnicodeString& pFileName)
{
    TLock lock(MainMutex);
    try {
        // The map is cleared before anything else, so every failure below leaves the cache empty,
        // and a file that does not exist counts as success.
        Scalers.clear();
        if (!File_IsExists(pFileName))
            return true;
        ZRS_Variant file;
        // The size check runs first, so an oversized file is refused before it is read into
        // memory.
        if (!SPS_CheckFileSize(pErr, pFileName, C_SPS_ZRSFileMaxSize) || !file.LoadFromFile(pErr, pFileName)) {
            LogErr(pErr.GetFrStr());
            return false;
        }
        ZRS_TagStruct8* root = file.TagStruct8(false);
        if (root == nullptr) {
            pErr.Set_DataFormat(L"Ошибка формата файла кэша: корневой объект ожидался TaggedStruct", pFileName);
            LogErr(pErr.GetFrStr());
            return false;
        }
        return ParseFromZRS(pErr, *root);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObjectCache::LoadFromFile");
        return false;
    }
}

bool TSPS_ObjectCache::SaveToFile(TError& pErr, const UnicodeString& pFileName)
{
    TLock lock(MainMutex);
    try {
        // Checked before anything is built, so an unregistered model costs no encoding.
        if (pFileName.empty()) {
            pErr.Set_BadState(L"Не задан файл кэша: модель не зарегистрирована", L"TSPS_ObjectCache::SaveToFile");
            return false;
        }
        ZRS_Variant file;
        ZRS_TagStruct8* root = file.SetTag_TagStruct8();
        // The file is written only if encoding succeeded; a null root gives false with pErr unset.
        return root != nullptr && EncodeToZRS(pErr, *root) && file.SaveToFile(pErr, pFileName);
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSPS_ObjectCache::SaveToFile");
        return false;
    }
}

bool TSPS_ObjectCache::EncodeToZRS(TError& pErr, ZRS_TagStruct8& pRoot)
{
    TLock lock(MainMutex);
    const wchar_t* const method = L"TSPS_ObjectCache::EncodeToZRS";
    try {
        // The file stores the model sign so that SetModel can recognise a file of another model
        // that shares the same name.
        pRoot.SetFieldAs_Utf16(C_Fld_Model, CurModel);
        ZRS_ArrayBase* items = pRoot.AddFieldAs_Array32(C_Fld_Scalers, C_ZRSTAG_TaggedStructure8);
        // The loop also never runs when the array could not be added, and that case then reports
        // the same allocation error below.
        for (auto it = Scalers.begin(); items != nullptr && it != Scalers.end(); ++it) {
            auto* item = dynamic_cast<ZRS_TagStruct8*>(items->AddNewItem());
            if (item == nullptr) {
                // Clearing items marks the failure for the check after the loop.
                items = nullptr;
                break;
            }
            Encode_Scaler(*item, it->first, it->second);
        }
        if (items == nullptr) {
            pErr.Set_Internal(L"Ошибка выделения памяти под элемент массива", method);
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        return false;
    }
}

bool TSPS_ObjectCache::ParseFromZRS(TError& pErr, ZRS_TagStruct8& pRoot)
{
    TLock lock(MainMutex);
    const wchar_t* const method = L"TSPS_ObjectCache::ParseFromZRS";
    try {
        CurModel = pRoot.GetFieldValue_Utf16_Def(C_Fld_Model, L"");
        ZRS_ArrayBase* items = pRoot.GetFieldAs_Array32(C_Fld_Scalers);
        // A missing array, or one whose items are not tagged structures, fails before any item is
        // read.
        if (items == nullptr || items->ItemsTag != C_ZRSTAG_TaggedStructure8) {
            pErr.Set_Parse(L"Ошибка парсинга: ожидался массив структур", method);
            LogErr(pErr.GetFrStr());
            return false;
        }
        // Items go into the map as they are parsed, so an error on item i keeps the ones before
        // it; a duplicate descriptor keeps the later value.
        for (unsigned i = 0; i < items->GetCount(); ++i) {
            ZRS_TagStruct8* item = items->GetItemAs_TagStruct8(i);
            if (item == nullptr) {
                pErr.Set_Parse(L"Ошибка парсинга: ожидалсаь структура", method);
                LogErr(pErr.GetFrStr());
                return false;
            }
            T_DLMS_AttrMetDescriptor object;
            T_DLMS_Scaler scaler;
            // Absent fields read as zero, so an item with missing fields becomes a descriptor with
            // zero parts rather than an error.
            Parse_Scaler(*item, object, scaler);
            LogMes_Hi(object.GetFrStr() + L" " + scaler.GetFrStr());
            Scalers[object] = scaler;
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, method);
        return false;
    }
}

// Empties only the map; the file on disk and CurModel stay as they are until the next
// SetCache_Scaler rewrites the file.
void TSPS_ObjectCache::ClearCache()
{
    TLock lock(MainMutex);
    Scalers.clear();
}

// The item is new, so every field is set.
void TSPS_ObjectCache::Encode_Scaler(ZRS_TagStruct8& pItem, const T_DLMS_AttrMetDescriptor& pObject,
                                     const T_DLMS_Scaler& pScaler)
{
    // Field numbers must match those read in Parse_Scaler; if one changes, existing files read
    // back as zeros for that field.
    pItem.SetFieldAs_UInt64(C_FldItem_Obis, pObject.Obis.IntVal);
    pItem.SetFieldAs_UInt16(C_FldItem_Class, pObject.ClassID);
    pItem.SetFieldAs_SInt16(C_FldItem_Attr, static_cast<short>(pObject.AttrMetNo));
    pItem.SetFieldAs_UInt8(C_FldItem_Unit, static_cast<unsigned char>(pScaler.Edizm));
    pItem.SetFieldAs_SInt8(C_FldItem_Scaler, pScaler.Scaler);
}

void TSPS_ObjectCache::Parse_Scaler(ZRS_TagStruct8& pItem, T_DLMS_AttrMetDescriptor& pObject, T_DLMS_Scaler& pScaler)
{
    pObject.Obis = TObis(pItem.GetFieldValue_UInt64_Def(C_FldItem_Obis, 0) & C_ObisBits);
    pObject.ClassID = pItem.GetFieldValue_UInt16_Def(C_FldItem_Class, 0);
    // The signed 16-bit value is cut to 8 bits; e.g. 3 round-trips as 3, but values above 255
    // wrap.
    pObject.AttrMetNo = static_cast<uint8_t>(pItem.GetFieldValue_SInt16_Def(C_FldItem_Attr, 0));
    pScaler.Edizm = static_cast<E_COSEM_Unit>(pItem.GetFieldValue_UInt8_Def(C_FldItem_Unit, 0));
    pScaler.Scaler = pItem.GetFieldValue_SInt8_Def(C_FldItem_Scaler, 0);
}

void TSPS_ObjectCache::LogMes(const UnicodeString& pText, unsigned pLevel)
{
    // Writes only when a log was given to Init and LogLevel is at least the message level:
    // LogMes_Hi needs 4 and LogMes_Me needs 3, so the default level 2 shows neither.
    if (Log && LogLevel >= pLevel)
        Log->Mes(pText);
}

void TSPS_ObjectCache::LogErr(const UnicodeString& pText)
{
    // Errors and warnings are written at any nonzero level.
    if (Log && LogLevel != 0)
        Log->Err(pText);
}

void TSPS_ObjectCache::LogWrn(const UnicodeString& pText)
{
    if (Log && LogLevel != 0)
        Log->Wrn(pText);
}

} // namespace Korvel::Elmeter

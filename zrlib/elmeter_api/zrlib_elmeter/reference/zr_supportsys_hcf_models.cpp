/*
 * Sets up the maker's built-in manufacturers and models, and picks one of them as the current
 * model from a manufacturer name and model sign. Init_SetHCDefault fills the two default
 * manufacturers and creates one model and one empty info model per row of C_DefaultModels, stored
 * under the row's tag. SetDefaultModel_Spodes and SetDefaultModel_Spodus then point
 * pvCurModel.Summary at these shared objects, so they rely on the init having run. The model tests
 * look for either code of a test in the sign, and the TSupportSys wrappers run them under
 * MainMutex.
 */
#include "reference/zr_supportsys_hcf_models.h"

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// One row per built-in model: its tag, its display name and its phase type.
struct S_DefaultModel {
    ESPS_DefaultModelTags Tag;
    const wchar_t* Name;
    E_ElmeterPashes TypePhases;
};

const S_DefaultModel C_DefaultModels[] = {
    {C_SPS_DefZR_Spodes_1, L"Счётчик Овра однофазный", C_Elmeter_1Ph},
    {C_SPS_DefZR_Spodes_3D, L"Счётчик Овра трёхфазный (прямого подключения)", C_Elmeter_3Ph_Dir},
    {C_SPS_DefZR_Spodes_3T, L"Счётчик Овра трёхфазный (косвенного подключения)", C_Elmeter_3Ph_Trn},
    {C_SPS_Def_Spodes_1, L"Типовой однофазный счётчик СПОДЭС", C_Elmeter_1Ph},
    {C_SPS_Def_Spodes_3, L"Типовой трёхфазный счётчик СПОДЭС", C_Elmeter_3Ph_Dir},
    {C_SPS_DefZR_AUSPD_1, L"АУСПД Корвел", C_Elmeter_AUSPD},
};

// Plain substring search over the codes, in order; the first hit returns true.
template <std::size_t N>
bool AnyCodeIn(const UnicodeString& pSign, const std::array<const wchar_t*, N>& pCodes)
{
    for (const wchar_t* code : pCodes)
        if (pSign.find(code) != UnicodeString::npos)
            return true;
    return false;
}

// The default model of a maker's sign; C_SPS_Def_NotFound when no code of the lists occurs in it.
ESPS_DefaultModelTags DefaultTagOfSign(const UnicodeString& pUpperSign)
{
    // The lists are tried one-phase, then three-phase direct, then transformer: for the sign
    // "ZRCOVRA311-RF" no one-phase code occurs, but "OVRA311" does, giving C_SPS_DefZR_Spodes_3D.
    if (AnyCodeIn(pUpperSign, C_SPS_ModelCodes.OnePhase))
        return C_SPS_DefZR_Spodes_1;
    if (AnyCodeIn(pUpperSign, C_SPS_ModelCodes.ThreePhaseDirect))
        return C_SPS_DefZR_Spodes_3D;
    if (AnyCodeIn(pUpperSign, C_SPS_ModelCodes.ThreePhaseTrans))
        return C_SPS_DefZR_Spodes_3T;
    return C_SPS_Def_NotFound;
}

} // namespace

// Each row replaces whatever model and info model were stored under its tag. On an exception the
// error goes to pErr and false is returned, and rows already processed stay replaced.
bool TSupportSys::Init_SetHCDefault(TError& pErr)
{
    try {
        DefaultMnf_Korvel->FullName = L"Корвел 'Измерительные приборы'";
        DefaultMnf_Korvel->ShortName = L"Корвел ИП";
        DefaultMnf_Korvel->Site = C_SPS_ModelCodes.MakerSite;
        DefaultMnf_Other->FullName = L"Производитель";
        DefaultMnf_Other->ShortName.clear();
        DefaultMnf_Other->Site.clear();
        for (const S_DefaultModel& def : C_DefaultModels) {
            auto model = std::make_shared<TSPS_Model>();
            model->Name = def.Name;
            model->TypePhases = def.TypePhases;
            DefaultModels[def.Tag] = std::move(model);
            DefaultInfoModels[def.Tag] = std::make_shared<TSPS_InfoModel>();
        }
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"TSupportSys::Init_SetHCDefault");
        return false;
    }
}

bool TSupportSys::SetDefaultModel_Spodes(TError&, const UnicodeString& pModelSign,
                                         const UnicodeString& pManufactureName)
{
    // Set first so that every early return below leaves the model unsupported; the function
    // returns true whether or not a model matched.
    pvCurModel.Status = C_SPS_NotSupported;
    // The whole upper-cased manufacturer name must equal the mark, not just begin with it.
    if (Str_ToUpperCopy(pManufactureName) != C_SPS_ModelCodes.ManufacturerMark)
        return true;
    const ESPS_DefaultModelTags tag = DefaultTagOfSign(Str_ToUpperCopy(pModelSign));
    if (tag == C_SPS_Def_NotFound)
        return true;
    // The summary is changed only on a match; it then shares the default manufacturer, sign, model
    // and info model objects.
    pvCurModel.Status = C_SPS_Typical;
    pvCurModel.Summary.Manufacture = DefaultMnf_Korvel;
    pvCurModel.Summary.Sign = DefaultSign;
    pvCurModel.Summary.Model = DefaultModels[tag];
    pvCurModel.Summary.InfoModel = DefaultInfoModels[tag];
    return true;
}

// A data collector is always the maker's collector model.
bool TSupportSys::SetDefaultModel_Spodus(TError&, const UnicodeString&, const UnicodeString&)
{
    pvCurModel.Status = C_SPS_Typical;
    pvCurModel.Summary.Manufacture = DefaultMnf_Korvel;
    pvCurModel.Summary.Sign = DefaultSign;
    pvCurModel.Summary.Model = DefaultModels[C_SPS_DefZR_AUSPD_1];
    pvCurModel.Summary.InfoModel = DefaultInfoModels[C_SPS_DefZR_AUSPD_1];
    return true;
}

namespace {

// Either code anywhere in the sign is enough.
bool Matches(const TSupportSys::S_CurModel& pModel, const S_SPS_ModelTest& pTest)
{
    return pModel.IsSignContain(pTest.OwnCode) || pModel.IsSignContain(pTest.MakerCode);
}

} // namespace

bool TSupportSys::S_CurModel::IsModel_OvraA() const { return Matches(*this, C_SPS_ModelCodes.OvraA); }
bool TSupportSys::S_CurModel::IsModel_OvraB() const { return Matches(*this, C_SPS_ModelCodes.OvraB); }
bool TSupportSys::S_CurModel::IsModel_OvraC() const { return Matches(*this, C_SPS_ModelCodes.OvraC); }
bool TSupportSys::S_CurModel::IsModel_OvraD() const { return Matches(*this, C_SPS_ModelCodes.OvraD); }
bool TSupportSys::S_CurModel::IsModel_OvraE() const { return Matches(*this, C_SPS_ModelCodes.OvraE); }

// Needs both three phases and the radio mark; there is no maker-code form for this series.
bool TSupportSys::S_CurModel::IsSeries_OvraF() const
{
    return Get_PhasesNum() == 3 && IsSignContain(C_SPS_ModelCodes.OvraFSeriesMark);
}

template <class TTest>
bool TSupportSys::pvModelTest(TTest pTest)
{
    TLocker lock(MainMutex.get());
    // False when the lock is not obtained or no model is set; otherwise the given member test runs
    // on pvCurModel while the lock is held.
    return lock.IsLock && pvCurModel.IsSet() && (pvCurModel.*pTest)();
}

bool TSupportSys::Get_ModelIs_OvraA() { return pvModelTest(&S_CurModel::IsModel_OvraA); }
bool TSupportSys::Get_ModelIs_OvraB() { return pvModelTest(&S_CurModel::IsModel_OvraB); }
bool TSupportSys::Get_ModelIs_OvraC() { return pvModelTest(&S_CurModel::IsModel_OvraC); }
bool TSupportSys::Get_ModelIs_OvraD() { return pvModelTest(&S_CurModel::IsModel_OvraD); }
bool TSupportSys::Get_ModelIs_OvraE() { return pvModelTest(&S_CurModel::IsModel_OvraE); }

} // namespace Korvel::Elmeter

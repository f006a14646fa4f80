/*
 * Builds the lists of objects that make up a current reading: by-tariff rows, by-phase rows, and
 * flat lists of network, other register, data and counter objects. Each row has a key from RowKey
 * and one object per tariff or phase. The rows come from fixed tables, expanded by SetTarif and
 * CurReadings_Add. The list methods that check the model go through BuildMeterList, which copies
 * the current model, empties the caller's list and requires a detected meter of one or three
 * phases. The _1Ph, _3Ph and ByPhases variants skip that check and append without clearing.
 */
#include "reference/zr_supportsys_curreading.h"

#include <algorithm>

#include "reference/zr_supportsys.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// The row keys 15.160.176.0.0.n.
TObis RowKey(unsigned pNumber) { return TObis(0x0FA0B0000000ull | (pNumber & 0xFF)); }

// Gives the tariff-0 register of a quantity: groups A and B stay 1 and 0 and E stays 0; e.g. (1,
// 8, 255) gives 1.0.1.8.0.255.
TObis Register(uint8_t pC, uint8_t pD, uint8_t pF)
{
    TObis obis(L"1.0.0.0.0.0");
    obis.Set_C(pC);
    obis.Set_D(pD);
    obis.Set_F(pF);
    return obis;
}

struct S_TarifRow {
    unsigned Key;
    const wchar_t* Tarif0;
};

// One-phase meters. The reactive export of the current billing period has its own key: the key after the
// other ones of its block names the first by-phase row, and a row shows the name of its key.
const S_TarifRow C_TarifRows_1Ph[] = {
    {1, L"1.0.15.8.0.255"},  {5, L"1.0.1.8.0.255"},  {6, L"1.0.2.8.0.255"},   {7, L"1.0.3.8.0.255"},
    {8, L"1.0.4.8.0.255"},   {9, L"1.0.5.8.0.255"},  {10, L"1.0.6.8.0.255"},  {11, L"1.0.7.8.0.255"},
    {12, L"1.0.8.8.0.255"},  {43, L"1.0.15.9.0.255"}, {44, L"1.0.1.9.0.255"}, {45, L"1.0.2.9.0.255"},
    {46, L"1.0.3.9.0.255"},  {122, L"1.0.4.9.0.255"},
};

// Three-phase meters: blocks of rows whose keys rise by one per row; the register of tariff 0 is
// 1.0.C.D.0.F for each C in turn.
struct S_TarifBlock {
    // Key of the first row; each later value of C takes the next key.
    unsigned FirstKey;
    uint8_t D;
    uint8_t F;
    // Group C values in order, one row for each.
    std::vector<uint8_t> C;
};

// The phase quantities: each of 21..28 for phase A, then B (+20), then C (+40).
std::vector<uint8_t> PhaseTriplets()
{
    // Gives 24 values in phase order per quantity: 21, 41, 61, 22, 42, 62 and so on up to 28, 48,
    // 68.
    std::vector<uint8_t> result;
    for (uint8_t c = 21; c <= 28; ++c)
        result.insert(result.end(), {c, static_cast<uint8_t>(c + 20), static_cast<uint8_t>(c + 40)});
    return result;
}

const std::vector<S_TarifBlock>& TarifBlocks_3Ph()
{
    // Built once, on first use. The keys of consecutive blocks must not overlap: the block at 15
    // takes 24 keys and ends at 38, before the block at 39, and the block at 80 likewise ends at
    // 103.
    static const std::vector<S_TarifBlock> blocks = {
        {1, 8, 255, {15, 35, 55, 75}},
        {5, 8, 255, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {15, 8, 255, PhaseTriplets()},
        // The previous billing period.
        {39, 8, 101, {1, 2, 3, 4}},
        // Losses.
        {66, 8, 255, {88, 89}},
        // Maximum demand.
        {68, 6, 255, {15, 35, 55, 75}},
        {72, 6, 255, {1, 2, 3, 4, 5, 6, 7, 8}},
        {80, 6, 255, PhaseTriplets()},
    };
    return blocks;
}

// A by-phase row: Phase1 is the phase-A register, and C2 and C3 replace its group C for the second
// and third phase.
struct S_PhaseRow {
    const wchar_t* Phase1;
    unsigned Key;
    uint8_t C2;
    uint8_t C3;
};

const S_PhaseRow C_PhaseRows[] = {
    {L"1.0.32.128.0.255", 47, 52, 72}, {L"1.0.32.129.0.255", 48, 52, 72}, {L"1.0.32.130.0.255", 49, 52, 72},
    {L"1.0.31.7.0.255", 50, 51, 71},   {L"1.0.32.7.0.255", 51, 52, 72},   {L"1.0.33.7.0.255", 52, 53, 73},
    {L"1.0.29.7.0.255", 53, 49, 69},   {L"1.0.21.7.0.255", 54, 41, 61},   {L"1.0.23.7.0.255", 55, 43, 63},
    {L"1.0.128.7.0.255", 56, 129, 130}, {L"1.0.35.8.0.255", 57, 55, 75},  {L"1.0.21.8.0.255", 58, 41, 61},
    {L"1.0.22.8.0.255", 59, 42, 62},   {L"1.0.23.8.0.255", 60, 43, 63},   {L"1.0.24.8.0.255", 61, 44, 64},
    {L"1.0.25.8.0.255", 62, 45, 65},   {L"1.0.26.8.0.255", 63, 46, 66},   {L"1.0.27.8.0.255", 64, 47, 67},
    {L"1.0.28.8.0.255", 65, 48, 68},   {L"1.0.35.6.0.255", 104, 55, 75},  {L"1.0.21.6.0.255", 105, 41, 61},
    {L"1.0.22.6.0.255", 106, 42, 62},  {L"1.0.23.6.0.255", 107, 43, 63},  {L"1.0.24.6.0.255", 108, 44, 64},
    {L"1.0.25.6.0.255", 109, 45, 65},  {L"1.0.26.6.0.255", 110, 46, 66},  {L"1.0.27.6.0.255", 111, 47, 67},
    {L"1.0.28.6.0.255", 112, 48, 68},
};

// Group C, the third of six, which CurReadings_Add reaches with a shift of 8 * (6 - 3) = 24 bits.
constexpr int C_PhaseGroupC = 3;

const wchar_t* const C_ElNet[] = {
    L"1.0.14.130.0.255", L"1.0.91.7.0.255",  L"1.0.91.7.131.255", L"1.0.91.7.132.255", L"1.0.12.7.0.255",
    L"1.0.13.7.0.255",   L"1.0.14.7.0.255",  L"1.0.9.7.0.255",    L"1.0.1.7.0.255",    L"1.0.3.7.0.255",
    L"1.0.124.7.0.255",  L"1.0.125.7.0.255", L"1.0.126.7.0.255",  L"1.0.131.7.0.255",  L"1.0.81.7.10.255",
    L"1.0.81.7.21.255",  L"1.0.81.7.2.255",  L"1.0.81.7.4.255",   L"1.0.81.7.15.255",  L"1.0.81.7.26.255",
    L"1.0.132.7.0.255",  L"1.0.133.7.0.255", L"1.0.134.7.0.255",  L"1.0.135.7.0.255",
};

// The other registers: the temperature, then six registers of each quantity.
const wchar_t* const C_Temperature = L"0.0.96.9.0.255";
// Each C is paired with each D, with C as the outer loop: 36 registers after the temperature.
const uint8_t C_OtherRegisters_C[] = {1, 2, 3, 4, 9, 10};
const uint8_t C_OtherRegisters_D[] = {29, 30, 51, 52, 53, 54};

void AddTarifRows_1Ph(int pTarifCount, std::vector<TSPS_CurReading_Row>& pList)
{
    // Keys are taken from the table as they stand, not counted.
    for (const S_TarifRow& row : C_TarifRows_1Ph)
        TSupportSys::CurReadings_Add(RowKey(row.Key), TObis(row.Tarif0), pTarifCount, pList);
}

void AddTarifRows_3Ph(int pTarifCount, std::vector<TSPS_CurReading_Row>& pList)
{
    for (const S_TarifBlock& block : TarifBlocks_3Ph()) {
        // The key restarts at each block's FirstKey and rises by one per C value.
        unsigned key = block.FirstKey;
        for (const uint8_t c : block.C)
            TSupportSys::CurReadings_Add(RowKey(key++), Register(c, block.D, block.F), pTarifCount, pList);
    }
}

int TarifCount(const TSupportSys::S_CurModel& pModel)
{
    // The tariff count is capped at 255 because the tariff number is written into the one-byte
    // group E.
    return static_cast<int>(std::min<uint32_t>(pModel.Get_TarifNum(), 255));
}

// The by-tariff and flat lists need a detected meter of one or three phases.
bool CheckMeterModel(TSupportSys& pSys, TError& pErr, const TSupportSys::S_CurModel& pModel, const wchar_t* sMet)
{
    // Detected, alias and typical statuses pass; not set, failure and not supported give the
    // no-model error.
    if (pModel.Status < C_SPS_Detected)
        return pSys.SetErr_NoCurModelSet(pErr);
    const uint32_t phases = pModel.Get_PhasesNum();
    // Any phase count other than 1 or 3 is refused, with the method name in the error.
    if (phases != 1 && phases != 3)
        return pSys.SetErr_UnknownPhasesNum(pErr, sMet);
    return true;
}

// A checked list: the caller's list is emptied once the model is copied, then filled from the copy.
template <class TList, class TFill>
bool BuildMeterList(TSupportSys& pSys, TError& pErr, TList& pResult, const wchar_t* sMet, TFill pFill)
{
    // If the model cannot be got, false is returned with the caller's list untouched; after that
    // the list is emptied, so a failed check leaves it empty.
    TSupportSys::S_CurModel model;
    if (!pSys.Get_CurModel(model))
        return false;
    pResult.clear();
    if (!CheckMeterModel(pSys, pErr, model, sMet))
        return false;
    pFill(model);
    return true;
}

void AddDefSetItems(const TSPS_DefSet& pSets, TSPS_DefSet::E_SetType pType, const TSupportSys::S_CurModel& pModel,
                    std::vector<TSPS_CurReading_Item>& pResult)
{
    // The set is chosen by the model's SPODES version and phase count; if there is no set for that
    // key, nothing is added.
    const int key = TSPS_DefSet::GetKey(static_cast<int>(pModel.Get_SpodesVer()),
                                        static_cast<int>(pModel.Get_PhasesNum()));
    const auto list = pSets.GetList(pType, key);
    if (!list)
        return;
    for (const auto& setItem : *list) {
        // Null entries are skipped.
        if (!setItem)
            continue;
        TSupportSys::CurReadings_AddData(setItem->Object.Obis, pResult);
        // The flags go to the item just added by CurReadings_AddData.
        pResult.back().RawFlags = setItem->RawFlags;
    }
}

} // namespace

// ================= records =================

bool TSPS_CurReading_Item::IsFlagPresent(const UnicodeString& pFlag, bool pIgnoreCase) const
{
    // An empty flag is never present, even if RawFlags holds an empty string.
    if (pFlag.empty())
        return false;
    if (!pIgnoreCase)
        return std::find(RawFlags.begin(), RawFlags.end(), pFlag) != RawFlags.end();
    // Case is ignored by upper-casing both sides, and each held flag is copied for its comparison.
    const UnicodeString wanted = Str_ToUpperCopy(pFlag);
    return std::any_of(RawFlags.begin(), RawFlags.end(),
                       [&wanted](const UnicodeString& pHeld) { return Str_ToUpperCopy(pHeld) == wanted; });
}

void TSPS_CurReading_Row::SetTarif(TObis pFictObis, TObis pTarif0, int pTarifCount)
{
    FictObis = pFictObis;
    // Earlier objects are dropped, so the row is rebuilt, not extended.
    Object.clear();
    // Objects run from tariff 0 up to and including pTarifCount, so 4 tariffs give 5 objects with
    // E = 0..4; a count of 300 stops at E = 255, and a negative count gives none.
    const int last = std::min(pTarifCount, 255);
    for (int tarif = 0; tarif <= last; ++tarif) {
        TObis obis = pTarif0;
        obis.Set_E(static_cast<uint8_t>(tarif));
        Object.emplace_back(tarif, obis, C_ICID_Register, 2);
    }
}

// ================= row builders =================

void TSupportSys::CurReadings_Add(TObis pFictObis, TObis pTarif0, int pTarifCount,
                                  std::vector<TSPS_CurReading_Row>& pList)
{
    pList.emplace_back();
    pList.back().SetTarif(pFictObis, pTarif0, pTarifCount);
}

void TSupportSys::CurReadings_Add(TObis pFictObis, TObis pPhase1, std::vector<TSPS_CurReading_Row>& pList, int pPh2,
                                  int pPh3, int pObisGroup)
{
    TSPS_CurReading_Row row;
    row.FictObis = pFictObis;
    row.Object.emplace_back(1, pPhase1, C_ICID_Register, 2);
    // Only a group number from 1 to 6 adds the second and third phase; otherwise the row holds the
    // first-phase object alone.
    if (pObisGroup >= 1 && pObisGroup <= 6) {
        // Group 1 is the top byte of the 48-bit name, hence a shift of 8 * (6 - group): group 3
        // gives 24 and group 6 gives 0.
        const unsigned shift = 8 * static_cast<unsigned>(6 - pObisGroup);
        int phase = 2;
        for (const int group : {pPh2, pPh3}) {
            TObis obis = pPhase1;
            // Clears the byte of that group and puts the new value there; e.g. 1.0.31.7.0.255 with
            // 51 becomes 1.0.51.7.0.255.
            obis.IntVal = (obis.IntVal & ~(0xFFull << shift)) | (static_cast<uint64_t>(group & 0xFF) << shift);
            row.Object.emplace_back(phase++, obis, C_ICID_Register, 2);
        }
    }
    pList.push_back(std::move(row));
}

void TSupportSys::CurReadings_AddRegister(TObis pObis, std::vector<TSPS_CurReading_Item>& pList)
{
    pList.emplace_back(pObis, C_ICID_Register, 2);
}

void TSupportSys::CurReadings_AddData(TObis pObis, std::vector<TSPS_CurReading_Item>& pList)
{
    pList.emplace_back(pObis, C_ICID_Data, 2);
}

// ================= lists =================

bool TSupportSys::Get_ObjectList_CurReadings_ByTarif(TError& pErr, std::vector<TSPS_CurReading_Row>& pResult)
{
    return BuildMeterList(*this, pErr, pResult, L"TSupportSys::Get_ObjectList_CurReadings_ByTarif",
                          [&pResult](const S_CurModel& pModel) {
                              // BuildMeterList has already limited the phases to 1 or 3, so the
                              // other branch is always three-phase.
                              if (pModel.Get_PhasesNum() == 1)
                                  AddTarifRows_1Ph(TarifCount(pModel), pResult);
                              else
                                  AddTarifRows_3Ph(TarifCount(pModel), pResult);
                          });
}

// No model check and no clearing: rows are appended to what pResult already holds, and pErr is
// never set.
bool TSupportSys::Get_ObjectList_CurReadings_ByTarif_1Ph(TError&, std::vector<TSPS_CurReading_Row>& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model))
        return false;
    AddTarifRows_1Ph(TarifCount(model), pResult);
    return true;
}

bool TSupportSys::Get_ObjectList_CurReadings_ByTarif_3Ph(TError&, std::vector<TSPS_CurReading_Row>& pResult)
{
    S_CurModel model;
    if (!Get_CurModel(model))
        return false;
    AddTarifRows_3Ph(TarifCount(model), pResult);
    return true;
}

// Needs no model and always returns true; rows are appended to pResult.
bool TSupportSys::Get_ObjectList_CurReadings_ByPhases(TError&, std::vector<TSPS_CurReading_Row>& pResult)
{
    for (const S_PhaseRow& row : C_PhaseRows)
        CurReadings_Add(RowKey(row.Key), TObis(row.Phase1), pResult, row.C2, row.C3, C_PhaseGroupC);
    return true;
}

bool TSupportSys::Get_ObjectList_CurReadings_ElNet(TError& pErr, std::vector<TSPS_CurReading_Item>& pResult)
{
    return BuildMeterList(*this, pErr, pResult, L"TSupportSys::Get_ObjectList_CurReadings_ElNet",
                          [&pResult](const S_CurModel&) {
                              for (const wchar_t* obis : C_ElNet)
                                  CurReadings_AddRegister(TObis(obis), pResult);
                          });
}

bool TSupportSys::Get_ObjectList_CurReadings_OtherRegisters(TError& pErr, std::vector<TSPS_CurReading_Item>& pResult)
{
    return BuildMeterList(*this, pErr, pResult, L"TSupportSys::Get_ObjectList_CurReadings_OtherRegisters",
                          [&pResult](const S_CurModel&) {
                              // The temperature register comes first, then the 36 registers in the
                              // order of the two tables.
                              CurReadings_AddRegister(TObis(C_Temperature), pResult);
                              for (const uint8_t c : C_OtherRegisters_C)
                                  for (const uint8_t d : C_OtherRegisters_D)
                                      CurReadings_AddRegister(Register(c, d, 255), pResult);
                          });
}

bool TSupportSys::Get_ObjectList_CurReadings_OtherData(TError& pErr, std::vector<TSPS_CurReading_Item>& pResult)
{
    return BuildMeterList(*this, pErr, pResult, L"TSupportSys::Get_ObjectList_CurReadings_OtherData",
                          [this, &pResult](const S_CurModel& pModel) {
                              // Adds the items of the default set for the current model, each with
                              // its flags.
                              AddDefSetItems(DefSets, TSPS_DefSet::C_GetCurReadings_OtherData, pModel, pResult);
                          });
}

bool TSupportSys::Get_ObjectList_CurReadings_Counters(TError& pErr, std::vector<TSPS_CurReading_Item>& pResult)
{
    return BuildMeterList(*this, pErr, pResult, L"TSupportSys::Get_ObjectList_CurReadings_Counters",
                          [this, &pResult](const S_CurModel& pModel) {
                              AddDefSetItems(DefSets, TSPS_DefSet::C_GetCurReadings_Counters, pModel, pResult);
                          });
}

} // namespace Korvel::Elmeter

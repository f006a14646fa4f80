#pragma once

// The maker's built-in models: the model codes by which a meter of the maker is recognised without a
// support set, and the codes of the model tests that single out particular models.
//
// A model code is the series mark followed by the model's three-digit number ("OVRA101"). It appears in
// the model sign of a meter whose logical device name carries the series mark ("ZRCOVRA101...") or whose
// device type names the model. A model test also accepts the maker's code followed by the number
// ("ZRC101"), the form of a logical device name with a star ("ZRC101*..." gives the sign "ZRC101.…").
// The default model is chosen by the first code of the one-phase, then the three-phase direct, then the
// three-phase transformer list that occurs in the upper-cased sign.
//
// The OvraF series (three-phase meters with a radio transmitter) has no model test of its own: its mark,
// searched in the upper-cased sign like the codes, follows the model number ("ZRCOVRA301-RF...").

#include <array>

namespace Korvel::Elmeter {

// The two codes of one model test.
struct S_SPS_ModelTest {
    const wchar_t* OwnCode;   // series mark and number
    const wchar_t* MakerCode; // maker's code and number
};

struct S_SPS_ModelCodeTable {
    const wchar_t* ManufacturerMark; // the first three characters of the maker's logical device names
    const wchar_t* SeriesMark;       // the product family word that may follow them
    const wchar_t* MakerSite;        // the maker's web site; empty until the maker names one
    std::array<const wchar_t*, 5> OnePhase;
    std::array<const wchar_t*, 7> ThreePhaseDirect;
    std::array<const wchar_t*, 1> ThreePhaseTrans;
    S_SPS_ModelTest OvraA; // one-phase with a cover-removal sensor
    S_SPS_ModelTest OvraB; // three-phase with a built-in communication module
    S_SPS_ModelTest OvraC;
    S_SPS_ModelTest OvraD; // one-phase with back-light modes
    S_SPS_ModelTest OvraE; // three-phase with back-light modes
    const wchar_t* OvraFSeriesMark; // three-phase meters with a radio transmitter
};

inline constexpr S_SPS_ModelCodeTable C_SPS_ModelCodes = {
    L"ZRC",
    L"OVRA",
    L"",
    {L"OVRA101", L"OVRA102", L"OVRA103", L"OVRA111", L"OVRA112"},
    {L"OVRA301", L"OVRA302", L"OVRA303", L"OVRA311", L"OVRA312", L"OVRA321", L"OVRA322"},
    {L"OVRA351"},
    {L"OVRA101", L"ZRC101"},
    {L"OVRA311", L"ZRC311"},
    {L"OVRA321", L"ZRC321"},
    {L"OVRA112", L"ZRC112"},
    {L"OVRA322", L"ZRC322"},
    L"-RF",
};

} // namespace Korvel::Elmeter

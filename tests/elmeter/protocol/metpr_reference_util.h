#pragma once

// What the reading, profile and display tests share: the rig with the shipped reference files (OBIS names,
// reading sets, event names) in its reference folder, a meter model chosen by its logical device name and
// SPODES version, and the opened connection with the meter's exchange record emptied.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "metpr_test_util.h"
#include "test_paths.h"

namespace metpr_test {

// The maker's models the display settings depend on: OvraA has the cover-removal symbol, OvraD the long-press
// button actions.
const TByteVector C_Ldn_OvraA = Ascii("ZRCOVRA1010044123456");
const TByteVector C_Ldn_OvraD = Ascii("ZRCOVRA1120044123456");

inline void CopyShippedReference(T_MeterRig& pRig)
{
    for (const char* name : {"obisref.dat", "cmddefset.dat", "eventref.dat"})
        std::filesystem::copy_file(std::filesystem::path(TestPath_InformerDir()) / name, pRig.Folder.Path() / name,
                                   std::filesystem::copy_options::overwrite_existing);
}

// The meter identifies as pLdn of SPODES pSpodesVersion; the program reads the start information, detects
// the model and is left with an empty exchange record.
inline void StartDetected(T_MeterRig& pRig, const TByteVector& pLdn = C_Ldn_OvraA,
                          const std::string& pSpodesVersion = "3.1")
{
    S_TestIdentity identity;
    identity.LDN = pLdn;
    identity.SpodesVersion = pSpodesVersion;
    TestMeter_AddIdentity(pRig.Meter, identity);
    CopyShippedReference(pRig);
    pRig.Start(E_Line::Tcp);
    ASSERT_TRUE(pRig.Open()) << pRig.Err.GetFrStr();
    pRig.Meter.ClearExchange();
}

inline std::string Op(const char* pOp, uint16_t pClass, const std::string& pObis, int pNumber)
{
    return std::string(pOp) + " " + std::to_string(pClass) + " " + pObis + " " + std::to_string(pNumber);
}

inline TDateTime Moment(uint16_t pYear, uint8_t pMonth, uint8_t pDay, uint8_t pHour, uint8_t pMinute)
{
    return TDateTime(pYear, pMonth, pDay, pHour, pMinute, 0, 0);
}

} // namespace metpr_test

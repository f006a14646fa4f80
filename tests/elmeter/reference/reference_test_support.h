#pragma once

// Helpers of the reference-data tests: a temporary reference folder, file writers, a log captured in a
// file, and start information of the maker's meters.

#include <filesystem>
#include <string>
#include <vector>

#include "../../std_system/log_test_support.h"
#include "zr_log.h"
#include "values/zr_meterstartinfo.h"
#include "zr_strings.h"
#include "reference/zr_supportsys.h"
#include "reference/zr_supportsys_hcf_models.h"
#include "test_paths.h"

namespace Korvel::Elmeter::Test {

// A temporary reference folder: the shared temporary folder, named as the reference data takes it.
class TTempDir : public Korvel::System::Test::TTempFolder {
public:
    // The folder as the reference data takes it: wide, with a trailing separator.
    std::wstring Folder() const { return Korvel::System::StrConvert_Utf8ToWStr(Path().string() + "/"); }
};

using Korvel::System::Test::ReadBytes;
using Korvel::System::Test::WriteBytes;

// UTF-8 of a wide text.
inline std::string U8(const std::wstring& pText) { return Korvel::System::StrConvert_WStrToUtf8(pText); }

// A master log writing UTF-8 files into its own folder, passes run by hand.
class TLogCapture {
public:
    Korvel::System::TLog Master;

    TLogCapture()
    {
        Korvel::System::TLog::S_InitParams params;
        params.Format = Korvel::System::TLog::C_FRM_TEXTFILE_UTF8B;
        params.LogPath = pvDir.Folder();
        params.FilePrefix = L"ref";
        params.MesPrefix = L"T";
        params.StartWriterThread = false;
        Korvel::System::TError err;
        Master.Init(err, params);
    }

    // Everything written so far, all files together.
    std::wstring Text()
    {
        Master.WriterPass();
        std::string bytes;
        for (const auto& entry : std::filesystem::directory_iterator(pvDir.Path()))
            bytes += ReadBytes(entry.path());
        return Korvel::System::StrConvert_Utf8ToWStr(bytes);
    }
    bool Contains(const std::wstring& pText) { return Text().find(pText) != std::wstring::npos; }

private:
    TTempDir pvDir;
};

// Start information of a SPODES meter whose logical device name is the maker's code, the series mark and
// pModelTail (model number and serial).
inline T_MeterStartInfo MakerMeter(const std::wstring& pModelTail, const std::wstring& pSerial,
                                   E_MeterProtocolIdent pProtocol = C_MetPr_SPODES)
{
    T_MeterStartInfo info(pProtocol);
    info.ClientAddr = 48;
    info.IsLDNContainSign = true;
    info.LDN.SetGood(std::wstring(C_SPS_ModelCodes.ManufacturerMark) + C_SPS_ModelCodes.SeriesMark + pModelTail);
    info.ManufactureSign.SetGood(C_SPS_ModelCodes.ManufacturerMark);
    info.Serial.SetGood(pSerial);
    info.DeviceType.SetGood(L"OVRA");
    info.SpodesVersionHi.SetGood(3);
    info.SpodesVersionLo.SetGood(0);
    return info;
}

// Initialises pSys on a copy of the shipped reference files in pDir.
inline bool InitOnShippedFiles(const TTempDir& pDir, TSupportSys& pSys)
{
    for (const char* name : {"obisref.dat", "cmddefset.dat", "eventref.dat"})
        std::filesystem::copy_file(std::filesystem::path(TestPath_InformerDir()) / name, pDir.Path() / name);
    TSupportSys::T_InitParams params;
    params.PathToLocalDB = pDir.Folder();
    Korvel::System::TError err;
    return pSys.Init(err, params) && !err.IsError();
}

// Detects a maker's meter (see MakerMeter) of the SPODES version and client address given.
inline ESPS_ModelDetectStatus DetectMeter(TSupportSys& pSys, const std::wstring& pModelTail, uint32_t pSpodesVersion,
                                          uint32_t pClientAddr = 48, E_MeterProtocolIdent pProtocol = C_MetPr_SPODES,
                                          const std::wstring& pSerial = L"1")
{
    T_MeterStartInfo meter = MakerMeter(pModelTail, pSerial, pProtocol);
    meter.SpodesVersionHi.SetGood(pSpodesVersion);
    meter.ClientAddr = pClientAddr;
    Korvel::System::TError err;
    ESPS_ModelDetectStatus mode = C_SPS_NotSet;
    bool changed = false;
    pSys.SetModel(err, meter, mode, changed);
    return mode;
}

} // namespace Korvel::Elmeter::Test

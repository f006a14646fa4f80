// libFuzzer entry point for the buffer of a profile as the meter sends it, decoded into rows against a
// capture list: the first byte gives the number of columns (below 8; a clock, scaled and plain registers,
// the operating time, in turn), the rest is the buffer's A-XDR data. Besides the sanitizers it checks the
// one promise of the decoder a caller builds on: with columns, every row has exactly one cell per column.

#include <cstddef>
#include <cstdint>

#include "values/zr_metervalue_profile.h"

using namespace Korvel::Elmeter;
using namespace Korvel::System;

namespace {

void AddColumns(T_MeterValue_ProfileColumns& pColumns, unsigned pCount)
{
    for (unsigned c = 0; c < pCount; ++c) {
        switch (c % 4) {
        case 0: pColumns.AddCaptureObject(TObis(L"0.0.1.0.0.255"), C_ICID_Clock, 2); break;
        case 1:
            pColumns.AddCaptureObject(TObis(L"1.0.1.29.0.255"), C_ICID_Register, 2);
            pColumns.Items.back().Scaler.Edizm = C_COSEM_Unit_WattHour;
            pColumns.Items.back().Scaler.Scaler = -3;
            break;
        case 2: pColumns.AddCaptureObject(TObis(L"0.0.96.8.0.255"), C_ICID_Register, 2); break;
        default: pColumns.AddCaptureObject(TObis(L"0.0.96.11.0.255"), C_ICID_Data, 2); break;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, std::size_t pSize)
{
    if (pSize == 0)
        return 0;
    const unsigned columns = pData[0] % 8;
    TSmartBuffer data(TByteVector(pData + 1, pData + pSize));
    T_DLMS_DataResult result;
    TError err;
    if (!result.Data.Parse(err, data))
        return 0;
    T_MeterValue_ProfileRows rows;
    AddColumns(rows.ProfileColumns, columns);
    if (!rows.ParseFromResult(err, result, 2))
        return 0;
    for (const T_MeterValue_ProfileRows::TRow& row : rows.Items) {
        if (columns != 0 && row.Cells.size() != columns)
            __builtin_trap();
        row.GetFrStr_Reshape();
        for (const TVariant& cell : row.Cells)
            cell.GetFrStr();
    }
    rows.GetFrStr_Value(true);
    return 0;
}

// A-XDR decode and encode speed on the shapes meters send in bulk: a load profile of 30 000 rows
// (about 1 MB) and 10 000 rows of a date-time and eight double-longs. A decode is timed with the free of
// its tree (DecodeAndFree) and alone (Decode, the tree freed outside the timing). Run from a Release build;
// the figures are time per decode or encode and MB/s (bytes_per_second).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <iostream>

#include "values/zr_metervalue_profile.h"
#include "zr_xdr.h"

using namespace Korvel::System;
using namespace Korvel::Elmeter;

namespace {

constexpr unsigned C_ProfileRows = 30000;
constexpr unsigned C_WideRows = 10000;
constexpr unsigned C_WideColumns = 8;

TDateTime RowTime(unsigned pRow)
{
    TDateTime dt;
    dt.Year = 2024;
    dt.Month = 1 + pRow % 12;
    dt.Day = 1 + pRow % 28;
    dt.DayOfWeek = 1 + pRow % 7;
    dt.Hours = pRow % 24;
    dt.Minutes = (pRow * 30) % 60;
    dt.Seconds = 0;
    dt.mSeconds = 0;
    return dt;
}

// Each row: a date-time octet-string, two double-long-unsigned, two long-unsigned and an unsigned.
TXDR_Variant MakeLoadProfile()
{
    TXDR_Variant var;
    TXDR_Array* rows = var.SetTag_Array();
    for (unsigned r = 0; r < C_ProfileRows; ++r) {
        auto* row = static_cast<TXDR_Structure*>(rows->AddItem(ZRC_XDRT_Structure));
        TDateTime dt = RowTime(r);
        row->AddItemValue_OSAsDateTime(dt);
        row->AddItemValue_UInt32(100000 + r);
        row->AddItemValue_UInt32(200000 + r);
        row->AddItemValue_UInt16(static_cast<uint16_t>(r));
        row->AddItemValue_UInt16(static_cast<uint16_t>(r * 3));
        row->AddItemValue_UInt8(static_cast<uint8_t>(r));
    }
    return var;
}

// Each row: a date-time octet-string and eight double-longs.
TXDR_Variant MakeWideRows()
{
    TXDR_Variant var;
    TXDR_Array* rows = var.SetTag_Array();
    for (unsigned r = 0; r < C_WideRows; ++r) {
        auto* row = static_cast<TXDR_Structure*>(rows->AddItem(ZRC_XDRT_Structure));
        TDateTime dt = RowTime(r);
        row->AddItemValue_OSAsDateTime(dt);
        for (unsigned c = 0; c < C_WideColumns; ++c)
            row->AddItemValue_Int32(static_cast<int32_t>(r * C_WideColumns + c) - 40000);
    }
    return var;
}

TSmartBuffer EncodeOrDie(const TXDR_Variant& pVar)
{
    TError err;
    TSmartBuffer bytes;
    if (!pVar.Encode(err, bytes)) {
        std::wcerr << L"encode failed: " << err.GetFrStr() << std::endl;
        std::abort();
    }
    return bytes;
}

// With pFreeTimed the tree goes within the timed iteration (the variant ends with it); else after the timing.
void Decode(benchmark::State& pState, const TXDR_Variant& pSource, bool pFreeTimed)
{
    TSmartBuffer bytes = EncodeOrDie(pSource);
    for (auto _ : pState) {
        bytes.SetIndex(0);
        TError err;
        TXDR_Variant var;
        if (!var.Parse(err, bytes))
            pState.SkipWithError("decode failed");
        benchmark::DoNotOptimize(var.Cur.get());
        if (!pFreeTimed) {
            pState.PauseTiming();
            var.Reset();
            pState.ResumeTiming();
        }
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * bytes.GetSize());
    pState.counters["bytes"] = bytes.GetSize();
}

void Encode(benchmark::State& pState, const TXDR_Variant& pSource)
{
    const unsigned size = EncodeOrDie(pSource).GetSize();
    for (auto _ : pState) {
        TError err;
        TSmartBuffer bytes;
        if (!pSource.Encode(err, bytes))
            pState.SkipWithError("encode failed");
        benchmark::DoNotOptimize(bytes.data());
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * size);
}

void BM_LoadProfile_DecodeAndFree(benchmark::State& pState)
{
    Decode(pState, MakeLoadProfile(), true);
}

void BM_LoadProfile_Decode(benchmark::State& pState)
{
    Decode(pState, MakeLoadProfile(), false);
}

void BM_LoadProfile_Encode(benchmark::State& pState)
{
    Encode(pState, MakeLoadProfile());
}

void BM_WideRows_DecodeAndFree(benchmark::State& pState)
{
    Decode(pState, MakeWideRows(), true);
}

void BM_WideRows_Decode(benchmark::State& pState)
{
    Decode(pState, MakeWideRows(), false);
}

void BM_WideRows_Encode(benchmark::State& pState)
{
    Encode(pState, MakeWideRows());
}

// The whole road of a profile read: the bytes into A-XDR, then into the rows of the profile value.
void BM_LoadProfile_DecodeToRows(benchmark::State& pState)
{
    TSmartBuffer bytes = EncodeOrDie(MakeLoadProfile());
    for (auto _ : pState) {
        bytes.SetIndex(0);
        TError err;
        T_DLMS_DataResult result;
        T_MeterValue_ProfileRows rows;
        if (!result.Data.Parse(err, bytes) || !rows.ParseFromResult(err, result, 2))
            pState.SkipWithError("decode failed");
        benchmark::DoNotOptimize(rows.Items.data());
    }
    pState.SetBytesProcessed(static_cast<int64_t>(pState.iterations()) * bytes.GetSize());
}

} // namespace

BENCHMARK(BM_LoadProfile_DecodeAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfile_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfile_Encode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadProfile_DecodeToRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideRows_DecodeAndFree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideRows_Decode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WideRows_Encode)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

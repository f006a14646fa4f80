#pragma once

// Values around a firmware upgrade (version string, images waiting for activation, the activation
// schedule), the power-quality threshold set and the list of meters a data collector serves.
// All members are held by value, so the implicit copies are deep.

#include <cstdint>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_obis.h"
#include "values/zr_scmd_result.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// The firmware version text "HH.LL-dd.mm.yyyy" or "<any>.HHLL-dd.mm.yyyy" with its number and build date
// taken out. Set from a variant it keeps only the text.
class T_MeterValue_WareVersion : public T_MeterValue_String {
public:
    // Major × 100 + minor.
    uint32_t VerHHLL = 0;
    uint32_t VerHH = 0;
    uint32_t VerLL = 0;
    Korvel::System::TDateTime VerDate;

    T_MeterValue_WareVersion();

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

private:
    bool ParseVersionText(Korvel::System::TError& pErr);
};

// image_to_activate_info of the image transfer object (class 18).
class T_MeterValue_ImageTrInfo : public T_MeterValueBase {
public:
    struct S_Item {
        uint32_t Size = 0;
        Korvel::System::TSmartBuffer Ident;
        Korvel::System::TSmartBuffer Sign;
    };

    std::vector<S_Item> Items;

    T_MeterValue_ImageTrInfo() : T_MeterValueBase(C_MVT_ImageTrInfo) {}

    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// executed_script of a single action schedule (class 22, attribute 2).
class T_MeterValue_ExecScript : public T_MeterValueBase {
public:
    TObis ScriptObis;
    uint16_t ScriptID = 0;

    T_MeterValue_ExecScript() : T_MeterValueBase(C_MVT_ExecScript) {}

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// execution_time of a single action schedule (class 22, attribute 4): time and date joined per entry.
class T_MeterValue_ExecTime : public T_MeterValueBase {
public:
    std::vector<Korvel::System::TDateTime> Values;

    T_MeterValue_ExecTime() : T_MeterValueBase(C_MVT_ExecTime) {}

    // No entry carries a full date (year, month and day all non-zero).
    bool IsDisabled() const;

    void VM_Clear() override { Values.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// A single action schedule object (class 22); attributes 2, 3 and 4 go to their own fields.
class T_MeterValue_ActionSchedule : public T_MeterValueBase {
public:
    enum E_Types : int32_t {
        C_Type_1_WCN = 1,
        C_Type_TimeSame_WCN = 2,
        C_Type_TimeSame_WCA = 3,
        C_Type_TimeDiff_WCN = 4,
        C_Type_TimeDiff_WCA = 5,
    };

    T_MeterValue_ExecScript Script;
    T_MeterValue_SIntWithDict Type;
    T_MeterValue_ExecTime Times;

    T_MeterValue_ActionSchedule();

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// One power-quality threshold set: lower and upper threshold and pause registers of one quantity, the
// editing bounds and defaults from the reference data, and the outcome of writing each register.
class T_MeterValue_QualitySet : public T_MeterValueBase {
public:
    E_ThresoldObjectType Type = C_Type_Unknown;
    T_MeterValue_Scaled MinValue;
    T_MeterValue_Scaled MaxValue;
    T_MeterValue_Scaled TimeValue;
    double MinVal = 0;
    double MaxVal = 0;
    double DefMin = 0;
    double DefMax = 0;
    int32_t MinTime = 0;
    int32_t MaxTime = 0;
    int32_t DefTime = 0;
    T_ScriptCmdResult WriteResult_MinValue;
    T_ScriptCmdResult WriteResult_MaxValue;
    T_ScriptCmdResult WriteResult_TimeValue;

    T_MeterValue_QualitySet() : T_MeterValueBase(C_MVT_QualitySet) {}

    // Only the registers the meter has are touched.
    void SetReadMode_All(int pMode);
    void SetWiteMode_All(int pMode);
    // 0 MinValue, 1 MaxValue, any other index TimeValue.
    T_MeterValue_Scaled& Val(unsigned pIdx);
    const T_MeterValue_Scaled& Val(unsigned pIdx) const;
    bool IsErrorOccurs() const;
    // Any register needs writing. Hides the base query on purpose: the set itself is never written.
    bool IsWriteNeeded() const;
    Korvel::System::UnicodeString GetFrStr_TypeName() const { return GetName_E_ThresoldObjectType(Type); }

    // Type, bounds and write results stay: they come from the reference data and the last write.
    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    // The result's attribute number is the register index (0, 1, 2); any other changes nothing.
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// The meters a data collector serves (data object 0.0.94.7.128.255, attribute 2). Repeated reads append.
class T_MeterValue_AUSPD_MeterList : public T_MeterValueBase {
public:
    std::vector<T_AUSPD_MeterItem> Meters;

    T_MeterValue_AUSPD_MeterList() : T_MeterValueBase(C_MVT_AUSPD_MeterList) {}

    void VM_Clear() override { Meters.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

    // Each appends only what it read whole.
    bool ParseItem(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure* pVal);
    bool ParseInterfaces(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure& pVal,
                         T_AUSPD_MeterItem& pItem);
    bool ParseInterfaceItem(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure* pVal,
                            T_AUSPD_MeterItem& pItem);
};

} // namespace Korvel::Elmeter

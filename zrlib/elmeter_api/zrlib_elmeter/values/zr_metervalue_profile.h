#pragma once

// The values of a profile generic object (capture objects, buffer rows with their columns and the row
// selector, the sort object) and of the tariff calendar (activity calendar and special days table).

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterstructs.h"
#include "values/zr_metervalue.h"
#include "values/zr_metervalue_simple.h"
#include "values/zr_obis.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"
#include "zr_variant.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// ---- profile generic (class 7) ----

// The capture objects (attribute 3): one item per column, in the meter's order.
class T_MeterValue_ProfileColumns : public T_MeterValueBase {
public:
    struct S_Item {
        T_DLMS_CaptureObjectDefinition ColObject;
        T_DLMS_Scaler Scaler;
        // A short heading; empty unless a caller sets it.
        Korvel::System::UnicodeString Header;
        // Filled by the meter protocol from the reference data, like IsEventCode.
        Korvel::System::UnicodeString FullName;
        bool IsEventCode = false;
        // Why the column shows less than it should (its scaler could not be read ...); empty when all is well.
        Korvel::System::UnicodeString Error;

        Korvel::System::UnicodeString GetFrStr() const;
        bool IsScaled() const { return Scaler.Edizm != C_COSEM_Unit_NoSpecified; }
        // Clock time or a daylight-saving bound.
        bool IsDateTime() const;
    };

    std::vector<S_Item> Items;

    T_MeterValue_ProfileColumns() : T_MeterValueBase(C_MVT_ProfileColumns) {}

    unsigned GetCount() const { return static_cast<unsigned>(Items.size()); }
    // Null past the end.
    S_Item* GetItemOnIndex(unsigned pIdx);
    const S_Item* GetItemOnIndex(unsigned pIdx) const;
    // The all-zero code past the end.
    TObis GetColumnObis(unsigned pColIdx) const;
    // The first column whose definition equals pObj (Enabled not compared), or -1.
    int GetIndexOnColObject(const T_DLMS_CaptureObjectDefinition& pObj) const;
    void AddCaptureObject(TObis pObis, unsigned short pClassID, unsigned char pAttrNo);
    // The clock time (0.0.1.0.0.255, attribute 2) and the operating-time counter (0.0.96.8.0.255,
    // attribute 2); the class id is not looked at.
    bool IsColumn_TS(unsigned pColIdx) const;
    bool IsColumn_TOP(unsigned pColIdx) const;

    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;

private:
    bool IsColumnAttr2(unsigned pColIdx, TObis pObis) const;
};

// The buffer (attribute 2) with the columns that describe its cells and the selector of the rows to read.
// The columns are read first (through ProfileColumns) and survive Clear, so a repeated buffer read needs
// no second read of the capture objects.
class T_MeterValue_ProfileRows : public T_MeterValueBase {
public:
    struct S_Selector {
        enum E_SelectorType : int32_t {
            C_None = 0,
            C_ByDate = 1,
            C_ByRows = 2,
        };

        E_SelectorType SelectorType = C_None;
        Korvel::System::TDateTime FromDate;
        Korvel::System::TDateTime ToDate;
        uint32_t FromRow = 0;
        uint32_t ToRow = 0;
    };

    // A value a row keeps beside its cells: the status and the value of a meter value, without the rest of one
    // (a profile holds a pair of them per row, and a whole meter value is several hundred bytes).
    template <class TValue>
    struct T_RowValue {
        E_MeterValueStatus Status = C_MVS_Empty;
        TValue Value{};

        bool IsGood() const { return Status == C_MVS_Good; }
        bool IsEmpty() const { return Status == C_MVS_Empty; }
        void SetGood(const TValue& pValue)
        {
            Value = pValue;
            Status = C_MVS_Good;
        }
    };

    struct TRow {
        // Set when the row has a clock column, like TimeOper with an operating-time column.
        T_RowValue<Korvel::System::TDateTime> TimeStamp;
        T_RowValue<uint64_t> TimeOper;
        Korvel::System::UnicodeString EventName;
        // Cell c is always the value of column c: an element that does not convert leaves a
        // Tag_Unknown cell whose Details say why. With the columns known, a row has exactly one cell per
        // column: a short row is filled with such empty cells, a long one is cut.
        std::vector<Korvel::System::TVariant> Cells;
        // How many elements the meter sent for the row.
        uint32_t MeterCells = 0;

        unsigned GetCount() const { return static_cast<unsigned>(Cells.size()); }
        // The row was filled or cut to the columns.
        bool IsReshaped() const { return MeterCells != Cells.size(); }
        // What was done to a filled or cut row; empty for a row that matched its columns.
        Korvel::System::UnicodeString GetFrStr_Reshape() const;
        // Appends exactly one cell for the element (a placeholder when it does not convert, and then
        // false with one error item). pColumnInfo may be null: no scaling, date-times by content only.
        bool AddItemFromXDR(Korvel::System::TError& pErr, Korvel::System::TXDR_Base* pXDRValue,
                            const T_MeterValue_ProfileColumns::S_Item* pColumnInfo);
    };

    T_MeterValue_ProfileColumns ProfileColumns;
    S_Selector Selector;
    std::vector<TRow> Items;

    T_MeterValue_ProfileRows() : T_MeterValueBase(C_MVT_ProfileRows) {}

    // The access selection of Selector: nothing for C_None, else the selector byte and its parameters.
    bool EncodeSelector(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pRes) const;

    unsigned GetCount() const { return static_cast<unsigned>(Items.size()); }
    TRow* GetItemOnIndex(unsigned pIdx);
    const TRow* GetItemOnIndex(unsigned pIdx) const;
    TObis GetColumnObis(unsigned pColIdx) const { return ProfileColumns.GetColumnObis(pColIdx); }
    const T_DLMS_Scaler* GetScalerOnColumn(unsigned pColumn) const;

    // Only the rows: the columns and the selector stay.
    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    // Appends the rows of the buffer; cells that do not convert become placeholders and the parse goes
    // on; only a buffer that is not an array, or an entry that is not a structure, fails it. With the
    // columns known, every row gets one cell per column (see TRow::Cells).
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// One capture object definition (the sort object, attribute 5).
class T_MeterValue_CaptObject : public T_MeterValueBase {
public:
    T_DLMS_CaptureObjectDefinition Value;

    T_MeterValue_CaptObject() : T_MeterValueBase(C_MVT_CaptObject) {}

    void VM_Clear() override { Value.Clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override { return Value.GetFrStr(); }
    // Takes any integer kind for the numbers, unlike the capture object list.
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

// ---- activity calendar (class 20) and special days table (class 11) ----

// One tariff calendar: name, seasons, weeks and day profiles. Each attribute is parsed on its own
// (2..5 active, 6..9 passive) and replaces only its own part.
class T_MeterValue_Calendar : public T_MeterValueBase {
public:
    static constexpr unsigned C_DaysInWeek = 7;
    using TWeekDays = std::array<uint8_t, C_DaysInWeek>;

    // Short week-day names of the text form, Monday first.
    static const std::array<const wchar_t*, C_DaysInWeek> DayNames;

    struct T_Season {
        std::string Name;
        Korvel::System::TDateTime Start;
        std::string WeekName;
    };

    struct T_Week {
        std::string Name;
        // Day profile identifiers, Monday first.
        TWeekDays Days{};
    };

    struct T_DaySwitch {
        // Only the time fields are used.
        Korvel::System::TDateTime Start;
        // The tariffication script table.
        TObis LN = TObis(0x00000A0064FFULL);
        // The script selector, which is the tariff number.
        uint16_t Tarif = 0;
    };

    struct T_Sutras {
        uint8_t ID = 0;
        std::vector<T_DaySwitch> Switchs;

        // Start pHour:pMinutes:00.000 with empty date fields. The reference lives in Switchs: valid
        // until the next append.
        T_DaySwitch& AddSwitch(unsigned char pHour, unsigned char pMinutes, uint16_t pTarif);
    };

    std::string Name;
    std::vector<T_Season> Seasons;
    std::vector<T_Week> Weeks;
    std::vector<T_Sutras> Days;

    T_MeterValue_Calendar() : T_MeterValueBase(C_MVT_Calendar) {}

    // The builders return a reference into their list: valid until the next append to it.
    T_Sutras& AddSutras(unsigned char pID);
    T_Week& AddWeek(const std::string& pName, unsigned char dID_1, unsigned char dID_2, unsigned char dID_3,
                    unsigned char dID_4, unsigned char dID_5, unsigned char dID_6, unsigned char dID_7);
    T_Week& AddWeek(const std::string& pName, const TWeekDays& pDaysID);
    // Starts at midnight of that date; day of week not specified.
    T_Season& AddSeason(const std::string& pName, unsigned short pYear, unsigned char pMonth, unsigned char pDay,
                        const std::string& pWeekName);

    Korvel::System::UnicodeString GetFrStr_Seasons() const;
    Korvel::System::UnicodeString GetFrStr_Weeks() const;
    Korvel::System::UnicodeString GetFrStr_Days() const;

    // One attribute each; a list changes only when its whole attribute parsed.
    bool Parse_CalendarName(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool Parse_Seasons(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool Parse_Weeks(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
    bool Parse_Days(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);

    void VM_Clear() override;
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

class T_MeterValue_SpecialDays : public T_MeterValueBase {
public:
    struct T_SpDay {
        uint16_t Index = 0;
        // Only the date fields are used; wildcards allowed.
        Korvel::System::TDateTime Date;
        uint8_t DayID = 0;
    };

    std::vector<T_SpDay> Items;

    T_MeterValue_SpecialDays() : T_MeterValueBase(C_MVT_SpecialDays) {}

    // 0 without entries.
    uint16_t GetMaxIndex() const;
    // Appends an entry for that day and month of every year, indexed after the largest index; returns
    // the new index.
    uint16_t AddDay(unsigned char pDay, unsigned char pMonth, unsigned char pDayID);

    void VM_Clear() override { Items.clear(); }
    void VM_Assign(const T_MeterValueBase& pSrc) override;
    Korvel::System::UnicodeString VM_GetFrStr_Value() const override;
    bool VM_ParseFromResult(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult) override;
};

} // namespace Korvel::Elmeter

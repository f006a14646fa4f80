// The profile configuration of the SPODES handler: a profile's buffer cleared, its capture list and capture
// period written, and for the two display lists their frozen event symbols, backlight, button action and
// button delay — each part as the model's description allows it — and the display part of the profile read.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "protocol/zr_metpr_spodes.h"
#include "script/zr_scmd_profile.h"
#include "reference/zr_supportsys.h"

namespace Korvel::Elmeter {

using Korvel::System::TError;
using Korvel::System::TXDR_Variant;
using Korvel::System::UnicodeString;

namespace {

// Method 1 of the profile generic class. The clear step calls it through ActionRequest with no
// parameter.
constexpr unsigned C_Method_ProfileReset = 1;
// The attribute that the capture list is written to. Its value is an array with one four-field
// structure per column.
constexpr unsigned C_Attr_CaptureObjects = 3;
constexpr unsigned C_Attr_ProfileCapturePeriod = 4;
// The value attribute of every data object this file reads or writes: the external period object,
// the display configuration, the button delay, and the frozen-symbol state and filter.
constexpr unsigned C_Attr_Value = 2;
// The divisor used when the external period object holds minutes. For example, a period of 1800 s
// is written as 30.
constexpr uint32_t C_SecondsPerMinute = 60;
// Above this SPODES version a double-long-unsigned period object counts seconds, up to it minutes.
constexpr uint32_t C_SpodesVer_PeriodInSeconds = 3;

// This object is loaded as a variant because the meter may hold it as an unsigned or as a bit
// string. Both the write and the display read have one branch for each form.
const wchar_t* const C_Obis_DisplayConfig = L"0.0.96.4.1.255";
// The button delay object. It is written as an unsigned8 from LCD_ButtonDelaySec, but only after
// FitsIn has checked the value against 255.
const wchar_t* const C_Obis_ButtonDelay = L"0.0.96.5.133.255";
// The display configuration as an unsigned: bit value 4 the backlight, the two low bits the long-press action.
constexpr uint8_t C_Flag_Backlight = 0x04;
// The write clears these two bits before it ORs in the new action, so no trace of the old action
// code is left. For example, 0x05 with the backlight set off becomes 0x01.
constexpr uint8_t C_Mask_ButtonAction = 0x03;
// The display configuration as a bit string: the backlight bit.
constexpr unsigned C_Bit_Backlight = 14;

// Used by both the bit-string and the unsigned branches of the display write when the asked mode
// is neither off nor on.
const wchar_t* const C_LightModeNotSupported = L"Данная модель не поддерживает этот режим подсветки LCD";
// Also used by the display read when the configuration is neither an unsigned nor a bit string.
const wchar_t* const C_ExpectedUInt = L"Режим подсветки LCD. Ожидался тип UINT";

// One frozen event symbol of a display list: its value, whether the model has it, its bit in the state and
// filter strings.
struct S_FrozenSymbol {
    // Points into the command. The write reads this field's request flag and value; the display
    // read sets it good, bad or not supported.
    T_MeterValue_Bool* Value;
    // Comes from the model description. A symbol that is not present is refused on write and
    // reported as not supported on read, without touching its bit.
    bool Present;
    // The same bit index is used in the state string and in the filter string.
    unsigned Bit;
    const wchar_t* Missing; // the refusal to write it on a model without it
    const wchar_t* NoBit;   // the display read cannot take its bit
};

// In the order the write checks them.
std::vector<S_FrozenSymbol> FrozenSymbols(T_ScriptCmd_GetProfile& pCmd)
{
    // The vector is rebuilt on each call. Its Value pointers refer to the command's own fields, so
    // they are valid only while pCmd is.
    const TSPS_EditableProfileItem& info = pCmd.EditParam;
    return {
        {&pCmd.LCD_FS_CaseCover, info.LCD_FS_Pres_CaseCover, 6,
         L" не поддерживает замороженный символ 'Корпус открыт'", L"Не смог определить бит символа 'корпус открыт'"},
        {&pCmd.LCD_FS_CoverRem, info.LCD_FS_Pres_CoverRem, 4,
         L" не поддерживает замороженный символ 'Снята защитная крышка'",
         L"Не смог определить бит символа 'снята защитная крышка'"},
        {&pCmd.LCD_FS_Magnetic, info.LCD_FS_Pres_Magnetc, 5, L" не поддерживает замороженный символ 'Воздействие МП'",
         L"Не смог определить бит символа 'воздействие МП'"},
        {&pCmd.LCD_FS_TermCover, info.LCD_FS_Pres_TermCover, 7,
         L" не поддерживает замороженный символ 'Снята крышка клеммной колодки'",
         L"Не смог определить бит символа 'открыта крышка клеммника'"},
    };
}

// The prefix of the refusal messages in the clear, capture-list and period steps.
UnicodeString ProfileText(const T_ScriptCmd_GetProfile& pCmd)
{
    return L"Профиль " + pCmd.LN.GetAsDecString();
}

// A value the read could not give takes the status of the object it depends on.
void MarkLike(T_MeterValueBase& pValue, const T_MeterValueBase& pSource)
{
    // Clear comes first so that no earlier value is left beside the copied status and bad reason.
    pValue.Clear();
    pValue.SetStatus(pSource.GetStatus());
    pValue.BadReason = pSource.BadReason;
}

// A number written into a narrower type: refused, never cut.
bool FitsIn(TError& pErr, uint64_t pValue, uint64_t pMax, const wchar_t* pWhat)
{
    // For example, a delay of 300 checked against 255 fails with "300 > 255". The caller's &&
    // chain then sends nothing.
    if (pValue <= pMax)
        return true;
    pErr.Set_InvalidData(UnicodeString(pWhat) + L" не помещается в тип объекта",
                         std::to_wstring(pValue) + L" > " + std::to_wstring(pMax));
    return false;
}

// Returned on the heap so that callers can pass *UnsignedXdr(...) straight to SetRequest. The
// temporary lives until the end of that full expression.
std::unique_ptr<Korvel::System::TXDR_Base> UnsignedXdr(uint8_t pValue)
{
    auto item = std::make_unique<Korvel::System::TXDR_UInt8>();
    item->SetValue(pValue);
    return item;
}

// Wraps a modified bool vector for writing back: the frozen-symbol state and filter, or the
// bit-string form of the display configuration.
std::unique_ptr<Korvel::System::TXDR_Base> BitsXdr(const std::vector<bool>& pBits)
{
    auto item = std::make_unique<Korvel::System::TXDR_BitString>();
    item->Value = pBits;
    return item;
}

} // namespace

// ================= write =================

bool T_MetPr_Spodes::ExecCMD_SetProfile(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    // Unlike the read command, the write refreshes both names every time and does not keep names
    // the caller supplied.
    pCmd->ProfileFullName = Informer().GetObisName_Full(pCmd->LN);
    pCmd->ProfileShortName = Informer().GetObisName_Short(pCmd->LN);
    // If the lookup fails, the command ends with the lookup's error. The read command instead goes
    // on with an empty description.
    bool ok = Informer().Get_Info_EditableProfiles(pErr, pCmd->LN, pCmd->EditParam);
    // Taken before any step runs. The clear step below uses it to decide whether a new capture
    // list forces the buffer to be cleared.
    const bool writeColumns = pCmd->Rows.ProfileColumns.IsWriteNeeded();
    // A new capture list makes the old rows meaningless: the buffer goes first (a display list has none).
    if (ok && (pCmd->ClearProfile || (writeColumns && !pCmd->EditParam.IsLCD())))
        ok = ECMD_SetProfile_Clear(pErr, pCmd);
    // Each step runs only if every step before it succeeded. When a step fails, the later steps
    // are not called and their write results are left untouched.
    if (ok && writeColumns)
        ok = ECMD_SetProfile_CaptureList(pErr, pCmd);
    if (ok && pCmd->Period.IsWriteNeeded())
        ok = ECMD_SetProfile_CapturePeriod(pErr, pCmd);
    if (ok && pCmd->IsWriteNeeded_LCD_FS())
        ok = ECMD_SetProfile_LCD_FS(pErr, pCmd);
    if (ok && (pCmd->LCD_LightMode.IsWriteNeeded() || pCmd->LCD_ButtonAction.IsWriteNeeded()))
        ok = ECMD_SetProfile_LCD_Config(pErr, pCmd);
    if (ok && pCmd->LCD_ButtonDelaySec.IsWriteNeeded())
        ok = ECMD_SetProfile_LCD_ButtonDelay(pErr, pCmd);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_Clear(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    // Set first so that a refusal still leaves a recorded outcome instead of a result from an
    // earlier run.
    pCmd->WriteResult_ClearProfile.Set_NotStarted();
    // The model description gates the action: when clearing is not allowed, no request is sent.
    bool ok = pCmd->EditParam.EditAllowed_Clear;
    if (!ok)
        pErr.Set_NotSupported(ProfileText(*pCmd) + L" не поддерживает очистку", L"");
    else
        ok = ActionRequest(pErr, pCmd->LN, C_ICID_ProfileGeneric, C_Method_ProfileReset);
    pCmd->WriteResult_ClearProfile.Set(ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_CaptureList(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    pCmd->WriteResult_CaptureObjects.Set_NotStarted();
    const std::vector<T_MeterValue_ProfileColumns::S_Item>& columns = pCmd->Rows.ProfileColumns.Items;
    bool ok = true;
    // Both checks run. If both fail, pErr holds the empty-list message because that one is set
    // last.
    if (!pCmd->EditParam.EditAllowed_CaptureList) {
        pErr.Set_NotSupported(ProfileText(*pCmd) + L" не поддерживает установку списка захвата", L"");
        ok = false;
    }
    if (columns.empty()) {
        pErr.Set_NoData(ProfileText(*pCmd) + L". Попытка записать пустой список захвата", L"");
        ok = false;
    }
    TXDR_Variant list;
    // The array belongs to list. The structures added to it below become its elements.
    Korvel::System::TXDR_Array* array = list.SetTag_Array();
    for (std::size_t i = 0; ok && i < columns.size(); ++i) {
        // Every column is written, whatever its Enabled flag.
        const T_DLMS_CaptureObjectDefinition& column = columns[i].ColObject;
        // The attribute number goes out as a signed integer, so only -128..127 pass. The data
        // index must fit 0..65535.
        if (column.AttrNo < INT8_MIN || column.AttrNo > INT8_MAX) {
            pErr.Set_InvalidData(L"Номер атрибута столбца не помещается в тип integer", column.GetFrStr());
            ok = false;
        } else {
            ok = FitsIn(pErr, column.DataIdx, UINT16_MAX, L"Индекс данных столбца");
        }
        if (!ok)
            break;
        // Each structure holds, in order: the class id as unsigned16, the logical name as an octet
        // string, the attribute as integer, and the data index as unsigned16.
        auto* def = static_cast<Korvel::System::TXDR_Structure*>(array->AddItem(Korvel::System::ZRC_XDRT_Structure));
        def->AddItemValue_UInt16(static_cast<uint16_t>(column.ICID));
        def->AddItemValue_OSAsObis(column.LN.IntVal);
        def->AddItemValue_Int8(static_cast<int8_t>(column.AttrNo));
        def->AddItemValue_UInt16(static_cast<uint16_t>(column.DataIdx));
    }
    // Nothing is sent when any column was refused. The loop stops at the first bad column.
    if (ok)
        ok = SetRequest(pErr, pCmd->LN, C_ICID_ProfileGeneric, C_Attr_CaptureObjects, list);
    pCmd->WriteResult_CaptureObjects.Set(ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_CapturePeriod(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    T_ScriptCmdResult& outcome = pCmd->WriteResult_CapturePeriod;
    outcome.Set_NotStarted();
    const TSPS_EditableProfileItem& info = pCmd->EditParam;
    // Period.Value counts seconds. In the external-object branch it is divided down only when the
    // object holds minutes.
    const uint64_t seconds = pCmd->Period.Value;
    const wchar_t* const what = L"Период захвата, с";
    bool ok = false;
    if (!info.EditAllowed_Period) {
        pErr.Set_NotSupported(ProfileText(*pCmd) + L" не поддерживает установку периода захвата", L"");
    } else if (info.PeriodWriteAlgorithm == TSPS_EditableProfileItem::C_Direct) {
        // Direct writing: attribute 4 of the profile itself takes the period in seconds as
        // double-long-unsigned.
        Korvel::System::TXDR_UInt32 value;
        value.SetValue(static_cast<uint32_t>(seconds));
        // The value is set before the range check, but SetRequest is reached only when FitsIn
        // passes.
        ok = FitsIn(pErr, seconds, UINT32_MAX, what) &&
             SetRequest(pErr, pCmd->LN, C_ICID_ProfileGeneric, C_Attr_ProfileCapturePeriod, value);
    } else if (info.PeriodWriteAlgorithm == TSPS_EditableProfileItem::C_ExtObject) {
        const TObis object = info.ExtObject_Period;
        T_DLMS_DataResult current;
        // The external object is read first, because only the type it holds now tells how to
        // encode the new period.
        if (!GetRequest(pErr, object, C_ICID_Data, C_Attr_Value, current)) {
            outcome.Set(false, pErr);
            return false;
        }
        // A read the meter refused stops the step, and the refusal's code goes into the error.
        if (!current.IsData()) {
            pErr.Set_DevError(current.GetErrorCode(), 0, L"Не смог прочитать объект " + object.GetAsDecString(), L"");
            outcome.Set(false, pErr);
            return false;
        }
        // The object keeps minutes or seconds, as its type and the model's SPODES version tell; a period that
        // the object cannot hold exactly is refused rather than written rounded or cut.
        const Korvel::System::E_XDRTag tag = current.Data.GetTag();
        // For example, with a UInt32 object and SPODES version 4 the period is kept in seconds;
        // with version 3 it is kept in minutes. An unsigned16 object always holds seconds, an
        // unsigned8 object always minutes.
        const bool inSeconds = tag == Korvel::System::ZRC_XDRT_UInt16 ||
                               (tag == Korvel::System::ZRC_XDRT_UInt32 &&
                                Informer().Get_SpodesVersion() > C_SpodesVer_PeriodInSeconds);
        const uint64_t number = inSeconds ? seconds : seconds / C_SecondsPerMinute;
        const wchar_t* const held = inSeconds ? what : L"Период захвата, мин";
        // Any other type is refused before a value is built, so ok stays false.
        if (tag != Korvel::System::ZRC_XDRT_UInt8 && tag != Korvel::System::ZRC_XDRT_UInt16 &&
            tag != Korvel::System::ZRC_XDRT_UInt32) {
            pErr.Set_NotSupported(L"Не смог обработать тип данных периода захвата",
                                  Korvel::System::GetName_E_XDRTag(tag));
        } else if (!inSeconds && seconds % C_SecondsPerMinute != 0) {
            pErr.Set_InvalidData(L"Период захвата " + std::to_wstring(seconds) + L" с не кратен минуте: объект " +
                                     object.GetAsDecString() + L" хранит период в минутах",
                                 L"");
        } else if (tag == Korvel::System::ZRC_XDRT_UInt8) {
            // Minutes: 1800 s becomes 30 and is written. 18000 s becomes 300, which exceeds 255
            // and is refused.
            ok = FitsIn(pErr, number, UINT8_MAX, held) &&
                 SetRequest(pErr, object, C_ICID_Data, C_Attr_Value, *UnsignedXdr(static_cast<uint8_t>(number)));
        } else if (tag == Korvel::System::ZRC_XDRT_UInt16) {
            Korvel::System::TXDR_UInt16 value;
            value.SetValue(static_cast<uint16_t>(number));
            ok = FitsIn(pErr, number, UINT16_MAX, held) && SetRequest(pErr, object, C_ICID_Data, C_Attr_Value, value);
        } else {
            Korvel::System::TXDR_UInt32 value;
            value.SetValue(static_cast<uint32_t>(number));
            ok = FitsIn(pErr, number, UINT32_MAX, held) && SetRequest(pErr, object, C_ICID_Data, C_Attr_Value, value);
        }
    } else {
        // Any other write algorithm from the description is refused without a request.
        pErr.Set_NotSupported(L"Не смог записать период захвата. Не поддерживается алгоритм записи", L"");
    }
    outcome.Set(ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_LCD_FS(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    // A single result covers both setting and clearing symbols, whatever its name says.
    T_ScriptCmdResult& outcome = pCmd->WriteResult_LCD_ClearFS;
    outcome.Set_NotStarted();
    const std::vector<S_FrozenSymbol> symbols = FrozenSymbols(*pCmd);
    bool ok = true;
    for (const S_FrozenSymbol& symbol : symbols) {
        // Every symbol is checked. When several are missing, pErr ends with the last one's
        // message.
        if (symbol.Value->IsWriteNeeded() && !symbol.Present) {
            pErr.Set_NotSupported(L"LCD профиль " + pCmd->LN.GetAsDecString() + symbol.Missing, L"");
            ok = false;
        }
    }
    const TSPS_EditableProfileItem& info = pCmd->EditParam;
    std::vector<T_DLMS_DataResult> results;
    // The state comes first and the filter second, so results[0] is the state and results[1] is
    // the filter.
    const std::vector<T_DLMS_AttrMetDescriptorWS> objects{
        T_DLMS_AttrMetDescriptorWS(info.LCD_ObjectFrz_State, C_ICID_Data, C_Attr_Value),
        T_DLMS_AttrMetDescriptorWS(info.LCD_ObjectFrz_Filter, C_ICID_Data, C_Attr_Value)};
    if (ok && !GetRequestWithList(pErr, objects, results))
        ok = false;
    // A reply whose result count differs from the request becomes a parse error through
    // SetError_ParseWithListQnt.
    if (ok && results.size() != objects.size())
        ok = SetError_ParseWithListQnt(pErr);
    T_MeterValue_BitString state;
    T_MeterValue_BitString mask;
    if (ok) {
        // The parse return values are ignored. The IsGood check below decides whether the step
        // goes on.
        state.ParseFromResult(pErr, results[0], C_Attr_Value);
        mask.ParseFromResult(pErr, results[1], C_Attr_Value);
        if (!state.IsGood() || !mask.IsGood()) {
            pErr.Set_BadState(L"Не смог прояитать текущее состояние замороженных символов", L"");
            ok = false;
        }
    }
    for (const S_FrozenSymbol& symbol : symbols) {
        if (!ok || !symbol.Value->IsWriteNeeded())
            continue;
        // The filter enables the symbol; the state sets or clears it.
        if (!mask.SetBit_NoThrow(symbol.Bit, true) || !state.SetBit_NoThrow(symbol.Bit, symbol.Value->Value)) {
            // SetBit_NoThrow fails when the meter's string is shorter than the bit, and the step
            // then stops before any write.
            pErr.Set_DataFormat(L"Строка замороженных символов короче бита " + std::to_wstring(symbol.Bit), L"");
            ok = false;
        }
    }
    // The filter is written before the state. If the filter write fails, the state is not sent.
    ok = ok && SetRequest(pErr, info.LCD_ObjectFrz_Filter, C_ICID_Data, C_Attr_Value, *BitsXdr(mask.Value)) &&
         SetRequest(pErr, info.LCD_ObjectFrz_State, C_ICID_Data, C_Attr_Value, *BitsXdr(state.Value));
    outcome.Set(ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_LCD_Config(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    // Both results are reset here and later set from the same outcome, so a refusal of either part
    // marks both.
    pCmd->WriteResult_LCD_LightMode.Set_NotStarted();
    pCmd->WriteResult_LCD_ButtonActions.Set_NotStarted();
    const TSPS_EditableProfileItem& info = pCmd->EditParam;
    const bool writeLight = pCmd->LCD_LightMode.IsWriteNeeded();
    const bool writeAction = pCmd->LCD_ButtonAction.IsWriteNeeded();
    const int64_t light = pCmd->LCD_LightMode.Value;
    const int64_t action = pCmd->LCD_ButtonAction.Value;
    bool ok = true;
    // An empty list of possible modes means the model has no backlight control. Beyond that, only
    // off and on are accepted below.
    if (writeLight && info.LCD_PossibleLightModes.empty()) {
        pErr.Set_NotSupported(L"Управление подсветкой LCD не поддерживается", L"");
        ok = false;
    }
    if (writeAction && info.LCD_PossibleBLPActions.empty()) {
        pErr.Set_NotSupported(L"Управление кнопкой LCD не поддерживается", L"");
        ok = false;
    }
    const TObis object(C_Obis_DisplayConfig);
    T_MeterValue_Variant config;
    config.Object = T_DLMS_AttrMetDescriptor(object, C_ICID_Data, C_Attr_Value);
    // The configuration is read only when both support checks passed. A failed load leaves ok
    // false.
    ok = ok && LoadMeterValueVariant(pErr, config);
    const T_MeterValueBase* held = config.Get();
    // When no value was held, the error code falls back to no-data.
    if (ok && (held == nullptr || !held->IsGood())) {
        pErr.Set_DevError(held != nullptr ? held->BadReason : Korvel::System::C_ERC_NoData, 0,
                          L"Не смог прочитать объект " + object.GetAsDecString(), L"");
        ok = false;
    }
    if (!ok) {
        // Nothing to do below.
    } else if (T_MeterValue_BitString* bits = config.Get_BitString()) {
        if (writeLight) {
            // One bit can store only off and on. Any other mode is refused before anything is
            // sent.
            if (light != C_LCDLight_OFF && light != C_LCDLight_ON) {
                pErr.Set_NotSupported(C_LightModeNotSupported, L"");
                ok = false;
            } else if (!bits->SetBit_NoThrow(C_Bit_Backlight, light == C_LCDLight_ON)) {
                pErr.Set_DataFormat(L"Строка конфигурации дисплея короче бита подсветки", L"");
                ok = false;
            }
            // Sent only when light was asked. If only the action was asked, nothing is written and
            // the check below refuses.
            ok = ok && SetRequest(pErr, object, C_ICID_Data, C_Attr_Value, *BitsXdr(bits->Value));
        }
        // This form of the configuration has no button action: the ask must not pass as done.
        if (ok && writeAction) {
            pErr.Set_NotSupported(L"Управление кнопкой LCD не поддерживается", object.GetAsDecString());
            ok = false;
        }
    } else if (const T_MeterValue_UInt* number = config.Get_UInt()) {
        // Only the low byte is kept, and it goes back as unsigned8.
        auto flags = static_cast<uint8_t>(number->Value & 0xFF);
        if (writeLight) {
            if (light == C_LCDLight_OFF)
                flags = static_cast<uint8_t>(flags & ~C_Flag_Backlight);
            else if (light == C_LCDLight_ON)
                flags = static_cast<uint8_t>(flags | C_Flag_Backlight);
            else {
                pErr.Set_NotSupported(C_LightModeNotSupported, L"");
                ok = false;
            }
        }
        if (ok && writeAction) {
            // The two low bits are cleared, then set from the action value. No action leaves them
            // clear.
            flags = static_cast<uint8_t>(flags & ~C_Mask_ButtonAction);
            if (action == C_BLP_FirstFrame || action == C_BLP_AutoScroll)
                flags = static_cast<uint8_t>(flags | action);
            else if (action != C_BLP_NoAction) {
                pErr.Set_NotSupported(L"Данная модель не поддерживает этот режим смены кадров LCD по кнопке", L"");
                ok = false;
            }
        }
        // One write carries both the light and the action change, so either both take effect or
        // neither does.
        ok = ok && SetRequest(pErr, object, C_ICID_Data, C_Attr_Value, *UnsignedXdr(flags));
    } else {
        pErr.Set_NotSupported(C_ExpectedUInt, L"");
        ok = false;
    }
    pCmd->WriteResult_LCD_LightMode.Set(ok, pErr);
    pCmd->WriteResult_LCD_ButtonActions.Set(ok, pErr);
    return ok;
}

bool T_MetPr_Spodes::ECMD_SetProfile_LCD_ButtonDelay(TError& pErr, T_ScriptCmd_SetProfile* pCmd)
{
    pCmd->WriteResult_LCD_ButtonDelay.Set_NotStarted();
    const uint64_t delay = pCmd->LCD_ButtonDelaySec.Value;
    // Without the delay object in the model description the step is refused and no request is
    // sent.
    bool ok = pCmd->EditParam.LCD_ButtonDelayPresent;
    if (!ok)
        pErr.Set_NotSupported(L"Настройка макисмальной паузы между нажатиями кнопки не поддерживается", L"");
    else
        ok = FitsIn(pErr, delay, UINT8_MAX, L"Пауза между нажатиями кнопки, с") &&
             SetRequest(pErr, TObis(C_Obis_ButtonDelay), C_ICID_Data, C_Attr_Value,
                        *UnsignedXdr(static_cast<uint8_t>(delay)));
    pCmd->WriteResult_LCD_ButtonDelay.Set(ok, pErr);
    return ok;
}

// ================= display read =================

bool T_MetPr_Spodes::ECMD_GetProfile_LCD(TError& pErr, T_ScriptCmd_GetProfile* pCmd)
{
    if (!Check_CfgOrReader(pErr, false))
        return false;
    const TSPS_EditableProfileItem& info = pCmd->EditParam;
    const std::vector<S_FrozenSymbol> symbols = FrozenSymbols(*pCmd);
    // With no frozen symbol in the model, the state object is not read at all, but the display
    // configuration still is.
    if (!info.LCD_IsAnyFSPresent()) {
        for (const S_FrozenSymbol& symbol : symbols)
            symbol.Value->SetNotSup();
    } else {
        T_MeterValue_Variant state;
        state.Object = T_DLMS_AttrMetDescriptor(info.LCD_ObjectFrz_State, C_ICID_Data, C_Attr_Value);
        if (!LoadMeterValueVariant(pErr, state))
            return false;
        // After a successful load the held value is taken as always present here.
        const T_MeterValueBase& read = *state.Get();
        const T_MeterValue_BitString* bits = state.Get_BitString();
        // Only logged. Each present symbol then falls through to the parse-error branch below.
        if (read.IsGood() && bits == nullptr)
            LogErr(L"Для определения состояния замороженных символов ожидалась строка бит");
        for (const S_FrozenSymbol& symbol : symbols) {
            bool bit = false;
            if (!symbol.Present) {
                symbol.Value->SetNotSup();
            } else if (!read.IsGood()) {
                MarkLike(*symbol.Value, read);
            } else if (bits != nullptr && bits->GetBit_NoThrow(symbol.Bit, bit)) {
                symbol.Value->SetGood(bit);
            } else {
                LogErr(symbol.NoBit);
                symbol.Value->SetBad(Korvel::System::C_ERC_Parse);
            }
        }
        // Without the state object the display settings are not asked for either.
        if (!read.IsGood())
            return true;
    }

    T_MeterValue_Variant config;
    config.Object = T_DLMS_AttrMetDescriptor(TObis(C_Obis_DisplayConfig), C_ICID_Data, C_Attr_Value);
    if (!LoadMeterValueVariant(pErr, config))
        return false;
    // A bad configuration value marks both display fields with its status. The button delay is
    // still read afterwards.
    const T_MeterValueBase& held = *config.Get();
    if (!held.IsGood()) {
        MarkLike(pCmd->LCD_LightMode, held);
        MarkLike(pCmd->LCD_ButtonAction, held);
    } else if (const T_MeterValue_BitString* bits = config.Get_BitString()) {
        bool on = false;
        if (bits->GetBit_NoThrow(C_Bit_Backlight, on)) {
            // The bit-string form carries no button action, so that field is reported as not
            // supported.
            pCmd->LCD_LightMode.SetGood(int64_t{on ? C_LCDLight_ON : C_LCDLight_OFF});
            pCmd->LCD_ButtonAction.SetNotSup();
        } else {
            LogErr(L"Не смог определить текущее состояние подсветки LCD");
            pCmd->LCD_LightMode.SetBad(Korvel::System::C_ERC_Parse);
            pCmd->LCD_ButtonAction.SetBad(Korvel::System::C_ERC_Parse);
        }
    } else if (const T_MeterValue_UInt* number = config.Get_UInt()) {
        // For example, a value of 0x06 gives backlight on and action bits equal to 2.
        pCmd->LCD_LightMode.SetGood(int64_t{(number->Value & C_Flag_Backlight) != 0 ? C_LCDLight_ON : C_LCDLight_OFF});
        // The fourth combination of the two bits names no action: the value stays as it was.
        const uint64_t action = number->Value & C_Mask_ButtonAction;
        if (action <= C_BLP_AutoScroll)
            pCmd->LCD_ButtonAction.SetGood(static_cast<int64_t>(action));
    } else {
        pErr.Set_NotSupported(C_ExpectedUInt, L"");
        return false;
    }

    // Without the delay object the field is marked not supported and the read ends successfully.
    if (!info.LCD_ButtonDelayPresent) {
        pCmd->LCD_ButtonDelaySec.SetNotSup();
        return true;
    }
    // A failed load marks the field bad with the error and fails the display read.
    if (!LoadMeterValue(pErr, TObis(C_Obis_ButtonDelay), C_ICID_Data, C_Attr_Value, pCmd->LCD_ButtonDelaySec, false)) {
        pCmd->LCD_ButtonDelaySec.SetBad(pErr);
        return false;
    }
    return true;
}

} // namespace Korvel::Elmeter

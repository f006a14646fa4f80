#include "values/zr_meterstartinfo.h"

using Korvel::System::UnicodeString;

namespace Korvel::Elmeter {

namespace {

// Number of leading characters of the logical device name that carry the maker's code.
constexpr std::size_t C_LDN_MakerCodeChars = 3;

// The decimal digits of the device type before its first "-", or "UW" when it has no "-".
UnicodeString TypeDigitsBeforeHyphen(const UnicodeString& pType)
{
    const std::size_t hyphen = pType.find(L'-');
    if (hyphen == UnicodeString::npos)
        return L"UW";
    UnicodeString digits;
    for (std::size_t i = 0; i < hyphen; ++i)
        if (pType[i] >= L'0' && pType[i] <= L'9')
            digits += pType[i];
    return digits;
}

// Same status and same payload. A date-time is compared field by field: its own comparison calls an
// unset date unequal to itself, and an unread date must not make a module look changed.
bool SameValue(const T_MeterValue_String& pA, const T_MeterValue_String& pB)
{
    return pA.Status == pB.Status && pA == pB;
}

bool SameValue(const T_MeterValue_DateTime& pA, const T_MeterValue_DateTime& pB)
{
    const Korvel::System::TDateTime& a = pA.Value;
    const Korvel::System::TDateTime& b = pB.Value;
    return pA.Status == pB.Status && a.Year == b.Year && a.Month == b.Month && a.Day == b.Day && a.Hours == b.Hours &&
           a.Minutes == b.Minutes && a.Seconds == b.Seconds && a.mSeconds == b.mSeconds &&
           a.DayOfWeek == b.DayOfWeek && a.Deviation == b.Deviation && a.Status == b.Status;
}

} // namespace

void T_MeterStartInfo::Clear()
{
    Serial.Clear();
    DeviceType.Clear();
    FWVersion.Clear();
    SpodesVersionTxt.Clear();
    SpodesVersionHi.Clear();
    SpodesVersionLo.Clear();
    LDN.Clear();
    LocalDateTime.Clear();
    ManufactureName.Clear();
    LastRefresh.Clear();
}

bool T_MeterStartInfo::IsEmpty() const
{
    return Serial.IsEmpty() && DeviceType.IsEmpty() && FWVersion.IsEmpty() && SpodesVersionTxt.IsEmpty() &&
           SpodesVersionHi.IsEmpty() && SpodesVersionLo.IsEmpty() && LDN.IsEmpty() && LocalDateTime.IsEmpty() &&
           ManufactureName.IsEmpty();
}

UnicodeString T_MeterStartInfo::GetModelSign() const
{
    const UnicodeString& name = LDN.Value;
    if (IsLDNContainSign)
        return name;
    if (IsLDNContainStar) {
        const std::size_t star = name.find(L'*');
        const UnicodeString head = star == UnicodeString::npos ? UnicodeString(L"UM") : name.substr(0, star);
        return head + L"." + TypeDigitsBeforeHyphen(DeviceType.Value);
    }
    const UnicodeString tail = name.size() > C_LDN_MakerCodeChars ? name.substr(C_LDN_MakerCodeChars) : UnicodeString();
    return tail + DeviceType.Value + FWVersion.Value;
}

void T_CMStartInfo::Clear()
{
    Serial.Clear();
    Model.Clear();
    FWVersion.Clear();
    ProtocolVersion.Clear();
    Manufacture.Clear();
    ManufactureDate.Clear();
    LastRefresh.Clear();
}

bool T_CMStartInfo::IsEmpty() const
{
    return Serial.IsEmpty() && Model.IsEmpty() && FWVersion.IsEmpty() && ProtocolVersion.IsEmpty() &&
           Manufacture.IsEmpty() && ManufactureDate.IsEmpty();
}

UnicodeString T_CMStartInfo::GetFrStr_MnfAndModel() const
{
    return Manufacture.GetFrStr_Value(false) + L" " + Model.GetFrStr_Value(false);
}

bool T_CMStartInfo::operator==(const T_CMStartInfo& pOther) const
{
    return SameValue(Serial, pOther.Serial) && SameValue(Model, pOther.Model) &&
           SameValue(FWVersion, pOther.FWVersion) && SameValue(ProtocolVersion, pOther.ProtocolVersion) &&
           SameValue(Manufacture, pOther.Manufacture) && SameValue(ManufactureDate, pOther.ManufactureDate);
}

} // namespace Korvel::Elmeter

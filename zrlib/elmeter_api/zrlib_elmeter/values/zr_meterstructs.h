#pragma once

// Plain records of the meter model: COSEM attribute and method descriptors, the result of one Get,
// register scalers, capture objects, OBIS reference entries and the small records that the reference
// data, the script commands and the meter values exchange. None is polymorphic; all copy member-wise
// (the A-XDR parts deeply).

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "zr_datetime.h"
#include "zr_error.h"
#include "values/zr_meterenums.h"
#include "values/zr_obis.h"
#include "zr_smartbuffer.h"
#include "zr_strings.h"
#include "zr_variant.h"
#include "zr_xdr.h"

namespace Korvel::Elmeter {

// What the client may do with an attribute or method (bit set). Only bits 0 and 1 are used here.
enum E_AccessMode : uint32_t {
    C_AAD_NotAvailable = 0,
    C_AAD_ReadExec = 1,
    C_AAD_Write = 2,
    C_AAD_ReadWrite = 3,
    C_AAD_AuthReq = 4,
    C_AAD_EncrReq = 8,
    C_AAD_DigSignReq = 16,
    C_AAD_AuthResp = 32,
    C_AAD_EncrResp = 64,
    C_AAD_DigSignResp = 128,
};

// One COSEM attribute (or method, for an Action). Wire form: class id (2, big-endian), logical name (6),
// attribute number (1).
class T_DLMS_AttrMetDescriptor {
public:
    static constexpr unsigned int C_WireSize = 9;

    uint16_t ClassID = 0;
    TObis Obis;
    uint8_t AttrMetNo = 0;
    E_AccessMode AccessMode = C_AAD_NotAvailable;

    T_DLMS_AttrMetDescriptor() = default;
    T_DLMS_AttrMetDescriptor(TObis pObis, uint16_t pClassID, uint8_t pAttrNo)
        : ClassID(pClassID), Obis(pObis), AttrMetNo(pAttrNo)
    {
    }

    void Set(TObis pObis, uint16_t pClassID, uint8_t pAttrNo, E_AccessMode pAccessMode);
    void SetReadOnly(TObis pObis, uint16_t pClassID, uint8_t pAttrNo) { Set(pObis, pClassID, pAttrNo, C_AAD_ReadExec); }
    void SetWriteOnly(TObis pObis, uint16_t pClassID, uint8_t pAttrNo) { Set(pObis, pClassID, pAttrNo, C_AAD_Write); }
    void SetRW(TObis pObis, uint16_t pClassID, uint8_t pAttrNo) { Set(pObis, pClassID, pAttrNo, C_AAD_ReadWrite); }
    void SetNotAvailable() { AccessMode = C_AAD_NotAvailable; }
    // The access mode stays: it belongs to the model, not to the object named.
    void Clear();

    // Only the logical name decides: class and attribute alone do not name an object.
    bool IsEmpty() const { return Obis.IntVal == 0; }
    bool IsReadble() const { return (AccessMode & C_AAD_ReadExec) != 0; }
    bool IsWriteble() const { return (AccessMode & C_AAD_Write) != 0; }
    bool IsAvailable() const { return AccessMode != C_AAD_NotAvailable; }
    bool IsRegister() const { return ClassID == C_ICID_Register || ClassID == C_ICID_Extended; }

    // By logical name, class id, attribute; the access mode is ignored (the scaler cache keys on this).
    bool operator<(const T_DLMS_AttrMetDescriptor& pOther) const;

    // "1.0.1.8.0.255 3 (<class name>).2"
    Korvel::System::UnicodeString GetFrStr() const;

    // The access mode is not touched by Parse.
    bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* sMet);
    bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* sMet) const;
};

// A descriptor with selective access: the source of every meter value. Wire form: the descriptor,
// one byte that is both the presence flag and the selector, and, when it is not 0, the access
// parameters as one A-XDR element.
class T_DLMS_AttrMetDescriptorWS : public T_DLMS_AttrMetDescriptor {
public:
    uint32_t SelectorType = 0;
    Korvel::System::TXDR_Variant SelectorXDR;

    T_DLMS_AttrMetDescriptorWS() = default;
    T_DLMS_AttrMetDescriptorWS(TObis pObis, uint16_t pClassID, uint8_t pAttrNo)
        : T_DLMS_AttrMetDescriptor(pObis, pClassID, pAttrNo)
    {
    }
    T_DLMS_AttrMetDescriptorWS(const T_DLMS_AttrMetDescriptorWS&) = default;
    T_DLMS_AttrMetDescriptorWS(T_DLMS_AttrMetDescriptorWS&&) noexcept = default;
    T_DLMS_AttrMetDescriptorWS& operator=(const T_DLMS_AttrMetDescriptorWS&) = default;
    T_DLMS_AttrMetDescriptorWS& operator=(T_DLMS_AttrMetDescriptorWS&&) noexcept = default;
    // From a plain descriptor: the four fields, no selective access.
    T_DLMS_AttrMetDescriptorWS& operator=(const T_DLMS_AttrMetDescriptor& pSrc);

    bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* sMet);
    bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf, const wchar_t* sMet) const;
};

// The result of one attribute read: the data, or the device's refusal.
class T_DLMS_DataResult {
public:
    Korvel::System::TXDR_Variant Data;
    E_DLMS_DataAccessResult DataAccessResult = C_DLMS_DARes_NotPresent;
    int32_t AttrMetNo = 0;

    // Get-Data-Result: choice 0 data, choice 1 data-access-result. Parse into a fresh or cleared record.
    bool Parse(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf);
    bool IsData() const { return Data.Cur != nullptr; }
    Korvel::System::E_ErrorCode GetErrorCode() const;
    // AttrMetNo stays.
    void Clear();
    Korvel::System::UnicodeString GetFrStr() const;

    // A refusal pushes one item: main code GetErrorCode(), context code the raw result.
    bool GetAs_UInt(Korvel::System::TError& pErr, uint64_t& pResult) const;
    bool GetAs_SInt(Korvel::System::TError& pErr, int64_t& pResult) const;
    bool GetAs_AnyNumber(Korvel::System::TError& pErr, double& pResult) const;

private:
    void SetRefusalError(Korvel::System::TError& pErr) const;
};

// Unit and power-of-ten scaler of a register.
class T_DLMS_Scaler {
public:
    // 1e-10 .. 1e10, indexed by scaler + 10.
    static const double Koeffs[21];

    E_COSEM_Unit Edizm = C_COSEM_Unit_NoSpecified;
    int8_t Scaler = 0;

    double GetKoeff() const;
    // Decimals to show: -1 without a unit.
    int GetPrecision() const;
    Korvel::System::UnicodeString GetFrStr() const;
    Korvel::System::UnicodeString GetFrStr_Edizm() const;
    // The scaler_unit attribute {integer scaler, enum unit}; the record changes only on success.
    bool Parse(Korvel::System::TError& pErr, T_DLMS_DataResult& pResult);
};

// One column of a profile or one object of a push list.
class T_DLMS_CaptureObjectDefinition {
public:
    E_COSEM_ICID ICID = C_ICID_NoDLMSClass;
    TObis LN;
    int32_t AttrNo = 0;
    uint32_t DataIdx = 0;
    bool Enabled = true;

    void Clear() { *this = T_DLMS_CaptureObjectDefinition(); }
    bool IsScaled() const;
    // Enabled is not compared: it is the user's choice, not part of the object.
    bool operator==(const T_DLMS_CaptureObjectDefinition& pOther) const;
    Korvel::System::UnicodeString GetFrStr() const;
    // The A-XDR structure {class id, logical name, attribute, data index}; always true.
    bool Encode(Korvel::System::TError& pErr, Korvel::System::TSmartBuffer& pBuf) const;
};

// Names of one object in one language.
class T_ObisInfoNames {
public:
    E_InternationalLanguageCode LangCode = C_LangCode_Russian;
    Korvel::System::UnicodeString FullName;
    Korvel::System::UnicodeString ShortName;
    Korvel::System::UnicodeString Description;
};

// Names of the values of one object in one language; bit numbers counted from the left or the right.
class T_ValueInfoNames {
public:
    std::map<int64_t, T_ObisInfoNames> IntNames;
    std::map<uint16_t, T_ObisInfoNames> BitLRNames;
    std::map<uint16_t, T_ObisInfoNames> BitRLNames;
};

// One entry of the OBIS reference.
class T_ObisInfo {
public:
    enum E_SetType : int32_t {
        C_Set_Unknown = 0,
        C_Set_Spodes1 = 1,
        C_Set_Spodes2 = 2,
        C_Set_Spodes3 = 3,
        C_Set_Spodes4 = 4,
        C_Set_Spodes5 = 5,
        C_Set_Spodes6 = 6,
        C_Set_SpodesKM1 = 11,
        C_Set_SpodesKM2 = 12,
        C_Set_Spodus1 = 101,
        C_Set_Spodus2 = 102,
        C_Set_Spodus3 = 103,
        C_Set_SpodusKM1 = 111,
        C_Set_SpodusKM2 = 112,
    };
    enum E_Category : int32_t {
        C_Cat_Other = 0,
        C_Cat_EventCode = 1,
        C_Cat_Clock = 2,
        C_Cat_TOP = 3,
        C_Cat_EOL = 255,
    };
    enum E_Applicable : int32_t {
        C_App_SpodusOnly = 2,
        C_App_1PhOnly = 3,
        C_App_3PhOnly = 4,
        C_App_SplitOnly = 5,
        C_App_TransOnly = 6,
        C_App_KMOnly = 7,
    };

    static constexpr uint32_t C_DefaultVersion = 20;

    E_SetType SetType = C_Set_Unknown;
    TObis Obis;
    uint32_t Version = C_DefaultVersion;
    std::set<E_Applicable> Applicability;
    std::set<E_Category> Category;
    std::map<E_InternationalLanguageCode, T_ObisInfoNames> Name;
    std::map<E_InternationalLanguageCode, T_ValueInfoNames> ValueName;

    T_ObisInfo() = default;
    T_ObisInfo(TObis pObis, E_SetType pSetType) : SetType(pSetType), Obis(pObis) {}

    bool IsCatPresent(E_Category pCat) const { return Category.count(pCat) != 0; }
    bool IsApplPresent(E_Applicable pApp) const { return Applicability.count(pApp) != 0; }
    Korvel::System::UnicodeString GetFrStr_SetType() const { return GetFrStr_SetTypeName(SetType); }
    static Korvel::System::UnicodeString GetFrStr_SetTypeName(E_SetType pSetType);
};

// The COSEM objects behind the security settings of a model.
class T_SecurityInfo {
public:
    T_DLMS_AttrMetDescriptorWS PasswordRDR;
    T_DLMS_AttrMetDescriptorWS PasswordCFG;
    T_DLMS_AttrMetDescriptorWS CipherKey;
    T_DLMS_AttrMetDescriptorWS SecurityPolice;
    T_DLMS_AttrMetDescriptorWS SecuritySite;
    T_DLMS_AttrMetDescriptorWS ClientSystemT;
    T_DLMS_AttrMetDescriptorWS ServerSystemT;
    T_DLMS_AttrMetDescriptorWS InvocationCounter;
};

// One possible action of the load limiter.
class T_LimiterAction {
public:
    enum E_LimiterActionType : int32_t {
        C_LimAct_Disable = 0,
        C_LimAct_Relay_OFF = 1,
        C_LimAct_Other = 2,
    };

    TObis Obis;
    uint16_t ID_ConditionStart = 0;
    uint16_t ID_ConditionEnd = 0;
    Korvel::System::UnicodeString Name;
    E_LimiterActionType Type = C_LimAct_Disable;

    T_LimiterAction() = default;
    T_LimiterAction(E_LimiterActionType pType, uint16_t pScriptID);
};

// Which communication objects a model has, and where.
class T_InterfacesInfo {
public:
    static constexpr unsigned int C_HDLCPortCount = 8;

    bool HDLC_Supported[C_HDLCPortCount] = {};
    TObis HDLC_Codes[C_HDLCPortCount];
    bool MasterModeSupported = false;
    T_DLMS_AttrMetDescriptorWS MasterModeObject;
    bool RFTransmitSupport = false;
    T_DLMS_AttrMetDescriptorWS RFTransmit;
    bool PortSetSupported = true;
    T_DLMS_AttrMetDescriptorWS PortSet;
    bool EthernetSupported = false;
    T_DLMS_AttrMetDescriptorWS EthernetObject_Main;
    T_DLMS_AttrMetDescriptorWS EthernetObject_OperMode;
    T_DLMS_AttrMetDescriptorWS EthernetObject_IP4;
    T_DLMS_AttrMetDescriptorWS EthernetObject_IP6;
    T_DLMS_AttrMetDescriptorWS EthernetObject_MAC;
    T_DLMS_AttrMetDescriptorWS EthernetObject_ServerBase;
    T_DLMS_AttrMetDescriptorWS EthernetObject_ServerFact;
    T_DLMS_AttrMetDescriptorWS EthernetObject_Server1;
    T_DLMS_AttrMetDescriptorWS EthernetObject_Server2;

    // Every flag false (PortSetSupported too), codes zero, descriptors emptied.
    void Clear();
};

// One profile or journal of a data collector offered to the user.
class T_ProfileCaption {
public:
    TObis LN;
    bool GUI_Checked = false;
    Korvel::System::UnicodeString FullName;
    Korvel::System::UnicodeString ShortName;
    E_ProfileTag Tag = C_PrfTag_Unknown;
    bool Support_Get = true;
    bool Support_8201 = false;
    bool IsLDNCaptured = false;

    T_ProfileCaption() = default;
    T_ProfileCaption(TObis pLN, bool pChecked, const Korvel::System::UnicodeString& pFullName,
                     const Korvel::System::UnicodeString& pShortName, E_ProfileTag pTag)
        : LN(pLN), GUI_Checked(pChecked), FullName(pFullName), ShortName(pShortName), Tag(pTag)
    {
    }

    Korvel::System::UnicodeString GetFrStr_TagName() const { return GetName_E_ProfileTag(Tag); }
};

// One meter known to a data collector.
class T_AUSPD_MeterItem {
public:
    struct S_ChannelItem {
        uint8_t Id = 0;
        Korvel::System::TByteVector Address;
    };

    Korvel::System::TByteVector MeterID;
    Korvel::System::TByteVector MeterModel;
    std::vector<S_ChannelItem> Channels;

    Korvel::System::UnicodeString GetFrStr_MeterID() const;
    Korvel::System::UnicodeString GetFrStr_MetrModel() const;
    void SetMeterID(const std::string& pValue);
    void SetMeterModel(const std::string& pValue);
};

// The selection sent to a data collector's filter object (class 8201).
class T_AUSPD_ProfileFilter {
public:
    struct S_Filter {
        T_DLMS_CaptureObjectDefinition FilteringObject;
        Korvel::System::TVariant FromValue = UnknownVariant();
        Korvel::System::TVariant ToValue = UnknownVariant();
        std::vector<Korvel::System::TVariant> Values;
    };

    TObis ProfileLN;
    std::vector<T_DLMS_CaptureObjectDefinition> SelectedColumns;
    std::vector<S_Filter> Filters;

    // The returned filter lives in Filters: valid until the next append.
    S_Filter& AddDateRange(const Korvel::System::TDateTime& pFrom, const Korvel::System::TDateTime& pTo);
    S_Filter& AddLDN(const std::wstring& pName);
    // {profile name, selected columns, filters}; true only when every value could be added.
    bool EncodeToXDR(Korvel::System::TXDR_Variant& pResult) const;

    // The A-XDR element of one filter value; integers take the smallest type that holds them.
    // False for a kind that has no element form.
    static bool AddVariantItem(Korvel::System::TXDR_ArBase& pTarget, const Korvel::System::TVariant& pValue);

private:
    static Korvel::System::TVariant UnknownVariant();
};

// One protection-parameters element of a push setup (class 30).
class T_ProtectParametersElement {
public:
    enum E_IdentifiedOptions : int32_t {
        C_Unicast = 0,
        C_Broadcast = 1,
    };
    enum E_WrappedOptions : int32_t {
        C_Master = 0,
    };

    struct S_WrappedOptions {
        E_WrappedOptions KEK_Id = C_Master;
        Korvel::System::UnicodeString HEX_Data;
    };
    struct S_AgreedOptions {
        Korvel::System::UnicodeString HEX_Params;
        Korvel::System::UnicodeString HEX_Data;
    };
    struct S_ProtectionKeyInfo {
        bool IsEmpty = true;
        E_ProtectionKeyType KeyType = C_ProtectionKey_Identified;
        E_IdentifiedOptions IdentifiedOptions = C_Unicast;
        S_WrappedOptions WrapedOptions;
        S_AgreedOptions AgreedOptions;

        void Clear() { *this = S_ProtectionKeyInfo(); }
    };
    struct S_ProtectionOptions {
        Korvel::System::UnicodeString HEX_TransID;
        Korvel::System::UnicodeString HEX_SysTitleOrigin;
        Korvel::System::UnicodeString HEX_SysTitleRecipient;
        Korvel::System::UnicodeString HEX_OtherInfo;
        S_ProtectionKeyInfo KeyInfo;
    };

    E_ProtectionType Type = C_ProtectionType_Auth;
    S_ProtectionOptions Options;

    // protection_parameters_element; the record changes only when every step succeeded. sErr is the
    // main text of a failure (a literal or a string the caller keeps).
    bool ParseFromXDRStruct(Korvel::System::TError& pErr, Korvel::System::TXDR_Structure* pStruct,
                            Korvel::System::TErrText sErr);
};

} // namespace Korvel::Elmeter

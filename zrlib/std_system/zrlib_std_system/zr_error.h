/*
 * Holds a program's record of failures. TError collects Item entries in Items, where each item
 * pairs a main code with an optional sub code, a context number and message texts. Setters append;
 * readers, from GetFrStr to the Is* checks, use only the most recent item. Codes render through a
 * fixed text table, and unknown numbers get a numbered fallback. TErrText passes an error text
 * along without copying it until an error is actually recorded.
 */
#pragma once

// The failure record of the whole system: a stack of error items, innermost failure first.

#include <exception>
#include <vector>

#include "zr_strings.h"

namespace Korvel::System {

// The values are not contiguous (13, 38 and others are unused), and the fixed 32-bit base lets a
// code travel as a plain int32_t. Any value cast in still renders through GetErrText's numbered
// fallback.
enum E_ErrorCode : int32_t {
    C_ERC_NoError = 0,
    C_ERC_NoVirtual = 1,
    C_ERC_NotFound = 2,
    C_ERC_NotInit = 3,
    C_ERC_Exception = 4,
    C_ERC_InvalidData = 5,
    C_ERC_Convert = 6,
    C_ERC_NoRelease = 7,
    C_ERC_Protocol = 8,
    C_ERC_Password = 9,
    C_ERC_AccessRight = 10,
    C_ERC_CRC = 11,
    C_ERC_DeadEnd = 12,
    C_ERC_UserCancel = 14,
    C_ERC_NoSupportedData = 15,
    C_ERC_NoSupportedMode = 16,
    C_ERC_DeviceChange = 17,
    C_ERC_OutOfRange = 18,
    C_ERC_CommonError = 19,
    C_ERC_System = 20,
    C_ERC_CreateObject = 21,
    C_ERC_UnknownObject = 22,
    C_ERC_DataFormat = 23,
    C_ERC_Internal = 24,
    C_ERC_Parse = 25,
    C_ERC_CoderFool = 26,
    C_ERC_Crypto = 27,
    C_ERC_NoData = 28,
    C_ERC_ObjectState = 29,
    C_ERC_Connect = 30,
    C_ERC_Send = 31,
    C_ERC_Recieve = 32,
    C_ERC_Encode = 33,
    C_ERC_MaxQuantExc = 34,
    C_ERC_Buffer = 35,
    C_ERC_Queue = 36,
    C_ERC_LimitExceeded = 37,
    C_ERC_Busy = 39,
    C_ERC_Verify = 40,
    C_ERC_AlreadyExists = 41,
    C_ERC_DeviceNotSupp = 42,
    C_ERC_UnknownDevice = 43,
    C_ERC_DeviceTypeWrong = 44,
    C_ERC_CommonRead = 51,
    C_ERC_CommonWrite = 52,
    C_ERC_CommonOpen = 53,
    C_ERC_CommonDelete = 54,
    C_ERC_TimeOut = 55,
    C_ERC_ReqReject = 63,
    C_ERC_Exchange = 64,
    C_ERC_IP_NoPortAnswer = 65,
    C_ERC_IP_NoAddr = 66,
    C_ERC_IP_BadAddr = 67,
    C_ERC_ExtDevice = 200,
    C_ERC_EDCmdNoSupport = 201,
    C_ERC_EDWriteNoSup = 202,
    C_ERC_EDWriteDenied = 203,
    C_ERC_EDOBISNoSup = 204,
    C_ERC_EDHardWare = 205,
    C_ERC_MeterStendProg = 206,
    C_ERC_DataInOut = 207,
    C_ERC_SS_NoInfoModel = 208,
    C_ERC_DLMS_UnknownMethod = 209,
    C_ERC_DLMS_WrongLLC = 210,
    C_ERC_DLMS_APDUSize = 211,
    C_ERC_DLMS_UnknownPDU = 212,
    C_ERC_DLMS_AscResult = 213,
    C_ERC_DLMS_AttrNotFound = 214,
    C_ERC_DLMS_NotSupported = 215,
    C_ERC_DLMS_ActionResult = 216,
    C_ERC_DLMS_AccesDenied = 217,
    C_ERC_DLMS_OtherReason = 218,
    C_ERC_DLMS_ObjectUndefined = 219,
    C_ERC_DLMS_ClassInconsistent = 220,
    C_ERC_DLMS_Unavailable = 221,
    C_ERC_DLMS_Type = 222,
    C_ERC_DLMS_Scope = 223,
    C_ERC_DLMS_Block = 224,
    C_ERC_DLMS_LongAction = 225,
    C_ERC_DLMS_LongSet = 226,
    C_ERC_DLMS_DataBlock = 227,
    C_ERC_HDLC_AddrRemote = 300,
    C_ERC_HDLC_AddrLocal = 301,
    C_ERC_HDLC_Data = 303,
    C_ERC_HDLC_State = 304,
    C_ERC_HDLC_StationReject = 305,
    C_ERC_HDLC_FrameReject = 306,
    C_ERC_HDLC_FrameNum = 308,
    C_ERC_HDLC_Protocol = 309,
    C_ERC_VX5_DBEXCP = 401,
    C_ERC_VX5_MeterSerial = 404,
    C_ERC_VX5_ClockWrong = 405,
    C_ERC_VX5_MidNight = 406,
    C_ERC_VX5_InvalidDate = 407,
    C_ERC_VX5_SerialAlreadyExist = 408,
};

// One row of the text table; Name is what GetErrText returns for the code.
struct S_ErrInfoSpravItem {
    UnicodeString Name;
};

class TError {
public:
    // One recorded failure; only the most recent one is read by GetFrStr and the GetLast
    // accessors.
    struct Item {
        E_ErrorCode MainCode = C_ERC_NoError;
        // Shown by GetFrStr only when MesDetails is empty and its text differs from the main text.
        E_ErrorCode SubCode = C_ERC_NoError;
        // Set_DevError stores the caller's value here, Set_FileError stores the errno, and
        // Set_OpenError stores 0.
        int32_t CtxCode = 0;
        UnicodeString MesMain;
        UnicodeString MesDetails;
        UnicodeString MesRecomm;
        // Filled only by the full Set; the shortcut setters leave it empty, and GetFrStr never
        // prints it.
        UnicodeString ClassMethod;
    };

    // Public, so callers may read or edit items directly; pointers returned by the setters become
    // invalid once this vector grows.
    std::vector<Item> Items;

    Item* Set(E_ErrorCode pMainCode, E_ErrorCode pSubCode, int pCtxCode, const UnicodeString& pMainMes,
              const UnicodeString& pDetails, const UnicodeString& pClassName, const UnicodeString& pRecommMes);
    Item* Set(E_ErrorCode pMainCode, const UnicodeString& pMainMes, const UnicodeString& pDetails);

    // Each shortcut records one fixed main code with no sub code; an empty pMainMes means GetFrStr
    // uses that code's table text.
    Item* Set_NotVirtual(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_NotFound(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Exception(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_InvalidData(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_DataFormat(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Convert(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Password(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_CRC(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_UserCancel(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_NotSupported(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Internal(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Parse(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_CoderFool(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Crypto(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_NoData(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_BadState(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Send(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Receive(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Encode(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_MaxQuantity(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_Busy(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    // The plain form records C_ERC_CommonOpen with no sub code; the int overload below adds a
    // cause from the system number.
    Item* Set_OpenError(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_TimeOut(const UnicodeString& pMainMes, const UnicodeString& pDetails);
    Item* Set_ExchangeError(const UnicodeString& pMainMes, const UnicodeString& pDetails);

    Item* Set_NoRelease(const UnicodeString& pDetails);
    // Records C_ERC_ExtDevice with the device's reason as the sub code.
    Item* Set_DevError(E_ErrorCode pSubCode, int pCtxCode, const UnicodeString& pMainMes,
                       const UnicodeString& pDetails);
    Item* Set_Exception(const std::exception& Excp, const UnicodeString& pClassMethod);
    // pSystemErrCode is a Windows socket number or a POSIX errno; both families map to the same codes.
    Item* Set_OpenError(int pSystemErrCode, const UnicodeString& pMainMes, const UnicodeString& pDetails);
    // A failed file operation: the errno pSystemErrCode, kept as the context code, is told in Russian after
    // pDetails (the file's name); 0 tells nothing more.
    Item* Set_FileError(E_ErrorCode pMainCode, int pSystemErrCode, const UnicodeString& pMainMes,
                        const UnicodeString& pDetails);

    // Returns an empty string when no error is recorded.
    UnicodeString GetFrStr() const;
    static UnicodeString GetErrText(E_ErrorCode pCode);

    // Null when Items is empty.
    Item* GetLastItem();
    const Item* GetLastItem() const;
    // Changes only the latest item, and does nothing if there is none.
    void SetLastDetails(const UnicodeString& pStr);
    E_ErrorCode GetLastCode() const;
    E_ErrorCode GetLastSubCode() const;
    int32_t GetLastCtxCode() const;

    // True as soon as any item exists, whatever its code.
    bool IsError() const { return !Items.empty(); }
    // These checks look only at the latest item's main code, so a timeout recorded earlier and
    // followed by another error gives false.
    bool IsParse() const { return GetLastCode() == C_ERC_Parse; }
    bool IsCancel() const { return GetLastCode() == C_ERC_UserCancel; }
    bool IsNoData() const { return GetLastCode() == C_ERC_NoData; }
    bool IsTimeOut() const { return GetLastCode() == C_ERC_TimeOut; }
    bool IsDevError() const { return GetLastCode() == C_ERC_ExtDevice; }

    // Empties the stack, after which IsError is false and the GetLast accessors return their
    // neutral values.
    void Clear() { Items.clear(); }
    // Takes over the items of an error met on the way, after those already held.
    void Append(const TError& pOther) { Items.insert(Items.end(), pOther.Items.begin(), pOther.Items.end()); }
};

// An error text handed down a success path without a copy: a literal, or a string the caller keeps
// alive for the call. It becomes a UnicodeString only when an error is recorded.
class TErrText {
public:
    // Implicit, so a literal or a UnicodeString can be passed wherever a TErrText is expected. A
    // null pointer yields an empty string.
    TErrText(const wchar_t* pText) : pvText(pText) {}
    // Keeps only the address, so passing a temporary string would leave a dangling pointer after
    // the full expression ends.
    TErrText(const UnicodeString& pText) : pvString(&pText) {}

    // The referenced string takes precedence, and at most one of the two pointers is ever set by
    // the constructors.
    UnicodeString Str() const { return pvString ? *pvString : UnicodeString(pvText ? pvText : L""); }

private:
    const wchar_t* pvText = nullptr;
    const UnicodeString* pvString = nullptr;
};

} // namespace Korvel::System

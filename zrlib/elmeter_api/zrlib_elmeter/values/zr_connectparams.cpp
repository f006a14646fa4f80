/*
 * Computes the facts derived from a connection record. These are the HDLC client address of the
 * chosen role, role tests that hold only for the DLMS meter protocols, the switch between meter,
 * module and modem targets, and one log line. SetCMNumber and GetDLMSClientAddress share
 * DLMS_ClientType and CM_Number. Choosing a module number turns the role into the module role, and
 * that role's address is then the module base plus CM_Number.
 */
#include "values/zr_connectparams.h"

namespace Korvel::Elmeter {

using namespace Korvel::System;

namespace {

// Secrets reach the log only as a mark that they are set.
UnicodeString MaskSecret(const UnicodeString& pSecret) {
    // Only emptiness is shown: an empty secret stays empty and any other becomes three asterisks,
    // so the log tells whether a password or key was given but not its length.
    return pSecret.empty() ? UnicodeString() : UnicodeString(L"***");
}

} // namespace

// Fixed roles map to fixed address constants. The module role adds CM_Number to the module base,
// summed in 64 bits before narrowing to 32. The custom type and any unlisted value return
// DLMS_ClientAddr. Example: the module role with CM_Number 3 gives the base plus 3.
uint32_t T_ConnectParams::GetDLMSClientAddress() const {
    switch (DLMS_ClientType) {
        case C_DLMSCln_Public:
            return C_DLMSClientAddr_Public;
        case C_DLMSCln_Reader:
            return C_DLMSClientAddr_Reader;
        case C_DLMSCln_Configurator:
            return C_DLMSClientAddr_Configurator;
        case C_DLMSCln_Initiative:
            return C_DLMSClientAddr_Initiative;
        case C_DLMSCln_CM:
            return static_cast<uint32_t>(int64_t{C_DLMSClientAddr_CMBase} + CM_Number);
        case C_DLMSCln_Unknown:
            return C_DLMSClientAddr_Unknown;
        default:
            return DLMS_ClientAddr;
    }
}

bool T_ConnectParams::IsDLMSProtocol() const {
    return MeterProtocol == C_MetPr_SPODES || MeterProtocol == C_MetPr_SPODUS;
}

bool T_ConnectParams::IsCustomWithAddress(uint32_t pAddress) const {
    return DLMS_ClientType == C_DLMSCln_Custom && DLMS_ClientAddr == pAddress;
}

// Each role test accepts either the named type or the custom type set to that role's fixed
// address, and is false for any meter protocol other than SPODES and SPODUS.
bool T_ConnectParams::IsClientType_Public() const {
    return IsDLMSProtocol() &&
           (DLMS_ClientType == C_DLMSCln_Public || IsCustomWithAddress(C_DLMSClientAddr_Public));
}

bool T_ConnectParams::IsClientType_Reader() const {
    return IsDLMSProtocol() &&
           (DLMS_ClientType == C_DLMSCln_Reader || IsCustomWithAddress(C_DLMSClientAddr_Reader));
}

bool T_ConnectParams::IsClientType_Config() const {
    // The module role also counts as configurator, since SetCMNumber enters it from the
    // configurator role.
    return IsDLMSProtocol() && (DLMS_ClientType == C_DLMSCln_Configurator ||
                                IsCustomWithAddress(C_DLMSClientAddr_Configurator) ||
                                DLMS_ClientType == C_DLMSCln_CM);
}

bool T_ConnectParams::IsClientType_Initiative() const {
    return IsDLMSProtocol() &&
           (DLMS_ClientType == C_DLMSCln_Initiative || IsCustomWithAddress(C_DLMSClientAddr_Initiative));
}

bool T_ConnectParams::IsClientType_Meter() const {
    // Unlike the other role tests, SPODUS gives false here; the range test relies on Public
    // through Initiative being consecutive enumerator values.
    if (MeterProtocol != C_MetPr_SPODES) {
        return false;
    }
    if (DLMS_ClientType >= C_DLMSCln_Public && DLMS_ClientType <= C_DLMSCln_Initiative) {
        return true;
    }
    return IsCustomWithAddress(C_DLMSClientAddr_Public) || IsCustomWithAddress(C_DLMSClientAddr_Reader) ||
           IsCustomWithAddress(C_DLMSClientAddr_Configurator) || IsCustomWithAddress(C_DLMSClientAddr_Initiative);
}

bool T_ConnectParams::IsClientType_CM() const {
    return MeterProtocol == C_MetPr_SPODES && DLMS_ClientType == C_DLMSCln_CM;
}

bool T_ConnectParams::IsClientType_SPODUS() const {
    return MeterProtocol == C_MetPr_SPODUS;
}

bool T_ConnectParams::SetCMNumber(TError& pErr, int pCMNumber) {
    try {
        // Modem numbers are checked first and leave DLMS_ClientType untouched, so they are
        // accepted in any role.
        if (pCMNumber >= C_CMNumber_ModemFirst && pCMNumber <= C_CMNumber_ModemLast) {
            CM_Number = pCMNumber;
            return true;
        }
        // Anything outside the meter number through the last module number is rejected before any
        // field changes.
        if (pCMNumber < C_CMNumber_Meter || pCMNumber > C_CMNumber_ModuleLast) {
            pErr.Set_InvalidData(L"Неправильный номер коммуникационного модуля", Str_ConvertToString(pCMNumber));
            return false;
        }
        if (pCMNumber == C_CMNumber_Meter) {
            // Back to the meter: the module role returns to the configurator role it came from.
            if (DLMS_ClientType == C_DLMSCln_CM) {
                DLMS_ClientType = C_DLMSCln_Configurator;
                CM_Number = C_CMNumber_Meter;
            }
            // In any other role the call succeeds without a change, so CM_Number keeps an earlier
            // value, such as a modem number.
            return true;
        }
        // Example: from the configurator role, a module number switches the role to the module
        // role and stores the number; from the reader role it fails with a bad-state error and
        // changes nothing.
        if (DLMS_ClientType != C_DLMSCln_CM) {
            if (!IsClientType_Config()) {
                pErr.Set_BadState(L"Связь с коммуникационным модулем возможна только в режиме конфигуратора", L"");
                return false;
            }
            DLMS_ClientType = C_DLMSCln_CM;
        }
        CM_Number = pCMNumber;
        return true;
    } catch (const std::exception& e) {
        pErr.Set_Exception(e, L"T_ConnectParams::SetCMNumber");
        return false;
    }
}

// Each segment opens the quote that the next one closes, which is why most additions start with a
// closing quote; the IP address, IMEI and ZRS credentials are not part of the line.
UnicodeString T_ConnectParams::GetFrStr_All() const {
    UnicodeString tResult = L"ConnectType: " + GetName_E_ConnectType(ConnectType);
    tResult += L", MeterProtocol: " + GetName_E_MeterProtocolIdent(MeterProtocol);
    tResult += L", MeterTransport: " + GetName_E_TransportProtocolIdent(MeterTransport);
    tResult += L", ModemTransport: " + GetName_E_TransportProtocolIdent(ModemTransport);
    tResult += L", ConnectTransport: " + GetName_E_TransportProtocolIdent(ConnectTransport);
    tResult += L", MeterAddress: '" + MeterAddress;
    tResult += L"', DLMS_HiAddress: " + Str_ConvertToString(static_cast<unsigned int>(DLMS_HiAddress));
    tResult += L", DLMS_ClientAddr: '" + Str_ConvertToString(static_cast<unsigned int>(DLMS_ClientAddr));
    tResult += L"', DLMS_ClientType: '" + Str_ConvertToString(static_cast<int>(DLMS_ClientType));
    tResult += L"', AutPassword: '" + MaskSecret(AutPassword);
    tResult += L"', GMAC_Key: '" + MaskSecret(GMAC_Key);
    tResult += L"', SecMech: '" + Str_ConvertToString(static_cast<unsigned int>(SecMech));
    tResult += L"', SerialPortName: '" + Str_ConvertToString(SerialPortName);
    tResult += L"'";
    return tResult;
}

} // namespace Korvel::Elmeter

/*
 * Encodes and parses the DLMS association PDUs. These are the xDLMS InitiateRequest and
 * InitiateResponse, the ACSE AARQ and AARE with their BER-tagged fields, and the release pair RLRQ
 * and RLRE. Encoders build the content in a scratch buffer and then write its length and the
 * content. Positions noted inside the scratch buffer are shifted by the content's final position
 * to mark secret ranges, the dedicated key and the authentication value. AARQ and AARE parsing
 * goes through ParseContent, which cuts out the declared content and sends each field by its tag
 * number to a member parser from a static table, skipping unknown fields. The helpers in the
 * anonymous namespace hold the byte layouts both directions share.
 */
#include "dlms/zr_dlms_acse.h"

#include <algorithm>
#include <iterator>

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Shown in the text form in place of the dedicated key's bytes.
constexpr const wchar_t* C_SecretShown = L"***";

// The low five bits of a BER tag carry the field number.
constexpr unsigned char C_TagNumberMask = 0x1F;
// BER universal tags inside the fields.
constexpr unsigned char C_BerInteger = 0x02;
constexpr unsigned char C_BerOctetString = 0x04;
// Choices of the authentication value.
constexpr unsigned char C_AuthCharString = 0x80;
// The bit-string choice is recognised only to give it its own error message.
constexpr unsigned char C_AuthBitString = 0x81;
// Bytes of a field shown in the details of its error.
constexpr unsigned C_FieldDumpBytes = 10;

// The application context name 2.16.756.5.8.1.x after its tag: length 9, OBJECT IDENTIFIER of length 7.
const unsigned char C_AppContextPrefix[] = {0x09, 0x06, 0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x01};
// The mechanism name 2.16.756.5.8.2.x after its tag, carried implicitly.
const unsigned char C_MechanismPrefix[] = {0x07, 0x60, 0x85, 0x74, 0x05, 0x08, 0x02};
// The conformance block: [APPLICATION 31], length 4, no unused bits.
const unsigned char C_ConformanceTag[] = {0x5F, 0x1F};
const unsigned char C_ConformanceSize[] = {0x04, 0x00};
// The responder's ACSE requirements and the sender's: a BIT STRING of one bit, authentication.
const unsigned char C_AuthRequirement[] = {0x02, 0x07, 0x80};

// The 24 conformance bits travel in these three bytes.
constexpr unsigned C_ConformanceBytes = 3;

// The texts of the conformance bits, in the order the texts show them.
struct S_ConformanceText {
    E_ConformanceBits Bit;
    const wchar_t* Text;
};
// The table's order, not the bit numbers, fixes the order of the words in the text.
const S_ConformanceText C_ConformanceTexts[] = {
    {C_Conf_Attr0Support_Set, L" A0_Set"},
    {C_Conf_Attr0Support_Get, L" A0_Get"},
    {C_Conf_PrioritySupported, L" PriorSup"},
    {C_Conf_BlockTransfer_GetRead, L" BlockR"},
    {C_Conf_BlockTransfer_SetWrite, L" BlockW"},
    {C_Conf_BlockTransfer_Action, L" BlockA"},
    {C_Conf_MultipleReferences, L" MultiR"},
    {C_Conf_InformationReport, L" REP"},
    {C_Conf_Get, L" Get"},
    {C_Conf_Set, L" Set"},
    {C_Conf_Action, L" Act"},
    {C_Conf_SelectiveAccess, L" SelAcc"},
    {C_Conf_EventNotification, L" EventNot"},
};

// With Get and Set set the text is " Get Set", each entry bringing its own leading space. An empty
// set gives an empty text.
UnicodeString ConformanceText(const T_DLMS_Conformance& pBits)
{
    UnicodeString text;
    for (const S_ConformanceText& item : C_ConformanceTexts)
        if (pBits.test(item.Bit))
            text += item.Text;
    return text;
}

// Bit n goes to byte n / 8 under mask 0x80 >> (n % 8), so bit 0 is the top bit of the first byte.
// Bit 9 lands in byte 1 under mask 0x40.
void PutConformance(TSmartBuffer& pBuf, const T_DLMS_Conformance& pBits)
{
    pBuf.Put_Buffer(C_ConformanceTag, sizeof C_ConformanceTag, false);
    pBuf.Put_Buffer(C_ConformanceSize, sizeof C_ConformanceSize, false);
    for (unsigned byte = 0; byte < C_ConformanceBytes; ++byte) {
        unsigned char value = 0;
        for (unsigned bit = 0; bit < 8; ++bit)
            if (pBits.test(byte * 8 + bit))
                value |= static_cast<unsigned char>(0x80u >> bit);
        pBuf.Put_Byte(value);
    }
}

// Seven bytes are there: the tag, the size and the three bytes of the block. pPdu names the failure.
bool GetConformance(TError& pErr, TSmartBuffer& pBuf, T_DLMS_Conformance& pBits, const T_DLMS_PDUBase& pPdu)
{
    // The caller has already ensured the seven bytes, so only their content is checked here.
    if (!pBuf.CompareFromIndex(C_ConformanceTag, sizeof C_ConformanceTag)) {
        pErr.Set(C_ERC_DataFormat, L"Ошибка формата поля Conformance", pPdu.GetErrName(L"VM_Parse"));
        return false;
    }
    pBuf.IncIndex(sizeof C_ConformanceTag);
    // The length byte must be 4 and the unused-bits byte 0.
    if (!pBuf.CompareFromIndex(C_ConformanceSize, sizeof C_ConformanceSize)) {
        pErr.Set(C_ERC_DataFormat, L"Поле Conformance должно быть 24 бита", UnicodeString());
        return false;
    }
    pBuf.IncIndex(sizeof C_ConformanceSize);
    // All 24 positions are then overwritten from the data, using the same bit mapping as
    // PutConformance.
    pBits.reset();
    for (unsigned byte = 0; byte < C_ConformanceBytes; ++byte) {
        const unsigned char value = pBuf.Get_Byte();
        for (unsigned bit = 0; bit < 8; ++bit)
            pBits.set(byte * 8 + bit, (value & (0x80u >> bit)) != 0);
    }
    return true;
}

bool IsKnownMechanism(unsigned pValue)
{
    // Only these four values pass ReadMechanism, and any other mechanism byte is refused.
    return pValue == C_Mechanism_NONE || pValue == C_Mechanism_LLS || pValue == C_Mechanism_AES128 ||
           pValue == C_Mechanism_GMAC;
}

// The fewest bytes of a two's-complement INTEGER that holds the value.
unsigned SignedIntegerBytes(int32_t pValue)
{
    // Limits grow by 8 bits per byte: 127 fits one byte (limit 128), 128 needs two, -128 fits one
    // and -129 needs two. The count stops at 4, which holds any int32.
    unsigned count = 1;
    while (count < 4) {
        const int64_t limit = int64_t{1} << (8 * count - 1);
        if (pValue >= -limit && pValue < limit)
            break;
        ++count;
    }
    return count;
}

UnicodeString HexOf(const TByteVector& pBytes)
{
    // The bytes are shown as hex separated by spaces.
    return Str_BytesToHex(pBytes, L' ');
}

UnicodeString DecimalOf(int64_t pValue)
{
    return Str_ConvertToString(pValue);
}

// ---- field writers; each appends to the content being built ----

bool PutTitle(TError& pErr, TSmartBuffer& pContent, unsigned char pTag, const TByteVector& pValue)
{
    // An empty title is left out altogether, tag included.
    if (pValue.empty())
        return true;
    pContent.Put_Byte(pTag);
    // The outer length covers the octet-string tag byte, the bytes of the inner length and the
    // value. An 8-byte title with a one-byte inner length gives an outer length of 10.
    if (!pContent.XDR_PutSize(pErr, 1 + XDR_GetLengthSize(pValue.size()) + pValue.size()))
        return false;
    pContent.Put_Byte(C_BerOctetString);
    if (!pContent.XDR_PutSize(pErr, pValue.size()))
        return false;
    pContent.Put_Buffer(pValue, false);
    return true;
}

void PutInvID(TSmartBuffer& pContent, unsigned char pTag, int32_t pValue)
{
    // The absent marker leaves the field out.
    if (pValue == C_DLMS_InvIDAbsent)
        return;
    const unsigned size = SignedIntegerBytes(pValue);
    pContent.Put_Byte(pTag);
    // The outer length is size + 2 for the INTEGER tag and its length byte, so 300, which needs
    // two bytes, gives 4. One byte is enough because size is at most 4.
    pContent.Put_Byte(static_cast<unsigned char>(size + 2));
    pContent.Put_Byte(C_BerInteger);
    pContent.Put_Byte(static_cast<unsigned char>(size));
    pContent.PutSInt64Size(pValue, size, true);
}

// pValuePos: where the value's first byte lands in pContent.
bool PutAuthValue(TError& pErr, TSmartBuffer& pContent, unsigned char pTag, const TByteVector& pValue,
                  unsigned& pValuePos)
{
    // The value is always sent with the char-string choice 0x80, the only one ReadAuthValue
    // accepts.
    pContent.Put_Byte(pTag);
    if (!pContent.XDR_PutSize(pErr, 1 + XDR_GetLengthSize(pValue.size()) + pValue.size()))
        return false;
    pContent.Put_Byte(C_AuthCharString);
    if (!pContent.XDR_PutSize(pErr, pValue.size()))
        return false;
    // The position is relative to pContent, and the caller shifts it once the content's place in
    // the final buffer is known.
    pValuePos = pContent.GetSize();
    pContent.Put_Buffer(pValue, false);
    return true;
}

// The inner PDU encoded with its tag inside BE L 04 n; pInnerPos: where its encoding starts in pContent.
bool PutUserInformation(TError& pErr, TSmartBuffer& pContent, T_DLMS_PDUBase& pInner, unsigned& pInnerPos)
{
    // The inner PDU is encoded with its tag into its own buffer first, so its size is known before
    // the two lengths are written.
    TSmartBuffer inner;
    if (!pInner.Encode(pErr, inner, true))
        return false;
    pContent.Put_Byte(0xBE);
    if (!pContent.XDR_PutSize(pErr, 1 + XDR_GetLengthSize(inner.size()) + inner.size()))
        return false;
    pContent.Put_Byte(C_BerOctetString);
    if (!pContent.XDR_PutSize(pErr, inner.size()))
        return false;
    // Noted before the inner bytes are copied, so the inner PDU's own secret ranges can be shifted
    // by this offset.
    pInnerPos = pContent.GetSize();
    pContent.Put_Buffer(inner);
    return true;
}

// The content length, then the content; pContentPos: where the content starts in pBuf.
bool PutContent(TError& pErr, TSmartBuffer& pBuf, const TSmartBuffer& pContent, unsigned& pContentPos)
{
    if (!pBuf.XDR_PutSize(pErr, pContent.size()))
        return false;
    // Content-relative positions plus this value give positions in pBuf.
    pContentPos = pBuf.GetSize();
    pBuf.Put_Buffer(pContent);
    return true;
}

} // namespace

UnicodeString GetFrStr_E_MechanismName(E_MechanismName pValue)
{
    switch (pValue) {
    case C_Mechanism_NONE: return L"NONE";
    case C_Mechanism_LLS: return L"LLS";
    case C_Mechanism_AES128: return L"HLS (AES-128)";
    case C_Mechanism_GMAC: return L"HLS (GMAC)";
    }
    // An unknown value shows as "#" followed by its number.
    return L"#" + DecimalOf(pValue);
}

// ---------------------------------------------------------------- InitiateRequest

T_DLMS_InitiateRequest::T_DLMS_InitiateRequest(TLog* pLog)
    : T_DLMS_PDUBase(ZRC_DLMS_apduID_InitiateRequest, L"InitiateRequest", pLog)
{
}

T_DLMS_Conformance T_DLMS_InitiateRequest::DefaultConformance()
{
    // Get and Set are proposed too: a meter that holds the client to the negotiated block refuses every
    // service left out of it.
    T_DLMS_Conformance bits;
    // Ten bits are proposed. Attr0 Set, priority, information report and nothing else are left
    // out.
    for (E_ConformanceBits bit : {C_Conf_Attr0Support_Get, C_Conf_BlockTransfer_GetRead, C_Conf_BlockTransfer_SetWrite,
                                  C_Conf_BlockTransfer_Action, C_Conf_MultipleReferences, C_Conf_Get, C_Conf_Set,
                                  C_Conf_SelectiveAccess, C_Conf_EventNotification, C_Conf_Action})
        bits.set(bit);
    return bits;
}

bool T_DLMS_InitiateRequest::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    // The dedicated key is optional. A 0 byte means it is absent, and a 1 byte is followed by its
    // length and the key.
    if (DedicatedKey.empty()) {
        pBuf.Put_Byte(0);
    } else {
        pBuf.Put_Byte(1);
        if (!pBuf.XDR_PutSize(pErr, DedicatedKey.size()))
            return false;
        // The key's range is noted at its position in pBuf, which is known just before the bytes
        // are written.
        AddSecretRange(pBuf.GetSize(), static_cast<unsigned>(DedicatedKey.size()));
        pBuf.Put_Buffer(DedicatedKey, false);
    }
    pBuf.Put_Byte(0); // response-allowed absent: true
    pBuf.Put_Byte(0); // proposed quality of service absent
    // The version byte, the conformance block and the big-endian maximum PDU size follow the
    // optional fields in this order.
    pBuf.Put_Byte(VersionDLMS);
    PutConformance(pBuf, Conformance);
    pBuf.Put_UInt16(MaxPDUSize, true);
    return true;
}

bool T_DLMS_InitiateRequest::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Method = L"VM_Parse";
    // Each optional field starts with a presence byte, and every read is preceded by its own byte
    // check.
    if (!NeedBytes(pErr, pBuf, 1, C_Method))
        return false;
    if (pBuf.Get_Byte() != 0) {
        unsigned length = 0;
        // The key length is checked against the bytes actually left before they are copied.
        if (!ParseLength(pErr, pBuf, length, L"DedicatedKey") || !NeedDeclared(pErr, pBuf, length, L"DedicatedKey"))
            return false;
        pBuf.Get_Bytes(DedicatedKey, length);
    }
    if (!NeedBytes(pErr, pBuf, 1, C_Method))
        return false;
    // If the field is present its value byte is read. If it is absent, ResponseAllowed keeps
    // whatever value it had.
    if (pBuf.Get_Byte() != 0) {
        if (!NeedBytes(pErr, pBuf, 1, C_Method))
            return false;
        ResponseAllowed = pBuf.Get_Byte() != 0;
    }
    if (!NeedBytes(pErr, pBuf, 1, C_Method))
        return false;
    // A present proposed quality of service is refused rather than skipped.
    if (pBuf.Get_Byte() != 0) {
        pErr.Set(C_ERC_DataFormat, L"Поле ProposedQuality не поддерживается", GetErrName(C_Method));
        return false;
    }
    if (!NeedBytes(pErr, pBuf, 1, C_Method))
        return false;
    VersionDLMS = pBuf.Get_Byte();
    // GetConformance reads without checks of its own, so the seven bytes of the block are ensured
    // first.
    if (!NeedBytes(pErr, pBuf, 7, C_Method) || !GetConformance(pErr, pBuf, Conformance, *this) ||
        !NeedBytes(pErr, pBuf, 2, C_Method))
        return false;
    MaxPDUSize = pBuf.Get_UInt16(true);
    return true;
}

UnicodeString T_DLMS_InitiateRequest::VM_GetFrStr() const
{
    UnicodeString text = L"DLMS v " + DecimalOf(VersionDLMS);
    if (!DedicatedKey.empty())
        text += UnicodeString(L", Key: ") + C_SecretShown;
    return text + L"CONF: {" + ConformanceText(Conformance) + L"} MaxPDUSize:" + DecimalOf(MaxPDUSize);
}

void T_DLMS_InitiateRequest::VM_Clear()
{
    DedicatedKey.clear();
    ResponseAllowed = true;
    ProposedQuality = 0;
    VersionDLMS = 6;
    Conformance = DefaultConformance();
    MaxPDUSize = C_DLMS_MaxApduSize;
}

// ---------------------------------------------------------------- InitiateResponse

T_DLMS_InitiateResponse::T_DLMS_InitiateResponse(TLog* pLog)
    : T_DLMS_PDUBase(ZRC_DLMS_apduID_InitiateResponse, L"InitiateResponse", pLog)
{
}

bool T_DLMS_InitiateResponse::VM_Encode(TError&, TSmartBuffer& pBuf)
{
    pBuf.Put_Byte(0); // negotiated quality of service absent
    pBuf.Put_Byte(VersionDLMS);
    PutConformance(pBuf, Conformance);
    pBuf.Put_UInt16(MaxPDUSize, true);
    pBuf.Put_UInt16(VaaName, true);
    return true;
}

bool T_DLMS_InitiateResponse::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Quality flag 1, version 1, conformance 7, PDU size 2, VAA name 2.
    static const wchar_t* const C_Method = L"VM_Parse";
    // One check covers all 13 bytes, so the reads below need none of their own.
    if (!NeedBytes(pErr, pBuf, 13, C_Method))
        return false;
    if (pBuf.Get_Byte() != 0) {
        pErr.Set(C_ERC_DataFormat, L"InitiateResponse: наличие NegotiatedQualityOfServise не поддерживается",
                 GetErrName(C_Method));
        return false;
    }
    VersionDLMS = pBuf.Get_Byte();
    if (!GetConformance(pErr, pBuf, Conformance, *this))
        return false;
    MaxPDUSize = pBuf.Get_UInt16(true);
    VaaName = pBuf.Get_UInt16(true);
    // Only the LN VAA name is accepted.
    if (VaaName != C_VaaName_LN) {
        pErr.Set(C_ERC_DataFormat, L"InitiateResponse: поле VAA-Name должно иметь значение 0x0007",
                 GetErrName(C_Method));
        return false;
    }
    return true;
}

UnicodeString T_DLMS_InitiateResponse::VM_GetFrStr() const
{
    return L"DLMS ver: " + DecimalOf(VersionDLMS) + L" CONF: { " + ConformanceText(Conformance) + L"} MaxPDUSize: " +
           DecimalOf(MaxPDUSize);
}

void T_DLMS_InitiateResponse::VM_Clear()
{
    VersionDLMS = 6;
    Conformance.reset();
    MaxPDUSize = 65535;
    VaaName = C_VaaName_LN;
}

// ---------------------------------------------------------------- ACSE field machinery

template <class TPdu, std::size_t N>
bool T_DLMS_ACSEBase::ParseContent(TError& pErr, TSmartBuffer& pBuf, const S_Field<TPdu> (&pFields)[N])
{
    // The declared content must be present in full before any field is read.
    unsigned length = 0;
    if (!ParseLength(pErr, pBuf, length, L"Content") || !NeedDeclared(pErr, pBuf, length, L"Content"))
        return false;
    TSmartBuffer content;
    // The content is copied into its own buffer, so a field parser cannot read past the content's
    // end.
    TakeBytes(pBuf, length, content);
    auto& pdu = static_cast<TPdu&>(*this);
    while (content.GetSizeLeft() != 0) {
        // Only the low five bits pick the field. 0xA1 and 0x81 both mean field 1, and the class
        // and constructed bits are not checked.
        const unsigned number = content.Get_Byte() & C_TagNumberMask;
        // The index just after the tag, which FieldDetails uses as the start of its dump.
        pvFieldStart = content.GetIndex();
        const auto field = std::find_if(std::begin(pFields), std::end(pFields),
                                        [number](const S_Field<TPdu>& pField) { return pField.Number == number; });
        const wchar_t* name = field != std::end(pFields) ? field->Name : L"UnknownField";
        // The table's member-function pointer is called on the derived PDU. A tag missing from the
        // table is skipped by its length.
        const bool ok = field != std::end(pFields) ? (pdu.*(field->Parse))(pErr, content)
                                                   : SkipField(pErr, content, L"Parse_SkipField");
        if (ok)
            continue;
        // The whole content is here: a field that wants more is malformed, not incomplete.
        if (pErr.IsNoData())
            pErr.Set_Parse(Name + L"." + name + L": поле выходит за пределы своей длины", GetErrName(name));
        return false;
    }
    return true;
}

UnicodeString T_DLMS_ACSEBase::FieldDetails(const TSmartBuffer& pContent, const wchar_t* pParser) const
{
    // When pvDumpDetails is set, up to 10 bytes from the current field's start are shown.
    // Otherwise the parser's error name is shown.
    if (pvDumpDetails)
        return pContent.GetAsHexString(pvFieldStart, static_cast<int>(C_FieldDumpBytes));
    return GetErrName(pParser);
}

bool T_DLMS_ACSEBase::ReadAppContext(TError& pErr, TSmartBuffer& pContent, E_ApplicationContext& pResult,
                                     const wchar_t* pFormatMes, const wchar_t* pParser)
{
    // The prefix is followed by one byte holding the context value.
    if (!NeedBytes(pErr, pContent, sizeof C_AppContextPrefix + 1, pParser))
        return false;
    if (!pContent.CompareFromIndex(C_AppContextPrefix, sizeof C_AppContextPrefix)) {
        const UnicodeString details = pvDumpDetails
                                          ? pContent.GetAsHexString(pContent.GetIndex(), sizeof C_AppContextPrefix)
                                          : GetErrName(pParser);
        pErr.Set(C_ERC_DataFormat, pFormatMes, details);
        return false;
    }
    pContent.IncIndex(sizeof C_AppContextPrefix);
    const unsigned char value = pContent.Get_Byte();
    // Only the two LN contexts, with and without ciphering, are accepted.
    if (value != C_AppContext_LN_NoChipher && value != C_AppContext_LN_Chipher) {
        pErr.Set_InvalidData(L"ApplicationContextName '" + DecimalOf(value) + L"' не поддерживается",
                             FieldDetails(pContent, pParser));
        return false;
    }
    pResult = static_cast<E_ApplicationContext>(value);
    return true;
}

bool T_DLMS_ACSEBase::ReadTitle(TError& pErr, TSmartBuffer& pContent, TByteVector& pResult, const wchar_t* pMes,
                                const wchar_t* pParser)
{
    unsigned length = 0;
    // The length is checked against the bytes left in the content before the field is cut out.
    if (!ParseLength(pErr, pContent, length, pParser) || !NeedBytes(pErr, pContent, length, pParser))
        return false;
    TSmartBuffer field;
    // The field goes into its own buffer, so the octet string inside cannot run past the field's
    // declared length.
    TakeBytes(pContent, length, field);
    if (!NeedBytes(pErr, field, 1, pParser))
        return false;
    if (field.Get_Byte() != C_BerOctetString) {
        pErr.Set_Parse(pMes, pvDumpDetails ? FieldDetails(pContent, pParser) : UnicodeString());
        return false;
    }
    return field.XDR_GetOctetString(pErr, pResult);
}

bool T_DLMS_ACSEBase::ReadInvID(TError& pErr, TSmartBuffer& pContent, int32_t& pResult, const wchar_t* pField)
{
    // The three bytes are the outer length, the INTEGER tag and the INTEGER's length.
    if (!NeedBytes(pErr, pContent, 3, pField))
        return false;
    pContent.Get_Byte(); // the outer length: the INTEGER's own length decides
    if (pContent.Get_Byte() != C_BerInteger) {
        pErr.Set_Parse(Name + L"." + pField + L" ожидался тэг BER 0x02", FieldDetails(pContent, pField));
        return false;
    }
    const unsigned size = pContent.Get_Byte();
    if (!NeedBytes(pErr, pContent, size, pField))
        return false;
    // One to four bytes fit an int32. The value is read as signed, so a single 0xFF byte gives -1.
    if (size < 1 || size > 4) {
        pErr.Set_InvalidData(Name + L"." + pField + L" - неправильный размер поля", FieldDetails(pContent, pField));
        return false;
    }
    pResult = static_cast<int32_t>(pContent.GetSInt64Size(size, true));
    return true;
}

bool T_DLMS_ACSEBase::ReadAuthRequirement(TError& pErr, TSmartBuffer& pContent, const wchar_t* pField)
{
    // The field must read length 2, an unused-bits byte, and a byte with its top bit set, as
    // C_AuthRequirement writes it.
    if (!NeedBytes(pErr, pContent, 3, pField))
        return false;
    if (pContent.Get_Byte() != 2) {
        pErr.Set_Parse(Name + L"." + pField + L" Ожидался BitString",
                       pvDumpDetails ? FieldDetails(pContent, pField) : UnicodeString());
        return false;
    }
    pContent.Get_Byte(); // unused bits of the BIT STRING
    if ((pContent.Get_Byte() & 0x80) == 0) {
        pErr.Set_InvalidData(Name + L"." + pField + L" Bit[0] должен быть 1",
                             pvDumpDetails ? FieldDetails(pContent, pField) : UnicodeString());
        return false;
    }
    return true;
}

bool T_DLMS_ACSEBase::ReadMechanism(TError& pErr, TSmartBuffer& pContent, E_MechanismName& pResult,
                                    const wchar_t* pParser)
{
    // The prefix is followed by one byte naming the mechanism.
    if (!NeedBytes(pErr, pContent, sizeof C_MechanismPrefix + 1, pParser))
        return false;
    if (!pContent.CompareFromIndex(C_MechanismPrefix, sizeof C_MechanismPrefix)) {
        pErr.Set(C_ERC_DataFormat, L"Неправильный формат поля " + Name + L".MechanismName",
                 FieldDetails(pContent, pParser));
        return false;
    }
    pContent.IncIndex(sizeof C_MechanismPrefix);
    const unsigned char value = pContent.Get_Byte();
    if (!IsKnownMechanism(value)) {
        pErr.Set_InvalidData(L"MechanismName '" + DecimalOf(value) + L"' не поддерживается",
                             FieldDetails(pContent, pParser));
        return false;
    }
    pResult = static_cast<E_MechanismName>(value);
    return true;
}

bool T_DLMS_ACSEBase::ReadAuthValue(TError& pErr, TSmartBuffer& pContent, TByteVector& pResult, const wchar_t* pParser)
{
    unsigned length = 0;
    if (!ParseLength(pErr, pContent, length, pParser) || !NeedBytes(pErr, pContent, length, pParser))
        return false;
    TSmartBuffer field;
    TakeBytes(pContent, length, field);
    if (!NeedBytes(pErr, field, 1, pParser))
        return false;
    // The choice byte picks the type, and only the char string is read.
    const unsigned char choice = field.Get_Byte();
    if (choice == C_AuthCharString)
        return field.XDR_GetOctetString(pErr, pResult);
    if (choice == C_AuthBitString)
        pErr.Set_InvalidData(L"Поле " + Name + L".AuthentificationValue типа BITString не поддерживается",
                             FieldDetails(pContent, pParser));
    else
        pErr.Set_Parse(L"AuthentificationValue CHOICE '" + DecimalOf(choice) + L"' не поддерживается",
                       FieldDetails(pContent, pParser));
    return false;
}

bool T_DLMS_ACSEBase::SkipField(TError& pErr, TSmartBuffer& pContent, const wchar_t* pParser)
{
    unsigned length = 0;
    // The length must be present and its bytes available before the index moves past them.
    if (!ParseLength(pErr, pContent, length, pParser) || !NeedBytes(pErr, pContent, length, pParser))
        return false;
    pContent.IncIndex(length);
    return true;
}

bool T_DLMS_ACSEBase::ReadUserInformation(TError& pErr, TSmartBuffer& pContent, TSmartBuffer& pInner)
{
    static const wchar_t* const C_Parser = L"Parse_UserInformation";
    unsigned length = 0;
    // The layout read is an outer length, then 0x04, the inner length and the inner PDU, each
    // length checked against the bytes it claims.
    if (!ParseLength(pErr, pContent, length, C_Parser) || !NeedBytes(pErr, pContent, length, C_Parser))
        return false;
    TSmartBuffer field;
    TakeBytes(pContent, length, field);
    if (!NeedBytes(pErr, field, 1, C_Parser))
        return false;
    if (field.Get_Byte() != C_BerOctetString) {
        pErr.Set_InvalidData(Name + L".UserInformation ожидался тэг 04", FieldDetails(pContent, C_Parser));
        return false;
    }
    unsigned innerLength = 0;
    if (!ParseLength(pErr, field, innerLength, C_Parser) || !NeedBytes(pErr, field, innerLength, C_Parser))
        return false;
    TakeBytes(field, innerLength, pInner);
    // At least one byte is guaranteed in pInner, so callers can read the inner tag without a
    // check.
    return NeedBytes(pErr, pInner, 1, C_Parser);
}

// ---------------------------------------------------------------- AARQ

T_DLMS_AARQ::T_DLMS_AARQ(TLog* pLog)
    : T_DLMS_ACSEBase(ZRC_DLMS_apduID_AARQ, L"AARQ", pLog, false),
      InitiateRequest(std::make_unique<T_DLMS_InitiateRequest>(pLog))
{
}

bool T_DLMS_AARQ::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    TSmartBuffer content;
    // The application context name comes first with tag 0xA1. Any context other than LN_NoChipher
    // is written as 0x03.
    content.Put_Byte(0xA1);
    content.Put_Buffer(C_AppContextPrefix, sizeof C_AppContextPrefix, false);
    content.Put_Byte(AppContext == C_AppContext_LN_NoChipher ? 0x01 : 0x03);
    // Empty titles and absent invocation IDs produce no bytes, and fields go out in ascending tag
    // order.
    if (!PutTitle(pErr, content, 0xA2, CalledAPTitle) || !PutTitle(pErr, content, 0xA3, CalledAEQualifer))
        return false;
    PutInvID(content, 0xA4, CalledAPInvID);
    PutInvID(content, 0xA5, CalledAEInvID);
    if (!PutTitle(pErr, content, 0xA6, CallingAPTitle) || !PutTitle(pErr, content, 0xA7, CallingAEQualifer))
        return false;
    PutInvID(content, 0xA8, CallingAPInvID);
    PutInvID(content, 0xA9, CallingAEInvID);
    // The sender requirements, the mechanism name and the authentication value are written only
    // when a mechanism is chosen.
    bool withAuth = MechanismName != C_Mechanism_NONE;
    unsigned authPos = 0;
    if (withAuth) {
        content.Put_Byte(0x8A);
        content.Put_Buffer(C_AuthRequirement, sizeof C_AuthRequirement, false);
        content.Put_Byte(0x8B);
        content.Put_Buffer(C_MechanismPrefix, sizeof C_MechanismPrefix, false);
        content.Put_Byte(static_cast<unsigned char>(MechanismName));
        if (!PutAuthValue(pErr, content, 0xAC, AuthentificationValue, authPos))
            return false;
    }
    unsigned initiatePos = 0;
    unsigned contentPos = 0;
    if (!PutUserInformation(pErr, content, *InitiateRequest, initiatePos) ||
        !PutContent(pErr, pBuf, content, contentPos))
        return false;
    // Ranges are recorded after PutContent, because only then is contentPos known. It turns the
    // content-relative positions into positions in pBuf.
    if (withAuth)
        AddSecretRange(contentPos + authPos, static_cast<unsigned>(AuthentificationValue.size()));
    // The InitiateRequest's own secret ranges, such as a dedicated key, are offset by where its
    // encoding lies in pBuf.
    AddSecretRanges(*InitiateRequest, contentPos + initiatePos);
    return true;
}

bool T_DLMS_AARQ::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // The numbers are the low five bits of each field's tag. Fields 29 and 30 lie outside the 1 to
    // 12 run.
    static const S_Field<T_DLMS_AARQ> C_Fields[] = {
        {1, L"ApplicationContextName", &T_DLMS_AARQ::Parse_AppContext},
        {2, L"CalledAPTitle", &T_DLMS_AARQ::Parse_CalledAPTitle},
        {3, L"CalledAEQualifer", &T_DLMS_AARQ::Parse_CalledAEQualifer},
        {4, L"CalledAPInvID", &T_DLMS_AARQ::Parse_CalledAPInvID},
        {5, L"CalledAEInvID", &T_DLMS_AARQ::Parse_CalledAEInvID},
        {6, L"CallingAPTitle", &T_DLMS_AARQ::Parse_CallingAPTitle},
        {7, L"CallingAEQualifer", &T_DLMS_AARQ::Parse_CallingAEQualifer},
        {8, L"CallingAPInvID", &T_DLMS_AARQ::Parse_CallingAPInvID},
        {9, L"CallingAEInvID", &T_DLMS_AARQ::Parse_CallingAEInvID},
        {10, L"SenderACSEReq", &T_DLMS_AARQ::Parse_SenderACSEReq},
        {11, L"MechanismName", &T_DLMS_AARQ::Parse_MechanismName},
        {12, L"AuthentificationValue", &T_DLMS_AARQ::Parse_AuthentificationValue},
        {29, L"ImplementationInformation", &T_DLMS_AARQ::Parse_SkipField},
        {30, L"UserInformation", &T_DLMS_AARQ::Parse_UserInformation},
    };
    // No protocol-version field is read, so the value is fixed before parsing.
    ProtocolVersion = 1;
    return ParseContent(pErr, pBuf, C_Fields);
}

bool T_DLMS_AARQ::Parse_AppContext(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadAppContext(pErr, pBuf, AppContext, L"Неправильный формат поля AARQ.ApplicationContextName",
                          L"Parse_AppContext");
}

bool T_DLMS_AARQ::Parse_CalledAPTitle(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, CalledAPTitle, L"Ошибка парсинга поля AARQ.CalledAPTitle", L"Parse_CalledAPTitle");
}

bool T_DLMS_AARQ::Parse_CalledAEQualifer(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, CalledAEQualifer, L"Ошибка парсинга поля AARQ.CalledAEQualifer",
                     L"Parse_CalledAEQualifer");
}

bool T_DLMS_AARQ::Parse_CalledAPInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, CalledAPInvID, L"CalledAPInvID");
}

bool T_DLMS_AARQ::Parse_CalledAEInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, CalledAEInvID, L"CalledAEInvID");
}

bool T_DLMS_AARQ::Parse_CallingAPTitle(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, CallingAPTitle, L"Ошибка парсинга поля AARQ.CallingAPTitle", L"Parse_CallingAPTitle");
}

bool T_DLMS_AARQ::Parse_CallingAEQualifer(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, CallingAEQualifer, L"Ошибка парсинга поля AARQ.CallingAEQualifer",
                     L"Parse_CallingAEQualifer");
}

bool T_DLMS_AARQ::Parse_CallingAPInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, CallingAPInvID, L"CallingAPInvID");
}

bool T_DLMS_AARQ::Parse_CallingAEInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, CallingAEInvID, L"CallingAEInvID");
}

// The field is checked, SenderACSEReq itself stays as it is.
bool T_DLMS_AARQ::Parse_SenderACSEReq(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadAuthRequirement(pErr, pBuf, L"SenderACSEReq");
}

bool T_DLMS_AARQ::Parse_MechanismName(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadMechanism(pErr, pBuf, MechanismName, L"Parse_MechanismName");
}

bool T_DLMS_AARQ::Parse_AuthentificationValue(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadAuthValue(pErr, pBuf, AuthentificationValue, L"Parse_AuthentificationValue");
}

bool T_DLMS_AARQ::Parse_SkipField(TError& pErr, TSmartBuffer& pBuf)
{
    return SkipField(pErr, pBuf, L"Parse_SkipField");
}

bool T_DLMS_AARQ::Parse_UserInformation(TError& pErr, TSmartBuffer& pBuf)
{
    TSmartBuffer inner;
    if (!ReadUserInformation(pErr, pBuf, inner))
        return false;
    // The inner PDU must carry the InitiateRequest tag. It is then parsed from after that tag.
    if (inner.Get_Byte() != ZRC_DLMS_apduID_InitiateRequest) {
        pErr.Set_InvalidData(L"AARQ.UserInformation ожидался тэг InitiateRequest",
                             GetErrName(L"Parse_UserInformation"));
        return false;
    }
    return InitiateRequest->Parse(pErr, inner, false);
}

UnicodeString T_DLMS_AARQ::VM_GetFrStr() const
{
    UnicodeString text = L"AARQ";
    if (AppContext == C_AppContext_LN_NoChipher)
        text += L" LN (без шифрования)";
    else if (AppContext == C_AppContext_LN_Chipher)
        text += L" LN (с шифрованием)";
    // A title is shown in hex only when it is present.
    const auto title = [&text](const wchar_t* pLabel, const TByteVector& pValue) {
        if (!pValue.empty())
            text += pLabel + HexOf(pValue);
    };
    // An invocation ID is shown only when it is not the absent marker.
    const auto id = [&text](const wchar_t* pLabel, int32_t pValue) {
        if (pValue != C_DLMS_InvIDAbsent)
            text += pLabel + DecimalOf(pValue);
    };
    title(L" ToAP:", CalledAPTitle);
    title(L" ToAE:", CalledAEQualifer);
    id(L" ToAPID:", CalledAPInvID);
    id(L" ToAEID:", CalledAEInvID);
    title(L" FromAP:", CallingAPTitle);
    title(L" FromAE:", CallingAEQualifer);
    id(L" FromAPID:", CallingAPInvID);
    id(L" FromAEID:", CallingAEInvID);
    return text + L" Mech:" + GetFrStr_MechanismName() + L" InitiateRQ:" + InitiateRequest->GetFrStr();
}

void T_DLMS_AARQ::VM_Clear()
{
    ProtocolVersion = 1;
    AppContext = C_AppContext_LN_NoChipher;
    CalledAPTitle.clear();
    CalledAEQualifer.clear();
    CalledAPInvID = C_DLMS_InvIDAbsent;
    CalledAEInvID = C_DLMS_InvIDAbsent;
    CallingAPTitle.clear();
    CallingAEQualifer.clear();
    CallingAPInvID = C_DLMS_InvIDAbsent;
    CallingAEInvID = C_DLMS_InvIDAbsent;
    SenderACSEReq = 0x8000;
    MechanismName = C_Mechanism_NONE;
    AuthentificationValue.clear();
    InitiateRequest->Clear();
}

// ---------------------------------------------------------------- AARE

T_DLMS_AARE::T_DLMS_AARE(TLog* pLog)
    : T_DLMS_ACSEBase(ZRC_DLMS_apduID_AARE, L"AARE", pLog, true),
      InitiateResponse(std::make_unique<T_DLMS_InitiateResponse>(pLog))
{
}

UnicodeString T_DLMS_AARE::GetFrStr_Result() const
{
    switch (Result) {
    case 0: return L"OK";
    case 1: return L"Критическая ошибка";
    case 2: return L"Ошибка";
    default: return L"# " + DecimalOf(Result);
    }
}

UnicodeString T_DLMS_AARE::GetFrStr_ApPContext() const
{
    switch (AppContext) {
    case C_AppContext_LN_NoChipher: return L"LN (без шифрования)";
    case C_AppContext_LN_Chipher: return L"LN (с шифрованием)";
    }
    return L"# " + DecimalOf(AppContext);
}

UnicodeString T_DLMS_AARE::GetFrStr_Diagnostic() const
{
    switch (SourceDiagnostic) {
    case C_SrcDiag_NULL:
    case C_SrcDiag_ACSE_NULL: return UnicodeString();
    case C_SrcDiag_NoReason:
    case C_SrcDiag_ACSE_NoReason: return L"Нет детальной информации об ошибке";
    case C_SrcDiag_NotSupp_APContextName: return L"Контекст приложения не поддерживается";
    case C_SrcDiag_NotRecognezed_ClnAPTitle: return L"Заголовок процесса клиента не распознан";
    case C_SrcDiag_NotRecognezed_ClnAPInvID: return L"Идентификатор приложения клиента не распознан";
    case C_SrcDiag_NotRecognezed_ClnAEQlf: return L"Квалификатор приложения клиента не распознан";
    case C_SrcDiag_NotRecognezed_ClnAEInvID: return L"Идентификатор системы клиента не распознан";
    case C_SrcDiag_NotRecognezed_SrvAPTitle: return L"Неправильный заголовок приложения сервера";
    case C_SrcDiag_NotRecognezed_SrvAPInvID: return L"Неправильный идентификатор процесса сервера";
    case C_SrcDiag_NotRecognezed_SrvAEQlf: return L"Неправильный квалификатор приложения сервера";
    case C_SrcDiag_NotRecognezed_SrvAEInvID: return L"Неправильный идентификатор приложения сервера";
    case C_SrcDiag_NotRecognezed_Mechanism: return L"Тип механизма защиты не поддерживается";
    case C_SrcDiag_MechanismRequired: return L"Требуется указать механизм защиты";
    case C_SrcDiag_AuthFail: return L"Ошибка авторизации. Неправильный пароль.";
    case C_SrcDiag_AuthRequired: return L"Требуется авторизация";
    case C_SrcDiag_ACSE_Version: return L"Непраивльная версия";
    default: return L"# " + DecimalOf(SourceDiagnostic);
    }
}

bool T_DLMS_AARE::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    TSmartBuffer content;
    content.Put_Byte(0xA1);
    content.Put_Buffer(C_AppContextPrefix, sizeof C_AppContextPrefix, false);
    content.Put_Byte(AppContext == C_AppContext_LN_NoChipher ? 0x01 : 0x03);
    // The result is a one-byte INTEGER inside 0xA2 with outer length 3, so only its low byte is
    // sent.
    const unsigned char result[] = {0xA2, 0x03, C_BerInteger, 0x01, static_cast<unsigned char>(Result)};
    content.Put_Buffer(result, sizeof result, false);
    // A diagnostic with a nonzero high byte is sent under choice 0xA2, otherwise under 0xA1, and
    // only the low byte goes out. Parse_SourceDiagnostic adds C_SrcDiag_ACSE_NULL back for 0xA2.
    const bool provider = (SourceDiagnostic & 0xFF00) != 0;
    const unsigned char diagnostic[] = {0xA3,         0x05, static_cast<unsigned char>(provider ? 0xA2 : 0xA1), 0x03,
                                        C_BerInteger, 0x01, static_cast<unsigned char>(SourceDiagnostic)};
    content.Put_Buffer(diagnostic, sizeof diagnostic, false);
    if (!PutTitle(pErr, content, 0xA4, RespAPTitle) || !PutTitle(pErr, content, 0xA5, RespAEQualifer))
        return false;
    PutInvID(content, 0xA6, RespAPInvID);
    PutInvID(content, 0xA7, RespAEInvID);
    // The responder's requirements, mechanism and authentication value use tags 0x88, 0x89 and
    // 0xAA.
    if (MechanismName != C_Mechanism_NONE) {
        content.Put_Byte(0x88);
        content.Put_Buffer(C_AuthRequirement, sizeof C_AuthRequirement, false);
        content.Put_Byte(0x89);
        content.Put_Buffer(C_MechanismPrefix, sizeof C_MechanismPrefix, false);
        content.Put_Byte(static_cast<unsigned char>(MechanismName));
        unsigned authPos = 0;
        if (!PutAuthValue(pErr, content, 0xAA, AuthentificationValue, authPos))
            return false;
    }
    unsigned initiatePos = 0;
    unsigned contentPos = 0;
    // The InitiateResponse goes in user information as the last field, and the content is then
    // written with its length.
    return PutUserInformation(pErr, content, *InitiateResponse, initiatePos) &&
           PutContent(pErr, pBuf, content, contentPos);
}

bool T_DLMS_AARE::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    static const S_Field<T_DLMS_AARE> C_Fields[] = {
        {1, L"ApplicationContextName", &T_DLMS_AARE::Parse_AppContext},
        {2, L"AssociationResult", &T_DLMS_AARE::Parse_AssociationResult},
        {3, L"SourceDiagnostic", &T_DLMS_AARE::Parse_SourceDiagnostic},
        {4, L"RespAPTitle", &T_DLMS_AARE::Parse_RespAPTitle},
        {5, L"RespAEQualifer", &T_DLMS_AARE::Parse_AEQualifer},
        {6, L"RespAPInvID", &T_DLMS_AARE::Parse_RespAPInvID},
        {7, L"RespAEInvID", &T_DLMS_AARE::Parse_RespAEInvID},
        {8, L"RespACSEReq", &T_DLMS_AARE::Parse_RespACSEReq},
        {9, L"MechanismName", &T_DLMS_AARE::Parse_MechanismName},
        {10, L"AuthentificationValue", &T_DLMS_AARE::Parse_AuthentificationValue},
        {29, L"ImplementationInformation", &T_DLMS_AARE::Parse_SkipField},
        {30, L"UserInformation", &T_DLMS_AARE::Parse_UserInformation},
    };
    return ParseContent(pErr, pBuf, C_Fields);
}

bool T_DLMS_AARE::Parse_AppContext(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadAppContext(pErr, pBuf, AppContext, L"Неправильный формат поля AARE.ApplicationContextName",
                          L"Parse_AppContext");
}

bool T_DLMS_AARE::Parse_AssociationResult(TError& pErr, TSmartBuffer& pBuf)
{
    static const unsigned char C_Head[] = {0x03, C_BerInteger, 0x01};
    // The three head bytes are followed by the value byte.
    if (!NeedBytes(pErr, pBuf, sizeof C_Head + 1, L"Parse_AssociationResult"))
        return false;
    if (!pBuf.CompareFromIndex(C_Head, sizeof C_Head)) {
        pErr.Set_Parse(L"AARE.AssociationResult: Ошибка формата", FieldDetails(pBuf, L"Parse_AssociationResult"));
        return false;
    }
    pBuf.IncIndex(sizeof C_Head);
    const unsigned char value = pBuf.Get_Byte();
    // Only results 0, 1 and 2 are accepted.
    if (value > 2) {
        pErr.Set_InvalidData(L"AARE.AssociationResult: Неизвестный код результата '" + DecimalOf(value) + L"'",
                             FieldDetails(pBuf, L"Parse_AssociationResult"));
        return false;
    }
    Result = value;
    return true;
}

bool T_DLMS_AARE::Parse_SourceDiagnostic(TError& pErr, TSmartBuffer& pBuf)
{
    static const unsigned char C_Head[] = {0x03, C_BerInteger, 0x01};
    // The six bytes are the length, the choice tag, INTEGER head 03 02 01 and the value.
    if (!NeedBytes(pErr, pBuf, 6, L"Parse_SourceDiagnostic"))
        return false;
    const unsigned start = pBuf.GetIndex();
    const unsigned char length = pBuf.Get_Byte();
    const unsigned char kind = pBuf.Get_Byte();
    // Both the length byte and the INTEGER head are checked before the choice tag.
    if (length != 0x05 || !pBuf.CompareFromIndex(C_Head, sizeof C_Head)) {
        pErr.Set_Parse(L"AARE.SourceDiagnostic", UnicodeString());
        return false;
    }
    if (kind != 0xA1 && kind != 0xA2) {
        pErr.Set_Parse(L"AARE.SourceDiagnostic: Неизвестный тип диагностики", pBuf.GetAsHexString(start, 10));
        return false;
    }
    pBuf.IncIndex(sizeof C_Head);
    const unsigned char value = pBuf.Get_Byte();
    // Choice 0xA1 keeps the value as it is, and 0xA2 shifts it by C_SrcDiag_ACSE_NULL, as
    // VM_Encode expects.
    SourceDiagnostic = kind == 0xA1 ? value : C_SrcDiag_ACSE_NULL + value;
    return true;
}

bool T_DLMS_AARE::Parse_RespAPTitle(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, RespAPTitle, L"Ошибка парсинга поля AARE.responding-AP-title", L"Parse_RespAPTitle");
}

bool T_DLMS_AARE::Parse_AEQualifer(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadTitle(pErr, pBuf, RespAEQualifer, L"Ошибка парсинга поля AARE.responding-AE-qualifier",
                     L"Parse_AEQualifer");
}

bool T_DLMS_AARE::Parse_RespAPInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, RespAPInvID, L"RespAPInvID");
}

bool T_DLMS_AARE::Parse_RespAEInvID(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadInvID(pErr, pBuf, RespAEInvID, L"RespAEInvID");
}

bool T_DLMS_AARE::Parse_RespACSEReq(TError& pErr, TSmartBuffer& pBuf)
{
    if (!ReadAuthRequirement(pErr, pBuf, L"RespACSEReq"))
        return false;
    // After the check passes, the field is stored as the fixed value 0x8000, whatever its
    // remaining bits.
    RespACSEReq = 0x8000;
    return true;
}

bool T_DLMS_AARE::Parse_MechanismName(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadMechanism(pErr, pBuf, MechanismName, L"Parse_MechanismName");
}

bool T_DLMS_AARE::Parse_AuthentificationValue(TError& pErr, TSmartBuffer& pBuf)
{
    return ReadAuthValue(pErr, pBuf, AuthentificationValue, L"Parse_AuthentificationValue");
}

bool T_DLMS_AARE::Parse_SkipField(TError& pErr, TSmartBuffer& pBuf)
{
    return SkipField(pErr, pBuf, L"Parse_SkipField");
}

// The confirmed service error is read only inside the user information's octet string.
bool T_DLMS_AARE::Parse_UserInformation(TError& pErr, TSmartBuffer& pBuf)
{
    static const wchar_t* const C_Parser = L"Parse_UserInformation";
    TSmartBuffer inner;
    if (!ReadUserInformation(pErr, pBuf, inner))
        return false;
    // ReadUserInformation guarantees at least this tag byte.
    const unsigned char tag = inner.Get_Byte();
    if (tag == ZRC_DLMS_apduID_InitiateResponse)
        return InitiateResponse->Parse(pErr, inner, false);
    if (tag != ZRC_DLMS_apduID_ConfirmedServiceError) {
        pErr.Set_InvalidData(L"AARE.UserInformation: тэг не распознан '" + DecimalOf(tag) + L"'",
                             FieldDetails(pBuf, C_Parser));
        return false;
    }
    // The three bytes are the choice, the service and the error value.
    if (!NeedBytes(pErr, inner, 3, C_Parser))
        return false;
    inner.Get_Byte(); // the ConfirmedServiceError choice
    const unsigned char service = inner.Get_Byte();
    const unsigned char value = inner.Get_Byte();
    // A service error always fails the parse and carries the service number as the device error
    // code.
    pErr.Set_DevError(C_ERC_Connect, service,
                      L"Ошибка сервиса " + DecimalOf(service) + L"." + DecimalOf(value) + L". Проверьте пароль.",
                      UnicodeString());
    return false;
}

UnicodeString T_DLMS_AARE::VM_GetFrStr() const
{
    UnicodeString text = L"AARE. AppCtx: " + GetFrStr_ApPContext() + L" Result: " + GetFrStr_Result() +
                         L" Diagnostic: " + GetFrStr_Diagnostic();
    if (!RespAPTitle.empty())
        text += L" AP: " + HexOf(RespAPTitle);
    if (!RespAEQualifer.empty())
        text += L" AE: " + HexOf(RespAEQualifer);
    if (RespAPInvID != C_DLMS_InvIDAbsent)
        text += L" APID: " + DecimalOf(RespAPInvID);
    if (RespAEInvID != C_DLMS_InvIDAbsent)
        text += L" AEID: " + DecimalOf(RespAEInvID);
    return text + L" Mech: " + GetFrStr_MechanismName() + L" InitiateRS: " + InitiateResponse->GetFrStr();
}

// Every field back to the constructor's value: a reused AARE keeps nothing of an earlier answer.
void T_DLMS_AARE::VM_Clear()
{
    AppContext = C_AppContext_LN_NoChipher;
    Result = 0;
    SourceDiagnostic = C_SrcDiag_NULL;
    RespAPTitle.clear();
    RespAEQualifer.clear();
    RespAPInvID = C_DLMS_InvIDAbsent;
    RespAEInvID = C_DLMS_InvIDAbsent;
    RespACSEReq = 0;
    MechanismName = C_Mechanism_NONE;
    AuthentificationValue.clear();
    InitiateResponse->Clear();
}

// ---------------------------------------------------------------- RLRQ, RLRE

T_DLMS_RLRQ::T_DLMS_RLRQ(TLog* pLog)
    : T_DLMS_PDUBase(ZRC_DLMS_apduID_RLRQ, L"RLRQ", pLog),
      InitiateRequest(std::make_unique<T_DLMS_InitiateRequest>(pLog))
{
}

bool T_DLMS_RLRQ::VM_Encode(TError& pErr, TSmartBuffer& pBuf)
{
    TSmartBuffer content;
    // The reason field is tag 0x80, length 1 and the reason byte.
    const unsigned char reason[] = {0x80, 0x01, static_cast<unsigned char>(Reason)};
    content.Put_Buffer(reason, sizeof reason, false);
    unsigned initiatePos = 0;
    unsigned contentPos = 0;
    // The InitiateRequest follows the reason in user information. Its secret ranges are shifted to
    // their place in pBuf once the content's position is known.
    if (!PutUserInformation(pErr, content, *InitiateRequest, initiatePos) ||
        !PutContent(pErr, pBuf, content, contentPos))
        return false;
    AddSecretRanges(*InitiateRequest, contentPos + initiatePos);
    return true;
}

// Only the reason is read; the content is consumed whole.
bool T_DLMS_RLRQ::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    static const unsigned char C_ReasonHead[] = {0x80, 0x01};
    unsigned length = 0;
    // The declared content must be present in full, and all of it is consumed even though only the
    // reason is read.
    if (!ParseLength(pErr, pBuf, length, L"VM_Parse") || !NeedDeclared(pErr, pBuf, length, L"VM_Parse"))
        return false;
    TSmartBuffer content;
    TakeBytes(pBuf, length, content);
    // The reason is taken only when the content starts with 0x80 0x01 followed by a byte.
    // Otherwise Reason keeps its value and the rest is ignored.
    if (content.GetSize() >= sizeof C_ReasonHead + 1 && content.CompareFromIndex(C_ReasonHead, sizeof C_ReasonHead))
        Reason = static_cast<E_ReleaseReason>(content[sizeof C_ReasonHead]);
    return true;
}

UnicodeString T_DLMS_RLRQ::VM_GetFrStr() const
{
    return L"RLRQ, Reason=" + DecimalOf(Reason);
}

void T_DLMS_RLRQ::VM_Clear()
{
    Reason = C_Normal;
    InitiateRequest->Clear();
}

T_DLMS_RLRE::T_DLMS_RLRE(TLog* pLog) : T_DLMS_PDUBase(ZRC_DLMS_apduID_RLRE, L"RLRE", pLog) {}

bool T_DLMS_RLRE::VM_Encode(TError&, TSmartBuffer& pBuf)
{
    // The single byte is the content length 0.
    pBuf.Put_Byte(0); // empty content
    return true;
}

// Nothing of the content matters to the client: the release is done once the response is there.
bool T_DLMS_RLRE::VM_Parse(TError& pErr, TSmartBuffer& pBuf)
{
    // Only the length byte has to be there, and the rest is left unread.
    return pBuf.CheckLeft(pErr, 1, L"T_DLMS_RLRE::VM_Parse");
}

UnicodeString T_DLMS_RLRE::VM_GetFrStr() const
{
    return L"RLRE";
}

} // namespace Korvel::Elmeter

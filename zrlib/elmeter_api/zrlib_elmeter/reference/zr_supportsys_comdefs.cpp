/*
 * Gives display names for detection statuses and record ids, reads manufacturer and signature
 * records from ZRS tagged structures, and checks a reference file's size before it is loaded. Each
 * record parser checks the field types first. It then copies the strings and takes the next local
 * id from a shared generator, which it advances.
 */
#include "reference/zr_supportsys_comdefs.h"

#include <initializer_list>

#include "zr_files.h"

using namespace Korvel::System;

namespace Korvel::Elmeter {

namespace {

// Every listed field that is present holds a UTF-16 string; an absent field reads as empty.
bool FieldsAreUtf16(const ZRS_TagStruct8& pItem, std::initializer_list<unsigned> pFields)
{
    for (const unsigned field : pFields) {
        const ZRS_Base* value = pItem.GetItemOnFieldTag(field);
        // Only the tag is checked, so a present field of another type fails the whole record,
        // while an absent one passes.
        if (value != nullptr && value->GetTag() != C_ZRSTAG_Unicode16)
            return false;
    }
    return true;
}

} // namespace

UnicodeString GetName_ESPS_ModelDetectStatus(ESPS_ModelDetectStatus pValue)
{
    switch (pValue) {
    case C_SPS_NotSet:
        return L"Модель не установлена";
    case C_SPS_Failure:
        return L"Ошибка установки модели";
    case C_SPS_NotSupported:
        return L"Модель не поддерживается";
    case C_SPS_Detected:
        return L"Полная поддержка";
    case C_SPS_Alias:
        return L"Поддержка по образцу";
    case C_SPS_Typical:
        return L"Поддержка как типовой модели";
    }
    // A value outside the listed ones is shown as its signed number.
    return Str_ToString_SInt(pValue);
}

// Cast to signed, so an id whose top bit is set prints as negative.
UnicodeString TSPS_ID::GetFrStr() const { return Str_ToString_SInt(static_cast<int64_t>(FullID)); }

bool TSPS_Manufacture::ParseFromZRS(TError& pErr, ZRS_TagStruct8* pItem, TSPS_ID& pCurIDGenerator)
{
    const wchar_t* const fieldsError = L"Ожидались поля структуры {USTR16, USTR16, USTR16, USRTR16}";
    if (pItem == nullptr) {
        pErr.Set_DataFormat(L"Ошибка парсинга информации о производителе. Ожидалась TaggedStruct.", L"");
        pErr.Set_DataFormat(fieldsError, L"");
        return false;
    }
    if (!FieldsAreUtf16(*pItem, {1, 2, 3, 4})) {
        pErr.Set_DataFormat(fieldsError, L"");
        return false;
    }
    Echo = pItem->GetFieldValue_Utf16_Def(1, L"");
    ShortName = pItem->GetFieldValue_Utf16_Def(2, L"");
    FullName = pItem->GetFieldValue_Utf16_Def(3, L"");
    Site = pItem->GetFieldValue_Utf16_Def(4, L"");
    // Each parsed record takes the next local id and the generator moves to it. E.g. a generator
    // of 1 (local 0) gives an id of 1<<32, which is local 1, and the next record gets local 2.
    Id = pCurIDGenerator.GetNextLocal();
    pCurIDGenerator = Id;
    return true;
}

bool TSPS_Signature::ParseFromZRS(TError& pErr, ZRS_TagStruct8* pItem, TSPS_ID& pCurIDGenerator)
{
    const wchar_t* const fieldsError = L"Ожидались поля структуры {[5] USTR16, [6]USTR16}";
    if (pItem == nullptr) {
        pErr.Set_DataFormat(L"Ошибка парсинга отдельной сигнатуры. Ожидалась TaggedStruct.", L"");
        pErr.Set_DataFormat(fieldsError, L"");
        return false;
    }
    if (!FieldsAreUtf16(*pItem, {5, 6})) {
        pErr.Set_DataFormat(fieldsError, L"");
        return false;
    }
    // Field 6 is the manufacturer code and field 5 the model sign; ModelId is left as it was.
    EchoMnf = pItem->GetFieldValue_Utf16_Def(6, L"");
    EchoMet = pItem->GetFieldValue_Utf16_Def(5, L"");
    Id = pCurIDGenerator.GetNextLocal();
    pCurIDGenerator = Id;
    return true;
}

bool SPS_CheckFileSize(TError& pErr, const UnicodeString& pFileName, uint64_t pMaxSize)
{
    uint64_t size = 0;
    // A file of exactly pMaxSize passes; e.g. with a limit of 1000, a file of 1000 bytes passes
    // and one of 1001 is refused.
    if (!File_GetSize(pFileName, size) || size <= pMaxSize)
        return true;
    pErr.Set(C_ERC_LimitExceeded, L"Файл справочника слишком большой: " + Str_ToString_UInt(size) + L" байт, допустимо " +
                                      Str_ToString_UInt(pMaxSize),
             pFileName);
    return false;
}

} // namespace Korvel::Elmeter

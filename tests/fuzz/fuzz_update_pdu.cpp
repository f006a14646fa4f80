// libFuzzer entry point for the update protocol: any bytes read as one unit the way the update client reads
// an answer, and the same bytes read as a ZRS element, a tagged structure as a ware catalogue and as an
// update server's user list, and an array as a file list, as the files and the messages hold them.
// Whatever parses must encode, and its encoding must read back and encode to the same bytes. A FileTransfer's
// body found from the fields before it, as the client finds it to write it out as it arrives, must lie where
// the unit says: the unit with that body cut out parses as the whole one does, but for the body. The
// sanitizers do the rest.

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "zr_update_cmd.h"

using namespace Korvel::System;

namespace {

// Encodes, reads back and encodes again; a second encoding that differs from the first is a fault.
template <typename TEncode, typename TReadBack>
void CheckStable(TEncode pEncode, TReadBack pReadBack)
{
    TError err;
    TSmartBuffer first;
    if (!pEncode(err, first)) std::abort();
    TSmartBuffer second;
    if (!pReadBack(err, first, second) || first != second) std::abort();
}

// The unit parsed and encoded with the body of a FileTransfer left empty; false when it does not parse.
bool EncodedWithoutBody(TSmartBuffer& pBytes, TSmartBuffer& pEncoded)
{
    TError err;
    T_UPD_Pdu pdu;
    pBytes.SetIndex(0);
    if (!pdu.Parse(err, pBytes)) return false;
    if (T_UPD_Cmd_FileTransfer* transfer = pdu.Cmd_FileTransfer()) transfer->Body.Clear();
    pdu.Encode(err, pEncoded);
    return true;
}

void CheckBodyFound(TSmartBuffer& pBytes)
{
    pBytes.SetIndex(0);
    S_UPD_FileBodyAt at;
    if (!T_UPD_Pdu::FindFileBody(pBytes, at)) return;
    const uint64_t start = at.LengthAt + 4;
    if (pBytes.GetIndex() != 0 || start > pBytes.size()) std::abort();
    if (pBytes.size() - start < at.Size) return;
    TSmartBuffer cut;
    cut.Put_Buffer(pBytes.data(), static_cast<unsigned int>(at.LengthAt), false);
    cut.Put_UInt32(0, true);
    cut.Put_Buffer(pBytes.data() + start + at.Size, static_cast<unsigned int>(pBytes.size() - start - at.Size), false);
    TSmartBuffer whole;
    TSmartBuffer without;
    if (EncodedWithoutBody(pBytes, whole) != EncodedWithoutBody(cut, without) || whole != without) std::abort();
}

void ReadAsUnit(TSmartBuffer& pBytes)
{
    CheckBodyFound(pBytes);
    pBytes.SetIndex(0);
    TError err;
    T_UPD_Pdu pdu;
    if (!pdu.Parse(err, pBytes)) return;
    pdu.GetFrStr_TagAndCmd();
    pdu.SetErrorOnGoodbye(err);
    CheckStable([&](TError& e, TSmartBuffer& out) { return pdu.Encode(e, out); },
                [](TError& e, TSmartBuffer& in, TSmartBuffer& out) {
                    T_UPD_Pdu again;
                    return again.Parse(e, in) && again.Encode(e, out);
                });
}

// A store that parsed must encode, read back and encode to the same bytes.
template <typename TStore>
void CheckStoreStable(TStore& pStore)
{
    CheckStable(
        [&](TError& e, TSmartBuffer& out) {
            ZRS_TagStruct8 body;
            return pStore.Encode(e, body) && body.Encode(e, out, true);
        },
        [](TError& e, TSmartBuffer& in, TSmartBuffer& out) {
            ZRS_TagStruct8 body;
            TStore again;
            ZRS_TagStruct8 encoded;
            return body.Parse(e, in, true) && again.Parse(e, body) && again.Encode(e, encoded) &&
                   encoded.Encode(e, out, true);
        });
}

void ReadAsCatalogue(ZRS_TagStruct8& pStruct)
{
    TError err;
    T_UPD_SystemList wares;
    if (!wares.Parse(err, pStruct)) return;
    const T_UPD_SystemList copy(wares);
    std::vector<T_UPD_SystemItemPTR> items;
    copy.GetItems(items);
    for (const T_UPD_SystemItemPTR& item : items) {
        std::vector<UnicodeString> info;
        item->GetFrStr_Info(info);
    }
    CheckStoreStable(wares);
}

// The password check is left out: a stored hash names its own count of rounds, which only costs time.
void ReadAsUserList(ZRS_TagStruct8& pStruct)
{
    TError err;
    T_UPD_UserList users;
    if (!users.Parse(err, pStruct)) return;
    users.GetUserNameByLogin("engineer");
    CheckStoreStable(users);
}

void ReadAsFileList(ZRS_ArrayBase& pArray)
{
    TError err;
    T_UPD_FilesList files;
    if (!files.ParseFromZRS(err, pArray)) return;
    const T_UPD_FilesList copy(files);
    for (const T_UPD_FileInfoPTR& file : copy.Files) file->GetTargetFullRelName();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t pSize)
{
    TSmartBuffer bytes;
    bytes.Put_Buffer(pData, static_cast<unsigned int>(pSize), false);
    ReadAsUnit(bytes);

    bytes.SetIndex(0);
    TError err;
    ZRS_Variant element;
    if (!element.Parse(err, bytes)) return 0;
    if (ZRS_TagStruct8* structure = element.TagStruct8(false)) {
        ReadAsCatalogue(*structure);
        ReadAsUserList(*structure);
    }
    if (ZRS_ArrayBase* array = element.ArrayBase()) ReadAsFileList(*array);
    return 0;
}

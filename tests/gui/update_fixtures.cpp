/*
 * Builds the update server's answers as test-codec units and files them, encoded, into the
 * emulator's behaviour under an answer number. upd_info_response and upd_file_transfer build the
 * units from numbered fields; upd_answer_with encodes one unit and stores it with its delay;
 * upd_send_in_parts cuts a file's bytes into parts and files one transfer unit per part on
 * consecutive answers.
 */
#include "update_fixtures.h"

#include <QString>

namespace gui_test {

using namespace Korvel::Test;

S_TestZrs upd_info_response(uint8_t state, const std::vector<S_TestUpdFile>& files)
{
    std::vector<S_TestZrs> records;
    // One structure record per file, in the order given; an empty list gives an empty array in
    // field 10.
    for (const S_TestUpdFile& file : files)
        records.push_back(TestUpd_FileRecord(file));
    // The same fixed time value goes into both fields 8 and 9.
    const S_TestZrs uploaded = TestZrs_DateTime(2024, 1, 2, 3, 4, 5, 0);
    return TestUpd_Unit(TestUpdTag::UpdInfoResponse,
                        {{1, TestZrs_Int(TestZrsTag::UInt8, state)},
                         {2, TestZrs_Int(TestZrsTag::UInt32, 7)},
                         {3, TestZrs_Int(TestZrsTag::UInt16, 1)},
                         {4, TestZrs_Int(TestZrsTag::UInt16, 3)},
                         {5, TestZrs_Int(TestZrsTag::UInt32, 1)},
                         {6, TestZrs_Utf16(L"maker")},
                         {7, TestZrs_Utf16(L"maker")},
                         {8, uploaded},
                         {9, uploaded},
                         {10, TestZrs_Array(TestZrsTag::Array32, TestZrsTag::TagStruct, std::move(records))}});
}

S_TestZrs upd_file_transfer(const S_TestUpdFile& file, uint8_t sub_command, const QByteArray& body,
                            uint64_t offset, bool last)
{
    // The file time goes through int64_t before uint64_t so a negative time keeps its sign bits in
    // the signed 64-bit field 7.
    return TestUpd_Unit(TestUpdTag::FileTransfer,
                        {{1, TestZrs_Int(TestZrsTag::UInt8, sub_command)},
                         {2, TestZrs_Int(TestZrsTag::UInt32, file.ID)},
                         {3, TestZrs_Int(TestZrsTag::UInt64, file.Size)},
                         {4, TestZrs_Utf16(file.RelPath)},
                         {5, TestZrs_Utf16(file.Name)},
                         {6, TestZrs_Bytes(TestZrsTag::OctetString32, TByteVector(body.begin(), body.end()))},
                         {7, TestZrs_Int(TestZrsTag::SInt64, static_cast<uint64_t>(static_cast<int64_t>(file.Time)))},
                         {11, TestZrs_Int(TestZrsTag::UInt64, offset)},
                         {12, TestZrs_Int(TestZrsTag::Bool, last ? 1 : 0)}});
}

void upd_answer_with(T_UpdateServerEmulator::S_Behaviour& behaviour, unsigned answer, const S_TestZrs& unit,
                     int delay_ms)
{
    // Faults is indexed by answer number, so a second call for the same answer replaces the
    // earlier unit and delay.
    behaviour.Faults[answer].Instead = TestZrs_Encode(unit);
    behaviour.Faults[answer].Delay = TMs(delay_ms);
}

void upd_send_in_parts(T_UpdateServerEmulator::S_Behaviour& behaviour, const S_TestUpdFile& file,
                       const QByteArray& bytes, int part_size, int delay_ms)
{
    // Rounds up: 10 bytes in parts of 4 give 3 parts, filed as answers 2, 3 and 4 with offsets 0,
    // 4 and 8, bodies of 4, 4 and 2 bytes, and only the third marked last. Every part goes out as
    // sub-command 6.
    const int parts = (bytes.size() + part_size - 1) / part_size;
    for (int part = 0; part < parts; ++part)
        upd_answer_with(behaviour, 2 + part,
                        upd_file_transfer(file, 6, bytes.mid(part * part_size, part_size),
                                          static_cast<uint64_t>(part) * part_size, part == parts - 1),
                        delay_ms);
}

} // namespace gui_test

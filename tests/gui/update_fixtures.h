#pragma once

// The update server's answers that the update tests script into the update server emulator, built with the
// test peers' own codec (test_zrs), never with the code under test.

#include "update_server_emulator.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace gui_test {

// A server's file time: 2024-01-02 03:04:05 UTC.
constexpr int32_t upd_server_time = 1704164645;

// The answer to the update-information request: the ware state and the files listed.
Korvel::Test::S_TestZrs upd_info_response(uint8_t state, const std::vector<Korvel::Test::S_TestUpdFile>& files);
// One part of a file (sub-command 6), the whole file (2) or the server's cancel (3).
Korvel::Test::S_TestZrs upd_file_transfer(const Korvel::Test::S_TestUpdFile& file, uint8_t sub_command,
                                          const QByteArray& body, uint64_t offset, bool last);
// Answer number `answer` of a session (0 the greeting) replaced by the unit, after the delay.
void upd_answer_with(Korvel::Test::T_UpdateServerEmulator::S_Behaviour& behaviour, unsigned answer,
                     const Korvel::Test::S_TestZrs& unit, int delay_ms = 0);
// The file sent in parts of part_size bytes as answers 2, 3, ... (after the list of answer 1), each after
// the delay.
void upd_send_in_parts(Korvel::Test::T_UpdateServerEmulator::S_Behaviour& behaviour,
                       const Korvel::Test::S_TestUpdFile& file, const QByteArray& bytes, int part_size,
                       int delay_ms = 0);

} // namespace gui_test

// The test MOST modem's own encoder builds the golden PDUs of the MOST tests byte for byte, so that what it
// sends the session is what a modem sends.

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "modem/most_test_util.h"
#include "most_modem_emulator.h"

using namespace Korvel::System;
using namespace Korvel::Test;
using M = T_MostModemEmulator;

TEST(TestMostModem, EncodesTheGoldenPdus)
{
    M::S_Settings without = M::FullModem();
    without.Informer = -1;
    const std::map<std::string, TByteVector> encoded = {
        {"HoldSession", M::Pdu(2, {})},
        {"BusyLowerCase", {'b', 'u', 's', 'y'}},
        {"ReadDataAnswer", M::ServerCmdAnswer(0, 0, 1, 0, {0x00, 0x05, 0x0D})},
        {"ModelWithInfo", M::ServerCmdAnswer(4, 0, 3, 0, {}, M::Model(0x07, {0xAA, 0xBB, 0xCC}))},
        {"ModelWithoutInfo", M::ServerCmdAnswer(2, 0, 3, 0, {0x1F, 0x90}, {0x06})},
        {"WriteRefused", M::ServerCmdAnswer(3, 5, 2, 2, {})},
        {"InitSession29", M::InitSession(without)},
        {"InitSession30", M::InitSession(M::FullModem())},
    };
    for (const most_test::GoldenPdu& golden : most_test::C_Golden) {
        SCOPED_TRACE(golden.Name);
        TByteVector expected;
        ASSERT_TRUE(Str_HexToBytes(golden.Bytes, expected));
        ASSERT_EQ(encoded.count(golden.Name), 1u);
        EXPECT_EQ(Str_BytesToHex(encoded.at(golden.Name), L' '), Str_BytesToHex(expected, L' '));
    }
}

#include "pages/modules/t_cmpassportdata.h"

#include <QStringList>

#include <gtest/gtest.h>

using Korvel::GUI::T_CMPassportData;

namespace {

// Before any read a slot has its number, no texts, no date, and is connected when the model has it.
TEST(ModulePassport, SlotsBeforeAnyRead)
{
    const struct {
        uint8_t slot;
        unsigned count;
        bool connected;
    } cases[] = {{0, 0, false}, {0, 1, true}, {1, 1, false}, {2, 3, true}, {2, 2, false}};
    for (const auto& c : cases) {
        const T_CMPassportData passport = T_CMPassportData::for_slot(c.slot, c.count);
        EXPECT_EQ(passport.cm_number, c.slot);
        EXPECT_EQ(passport.is_connected, c.connected) << int(c.slot) << " of " << c.count;
        EXPECT_TRUE((QStringList{passport.serial, passport.model, passport.firmware_version, passport.manufacturer,
                                 passport.protocol_version}
                         .join("")
                         .isEmpty()));
        EXPECT_FALSE(passport.release_date.isValid());
    }
}

} // namespace

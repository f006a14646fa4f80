#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>

namespace Korvel::GUI {

// The passport of one module slot of a unit, as the communication modules page last read it and hands it on
// to the module's tabs. The slot index is also the module number of the slot's scripts.
struct T_CMPassportData {
    uint8_t cm_number = 0;
    // The slot lies below the module count of the meter's model.
    bool is_connected = false;
    QString serial;
    QString model;
    QString firmware_version;
    QString manufacturer;
    QString protocol_version;
    // Invalid until read.
    QDateTime release_date;

    // A slot's record before any read: its number and whether the meter's model has it.
    static T_CMPassportData for_slot(uint8_t slot, unsigned module_count)
    {
        T_CMPassportData passport;
        passport.cm_number = slot;
        passport.is_connected = slot < module_count;
        return passport;
    }
};

} // namespace Korvel::GUI

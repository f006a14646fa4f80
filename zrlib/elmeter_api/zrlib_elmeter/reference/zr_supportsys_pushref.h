#pragma once

// The push support of a meter model: the objects of its three push channels, the objects a push may
// carry, and where the shared push state, filter and flags live. The reference data fills it; the push
// commands carry it to the meter protocol and back to the push pages.

#include <array>
#include <cstdint>
#include <vector>

#include "values/zr_meterstructs.h"
#include "values/zr_obis.h"
#include "zr_strings.h"

namespace Korvel::Elmeter {

// The SPODES version of the model's push; other numbers can occur (the version is taken as it is).
enum E_PushSupport : uint32_t {
    C_PushSupport_Unknown = 0,
    C_PushSupport_Spodes2 = 2,
    C_PushSupport_Spodes3 = 3,
    C_PushSupport_Spodes4 = 4,
};

class TSPS_PushSettingsReference {
public:
    static constexpr unsigned C_ChannelCount = 3;

    // One object a push may carry.
    struct S_PossibleObject {
        // Class, logical name and attribute only: no access mode, no selector.
        T_DLMS_AttrMetDescriptorWS ObjectDef;
        // Part of every push of the channel.
        bool IsMandatory = false;
        Korvel::System::UnicodeString FullName;
        Korvel::System::UnicodeString ShortName;

        S_PossibleObject(TObis pObis, uint16_t pClassID, uint8_t pAttrNo, bool pIsMandatory)
            : ObjectDef(pObis, pClassID, pAttrNo), IsMandatory(pIsMandatory)
        {
        }
    };

    // One push channel.
    struct S_Obis {
        T_DLMS_AttrMetDescriptorWS Reason;
        // The channel's push setup object (class 40).
        T_DLMS_AttrMetDescriptorWS PushSetups;
        std::vector<S_PossibleObject> PossibleObjects;
        // What a new push setup of the channel carries.
        std::vector<S_PossibleObject> DefaultSet;
    };

    E_PushSupport PushSupport = C_PushSupport_Unknown;
    std::array<S_Obis, C_ChannelCount> Info;
    T_DLMS_AttrMetDescriptorWS PushState;
    T_DLMS_AttrMetDescriptorWS PushFilter;
    T_DLMS_AttrMetDescriptorWS PushFlags;
    // The layout version of the push flags.
    uint32_t FlagsVerison = 1;
};

} // namespace Korvel::Elmeter

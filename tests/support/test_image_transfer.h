#pragma once

// The test meter with a firmware image transfer of its own (class 18, 0.0.44.0.0.255): the transfer status
// machine, the blocks as they arrive, a verification that takes a set time (or never ends), and an activation
// after which the meter restarts: it answers the activation, then stays silent on the line for a set time, and
// comes back with the new firmware version. Beside it: the single action schedule 0.0.15.0.2.255 and the
// upgrade lock 0.0.135.200.0.255. The method calls pass the DLMS side's rights and record first; this side then
// applies what a successful call does, and refuses a call the state does not allow (temporary failure).

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "test_dlms_meter.h"

namespace Korvel::Test {

class T_ImageTestMeter : public T_DlmsTestMeter {
public:
    using TMs = std::chrono::milliseconds;

    struct S_Image {
        uint32_t BlockSize = 128;
        // The state the meter starts in; with Initiated, the blocks of Preloaded are already there.
        uint8_t Status = 0;
        TByteVector Preloaded;
        uint32_t PreloadedBlocks = 0;
        uint32_t PreloadedImageSize = 0;
        TMs VerifyTime{150};
        bool VerifyNeverEnds = false;
        // The verification ends in "failed" even for a whole image.
        bool VerifyFails = false;
        TMs RestartTime{600};
        // The status the meter comes back with after the restart.
        uint8_t StatusAfterRestart = 6;
        // In the maker's form "HH.LL-dd.mm.yyyy".
        std::string Version = "02.04-15.11.2024";
        std::string NewVersion = "02.05-01.03.2025";
        // Who may read the objects, call the methods and write the schedule.
        std::vector<uint32_t> Clients{C_DlmsAnyone};
    };

    // Installs the objects and methods; call before the meter serves.
    void SetImage(const S_Image& pImage);

    // The image as far as it arrived (the declared size, missing blocks zero).
    TByteVector ReceivedImage() const;
    // The identifier the transfer was initiated with.
    TByteVector Identifier() const;
    // The block numbers in the order they arrived.
    std::vector<uint32_t> BlockNumbers() const;
    uint8_t Status() const;
    unsigned Restarts() const;
    // Pieces of the line's bytes that went unheard while the meter restarted.
    unsigned Unheard() const;

protected:
    bool VM_OnApdu(const TByteVector& pRequest, TByteVector& pAnswer) override;
    std::size_t VM_OnInbox(const TByteVector& pInbox, T_FdChannel& pChannel) override;

private:
    using TClock = std::chrono::steady_clock;

    mutable std::mutex pvImageMutex;
    S_Image pvImage;
    uint8_t pvStatus = 0;
    TByteVector pvIdent;
    uint32_t pvImageSize = 0;
    TByteVector pvBytes;
    std::vector<bool> pvReceived;
    std::vector<uint32_t> pvOrder;
    TClock::time_point pvVerifyStart;
    TClock::time_point pvBackAt;
    bool pvRestarting = false;
    unsigned pvRestarts = 0;
    unsigned pvUnheard = 0;

    // Callers hold pvImageMutex. Each ends by publishing the state into the object table.
    void Advance();
    void Publish();
    uint32_t FirstMissing() const;
    // The refusal of a call the state does not allow; 0 when allowed.
    uint8_t Refusal(uint8_t pMethod) const;
    void Apply(uint8_t pMethod, const TByteVector& pParams);
};

} // namespace Korvel::Test

#include "pty_pair.h"

#include <pty.h>
#include <unistd.h>

#include <stdexcept>

namespace Korvel::Test {

T_PtyPair::T_PtyPair()
{
    char name[256] = {};
    if (::openpty(&pvMaster, &pvSlave, name, nullptr, nullptr) != 0)
        throw std::runtime_error("openpty failed");
    pvSlaveName = name;
    // Raw from the start: no echo of what the peer writes before the code under test configures the line.
    termios raw{};
    ::tcgetattr(pvSlave, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(pvSlave, TCSANOW, &raw);
}

T_PtyPair::~T_PtyPair()
{
    ::close(pvSlave);
    ::close(pvMaster);
}

termios T_PtyPair::SlaveSettings() const
{
    termios settings{};
    ::tcgetattr(pvSlave, &settings);
    return settings;
}

std::unique_ptr<T_PeerThread> T_PtyPair::RunPeer(std::function<void(T_FdChannel&)> pBody)
{
    const int master = pvMaster;
    return std::make_unique<T_PeerThread>([master, body = std::move(pBody)](const T_StopSignal& pStop) {
        T_FdChannel channel(master, pStop);
        body(channel);
    });
}

} // namespace Korvel::Test

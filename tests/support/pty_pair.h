#pragma once

// A pseudo-terminal pair standing in for a serial line: the code under test opens the slave by its name
// like any serial port, and a test peer talks on the master side.

#include <termios.h>

#include <functional>
#include <memory>
#include <string>

#include "fd_channel.h"

namespace Korvel::Test {

class T_PtyPair {
public:
    // Throws std::runtime_error when the system has no pty to give.
    T_PtyPair();
    ~T_PtyPair();
    T_PtyPair(const T_PtyPair&) = delete;
    T_PtyPair& operator=(const T_PtyPair&) = delete;

    // The name the serial transport opens, e.g. "/dev/pts/7".
    const std::string& SlaveName() const { return pvSlaveName; }
    int MasterFd() const { return pvMaster; }
    // The line settings the slave has now: the ones the code under test set.
    termios SlaveSettings() const;

    // Runs pBody on a thread of its own with a channel on the master side.
    std::unique_ptr<T_PeerThread> RunPeer(std::function<void(T_FdChannel&)> pBody);

private:
    int pvMaster = -1;
    // Kept open so that the master never sees a hang-up while the code under test reopens the slave.
    int pvSlave = -1;
    std::string pvSlaveName;
};

} // namespace Korvel::Test

#pragma once

#include <string>

namespace gameserver {

// A listening TCP socket on 127.0.0.1, the one way the servers here open their ports.
struct LoopbackListener {
    int fd = -1;
    int port = 0;  // the port it was bound to (a free one when 0 was asked for)

    // `socketFlags` are added to SOCK_STREAM (SOCK_NONBLOCK, ...); SOCK_CLOEXEC always is. Failure
    // throws std::runtime_error naming `owner`, the address and the system's reason.
    static LoopbackListener open(const std::string& owner, int port, int backlog, int socketFlags = 0);
};

}  // namespace gameserver

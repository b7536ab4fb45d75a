/*
 * Opens a TCP socket on the loopback address, binds it, starts listening and reads back the port
 * it got. The descriptor passes to the caller, who has to close it; on failure it is closed here
 * and an exception is thrown instead.
 */
#include "server/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>

namespace gameserver {

LoopbackListener LoopbackListener::open(const std::string& owner, int port, int backlog, int socketFlags) {
    // Reads errno at the moment it is called, so no other system call may come between the failed
    // step and this.
    const auto failure = [&](const char* step) {
        return std::runtime_error(owner + ": cannot listen on 127.0.0.1:" + std::to_string(port) + " (" + step +
                                  "): " + std::strerror(errno));
    };
    LoopbackListener listener;
    listener.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0);
    if (listener.fd < 0) throw failure("socket");
    // A fixed port can be taken again at once after a restart.
    const int one = 1;
    ::setsockopt(listener.fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t length = sizeof address;
    // The chain stops at the first failing call, so the step and errno belong together.
    const char* step = nullptr;
    if (::bind(listener.fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        step = "bind";
    } else if (::listen(listener.fd, backlog) != 0) {
        step = "listen";
    } else if (::getsockname(listener.fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        step = "getsockname";
    }
    if (step) {
        // Built before close(), which may overwrite errno.
        const std::runtime_error error = failure(step);
        ::close(listener.fd);
        throw error;
    }
    // With port 0 the system picked the number, and getsockname() has put it into address.
    listener.port = ntohs(address.sin_port);
    return listener;
}

}  // namespace gameserver

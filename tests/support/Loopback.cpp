#include "support/Loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace testsupport {

int listenOnLoopback(int backlog, int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("socket failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) throw std::runtime_error("bind failed");
    if (backlog >= 0 && ::listen(fd, backlog) != 0) throw std::runtime_error("listen failed");
    // The bind was to port 0, which lets the kernel choose, so the real port has to be read back
    // from the socket.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

namespace {

bool waitFor(int fd, short events, int timeoutMs) {
    pollfd waiting{fd, events, 0};
    return ::poll(&waiting, 1, timeoutMs) == 1;
}

}  // namespace

int closedPort() {
    int port = 0;
    ::close(listenOnLoopback(-1, port));
    return port;
}

bool waitReadable(int fd, int timeoutMs) {
    return waitFor(fd, POLLIN, timeoutMs);
}
bool waitWritable(int fd, int timeoutMs) {
    return waitFor(fd, POLLOUT, timeoutMs);
}

bool waitHangup(int fd, int timeoutMs) {
    pollfd waiting{fd, POLLRDHUP, 0};
    // poll() also returns 1 for a bare error, so the flags decide; POLLHUP is reported without
    // being asked for.
    return ::poll(&waiting, 1, timeoutMs) == 1 && (waiting.revents & (POLLRDHUP | POLLHUP));
}

BlackHole::BlackHole() {
    listenFd_ = listenOnLoopback(0, port_);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    // Connections that are never accepted fill the queue; later handshakes get no answer.
    for (int& filler : fillers_) {
        // Non-blocking, because a connect that finds the queue full would otherwise hang the
        // constructor.
        filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
}

BlackHole::~BlackHole() {
    for (int filler : fillers_) {
        if (filler >= 0) ::close(filler);
    }
    ::close(listenFd_);
}

}  // namespace testsupport

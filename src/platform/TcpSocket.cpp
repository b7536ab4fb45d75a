/*
 * Drives one outgoing TCP connection for a loop that polls it. connect() is called until it
 * reports Connected; it keeps the descriptor while a handshake is pending and drops it on failure.
 * receive() and send() move bytes only after that. connected_ records that the handshake
 * completed, while a lost peer is noted by receive() in peerClosed_, so connected() stays true
 * until close().
 */
#include "platform/TcpSocket.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace platform {

TcpSocket::~TcpSocket() {
    close();
}

bool TcpSocket::resolve(const std::string& host, int port) {
    // The last address found is kept, so repeated connect() calls for the same host and port skip
    // the lookup. It is cleared before a new lookup so that a failed one cannot leave the previous
    // host's address behind.
    if (!address_.empty() && host == host_ && port == port_) return true;
    address_.clear();
    if (host.empty() || port <= 0 || port > 65535) return false;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (::getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) return false;
    const auto* raw = reinterpret_cast<const std::uint8_t*>(found->ai_addr);
    // Only the first address found is kept, as raw bytes, because its length depends on the family
    // (IPv4 or IPv6) and the list is freed next.
    address_.assign(raw, raw + found->ai_addrlen);
    ::freeaddrinfo(found);
    host_ = host;
    port_ = port;
    return true;
}

TcpSocket::ConnectResult TcpSocket::connect(const std::string& host, int port) {
    if (connected_) return ConnectResult::Connected;
    if (!resolve(host, port)) return ConnectResult::Failed;
    const auto* addr = reinterpret_cast<const sockaddr*>(address_.data());
    if (fd_ < 0) {
        fd_ = ::socket(addr->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw TcpSocketError(std::string("socket: ") + std::strerror(errno));
        const int one = 1;
        ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        peerClosed_ = false;
    }
    // Calling connect again on the same descriptor is how a pending handshake is checked: EISCONN
    // means it has finished since the last attempt.
    if (::connect(fd_, addr, static_cast<socklen_t>(address_.size())) == 0 || errno == EISCONN) {
        connected_ = true;
        return ConnectResult::Connected;
    }
    if (errno == EINPROGRESS || errno == EALREADY || errno == EINTR) {
        // A zero-time wait: a handshake that has already finished (loopback) counts at once.
        pollfd ready{fd_, POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1) return ConnectResult::InProgress;
        // A failed handshake also wakes the poll, so SO_ERROR decides: a nonzero error falls
        // through to close() and Failed.
        int error = 0;
        socklen_t length = sizeof error;
        ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error == 0 && (ready.revents & POLLOUT) && !(ready.revents & (POLLERR | POLLHUP))) {
            connected_ = true;
            return ConnectResult::Connected;
        }
        if (error == 0) return ConnectResult::InProgress;
    }
    // Refused or unreachable: a failed socket cannot be reused, the next attempt makes a new one.
    close();
    return ConnectResult::Failed;
}

TcpSocket::ReadStatus TcpSocket::receive(std::vector<std::uint8_t>& out, std::size_t limit) {
    if (fd_ < 0 || !connected_) return ReadStatus::NotConnected;
    if (peerClosed_) return ReadStatus::Closed;
    std::uint8_t chunk[64 * 1024];
    std::size_t taken = 0;
    while (taken < limit) {
        // The last piece is cut to the limit: with a limit of 100000, a full first read of 65536
        // bytes leaves 34464 to ask for.
        const std::size_t want = std::min(sizeof chunk, limit - taken);
        const ssize_t n = ::recv(fd_, chunk, want, MSG_DONTWAIT);
        if (n > 0) {
            out.insert(out.end(), chunk, chunk + n);
            taken += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return ReadStatus::Open;
        if (n < 0 && errno == ENOTCONN) return ReadStatus::NotConnected;
        // End of stream, or a reset: either way the connection is gone and stays gone.
        peerClosed_ = true;
        return ReadStatus::Closed;
    }
    return ReadStatus::Open;
}

std::size_t TcpSocket::send(std::span<const std::uint8_t> bytes) {
    if (fd_ < 0 || !connected_) throw TcpSocketError("not connected.");
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error, thrown below, instead of a
        // SIGPIPE that by default ends the process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        throw TcpSocketError(std::string("send: ") + std::strerror(errno));
    }
    return sent;
}

void TcpSocket::shutdown() {
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

void TcpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    connected_ = false;
}

}  // namespace platform

/*
 * Plays the server end of one HTTP connection at a time: accept() takes it, send() writes raw
 * bytes, and finish() half-closes it and sets it aside so that accept() can take the next.
 * Descriptors set aside stay open until the peer is destroyed.
 */
#include "support/RawHttpPeer.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/Loopback.h"

namespace testsupport {

RawHttpPeer::RawHttpPeer() {
    listenFd_ = listenOnLoopback(4, port_);
}

RawHttpPeer::~RawHttpPeer() {
    if (connection_ >= 0) ::close(connection_);
    for (const int fd : finished_) ::close(fd);
    ::close(listenFd_);
}

std::string RawHttpPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::string RawHttpPeer::head(std::size_t contentLength) {
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(contentLength) + "\r\nConnection: close\r\n\r\n";
}

bool RawHttpPeer::accept() {
    if (connection_ >= 0) return true;
    pollfd waiting{listenFd_, POLLIN, 0};
    // The zero timeout only asks whether a client is waiting; accept4() on this blocking listener
    // would otherwise stall the test's frames.
    if (::poll(&waiting, 1, 0) != 1) return false;
    connection_ = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    return connection_ >= 0;
}

void RawHttpPeer::send(const std::string& bytes) {
    ASSERT_GE(connection_, 0) << "no connection to send on";
    // With MSG_NOSIGNAL a client that has gone away gives a failed assertion, where SIGPIPE would
    // end the process. A short write fails too.
    ASSERT_EQ(::send(connection_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
}

void RawHttpPeer::finish() {
    if (connection_ < 0) return;
    ::shutdown(connection_, SHUT_WR);
    finished_.push_back(connection_);
    connection_ = -1;
}

}  // namespace testsupport

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

// A socket call that failed for a reason other than "not yet" (bad address, resolver failure, a
// send refused by the kernel).
class TcpSocketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A non-blocking TCP client socket: every call returns at once. The frame loop polls it.
class TcpSocket {
public:
    enum class ConnectResult {
        Connected,   // connected now, or the pending connection completed since the last attempt
        InProgress,  // still connecting
        Failed,      // refused or unreachable; the next attempt starts over
    };
    enum class ReadStatus {
        Open,          // nothing more is waiting for now
        Closed,        // the peer closed the connection (or it broke) after the bytes read
        NotConnected,  // there is no connection to read from
    };

    TcpSocket() = default;
    ~TcpSocket();
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // One connection attempt to host:port. Call it again until it reports Connected.
    ConnectResult connect(const std::string& host, int port);
    bool connected() const { return connected_; }

    // Appends every byte waiting (up to `limit`) to `out` and tells why the read stopped.
    ReadStatus receive(std::vector<std::uint8_t>& out, std::size_t limit = 1 << 20);
    // Hands bytes to the kernel; returns how many it took (0 when its buffer is full).
    std::size_t send(std::span<const std::uint8_t> bytes);

    void shutdown();  // both directions; the descriptor stays open
    void close();
    int fd() const { return fd_; }

private:
    bool resolve(const std::string& host, int port);

    int fd_ = -1;
    std::string host_;
    int port_ = 0;
    std::vector<std::uint8_t> address_;  // the resolved sockaddr of host_:port_
    bool connected_ = false;
    bool peerClosed_ = false;
};

}  // namespace platform

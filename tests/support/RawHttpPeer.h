#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace testsupport {

// A hand-driven HTTP peer on 127.0.0.1, for replies no well-behaved server sends: the test takes the
// client's connection and sends the reply in whatever pieces, at whatever virtual times, it likes.
// Everything runs on the test's thread and nothing blocks, so frames keep running in between.
class RawHttpPeer {
public:
    RawHttpPeer();
    ~RawHttpPeer();
    RawHttpPeer(const RawHttpPeer&) = delete;
    RawHttpPeer& operator=(const RawHttpPeer&) = delete;

    // "http://127.0.0.1:PORT" followed by the path.
    std::string url(const std::string& path) const;
    // A 200 head announcing `contentLength` bytes, the connection closed after the reply.
    static std::string head(std::size_t contentLength);

    // Takes a connection that is waiting, without blocking; true while one is open.
    bool accept();
    // Sends on the open connection.
    void send(const std::string& bytes);
    // The reply is complete: the peer sends nothing more on this connection, and the next accept()
    // takes a new one. (The socket is closed with the peer, so the request left unread in it never
    // turns the end into a reset.)
    void finish();

private:
    int listenFd_ = -1;
    int port_ = 0;
    int connection_ = -1;
    std::vector<int> finished_;
};

}  // namespace testsupport

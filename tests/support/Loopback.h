#pragma once

namespace testsupport {

// Small loopback helpers for socket tests. Waits use poll() with a bound; nothing sleeps.

// A port on 127.0.0.1 with nothing listening (bound, then closed again).
int closedPort();
// A socket bound to an ephemeral port of 127.0.0.1 (set in `port`), listening unless `backlog` < 0.
int listenOnLoopback(int backlog, int& port);
// Waits until `fd` is readable (or writable); false when `timeoutMs` passed first.
bool waitReadable(int fd, int timeoutMs = 2000);
bool waitWritable(int fd, int timeoutMs = 2000);
// Waits until the peer's close of `fd`'s connection has arrived.
bool waitHangup(int fd, int timeoutMs = 2000);

// A listener whose accept queue is kept full, so a further connect stays in progress for good.
class BlackHole {
public:
    BlackHole();
    ~BlackHole();
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;
    int port() const { return port_; }

private:
    int listenFd_ = -1;
    int fillers_[4] = {-1, -1, -1, -1};
    int port_ = 0;
};

}  // namespace testsupport

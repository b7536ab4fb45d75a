#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/Events.h"
#include "lib/Module.h"
#include "platform/Scheduler.h"
#include "platform/TcpSocket.h"

namespace qz {

// The argument of "SOCKET_TCP_DATA". `partial` is true for bytes of a read that stopped because
// nothing more was waiting; false for the `body` of a read that ended with the peer's close.
struct TcpData {
    bool partial = true;
    std::vector<std::uint8_t> data;
};

// A non-blocking TCP client driven by scheduler timers; it reports everything as events and knows
// nothing of framing. Own it through a shared_ptr (make it with `create`): its timers hold it only
// weakly, and it keeps itself alive while one of its events runs, so a listener may drop it.
class TCPSocketClient : public Module, public Events, public std::enable_shared_from_this<TCPSocketClient> {
    QZ_CLASS(TCPSocketClient, Module)

    static constexpr const char* EVENT_DATA = "SOCKET_TCP_DATA";
    static constexpr const char* EVENT_CLOSE = "SOCKET_TCP_CLOSE";
    static constexpr const char* EVENT_SHUTDOWN = "SOCKET_TCP_SHUTDOWN";
    static constexpr const char* EVENT_CONNECTED = "SOCKET_TCP_CONNECTED";
    static constexpr const char* EVENT_CONNECT_ERROR = "SOCKET_TCP_CONNECT_ERROR";
    // One poll reads at most this much: a server that sends without pause cannot hold the frame.
    static constexpr std::size_t MAX_READ_PER_TICK = 4 * 1024 * 1024;

    // Options: host (""), port (8000), connect_timeout (3 s), tick_time (0.1 s).
    explicit TCPSocketClient(const Json& options = Json::object());
    static std::shared_ptr<TCPSocketClient> create(const Json& options = Json::object());
    ~TCPSocketClient() override;

    void connect();
    // Writes the bytes; what the kernel does not take now is written by the poll, in order.
    void send(std::span<const std::uint8_t> bytes);
    void close();
    void disconnect();
    void release();
    // While paused the poll reads nothing (the kernel holds the bytes, and the peer is slowed
    // down): the owner has more than it can handle in one frame.
    void setReadPaused(bool paused) { readPaused_ = paused; }
    bool readPaused() const { return readPaused_; }

    bool isConnected() const { return isConnected_; }
    platform::TcpSocket* tcp() const { return tcp_.get(); }
    std::size_t unsentBytes() const { return unsent_.size(); }
    bool connecting() const { return connectTimeTickScheduler_ != 0; }
    bool polling() const { return tickScheduler_ != 0; }

private:
    void attempt();
    void onConnected();
    void connectTick();
    void receiveTick();
    void flushUnsent();
    void stopTimer(platform::ScheduleId& id);
    template <class F>
    platform::Scheduler::Callback weakly(F f);

    std::unique_ptr<platform::TcpSocket> tcp_;
    bool isConnected_ = false;
    platform::ScheduleId connectTimeTickScheduler_ = 0;
    platform::ScheduleId tickScheduler_ = 0;
    double waitConnect_ = 0;
    bool readPaused_ = false;
    std::vector<std::uint8_t> unsent_;
};

}  // namespace qz

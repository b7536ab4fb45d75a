#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "lib/Events.h"
#include "lib/Module.h"
#include "lib/TCPSocketClient.h"
#include "net/FrameReader.h"
#include "net/ReplyReader.h"
#include "net/ServiceMeta.h"
#include "platform/Scheduler.h"

namespace qz {

// The game protocol client: frames requests, reassembles and unpacks the server's frames, keeps
// one request in flight, tells replies from pushes, sends the heartbeat and gives up on a
// connection that stays silent after a send. Its queue outlives every reconnection.
class GameSocket : public Module, public Events {
    QZ_CLASS(GameSocket, Module)

    static constexpr const char* EVENT_CONNECTED = "EVENT_CONNECTED";
    static constexpr const char* EVENT_CONNECT_ERROR = "EVENT_CONNECT_ERROR";
    static constexpr const char* EVENT_CLOSE = "EVENT_CLOSE";
    static constexpr const char* EVENT_IDLE = "IDLE";
    // Bound on an inflated frame: far above any real reply, low enough that a hostile stream
    // cannot exhaust memory.
    static constexpr std::size_t MAX_INFLATED = 64 * 1024 * 1024;
    // Frames handled in one frame of the loop; the rest wait for the next frame, and the socket
    // reads nothing more until they are handled.
    static constexpr std::size_t MAX_FRAMES_PER_TICK = 64;

    // A reply callback or a push listener: the GameSocket and the reply record.
    using ReplyCallback = std::function<void(GameSocket&, const Json& record)>;

    struct Request {
        std::string event;             // the service name
        std::string event_identifier;  // "1__0"
        Json in_t;                     // the request array
        Json obj;                      // the caller's argument record
        ReplyCallback cb;
        std::vector<std::uint8_t> frame;  // encoded once, when queued: a value AMF3 cannot carry fails the send
    };

    // Options: host, port, connect_timeout (15), tick_time (0.1), heartbeat_tick_time (180),
    // send_timeout (15), ticket (""). The schema is the shared one unless given.
    explicit GameSocket(const Json& options = Json::object(), std::shared_ptr<const ServiceMeta> schema = nullptr);
    ~GameSocket() override;
    GameSocket(const GameSocket&) = delete;
    GameSocket& operator=(const GameSocket&) = delete;

    void connect();
    // True while a TCP client is held, connected or not.
    bool isConnected() const { return socket_ != nullptr; }

    void send(const std::string& name, const Json& args, ReplyCallback cb = {});
    void sendNoQueue(const std::string& name, const Json& args, ReplyCallback cb = {});
    // Encodes the array as it stands and sends it at once: no schema, queue, time-out or reply.
    void sendOrign(const Json& array);

    Callback listenServiceEvent(const std::string& name, ReplyCallback listener);
    // Unbinds that listener, or every listener of the service when none is given.
    void stopListenServiceEvent(const std::string& name, const Callback& listener = nullptr);

    // Starts the head request unless one is in flight; with the queue empty raises "IDLE". The
    // session resumes the queue with it once the role has re-entered after a reconnection.
    void sendNext();
    // Forgets every queued request, the one in flight included: none of them goes out again, and
    // a reply that still comes for one counts as a push. The session gives them up this way when
    // it cannot log in again.
    void clearQueue();

    // Bytes received from the server: the frame loop. Public so that it can be driven without a
    // socket.
    void onData(std::span<const std::uint8_t> bytes);

    void release();

    std::string ticket() const;
    void setTicket(const std::string& ticket) { set("ticket", ticket); }

    const std::deque<Request>& sendQueue() const { return send_queue_; }
    bool sending() const { return sending_; }
    TCPSocketClient* socket() const { return socket_.get(); }
    std::size_t buffered() const { return buffer_.buffered(); }
    bool replyTimeoutPending() const { return send_timeout_handler_ != 0; }
    bool framesLeftOver() const { return readMoreScheduler_ != 0; }
    bool heartbeatRunning() const { return heartbeatTickScheduler_ != 0; }
    const ServiceMeta& schema() const { return *schema_; }

    // The request frame of an array: its length little-endian, then its AMF3 encoding.
    static std::vector<std::uint8_t> requestFrame(const Json& array);

    // The build switch that dumps every request and reply to the log (the start-up sets it).
    static bool& debugNet();

private:
    void onConnect(TCPSocketClient* client);
    void onConnectError(TCPSocketClient* client);
    void onClose();
    void onSendTimeout();
    void startHeartbeat();
    void sendHeartBeat();
    void startSendTimer();
    void stopTimer(platform::ScheduleId& id);
    void write(const std::vector<std::uint8_t>& frame);
    void readFrames();
    void holdReading(bool held);
    void dropSocket();
    Json decode(std::span<const std::uint8_t> body);
    void receive(Json&& record);
    void dispatch(Json& record);
    double number(const char* name) const;

    std::shared_ptr<const ServiceMeta> schema_;
    std::shared_ptr<TCPSocketClient> socket_;
    FrameReader buffer_;
    ReplyReader reader_;
    std::deque<Request> send_queue_;
    bool sending_ = false;
    bool released_ = false;
    std::uint64_t generation_ = 0;  // changes whenever the receive buffer is replaced
    platform::ScheduleId heartbeatTickScheduler_ = 0;
    platform::ScheduleId send_timeout_handler_ = 0;
    platform::ScheduleId readMoreScheduler_ = 0;  // the next frame's share of frames left over
};

}  // namespace qz

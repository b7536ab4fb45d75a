/*
 * Runs the client's side of the game connection on top of a replaceable TCP client. A request is
 * encoded and queued by send, written by sendNext, and leaves the queue when dispatch meets the
 * identifier its head waits for; other frames go to the listeners bound to their identifier.
 * Received bytes pass through onData, readFrames, decode and receive to dispatch, whose callbacks
 * may send, reconnect or release in the middle of that path. The generation counter, the released
 * flag and the in-flight mark exist for such calls.
 */
#include "net/GameSocket.h"

#include "lib/Log.h"
#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/ErrorGuard.h"
#include "platform/Zlib.h"

namespace qz {

namespace {

Json withDefaults(const Json& options) {
    Json merged = options.is_object() ? options : Json::object();
    const Json defaults = {
        {"host", "127.0.0.1"},        {"port", 1},          {"connect_timeout", 15}, {"tick_time", 0.1},
        {"heartbeat_tick_time", 180}, {"send_timeout", 15}, {"ticket", ""}};
    for (const auto& [key, value] : defaults.items()) {
        if (!merged.contains(key) || merged[key].is_null()) merged[key] = value;
    }
    return merged;
}

void dump(const std::string& title, const Json& value) {
    printLine(title + " = " + value.dump(2));
}

}  // namespace

bool& GameSocket::debugNet() {
    static bool on = false;
    return on;
}

GameSocket::GameSocket(const Json& options, std::shared_ptr<const ServiceMeta> schema)
    : Module(withDefaults(options)), Events(static_cast<BaseClass&>(*this)), schema_(std::move(schema)) {
    if (!schema_) schema_ = ServiceMeta::current();
}

GameSocket::~GameSocket() {
    stopTimer(heartbeatTickScheduler_);
    stopTimer(send_timeout_handler_);
    stopTimer(readMoreScheduler_);
}

double GameSocket::number(const char* name) const {
    const Json& value = field(name);
    if (!value.is_number()) throw Error(std::string("GameSocket: option ") + name + " must be a number");
    return value.get<double>();
}

std::string GameSocket::ticket() const {
    const Json& value = field("ticket");
    return value.is_string() ? value.get<std::string>() : std::string();
}

void GameSocket::stopTimer(platform::ScheduleId& id) {
    if (id != 0) platform::Scheduler::shared().unschedule(id);
    id = 0;
}

// Four bytes are reserved first and filled in once the encoded size is known, lowest byte first:
// 300 bytes of AMF3 give 2C 01 00 00. Frames from the server carry their length the other way
// round.
std::vector<std::uint8_t> GameSocket::requestFrame(const Json& array) {
    std::vector<std::uint8_t> frame(4, 0);
    platform::amf3::encode(array, frame);
    const auto length = static_cast<std::uint32_t>(frame.size() - 4);
    for (int i = 0; i < 4; ++i) frame[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
    return frame;
}

void GameSocket::connect() {
    if (released_) throw Error("GameSocket: connect after release");
    // A reply callback may call connect from inside readFrames; the changed number ends that loop,
    // whose bytes are gone.
    ++generation_;
    buffer_.clear();
    // The pending tick would read on for the old connection, and while its id is set onData only
    // stores bytes.
    stopTimer(readMoreScheduler_);
    // A client that is still held (connecting or open) is put away without a word: its events
    // belong to the connection being replaced.
    if (socket_) {
        auto old = std::move(socket_);
        stopListening(*old);
        old->release();
    }
    stopTimer(heartbeatTickScheduler_);
    socket_ = TCPSocketClient::create({{"tick_time", field("tick_time")},
                                       {"connect_timeout", field("connect_timeout")},
                                       {"host", field("host")},
                                       {"port", field("port")}});
    // Each listener names its client: a listener of ours may have replaced it meanwhile.
    listenTo(*socket_, TCPSocketClient::EVENT_CONNECTED, [this, client = socket_.get()] { onConnect(client); });
    listenTo(*socket_, TCPSocketClient::EVENT_CONNECT_ERROR,
             [this, client = socket_.get()] { onConnectError(client); });
    // The head of the queue may have been written to the old client; with the mark cleared, the
    // next sendNext writes it again.
    sending_ = false;
    auto client = socket_;  // a listener of the connected event may replace it
    client->connect();
}

void GameSocket::onConnect(TCPSocketClient* client) {
    trigger(EVENT_CONNECTED);
    if (socket_.get() != client || !client->isConnected()) return;
    listenTo(*socket_, TCPSocketClient::EVENT_DATA, [this](const Args& args) { onData(arg<TcpData>(args, 0).data); });
    listenTo(*socket_, TCPSocketClient::EVENT_CLOSE, [this] { onClose(); });
    startHeartbeat();
}

void GameSocket::dropSocket() {
    // The local pointer keeps the client alive while listeners of its close run, since they may
    // replace socket_. Closing comes before stopListening so that onClose still hears it.
    auto client = socket_;
    if (!client) return;
    client->close();
    client->release();
    // A listener of the close may have connected again already; that client stays.
    if (socket_ == client) {
        stopListening(*client);
        socket_.reset();
    }
}

void GameSocket::onConnectError(TCPSocketClient* client) {
    trigger(EVENT_CONNECT_ERROR);
    if (socket_.get() == client) dropSocket();
}

void GameSocket::onClose() {
    // Stopped before the event, because a listener may reconnect at once and the new connection's
    // heartbeat must not be stopped here.
    stopTimer(heartbeatTickScheduler_);
    trigger(EVENT_CLOSE);
}

void GameSocket::startHeartbeat() {
    stopTimer(heartbeatTickScheduler_);
    heartbeatTickScheduler_ = platform::Scheduler::shared().schedule([this](double) { sendHeartBeat(); },
                                                                     number("heartbeat_tick_time"), this);
}

void GameSocket::sendHeartBeat() {
    // LOGIN.heart, built by hand: it bypasses the queue and starts no time-out.
    write(requestFrame(Json::array({1, 2, Json::array({ticket()})})));
}

void GameSocket::startSendTimer() {
    stopTimer(send_timeout_handler_);
    send_timeout_handler_ = platform::Scheduler::shared().scheduleOnce(
        [this](double) {
            send_timeout_handler_ = 0;
            onSendTimeout();
        },
        number("send_timeout"), this);
}

void GameSocket::onSendTimeout() {
    // The head stays queued and marked in flight; the next connect clears the mark.
    dropSocket();
}

void GameSocket::write(const std::vector<std::uint8_t>& frame) {
    if (!socket_) throw Error("not connected.");
    socket_->send(frame);
}

void GameSocket::send(const std::string& name, const Json& args, ReplyCallback cb) {
    if (debugNet()) {
        // Only this copy loses sessionId, which keeps it out of the log; the request is built from
        // args.
        Json shown = args;
        if (shown.is_object()) shown.erase("sessionId");
        dump(name, shown);
    }
    const ServiceInfo info = ServiceHelper::getMeta(name, *schema_);
    Json in_t = ServiceHelper::makeIn(info, args);
    auto frame = requestFrame(in_t);
    // Lookup, argument building and encoding come before this, so a call that fails in them throws
    // to its caller and leaves the queue as it was.
    send_queue_.push_back({name, info.event_identifier, std::move(in_t), args, std::move(cb), std::move(frame)});
    sendNext();
}

void GameSocket::sendNoQueue(const std::string& name, const Json& args, ReplyCallback cb) {
    if (debugNet()) {
        Json shown = args;
        if (shown.is_object()) shown.erase("sessionId");
        dump(name, shown);
    }
    const ServiceInfo info = ServiceHelper::getMeta(name, *schema_);
    write(requestFrame(ServiceHelper::makeIn(info, args)));
    startSendTimer();
    // The reply comes back through dispatch's push branch and is heard once. When the head of the
    // queue waits for the same identifier, the head takes the first such reply.
    one(info.event_identifier, [this, cb = std::move(cb)](const Args& a) {
        if (cb) cb(*this, arg<Json>(a, 0));
    });
}

void GameSocket::sendOrign(const Json& array) {
    write(requestFrame(array));
}

// Hears what dispatch does not hand to the queue's head: a reply consumed by the head does not
// reach these listeners. The returned callback is the handle for stopListenServiceEvent.
Callback GameSocket::listenServiceEvent(const std::string& name, ReplyCallback listener) {
    const ServiceInfo info = ServiceHelper::getMeta(name, *schema_);
    return bind(info.event_identifier, [this, listener = std::move(listener)](const Args& a) {
        if (listener) withJsonArg(a, 0, [&](const Json& reply) { listener(*this, reply); });
    });
}

void GameSocket::stopListenServiceEvent(const std::string& name, const Callback& listener) {
    const ServiceInfo info = ServiceHelper::getMeta(name, *schema_);
    if (listener) {
        unbind(info.event_identifier, listener);
    } else {
        unbind(info.event_identifier);
    }
}

void GameSocket::sendNext() {
    if (released_ || sending_) return;
    if (send_queue_.empty()) {
        trigger(EVENT_IDLE);
        return;
    }
    // Marked before the write, so a send made meanwhile only queues. If the write throws, the head
    // stays queued and marked until, for instance, connect clears the mark.
    sending_ = true;
    write(send_queue_.front().frame);
    startSendTimer();
}

void GameSocket::clearQueue() {
    send_queue_.clear();
    sending_ = false;
}

Json GameSocket::decode(std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> inflated;
    try {
        inflated = platform::zlib::inflate(body, MAX_INFLATED);
    } catch (const platform::zlib::Error& e) {
        throw Error(std::string("cannot inflate a server frame: ") + e.what());
    }
    try {
        return reader_.read(inflated, schema_);
    } catch (const platform::amf3::DecodeError& e) {
        throw Error(std::string("cannot decode a server frame: ") + e.what());
    }
}

void GameSocket::onData(std::span<const std::uint8_t> bytes) {
    buffer_.append(bytes);
    // Frames left over from the last frame go first, on their own schedule.
    if (readMoreScheduler_ == 0) readFrames();
}

void GameSocket::holdReading(bool held) {
    if (socket_) socket_->setReadPaused(held);
}

void GameSocket::readFrames() {
    const std::uint64_t generation = generation_;
    for (std::size_t handled = 0; generation == generation_ && !released_; ++handled) {
        // With 65 whole frames waiting, 64 are handled now and the last on the scheduled tick.
        // With exactly 64 the tick is scheduled too; it finds no frame and lets the socket read
        // again.
        if (handled == MAX_FRAMES_PER_TICK) {
            holdReading(true);
            readMoreScheduler_ = platform::Scheduler::shared().scheduleOnce(
                [this](double) {
                    readMoreScheduler_ = 0;
                    readFrames();
                },
                0, this);
            return;
        }
        std::optional<std::vector<std::uint8_t>> body;
        try {
            body = buffer_.take();
        } catch (const CorruptStream& e) {
            // Nothing after a bad length can be trusted: drop the connection, the session logs in again.
            printError("%s; closing the connection", e.what());
            if (socket_) socket_->close();
            return;
        }
        if (!body) {
            holdReading(false);
            return;
        }
        // Only a whole frame shows that the server answers: a trickle of bytes does not.
        stopTimer(send_timeout_handler_);
        // A frame that cannot be read is already out of the buffer: report it, read the next.
        Json record;
        if (!platform::guard("socket data", [&] { record = decode(*body); })) continue;
        receive(std::move(record));
    }
}

void GameSocket::receive(Json&& record) {
    // recycle recognises the record by the address of its data object, so dispatch has to leave
    // that same object in the record.
    dispatch(record);
    // Its nodes serve the next reply of the same layout.
    reader_.recycle(std::move(record));
}

void GameSocket::dispatch(Json& record) {
    const std::string identifier = std::move(record["event_identifier"].get_ref<std::string&>());
    Json& data = record["data"];
    if (debugNet()) dump("socket receive obj:" + record["service_event"].get<std::string>(), data);
    const bool wasEmpty = send_queue_.empty();
    if (!wasEmpty && send_queue_.front().event_identifier == identifier) {
        // The head leaves the queue and the mark is cleared before its callback runs, so the
        // callback can send. With A and B queued, a callback of A that sends C makes B go out at
        // once while C waits behind it.
        Request head = std::move(send_queue_.front());
        send_queue_.pop_front();
        sending_ = false;
        platform::guard("socket reply", [&] {
            if (head.cb) head.cb(*this, data);
        });
        // Guarded apart from the callback, so a callback that throws does not stall the queue. If
        // the callback's own send already started the next request, this does nothing.
        platform::guard("socket send", [&] { sendNext(); });
        return;
    }
    platform::guard("socket push", [&] {
        Args args;  // not a braced list: that would copy the whole record
        args.emplace_back(std::move(data));
        trigger(identifier, args);
        // Moves the data back into the record for recycle, which would otherwise find nothing to
        // keep.
        data = std::move(std::any_cast<Json&>(args.front()));
    });
    // A push that met an empty queue raises IDLE, unless a listener has queued something
    // meanwhile.
    if (wasEmpty) platform::guard("socket send", [&] { sendNext(); });
}

void GameSocket::release() {
    // Set first, so that sendNext and a readFrames loop further up the stack stop; connect throws
    // from here on.
    released_ = true;
    ++generation_;
    stopTimer(heartbeatTickScheduler_);
    stopTimer(send_timeout_handler_);
    stopTimer(readMoreScheduler_);
    unbind();
    stopListening();
    if (socket_) {
        auto client = std::move(socket_);
        client->close();  // reaches nobody now
        client->release();
    }
    send_queue_.clear();
    sending_ = false;
    buffer_.clear();
    fields_ = Json::object();
}

}  // namespace qz

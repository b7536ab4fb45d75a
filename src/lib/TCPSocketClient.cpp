/*
 * Drives a TCP connection from two scheduler timers: one retries the connect, the other writes
 * leftover bytes and reads. connect() makes the socket and tries at once; on success onConnected
 * replaces the retry timer with the polling one. Results go out as events whose listeners may
 * close or release the client, so timer ids and tcp_ are checked again before work goes on. A
 * timer id of 0 means that no such timer runs.
 */
#include "lib/TCPSocketClient.h"

namespace qz {

namespace {

Json withDefaults(const Json& options) {
    Json merged = options.is_object() ? options : Json::object();
    const Json defaults = {{"host", ""}, {"port", 8000}, {"connect_timeout", 3}, {"tick_time", 0.1}};
    for (const auto& [key, value] : defaults.items()) {
        // Null counts as missing: a null port becomes 8000, while a port of 0 stays 0. Keys
        // without a default are kept as given.
        if (!merged.contains(key) || merged[key].is_null()) merged[key] = value;
    }
    return merged;
}

double number(const Json& value, const char* name) {
    if (!value.is_number()) throw Error(std::string("TCPSocketClient: option ") + name + " must be a number");
    return value.get<double>();
}

}  // namespace

TCPSocketClient::TCPSocketClient(const Json& options)
    : Module(withDefaults(options)), Events(static_cast<BaseClass&>(*this)) {}

std::shared_ptr<TCPSocketClient> TCPSocketClient::create(const Json& options) {
    return std::make_shared<TCPSocketClient>(options);
}

TCPSocketClient::~TCPSocketClient() {
    stopTimer(connectTimeTickScheduler_);
    stopTimer(tickScheduler_);
}

template <class F>
platform::Scheduler::Callback TCPSocketClient::weakly(F f) {
    return [weak = weak_from_this(), f](double) {
        if (auto self = weak.lock()) ((*self).*f)();
    };
}

void TCPSocketClient::stopTimer(platform::ScheduleId& id) {
    if (id != 0) platform::Scheduler::shared().unschedule(id);
    // Zero makes a second stop do nothing, and connecting() and polling() read their answer from
    // it.
    id = 0;
}

void TCPSocketClient::connect() {
    // Without a shared owner weakly() would capture an empty pointer, and the timers would fire
    // without effect. The options are checked here as well, because connectTick reads its two
    // without a check.
    if (weak_from_this().expired()) throw Error("TCPSocketClient must be owned by a shared_ptr (use create)");
    const double tick = number(field("tick_time"), "tick_time");
    if (tick <= 0) throw Error("TCPSocketClient: option tick_time must be above 0");
    number(field("connect_timeout"), "connect_timeout");
    if (!field("host").is_string()) throw Error("TCPSocketClient: option host must be a text");
    tcp_ = std::make_unique<platform::TcpSocket>();
    attempt();
    // The attempt above may have connected already. The id check keeps a repeated connect() from
    // starting a second retry timer.
    if (!isConnected_ && connectTimeTickScheduler_ == 0) {
        connectTimeTickScheduler_ = platform::Scheduler::shared().schedule(weakly(&TCPSocketClient::connectTick), tick);
    }
}

void TCPSocketClient::attempt() {
    if (!tcp_) return;
    const auto result =
        tcp_->connect(field("host").get<std::string>(), static_cast<int>(number(field("port"), "port")));
    if (result == platform::TcpSocket::ConnectResult::Connected) onConnected();
}

void TCPSocketClient::connectTick() {
    if (isConnected_) return;
    auto keep = shared_from_this();
    // Waiting is counted in ticks, not clock time: with the defaults the error event comes on the
    // 30th tick.
    waitConnect_ += field("tick_time").get<double>();
    // A small tolerance: thirty ticks of 0.1 add up to a little less than 3.
    if (waitConnect_ + 1e-9 >= field("connect_timeout").get<double>()) {
        // The count starts over and the attempts go on, so the error event repeats after each
        // further timeout until a connect succeeds or the timer is stopped.
        waitConnect_ = 0;
        trigger(EVENT_CONNECT_ERROR);
        if (connectTimeTickScheduler_ == 0) return;  // closed or released by a listener
    }
    attempt();
}

void TCPSocketClient::onConnected() {
    // Set before the event, since send() throws while it is false and a listener may want to send
    // straight away.
    isConnected_ = true;
    trigger(EVENT_CONNECTED);
    stopTimer(connectTimeTickScheduler_);
    if (tcp_ && tickScheduler_ == 0) {
        tickScheduler_ = platform::Scheduler::shared().schedule(weakly(&TCPSocketClient::receiveTick),
                                                                field("tick_time").get<double>());
    }
}

void TCPSocketClient::flushUnsent() {
    if (unsent_.empty() || !tcp_ || tcp_->fd() < 0) return;
    try {
        const std::size_t taken = tcp_->send(unsent_);
        // Drops just the part that was taken: if 600 of 1000 bytes went out, the other 400 stay in
        // front for the next poll.
        unsent_.erase(unsent_.begin(), unsent_.begin() + static_cast<std::ptrdiff_t>(taken));
    } catch (const platform::TcpSocketError&) {
        unsent_.clear();  // the connection is broken; the read below finds it closed
    }
}

void TCPSocketClient::receiveTick() {
    auto keep = shared_from_this();
    flushUnsent();
    std::size_t taken = 0;
    // Checked again after each data event, because a listener may have paused reading, closed the
    // client or released it.
    while (tickScheduler_ != 0 && tcp_ && !readPaused_ && taken < MAX_READ_PER_TICK) {
        TcpData record;
        const auto status = tcp_->receive(record.data, MAX_READ_PER_TICK - taken);
        // A read that ends the stream but still brought bytes is delivered first; the closing is
        // handled by a later read that comes back empty.
        if (status != platform::TcpSocket::ReadStatus::Open && record.data.empty()) {
            close();
            if (isConnected_) {
                isConnected_ = false;
                trigger(EVENT_SHUTDOWN);
                unbind();
            } else {
                trigger(EVENT_CONNECT_ERROR);
            }
            return;
        }
        if (record.data.empty()) return;
        // Counted before the record is moved into the event, while its size can still be read.
        taken += record.data.size();
        record.partial = status == platform::TcpSocket::ReadStatus::Open;
        emit(EVENT_DATA, std::move(record));
    }
}

void TCPSocketClient::send(std::span<const std::uint8_t> bytes) {
    if (!isConnected_ || !tcp_ || tcp_->fd() < 0) throw Error("not connected.");
    // Bytes that still wait must go out first, so new ones join the end of the queue instead of
    // being written directly.
    if (!unsent_.empty()) {
        unsent_.insert(unsent_.end(), bytes.begin(), bytes.end());
        flushUnsent();
        return;
    }
    // A socket error here reaches the caller, whereas flushUnsent catches it and leaves the
    // closing to the read.
    const std::size_t taken = tcp_->send(bytes);
    unsent_.insert(unsent_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(taken), bytes.end());
}

// Discards unsent bytes but leaves isConnected_ as it was; receiveTick reads it afterwards to
// choose between the shutdown and the connect error event.
void TCPSocketClient::close() {
    if (tcp_) tcp_->close();
    unsent_.clear();
    stopTimer(connectTimeTickScheduler_);
    stopTimer(tickScheduler_);
    trigger(EVENT_CLOSE);
}

void TCPSocketClient::disconnect() {
    isConnected_ = false;
    if (tcp_) tcp_->shutdown();
    trigger(EVENT_SHUTDOWN);
    unbind();
}

// Unlike close() and disconnect(), this triggers no event itself. The options go too, so a later
// connect() needs them set again.
void TCPSocketClient::release() {
    stopTimer(connectTimeTickScheduler_);
    stopTimer(tickScheduler_);
    unbind();
    stopListening();
    fields_ = Json::object();
    tcp_.reset();
    isConnected_ = false;
    waitConnect_ = 0;
    readPaused_ = false;
    unsent_.clear();
}

}  // namespace qz

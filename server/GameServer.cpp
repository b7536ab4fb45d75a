/*
 * Accepts clients, cuts their byte streams into request frames, records each request and runs the
 * handler registered for its service. pump() drives this: accept() takes new sockets, read()
 * collects bytes and splits them, and handle() decodes one frame and passes an Exchange to the
 * handler, whose replies travel through frame() and write(). Connections stay in their list after
 * closing, marked by fd -1, so their ids and received bytes remain available. There is no locking,
 * so calls must come from one thread.
 */
#include "server/GameServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "net/ServiceHelper.h"
#include "platform/Amf3.h"
#include "platform/Scheduler.h"
#include "platform/Zlib.h"
#include "server/LoopbackListener.h"

namespace gameserver {

using qz::Json;

namespace {

// Reads errno, so it has to be called straight after the failing system call.
std::runtime_error failure(const std::string& what) {
    return std::runtime_error("GameServer: " + what + ": " + std::strerror(errno));
}

long long elapsedMs(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

// A null schema means the default one is loaded. The port is taken from the listener because a
// requested 0 is replaced by the port really bound. The listening socket must be non-blocking, or
// accept() would hang once no client is waiting.
GameServer::GameServer(std::shared_ptr<const qz::ServiceMeta> schema, int port) : schema_(std::move(schema)) {
    if (!schema_) schema_ = qz::ServiceMeta::load(qz::ServiceMeta::DEFAULT_PATH);
    const LoopbackListener listener = LoopbackListener::open("GameServer", port, 8, SOCK_NONBLOCK);
    listenFd_ = listener.fd;
    port_ = listener.port;
}

GameServer::~GameServer() {
    // The frame callback captures `this`, so it is removed before anything it uses goes away.
    platform::Scheduler::shared().unscheduleUpdate(this);
    for (auto& connection : connections_) close(*connection);
    if (listenFd_ >= 0) ::close(listenFd_);
}

void GameServer::on(const std::string& service, Handler handler) {
    qz::ServiceHelper::getMeta(service, *schema_);  // a typo fails here, not in silence later
    handlers_[service] = std::move(handler);
}

void GameServer::replyWith(const std::string& service, const Json& record) {
    on(service, [record](Exchange& exchange) { exchange.reply(record); });
}

void GameServer::pollFromFrames() {
    platform::Scheduler::shared().scheduleUpdate(this, [this](double) { pump(); });
}

// Searches from the newest backwards and skips closed connections, so after the newest client
// leaves, an older one still open becomes the target. Null when none is open.
GameServer::Connection* GameServer::latest() {
    for (auto it = connections_.rbegin(); it != connections_.rend(); ++it) {
        if ((*it)->fd >= 0) return it->get();
    }
    return nullptr;
}

bool GameServer::clientOpen() const {
    for (const auto& connection : connections_) {
        if (connection->fd >= 0) return true;
    }
    return false;
}

// Unlike latest(), this takes the newest connection even when it is closed, so its bytes can still
// be examined afterwards.
const GameServer::Bytes& GameServer::received() const {
    static const Bytes none;
    return connections_.empty() ? none : connections_.back()->received;
}

// Takes waiting clients until accept4 fails, which is also how an empty queue ends the loop.
void GameServer::accept() {
    while (true) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        // A push and the reply behind it go out at once, not held back for the peer's ack.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto connection = std::make_unique<Connection>();
        // Ids count up from 1 and are not reused, whereas the system may give a closed socket's fd
        // to a later client. Requests therefore refer to connections by id.
        connection->id = ++accepted_;
        connection->fd = fd;
        connections_.push_back(std::move(connection));
    }
}

void GameServer::pump() {
    accept();
    // New clients are still accepted while reading is off; only their bytes are left in the
    // kernel.
    if (!reading_) return;
    // Handlers may accept nothing new but may close connections: walk by index.
    for (std::size_t i = 0; i < connections_.size(); ++i) {
        if (connections_[i]->fd >= 0) read(*connections_[i]);
    }
}

// First empties the socket into the buffer, then handles the complete frames in it. Requests that
// arrived just before the client hung up are thus still handled, although their replies can no
// longer be sent.
void GameServer::read(Connection& connection) {
    std::uint8_t chunk[64 * 1024];
    while (connection.fd >= 0) {
        const ssize_t n = ::recv(connection.fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (n > 0) {
            connection.in.insert(connection.in.end(), chunk, chunk + n);
            connection.received.insert(connection.received.end(), chunk, chunk + n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        close(connection);  // the client went away
        break;
    }
    // The connection is looked up by id on each turn because a handler ran in between. One that
    // closes the connection does not stop frames already buffered from being handled.
    const int id = connection.id;
    while (true) {
        Connection* current = nullptr;
        for (auto& c : connections_) {
            if (c->id == id) current = c.get();
        }
        if (!current || current->in.size() < 4) return;
        const Bytes& in = current->in;
        // Requests carry their length little-endian.
        const std::uint32_t length = std::uint32_t(in[0]) | (std::uint32_t(in[1]) << 8) | (std::uint32_t(in[2]) << 16) |
                                     (std::uint32_t(in[3]) << 24);
        // Checked as soon as the four length bytes are in, so an oversized body is not waited for.
        // A limit of 0 means none, and a length equal to the limit passes.
        if (maxRequestFrame_ != 0 && length > maxRequestFrame_) {
            Request refused;
            refused.connection = id;
            refused.malformed = true;
            requests_.push_back(refused);
            if (observer_) observer_(refused);
            close(*current);
            return;
        }
        // An incomplete frame stays buffered for a later pump(). With a length of 5, nothing
        // happens until 9 bytes are there. Subtracting 4 from the size avoids 4 + length, which
        // could wrap in 32 bits.
        if (in.size() - 4 < length) return;
        Bytes body(in.begin() + 4, in.begin() + 4 + length);
        // The frame leaves the buffer before its handler runs, so a handler that pumps again does
        // not meet the same request twice.
        current->in.erase(current->in.begin(), current->in.begin() + 4 + length);
        handle(*current, body);
    }
}

// Records the request before looking for a handler, so malformed and unanswered requests also
// count for waitForRequests().
void GameServer::handle(Connection& connection, const Bytes& body) {
    Request request;
    request.connection = connection.id;
    Json array;
    try {
        // A decoding error leaves `array` null, which the shape check below turns into a malformed
        // request.
        array = platform::amf3::decode(body);
    } catch (const std::exception&) {
    }
    if (!array.is_array() || array.size() < 3 || !array[0].is_number_integer() || !array[1].is_number_integer() ||
        !array[2].is_array()) {
        request.malformed = true;
        requests_.push_back(request);
        if (observer_) observer_(request);
        return;
    }
    request.serviceId = array[0].get<int>();
    request.eventId = array[1].get<int>();
    request.args = array[2];
    request.record = Json::object();
    const qz::GroupMeta* group = schema_->groupById(request.serviceId);
    const qz::EventMeta* event = group ? schema_->eventById(*group, request.eventId) : nullptr;
    if (event) {
        request.service = group->name + "." + event->name;
        // Arguments get their names by position. With two names and three arguments, `record`
        // holds the first two while `args` keeps all three; with too few arguments, the later
        // names are absent from `record`.
        for (std::size_t i = 0; i < event->ins.size() && i < request.args.size(); ++i) {
            request.record[event->ins[i].name] = request.args[i];
        }
    }
    requests_.push_back(request);
    if (observer_) observer_(request);
    // A service's own handler comes first, then the fallback if the ids gave a service name. Ids
    // unknown to the schema leave the name empty and skip the fallback.
    const auto handler = handlers_.find(request.service);
    const Handler* answer = handler != handlers_.end()               ? &handler->second
                            : otherwise_ && !request.service.empty() ? &otherwise_
                                                                     : nullptr;
    if (!answer) return;
    const Request copy = requests_.back();  // requests_ may grow while the handler runs
    Exchange exchange(*this, copy);
    (*answer)(exchange);
}

// Sends the whole block or throws, unless the connection is already closed, when it does nothing.
// A full socket is waited on in steps of up to 100 ms, until 3 seconds after the write began.
// MSG_NOSIGNAL makes a vanished client an error here instead of a signal that would end the
// process.
void GameServer::write(Connection& connection, const Bytes& bytes) {
    std::size_t sent = 0;
    const auto start = std::chrono::steady_clock::now();
    while (sent < bytes.size() && connection.fd >= 0) {
        const ssize_t n = ::send(connection.fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && elapsedMs(start) < 3000) {
            pollfd waiting{connection.fd, POLLOUT, 0};
            ::poll(&waiting, 1, 100);
            continue;
        }
        throw failure("send");
    }
}

// Setting fd to -1 makes a second close harmless and is what the other methods test for an open
// connection.
void GameServer::close(Connection& connection) {
    if (connection.fd >= 0) ::close(connection.fd);
    connection.fd = -1;
}

// Pumps and tests the condition before looking at the clock, so even a timeout of 0 gets one full
// try. Each poll lasts at most 100 ms: with 250 ms left it waits up to 100, then tests again,
// which also catches conditions that no socket event announces.
bool GameServer::waitUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        pump();
        if (done()) return true;
        const long long left = timeoutMs - elapsedMs(start);
        if (left <= 0) return false;
        std::vector<pollfd> fds{{listenFd_, POLLIN, 0}};
        for (const auto& connection : connections_) {
            if (connection->fd >= 0) fds.push_back({connection->fd, POLLIN, 0});
        }
        ::poll(fds.data(), fds.size(), static_cast<int>(std::min<long long>(left, 100)));
    }
}

// The count is the total since the server was created, not the number of new requests. To wait for
// one more, pass the current size plus one.
bool GameServer::waitForRequests(std::size_t count, int timeoutMs) {
    return waitUntil([&] { return requests_.size() >= count; }, timeoutMs);
}

// Counts accepted connections, including those closed since.
bool GameServer::waitForConnection(int count, int timeoutMs) {
    return waitUntil([&] { return accepted_ >= count; }, timeoutMs);
}

void GameServer::push(const std::string& service, const Json& record) {
    sendRaw(frame(service, record));
}

void GameServer::sendRaw(const Bytes& bytes) {
    Connection* connection = latest();
    if (!connection) throw std::runtime_error("GameServer: no client connection to send to");
    write(*connection, bytes);
}

void GameServer::releaseHeld() {
    for (auto& connection : connections_) {
        // The bytes are taken out before writing, so a failed write does not leave them to be sent
        // again. Those of a closed connection are dropped.
        Bytes held = std::move(connection->held);
        connection->held.clear();
        if (!held.empty()) write(*connection, held);
    }
}

void GameServer::closeClient() {
    if (Connection* connection = latest()) close(*connection);
}

// The layout decides order and length: for fields id and view, the record {"view": 1} becomes
// [null, 1]. Names outside the layout are ignored, and a value that is not an object gives nulls
// throughout.
Json GameServer::valuesOf(const Json& record, const qz::Layout& layout) {
    Json values = Json::array();
    for (const qz::FieldMeta& field : layout) {
        const auto found = record.is_object() ? record.find(field.name) : record.end();
        if (!record.is_object() || found == record.end()) {
            values.push_back(nullptr);
        } else if (field.vtype == "Object[]" && found->is_array()) {
            // Each element is laid out by the field's own layout, so nested lists of records
            // become arrays of arrays.
            Json list = Json::array();
            for (const Json& element : *found) list.push_back(valuesOf(element, field.meta));
            values.push_back(std::move(list));
        } else {
            values.push_back(*found);
        }
    }
    return values;
}

// Looks the service up in the schema for both ids and the field order, so pushes and replies share
// one path.
GameServer::Bytes GameServer::frame(const std::string& service, const Json& record) const {
    const qz::ServiceInfo info = qz::ServiceHelper::getMeta(service, *schema_);
    return frameOf(Json::array({info.group->id, info.event->id, valuesOf(record, info.event->outs)}));
}

GameServer::Bytes GameServer::frameOf(const Json& array) {
    // Compression comes before framing, so the length in front counts compressed bytes.
    return frameOfBody(platform::zlib::deflate(platform::amf3::encode(array)));
}

GameServer::Bytes GameServer::frameOfBody(const Bytes& body) {
    const auto length = static_cast<std::uint32_t>(body.size());
    Bytes out(4 + body.size());
    // Shifts of 24, 16, 8 and 0 put the highest byte first: a body of 258 bytes starts with 0, 0,
    // 1, 2. Requests use the opposite order.
    for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    std::copy(body.begin(), body.end(), out.begin() + 4);
    return out;
}

void GameServer::Exchange::reply(const Json& record) {
    send(frame(request.service, record));
}

void GameServer::Exchange::push(const std::string& service, const Json& record) {
    send(frame(service, record));
}

GameServer::Bytes GameServer::Exchange::frame(const std::string& service, const Json& record) const {
    return server_.frame(service, record);
}

// Goes to the client that made the request, even if a newer one has connected since. If that
// client has closed, the bytes are dropped without an error.
void GameServer::Exchange::send(const Bytes& bytes) {
    for (auto& connection : server_.connections_) {
        if (connection->id == request.connection && connection->fd >= 0) server_.write(*connection, bytes);
    }
}

// Appends, so several holds go out in call order. To split a frame, send() its first part and
// hold() the rest.
void GameServer::Exchange::hold(const Bytes& bytes) {
    for (auto& connection : server_.connections_) {
        if (connection->id == request.connection) {
            connection->held.insert(connection->held.end(), bytes.begin(), bytes.end());
        }
    }
}

// Only marks the connection closed and keeps it in the list, since read() may still be walking its
// buffered frames.
void GameServer::Exchange::close() {
    for (auto& connection : server_.connections_) {
        if (connection->id == request.connection) server_.close(*connection);
    }
}

}  // namespace gameserver

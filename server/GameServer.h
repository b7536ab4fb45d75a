#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/ServiceMeta.h"

namespace gameserver {

// The game server's TCP side on 127.0.0.1 that speaks the real protocol: it reads little-endian
// request frames of AMF3 and answers with big-endian, zlib-compressed AMF3 frames. It runs on its
// owner's thread (a test's, or the development server's loop): pump() does the work at hand and
// never blocks; waitUntil() waits on the sockets with poll(), bounded, between pumps. A service gets
// its behaviour from one handler (on()); a request without a handler is recorded and left
// unanswered.
class GameServer {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Request {
        std::string service;  // "BAG.openBag"; empty for ids the schema lacks (the developer command)
        int serviceId = 0;
        int eventId = 0;
        qz::Json args;    // the argument array as sent
        qz::Json record;  // the arguments named by the service's `ins`, in order
        int connection = 0;
        bool malformed = false;  // the body was not an AMF3 [id, id, args] array
    };

    // What a handler can do with the request it answers.
    class Exchange {
    public:
        const Request& request;

        void reply(const qz::Json& record);  // a frame of the request's own service
        void push(const std::string& service, const qz::Json& record);
        void send(const Bytes& bytes);  // raw bytes, one write (garbage, two frames at once, ...)
        void hold(const Bytes& bytes);  // kept until the server's releaseHeld() (a split frame)
        void close();                   // closes this client's connection
        Bytes frame(const std::string& service, const qz::Json& record) const;

    private:
        friend class GameServer;
        Exchange(GameServer& server, const Request& request) : request(request), server_(server) {}
        GameServer& server_;
    };
    using Handler = std::function<void(Exchange&)>;
    // Sees every request as it is recorded, before its handler runs.
    using Observer = std::function<void(const Request&)>;

    // `port` 0 takes a free one.
    explicit GameServer(std::shared_ptr<const qz::ServiceMeta> schema = nullptr, int port = 0);
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    int port() const { return port_; }
    const qz::ServiceMeta& schema() const { return *schema_; }

    // Gives a service its behaviour (replacing the one it had).
    void on(const std::string& service, Handler handler);
    // Answers a service with a fixed reply record.
    void replyWith(const std::string& service, const qz::Json& record);
    void observe(Observer observer) { observer_ = std::move(observer); }
    // Answers every request of a known service that has no handler (by default such a request is
    // only recorded).
    void otherwise(Handler handler) { otherwise_ = std::move(handler); }
    bool handles(const std::string& service) const { return handlers_.count(service) > 0; }
    // A request frame announcing more than `bytes` is recorded as malformed and ends its connection
    // (none is refused by default: tests stream large raw writes at it).
    void limitRequestFrames(std::uint32_t bytes) { maxRequestFrame_ = bytes; }

    void pump();
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 3000);
    bool waitForRequests(std::size_t count, int timeoutMs = 3000);
    bool waitForConnection(int count = 1, int timeoutMs = 3000);
    // Runs pump() on every frame of the shared scheduler (end-to-end runs).
    void pollFromFrames();

    const std::vector<Request>& requests() const { return requests_; }
    int connections() const { return accepted_; }
    bool clientOpen() const;

    // To the latest connection.
    void push(const std::string& service, const qz::Json& record);
    void sendRaw(const Bytes& bytes);
    void releaseHeld();
    void closeClient();
    // While false the server reads nothing, so the client's writes back up in the kernel.
    void setReading(bool reading) { reading_ = reading; }
    // Every request byte received on the latest connection, framing included.
    const Bytes& received() const;

    // Big-endian length + zlib stream of the AMF3 of [service id, event id, values by `outs`].
    Bytes frame(const std::string& service, const qz::Json& record) const;
    // The same for any array (a service the schema lacks, a malformed reply).
    static Bytes frameOf(const qz::Json& array);
    static Bytes frameOfBody(const Bytes& body);  // a length in front of arbitrary bytes
    // A record laid out as the value array of `layout`; absent fields are null.
    static qz::Json valuesOf(const qz::Json& record, const qz::Layout& layout);

private:
    struct Connection {
        int id = 0;
        int fd = -1;
        Bytes in;        // bytes not yet framed
        Bytes received;  // everything read
        Bytes held;
    };

    void accept();
    void read(Connection& connection);
    void handle(Connection& connection, const Bytes& body);
    void write(Connection& connection, const Bytes& bytes);
    void close(Connection& connection);
    Connection* latest();

    std::shared_ptr<const qz::ServiceMeta> schema_;
    int listenFd_ = -1;
    int port_ = 0;
    int accepted_ = 0;
    bool reading_ = true;
    std::map<std::string, Handler> handlers_;
    Observer observer_;
    Handler otherwise_;
    std::uint32_t maxRequestFrame_ = 0;
    std::vector<std::unique_ptr<Connection>> connections_;
    std::vector<Request> requests_;
};

}  // namespace gameserver

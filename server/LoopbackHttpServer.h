#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace gameserver {

// A small HTTP/1.1 server on 127.0.0.1, serving from a background thread (one thread per
// connection, each connection closed after its reply). Its owner sets a handler per path; a path
// without one answers 404. A held path keeps its reply back until the owner calls release().
class LoopbackHttpServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string query;  // without the "?"
        std::string body;
    };
    struct Reply {
        int status = 200;
        std::string body;
        std::string contentType = "application/json";
    };
    using Handler = std::function<Reply(const Request&)>;
    // Sees every request with its reply, on the serving thread.
    using Observer = std::function<void(const Request&, const Reply&)>;

    // `port` 0 takes a free one.
    explicit LoopbackHttpServer(int port = 0);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:PORT" followed by the path (and query).
    std::string url(const std::string& pathAndQuery) const;

    void on(const std::string& path, Handler handler);
    void reply(const std::string& path, int status, std::string body, std::string contentType = "application/json");
    // The reply waits until release() (or the server's end).
    void hold(const std::string& path, int status, std::string body, std::string contentType = "application/json");
    void release();
    void observe(Observer observer);
    // Stops listening and waits for the replies under way (the destructor does it too): nothing the
    // handlers reach is called after it.
    void stop();

    // Every request received so far, in order.
    std::vector<Request> requests() const;

private:
    void acceptLoop();
    void serve(int fd);

    int listenFd_ = -1;
    int wakeFds_[2] = {-1, -1};
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;

    mutable std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::map<std::string, Handler> handlers_;
    Observer observer_;
    std::vector<Request> requests_;
    std::vector<std::thread> connections_;
};

}  // namespace gameserver

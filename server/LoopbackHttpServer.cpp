/*
 * Accepts loopback connections on one thread and hands each to a thread of its own, which reads
 * one request, runs the handler for its path, shows the result to the observer and sends the
 * reply. Handlers, observer, request log and the release flag are shared between the owner and
 * these threads under mutex_. Handler and observer are copied out and called without the lock, so
 * they may call back into the server. stop() wakes whatever is waiting and joins the threads
 * before the descriptors are closed.
 */
#include "server/LoopbackHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "server/LoopbackListener.h"

namespace gameserver {

namespace {

// 1,048,576 bytes, the bound for both the header search and the accepted Content-Length.
constexpr std::size_t kMaxRequest = 1 << 20;

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// send() may take only part of the data, so it is repeated from where it stopped. An error ends
// the sending quietly, as nobody is left to tell.
void sendAll(int fd, const std::string& data) {
    std::size_t sent = 0;
    while (sent < data.size()) {
        // The client may have given up (a time-out): no SIGPIPE for that.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

std::string lower(std::string text) {
    // tolower() is undefined for negative values other than EOF, and char may be signed, hence the
    // cast through unsigned char.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer(int port) {
    const LoopbackListener listener = LoopbackListener::open("LoopbackHttpServer", port, 16);
    listenFd_ = listener.fd;
    port_ = listener.port;
    // The destructor does not run when a constructor throws, so the listening socket is closed by
    // hand on this path. The thread starts last, once both descriptors it polls exist.
    if (::pipe2(wakeFds_, O_CLOEXEC) != 0) {
        ::close(listenFd_);
        throw std::runtime_error(std::string("LoopbackHttpServer: no wake-up pipe: ") + std::strerror(errno));
    }
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    stop();
}

// A second call returns at once, as the thread is no longer joinable. Do not call this from a
// handler or observer: they run on a thread that is joined here.
void LoopbackHttpServer::stop() {
    if (!acceptThread_.joinable()) return;
    // Set before release(), so that a held reply stays free to go even if hold() clears the
    // release flag again afterwards.
    stopping_ = true;
    release();
    const char byte = 0;
    (void)!::write(wakeFds_[1], &byte, 1);
    // Once the accept thread has ended no connection can be added, so the list taken below is
    // complete.
    acceptThread_.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(mutex_);
        // The threads are moved out and joined without the lock, because a serving thread may
        // still need mutex_ to finish.
        connections.swap(connections_);
    }
    for (auto& connection : connections) connection.join();
    ::close(listenFd_);
    ::close(wakeFds_[0]);
    ::close(wakeFds_[1]);
    listenFd_ = wakeFds_[0] = wakeFds_[1] = -1;
}

std::string LoopbackHttpServer::url(const std::string& pathAndQuery) const {
    return "http://127.0.0.1:" + std::to_string(port_) + pathAndQuery;
}

void LoopbackHttpServer::on(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void LoopbackHttpServer::reply(const std::string& path, int status, std::string body, std::string contentType) {
    on(path, [reply = Reply{status, std::move(body), std::move(contentType)}](const Request&) { return reply; });
}

void LoopbackHttpServer::hold(const std::string& path, int status, std::string body, std::string contentType) {
    {
        std::lock_guard lock(mutex_);
        // Cleared before the handler is set, so an earlier release() does not let the first
        // request through. The flag is shared: one release() frees all held paths, and they answer
        // at once until the next hold().
        released_ = false;
    }
    on(path, [this, reply = Reply{status, std::move(body), std::move(contentType)}](const Request&) {
        std::unique_lock lock(mutex_);
        // Waiting gives up mutex_, so other paths are still served meanwhile.
        releasedChanged_.wait(lock, [this] { return released_ || stopping_; });
        return reply;
    });
}

void LoopbackHttpServer::release() {
    {
        std::lock_guard lock(mutex_);
        // Changed under the lock, so a waiter that has just tested the flag cannot miss the
        // notification.
        released_ = true;
    }
    releasedChanged_.notify_all();
}

void LoopbackHttpServer::observe(Observer observer) {
    std::lock_guard lock(mutex_);
    observer_ = std::move(observer);
}

std::vector<LoopbackHttpServer::Request> LoopbackHttpServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

void LoopbackHttpServer::acceptLoop() {
    while (!stopping_) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeFds_[0], POLLIN, 0}};
        // No time-out is needed, since stop() writes to the pipe to end the wait. An interrupted
        // poll is simply tried again.
        if (::poll(fds, 2, -1) < 0) continue;
        if (fds[1].revents || stopping_) return;
        if (!(fds[0].revents & POLLIN)) continue;
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(mutex_);
        // Added under the lock that requests() and the serving threads share. A finished thread
        // stays in the list until stop() joins it.
        connections_.emplace_back([this, fd] {
            serve(fd);
            ::close(fd);
        });
    }
}

void LoopbackHttpServer::serve(int fd) {
    // A client that stops sending does not keep the thread forever.
    timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);

    std::string data;
    char buffer[4096];
    std::size_t headerEnd = std::string::npos;
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // A closed connection, a time-out or an oversized header ends without a reply; the caller
        // closes the socket.
        if (n <= 0 || data.size() > kMaxRequest) return;
        data.append(buffer, static_cast<std::size_t>(n));
    }

    Request request;
    const std::string head = data.substr(0, headerEnd);
    const std::size_t lineEnd = head.find("\r\n");
    const std::string line = head.substr(0, lineEnd);
    const std::size_t sp1 = line.find(' ');
    const std::size_t sp2 = line.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    // Stays in force when the request line lacks its two spaces. Such a request is not logged and
    // reaches no handler, but the observer still sees it, with empty fields.
    Reply reply{400, "bad request", "text/plain"};
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
        request.method = line.substr(0, sp1);
        // For "GET /a?x=1 HTTP/1.1" the target is "/a?x=1", giving path "/a" and query "x=1".
        // Neither is percent-decoded here, so a handler's path has to match the raw text.
        const std::string target = line.substr(sp1 + 1, sp2 - sp1 - 1);
        const std::size_t question = target.find('?');
        request.path = target.substr(0, question);
        if (question != std::string::npos) request.query = target.substr(question + 1);

        std::size_t contentLength = 0;
        std::size_t pos = lineEnd == std::string::npos ? head.size() : lineEnd + 2;
        while (pos < head.size()) {
            std::size_t end = head.find("\r\n", pos);
            if (end == std::string::npos) end = head.size();
            const std::string header = head.substr(pos, end - pos);
            const std::size_t colon = header.find(':');
            if (colon != std::string::npos && lower(header.substr(0, colon)) == "content-length") {
                // strtoul skips the blank after the colon and gives 0 for text that is not a
                // number. A length of 5,000,000 is cut to 1,048,576.
                contentLength =
                    std::min<std::size_t>(std::strtoul(header.c_str() + colon + 1, nullptr, 10), kMaxRequest);
            }
            pos = end + 2;
        }
        // The header reads may already have fetched part of the body, so that part is kept and
        // only the rest is received.
        request.body = data.substr(headerEnd + 4);
        while (request.body.size() < contentLength) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            request.body.append(buffer, static_cast<std::size_t>(n));
        }
        // Drops bytes past the announced length; without a Content-Length the body ends up empty.
        request.body.resize(std::min(request.body.size(), contentLength));

        Handler handler;
        {
            std::lock_guard lock(mutex_);
            // Logged before the handler runs, so a held request is visible in requests() while its
            // reply still waits.
            requests_.push_back(request);
            const auto found = handlers_.find(request.path);
            if (found != handlers_.end()) handler = found->second;
        }
        reply = handler ? handler(request) : Reply{404, "not found", "text/plain"};
    }
    Observer observer;
    {
        std::lock_guard lock(mutex_);
        observer = observer_;
    }
    // Called before anything is sent, so what the observer does is complete by the time the client
    // has the reply.
    if (observer) observer(request, reply);

    std::string response = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) + "\r\n";
    response += "Content-Type: " + reply.contentType + "\r\n";
    // Counts bytes, not characters, as HTTP requires: two Chinese characters in UTF-8 make 6.
    response += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    response += "Connection: close\r\n\r\n";
    response += reply.body;
    sendAll(fd, response);
}

}  // namespace gameserver

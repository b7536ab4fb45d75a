#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

// The HTTP stack could not be set up.
class HttpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct HttpRequest {
    enum class Method { Get, Post };
    // Far above any reply the game reads; a caller that needs more says so.
    static constexpr std::size_t kDefaultMaxBody = std::size_t{4} << 20;

    Method method = Method::Get;
    std::string url;
    double timeoutSeconds = 10;                                     // 0: none
    std::string body;                                               // POST only
    std::string contentType = "application/x-www-form-urlencoded";  // POST only
    // A reply body beyond this ends the transfer with an error (no status, no body).
    std::size_t maxBodyBytes = kDefaultMaxBody;
};

struct HttpResponse {
    long status = 0;  // the reply's status code; 0 when no reply came
    bool timedOut = false;
    std::string error;  // why no reply came (never holds the address's query)
    std::string body;
};

using HttpRequestId = std::uint64_t;

// HTTP on libcurl's multi interface, driven from the frame loop: while a request is pending the
// client has a per-frame update on the shared scheduler, and every completion callback runs there,
// on the frame thread, under the error guard. Time-outs are counted on the wall clock, so a test
// on the virtual clock times a request out by advancing it. Nothing of a request is logged here.
class HttpClient {
public:
    using Callback = std::function<void(const HttpResponse& response)>;

    static HttpClient& shared();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpRequestId send(HttpRequest request, Callback callback);
    HttpRequestId get(std::string url, double timeoutSeconds, Callback callback);
    // POST of a form body (already encoded, see formEncode).
    HttpRequestId post(std::string url, std::string body, double timeoutSeconds, Callback callback);

    // Percent-encoding of one value: everything but letters, digits and "-._~".
    static std::string urlEncode(std::string_view value);
    // "k1=v1&k2=v2", names and values percent-encoded, in the order given.
    static std::string formEncode(const std::vector<std::pair<std::string, std::string>>& fields);

    std::size_t pending() const { return transfers_.size(); }

    // One frame's work: moves the transfers on, then completes the finished and the timed-out ones.
    void poll();
    // Waits at most `maxMs` for activity on the pending transfers' sockets (returns at once when
    // nothing is pending). The frame loop and the tests' frame pump call it between frames.
    void waitForActivity(int maxMs);
    // Drops every pending transfer without calling its callback (tests; the soft restart).
    void reset();

private:
    struct Transfer;
    static std::size_t collectBody(char* data, std::size_t size, std::size_t count, void* userdata) noexcept;

    HttpClient();
    void finish(Transfer& transfer, HttpResponse response, std::vector<std::pair<Callback, HttpResponse>>& done);

    void* multi_ = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers_;
    HttpRequestId nextId_ = 1;
};

}  // namespace platform

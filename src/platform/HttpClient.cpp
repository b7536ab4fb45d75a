/*
 * Runs HTTP requests without blocking the caller, all on one libcurl multi handle. send() wraps a
 * request in a Transfer, gives it to libcurl and registers poll() with the scheduler. poll() moves
 * the data along, collects finished and overdue transfers, and runs their callbacks last. libcurl
 * holds raw pointers into a Transfer, so transfers_ must keep it alive until its easy handle is
 * removed. When no transfer is left the update is taken off the scheduler.
 */
#include "platform/HttpClient.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "platform/Clock.h"
#include "platform/ErrorGuard.h"
#include "platform/Scheduler.h"

namespace platform {

// One request in flight. A non-null easy handle means it is still running; finish() sets it to
// null and poll() then erases the entry.
struct HttpClient::Transfer {
    HttpRequestId id = 0;
    CURL* easy = nullptr;
    double deadlineMs = 0;
    Callback callback;
    std::string body;
    std::size_t maxBody = 0;
    // Why the write callback stopped the transfer; set where nothing may allocate or throw.
    enum class Refusal { None, OverLimit, NoMemory } refused = Refusal::None;
    std::string requestBody;  // what a POST sends; libcurl reads it in place
    curl_slist* headers = nullptr;
    char errorText[CURL_ERROR_SIZE] = {};

    // Frees the header list alone, null included; the easy handle must already have been cleaned
    // up by finish(), reset() or the failure path in send().
    ~Transfer() { curl_slist_free_all(headers); }
};

// Called from libcurl's C frames: nothing may be thrown through them. Returning less than was
// given makes libcurl end the transfer with a write error.
size_t HttpClient::collectBody(char* data, size_t size, size_t count, void* userdata) noexcept {
    auto& transfer = *static_cast<Transfer*>(userdata);
    const size_t bytes = size * count;
    // The body never grows past maxBody, so the subtraction cannot wrap. With a limit of 100 and
    // 90 bytes held, a chunk of 10 fits and one of 11 is refused.
    if (bytes > transfer.maxBody - transfer.body.size()) {
        transfer.refused = Transfer::Refusal::OverLimit;
        return 0;
    }
    try {
        transfer.body.append(data, bytes);
    } catch (...) {
        transfer.refused = Transfer::Refusal::NoMemory;
        return 0;
    }
    return bytes;
}

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient() {
    // The scheduler must outlive the client, whose destructor takes its update off it.
    Scheduler::shared();
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) throw HttpError("libcurl could not be initialised");
    multi_ = curl_multi_init();
    if (!multi_) throw HttpError("libcurl multi handle could not be made");
}

HttpClient::~HttpClient() {
    // The easy handles have to leave the multi handle before it is cleaned up, and the global
    // cleanup comes after both.
    reset();
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
    curl_global_cleanup();
}

HttpRequestId HttpClient::get(std::string url, double timeoutSeconds, Callback callback) {
    HttpRequest request;
    request.url = std::move(url);
    request.timeoutSeconds = timeoutSeconds;
    return send(std::move(request), std::move(callback));
}

HttpRequestId HttpClient::post(std::string url, std::string body, double timeoutSeconds, Callback callback) {
    HttpRequest request;
    request.method = HttpRequest::Method::Post;
    request.url = std::move(url);
    request.body = std::move(body);
    request.timeoutSeconds = timeoutSeconds;
    return send(std::move(request), std::move(callback));
}

std::string HttpClient::urlEncode(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size() * 3);
    for (const char ch : value) {
        // isalnum needs a non-negative value, and the shifts below need the plain byte: a space
        // (0x20) becomes "%20" and 0xE9 becomes "%E9".
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

std::string HttpClient::formEncode(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string out;
    for (const auto& [name, value] : fields) {
        // Tests the output, not an index, so the separator goes before each pair but the first:
        // a=1 and b=2 give "a=1&b=2".
        if (!out.empty()) out.push_back('&');
        out += urlEncode(name);
        out.push_back('=');
        out += urlEncode(value);
    }
    return out;
}

HttpRequestId HttpClient::send(HttpRequest request, Callback callback) {
    auto transfer = std::make_unique<Transfer>();
    transfer->id = nextId_++;
    transfer->callback = std::move(callback);
    transfer->maxBody = request.maxBodyBytes;
    // A negative time-out is raised to 0 and so means none, like 0 itself.
    const double timeoutMs = std::max(0.0, request.timeoutSeconds) * 1000.0;
    // No time-out at all when none is given.
    transfer->deadlineMs = timeoutMs > 0 ? wallClock().nowMs() + timeoutMs : std::numeric_limits<double>::infinity();

    CURL* easy = curl_easy_init();
    if (!easy) throw HttpError("libcurl easy handle could not be made");
    transfer->easy = easy;
    // libcurl copies the URL string, so it may go away with the request when this method returns.
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    if (request.method == HttpRequest::Method::Post) {
        // POST fields are not copied by libcurl, so the body moves into the transfer before its
        // address is taken; it must not change while the request runs.
        transfer->requestBody = std::move(request.body);
        transfer->headers = curl_slist_append(nullptr, ("Content-Type: " + request.contentType).c_str());
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->requestBody.data());
        // With the size given, libcurl does not look for a terminator, and a body may contain zero
        // bytes.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(transfer->requestBody.size()));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps libcurl from using signals for its time-outs, which would be unsuitable with several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collectBody);
    // The address stays valid when the unique_ptr moves into transfers_, since the Transfer itself
    // does not move.
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
    // A declared length beyond the limit fails before any of the body is read.
    const auto declaredMax = std::min<std::size_t>(transfer->maxBody, std::numeric_limits<curl_off_t>::max());
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(declaredMax));
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorText);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, transfer.get());
    // A backstop only: the deadline on the wall clock is what counts.
    if (timeoutMs > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(std::ceil(timeoutMs)) + 1000L);

    if (curl_multi_add_handle(static_cast<CURLM*>(multi_), easy) != CURLM_OK) {
        curl_easy_cleanup(easy);
        throw HttpError("libcurl refused the request");
    }
    const HttpRequestId id = transfer->id;
    transfers_.push_back(std::move(transfer));
    Scheduler::shared().scheduleUpdate(this, [this](double) { poll(); });
    return id;
}

// Ends a transfer without calling anyone: the callback and its response are queued in done for
// poll() to run. The handle leaves the multi handle before it is cleaned up, as libcurl requires.
void HttpClient::finish(Transfer& transfer, HttpResponse response,
                        std::vector<std::pair<Callback, HttpResponse>>& done) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer.easy);
    curl_easy_cleanup(transfer.easy);
    transfer.easy = nullptr;
    done.emplace_back(std::move(transfer.callback), std::move(response));
}

void HttpClient::poll() {
    CURLM* multi = static_cast<CURLM*>(multi_);
    int running = 0;
    curl_multi_perform(multi, &running);

    std::vector<std::pair<Callback, HttpResponse>> done;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        Transfer* transfer = nullptr;
        // Gets back the Transfer pointer that send() stored with CURLOPT_PRIVATE.
        curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
        if (!transfer) continue;
        HttpResponse response;
        // Copied out now, because the message is no longer valid once finish() removes the handle.
        const CURLcode result = message->data.result;
        if (result == CURLE_OK) {
            // A status such as 404 also lands here: the transfer worked, so error stays empty and
            // the caller has to check the status.
            curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &response.status);
            response.body = std::move(transfer->body);
        } else if (transfer->refused == Transfer::Refusal::OverLimit || result == CURLE_FILESIZE_EXCEEDED) {
            response.error = "reply body over the limit of " + std::to_string(transfer->maxBody) + " bytes";
        } else if (transfer->refused == Transfer::Refusal::NoMemory) {
            response.error = "no memory for the reply body";
        } else {
            response.timedOut = result == CURLE_OPERATION_TIMEDOUT;
            // The error buffer may be left empty, and then the general text for the code is used.
            response.error = transfer->errorText[0] ? transfer->errorText : curl_easy_strerror(result);
        }
        finish(*transfer, std::move(response), done);
    }

    const double now = wallClock().nowMs();
    for (auto& transfer : transfers_) {
        // Skips transfers finished above, so a reply that completed in this same poll wins over
        // its deadline.
        if (!transfer->easy || now < transfer->deadlineMs) continue;
        HttpResponse response;
        response.timedOut = true;
        response.error = "timed out";
        finish(*transfer, std::move(response), done);
    }

    // Erased after both loops, since libcurl's messages point at these objects and the second loop
    // walks the vector.
    std::erase_if(transfers_, [](const auto& transfer) { return transfer->easy == nullptr; });
    if (transfers_.empty()) Scheduler::shared().unscheduleUpdate(this);

    // Last, so a callback may start a new request.
    for (auto& [callback, response] : done) {
        // guard catches what a callback throws, so the remaining callbacks still run.
        if (callback) guard("http", [&callback = callback, &response = response] { callback(response); });
    }
}

void HttpClient::waitForActivity(int maxMs) {
    if (transfers_.empty()) return;
    // Sleeps until there is socket activity or the time is up, and delivers nothing itself; poll()
    // must follow. A negative wait counts as 0.
    curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, std::max(0, maxMs), nullptr);
}

// Drops the pending requests without running their callbacks, so their callers hear nothing more.
void HttpClient::reset() {
    for (auto& transfer : transfers_) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), transfer->easy);
        curl_easy_cleanup(transfer->easy);
    }
    transfers_.clear();
    Scheduler::shared().unscheduleUpdate(this);
}

}  // namespace platform

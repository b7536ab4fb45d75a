/*
 * Runs one HTTP download at a time through libcurl's multi interface, driven by a per-frame update
 * instead of a thread. start() opens a temporary file and a curl handle and registers update(),
 * which lets curl work; curl then calls onHeader, onBody and onTransferInfo from inside that call,
 * and these only record state in the shared Transfer. update() reads that state afterwards to
 * report progress, judge the outcome or apply the time limits. finish() and cancel() both end a
 * transfer, and both detach the curl handle and close the file, but only finish() can rename the
 * file into place and call back.
 */
#include "platform/ZipDownloader.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/ErrorGuard.h"
#include "platform/Scheduler.h"

namespace platform {

namespace fs = std::filesystem;

// Curl and its callbacks hold raw pointers to this object and its errorBuffer, so it lives on the
// heap and must outlive the easy handle. Moving the unique_ptr that owns it leaves its address
// unchanged.
struct ZipDownloader::Transfer {
    CURL* easy = nullptr;
    int fd = -1;
    fs::path file;
    fs::path temporary;
    Options options;
    double startMs = 0;
    double lastActivityMs = 0;
    bool replyBegun = false;
    // Counts body bytes already written to the file, unlike `now` below, which is curl's own count
    // and serves only the percentage.
    std::uint64_t received = 0;
    double windowStartMs = 0;  // the span the minimum rate is measured over
    std::uint64_t windowStartBytes = 0;
    curl_off_t total = 0;
    curl_off_t now = 0;
    // Starts at -1, which no real percentage equals, so a first value of 0 is reported too.
    double reportedPercent = -1;
    bool tooLarge = false;
    std::string writeError;
    int pendingCode = 0;  // a failure found before the transfer could begin
    std::string pendingMessage;
    char errorBuffer[CURL_ERROR_SIZE] = {};
};

namespace {

using Transfer = ZipDownloader::Transfer;

// curl_global_init is meant to run once per process, so several downloaders share this one call.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The first header or body bytes end the connect phase and open the first rate window. onBody
// calls this before adding its bytes to `received`, so they count towards the window they open.
void noteActivity(Transfer* t) {
    const double nowMs = wallClock().nowMs();
    if (!t->replyBegun) {
        t->replyBegun = true;
        t->windowStartMs = nowMs;
        t->windowStartBytes = t->received;
    }
    t->lastActivityMs = nowMs;
}

std::size_t onHeader(char*, std::size_t size, std::size_t count, void* user) {
    noteActivity(static_cast<Transfer*>(user));
    return size * count;
}

// Returning fewer bytes than curl offered makes it abort the transfer with a write error. The flag
// or text set beforehand tells update() the real cause.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * count;
    noteActivity(t);
    // A block that would cross the limit is refused whole. With maxBytes 1000 and 900 received, a
    // block of 100 is written and one of 101 ends the transfer.
    if (t->received + bytes > t->options.maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    // write() may take only part of the block or be interrupted by a signal, so the loop resumes
    // at `done` until everything is stored.
    for (std::size_t done = 0; done < bytes;) {
        const ssize_t n = ::write(t->fd, data + done, bytes - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            t->writeError = "cannot write " + t->temporary.string() + ": " + std::strerror(errno);
            return 0;
        }
        done += static_cast<std::size_t>(n);
    }
    t->received += bytes;
    return bytes;
}

// A nonzero return aborts the transfer, so an announced size over the limit stops it early. A
// `total` of 0 means the size is not known, and then the check in onBody applies.
int onTransferInfo(void* user, curl_off_t total, curl_off_t now, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    t->total = total;
    t->now = now;
    if (total > 0 && static_cast<std::uint64_t>(total) > t->options.maxBytes) {
        t->tooLarge = true;
        return 1;
    }
    return 0;
}

std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g s", s);
    return text;
}

}  // namespace

ZipDownloader::ZipDownloader() : alive_(std::make_shared<bool>(true)) {
    initCurlOnce();
    // If this yields null, start() creates no easy handle and the failure reaches the error
    // callback as kNetwork.
    multi_ = curl_multi_init();
}

ZipDownloader::~ZipDownloader() {
    *alive_ = false;
    // Must come before curl_multi_cleanup, because the easy handle has to leave the multi handle
    // first. `alive_` is already false, which tells an update() still on the stack that its object
    // is gone.
    cancel();
    if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void ZipDownloader::start(const std::string& url, const fs::path& file) {
    start(url, file, Options{});
}

void ZipDownloader::start(const std::string& url, const fs::path& file, const Options& options) {
    // These checks throw before anything changes, so a wrong call leaves a running download as it
    // was.
    if (transfer_) throw ZipDownloaderError("ZipDownloader: a download is already running");
    if (url.empty()) throw ZipDownloaderError("ZipDownloader: empty address");
    if (file.empty() || !file.has_filename()) throw ZipDownloaderError("ZipDownloader: no destination file");

    auto t = std::make_unique<Transfer>();
    t->file = file;
    t->options = options;
    t->startMs = t->lastActivityMs = wallClock().nowMs();

    // Placing the temporary file in the destination's folder keeps both on one file system, which
    // rename() needs. mkostemp replaces the six X's in the buffer with a unique suffix, hence the
    // writable copy with its own terminator.
    std::string pattern = file.string() + ".part-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    t->fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (t->fd < 0) {
        t->pendingCode = kCreateFile;
        t->pendingMessage = "cannot create " + pattern + ": " + std::strerror(errno);
    } else {
        t->temporary = name.data();
        t->easy = multi_ ? curl_easy_init() : nullptr;
        if (!t->easy) {
            t->pendingCode = kNetwork;
            t->pendingMessage = "cannot start a transfer";
        }
    }

    if (t->easy) {
        CURL* easy = t->easy;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
        // Makes curl fail on statuses of 400 and above instead of delivering the error page as a
        // body.
        curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");
        // The real-time limit only backs up the wall-clock one checked in update().
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                         static_cast<long>(std::max(1.0, options.connectTimeoutSeconds * 1000)));
        // Curl applies this when the size is known in advance; the callbacks check the limit as
        // well.
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBytes));
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, t.get());
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, t.get());
        // Curl calls onTransferInfo only when its progress meter is not switched off.
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, t->errorBuffer);
        curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
    }

    transfer_ = std::move(t);
    ++serial_;
    // Scheduled even when a failure is pending, so start() never calls back itself and the caller
    // can finish its own setup first.
    Scheduler::shared().scheduleUpdate(this, [this](double) { update(); });
}

// Does nothing when idle. Taking the transfer out of the member first makes running() false during
// the teardown, and the unlink removes the partial file.
void ZipDownloader::cancel() {
    if (!transfer_) return;
    Scheduler::shared().unscheduleUpdate(this);
    std::unique_ptr<Transfer> t = std::move(transfer_);
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    if (t->fd >= 0) ::close(t->fd);
    if (!t->temporary.empty()) ::unlink(t->temporary.c_str());
}

void ZipDownloader::waitForActivity(int maxMs) {
    // A transfer that failed to begin has no sockets to wait on; returning at once lets the next
    // update() report it.
    if (!transfer_ || !transfer_->easy) return;
    curl_multi_wait(static_cast<CURLM*>(multi_), nullptr, 0, maxMs, nullptr);
}

void ZipDownloader::update() {
    Transfer* t = transfer_.get();
    if (!t) return;
    if (t->pendingCode != 0) {
        finish(t->pendingCode, t->pendingMessage);
        return;
    }

    int stillRunning = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &stillRunning);
    bool done = false;
    CURLcode result = CURLE_OK;
    int queued = 0;
    // The queue is drained before acting, since finish() frees the handle that the messages refer
    // to.
    while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &queued)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == t->easy) {
            done = true;
            result = message->data.result;
        }
    }

    if (t->total > 0 && !t->tooLarge) {
        const double percent = std::min(100.0, static_cast<double>(t->now) * 100.0 / static_cast<double>(t->total));
        if (percent != t->reportedPercent) {
            t->reportedPercent = percent;
            if (onProgress_) {
                // Everything needed after the call is copied to the stack, because the callback
                // may replace onProgress_ or destroy this object. `*alive` is tested first, before
                // any member is read; a restart shows as a changed serial, a plain cancel as an
                // empty transfer_.
                const ProgressCallback callback = onProgress_;
                const std::shared_ptr<bool> alive = alive_;
                const std::uint64_t serial = serial_;
                guard("download", [&] { callback(percent); });
                // The callback may have cancelled, restarted or destroyed the download.
                if (!*alive || serial_ != serial || !transfer_) return;
            }
        }
    }

    // Completion is judged before the time limits, so a download that ends on a late frame still
    // succeeds. Causes recorded by our own callbacks come first, because curl reports those aborts
    // only with a general code.
    if (done) {
        if (t->tooLarge || result == CURLE_FILESIZE_EXCEEDED) {
            finish(kTooLarge, "larger than " + std::to_string(t->options.maxBytes) + " bytes");
        } else if (!t->writeError.empty()) {
            finish(kCreateFile, t->writeError);
        } else if (result != CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            std::string text = result == CURLE_HTTP_RETURNED_ERROR ? "HTTP status " + std::to_string(status)
                                                                   : std::string(curl_easy_strerror(result));
            if (result != CURLE_HTTP_RETURNED_ERROR && t->errorBuffer[0]) text += std::string(": ") + t->errorBuffer;
            finish(kNetwork, text);
        } else {
            long status = 0;
            curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &status);
            // Catches statuses below 400 that are not a success, such as 304, which curl itself
            // accepts.
            if (status < 200 || status > 299) {
                finish(kNetwork, "HTTP status " + std::to_string(status));
            } else {
                finish(0, {});
            }
        }
        return;
    }

    const double nowMs = wallClock().nowMs();
    if (!t->replyBegun && nowMs - t->startMs >= t->options.connectTimeoutSeconds * 1000) {
        finish(kNetwork, "no reply within " + seconds(t->options.connectTimeoutSeconds));
    } else if (t->replyBegun && nowMs - t->lastActivityMs >= t->options.stallTimeoutSeconds * 1000) {
        finish(kNetwork, "no data for " + seconds(t->options.stallTimeoutSeconds));
    } else if (t->replyBegun && nowMs - t->windowStartMs >= t->options.stallTimeoutSeconds * 1000) {
        // Head bytes keep a transfer from stalling but do not count here: only the body does.
        const double spanSeconds = (nowMs - t->windowStartMs) / 1000;
        // Uses the real span, which a late frame can stretch: at 1024 bytes/s, 30 s needs 30720
        // bytes and 30.5 s needs 31232. A window that passes is followed by a fresh one, so an
        // early burst cannot pay for a later trickle.
        const double needed = static_cast<double>(t->options.minBytesPerSecond) * spanSeconds;
        if (static_cast<double>(t->received - t->windowStartBytes) < needed) {
            finish(kNetwork, "slower than " + std::to_string(t->options.minBytesPerSecond) + " bytes/s over " +
                                 seconds(t->options.stallTimeoutSeconds));
        } else {
            t->windowStartMs = nowMs;
            t->windowStartBytes = t->received;
        }
    }
}

// Empties transfer_ before calling back, so the callback may start the next download. Nothing
// touches the object after a callback, which may therefore also destroy it.
void ZipDownloader::finish(int code, const std::string& message) {
    Scheduler::shared().unscheduleUpdate(this);
    std::unique_ptr<Transfer> t = std::move(transfer_);
    if (t->easy) {
        curl_multi_remove_handle(static_cast<CURLM*>(multi_), t->easy);
        curl_easy_cleanup(t->easy);
    }
    // `message` can refer to a string inside the Transfer, so it is copied before t.reset() frees
    // that.
    std::string error = message;
    if (t->fd >= 0) {
        // Data is flushed to disk before the rename, so the destination name is not given to
        // unwritten content. A failed download skips the flush, as its file is deleted, but is
        // still closed.
        const bool synced = code != 0 || ::fsync(t->fd) == 0;
        if (::close(t->fd) != 0 || !synced) {
            if (code == 0) {
                code = kCreateFile;
                error = "cannot write " + t->temporary.string() + ": " + std::strerror(errno);
            }
        }
    }
    // rename() replaces an existing destination in one step, so a reader sees either the old file
    // or the complete new one.
    if (code == 0 && ::rename(t->temporary.c_str(), t->file.c_str()) != 0) {
        code = kCreateFile;
        error = "cannot rename " + t->temporary.string() + " to " + t->file.string() + ": " + std::strerror(errno);
    }
    if (code != 0 && !t->temporary.empty()) ::unlink(t->temporary.c_str());

    if (code == 0) {
        if (!onSuccess_) return;
        const SuccessCallback callback = onSuccess_;
        const fs::path file = t->file;
        t.reset();
        guard("download", [&] { callback(file); });
    } else {
        if (!onError_) return;
        const ErrorCallback callback = onError_;
        t.reset();
        guard("download", [&] { callback(code, error); });
    }
}

}  // namespace platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// A download started wrongly (one already running, an empty address or destination).
class ZipDownloaderError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Downloads one address into one file, polled from the frame loop (libcurl's multi interface, no
// thread). The bytes go to a temporary file beside the destination, which is renamed over it only
// when the whole body has arrived; any failure removes the temporary file and leaves the
// destination alone. Every callback runs under the error guard on the frame thread.
class ZipDownloader {
public:
    enum ErrorCode {
        kCreateFile = 1,  // the local file could not be created or written
        kNetwork = 2,     // no connection, a time-out, a broken transfer or an HTTP error status
        kTooLarge = 3,    // the body is bigger than the limit
    };
    struct Options {
        // The connection and the first bytes of the reply must come within this, on the wall clock.
        double connectTimeoutSeconds = 5;
        // Once the reply has begun, a transfer that sends nothing for this long is given up.
        double stallTimeoutSeconds = 30;
        // And each span of stallTimeoutSeconds must bring at least this many body bytes a second on
        // average, so a trickle never keeps a download going: it ends within maxBytes divided by
        // this, plus the time-outs.
        std::uint64_t minBytesPerSecond = 1024;
        std::uint64_t maxBytes = std::uint64_t{512} << 20;
    };
    using ErrorCallback = std::function<void(int code, const std::string& message)>;
    using ProgressCallback = std::function<void(double percent)>;  // 0 to 100, when the size is known
    using SuccessCallback = std::function<void(const std::filesystem::path& file)>;

    ZipDownloader();
    ~ZipDownloader();  // cancels a running download without a callback
    ZipDownloader(const ZipDownloader&) = delete;
    ZipDownloader& operator=(const ZipDownloader&) = delete;

    void setErrorCallback(ErrorCallback callback) { onError_ = std::move(callback); }
    void setProgressCallback(ProgressCallback callback) { onProgress_ = std::move(callback); }
    void setSuccessCallback(SuccessCallback callback) { onSuccess_ = std::move(callback); }

    // Starts downloading `url` (http or https) into `file`. A failure to begin (the temporary file
    // cannot be made) is reported through the error callback on the next frame, like any other.
    void start(const std::string& url, const std::filesystem::path& file);
    void start(const std::string& url, const std::filesystem::path& file, const Options& options);
    // Stops the running download; no callback follows.
    void cancel();
    bool running() const { return transfer_ != nullptr; }

    // Blocks until the running transfer's sockets have something to do, at most `maxMs`. The frame
    // loop never calls it; a tool or test that drives frames by hand uses it to wait for the network
    // instead of spinning.
    void waitForActivity(int maxMs);

    struct Transfer;  // the state of one download (public for the curl callbacks)

private:
    void update();
    void finish(int code, const std::string& message);

    void* multi_ = nullptr;
    std::unique_ptr<Transfer> transfer_;
    std::uint64_t serial_ = 0;  // counts starts, so a callback's restart is told from the old transfer
    std::shared_ptr<bool> alive_;
    ErrorCallback onError_;
    ProgressCallback onProgress_;
    SuccessCallback onSuccess_;
};

}  // namespace platform

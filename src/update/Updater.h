#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "lib/Error.h"
#include "platform/ZipDownloader.h"

namespace qz {

// True when the server's (first, second) version numbers are greater than the client's, compared
// first number first; a missing or unreadable number counts as 0 and the third is not compared.
bool checkBigVerUpdate(const std::string& clientVersion, const std::string& serverVersion);

// Downloads and applies the patches of a checked server-list reply: each archive of `versions`
// with its detached signature (the archive's address followed by ".sig"), then, entry by entry,
// the signature and entry checks, the old folder deleted and the archive unpacked into the
// writable folder; then "version_paths" and the search path. The checks and the unpack of an
// archive run on a worker thread, so the screen keeps drawing however large it is; the frame
// thread takes each result, and every log line and callback stays on it.
class Updater {
public:
    static constexpr double kConnectTimeoutSeconds = 5;
    // A signature is 64 bytes; anything much bigger is not one.
    static constexpr std::uint64_t kMaxSignatureBytes = 4096;
    // How long the worker unpacks before it looks whether the update was dropped.
    static constexpr double kStopCheckSeconds = 0.05;

    static constexpr const char* kCreateFileText = "创建下载文件失败.";
    static constexpr const char* kNetworkText = "网络不给力,无法下载更新文件.";
    static constexpr const char* kApplyText = "应用补丁失败，您的设备空间已不足.";

    // Either an error text, or the overall progress (0 to 1) with the done flag.
    struct Report {
        std::optional<std::string> error;
        double progress = 0;
        bool done = false;
    };
    using Callback = std::function<void(const Report& report)>;

    // The reply must have passed PatchCheck::checkReply. `publicKeyHex` is the update public key.
    Updater(Json reply, std::string publicKeyHex, Callback callback);
    ~Updater();
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void start();
    bool running() const { return running_; }
    // The downloader in use.
    platform::ZipDownloader& downloader() { return downloader_; }
    // True while an archive is checked and unpacked.
    bool applying() const { return worker_ != nullptr; }
    // Blocks until the download's sockets or the worker have something to report, at most `maxMs`.
    // The frame loop never calls it; tests driving frames by hand do, instead of spinning.
    void waitForActivity(int maxMs);

    // Where an entry's archive goes: the writable folder + the last segment of its zip_url.
    static std::string archivePath(const Json& entry);

private:
    void download(std::size_t index);
    void downloadSignature(std::size_t index);
    struct Applied;
    struct Worker;

    void apply();
    // Hands entry index_ to a worker: its checks, the old folder's removal and the unpack.
    void startEntry();
    void applyFrame();
    // What the worker found, logged; an error text when the update ends there.
    std::optional<std::string> endEntry(const Json& entry, const Applied& applied);
    static Applied applyOnWorker(const std::string& archive, const std::string& signature,
                                 const std::string& publicKeyHex, const std::string& versionNo,
                                 const std::string& writable, const std::atomic<bool>& stop);
    void finishApply();
    void fail(const std::string& text);
    void report(const Report& report);

    Json versions_;
    Json reply_;
    std::string publicKeyHex_;
    Callback callback_;
    platform::ZipDownloader downloader_;
    std::unique_ptr<Worker> worker_;  // while an archive is applied
    std::size_t index_ = 0;           // the entry being downloaded or applied
    bool running_ = false;
    bool signaturePhase_ = false;
};

}  // namespace qz

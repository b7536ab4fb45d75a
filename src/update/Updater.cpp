/*
 * Drives an update in two passes over the entries of the reply. The first pass downloads each
 * archive and then its signature, the downloader's success callback choosing the next step. The
 * second pass hands one entry at a time to a worker thread, while a per-frame callback polls for
 * its result and starts the next entry. index_ serves both passes, and running_ gates the progress
 * and success callbacks. The run ends in finishApply() or fail(), which both unschedule the frame
 * callback and make the report their last act.
 */
#include "update/Updater.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <system_error>
#include <vector>

#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/FileSystem.h"
#include "platform/FileUtils.h"
#include "platform/Scheduler.h"
#include "platform/UserDefault.h"
#include "platform/ZipArchive.h"
#include "update/PatchCheck.h"
#include "update/UpdateFs.h"

namespace qz {

namespace {

// The leading whole number of a version piece; 0 when it has none.
long versionNumber(const std::vector<std::string>& pieces, std::size_t index) {
    if (index >= pieces.size()) return 0;
    const std::string& piece = pieces[index];
    long value = 0;
    for (char c : piece) {
        if (c < '0' || c > '9') break;
        if (value > 100000000) break;  // far beyond any version; keeps the arithmetic in range
        // The value is at most 100000000 before this step, so it never exceeds 1000000009 and fits
        // a 32-bit long.
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string signaturePath(const std::string& archive) {
    return archive + ".sig";
}

}  // namespace

// Pieces compare as numbers, not text: client "1.9.5" against server "1.10.0" gives 10 > 9, so
// true. Client "2.0" against server "1.9" is settled by the first number and gives false.
bool checkBigVerUpdate(const std::string& clientVersion, const std::string& serverVersion) {
    const auto client = split(clientVersion, ".");
    const auto server = split(serverVersion, ".");
    const long clientMajor = versionNumber(client, 0), serverMajor = versionNumber(server, 0);
    if (serverMajor != clientMajor) return serverMajor > clientMajor;
    return versionNumber(server, 1) > versionNumber(client, 1);
}

Updater::Updater(Json reply, std::string publicKeyHex, Callback callback)
    : reply_(std::move(reply)), publicKeyHex_(std::move(publicKeyHex)), callback_(std::move(callback)) {
    const auto versions = reply_.find("versions");
    // A missing or non-array list becomes an empty one, which start() treats as an update with
    // nothing to download.
    versions_ = versions != reply_.end() && versions->is_array() ? *versions : Json::array();
    downloader_.setProgressCallback([this](double percent) {
        // Signature downloads are left out: their percentage would start again from zero on the
        // same index_ and pull the overall progress back.
        if (!running_ || signaturePhase_) return;
        // Only the completion report finishes an entry.
        const double fraction = percent / 101.0;
        // With four archives, index_ 1 at 50 percent gives (1 + 50/101) / 4, about 0.374; at 100
        // percent it is about 0.498, still short of 0.5. The size is not zero here, since an empty
        // list starts no download.
        report(Report{std::nullopt, (static_cast<double>(index_) + fraction) / versions_.size(), false});
    });
    downloader_.setErrorCallback([this](int code, const std::string& message) {
        printLog("UPDATE", "download failed (%d): %s", code, message);
        if (code == platform::ZipDownloader::kCreateFile) return fail(kCreateFileText);
        if (code == platform::ZipDownloader::kNetwork) return fail(kNetworkText);
        // Any other code reports an empty text. It still counts as an error, because the optional
        // holds a value.
        fail("");
    });
    // Steps through archive 0, signature 0, archive 1, signature 1 and so on; nothing is applied
    // until the last signature has arrived.
    downloader_.setSuccessCallback([this](const std::filesystem::path&) {
        if (!running_) return;
        if (!signaturePhase_) return downloadSignature(index_);
        if (index_ + 1 < versions_.size()) return download(index_ + 1);
        apply();
    });
}

Updater::~Updater() {
    // The scheduled callback captures this, so it has to go before the members it uses.
    platform::Scheduler::shared().unscheduleUpdate(this);
    worker_.reset();  // stops and waits for the worker before anything it was given goes
}

std::string Updater::archivePath(const Json& entry) {
    return platform::FileUtils::shared().getWritablePath() + UpdateFs::basename(entry.at("zip_url").get<std::string>());
}

void Updater::start() {
    // Set before the first download, because the progress and success callbacks return at once
    // while it is false.
    running_ = true;
    if (versions_.empty()) return finishApply();
    download(0);
}

void Updater::download(std::size_t index) {
    index_ = index;
    signaturePhase_ = false;
    const Json& entry = versions_[index];
    const std::string archive = archivePath(entry);
    // Files left by an earlier attempt are deleted first, so neither an old archive nor an old
    // signature can be paired with the new download.
    UpdateFs::remove(archive);
    UpdateFs::remove(signaturePath(archive));
    platform::ZipDownloader::Options options;
    options.connectTimeoutSeconds = kConnectTimeoutSeconds;
    printLog("UPDATE", "download %s -> %s", entry.at("zip_url").get<std::string>(), archive);
    downloader_.start(entry.at("zip_url").get<std::string>(), archive, options);
}

void Updater::downloadSignature(std::size_t index) {
    // Tells the shared success callback that the next completed file is the signature, so it moves
    // on instead of fetching the signature again.
    signaturePhase_ = true;
    const Json& entry = versions_[index];
    platform::ZipDownloader::Options options;
    options.connectTimeoutSeconds = kConnectTimeoutSeconds;
    options.maxBytes = kMaxSignatureBytes;
    downloader_.start(entry.at("zip_url").get<std::string>() + ".sig", signaturePath(archivePath(entry)), options);
}

// What the worker found for one entry; the frame thread logs it and goes on.
struct Updater::Applied {
    std::string refused;  // why the archive failed a check
    std::string removeError;
    platform::ZipArchive::Result unpacked;
};

// Runs on the worker: nothing here logs or touches shared state, it only reads and writes files.
Updater::Applied Updater::applyOnWorker(const std::string& archive, const std::string& signature,
                                        const std::string& publicKeyHex, const std::string& versionNo,
                                        const std::string& writable, const std::atomic<bool>& stop) {
    Applied applied;
    try {
        // Nothing of an archive that fails a check is unpacked.
        applied.refused = PatchCheck::checkSignature(archive, signature, publicKeyHex);
        // The entry check runs only once the signature check has returned no refusal.
        if (applied.refused.empty()) applied.refused = PatchCheck::checkEntries(archive, versionNo);
        if (!applied.refused.empty()) return applied;
        // The old folder goes before the unpack, so files absent from the new archive do not
        // linger. A failed removal is only recorded, and the unpack still goes ahead.
        const auto removed = platform::FileSystem::removeDirectory(writable + versionNo + "/");
        if (!removed) applied.removeError = removed.error;
        platform::ZipArchive unpack(archive, writable, platform::ZipArchive::Limits{});
        // In pieces, so a dropped update stops soon; the unfinished unpack removes what it staged.
        while (!unpack.step(kStopCheckSeconds)) {
            // The partial result is not read: stop is set only by the Worker's destructor, which
            // waits for the future without taking its value.
            if (stop) return applied;
        }
        applied.unpacked = unpack.result();
    } catch (const std::exception& e) {
        // Turned into a failed result here; otherwise the exception would be rethrown on the frame
        // thread by get() in applyFrame().
        applied.unpacked = platform::ZipArchive::Result{false, archive + ": " + e.what(), 0};
    }
    return applied;
}

// Ties the thread to its stop flag. Destruction raises the flag and then blocks until the thread
// is done, so the reference the thread holds to the flag stays valid. The checks and the folder
// removal do not look at the flag, so a drop during them waits for them to finish.
struct Updater::Worker {
    std::atomic<bool> stop{false};
    std::future<Applied> result;
    ~Worker() {
        stop = true;
        // The future is not valid when the thread could not be started or its result was already
        // taken.
        if (result.valid()) result.wait();
    }
};

void Updater::apply() {
    index_ = 0;
    // Scheduled before startEntry(), which may call fail(): in the other order the callback would
    // be registered after the failure had been reported, perhaps on an updater already gone.
    platform::Scheduler::shared().scheduleUpdate(this, [this](double) { applyFrame(); });
    startEntry();
}

void Updater::startEntry() {
    const Json& entry = versions_[index_];
    const std::string archive = archivePath(entry);
    worker_ = std::make_unique<Worker>();
    try {
        // std::async copies the strings, so the thread shares nothing with the updater but the
        // stop flag, passed by reference.
        worker_->result = std::async(std::launch::async, &Updater::applyOnWorker, archive, signaturePath(archive),
                                     publicKeyHex_, entry.at("versionNo").get<std::string>(),
                                     platform::FileUtils::shared().getWritablePath(), std::cref(worker_->stop));
    } catch (const std::system_error& e) {
        printLog("UPDATE", "cannot start the unpack of %s: %s", archive, e.what());
        fail(kApplyText);
    }
}

void Updater::applyFrame() {
    // A zero wait only polls, so a frame is not held up by a long unpack.
    if (!worker_ || worker_->result.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return;
    const Applied applied = worker_->result.get();
    worker_.reset();
    // Tests whether there is an error, not whether its text is empty: a refused patch returns an
    // empty string and still ends the update.
    if (auto error = endEntry(versions_[index_], applied)) return fail(*error);
    if (++index_ < versions_.size()) return startEntry();
    finishApply();
}

std::optional<std::string> Updater::endEntry(const Json& entry, const Applied& applied) {
    const std::string versionNo = entry.at("versionNo").get<std::string>();
    const std::string archive = archivePath(entry);
    if (!applied.refused.empty()) {
        printLog("UPDATE", "patch %s refused: %s", versionNo, applied.refused);
        UpdateFs::remove(archive);
        UpdateFs::remove(signaturePath(archive));
        return std::string();
    }
    if (!applied.removeError.empty()) printLog("UPDATE", "rmdir failed: %s", applied.removeError);
    if (!applied.unpacked) {
        printLog("UPDATE", "%s", applied.unpacked.error);
        qz::log("解压zip失败:" + archive + "->" + platform::FileUtils::shared().getWritablePath());
        // The archive and signature stay on disk in this case; download() deletes them if the
        // entry is fetched again.
        return std::string(kApplyText);
    }
    UpdateFs::remove(archive);
    UpdateFs::remove(signaturePath(archive));
    return std::nullopt;
}

// Returns at once when neither a download nor a worker is active.
void Updater::waitForActivity(int maxMs) {
    if (downloader_.running()) return downloader_.waitForActivity(maxMs);
    if (worker_) worker_->result.wait_for(std::chrono::milliseconds(maxMs));
}

void Updater::finishApply() {
    platform::Scheduler::shared().unscheduleUpdate(this);
    auto& store = platform::UserDefault::shared();
    qz::log("apply patch befor", store.getStringForKey("version_paths", ""));
    // Stored only after every entry has been applied, so an update that fails midway leaves the
    // previous value in place. The search path is rebuilt next, and must be before Config::load()
    // reads through it.
    store.setStringForKey("version_paths", PatchCheck::historyPaths(reply_));
    store.flush();
    g_make_search_paths();
    qz::log("apply patch after", store.getStringForKey("version_paths", ""));
    // The build switches are read again from the patched search path (G_VERSION included); the
    // channel settings stay as copied at start-up.
    Config::load();
    running_ = false;
    report(Report{std::nullopt, 1, true});
}

// Entries unpacked before the failure are not rolled back. Resetting the worker may block until
// its thread stops, so none is running when the receiver hears of the error.
void Updater::fail(const std::string& text) {
    platform::Scheduler::shared().unscheduleUpdate(this);
    worker_.reset();
    running_ = false;
    report(Report{text, 0, false});
}

// Calling a local copy keeps the function object alive even if the call destroys the updater, and
// callback_ with it.
void Updater::report(const Report& report) {
    // The receiver may drop this updater; nothing of it is touched afterwards.
    const Callback callback = callback_;
    callback(report);
}

}  // namespace qz

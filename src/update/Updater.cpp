#include "update/Updater.h"

#include <cstdlib>
#include <vector>

#include "lib/Config.h"
#include "lib/Entry.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/FileUtils.h"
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
        value = value * 10 + (c - '0');
    }
    return value;
}

std::string signaturePath(const std::string& archive) {
    return archive + ".sig";
}

}  // namespace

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
    versions_ = versions != reply_.end() && versions->is_array() ? *versions : Json::array();
    downloader_.setProgressCallback([this](double percent) {
        if (!running_ || signaturePhase_) return;
        // Only the completion report finishes an entry.
        const double fraction = percent / 101.0;
        report(Report{std::nullopt, (static_cast<double>(index_) + fraction) / versions_.size(), false});
    });
    downloader_.setErrorCallback([this](int code, const std::string& message) {
        printLog("UPDATE", "download failed (%d): %s", code, message);
        if (code == platform::ZipDownloader::kCreateFile) return fail(kCreateFileText);
        if (code == platform::ZipDownloader::kNetwork) return fail(kNetworkText);
        fail("");
    });
    downloader_.setSuccessCallback([this](const std::filesystem::path&) {
        if (!running_) return;
        if (!signaturePhase_) return downloadSignature(index_);
        if (index_ + 1 < versions_.size()) return download(index_ + 1);
        apply();
    });
}

Updater::~Updater() = default;

std::string Updater::archivePath(const Json& entry) {
    return platform::FileUtils::shared().getWritablePath() + UpdateFs::basename(entry.at("zip_url").get<std::string>());
}

void Updater::start() {
    running_ = true;
    if (versions_.empty()) return apply();
    download(0);
}

void Updater::download(std::size_t index) {
    index_ = index;
    signaturePhase_ = false;
    const Json& entry = versions_[index];
    const std::string archive = archivePath(entry);
    UpdateFs::remove(archive);
    UpdateFs::remove(signaturePath(archive));
    platform::ZipDownloader::Options options;
    options.connectTimeoutSeconds = kConnectTimeoutSeconds;
    printLog("UPDATE", "download %s -> %s", entry.at("zip_url").get<std::string>(), archive);
    downloader_.start(entry.at("zip_url").get<std::string>(), archive, options);
}

void Updater::downloadSignature(std::size_t index) {
    signaturePhase_ = true;
    const Json& entry = versions_[index];
    platform::ZipDownloader::Options options;
    options.connectTimeoutSeconds = kConnectTimeoutSeconds;
    options.maxBytes = kMaxSignatureBytes;
    downloader_.start(entry.at("zip_url").get<std::string>() + ".sig", signaturePath(archivePath(entry)), options);
}

std::optional<std::string> Updater::applyEntry(const Json& entry) {
    const std::string writable = platform::FileUtils::shared().getWritablePath();
    const std::string versionNo = entry.at("versionNo").get<std::string>();
    const std::string archive = archivePath(entry);
    const std::string signature = signaturePath(archive);

    // Nothing of an archive that fails a check is unpacked, and the archive is deleted.
    std::string why = PatchCheck::checkSignature(archive, signature, publicKeyHex_);
    if (why.empty()) why = PatchCheck::checkEntries(archive, versionNo);
    if (!why.empty()) {
        printLog("UPDATE", "patch %s refused: %s", versionNo, why);
        UpdateFs::remove(archive);
        UpdateFs::remove(signature);
        return std::string();
    }

    UpdateFs::rmdir(writable + versionNo + "/");
    const auto unpacked = platform::ZipArchive::unpack(archive, writable);
    if (!unpacked) {
        printLog("UPDATE", "%s", unpacked.error);
        qz::log("解压zip失败:" + archive + "->" + writable);
        return std::string(kApplyText);
    }
    UpdateFs::remove(archive);
    UpdateFs::remove(signature);
    return std::nullopt;
}

void Updater::apply() {
    for (const Json& entry : versions_) {
        if (auto error = applyEntry(entry)) return fail(*error);
    }
    auto& store = platform::UserDefault::shared();
    qz::log("apply patch befor", store.getStringForKey("version_paths", ""));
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

void Updater::fail(const std::string& text) {
    running_ = false;
    report(Report{text, 0, false});
}

void Updater::report(const Report& report) {
    // The receiver may drop this updater; nothing of it is touched afterwards.
    const Callback callback = callback_;
    callback(report);
}

}  // namespace qz

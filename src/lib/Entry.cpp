/*
 * Brings the client up in a fixed order and keeps the table of named stages that the rest of the
 * start-up runs through. The order in run() matters: the search path is read from the key-value
 * store, the settings file is found on the search path, and the window size is copied once the
 * tablet choice is made. The base folder, the stages and the server list are static, so they are
 * shared by the whole process and not tied to one Entry.
 */
#include "lib/Entry.h"

#include <filesystem>
#include <map>
#include <utility>

#include "lib/Config.h"
#include "lib/Display.h"
#include "lib/ErrorHandler.h"
#include "lib/Log.h"
#include "lib/Utils.h"
#include "platform/ErrorGuard.h"
#include "platform/FileSystem.h"
#include "platform/FileUtils.h"
#include "platform/UserDefault.h"
#include "platform/scene/Director.h"
#include "sdk/ChannelSetup.h"

namespace qz {

namespace {

std::string& base() {
    static std::string folder;
    return folder;
}

std::map<std::string, std::function<void()>>& stages() {
    static std::map<std::string, std::function<void()>> registered;
    return registered;
}

// Folds runs of slashes into one and closes the path with one: "a//b" gives "a/b/". An empty path
// stays empty and does not become the root "/".
std::string singleSlashes(std::string path) {
    std::string out;
    for (char c : path) {
        if (c == '/' && !out.empty() && out.back() == '/') continue;
        out.push_back(c);
    }
    if (!out.empty() && out.back() != '/') out.push_back('/');
    return out;
}

// The version becomes one folder under the writable folder, so a name with a slash, or "..", must
// not pass: it would point somewhere else.
bool isFolderName(const std::string& version) {
    if (version.empty() || version == "." || version == "..") return false;
    for (char c : version) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                        c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

std::string resolveBase(std::string folder) {
    if (platform::platformKind() == platform::PlatformKind::Android) return "assets/";
    if (folder.empty()) {
        std::error_code ec;
        // With the error code this call does not throw; on failure the folder stays empty, and
        // baseFolder() tries again at the next read.
        folder = std::filesystem::current_path(ec).string();
    }
    return singleSlashes(std::move(folder));
}

}  // namespace

Entry::Entry(std::string baseFolder) {
    base() = resolveBase(std::move(baseFolder));
}

Entry::~Entry() {
    // store_ is set only when run() made the store itself, so a store shared by someone else stays
    // installed. The shared pointer is cleared before the member is destroyed, or it would dangle.
    if (store_) platform::UserDefault::setShared(nullptr);
}

const std::string& Entry::baseFolder() {
    if (base().empty()) base() = resolveBase("");
    return base();
}

bool Entry::run() {
    // Comes before the guard, so that an error in the very first step already reaches the handler.
    ErrorHandler::install();
    return platform::guard("start-up", [this] {
        G_serverInfo() = nullptr;
        if (!platform::UserDefault::hasShared()) {
            const std::string writable = platform::FileUtils::shared().getWritablePath();
            // The folder must exist before a store is opened on it.
            if (const auto made = platform::FileSystem::makeDirectories(writable); !made) {
                throw Error("the writable folder cannot be made: " + made.error);
            }
            store_ = std::make_unique<platform::UserDefault>(writable);
            platform::UserDefault::setShared(store_.get());
        }
        g_make_search_paths();
        Config::load();
        // 960 x 640 with a fixed height; an iPad shows 1024 x 640 whole.
        platform::Director::shared().setTablet(platform::platformKind() == platform::PlatformKind::IPad);
        display::load();
        ChannelSetup::run();
    });
}

std::string& Entry::stoppedBefore() {
    static std::string name;
    return name;
}

// A second stage under the same name replaces the first; an empty function counts as not
// registered.
void Entry::setStage(const std::string& name, std::function<void()> stage) {
    stages()[name] = std::move(stage);
}

void Entry::clearStages() {
    stages().clear();
}

bool Entry::hasStage(const std::string& name) {
    const auto it = stages().find(name);
    return it != stages().end() && it->second;
}

bool Entry::runStage(const std::string& name) {
    const auto it = stages().find(name);
    if (it == stages().end() || !it->second) {
        printLog("START", "start-up stops before %s: that stage is not part of this build", name);
        // A later stage that runs does not clear this name.
        stoppedBefore() = name;
        return false;
    }
    const auto stage = it->second;  // the stage may register stages itself
    printLog("START", "%s", name);
    stage();
    return true;
}

std::vector<std::string> makeSearchPaths(const std::string& baseFolder, const std::string& writable,
                                         const std::string& versionPaths, platform::PlatformKind kind) {
    const std::string b = singleSlashes(baseFolder);
    const std::string w = singleSlashes(writable);
    std::vector<std::string> paths = {b, b + "src/", b + "res/", b + "res/ccb/"};
    // Each version is put at the very front, so the last one listed wins: "1.0,1.1" searches 1.1,
    // then 1.0, then the packaged folders.
    for (const auto& version : split(versionPaths, ",")) {
        if (!isFolderName(version)) {
            printLog("ERR", "version_paths: \"%s\" is not a patch version; left out of the search path", version);
            continue;
        }
        const std::string p = w + version + "/";
        paths.insert(paths.begin(), {p, p + "src/", p + "res/", p + "res/ccb/"});
    }
    // Inserted after the loop, or the patch folders would land ahead of it.
    if (kind == platform::PlatformKind::Windows) paths.insert(paths.begin(), "Resource/");
    return paths;
}

void g_make_search_paths() {
    std::string versions;
    if (platform::UserDefault::hasShared()) {
        versions = platform::UserDefault::shared().getStringForKey("version_paths", "");
    } else {
        printLog("ERR", "version_paths: no key-value store yet; only the packaged files are searched");
    }
    qz::log("load version_paths", versions);
    auto& files = platform::FileUtils::shared();
    files.setSearchPaths(
        makeSearchPaths(Entry::baseFolder(), files.getWritablePath(), versions, platform::platformKind()));
}

Json& G_serverInfo() {
    static Json info;
    return info;
}

}  // namespace qz

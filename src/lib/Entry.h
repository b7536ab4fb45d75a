#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "platform/PlatformKind.h"

namespace platform {
class UserDefault;
}

namespace qz {

// The client's entry: installs the global error handler, builds the search path, sets the design
// resolution and runs the channel set-up, which goes on with the next stage by name. The stages
// after it (the hot update, the application module) register themselves here; a stage that nobody
// registered ends the chain with a log line saying where it stopped.
class Entry {
public:
    static constexpr const char* kHotUpdate = "update.main";
    static constexpr const char* kApp = "app";

    // `baseFolder` is the folder that holds the packaged "src/" and "res/" ("" for the working
    // directory; always "assets/" on Android).
    explicit Entry(std::string baseFolder = "");
    // Uninstalls the key-value store it installed.
    ~Entry();
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    // Runs the start-up chain under the error handler. False when an error stopped it.
    bool run();

    // The base folder B in force, with a trailing "/".
    static const std::string& baseFolder();

    // --- stages ---
    static void setStage(const std::string& name, std::function<void()> stage);
    static void clearStages();
    static bool hasStage(const std::string& name);
    // Runs a stage; false when none is registered under the name. An error of the stage goes to
    // the caller, which runs under the error guard like every entry point into client code.
    static bool runStage(const std::string& name);
    // The stage the chain last stopped before for want of it; empty while none was missing.
    static std::string& stoppedBefore();

private:
    std::unique_ptr<platform::UserDefault> store_;
};

// The search path for base folder B, writable folder W and the stored "version_paths": each
// version's folder (W + v + "/", then its "src/", "res/" and "res/ccb/") in front, the latest
// version first, then B and its three; "Resource/" first of all on Windows. A version that is not
// a plain folder name (empty, ".", "..", or holding anything but letters, digits, ".", "_", "-")
// is logged and left out.
std::vector<std::string> makeSearchPaths(const std::string& base, const std::string& writable,
                                         const std::string& versionPaths, platform::PlatformKind kind);

// Rebuilds the search path from "version_paths" of the key-value store and hands it to the file
// utilities. The entry calls it, and the hot update after it changed "version_paths".
void g_make_search_paths();

// The last server-list reply; null until the hot update or the account store set it.
Json& G_serverInfo();

}  // namespace qz

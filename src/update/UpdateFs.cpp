/*
 * Forwards four file operations to the platform layer and keeps no state; just the two removals
 * write to the log, and the platform's error text stops there, since callers receive only the
 * bool.
 */
#include "update/UpdateFs.h"

#include "lib/Log.h"
#include "platform/FileSystem.h"

namespace qz {

bool UpdateFs::remove(const std::string& path) {
    const auto removed = platform::FileSystem::removeFile(path);
    if (!removed) printLog("UPDATE", "remove failed: %s", removed.error);
    return removed.ok;
}

std::string UpdateFs::basename(const std::string& path) {
    return platform::FileSystem::basename(path);
}

bool UpdateFs::exists(const std::string& path) {
    return platform::FileSystem::exists(path);
}

bool UpdateFs::rmdir(const std::string& path) {
    const auto removed = platform::FileSystem::removeDirectory(path);
    if (!removed) printLog("UPDATE", "rmdir failed: %s", removed.error);
    return removed.ok;
}

}  // namespace qz

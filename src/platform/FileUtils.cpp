/*
 * Resolves file names against an ordered list of folder prefixes and reads the files it finds.
 * Existence checks and reads both go through fullPathForFilename, so they follow the same search
 * order. The writable folder is separate from that list and is worked out on each call unless one
 * was set.
 */
#include "platform/FileUtils.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace platform {

namespace {

std::string withSlash(std::string path) {
    // An empty path stays empty: a slash added to it would turn the working directory into the
    // root.
    if (!path.empty() && path.back() != '/') path.push_back('/');
    return path;
}

bool isRegularFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace

FileUtils& FileUtils::shared() {
    static FileUtils utils;
    return utils;
}

FileUtils::FileUtils() : searchPaths_{""} {}

void FileUtils::setSearchPaths(const std::vector<std::string>& paths) {
    searchPaths_.clear();
    for (const auto& path : paths) searchPaths_.push_back(withSlash(path));
}

void FileUtils::addSearchPath(const std::string& path, bool front) {
    const std::string entry = withSlash(path);
    if (front) {
        searchPaths_.insert(searchPaths_.begin(), entry);
    } else {
        searchPaths_.push_back(entry);
    }
}

std::string FileUtils::getWritablePath() const {
    if (!writablePath_.empty()) return writablePath_;
    // A relative XDG_DATA_HOME is ignored; "/data" gives "/data/qz_client/".
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/') {
        return withSlash(xdg) + "qz_client/";
    }
    if (const char* home = std::getenv("HOME"); home && *home) {
        return withSlash(home) + ".local/share/qz_client/";
    }
    // No home at all (a bare service account): the working directory still works.
    return "qz_client/";
}

void FileUtils::setWritablePath(const std::string& path) {
    writablePath_ = withSlash(path);
}

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return "";
    // An absolute name is returned unchecked, which is why isFileExist and getStringFromFile test
    // the result again.
    if (filename.front() == '/') return filename;
    for (const auto& dir : searchPaths_) {
        std::string candidate = dir + filename;
        // A folder of the same name does not end the search; the next search path gets its turn.
        if (!isRegularFile(candidate)) continue;
        // Absolute, so that the result can be handed back in whatever the search paths become.
        std::error_code ec;
        const auto absolute = std::filesystem::absolute(candidate, ec);
        return ec ? candidate : absolute.string();
    }
    return "";
}

bool FileUtils::isFileExist(const std::string& filename) const {
    const std::string path = fullPathForFilename(filename);
    return !path.empty() && isRegularFile(path);
}

std::string FileUtils::getStringFromFile(const std::string& filename) const {
    const std::string path = fullPathForFilename(filename);
    if (path.empty() || !isRegularFile(path)) throw FileError("file not found: " + filename);
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FileError("cannot open file: " + path);
    std::ostringstream content;
    content << in.rdbuf();
    // Tests the input stream and not content: copying an empty file sets the fail bit on content,
    // yet the right result is an empty string.
    if (in.bad()) throw FileError("cannot read file: " + path);
    return content.str();
}

}  // namespace platform

/*
 * Wraps std::filesystem and POSIX calls so that failures come back as a Result or a plain value
 * instead of an exception. Both removal methods first pass the path through lastPart and then look
 * at the entry itself without following a link, which decides whether it may be deleted. Writing
 * goes through a temporary file, a sync and a rename, in that order.
 */
#include "platform/FileSystem.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

namespace {

FileSystem::Result failure(const std::string& what, const fs::path& path, const std::error_code& ec) {
    return {false, what + " " + path.string() + ": " + ec.message()};
}

FileSystem::Result failure(const std::string& what, const fs::path& path, const std::string& why) {
    return {false, what + " " + path.string() + ": " + why};
}

// The path spelled so that its last part is what gets removed: without trailing slashes, "." parts
// or doubled slashes, any of which would make the kernel resolve a link there instead of naming it.
// A ".." part could name another folder than it reads as (through a link on the way): refused.
FileSystem::Result lastPart(const fs::path& path, const std::string& what, fs::path& out) {
    for (const auto& part : path) {
        if (part == "..") return failure(what, path, "has a \"..\" part");
    }
    out = path.lexically_normal();
    // Normalising keeps one trailing slash: "a/./b//" becomes "a/b/", which has no file name, and
    // its parent path is then "a/b".
    if (!out.has_filename() && out.has_relative_path()) out = out.parent_path();
    // Refuses an empty path, "." and the root "/", so none of them can reach a delete.
    if (out.empty() || out == "." || !out.has_relative_path()) return failure(what, path, "names no file");
    return {};
}

}  // namespace

FileSystem::Result FileSystem::removeFile(const fs::path& spelled) {
    fs::path path;
    if (auto named = lastPart(spelled, "cannot remove", path); !named) return named;
    std::error_code ec;
    // symlink_status describes the link and not its target, so a link to a folder is not mistaken
    // for the folder, and a dangling link still counts as present.
    const fs::file_status status = fs::symlink_status(path, ec);
    // Tested before ec, because a missing entry may set ec as well and still has to count as
    // success.
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return failure("cannot remove", path, ec);
    if (status.type() == fs::file_type::directory) return failure("cannot remove", path, "is a folder");
    // remove returns false without an error when the entry vanished after the status check; that
    // is success too.
    if (!fs::remove(path, ec) && ec) return failure("cannot remove", path, ec);
    return {};
}

FileSystem::Result FileSystem::makeDirectories(const fs::path& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    if (ec) return failure("cannot make folder", path, ec);
    // Confirms that what now stands at the path is a folder, or a link to one, whatever
    // create_directories reported.
    if (!fs::is_directory(path, ec)) return failure("cannot make folder", path, "not a folder");
    return {};
}

FileSystem::Result FileSystem::removeDirectory(const fs::path& spelled) {
    fs::path path;
    if (auto named = lastPart(spelled, "cannot remove folder", path); !named) return named;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (status.type() == fs::file_type::not_found) return {};
    if (ec) return failure("cannot remove folder", path, ec);
    if (status.type() == fs::file_type::symlink) {
        // The link goes, its target stays.
        if (!fs::remove(path, ec) && ec) return failure("cannot remove folder", path, ec);
        return {};
    }
    if (status.type() != fs::file_type::directory) return failure("cannot remove folder", path, "not a folder");
    // Not one step: a failure midway leaves the folder partly emptied, and calling again carries
    // on with what remains.
    fs::remove_all(path, ec);
    if (ec) return failure("cannot remove folder", path, ec);
    return {};
}

FileSystem::Result FileSystem::listDirectory(const fs::path& path, std::vector<std::string>& names) {
    names.clear();
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec) return failure("cannot list folder", path, ec);
    // A failed increment sets ec and turns the iterator into the end one, so the loop stops and
    // the check below tells an error from a normal finish.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        names.push_back(it->path().filename().string());
    }
    if (ec) {
        // Callers get the full list or an empty one, never a partial listing.
        names.clear();
        return failure("cannot list folder", path, ec);
    }
    std::sort(names.begin(), names.end());
    return {};
}

FileSystem::Result FileSystem::writeFileAtomically(const fs::path& path, std::string_view content) {
    // Placed in the same folder, and so normally on the same file system, which rename needs to
    // replace the target in one step.
    const fs::path temporary = path.string() + ".tmp";
    // O_TRUNC discards what an interrupted earlier write may have left under the temporary name.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return failure("cannot write", temporary, std::strerror(errno));
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // The text is taken before close and unlink, since either may overwrite errno.
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("cannot write", temporary, why);
        }
        // write may accept fewer bytes than asked: if 4096 of 10000 are taken, the next round
        // starts at offset 4096 with 5904 left.
        done += static_cast<std::size_t>(n);
    }
    const bool synced = ::fsync(fd) == 0;
    const std::string syncError = synced ? std::string() : std::strerror(errno);
    // close comes first in the condition so that the descriptor is released even after a failed
    // sync; the sync error was saved above because close can change errno.
    if (::close(fd) != 0 || !synced) {
        const std::string why = synced ? std::strerror(errno) : syncError;
        ::unlink(temporary.c_str());
        return failure("cannot sync", temporary, why);
    }
    // Must follow the sync: renaming earlier could leave the new name pointing at unwritten data
    // after a crash.
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temporary.c_str());
        return failure("cannot replace", path, why);
    }
    // The rename itself lives in the folder: sync it too, best effort.
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

FileSystem::Result FileSystem::rename(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    // Does not copy across file systems; such a move comes back as an error.
    fs::rename(from, to, ec);
    if (ec) return failure("cannot rename " + from.string() + " to", to, ec);
    return {};
}

bool FileSystem::exists(const fs::path& path) {
    std::error_code ec;
    // A path that cannot be examined gives false, the same answer as a missing one.
    return fs::exists(path, ec);
}

bool FileSystem::isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool FileSystem::isRegularFile(const fs::path& path) {
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

std::int64_t FileSystem::fileSize(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return -1;
    const auto size = fs::file_size(path, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

std::string FileSystem::basename(const std::string& path) {
    // "a/b.txt" gives "b.txt", a name without a slash is returned whole, and "a/" gives an empty
    // string.
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace platform

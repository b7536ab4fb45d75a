#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File operations the start-up needs beyond the search path: removing files, making, removing and
// listing folders. Nothing here throws; every failure comes back as an error text, so a caller on
// the frame loop decides what to log.
class FileSystem {
public:
    struct Result {
        bool ok = true;
        std::string error;  // what failed and why, naming the path
        explicit operator bool() const { return ok; }
    };

    // Deletes a file; success when there is none. A folder at the path is an error. A link at the
    // path is removed itself, however the path is spelled (trailing "/", "./", doubled slashes); a
    // path with a ".." part is refused.
    static Result removeFile(const std::filesystem::path& path);
    // Makes the folder and every missing parent; success when it is already there.
    static Result makeDirectories(const std::filesystem::path& path);
    // Deletes a folder with everything in it, depth first; success when there is none. Links, at the
    // path (however spelled, as for removeFile) or inside, are removed, never followed. A file at the
    // path is an error.
    static Result removeDirectory(const std::filesystem::path& path);
    // The names in a folder (files and folders, not "." or ".."), sorted.
    static Result listDirectory(const std::filesystem::path& path, std::vector<std::string>& names);
    // Replaces the file's content as one step: a temporary file beside it is written and synced,
    // then renamed over it, so a crash leaves either the old content or the new, never a mix.
    static Result writeFileAtomically(const std::filesystem::path& path, std::string_view content);
    // Moves a file or folder over another within one file system, atomically.
    static Result rename(const std::filesystem::path& from, const std::filesystem::path& to);

    static bool exists(const std::filesystem::path& path);
    static bool isDirectory(const std::filesystem::path& path);
    static bool isRegularFile(const std::filesystem::path& path);
    // The size of a regular file; -1 when there is none.
    static std::int64_t fileSize(const std::filesystem::path& path);
    // The last segment of a path or address: everything after the last "/".
    static std::string basename(const std::string& path);
};

}  // namespace platform

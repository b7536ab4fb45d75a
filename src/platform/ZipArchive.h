#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

// Unpacks a zip archive into a folder. Every entry must name a path inside the folder: relative,
// with no ".." part, no absolute or drive path, no backslash, not a link or a device. All entries
// are checked before anything is written, so a bad one fails the whole unpack, names the entry and
// leaves the disk as it was. While writing, no existing link under the folder is followed.
class ZipArchive {
public:
    // The path parts of an entry name as unpacking reads them: empty and "." parts dropped.
    static std::vector<std::string> entryParts(const std::string& name);

    struct Limits {
        std::uint64_t maxTotalBytes = std::uint64_t{512} << 20;  // all entries, uncompressed
        std::uint64_t maxEntries = 100000;
    };
    struct Result {
        bool ok = true;
        std::string error;      // what failed, naming the archive and the entry
        std::size_t files = 0;  // files written
        explicit operator bool() const { return ok; }
    };

    static Result unpack(const std::filesystem::path& archive, const std::filesystem::path& folder);
    static Result unpack(const std::filesystem::path& archive, const std::filesystem::path& folder,
                         const Limits& limits);

    // Empty when `name` is a safe entry name, otherwise why it is not.
    static std::string checkEntryName(const std::string& name);
};

}  // namespace platform

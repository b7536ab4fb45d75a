#include "platform/ZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/FileSystem.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

struct Entry {
    zip_uint64_t index = 0;
    std::string name;
    std::vector<std::string> parts;  // the path below the folder, one folder or file name each
    bool directory = false;
    zip_uint64_t size = 0;
};


// The kind of file a Unix-made entry says it is; 0 when the archive does not say.
unsigned unixFileType(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0) return 0;
    if (opsys != ZIP_OPSYS_UNIX) return 0;
    return (attributes >> 16) & S_IFMT;
}

// Makes (or walks) one folder level; refuses a link or a file where a folder must be.
std::string enterFolder(const fs::path& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) return path.string() + " is a link";
        if (!S_ISDIR(st.st_mode)) return path.string() + " is not a folder";
        return {};
    }
    if (errno != ENOENT) return path.string() + ": " + std::strerror(errno);
    if (::mkdir(path.c_str(), 0755) != 0) return "cannot make " + path.string() + ": " + std::strerror(errno);
    return {};
}

}  // namespace

std::vector<std::string> ZipArchive::entryParts(const std::string& name) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= name.size()) {
        const auto slash = name.find('/', start);
        const auto end = slash == std::string::npos ? name.size() : slash;
        std::string part = name.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(std::move(part));
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return parts;
}

std::string ZipArchive::checkEntryName(const std::string& name) {
    if (name.empty()) return "empty name";
    if (name.find('\\') != std::string::npos) return "backslash in the name";
    if (name.front() == '/') return "absolute path";
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) return "control character in the name";
    }
    const std::vector<std::string> parts = ZipArchive::entryParts(name);
    if (parts.empty()) return "names no file";
    if (parts.front().back() == ':') return "drive path";
    for (const auto& part : parts) {
        if (part == "..") return "leaves the target folder";
    }
    return {};
}

ZipArchive::Result ZipArchive::unpack(const fs::path& archive, const fs::path& folder) {
    return unpack(archive, folder, Limits{});
}

ZipArchive::Result ZipArchive::unpack(const fs::path& archive, const fs::path& folder, const Limits& limits) {
    const std::string where = archive.string();
    auto fail = [&](const std::string& text) { return Result{false, "unzip " + where + ": " + text, 0}; };

    int openError = 0;
    std::unique_ptr<zip_t, decltype(&zip_discard)> zip(
        zip_open(archive.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &openError), &zip_discard);
    if (!zip) {
        zip_error_t error;
        zip_error_init_with_code(&error, openError);
        const std::string text = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail("cannot open: " + text);
    }

    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    if (count < 0) return fail("cannot read the entries");
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) {
        return fail(std::to_string(count) + " entries, more than " + std::to_string(limits.maxEntries));
    }

    // Check every entry before writing anything.
    std::vector<Entry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    std::uint64_t total = 0;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); ++i) {
        const char* raw = zip_get_name(zip.get(), i, ZIP_FL_ENC_RAW);
        if (!raw) return fail("entry " + std::to_string(i) + " has no name");
        Entry entry;
        entry.index = i;
        entry.name = raw;
        const std::string why = checkEntryName(entry.name);
        if (!why.empty()) return fail("bad entry \"" + entry.name + "\": " + why);
        const unsigned type = unixFileType(zip.get(), i);
        if (type == S_IFLNK) return fail("bad entry \"" + entry.name + "\": a link");
        if (type != 0 && type != S_IFREG && type != S_IFDIR)
            return fail("bad entry \"" + entry.name + "\": not a file");
        entry.parts = ZipArchive::entryParts(entry.name);
        entry.directory = entry.name.back() == '/' || type == S_IFDIR;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(zip.get(), i, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
            return fail("bad entry \"" + entry.name + "\": no size");
        }
        entry.size = entry.directory ? 0 : st.size;
        if (entry.size > limits.maxTotalBytes || total + entry.size > limits.maxTotalBytes) {
            return fail("bad entry \"" + entry.name + "\": the archive unpacks to more than " +
                        std::to_string(limits.maxTotalBytes) + " bytes");
        }
        total += entry.size;
        entries.push_back(std::move(entry));
    }

    const FileSystem::Result made = FileSystem::makeDirectories(folder);
    if (!made) return fail(made.error);

    Result result;
    std::vector<char> buffer(64 * 1024);
    for (const Entry& entry : entries) {
        const auto entryFail = [&](const std::string& text) {
            Result failed = fail("entry \"" + entry.name + "\": " + text);
            failed.files = result.files;
            return failed;
        };
        fs::path path = folder;
        const std::size_t folders = entry.directory ? entry.parts.size() : entry.parts.size() - 1;
        for (std::size_t k = 0; k < folders; ++k) {
            path /= entry.parts[k];
            const std::string why = enterFolder(path);
            if (!why.empty()) return entryFail(why);
        }
        if (entry.directory) continue;
        path /= entry.parts.back();

        std::unique_ptr<zip_file_t, decltype(&zip_fclose)> in(zip_fopen_index(zip.get(), entry.index, 0), &zip_fclose);
        if (!in) return entryFail(std::string("cannot read: ") + zip_strerror(zip.get()));
        // O_NOFOLLOW: a link already lying at the path must not redirect the write.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0) return entryFail("cannot write " + path.string() + ": " + std::strerror(errno));
        std::uint64_t written = 0;
        std::string error;
        while (error.empty()) {
            const zip_int64_t n = zip_fread(in.get(), buffer.data(), buffer.size());
            if (n < 0) {
                error = std::string("cannot read: ") + zip_file_strerror(in.get());
                break;
            }
            if (n == 0) break;
            written += static_cast<std::uint64_t>(n);
            if (written > entry.size) {
                error = "holds more bytes than it declares";
                break;
            }
            for (zip_int64_t done = 0; done < n;) {
                const ssize_t w = ::write(fd, buffer.data() + done, static_cast<std::size_t>(n - done));
                if (w < 0 && errno == EINTR) continue;
                if (w <= 0) {
                    error = "cannot write " + path.string() + ": " + std::strerror(errno);
                    break;
                }
                done += w;
            }
        }
        if (::close(fd) != 0 && error.empty()) error = "cannot write " + path.string() + ": " + std::strerror(errno);
        if (error.empty() && written != entry.size) error = "is shorter than it declares";
        if (!error.empty()) {
            ::unlink(path.c_str());
            return entryFail(error);
        }
        ++result.files;
    }
    return result;
}

}  // namespace platform

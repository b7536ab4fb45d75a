/*
 * Builds zip archives from entries in memory, as a file or as a string of bytes, and overwrites
 * byte sequences in existing files. The string form goes through a temporary file and the same
 * writer. Failures are fatal gtest assertions, which leave the helper but not its caller, so a
 * test runs on unless it checks for them.
 */
#include "support/ZipBuilder.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <fstream>
#include <iterator>

namespace testsupport {

namespace {

std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr) << path;
    for (const auto& entry : entries) {
        zip_int64_t index = 0;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(zip, entry.name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            // The buffer is not copied (the last argument is 0) and is read when the archive is
            // closed, so `entries` has to stay alive until then.
            zip_source_t* source = zip_source_buffer(zip, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(zip, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        }
        ASSERT_GE(index, 0) << entry.name << ": " << zip_strerror(zip);
        const auto at = static_cast<zip_uint64_t>(index);
        // The Unix mode sits in the upper 16 bits: 0100644 becomes 0x81A40000.
        if (entry.unixMode) zip_file_set_external_attributes(zip, at, 0, ZIP_OPSYS_UNIX, entry.unixMode << 16);
        if (entry.stored) zip_set_file_compression(zip, at, ZIP_CM_STORE, 0);
    }
    ASSERT_EQ(zip_close(zip), 0) << path;
}

std::string zipBytes(const std::vector<ZipEntry>& entries) {
    // The process id separates test processes, but calls within one process share this name and
    // must not overlap.
    const auto path = std::filesystem::temp_directory_path() / ("qz_make_zip_" + std::to_string(::getpid()) + ".zip");
    writeZip(path, entries);
    std::string bytes = readAll(path);
    std::filesystem::remove(path);
    return bytes;
}

void replaceBytes(const std::filesystem::path& path, const std::string& from, const std::string& to) {
    ASSERT_EQ(from.size(), to.size());
    std::string bytes = readAll(path);
    std::size_t found = 0;
    // Searching on behind the replacement keeps the loop finite even when `to` contains `from`.
    for (std::size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + from.size())) {
        bytes.replace(at, from.size(), to);
        ++found;
    }
    ASSERT_GT(found, 0u) << "nothing to replace in " << path;
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string littleEndian32(std::uint32_t value) {
    std::string bytes(4, '\0');
    // Lowest byte first: 0x01020304 gives 04 03 02 01.
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xff);
    return bytes;
}

}  // namespace testsupport

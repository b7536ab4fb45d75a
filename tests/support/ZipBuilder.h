#pragma once

// Zip archives the tests make for themselves with libzip, so no binary fixture is kept in the tree,
// and the damage a test does to one.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

struct ZipEntry {
    std::string name;            // a name ending in "/" is a folder
    std::string content;         // for a link, its target
    std::uint32_t unixMode = 0;  // the kind and permissions it says it has (S_IFLNK | 0777, ...); 0: none
    bool stored = false;         // not compressed, so a test can damage the content in place
};

void writeZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries);
// The bytes of such an archive.
std::string zipBytes(const std::vector<ZipEntry>& entries);

// Replaces every `from` in the file's bytes with `to` (of the same length); fails the test when
// there is none.
void replaceBytes(const std::filesystem::path& path, const std::string& from, const std::string& to);
// The 4 little-endian bytes of a number, as the archive headers hold sizes.
std::string littleEndian32(std::uint32_t value);

}  // namespace testsupport

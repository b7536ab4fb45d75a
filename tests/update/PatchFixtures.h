#pragma once

// Archives and keys the hot update tests make for themselves: no binary file is kept in the tree.

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "support/Ed25519KeyPair.h"

namespace patchfixtures {

// A zip archive's bytes, written by libzip from (name, content) pairs; a name ending in "/" is a
// folder.
inline std::string makeZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    const auto path = std::filesystem::temp_directory_path() / ("qz_make_zip_" + std::to_string(::getpid()) + ".zip");
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(zip, nullptr);
    if (!zip) return {};
    for (const auto& [name, content] : entries) {
        if (!name.empty() && name.back() == '/') {
            zip_dir_add(zip, name.c_str(), ZIP_FL_ENC_RAW);
        } else {
            zip_source_t* source = zip_source_buffer(zip, content.data(), content.size(), 0);
            EXPECT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_ENC_RAW), 0) << name;
        }
    }
    EXPECT_EQ(zip_close(zip), 0);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return bytes;
}

using KeyPair = testsupport::Ed25519KeyPair;

}  // namespace patchfixtures

#pragma once

// Archives and keys the hot update tests make for themselves: no binary file is kept in the tree.

#include "support/Ed25519KeyPair.h"
#include "support/ZipBuilder.h"

namespace patchfixtures {

// A zip archive's bytes; a name ending in "/" is a folder.
inline std::string makeZip(const std::vector<testsupport::ZipEntry>& entries) {
    return testsupport::zipBytes(entries);
}

using KeyPair = testsupport::Ed25519KeyPair;

}  // namespace patchfixtures

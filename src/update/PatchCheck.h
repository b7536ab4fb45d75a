#pragma once

#include <string>

#include "lib/Error.h"

namespace qz {

// The checks every value of the update server goes through before it becomes a path, and the
// checks of a downloaded archive before anything of it is unpacked. Each check answers with the
// empty text when all is well, otherwise with the reason, which the caller logs.
class PatchCheck {
public:
    // Whole numbers joined by single dots ("0.1.11"): safe as a folder name and as a piece of
    // "version_paths".
    static bool isVersionNo(const std::string& text);
    // A plain file name: letters, digits, ".", "_", "-", not "." or "..", not the key-value store's
    // file (which sits in the same folder).
    static bool isArchiveName(const std::string& text);

    // The server-list reply: `versions` (each `versionNo` and the archive name of its `zip_url`,
    // no two archives of one name) and `historys` (each `versionNo`).
    static std::string checkReply(const Json& reply);

    // Every entry of the archive passes the unpacker's checks (a relative name without "..", a plain
    // file or folder, no link, device or fifo, within the size and count limits) and lies inside the
    // folder `versionNo`.
    static std::string checkEntries(const std::string& archive, const std::string& versionNo);

    // The detached Ed25519 signature (64 raw bytes in `signatureFile`) of the archive, against the
    // update public key (64 hexadecimal digits).
    static std::string checkSignature(const std::string& archive, const std::string& signatureFile,
                                      const std::string& publicKeyHex);

    // The `historys` versions in reply order joined by "," ("" when there are none).
    static std::string historyPaths(const Json& reply);
};

}  // namespace qz

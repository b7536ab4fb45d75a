#pragma once

#include <string>

namespace qz {

// The file helpers of the hot update, on top of the platform's file operations. Failures are
// logged here and come back as false, so the updater only decides what to do next.
class UpdateFs {
public:
    // Deletes a file; true when it is gone (also when there was none).
    static bool remove(const std::string& path);
    // Everything after the last "/".
    static std::string basename(const std::string& path);
    static bool exists(const std::string& path);
    // Deletes a folder with everything in it, depth first; true when it is gone.
    static bool rmdir(const std::string& path);
};

}  // namespace qz

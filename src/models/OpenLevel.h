#pragma once

#include <string>

namespace qz {

// Whether a feature is unlocked at the current role's level, by the table "open_level" (`key` in
// upper case, `level`). The rows are read at first use and kept for the run.
class OpenLevel {
public:
    // True when open (also when the key has no row); when locked, false, with the alert
    // "等级达到%s级后开放" unless silent.
    static bool isOpen(const std::string& key, bool silent = false);
};

}  // namespace qz

#pragma once

#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>

namespace platform {

class UserDefaultError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The device's key-value store of strings: one JSON object of texts in a file of the writable
// folder. Sets stay in memory until flush(), which replaces the file atomically, so a crash
// mid-write loses nothing that an earlier flush stored. A file that cannot be read as such an
// object is logged and renamed aside, never silently emptied. Not a place for secrets.
class UserDefault {
public:
    static constexpr const char* kFileName = "UserDefault.json";
    // Bigger than anything the client stores; a bigger file is taken as damaged.
    static constexpr std::size_t kMaxFileBytes = 4 << 20;

    // Opens (or starts) the store in `folder`, which must exist.
    explicit UserDefault(std::filesystem::path folder, std::string fileName = kFileName);
    // Flushes what is not stored yet.
    ~UserDefault();
    UserDefault(const UserDefault&) = delete;
    UserDefault& operator=(const UserDefault&) = delete;

    std::string getStringForKey(const std::string& key, const std::string& defaultValue = "") const;
    void setStringForKey(const std::string& key, const std::string& value);
    // Writes the store to its file; false (with the error logged) when it could not.
    bool flush();

    const std::filesystem::path& path() const { return path_; }
    bool hasUnsavedChanges() const { return dirty_; }
    // Where the damaged file found at opening was moved; empty when there was none.
    const std::filesystem::path& setAsidePath() const { return setAside_; }

    // The store the client uses; the start-up installs it once the writable folder is known.
    static UserDefault& shared();
    static bool hasShared();
    // The caller keeps the store alive while installed; nullptr uninstalls.
    static void setShared(UserDefault* store);

private:
    void load();
    void setAside(const std::string& reason);

    std::filesystem::path path_;
    std::filesystem::path setAside_;
    std::map<std::string, std::string> values_;
    bool dirty_ = false;
};

}  // namespace platform

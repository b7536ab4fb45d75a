/*
 * Keeps string settings in a map and stores them as one JSON file. The constructor loads the file,
 * setStringForKey() changes only the map and marks it dirty, and flush() writes the whole map
 * back, at the latest from the destructor. A file that load() rejects goes through setAside(), and
 * the store starts without its values. The shared store is a plain pointer to an object owned
 * elsewhere.
 */
#include "platform/UserDefault.h"

#include <fstream>
#include <iterator>

#include "platform/Clock.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"

namespace platform {

namespace fs = std::filesystem;

namespace {

UserDefault* sharedStore = nullptr;

void logError(const std::string& text) {
    Console::shared().print("[ERR] UserDefault: " + text);
}

}  // namespace

UserDefault::UserDefault(fs::path folder, std::string fileName) : path_(std::move(folder) / fileName) {
    load();
}

UserDefault::~UserDefault() {
    // Only the installed store clears the pointer, so destroying another instance leaves shared()
    // working.
    if (sharedStore == this) sharedStore = nullptr;
    if (dirty_) flush();
}

std::string UserDefault::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const auto it = values_.find(key);
    return it == values_.end() ? defaultValue : it->second;
}

void UserDefault::setStringForKey(const std::string& key, const std::string& value) {
    auto [it, inserted] = values_.try_emplace(key, value);
    if (!inserted) {
        // Setting the value a key already has leaves dirty_ alone, so it causes no write at
        // destruction.
        if (it->second == value) return;
        it->second = value;
    }
    dirty_ = true;
}

bool UserDefault::flush() {
    Json object = Json::object();
    for (const auto& [key, value] : values_) object[key] = value;
    // A text that is not UTF-8 cannot go into JSON as it is; its bad bytes are stored as U+FFFD.
    const std::string text = object.dump(1, '\t', false, Json::error_handler_t::replace);
    const FileSystem::Result written = FileSystem::writeFileAtomically(path_, text);
    // dirty_ stays set after a failed write, so the next flush or the destructor tries again.
    if (!written) {
        logError(written.error);
        return false;
    }
    dirty_ = false;
    return true;
}

void UserDefault::load() {
    std::error_code ec;
    const fs::file_status status = fs::status(path_, ec);
    // A missing file is a normal first start: the map stays empty and nothing is logged.
    if (status.type() == fs::file_type::not_found) return;
    if (status.type() != fs::file_type::regular) {
        setAside("not a regular file");
        return;
    }
    const auto size = fs::file_size(path_, ec);
    if (ec) {
        setAside(ec.message());
        return;
    }
    // The size is checked before reading, so an oversized file is not pulled into memory. The
    // limit is 4194304 bytes, and a file of exactly that size still passes.
    if (size > kMaxFileBytes) {
        setAside("larger than " + std::to_string(kMaxFileBytes) + " bytes");
        return;
    }
    std::ifstream in(path_, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        setAside("cannot be read");
        return;
    }
    std::string why;
    const Json object = JsonReader::parse(text, "the text", &why);
    if (object.is_discarded()) {
        setAside(why);
        return;
    }
    if (!object.is_object()) {
        setAside("not a JSON object");
        return;
    }
    std::size_t skipped = 0;
    for (const auto& [key, value] : object.items()) {
        // From {"a": "x", "b": 5} only a is loaded, and skipped becomes 1.
        if (value.is_string()) {
            values_[key] = value.get<std::string>();
        } else {
            ++skipped;
        }
    }
    if (skipped > 0) {
        // Keep the good keys on disk at once, and the whole original beside them.
        setAside(std::to_string(skipped) + " value(s) that are not texts");
        flush();
    }
}

void UserDefault::setAside(const std::string& reason) {
    const auto stamp = static_cast<long long>(wallClock().nowMs());
    fs::path target;
    // The first name tried has no counter; if it is taken, "-1", "-2" and so on are appended, so
    // files set aside in the same millisecond get different names.
    for (int n = 0; n < 100; ++n) {
        target = path_.string() + ".corrupt-" + std::to_string(stamp) + (n ? "-" + std::to_string(n) : "");
        if (!FileSystem::exists(target)) break;
    }
    const FileSystem::Result moved = FileSystem::rename(path_, target);
    if (moved) {
        setAside_ = target;
        logError(path_.string() + " is damaged (" + reason + "); set aside as " + target.string());
    } else {
        // Left in place: the next flush replaces it, which is still better than refusing to start.
        logError(path_.string() + " is damaged (" + reason + ") and could not be set aside: " + moved.error);
    }
}

UserDefault& UserDefault::shared() {
    if (!sharedStore) throw UserDefaultError("UserDefault: no store installed (the writable folder is not known yet)");
    return *sharedStore;
}

bool UserDefault::hasShared() {
    return sharedStore != nullptr;
}

void UserDefault::setShared(UserDefault* store) {
    sharedStore = store;
}

}  // namespace platform

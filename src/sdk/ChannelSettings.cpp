/*
 * Turns two JSON documents, the channel records and the private keys, into one checked table keyed
 * by package id. load() reads the files and hands them to fromDocuments(), which checks each
 * record, stores it, and then writes the matching key into it. Structural mistakes therefore
 * surface while the table is built, whereas a missing key surfaces only when record() is asked for
 * that package.
 */
#include "sdk/ChannelSettings.h"

#include <exception>

#include "platform/FileUtils.h"
#include "platform/JsonReader.h"

namespace qz {

namespace {

// Each of these must be present as a text in a record; an empty text passes.
constexpr const char* kTextFields[] = {"channelId",      "channelName", "customParams", "displayName",
                                       "loginVerifyUrl", "packageName", "payNotifyUrl", "updateServer"};
// These may be left out, but when present they must be real booleans, so "true" in quotes is
// refused.
constexpr const char* kFlagFields[] = {"runintest", "needSdkLogin"};

// A read failure and a parse failure both leave as Error, so callers of load() have one type to
// handle.
Json readDocument(const char* file) {
    auto& files = platform::FileUtils::shared();
    std::string text;
    try {
        text = files.getStringFromFile(file);
    } catch (const std::exception& e) {
        throw Error(std::string(file) + ": cannot be read (" + e.what() + ")");
    }
    std::string why;
    Json document = platform::JsonReader::parse(text, file, &why);
    if (document.is_discarded()) throw Error(why);
    return document;
}

void checkRecord(const std::string& source, const std::string& id, const Json& record) {
    const std::string where = source + ": record " + id;
    if (!record.is_object()) throw Error(where + " is not a record");
    for (const char* name : kTextFields) {
        if (!record.contains(name) || !record.at(name).is_string()) {
            throw Error(where + ": " + name + " must be a text");
        }
    }
    for (const char* name : kFlagFields) {
        if (record.contains(name) && !record.at(name).is_boolean()) {
            throw Error(where + ": " + name + " must be true or false");
        }
    }
    if (record.contains("private_key") && !record.at("private_key").is_string()) {
        throw Error(where + ": private_key must be a text");
    }
    // The fields above are already known to be texts, so at() and get() cannot throw here. The
    // match matters because ClientInfo later copies packageName from the record over the id it was
    // looked up by.
    if (record.at("packageName").get<std::string>() != id) {
        throw Error(where + ": packageName differs from the package id");
    }
}

}  // namespace

ChannelSettings ChannelSettings::load() {
    const Json records = readDocument(kFile);
    // Starts as an empty object, not null, so that a build without the key file still passes the
    // is_object() check in fromDocuments().
    Json keys = Json::object();
    if (platform::FileUtils::shared().isFileExist(kKeysFile)) keys = readDocument(kKeysFile);
    return fromDocuments(records, keys);
}

ChannelSettings ChannelSettings::fromDocuments(const Json& records, const Json& keys, const std::string& source,
                                               const std::string& keysSource) {
    if (!records.is_object()) throw Error(source + ": must be a record of package ids");
    if (!keys.is_object()) throw Error(keysSource + ": must be a record of package ids");
    ChannelSettings settings;
    settings.source_ = source;
    settings.keysSource_ = keysSource;
    for (const auto& [id, record] : records.items()) {
        checkRecord(source, id, record);
        settings.records_[id] = record;
    }
    for (const auto& [id, key] : keys.items()) {
        // Never the key itself in a message.
        if (!key.is_string()) throw Error(keysSource + ": the key of " + id + " must be a text");
        if (!settings.has(id)) continue;  // a key kept for a channel this build no longer lists
        // Replaces a private_key the record brought along, so the key file wins when both have
        // one.
        settings.records_[id]["private_key"] = key;
    }
    return settings;
}

std::vector<std::string> ChannelSettings::packageIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, record] : records_.items()) ids.push_back(id);
    return ids;
}

// The reference points into this object and is valid only while it lives. An empty key counts as
// missing.
const Json& ChannelSettings::record(const std::string& packageId) const {
    if (!has(packageId)) throw Error(source_ + ": no channel settings for the package id \"" + packageId + "\"");
    const Json& found = records_.at(packageId);
    const auto key = found.find("private_key");
    if (key == found.end() || key->get<std::string>().empty()) {
        throw Error(source_ + ": no private_key for \"" + packageId + "\"; the build supplies it in " + keysSource_);
    }
    return found;
}

}  // namespace qz

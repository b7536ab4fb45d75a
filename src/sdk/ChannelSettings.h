#pragma once

#include <string>
#include <vector>

#include "lib/Error.h"

namespace qz {

// The channel settings: one record per package id (channel id and code, display name, login
// verification and pay notification addresses, private key, test and SDK-login flags, update
// server). The records come from kFile on the search path; the private keys are not part of the
// repository and come from kKeysFile, which the build supplies (a record may also carry its own).
class ChannelSettings {
public:
    static constexpr const char* kFile = "config/channels.json";
    static constexpr const char* kKeysFile = "config/channel_keys.json";

    // Reads both files. A missing or unusable kFile, or an unusable kKeysFile, throws Error naming
    // the file and what is wrong with it; a missing kKeysFile just means no keys.
    static ChannelSettings load();
    // The same checks on documents already read; `source` names them in errors.
    static ChannelSettings fromDocuments(const Json& records, const Json& keys, const std::string& source = kFile,
                                         const std::string& keysSource = kKeysFile);

    bool has(const std::string& packageId) const { return records_.contains(packageId); }
    std::vector<std::string> packageIds() const;
    // The record of a package id. Throws Error when there is none, or when it has no private key.
    const Json& record(const std::string& packageId) const;

private:
    Json records_ = Json::object();
    std::string source_ = kFile;
    std::string keysSource_ = kKeysFile;
};

}  // namespace qz

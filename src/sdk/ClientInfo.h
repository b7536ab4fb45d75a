#pragma once

#include <string>

#include "lib/Error.h"
#include "platform/PlatformKind.h"

namespace qz {

// The client information record: what the native shell reports of the build (client version and
// package id), merged with the channel settings of that build. It carries the channel's private
// key, so it has no text form and no dump: read the field you need.
class ClientInfo {
public:
    static ClientInfo& shared();

    // Empties the record (the process start; tests).
    void reset();

    // On a phone: the native shell's report, a JSON text with clientVersion and packageName
    // (Android: static getData of ANDROID_PACKAGE + "/ClientInfo"; iOS: class method data). A
    // report that cannot be read is logged and leaves the record without a package id.
    void loadNativeReport(platform::PlatformKind kind);
    // The desktop build: G_VERSION and the desktop's fixed package id.
    void loadDesktop(const std::string& packageName);

    // Copies every field of a channel settings record over the fields of the same name.
    void copyFrom(const Json& record);
    void setUpdateServer(const std::string& address);

    // A text field; "" when the record has no such text.
    std::string text(const std::string& name) const;
    // A flag field; false when absent.
    bool flag(const std::string& name) const;
    bool has(const std::string& name) const { return fields_.contains(name); }

    std::string clientVersion() const { return text("clientVersion"); }
    std::string packageName() const { return text("packageName"); }
    std::string channelId() const { return text("channelId"); }
    std::string channelName() const { return text("channelName"); }
    std::string customParams() const { return text("customParams"); }
    std::string displayName() const { return text("displayName"); }
    std::string loginVerifyUrl() const { return text("loginVerifyUrl"); }
    std::string payNotifyUrl() const { return text("payNotifyUrl"); }
    std::string private_key() const { return text("private_key"); }
    std::string updateServer() const { return text("updateServer"); }
    bool runintest() const { return flag("runintest"); }
    bool needSdkLogin() const { return flag("needSdkLogin"); }

private:
    ClientInfo() = default;
    Json fields_ = Json::object();
};

}  // namespace qz

/*
 * Keeps one process-wide JSON object of client fields, filled in layers: first the version and
 * package id from the native shell or the desktop settings, then the channel record on top. A
 * later write to a field replaces the earlier one. Readers go through text() and flag(), which
 * check the type and fall back to a default instead of throwing.
 */
#include "sdk/ClientInfo.h"

#include "lib/Config.h"
#include "lib/Log.h"
#include "platform/JsonReader.h"
#include "platform/NativeBridge.h"

namespace qz {

ClientInfo& ClientInfo::shared() {
    static ClientInfo info;
    return info;
}

void ClientInfo::reset() {
    fields_ = Json::object();
}

void ClientInfo::loadNativeReport(platform::PlatformKind kind) {
    auto& bridge = platform::NativeBridge::shared();
    platform::NativeResult result;
    if (kind == platform::PlatformKind::Android) {
        result =
            bridge.callStaticMethod(config().ANDROID_PACKAGE + "/ClientInfo", "getData", {}, "()Ljava/lang/String;");
    } else {
        result = bridge.callClassMethod("ClientInfo", "data", {});
    }
    if (!result.ok || !result.value.is_string()) {
        printLog("ERR", "ClientInfo: the native shell gave no report");
        return;
    }
    // Unparsable text needs no branch of its own: a discarded parse result is not an object
    // either, so the next check catches it.
    const Json report = platform::JsonReader::parse(result.value.get<std::string>(), "the native report");
    if (!report.is_object()) {
        printLog("ERR", "ClientInfo: the native report is not a JSON object");
        return;
    }
    // Only these two fields are taken over; others in the report are ignored. A packageName of 5,
    // say, is logged and not stored.
    for (const char* name : {"clientVersion", "packageName"}) {
        if (!report.contains(name)) continue;
        if (report.at(name).is_string()) {
            fields_[name] = report.at(name);
        } else {
            printLog("ERR", "ClientInfo: %s of the native report is not a text", name);
        }
    }
}

void ClientInfo::loadDesktop(const std::string& packageName) {
    fields_["clientVersion"] = config().G_VERSION;
    fields_["packageName"] = packageName;
}

// A merge, not a replacement: fields the record does not mention, such as a clientVersion loaded
// earlier, stay.
void ClientInfo::copyFrom(const Json& record) {
    if (!record.is_object()) throw Error("ClientInfo: channel settings record is not a record");
    for (const auto& [name, value] : record.items()) fields_[name] = value;
}

void ClientInfo::setUpdateServer(const std::string& address) {
    fields_["updateServer"] = address;
}

std::string ClientInfo::text(const std::string& name) const {
    const auto it = fields_.find(name);
    return it != fields_.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Only a stored boolean true gives true; a number 1 or a text "true" reads as false.
bool ClientInfo::flag(const std::string& name) const {
    const auto it = fields_.find(name);
    return it != fields_.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace qz

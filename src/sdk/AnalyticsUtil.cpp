/*
 * Forwards game events to a native class, with all values turned into text first. The public
 * methods name their arguments and pass them to send(), which picks the call form for the running
 * platform. Android matches arguments by position and iOS by name, so both the order and the names
 * in each list are part of the contract with the native side.
 */
#include "sdk/AnalyticsUtil.h"

#include <string>
#include <utility>
#include <vector>

#include "lib/Config.h"
#include "lib/Utils.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"

namespace qz {

namespace {

using Named = std::vector<std::pair<const char*, Json>>;

std::string text(const Json& value) {
    return logText(value);
}

// Just null is replaced; a numeric 0 or an empty string goes through as it is.
Json levelOrZero(const Json& levelId) {
    return levelId.is_null() ? Json("0") : levelId;
}

// One event; `androidOnly` events are not sent on iOS.
void send(const char* event, const Named& arguments, bool androidOnly = false) {
    const auto kind = platform::platformKind();
    auto& bridge = platform::NativeBridge::shared();
    if (kind == platform::PlatformKind::Android) {
        platform::NativeArguments values;
        std::string signature = "(";
        // The JNI signature grows with the values, one String per argument: two arguments give
        // "(Ljava/lang/String;Ljava/lang/String;)V". The names are unused here.
        for (const auto& [name, value] : arguments) {
            values.emplace_back(text(value));
            signature += "Ljava/lang/String;";
        }
        signature += ")V";
        bridge.callStaticMethod(config().ANDROID_PACKAGE + "/AnalyticsUtil", event, values, signature);
    } else if ((kind == platform::PlatformKind::IPhone || kind == platform::PlatformKind::IPad) && !androidOnly) {
        platform::NamedNativeArguments values;
        for (const auto& [name, value] : arguments) values.emplace(name, text(value));
        bridge.callClassMethod("AnalyticsUtil", event, values);
    }
}

}  // namespace

void AnalyticsUtil::reportError(const Json& errorText) {
    // With androidOnly set, iOS matches neither branch of send() and the event is dropped
    // silently.
    send("reportError", {{"error", errorText}}, true);
}

void AnalyticsUtil::startLevel(const Json& levelId) {
    send("startLevel", {{"levelId", levelOrZero(levelId)}});
}

void AnalyticsUtil::finishLevel(const Json& levelId) {
    send("finishLevel", {{"levelId", levelOrZero(levelId)}});
}

void AnalyticsUtil::failLevel(const Json& levelId) {
    send("failLevel", {{"levelId", levelOrZero(levelId)}});
}

void AnalyticsUtil::buy(const Json& itemId, const Json& amount, const Json& price) {
    send("buy", {{"itemId", itemId}, {"amount", amount}, {"price", price}});
}

void AnalyticsUtil::use(const Json& itemId, const Json& amount, const Json& price) {
    send("use", {{"itemId", itemId}, {"amount", amount}, {"price", price}});
}

void AnalyticsUtil::pay(const Json& realAmount, const Json& channelId, const Json& gold) {
    // The key "real_amount" is what iOS receives, so renaming it changes the native call there; on
    // Android its first place in the list is what counts.
    send("pay", {{"real_amount", realAmount}, {"channelId", channelId}, {"gold", gold}});
}

}  // namespace qz

/*
 * Forwards the channel operations to static Java methods through the native bridge, naming each
 * method's JNI signature. Requests with a record send it as JSON text, and callbacks pass through
 * wrap(), which turns the status text into a {code, msg} record. Some operations first ask the SDK
 * whether they are supported and do nothing, or answer false, when they are not.
 */
#include "sdk/UtilsAndroid.h"

#include <utility>

#include "platform/ErrorGuard.h"

namespace qz {

// Hands on only the value of the native result; its ok flag is dropped here, so callers cannot
// tell a failed call from its answer.
Json UtilsAndroid::call(const std::string& method, const std::string& signature, platform::NativeArguments arguments) {
    return platform::NativeBridge::shared().callStaticMethod(kClassPath, method, arguments, signature).value;
}

// The callback is moved into the returned closure, which owns it for as long as the bridge keeps
// it. A call without values is treated as a null status, which gives a record with a null code.
// The guard keeps errors thrown by the callback within this call.
platform::NativeCallback UtilsAndroid::wrap(Callback callback) {
    return [callback = orNothing(std::move(callback))](const std::vector<Json>& values) {
        platform::guard("channel SDK callback",
                        [&] { callback(parseStatusText(values.empty() ? Json(nullptr) : values.front())); });
    };
}

// A callback takes the place of an int in the signature, hence "(I)V"; the two must match.
void UtilsAndroid::setAccountStatusCallback(Callback callback) {
    call("setAccountStatusCallback", "(I)V", {wrap(std::move(callback))});
}

void UtilsAndroid::login() {
    call("login", "()V");
}

void UtilsAndroid::logout() {
    call("logout", "()V");
}

Json UtilsAndroid::getUserToken() {
    return call("getUserToken", "()Ljava/lang/String;");
}

Json UtilsAndroid::isSupportUserId() {
    return call("isSupportUserId", "()Z");
}

Json UtilsAndroid::getUserId() {
    return call("getUserId", "()Ljava/lang/String;");
}

Json UtilsAndroid::isLogined() {
    return call("isLogined", "()Z");
}

// No Android channel has a user centre; the SDK is not asked.
Json UtilsAndroid::isSupportUserCenter() {
    return false;
}

void UtilsAndroid::showUserCenter() {
    if (truthy(isSupportUserCenter())) call("showUserCenter", "()V");
}

Json UtilsAndroid::isSupportAdultd() {
    return call("isSupportAdultd", "()Z");
}

void UtilsAndroid::antiAddiction(const Json& record, Callback callback) {
    // When unsupported, the callback is never called, so callers must not wait for it.
    if (!truthy(isSupportAdultd())) return;
    call("antiAddiction", "(Ljava/lang/String;I)V", {jsonText(record), wrap(std::move(callback))});
}

Json UtilsAndroid::isAdultd() {
    if (!truthy(isSupportAdultd())) return false;
    return call("isAdultd", "()Z");
}

void UtilsAndroid::submitExtendData(const Json& record) {
    call("submitExtendData", "(Ljava/lang/String;)V", {jsonText(record)});
}

Json UtilsAndroid::isSupportToolBar() {
    return call("isSupportToolBar", "()Z");
}

void UtilsAndroid::createToolBar() {
    // Stricter than truthy(): only a boolean true creates the tool bar, so an answer of 1 does
    // not.
    if (isSupportToolBar() == Json(true)) call("createToolBar", "()V");
}

void UtilsAndroid::showFloatBar() {
    call("showFloatBar", "()V");
}

void UtilsAndroid::hideFloatBar() {
    call("hideFloatBar", "()V");
}

void UtilsAndroid::buy(const Json& order, Callback callback) {
    call("buy", "(Ljava/lang/String;I)V", {jsonText(order), wrap(std::move(callback))});
}

// The application ends only once the native side calls back. The values it passes are ignored, so
// wrap() is not used.
void UtilsAndroid::exit() {
    call("exit", "(I)V", {platform::NativeCallback([](const std::vector<Json>&) {
             platform::guard("channel SDK exit", [] { endApplication(); });
         })});
}

}  // namespace qz

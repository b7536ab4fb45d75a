/*
 * Forwards the channel operations to class methods of the native class, passing arguments by name:
 * "json" for a record as text, "handler" for a callback. Answers return as the bridge gave them.
 * Callbacks arrive with the code and message as separate values, which wrap() joins into one
 * record, so no status text is parsed here.
 */
#include "sdk/UtilsIOS.h"

#include <utility>

#include "lib/Utils.h"
#include "platform/ErrorGuard.h"

namespace qz {

// Only the value is passed on; whether the call succeeded is not reported to the caller.
Json UtilsIOS::call(const std::string& method, platform::NamedNativeArguments arguments) {
    return platform::NativeBridge::shared().callClassMethod(kClassName, method, arguments).value;
}

// Missing values become null, so msg is present in every record, unlike on Android, where a status
// without "|" leaves it out. A call with just 200 gives {code: 200, msg: null}. The code keeps the
// type the native side sent.
platform::NativeCallback UtilsIOS::wrap(Callback callback) {
    return [callback = orNothing(std::move(callback))](const std::vector<Json>& values) {
        platform::guard("channel SDK callback", [&] {
            const Json code = values.size() > 0 ? values[0] : Json(nullptr);
            const Json msg = values.size() > 1 ? values[1] : Json(nullptr);
            qz::log("code:", code, "msg:", msg);
            callback(Json{{"code", code}, {"msg", msg}});
        });
    };
}

void UtilsIOS::setAccountStatusCallback(Callback callback) {
    call("setAccountStatusCallback", {{"handler", wrap(std::move(callback))}});
}

void UtilsIOS::login() {
    call("login");
}

void UtilsIOS::logout() {
    call("logout");
}

// The native names of this method and getUserId() have no "get" prefix.
Json UtilsIOS::getUserToken() {
    return call("userToken");
}

Json UtilsIOS::isSupportUserId() {
    return call("isSupportUserId");
}

Json UtilsIOS::getUserId() {
    return call("userId");
}

Json UtilsIOS::isLogined() {
    return call("isLogined");
}

Json UtilsIOS::isSupportUserCenter() {
    return call("isSupportUserCenter");
}

void UtilsIOS::showUserCenter() {
    if (truthy(isSupportUserCenter())) call("showUserCenter");
}

Json UtilsIOS::isSupportAdultd() {
    return call("isSupportAdultd");
}

void UtilsIOS::antiAddiction(const Json& record, Callback callback) {
    // Without support the callback is dropped and never called.
    if (!truthy(isSupportAdultd())) return;
    call("antiAddiction", {{"json", jsonText(record)}, {"handler", wrap(std::move(callback))}});
}

Json UtilsIOS::isAdultd() {
    if (!truthy(isSupportAdultd())) return false;
    return call("isAdultd");
}

void UtilsIOS::submitExtendData(const Json& record) {
    call("submitExtendData", {{"json", jsonText(record)}});
}

Json UtilsIOS::isSupportToolBar() {
    return call("isSupportToolBar");
}

void UtilsIOS::createToolBar() {
    // Needs a boolean true; other answers that truthy() would accept do not create the tool bar.
    if (isSupportToolBar() == Json(true)) call("createToolBar");
}

void UtilsIOS::showFloatBar() {
    call("showFloatBar");
}

void UtilsIOS::hideFloatBar() {
    call("hideFloatBar");
}

void UtilsIOS::buy(const Json& order, Callback callback) {
    call("buy", {{"json", jsonText(order)}, {"handler", wrap(std::move(callback))}});
}

// Asks nothing of the SDK: the director and the process end at once, whereas Android waits for a
// native callback.
void UtilsIOS::exit() {
    endApplication();
}

}  // namespace qz

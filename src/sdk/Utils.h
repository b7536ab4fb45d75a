#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Error.h"
#include "platform/NativeBridge.h"
#include "platform/PlatformKind.h"

namespace qz {

// The channel SDK bridge: the operations of the native class ChannelUtils, one variant per
// platform (UtilsAndroid, UtilsIOS, and the desktop stub UtilsPlayer). Operations that answer hand
// back what the native method returned, unchecked, as the native bridge gave it.
class Utils {
public:
    // What every SDK callback gets: {code, msg}.
    using Callback = std::function<void(const Json& record)>;

    virtual ~Utils() = default;

    virtual void setAccountStatusCallback(Callback callback) = 0;
    virtual void login() = 0;
    virtual void logout() = 0;
    virtual Json getUserToken() = 0;
    virtual Json isSupportUserId() = 0;
    virtual Json getUserId() = 0;
    virtual Json isLogined() = 0;
    virtual Json isSupportUserCenter() = 0;
    virtual void showUserCenter() = 0;
    virtual Json isSupportAdultd() = 0;
    virtual void antiAddiction(const Json& record, Callback callback) = 0;
    virtual Json isAdultd() = 0;
    virtual void submitExtendData(const Json& record) = 0;
    virtual Json isSupportToolBar() = 0;
    virtual void createToolBar() = 0;
    virtual void showFloatBar() = 0;
    virtual void hideFloatBar() = 0;
    virtual void buy(const Json& order, Callback callback) = 0;
    virtual void exit() = 0;

    // The variant of the platform kind in force, made at its first use.
    static Utils& shared();
    // Forgets the variant (tests).
    static void reset();
    static std::unique_ptr<Utils> make(platform::PlatformKind kind);

    // An answer taken as yes: anything but nothing and false.
    static bool truthy(const Json& answer) { return !answer.is_null() && answer != Json(false); }
    // The Android status text "code|msg" as the callback record: the first piece read as a number
    // is `code` (null, and logged, when it is not one), the second is `msg` (absent without a
    // "|"); anything after a second "|" is dropped.
    static Json parseStatusText(const Json& status);

protected:
    // A record handed to the SDK as one JSON text (bad UTF-8 replaced, never a throw).
    static std::string jsonText(const Json& record) {
        return record.dump(-1, ' ', false, Json::error_handler_t::replace);
    }
    // A callback the caller left out does nothing.
    static Callback orNothing(Callback callback);
    // Ends the director, then the process.
    static void endApplication();
};

}  // namespace qz

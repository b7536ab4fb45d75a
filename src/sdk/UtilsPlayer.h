#pragma once

#include <functional>
#include <optional>
#include <string>

#include "sdk/Utils.h"

namespace qz {

// The channel bridge of the desktop development build: no channel SDK. The account counts as
// logged in and adult, nothing is supported, and a purchase becomes the developer command that
// grants the order's gold.
class UtilsPlayer : public Utils {
public:
    // The developer command frame: service 3, event 0, arguments [1, command text].
    static constexpr int kDevServiceId = 3;
    static constexpr int kDevEventId = 0;

    // Sends a frame at once, outside the request queue, reading no reply: the session puts its
    // `sendOrign` here once it exists.
    using SendOrign = std::function<void(int serviceId, int eventId, const Json& arguments)>;
    static void setSendOrign(SendOrign send);

    // The command of the build setting DEV_GOLD_COMMAND with `gold` in place of its placeholder
    // ("%b" or "%d"). Nothing when the setting is missing, has no placeholder, or `gold` is not a
    // whole number (a number without fraction, or a text of decimal digits).
    static std::optional<std::string> goldCommand(const Json& gold);

    void setAccountStatusCallback(Callback callback) override;
    void login() override;
    void logout() override;
    Json getUserToken() override;
    Json isSupportUserId() override;
    Json getUserId() override;
    Json isLogined() override;
    Json isSupportUserCenter() override;
    void showUserCenter() override;
    Json isSupportAdultd() override;
    void antiAddiction(const Json& record, Callback callback) override;
    Json isAdultd() override;
    void submitExtendData(const Json& record) override;
    Json isSupportToolBar() override;
    void createToolBar() override;
    void showFloatBar() override;
    void hideFloatBar() override;
    // Sends the gold grant; the callback is never called.
    void buy(const Json& order, Callback callback) override;
    void exit() override;
};

}  // namespace qz

#pragma once

#include <string>

#include "sdk/Utils.h"

namespace qz {

// The channel bridge on Android: static methods of the native ChannelUtils, each named with its
// type signature. Callbacks get the native status text "code|msg" as the callback record.
class UtilsAndroid : public Utils {
public:
    static constexpr const char* kClassPath = "com/drolm/channelapi/ChannelUtils";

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
    void buy(const Json& order, Callback callback) override;
    void exit() override;

private:
    Json call(const std::string& method, const std::string& signature, platform::NativeArguments arguments = {});
    static platform::NativeCallback wrap(Callback callback);
};

}  // namespace qz

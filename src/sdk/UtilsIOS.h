#pragma once

#include <string>

#include "sdk/Utils.h"

namespace qz {

// The channel bridge on iPhone and iPad: class methods of the native ChannelUtils with named
// arguments. Callbacks get the code and the message as the native side passes them.
class UtilsIOS : public Utils {
public:
    static constexpr const char* kClassName = "ChannelUtils";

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
    Json call(const std::string& method, platform::NamedNativeArguments arguments = {});
    static platform::NativeCallback wrap(Callback callback);
};

}  // namespace qz

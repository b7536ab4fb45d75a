#pragma once

#include <any>
#include <string>

#include "views/CCBView.h"

namespace qz {

// The currency bar at the top of the feature page container. Which counters show is chosen by its
// sequences ("Default", "Destiny", "Astrology", "Explore", "SecretShop").
class UserState : public CCBView {
    QZ_CLASS(UserState, CCBView)

    static constexpr double kRefreshInterval = 1.2;
    static constexpr int kDetectorItem = 110013;

    // Its row in ccb_map, so that layouts embedding "UserState" get the bar.
    static void registerClass();

    explicit UserState(const Json& options = Json::object());

    void updateRoleInfo();
    // The first argument is the emitter slot of an event listener and is ignored.
    void setTokenNum(const std::any& emitter, long long n);
    void setOutfitNum(const std::any& emitter, long long n);
    void setStars(long long n);
    void onAddCoin();

    void onNodeEnter() override;

private:
    bool refreshing_ = false;
    void setText(const char* outlet, const std::string& text);
};

}  // namespace qz

#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "views/CCBView.h"
#include "views/ViewStatic.h"

namespace qz {

class UserState;

// The feature page container: one full-screen view with a back button, the back list of pages
// (the last one on top and visible) and the currency bar.
class FeatureBgView : public ViewStatic<FeatureBgView> {
    QZ_CLASS(FeatureBgView, CCBView)

    static constexpr double kPageTopGap = 70;
    static constexpr double kRemoveDelay = 0.01;

    explicit FeatureBgView(const Json& options = Json::object());

    // Lines the background up with the main city's panorama; nothing when no main city runs.
    void adjustBg();
    // A page of exactly the class DungeonMapView is on the back list.
    bool isMapInBackList() const;
    void onBack();

    void addView(const platform::NodePtr& view);
    void setView(const platform::NodePtr& view);
    void setFillView(const platform::NodePtr& view);
    void addFillView(const platform::NodePtr& view);

    void setUserState(const std::string& name);
    void setStars(long long n);
    void setToken(long long n);
    void setOutfitNum(long long n);
    // Hooks of the main city's shop and gift openers; the container draws no shop background.
    void showShopBg() {}
    void hideShopBg() {}
    void setFunctionCorner(bool visible, const std::string& buttonName = "", std::function<void()> handler = {});

    std::shared_ptr<UserState> userState() const;

    void onNodeCleanup() override;

    std::vector<platform::NodePtr> sub_views;

private:
    void place(const platform::NodePtr& view, bool top);
    std::function<void()> cornerHandler_;
};

}  // namespace qz

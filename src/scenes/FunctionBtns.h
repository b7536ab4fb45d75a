#pragma once

#include <map>
#include <string>

#include "views/CCBView.h"
#include "views/common/PromptHelper.h"

namespace qz {

// The main city's collapsible column of menu buttons: five feature buttons in `btn_layer1` and
// `menu_btn`, which folds them away and carries a badge while any of theirs shows.
class FunctionBtns : public CCBView {
    QZ_CLASS(FunctionBtns, CCBView)

    static constexpr const char* kLayout = "ccb/views/FunctionBtns.ccbi";
    static constexpr const char* kOpenImage = "ui/buttons/menu_b.png";
    static constexpr const char* kClosedImage = "ui/buttons/menu_a.png";
    static constexpr double kBadgeCheck = 1;

    // The feature buttons and the screen each opens.
    static const std::map<std::string, std::string>& buttons();
    // The red-dot hooks of those screens by class name, set by the layer that builds each; a
    // screen without them gives its button no badge.
    static std::map<std::string, PromptHelper::ScreenClass>& prompts();

    // The "FunctionBtns" row of ccb_map, so the main layout's sub-document `btns` is this widget.
    static void registerClass();

    explicit FunctionBtns(const Json& options = Json::object());

    void onNodeEnter() override;

    void showBtnMenus();
    void hideBtnMenus();
    bool expanded() const { return expanded_; }
    // The image `menu_btn` shows now.
    const std::string& menuImage() const { return menuImage_; }
    platform::NodePtr menuBadge() const { return menuBadge_; }

private:
    void setMenuImage(const std::string& image);
    void checkBadges();

    bool expanded_ = true;
    bool badgeTimer_ = false;
    std::string menuImage_ = kOpenImage;
    platform::NodePtr menuBadge_;
};

}  // namespace qz

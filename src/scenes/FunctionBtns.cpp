/*
 * Builds a button bar from its layout: buttons open their screens, and the menu button shows or
 * hides the layer of buttons. A timer, started on the first enter, looks over the prompts in that
 * layer and shows a badge on the menu button, so a prompt is noticed even while the layer is
 * closed.
 */
#include "scenes/FunctionBtns.h"

#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "platform/scene/Sprite.h"
#include "platform/ui/ControlButton.h"
#include "views/CcbMap.h"
#include "views/ScreenOpeners.h"

namespace qz {

const std::map<std::string, std::string>& FunctionBtns::buttons() {
    static const std::map<std::string, std::string> table = {
        {"guard_btn", "GuardsView"},       {"equip_btn", "EquipsView"}, {"my_heros_btn", "AlignView"},
        {"treasure_btn", "TreasuresView"}, {"bag_btn", "BagTabView"},
    };
    return table;
}

// The constructor looks entries up once, so they have to be added before a bar is built.
std::map<std::string, PromptHelper::ScreenClass>& FunctionBtns::prompts() {
    static std::map<std::string, PromptHelper::ScreenClass> table;
    return table;
}

void FunctionBtns::registerClass() {
    if (!ccb_map().has("FunctionBtns")) ccb_map().add<FunctionBtns>("FunctionBtns");
}

FunctionBtns::FunctionBtns(const Json& options) : CCBView(options) {
    loadCCB(kLayout);
    for (const auto& [button, screen] : buttons()) {
        const auto node = getNode(button);
        // A layout may lack a button; it then gets neither handler nor prompt.
        if (!node) continue;
        const std::string name = screen;
        setHandler(button, [name](BaseClass&, platform::Node&) { ScreenOpeners::open(name); });
        const auto found = prompts().find(screen);
        // Both functions have to be set; a screen with only one of them gets no prompt.
        if (found != prompts().end() && found->second.havePrompt && found->second.promptModelsChange)
            PromptHelper::magic(node, found->second);
    }
    setHandler("menu_btn", [this](BaseClass&, platform::Node&) {
        if (expanded_) {
            Music::play("menu_close");
            hideBtnMenus();
        } else {
            Music::play("menu_open");
            showBtnMenus();
        }
    });
    // The badge is centred on the point at the button's full width and height, hidden until
    // checkBadges finds a prompt. Without a menu button it stays null, which checkBadges allows
    // for.
    if (const auto menu = getNode("menu_btn")) {
        menuBadge_ = platform::Sprite::create(PromptHelper::kPromptImage);
        menuBadge_->setName("menu_prompt");
        menuBadge_->setAnchorPoint({0.5, 0.5});
        menuBadge_->setPosition(menu->getContentSize().width, menu->getContentSize().height);
        menuBadge_->setVisible(false);
        menu->addChild(menuBadge_, 1);
    }
}

void FunctionBtns::onNodeEnter() {
    CCBView::onNodeEnter();
    // The node is shared by now, which its timers need.
    if (badgeTimer_) return;
    // Entering again must not add a second timer.
    badgeTimer_ = true;
    NodeExt(*this).schedule([this] { checkBadges(); }, kBadgeCheck);
}

void FunctionBtns::checkBadges() {
    const auto layer = getNode("btn_layer1");
    if (!layer || !menuBadge_) return;
    bool any = false;
    for (const auto& child : layer->getChildren()) {
        const std::string& name = child->getName();
        // Reads the child's own flag, so prompts count while the layer itself is hidden. The
        // suffix has 7 characters: "bag_btn_prompt" would count, a bare "_prompt" would not.
        if (child->isVisible() && name.size() > 7 && name.ends_with("_prompt")) any = true;
    }
    menuBadge_->setVisible(any);
}

void FunctionBtns::setMenuImage(const std::string& image) {
    menuImage_ = image;
    if (const auto menu = getNode<platform::ControlButton>("menu_btn")) {
        // Both states get the same picture, so pressing the button doesn't bring back the earlier
        // one.
        menu->setBackgroundForState(image, platform::ControlState::Normal, {6, 6, 12, 12});
        menu->setBackgroundForState(image, platform::ControlState::Highlighted, {6, 6, 12, 12});
    }
}

void FunctionBtns::showBtnMenus() {
    expanded_ = true;
    if (const auto layer = getNode("btn_layer1")) layer->setVisible(true);
    setMenuImage(kOpenImage);
}

// The flag changes even if the layout has no such layer, which keeps the toggle in step with the
// picture.
void FunctionBtns::hideBtnMenus() {
    expanded_ = false;
    if (const auto layer = getNode("btn_layer1")) layer->setVisible(false);
    setMenuImage(kClosedImage);
}

}  // namespace qz

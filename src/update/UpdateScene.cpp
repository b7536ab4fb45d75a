/*
 * Lays out the start-up screen from the window size: fixed artwork at creation, version labels and
 * a progress panel on demand. The later pieces are kept as members so that a repeated call
 * replaces them instead of stacking a second set. Progress can be set without opening the panel
 * first, because the setter opens it when there is no bar yet.
 */
#include "update/UpdateScene.h"

#include "lib/Device.h"
#include "platform/PlatformKind.h"
#include "platform/actions/ProgressTo.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"

namespace qz {

namespace {

std::string systemFont() {
    return device::fontNameFor(platform::devicePlatformName(platform::platformKind()));
}

std::shared_ptr<platform::Label> whiteLabel(const std::string& text) {
    auto label = platform::Label::createWithSystemFont(text, systemFont(), 25);
    label->setTextColor({255, 255, 255, 255});
    return label;
}

}  // namespace

UpdateScene::UpdateScene() = default;

std::shared_ptr<UpdateScene> UpdateScene::create() {
    auto scene = std::make_shared<UpdateScene>();
    // The constructor alone gives an empty scene; the artwork is added only here.
    scene->build();
    return scene;
}

void UpdateScene::build() {
    const auto& win = platform::Director::shared().getWinSize();
    auto background = platform::Sprite::create("res/scene/login.jpg");
    background->setPosition(win.width / 2, win.height / 2);
    addChild(background);
    auto logo = platform::Sprite::create("res/ui/creat/logo.png");
    logo->setPosition(win.width / 2, 483);
    addChild(logo);
}

void UpdateScene::showVersionLabels(const std::string& current, const std::string& target) {
    const auto& win = platform::Director::shared().getWinSize();
    // The new labels go to the same spots, so old ones left in place would show through the new
    // text.
    if (current_) current_->removeFromParent();
    if (target_) target_->removeFromParent();
    current_ = whiteLabel("当前版本:" + current);
    current_->setAnchorPoint({0, 0});
    current_->setPosition(200, 50);
    addChild(current_);
    target_ = whiteLabel("升级至版本:" + target);
    // Anchored by its right edge, so longer text grows to the left: in a window 960 wide the label
    // always ends at 760.
    target_->setAnchorPoint({1, 0});
    target_->setPosition(win.width - 200, 50);
    addChild(target_);
}

void UpdateScene::showProgress() {
    const auto& win = platform::Director::shared().getWinSize();
    // The bar and its text are children of the panel, so removing it takes them along; both
    // members are reassigned below.
    if (panel_) panel_->removeFromParent();
    panel_ = platform::Node::create();
    addChild(panel_);

    auto track = platform::Sprite::create("res/ui/bars/incidentthief_a.png");
    track->setPosition(win.width / 2, 100);
    panel_->addChild(track);

    bar_ = platform::ProgressTimer::create(platform::Sprite::create("res/ui/bars/incidentthief_b.png"));
    bar_->setType(platform::ProgressTimer::Type::Bar);
    // The midpoint on the left edge and a change rate along x only make the bar fill from left to
    // right at full height.
    bar_->setMidpoint({0, 0.5});
    bar_->setBarChangeRate({1, 0});
    bar_->setPercentage(0);
    bar_->setPosition(win.width / 2, 100);
    panel_->addChild(bar_);

    progressLabel_ = whiteLabel("");
    progressLabel_->setAnchorPoint({0.5, 0});
    progressLabel_->setPosition(win.width / 2, 116);
    panel_->addChild(progressLabel_);
}

void UpdateScene::setProgress(double percent, const std::string& text) {
    if (!bar_) showProgress();
    // An unfinished move is stopped first, otherwise two actions would set the percentage at the
    // same time. The text changes at once while the bar is still moving.
    bar_->stopAllActions();
    bar_->runAction(platform::ProgressTo::create(kProgressSeconds, percent));
    progressLabel_->setString(text);
}

}  // namespace qz

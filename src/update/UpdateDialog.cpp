/*
 * Assembles a message box from sprites and a label and routes touches on its two buttons to
 * confirm or dismiss. Creation builds the whole node tree first, and attaching it to a scene is a
 * separate step. Each button's listener reaches the dialog through a weak pointer, so a touch
 * arriving after the dialog is gone does nothing. Both ways of closing share one flag, which makes
 * the first one win and turns later calls into no-ops.
 */
#include "update/UpdateDialog.h"

#include "lib/Device.h"
#include "lib/Log.h"
#include "platform/PlatformKind.h"
#include "platform/ProcessExit.h"
#include "platform/scene/Director.h"
#include "platform/scene/Sprite.h"
#include "platform/touch/EventDispatcher.h"
#include "platform/touch/EventListenerTouchOneByOne.h"

namespace qz {

namespace {

constexpr platform::Color4B kTextColor{92, 63, 49, 255};

// The button's own rectangle in its parent's space holds the touch.
bool hits(const platform::Node& button, const platform::Touch& touch) {
    // A button without a parent has no space to convert the touch into, so it counts as missed.
    const platform::Node* parent = button.getParent();
    if (!parent) return false;
    return button.getBoundingBox().containsPoint(parent->convertTouchToNodeSpace(touch));
}

}  // namespace

UpdateDialog::UpdateDialog() = default;

std::shared_ptr<UpdateDialog> UpdateDialog::create(const std::string& text, std::function<void()> onOk) {
    auto dialog = std::make_shared<UpdateDialog>();
    // Building is kept out of the constructor because it calls shared_from_this, which needs an
    // owning shared_ptr to exist already. Until it has run, the label and both buttons are null
    // and their accessors must not be used.
    dialog->build(text, std::move(onOk));
    return dialog;
}

std::shared_ptr<UpdateDialog> UpdateDialog::show(const std::string& text, std::function<void()> onOk,
                                                 platform::Node* scene) {
    if (!scene) scene = platform::Director::shared().getRunningScene();
    if (!scene) {
        printLog("ERR", "update dialog without a scene: %s", text);
        // The OK action is dropped here without being run, so a caller that waits for it has to
        // test for null.
        return nullptr;
    }
    auto dialog = create(text, std::move(onOk));
    scene->addChild(dialog, kZOrder);
    return dialog;
}

void UpdateDialog::build(const std::string& text, std::function<void()> onOk) {
    onOk_ = std::move(onOk);
    const auto& win = platform::Director::shared().getWinSize();
    setContentSize(kWidth, kHeight);
    setAnchorPoint({0.5, 0.5});
    setPosition(win.width / 2, win.height / 2);

    auto background = platform::Sprite::create("ui/boxs/yesorno.png");
    background->setPosition(kWidth / 2, kHeight / 2);
    addChild(background);

    const std::string font = device::fontNameFor(platform::devicePlatformName(platform::platformKind()));
    label_ = platform::Label::createWithSystemFont(text, font, 22, {450, 150}, platform::TextHAlignment::Center,
                                                   platform::TextVAlignment::Center);
    label_->setTextColor(kTextColor);
    label_->enableShadow(kTextColor, {1, -1});
    label_->setPosition(270, 248);
    addChild(label_);

    // A shared pointer captured by the listeners would keep the dialog alive for as long as they
    // exist.
    std::weak_ptr<UpdateDialog> self = std::static_pointer_cast<UpdateDialog>(shared_from_this());
    ok_ = makeButton("ui/buttons/anniu_01.png", "确  定", "font/blue_button_font.fnt", 167, 58, [self] {
        if (auto dialog = self.lock()) dialog->confirm();
    });
    cancel_ = makeButton("ui/buttons/anniu_02.png", "取  消", "font/red_button_font.fnt", 381, 58, [self] {
        if (auto dialog = self.lock()) dialog->dismiss();
    });
}

platform::NodePtr UpdateDialog::makeButton(const std::string& image, const std::string& title, const std::string& font,
                                           double x, double y, std::function<void()> action) {
    auto button = platform::Sprite::create(image);
    button->setPosition(x, y);
    auto caption = platform::Label::create();
    caption->setBMFontFilePath(font);
    caption->setString(title);
    caption->setAnchorPoint({0.5, 0.5});
    const auto size = button->getContentSize();
    caption->setPosition(size.width / 2, size.height / 2);
    button->addChild(caption);
    addChild(button);

    auto listener = platform::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    platform::NodeHandle handle = button->handle();
    // Returning true claims the touch, and later moves and the end then come to this listener. A
    // touch that misses or finds the button hidden returns false and leaves the button unscaled.
    listener->onTouchBegan = [handle](platform::Touch& touch, platform::Event&) {
        const auto node = handle.lock();
        if (!node || !node->isVisible() || !hits(*node, touch)) return false;
        node->setScale(kPressedScale);
        return true;
    };
    listener->onTouchMoved = [handle](platform::Touch& touch, platform::Event&) {
        // Sliding off the button shows it released, and sliding back on shows it pressed again.
        if (const auto node = handle.lock()) node->setScale(hits(*node, touch) ? kPressedScale : 1.0);
    };
    listener->onTouchEnded = [handle, action = std::move(action)](platform::Touch& touch, platform::Event&) {
        const auto node = handle.lock();
        if (!node) return;
        // The scale is reset even when the release misses. The action runs only for a release on
        // the button, so sliding off first backs out of the press. The locked `node` keeps the
        // button alive while the action removes the dialog.
        node->setScale(1.0);
        if (hits(*node, touch)) action();
    };
    listener->onTouchCancelled = [handle](platform::Touch&, platform::Event&) {
        if (const auto node = handle.lock()) node->setScale(1.0);
    };
    platform::Director::shared().eventDispatcher().addEventListenerWithSceneGraphPriority(listener, button.get());
    return button;
}

void UpdateDialog::confirm() {
    if (closed_) return;
    // Set before anything else runs, so a call made from within the removal or the action returns
    // at once.
    closed_ = true;
    // The action may show the next dialog; this one is gone by then.
    auto keep = std::static_pointer_cast<UpdateDialog>(shared_from_this());
    // Moved into a local, so the callback and what it captured are released when this method
    // returns, even if someone still holds the dialog.
    auto action = std::move(onOk_);
    removeFromParent();
    if (action) action();
}

void UpdateDialog::dismiss() {
    if (closed_) return;
    closed_ = true;
    // The parent may hold the last reference, so without this one the removal could destroy the
    // dialog in the middle of its own method.
    auto keep = shared_from_this();
    removeFromParent();
    // The OK action is never run on this path; the director is told to end before the process
    // exits with code 0.
    platform::Director::shared().end();
    platform::ProcessExit::exit(0);
}

}  // namespace qz

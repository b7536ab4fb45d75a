/*
 * Builds a running scene with loaded tables, an application object and a recording audio engine
 * for widget tests, and takes it all down afterwards. A test puts its widget under root with add,
 * moves time with advance, taps with press or touches, and reads the outcome back as plain strings
 * through image and text. A hidden or absent outlet therefore shows up as a readable value in a
 * failed comparison. The search paths and the shared objects outlive a test, so what the
 * constructor sets up the destructor has to undo.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "platform/AudioEngine.h"
#include "platform/FileUtils.h"
#include "platform/SilentAudioEngine.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteFrame.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"
#include "views/CCBLayer.h"
#include "views/common/DragonBonesNode.h"

namespace testsupport {

// The icon and popup widgets on a running scene with the shipped tables, layouts and pictures,
// the application object (for the app events) and a silent audio engine that keeps what played.
class WidgetFixture : public SceneTest {
protected:
    WidgetFixture() {
        // The old paths are kept for the destructor, and the new ones are set before the config
        // and the application are loaded.
        paths_ = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        platform::AudioEngine::setShared(&audio);
        qz::GameConfig::shared().load();
        qz::App::load();
        frame();
        root = platform::Director::shared().getRunningScene();
    }
    ~WidgetFixture() override {
        // This body runs before the members are destroyed, so audio is still alive when the shared
        // engine pointer is cleared below. The widgets go first, while the application and the
        // tables still exist.
        if (root) root->removeAllChildren();
        root = nullptr;
        qz::App::unload();
        qz::AppHooks::clear();
        qz::GameConfig::shared().reset();
        platform::WorldClock::shared().reset();
        qz::DragonBonesNode::removeAllUnUsedBone();
        platform::TextureCache::shared().removeAllTextures();
        platform::AudioEngine::setShared(nullptr);
        platform::FileUtils::shared().setSearchPaths(paths_);
    }

    void advance(double seconds) { clock.advance(seconds, 1.0 / 60); }

    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> node) {
        root->addChild(node);
        return node;
    }

    // The picture a sprite outlet shows ("" when none), or "hidden".
    static std::string image(const qz::CCBLayer& view, const std::string& outlet) {
        const auto sprite = view.getNode<platform::Sprite>(outlet);
        if (!sprite) return "<no " + outlet + ">";
        if (!sprite->isVisible()) return "hidden";
        return imageOf(*sprite);
    }
    static std::string imageOf(const platform::Sprite& sprite) {
        // A texture set directly wins over the one behind a sprite frame.
        if (sprite.getTexture()) return sprite.getTexture()->key();
        if (sprite.getSpriteFrame() && sprite.getSpriteFrame()->getTexture())
            return sprite.getSpriteFrame()->getTexture()->key();
        return sprite.getMissingName();
    }
    static std::string text(const qz::CCBLayer& view, const std::string& outlet) {
        const auto label = view.getNode<platform::Label>(outlet);
        if (!label) return "<no " + outlet + ">";
        return label->isVisible() ? label->getString() : "hidden";
    }

    // A tap in the middle of the outlet, between two frames.
    void press(const qz::CCBLayer& view, const std::string& outlet) {
        advance(0.1);
        const auto node = view.getNode(outlet);
        // A failed ASSERT returns from press alone, so the calling test carries on without the
        // tap.
        ASSERT_TRUE(node) << outlet;
        const auto size = node->getContentSize();
        touches.tap(node->convertToWorldSpace({size.width / 2, size.height / 2}));
        advance(0.1);
    }

    platform::TouchInjector touches{platform::Director::shared().eventDispatcher()};
    platform::SilentAudioEngine audio;
    platform::Node* root = nullptr;

private:
    std::vector<std::string> paths_;
};

}  // namespace testsupport

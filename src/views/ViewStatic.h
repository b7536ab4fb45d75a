#pragma once

#include <memory>
#include <string>
#include <utility>

#include "lib/Display.h"
#include "lib/Events.h"
#include "lib/NodeExt.h"
#include "platform/Json.h"
#include "platform/scene/Node.h"
#include "platform/scene/Scene.h"
#include "views/ZOrderConfig.h"

namespace qz {

// The parts of the openers that do not depend on the class.
class ViewStaticBase {
public:
    enum class PageMode { WithBg, WithFillBg, InBg, InBgFill };

    // The view's close: the strategy its opener chose (the animated close of a masked popup), else
    // the immediate removal with clean-up.
    static void remove(platform::Node& view);
    static void setCloseStrategy(platform::Node& view, std::function<void()> close);

    // Centred on the design screen.
    static void centre(platform::Node& view);
    // Adds the node to the running scene; logs and skips when no scene runs.
    static void addToRunningScene(const platform::NodePtr& node, int zOrder);
    // The feature page container's part of the page openers: before the page is built, and with it.
    static void prepareContainer(PageMode mode);
    static void placeInContainer(const platform::NodePtr& view, PageMode mode);
    // Mask, tap rule, animation and close strategy of a masked popup (steps 2 to 5 and 7);
    // `raiseClose` raises the close event on the view if it still exists.
    static platform::NodePtr openWithMask(const platform::NodePtr& view, int zOrder, int maskTapFlag,
                                          const std::string& animation, std::function<void()> raiseClose);
    // Removes the mask 0.01 s later unless it is already gone (the view's "node_cleanup").
    static void removeMaskSoon(const platform::NodeHandle& mask);

    static constexpr double kMaskRemoveDelay = 0.01;
};

// The class-level openers of a screen class T (a CCBView or BaseView), taken in as a base:
//   class DialogView : public CCBView, public ViewStatic<DialogView> { ... };
// Every class has its own instance slot. A class changes how it is built by defining its own
// static `build(params)`, and what getInstance makes by defining its own static `createView`.
template <class T>
class ViewStatic : public ViewStaticBase {
public:
    // Construction only: the view with its options.
    static std::shared_ptr<T> build(const Json& params) { return T::template create<T>(params); }

    // The live instance, made with the class's createView when there is none and forgotten again
    // at that instance's "node_cleanup".
    static std::shared_ptr<T> getInstance() {
        auto& slot = instanceSlot();
        if (!slot) {
            std::shared_ptr<T> view = T::createView(Json::object());
            slot = view;
            view->bind("node_cleanup", [raw = view.get()] {
                if (instanceSlot().get() == raw) instanceSlot().reset();
            });
        }
        return slot;
    }
    static bool hasInstance() { return static_cast<bool>(instanceSlot()); }

    // The plain opener: swallowing taps, centred, on the running scene at Create.
    static std::shared_ptr<T> createView(const Json& params = Json::object()) {
        std::shared_ptr<T> view = T::build(params);
        NodeExt(view).makeTap();
        centre(*view);
        addToRunningScene(view, ZOrderConfig::Create);
        return view;
    }

    static std::shared_ptr<T> createWithBg(const Json& params = Json::object()) {
        return page(params, PageMode::WithBg);
    }
    static std::shared_ptr<T> createWithFillBg(const Json& params = Json::object()) {
        return page(params, PageMode::WithFillBg);
    }
    static std::shared_ptr<T> createInBg(const Json& params = Json::object()) { return page(params, PageMode::InBg); }
    static std::shared_ptr<T> createInBgFill(const Json& params = Json::object()) {
        return page(params, PageMode::InBgFill);
    }

    static std::pair<platform::ScenePtr, std::shared_ptr<T>> createScene(const Json& params = Json::object());

    // The modal popup over a dimming mask.
    static std::shared_ptr<T> createWithMask(const Json& params = Json::object(), int zOrder = ZOrderConfig::Mask,
                                             const std::string& closeEvent = "close", int maskTapFlag = 1,
                                             const std::string& animation = "default") {
        std::shared_ptr<T> view = T::build(params);
        std::weak_ptr<T> weak = view;
        platform::NodePtr mask = openWithMask(view, zOrder, maskTapFlag, animation, [weak, closeEvent] {
            if (auto v = weak.lock()) v->emit(closeEvent);
        });
        platform::NodeHandle maskHandle = mask;
        view->bind("node_cleanup", [maskHandle] { removeMaskSoon(maskHandle); });
        return view;
    }

private:
    static std::shared_ptr<T>& instanceSlot() {
        // Never destroyed: a live instance may outlast the scene graph at exit.
        static auto* slot = new std::shared_ptr<T>();
        return *slot;
    }
    static std::shared_ptr<T> page(const Json& params, PageMode mode);
};

// --- the openers that build a page or a scene ---------------------------------------------------
template <class T>
std::shared_ptr<T> ViewStatic<T>::page(const Json& params, PageMode mode) {
    // The container exists (and the bar is set where the opener asks) before the page is built.
    prepareContainer(mode);
    std::shared_ptr<T> view = T::build(params);
    NodeExt(view).makeTap();
    placeInContainer(view, mode);
    return view;
}

template <class T>
std::pair<platform::ScenePtr, std::shared_ptr<T>> ViewStatic<T>::createScene(const Json& params) {
    platform::ScenePtr scene = display::newScene();
    std::shared_ptr<T> view = T::build(params);
    scene->addChild(view);
    return {scene, view};
}

}  // namespace qz

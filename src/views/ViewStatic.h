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
#include "views/CCBView.h"
#include "views/ViewStaticBase.h"
#include "views/ZOrderConfig.h"

namespace qz {

// The class-level openers of the screen class Leaf, derived from Base (a CCBView or BaseView, or a
// screen class that has openers of its own). A class takes them in as its base, in one line:
//   class TabView : public ViewStatic<TabView> { QZ_CLASS(TabView, CCBView) ... };
//   class GuardView : public ViewStatic<GuardView, TabView> { QZ_CLASS(GuardView, TabView) ... };
// and its constructor initialises that base: `explicit GuardView(const Json& o) : ViewStatic(o) {}`.
// The openers of each level hide those of the level below, so every class opens as itself and has
// its own instance slot. A class changes how it is built by declaring its own static `build(params)`,
// and what getInstance makes by declaring its own static `createView`; such a declaration serves that
// class (a class derived from it declares its own again).
template <class Leaf, class Base = CCBView>
class ViewStatic : public Base, public virtual ViewStaticBase {
public:
    using Base::Base;

    // Construction only: the view with its options.
    static std::shared_ptr<Leaf> build(const Json& params) { return Leaf::template create<Leaf>(params); }

    // The live instance, made with the class's createView when there is none and forgotten again
    // at that instance's "node_cleanup".
    static std::shared_ptr<Leaf> getInstance() {
        auto& slot = instanceSlot();
        if (!slot) {
            std::shared_ptr<Leaf> view = Leaf::createView(Json::object());
            slot = view;
            view->bind("node_cleanup", [raw = view.get()] {
                if (instanceSlot().get() == raw) instanceSlot().reset();
            });
        }
        return slot;
    }
    static bool hasInstance() { return static_cast<bool>(instanceSlot()); }

    // The plain opener: swallowing taps, centred, on the running scene at Create.
    static std::shared_ptr<Leaf> createView(const Json& params = Json::object()) {
        std::shared_ptr<Leaf> view = Leaf::build(params);
        NodeExt(view).makeTap();
        centre(*view);
        addToRunningScene(view, ZOrderConfig::Create);
        return view;
    }

    static std::shared_ptr<Leaf> createWithBg(const Json& params = Json::object()) {
        return page(params, PageMode::WithBg);
    }
    static std::shared_ptr<Leaf> createWithFillBg(const Json& params = Json::object()) {
        return page(params, PageMode::WithFillBg);
    }
    static std::shared_ptr<Leaf> createInBg(const Json& params = Json::object()) {
        return page(params, PageMode::InBg);
    }
    static std::shared_ptr<Leaf> createInBgFill(const Json& params = Json::object()) {
        return page(params, PageMode::InBgFill);
    }

    // A new scene holding a new view.
    static std::pair<platform::ScenePtr, std::shared_ptr<Leaf>> createScene(const Json& params = Json::object()) {
        platform::ScenePtr scene = display::newScene();
        std::shared_ptr<Leaf> view = Leaf::build(params);
        scene->addChild(view);
        return {scene, view};
    }

    // The modal popup over a dimming mask.
    static std::shared_ptr<Leaf> createWithMask(const Json& params = Json::object(), int zOrder = ZOrderConfig::Mask,
                                                const std::string& closeEvent = "close", int maskTapFlag = 1,
                                                const std::string& animation = "default") {
        std::shared_ptr<Leaf> view = Leaf::build(params);
        std::weak_ptr<Leaf> weak = view;
        platform::NodePtr mask = openWithMask(*view, zOrder, maskTapFlag, animation, [weak, closeEvent] {
            if (auto v = weak.lock()) v->emit(closeEvent);
        });
        platform::NodeHandle maskHandle = mask;
        view->bind("node_cleanup", [maskHandle] { removeMaskSoon(maskHandle); });
        return view;
    }

private:
    static std::shared_ptr<Leaf>& instanceSlot() {
        // Never destroyed: a live instance may outlast the scene graph at exit.
        static auto* slot = new std::shared_ptr<Leaf>();
        return *slot;
    }

    static std::shared_ptr<Leaf> page(const Json& params, PageMode mode) {
        // The container exists (and the bar is set where the opener asks) before the page is built.
        prepareContainer(mode);
        std::shared_ptr<Leaf> view = Leaf::build(params);
        NodeExt(view).makeTap();
        placeInContainer(view, mode);
        return view;
    }
};

}  // namespace qz

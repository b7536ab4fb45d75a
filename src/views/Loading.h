#pragma once

#include <memory>

#include "platform/scene/Sprite.h"
#include "platform/touch/EventListenerTouchOneByOne.h"
#include "views/BaseView.h"

namespace qz {

// The busy spinner: one instance for the whole run, named "LoadingView". While shown it claims
// every touch that reaches its layer order; the gears appear 0.6 s after the last `show`. It
// survives scene changes (its listener and state with it) and joins the next running scene.
class Loading : public BaseView {
    QZ_CLASS(Loading, BaseView)

    static constexpr const char* kName = "LoadingView";
    static constexpr double kRevealDelay = 0.6;
    static constexpr double kGearTurn = 0.5;

    static std::shared_ptr<Loading> getInstance();
    // Takes the spinner off its scene; the object survives for the next getInstance.
    static void destroyInstance();
    // Fills the application object's spinner hooks.
    static void installHooks();

    Loading();

    void show();
    void hide();

    bool swallowTouches = false;
    std::shared_ptr<platform::Sprite> gear1;
    std::shared_ptr<platform::Sprite> gear2;

    // Raises no "node_onExit".
    void onNodeExit() override {}
    // A scene change must not drop the touch listener or the state: nothing is cleaned up.
    void cleanup() override {}

private:
    void ensureListener();
    void stopEverything();
    std::shared_ptr<platform::EventListenerTouchOneByOne> listener_;
};

}  // namespace qz

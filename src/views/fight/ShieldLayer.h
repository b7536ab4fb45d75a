#pragma once

#include <memory>
#include <string>

#include "lib/Controller.h"
#include "lib/TimerHandle.h"
#include "platform/scene/Node.h"

namespace qz {

// Locks the main city between the return from a replayed fight and the start of the next one the
// player asked for: at the next "MainScene_enter" a full-screen layer named "ShieldLayer" that
// swallows every tap goes over the running scene; it goes at the next "MainScene_exit", when the
// next challenge is refused ("fightResponseError" of the arena or the loot store), or after
// kTimeout, so a challenge that never starts cannot keep the city locked.
class ShieldLayer : public Controller {
    QZ_CLASS(ShieldLayer, Controller)

    static constexpr const char* kName = "ShieldLayer";
    static constexpr double kTimeout = 30;

    // Arms the shield for the next challenge of that type ("arena" or "loot"); an armed or laid
    // one goes first, so there are never two.
    static void arm(const std::string& type);
    // Removes the shield and forgets the armed one.
    static void reset();
    // The shield on the running scene, or null.
    static platform::Node* laid();

    explicit ShieldLayer(const std::string& type);
    void release() override;

private:
    void lay();
    void lift();

    TimerHandle timeout_;
    // The layer as laid: the city is no longer the running scene when its exit lifts it.
    std::weak_ptr<platform::Node> layer_;
};

}  // namespace qz

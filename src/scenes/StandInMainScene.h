#pragma once

#include <memory>
#include <string>

#include "views/BaseScene.h"

namespace platform {
class Label;
}

namespace qz {

// What stands in for the main city while it is not built: a labelled scene that keeps the main
// city's contract with the rest of the client (the push dispatcher's main-city step, the purge,
// the time scale, app().mainScene and "MainScene_enter").
class StandInMainScene : public BaseScene {
    QZ_CLASS(StandInMainScene, BaseScene)

    static constexpr const char* kName = "MainScene";
    static constexpr const char* kTitle = "主城 (stand-in): the main city is not built yet";
    static constexpr double kRefresh = 1;

    // Registers the stand-in as "MainScene" unless a real main city is registered; true when it did.
    static bool registerUnlessBuilt();
    // The main city replaces the running scene, and the channel's tool and float bars show.
    static void show();
    static std::shared_ptr<StandInMainScene> make(const Json& options = Json::object());

    explicit StandInMainScene(const Json& options = Json::object());

    void onNodeEnter() override;
    void onNodeExit() override;

    // The role's name, level, silver, gold, stamina and endurance under the title.
    std::string text() const;
    const std::shared_ptr<platform::Label>& label() const { return label_; }

private:
    void build();
    std::shared_ptr<platform::Label> label_;
};

}  // namespace qz

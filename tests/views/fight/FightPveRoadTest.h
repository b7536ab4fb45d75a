#pragma once

#include <memory>
#include <string>

#include "lib/App.h"
#include "models/LevelModels.h"
#include "models/RoleModels.h"
#include "platform/scene/Director.h"
#include "platform/touch/TouchInjector.h"
#include "scenes/MainScene.h"
#include "support/FramePump.h"
#include "support/NodeSearch.h"
#include "support/WiredGameTest.h"
#include "views/fight/BattleWiring.h"
#include "views/fight/FightController.h"
#include "views/fight/FightPve.h"
#include "views/fight/FightWin.h"
#include "views/fight/screen/FightPauseView.h"
#include "views/fight/screen/FightView.h"

namespace qz::fight::test {

// The client as it starts, logged in to the test game server and in the main city, with
// dungeon fights of the server's levels. One login per test program: the stores of a second login
// in the same process are not freed.
class FightPveRoadTest : public testsupport::WiredGameTest {
protected:
    FightPveRoadTest() : WiredGameTest("qz_fight_pve_road_") {}
    ~FightPveRoadTest() override { qz::fight::FightController::is_auto() = false; }

    void logIn() { ASSERT_TRUE(logInToTheCity()); }
    static int fightNpcs(const testsupport::TestGameServer& server) {
        int n = 0;
        for (const auto& r : server.requests()) n += r.service == "INSTANCE.fightNpc";
        return n;
    }

    void tap(const qz::CCBLayer& layer, const std::string& outlet) {
        const auto node = layer.getNode(outlet);
        ASSERT_TRUE(node) << outlet;
        finger.tap(node->convertToWorldSpace({node->getContentSize().width / 2, node->getContentSize().height / 2}));
        clock.advance(1.0 / 60);
    }
    std::shared_ptr<qz::FightPve> fight(const std::shared_ptr<qz::LevelModels>& level, const qz::Json& teams,
                                        int star) {
        qz::FightPve::Options options;
        options.record = level;
        options.npc_teams = teams;
        options.level_id = level->id();
        options.star = star;
        return qz::FightPve::create(options);
    }

    platform::TouchInjector finger;
};

}  // namespace qz::fight::test

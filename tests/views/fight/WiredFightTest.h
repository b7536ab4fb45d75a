#pragma once

#include "models/RoleModels.h"
#include "scenes/Wiring.h"
#include "support/ModelsTest.h"
#include "views/fight/BattleWiring.h"

namespace qz::fight::test {

// The game's and the battle's wiring over the models fixture, with the role in the game.
class WiredFightTest : public testsupport::ModelsTest {
protected:
    WiredFightTest() {
        qz::Wiring::install();
        qz::fight::BattleWiring::install();
        // The wiring sets the role store up afresh: the role enters again.
        if (!qz::RoleModels::curRole()) {
            qz::RoleModels::refresh(qz::Json::array({{{"id", 1001}, {"name", "甲"}, {"level", 12}}}),
                                    {{"clear", true}});
            qz::RoleModels::first()->enterGame();
            session.answer({{"message", 1}});
        }
    }
};

}  // namespace qz::fight::test

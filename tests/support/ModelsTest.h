#pragma once

#include <memory>
#include <string>
#include <vector>

#include "lib/Model.h"
#include "support/PushSession.h"
#include "support/SceneTest.h"

namespace testsupport {

// The fixture of the game-data stores: the application object and an account on a running scene,
// the shipped tables on the search path, a session that keeps requests and pushes for the test,
// and a role (level 12, 500 prestige, `chatNum` 3) in the game.
class ModelsTest : public SceneTest {
protected:
    class Account : public qz::Model<Account> {};

    ModelsTest();
    ~ModelsTest() override;

    // Answers the oldest request; its service is checked.
    qz::Json answer(const std::string& service, const qz::Json& reply, const qz::Json& error = false);
    // Records every raising of the events on the emitter as "name" (listeners stay for the test).
    void record(qz::Events& emitter, const std::vector<std::string>& names);

    PushSession session;
    std::shared_ptr<Account> account;
    std::vector<std::string> raised;
};

}  // namespace testsupport

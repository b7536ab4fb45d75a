/*
 * Decides what follows the loading: a role at tutorial step 1 goes to the tutorial fight when its
 * hook is set and the debug switch is off; otherwise the main scene opens.
 */
#include "scenes/EnterGame.h"

#include "data/Common.h"
#include "lib/App.h"
#include "lib/Config.h"
#include "lib/Log.h"
#include "models/RoleModels.h"
#include "scenes/GameHooks.h"

namespace qz {

namespace {

// A missing or non-numeric step counts as not the first, so having no role leads to the main
// scene.
bool atFirstStep(const Json& rookieId) {
    return rookieId.is_number() && rookieId.get<double>() == 1;
}

const Json& systemKey(const char* key) {
    const Json& config = App::system_config();
    const auto it = config.find(key);
    if (it == config.end()) throw Error(std::string("the server configuration has no ") + key);
    return *it;
}

}  // namespace

bool tutorialFightFollows(const Json& rookieId) {
    return atFirstStep(rookieId) && !config().DEBUG_CLOSE_FIGHTGUIDE && bool(GameHooks::shared().fightGuide);
}

Json tutorialFightOptions(const Json& avatar) {
    const std::optional<int>& picked = app().user_sex;
    // A picked sex wins; without one, avatar 1 gives 1 and anything else 0. So no pick and avatar
    // 2 end at the BOY key.
    const int sex = picked ? *picked : (avatar.is_number() && avatar.get<double>() == 1 ? 1 : 0);
    Json teams = Json::array();
    for (double id : common::string2NumberList(systemKey("BATTLE_ROOKIE_NPCTEAM"), ",")) teams.push_back(id);
    return {{"npcteams", teams},
            {"myteamid", systemKey(sex == 1 ? "BATTLE_ROOKIE_PLAYER_GIRL" : "BATTLE_ROOKIE_PLAYER_BOY")}};
}

void EnterGame() {
    const auto role = RoleModels::curRole();
    const Json rookieId = role ? role->field("rookieId") : Json();
    if (atFirstStep(rookieId) && !config().DEBUG_CLOSE_FIGHTGUIDE) {
        // After the outer test only an unset hook can make this false. The role is not null here,
        // as a null one fails atFirstStep.
        if (tutorialFightFollows(rookieId)) {
            GameHooks::newFightGuide(tutorialFightOptions(role->field("avatar")));
            return;
        }
        printLog("GAME", "the tutorial fight (FightGuide) is not available yet: the main city opens instead");
    }
    GameHooks::openMainScene();
}

}  // namespace qz

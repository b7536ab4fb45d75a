/*
 * Answers a line-up request from built-in data instead of the network. install() fills two screen
 * hooks: one names the guard store as the event source, the other emits the team on that store.
 * The answer is raised inside the request itself, so a screen has to listen before it asks, and
 * the guard store must be set up by then.
 */
#include "scenes/TeamInfoStandIn.h"

#include "lib/Log.h"
#include "models/GuardModels.h"
#include "views/ScreenHooks.h"

namespace qz {

Json TeamInfoStandIn::team(const Json& roleId) {
    // Both cards carry the requested roleId, but their keys differ: the second has no bone or rgb
    // and an empty relations list. Braced pairs that start with a string become a Json object, so
    // the lists are spelled Json::array to stay arrays.
    return Json::array({
        {{"id", 1},
         {"roleId", roleId},
         {"level", 30},
         {"name", "赵云"},
         {"realm", 0},
         {"quality", 4},
         {"career", 2},
         {"grow", 14},
         {"hp", 3200},
         {"attack", 540},
         {"defense", 210},
         {"magicDefense", 180},
         {"sp", 95},
         {"icon_head", "heads/head_180101"},
         {"bone", "hero_180101"},
         {"rgb", "255,255,255"},
         {"outfits", Json::array({{{"type", 5}, {"icon", "icons/equip_200001"}, {"quality", 2}, {"strongNum", 10}},
                                  {{"type", 2}, {"icon", "icons/equip_210001"}, {"quality", 2}}})},
         {"relations",
          Json::array({{{"name", "五虎上将"}, {"active", true}}, {{"name", "常山之龙"}, {"active", false}}})}},
        {{"id", 2},
         {"roleId", roleId},
         {"level", 28},
         {"name", "主角"},
         {"realm", 2},
         {"quality", 3},
         {"career", 1},
         {"grow", 12},
         {"hp", 2800},
         {"attack", 420},
         {"defense", 260},
         {"magicDefense", 150},
         {"sp", 80},
         {"icon_head", "heads/head_leader"},
         {"outfits", Json::array({{{"type", 3}, {"icon", "icons/equip_220001"}, {"quality", 3}}})},
         {"relations", Json::array()}},
    });
}

void TeamInfoStandIn::install() {
    auto& hooks = ScreenHooks::shared();
    hooks.teamInfoEvents = []() -> EventSource* { return GuardModels::store().get(); };
    hooks.getTeamInfo = [](const Json& roleId) {
        printLog("VIEW", "the line-up of another role comes from a fixed team until the guard store asks the server");
        GuardModels::store()->emit("gotTeamInfo", team(roleId));
    };
}

}  // namespace qz

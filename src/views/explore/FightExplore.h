#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "lib/Controller.h"
#include "platform/scene/Texture.h"

namespace qz {

class FightView;

namespace fight {
class FightController;
}

// The explore fight: the player's line-up against the drawn spirit's npc team, on the device, on a
// random arena background (normal explore) or over the frozen camera picture (camera explore). A
// win sends "EXPLORE.explore" {type} and shows the award; a loss sends nothing. Either way the fight
// scene pops and, 0.1 s later, the driver is released and raises "end".
class FightExplore : public Controller {
    QZ_CLASS(FightExplore, Controller)

    static constexpr double kReleaseDelay = 0.1;

    // Options: npcTeamId, explore_type (1 normal, 2 camera). `picture` is held until the release.
    static std::shared_ptr<FightExplore> start(const Json& options, const platform::TexturePtr& picture,
                                               std::function<void()> ended);

    // The fight's static data for a type, a team and the line-up: a random scene of
    // FIGHT_PVP_SCENES (type 1; none there: no map) or no map (type 2); the npc ids of the team by
    // position, then the line-up's card configs; the pet's config.
    static Json fightStaticData(int type, const Json& npcTeamId, const std::vector<Json>& heros,
                                const std::function<double()>& random);

    FightExplore(const Json& options, platform::TexturePtr picture);
    ~FightExplore() override;

    // The preload, then the battle scene, pushed; the actions play as the dungeon fight plays them.
    void begin();
    void onFightEnd(bool lost);
    // Pops the fight scene; the release follows 0.1 s later (once).
    void back();
    void release() override;

    std::vector<Json> heros;
    Json npcTeamId;
    int explore_type = 1;
    platform::TexturePtr camera_texture2d;
    std::unique_ptr<fight::FightController> pFightController;
    std::shared_ptr<FightView> fightView;
    std::function<double()> random;

private:
    void startFight();
    void showResult(bool win, const Json& award);

    std::weak_ptr<FightExplore> self_;
    bool leaving_ = false;
    bool ended_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz

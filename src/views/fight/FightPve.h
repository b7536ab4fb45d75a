#pragma once

#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "lib/Controller.h"
#include "models/LevelModels.h"
#include "views/fight/FightController.h"

namespace qz {

class FightView;

// One dungeon fight on the device: preload, the battle scene, the level's npc teams wave after
// wave, the story and event hooks, the outcome through the level record and the result dialog with
// fight again. It keeps itself alive from construction to release.
class FightPve : public Controller {
    QZ_CLASS(FightPve, Controller)

    class Options {
    public:
        std::shared_ptr<LevelModels> record;
        Json npc_teams = Json::array();  // one npc team id per wave
        Json level_id;                   // its `npc_time` is read through LevelModels::find
        int star = 1;                    // 1 easy, 2 normal, 3 hard
        Json event;                      // the dungeon event record, or null
    };

    // Made and started: everything follows from the construction.
    static std::shared_ptr<FightPve> create(Options options);
    // `unload` of the story dialogues; while empty, release logs it as not available.
    static std::function<void()>& storyUnload();
    // The players of a fight on the screen: the screen's timed ones, the instant ones while the
    // start-up has filled none.
    static fight::PlayerFactory players();

    explicit FightPve(Options options);
    ~FightPve() override;

    // Once; a second call does nothing.
    void release() override;

    // The wave's chance of the dungeon event for wave `index` of `count`, and the draw (1-100) it
    // is compared with.
    static bool eventComes(int index, int count, int r);

    std::array<long, 6> heros{};
    int batchIndex = 0;
    int batchCount = 0;
    bool isPlay = false;
    std::shared_ptr<fight::FightController> pFightController;
    std::shared_ptr<FightView> fightView;

    const Options& options() const { return options_; }

private:
    void begin();
    void enterScene();
    void runToNext();
    void startFight();
    void onFightEnd();
    void onRoundOut();
    void report(int endType);
    void onResult(int endType, const Json& reply);
    void back();
    void again();
    void retire();
    void after(double seconds, std::function<void()> fn);
    bool loadable() const;
    Json staticData() const;

    Options options_;
    std::shared_ptr<FightPve> keep_;
    std::vector<std::shared_ptr<fight::FightController>> retired_;
    bool enteredDungeon_ = false;
};

}  // namespace qz

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "lib/Controller.h"
#include "lib/TimerHandle.h"

namespace qz {

class FightView;

// The replay of a fight the server computed and pushed as one report: the fighters placed as the
// report says, each bout's attack units played one after another by report players, nothing rolled
// on the device. It runs as its own pushed battle scene and ends with "play_end", or, when a battle
// scene is running already, as a bare battle view over it, which ends with the app event "pvp_end".
class FightPvp : public Controller {
    QZ_CLASS(FightPvp, Controller)

    static constexpr double kOverlayDelay = 0.3;
    static constexpr double kEndDelay = 1.5;
    static constexpr double kBonusStep = 0.3;
    static constexpr double kBonusVfxDepth = 70;
    static constexpr const char* kPlayerClass = "ReportSkillController";

    // The report player of one attack unit on the view, started at once; it calls nextAttack when
    // the turn passes on and playEnd when the action has finished showing, once each. Filled by the
    // battle's wiring; while empty each unit hands on at the next frame, unshown.
    using PlayUnit = std::function<void(FightView& view, const Json& attackUnit, std::function<void()> nextAttack,
                                        std::function<void()> playEnd)>;
    static PlayUnit& playUnit();

    // `new` with {fight_data}: checks the report, then starts its replay.
    static std::shared_ptr<FightPvp> create(const Json& report);

    explicit FightPvp(const Json& options = Json::object());
    ~FightPvp() override;
    void release() override;

    int roundIndex = 0;
    int roundCount = 0;
    Json staticData;
    std::shared_ptr<FightView> fightView;
    bool in_pve = false;
    std::string attack_animal_id;
    Json boutunit;

private:
    void start();
    void refuse(const std::string& why);
    void onPreloaded();
    void sceneMode();
    void overlayMode();
    void begin();
    void place();
    // Plays the pets' bonuses; returns how long the replay waits for them.
    double showBonuses();
    void nextBout();
    void playNextUnit();
    bool playable(Json& unit) const;
    void feedLeftPet(const std::string& actor, const Json& unit);
    void onPlayerEnd();
    void finish();
    // Runs fn on the view after the delay, unless the driver is released first.
    void later(std::function<void()> fn, double seconds);
    std::function<void()> guarded(std::function<void()> fn);

    Json report_;
    std::size_t nextBout_ = 0;
    std::size_t nextUnit_ = 0;
    Json lessEffects_ = Json::array();
    int running_ = 0;
    bool ending_ = false;
    bool finished_ = false;
    TimerHandle overlayTimer_;
    std::weak_ptr<FightPvp> self_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz

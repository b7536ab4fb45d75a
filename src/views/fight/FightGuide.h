#pragma once

#include <memory>
#include <string>

#include "lib/Controller.h"
#include "views/fight/ActionPlayer.h"
#include "views/fight/FightController.h"

namespace qz {

class FightView;

// A new role's first fight: the prepared team with the player's avatar against the waves of
// BATTLE_ROOKIE_NPCTEAM, scripted by FightRookie; it leaves only for the main city.
class FightGuide : public Controller {
    QZ_CLASS(FightGuide, Controller)

    static constexpr int kSceneId = 3;
    static constexpr int kRotationAngle = 50;
    static constexpr int kRotationTime = 10;
    static constexpr double kEntrySeconds = 5;
    static constexpr double kEndDelay = 2;
    static constexpr const char* kIntro = "qingjingdonghua";
    static constexpr const char* kHeroFlash = "event_01";
    static constexpr int kHeroFlashFrames = 8;
    static constexpr double kHeroFlashDelay = 0.15;
    // The npc ids that stand for the player's avatar.
    static bool isAvatar(long npcId) { return npcId == 190001 || npcId == 190006; }

    // `new` with {npcteams, myteamid}: the tutorial runs until it releases itself at the main city.
    static void start(const Json& options);
    static std::shared_ptr<FightGuide>& current();
    // The portrait (`head`) of the player's avatar on the player's side; null when none stands.
    static Json avatarHead();

    explicit FightGuide(const Json& options = Json::object());
    ~FightGuide() override;
    void release() override;

    Json npcteams = Json::array();
    long myteamid = 0;
    int batchCount = 0;
    int batchIndex = 0;
    std::unique_ptr<fight::FightController> pFightController;
    std::shared_ptr<FightView> fightView;

    Json getFightStaticData();
    void onPush();
    void runToNext();
    void onFightNext();
    void showOtherHeros();
    void startFight();
    void onFightEnd();
    void clean();

private:
    void begin();
    void toMainCity(const std::string& why);
    std::function<void()> guarded(std::function<void()> fn);

    bool ending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz

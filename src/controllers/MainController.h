#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Controller.h"
#include "lib/Session.h"
#include "lib/Singleton.h"
#include "lib/TimerHandle.h"

namespace qz {

// The in-game push dispatcher, made at each game login and ended at each close and by the app's
// reset: it applies the server's pushes to the models, copies the currencies of every reply into
// the role, re-reads energy and stamina every 180 s and after the background, keeps the last pushed
// fight and card lottery for the screens that replay them, and ends the game on a login elsewhere.
class MainController : public Controller, public Singleton<MainController> {
    QZ_CLASS(MainController, Controller)

    static constexpr double kResyncPeriod = 180;
    static constexpr double kEnterDelay = 0.5;
    static constexpr double kBackgroundLimit = 1200;
    static constexpr const char* kOtherLoginText = "您的帐号已在异地登录!\n请注意帐号安全！游戏即将退出.";
    // The pushes it listens to, in the order it binds them.
    static const std::vector<std::string>& pushes();

    // What it reaches in the parts built above it; an empty hook is logged as not available.
    struct Hooks {
        // `new` of FightPvp with `fight_data`: the replay of a pushed report. It raises "play_end"
        // once it has played to its end; it is released through the controller base.
        std::function<std::shared_ptr<Controller>(const Json& report)> newFightPvp;
        // The level-up popup (RoleUpgradeBox) with a level-up record, at that layer order.
        std::function<void(const Json& levelUp, int zOrder)> roleUpgradeBox;
        // `start` and `isInBattle` of Rookie.
        std::function<void(const Json& rookieId)> rookieStart;
        std::function<bool()> isInBattle;
    };
    static Hooks& hooks();

    // The single dispatcher, made when there is none.
    static MainController& init() { return Singleton<MainController>::init(); }

    MainController();
    ~MainController() override;

    // Sends INSTANCE.getPhysical and INSTANCE.getPower without the spinner; each successful reply
    // goes into the role in the game.
    void syncPower();
    // The PvP result info of the last pushed fight (null without one) and the card lottery result
    // (null when none is waiting); the lottery result is taken.
    std::pair<Json, Json> getLastFightResult();

    void release() override;

    // --- fields -------------------------------------------------------------------------------------
    Json fight_result;
    Json lottery_result;
    std::deque<Json> levelup_results;
    Json rookie = 0;
    bool in_pvp = false;
    bool otherLogin = false;
    std::optional<double> _background_time;
    TimerHandle _power_handle;

    // The handlers, one per push and event (tests call them through the session and the app).
    void onMainSceneEnter();
    void onOutfitNew(const Json& data);
    void onMercenaryNew(const Json& data);
    void onShowFight(const Json& report);
    void onGetLotteryResult(const Json& data);
    void onRoleGoldChange(const Json& data);
    void onRoleExpChange(const Json& data);
    void onNewRookie(const Json& data);
    void onOtherLogin(const Json& data);
    void onRevData(const Json& reply);

protected:
    void clearOwnFields() override;

private:
    void onEnterForeground();
    void onPvpEnd();
    void listenToPushes();
    void showLevelUp(const Json& levelUp);
    void releaseReplay();

    Session* session_ = nullptr;
    std::vector<std::pair<std::string, Callback>> pushListeners_;
    std::shared_ptr<Controller> replay_;
    std::vector<TimerHandle> enterTimers_;
    // The continue function of a replay may be called after the dispatcher has gone.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qz

#pragma once

#include <functional>
#include <memory>
#include <string>

#include "models/ModelRequest.h"
#include "views/CCBView.h"

namespace platform {
class ProgressTimer;
}

namespace qz {

class DragonBonesNode;
class RankView;

// The world boss page: the shared boss with its hit points, the player's damage share and rank,
// the attack with its cooldown and the revives, the silver and gold inspires, automatic fighting
// from VIP 5, last event's leaders and the time left. Each attack is a fight the server computes;
// its replay ends in the award popup.
class WorldBossView : public CCBView {
    QZ_CLASS(WorldBossView, CCBView)

    static constexpr const char* kLayout = "ccb/views/worldBoss/WorldBossView.ccbi";
    static constexpr double kTick = 0.2;
    static constexpr int kAutoVip = 5;
    static constexpr const char* kVipText = "需要VIP等级5，是否前往充值提升VIP等级？";
    static constexpr const char* kNobody = "虚位以待";
    static constexpr const char* kInspireFailed = "鼓舞失败";

    explicit WorldBossView(const Json& options = Json::object());

    // The boss data ("WORLDBOSS.openActivityScene").
    void loadInfo(const Json& data);
    void showBoss();
    void showRank();
    void attack();
    void onAuto();
    void setLastTime(const Json& seconds);
    void setSurplusTime(const Json& seconds);
    // The continuation of this page's replayed attack.
    void onFightPlayEnd(std::function<void()> next);
    void tick();

    void onNodeEnter() override;
    void onNodeCleanup() override;

    // "hh:mm:ss" of whole seconds; hours shown whole.
    static std::string timeText(double seconds);

    double currentHp = 0;
    double maxHp = 0;
    int status = 0;
    bool opened = false;
    double addValue = 0;
    double remainTime = 0;  // ms
    double lastTime = -1;   // s; -1 while not counting
    double surplusTime = 0;
    int currentAutomatic = 0;
    Json lastHp;
    Json lastAward;
    double startTime = 0;
    // From the attack request until its replay is answered or the request fails: one at a time.
    bool attacking = false;
    // This page's attack succeeded and its replay has not been answered yet.
    bool fightAsked = false;
    std::shared_ptr<DragonBonesNode> boss;
    std::shared_ptr<platform::ProgressTimer> bar;
    std::shared_ptr<RankView> rankView;
    // The floating number's point as fractions of the view's size (30-70 %); tests replace it.
    std::function<double()> random;

private:
    void showHp();
    void showAttackInfo(const Json& harm, double max);
    void showAuto();
    void placeBoss(const Json& npcTeamId);
    void floatNumber(const std::string& text, const platform::Vec2& at, double scale);
    void floatFailure();
    void setText(const char* outlet, const std::string& text);
    void showTimes();
    void listenPushes();
    void onStatusPush(const Json& record);
    void onDataPush(const Json& record);
    void onHarmPush(const Json& record);
    void send(const std::string& service, const Json& args, std::function<void(const Json& reply)> done);

    ModelRequest::Listener statusPush_;
    ModelRequest::Listener dataPush_;
    ModelRequest::Listener harmPush_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool ticking_ = false;
};

}  // namespace qz

#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/Events.h"
#include "platform/scene/Geometry.h"
#include "views/BaseScene.h"

namespace platform {
class Label;
class ProgressTimer;
class EventListenerTouchOneByOne;
}  // namespace platform

namespace qz {

class CCBLayer;
class FunctionBtns;

// The main city: the dragged panorama with its buildings, the status bar, the menu column, the
// side buttons, their markers and countdowns, and the bulletin line. Entered by replacing the
// running scene; battles are pushed over it and pop back to it.
class MainScene : public BaseScene {
    QZ_CLASS(MainScene, BaseScene)

    static constexpr const char* kName = "MainScene";
    static constexpr const char* kLayout = "ccb/scenes/MainScene.ccbi";
    static constexpr double kSnapTime = 0.3;
    static constexpr double kSoftMargin = 100;
    static constexpr double kTapSlop = 10;
    static constexpr double kStatusRefresh = 2;
    static constexpr double kStartDelay = 0.4;
    static constexpr double kCountDownTick = 0.2;
    static constexpr double kOnlineTick = 0.8;
    static constexpr double kBulletinScroll = 10;
    static constexpr double kBulletinSlide = 0.5;
    static constexpr double kBulletinHeight = 30;
    static constexpr std::size_t kBulletinQueueMax = 50;

    // One `zhucheng` row as the city holds it.
    struct Building {
        Json row;
        std::string system;  // empty for decoration
        double locked = 0;
        bool lock = false;
        platform::NodePtr node;
        platform::NodePtr board;
    };
    struct BulletinEntry {
        std::string text;
        double type = 0;
    };

    // The red-dot rules of the screens built above this layer (MailView, FairiesView); empty until
    // those screens land, which leaves their badges off.
    struct Hooks {
        std::function<bool()> mailHavePrompt;
        std::function<bool()> fairiesHavePrompt;
        std::function<std::vector<EventSource*>()> fairiesPromptModels;
    };
    static Hooks& hooks();

    static void registerScene();
    // The main city replaces the running scene, and the channel's tool and float bars show.
    static void show();
    static std::shared_ptr<MainScene> make(const Json& options = Json::object());
    // The running main city, or null.
    static std::shared_ptr<MainScene> current();

    explicit MainScene(const Json& options = Json::object());
    // A hub dropped without its cleanup (the director's reset) still lets go of the stores.
    ~MainScene() override;

    void onNodeEnter() override;
    void onNodeExit() override;
    void onNodeCleanup() override;

    // The snap moves of the drag.
    void scrollToLeft();
    void scrollToRight();
    void showBtnMenus();
    void hideBtnMenus();

    // Runs the entry named by a building's `system` ("ShowArena" runs onShowArena); false, after
    // "entry function undefined:" and the name, when there is no such entry.
    bool runEntry(const std::string& system);
    static bool hasEntry(const std::string& system);

    void onShowLevelChapter();
    void onShowArena();
    void onShowWorldBoss();
    void onShowEvent();
    void onShowTake();
    void onShowAstrology();
    void onShowGift();
    void onShowSecretShop();
    void onShowShop();
    void onShowDestiny();
    void onShowRefining();
    void onShowMail();
    void onShowFairy();
    void onShowPackage();
    void onShowOnlineAward();
    void onShowPayGift();
    void onShowTask();
    void onAddCoin();
    void onShowRoleInfo();
    void onShowHero();

    // The status reply of the world boss (also fed by the world boss screen's opening reply).
    void onGetBossTime(const Json& error, const Json& reply);
    void onGetPrayState(const Json& error, const Json& reply);
    void onGetDailyTask(const Json& error, const Json& reply);
    // A bulletin text to scroll, or none to resume the queue on the running scene.
    void showBulletin(const std::optional<std::string>& text = std::nullopt, double type = 0);

    // Opening on level-up and the opening show.
    void openBuildings(double level);
    void showUnlockedFunctions();

    const std::shared_ptr<CCBLayer>& ccb() const { return ccb_; }
    platform::Node* city() const { return city_.get(); }
    const std::vector<Building>& buildings() const { return buildings_; }
    const std::vector<std::size_t>& openingQueue() const { return openingQueue_; }
    const std::deque<BulletinEntry>& bulletinQueue() const { return bulletinQueue_; }
    const std::shared_ptr<FunctionBtns>& btns() const { return btns_; }
    int outBorder() const { return outBorder_; }
    double worldBossCountDown() const { return worldBossCountDown_; }
    double prayCountDown() const { return prayCountDown_; }
    // The bar displays of physical power and stamina.
    const std::shared_ptr<platform::ProgressTimer>& physicalBar() const { return physicalBar_; }
    const std::shared_ptr<platform::ProgressTimer>& enduranceBar() const { return enduranceBar_; }

    // The building node made from a row as the city shows it (nothing placed or named).
    static platform::NodePtr makeBuildingNode(const Json& row);
    static platform::NodePtr makeBoardNode(const Json& row);

    // The status bar from the role, the account and the team.
    void refreshStatus();

private:
    void build();
    void setupNotices();
    void setupButtons();
    void setupRequests();
    void setupStatusBar();
    void setupDrag();
    void setupTaps();
    void buildCity();
    void setupBadges();
    void setupAppEvents();
    void startScenery();
    void startIdle(Building& building);
    void onFirstEnter();
    void tickCountDowns();
    void tickOnline();
    void askBossStatus();
    void showAstrologyDot();
    void showMailDot();
    void showFairyDot();
    void dot(const std::string& board, bool on, int anchor);
    void movePayGift();
    void nextOpeningShow();
    platform::NodePtr board(const std::string& system) const;
    platform::NodePtr outlet(const std::string& name) const;
    void setShown(const std::string& name, bool shown) const;
    // The strip of the running scene, made on first use.
    platform::NodePtr bulletinBox() const;
    void startBulletin(const platform::NodePtr& box, const std::string& text);
    void endBulletin(const platform::NodePtr& box);
    std::weak_ptr<MainScene> weakSelf();

    std::shared_ptr<CCBLayer> ccb_;
    platform::NodePtr city_;
    std::shared_ptr<FunctionBtns> btns_;
    std::vector<Building> buildings_;
    std::vector<std::size_t> openingQueue_;
    bool showMoving_ = false;

    int outBorder_ = 0;
    std::optional<int> dragTouch_;
    platform::Vec2 dragStart_;
    double cityStartX_ = 0;
    std::optional<int> tapTouch_;
    std::size_t tapBuilding_ = 0;
    platform::Vec2 tapStart_;

    std::shared_ptr<platform::ProgressTimer> physicalBar_;
    std::shared_ptr<platform::ProgressTimer> enduranceBar_;
    double nameWidth_ = 0;
    double powerWidth_ = 0;
    bool leaderMissingLogged_ = false;
    std::string headIcon_;

    double worldBossCountDown_ = 0;
    std::int64_t startTime_ = 0;
    double prayCountDown_ = -1;
    std::int64_t startTime2_ = 0;
    bool bossInFlight_ = false;
    std::deque<BulletinEntry> bulletinQueue_;

    bool entered_ = false;
    Callback bossPush_;
    Callback taskPush_;
};

}  // namespace qz

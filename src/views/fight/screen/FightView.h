#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "lib/Controller.h"
#include "platform/scene/Scene.h"
#include "views/ViewStatic.h"
#include "views/fight/ActionPlayer.h"
#include "views/fight/FightMapJinView.h"
#include "views/fight/FightMapView.h"
#include "views/fight/FightView.h"
#include "views/fight/FightWaveEntry.h"
#include "views/fight/screen/FightViewFighter.h"
#include "views/fight/screen/FightViewStage.h"
#include "views/fight/screen/FighterFactory.h"

namespace qz {

// The battle screen: both armies on their slots, the pet skill bar, auto, speed, pause and skip.
// The flow drives it through the engine's view interface; the fight's timing runs as delays on
// `map_layer1` and on nodes under `fight_layer`, so pausing those layers freezes the fight.
class FightView : public ViewStatic<FightView>, public fight::FightView {
    QZ_CLASS(FightView, CCBView)

    static constexpr int FIGHT_SCENE_TAG = 9527;
    static constexpr const char* kLayout = "ccb/views/fight/FightView.ccbi";

    // The options record of a battle scene (scene_id, rotation_angle, rotation_time, no_map,
    // unit_ids, fairy_ids, vfx_ids, is_pvp), merged over the defaults.
    static Json defaults();
    // A new scene tagged FIGHT_SCENE_TAG holding a new view.
    static std::pair<platform::ScenePtr, std::shared_ptr<FightView>> createScene(const Json& params = Json::object());
    // Loads the fight's textures, then calls done; the fight preload is reached through preloadHook.
    static void preload(const Json& params, std::function<void()> done);
    using PreloadHook = std::function<void(const Json& params, std::function<void()> done)>;
    static PreloadHook& preloadHook();
    // What new views build their fighters with (filled by the client's start-up).
    static FighterFactory& fighterFactory();
    // The players a fight on this screen plays its actions with (filled by the client's start-up).
    static fight::PlayerFactory& playerFactory();

    // The speed step shared by every battle view for the app's lifetime: 1, 2 or 3.
    static int& speedStep();
    static double stepScale(int step);

    explicit FightView(const Json& options = Json::object());
    // A view with its own fighter factory (tests, other drivers).
    FightView(const Json& options, FighterFactory factory);

    // The engine's view interface.
    void addLeftUnit(int position, const fight::FightUnit& unit) override;
    void addRightUnit(int position, const fight::FightUnit& unit) override;
    void loadLeftFairySkills(const Json& skills) override;
    void setLeftFairy(const fight::FightUnit& pet) override;
    void setRightFairy(const fight::FightUnit& pet) override;
    void updateRound(int roundIndex, int roundCount) override;
    void onFairyEnergyChange(double energy) override;
    void performWithDelay(std::function<void()> fn, double seconds) override;
    fight::FighterNode* getUnitById(const std::string& id) override;
    void onDoFairySkill(std::function<void(long)> handler) override;

    platform::NodePtr getUnitNodeById(const std::string& id) const;
    // True on the left, false on the right, nothing when no fighter carries the id.
    std::optional<bool> isLeftByUId(const std::string& id) const;
    platform::Vec2 getTeamCenterPosByUId(const std::string& id) const;
    void removeAllUnits();
    void allPlay(const std::string& animation);
    void addNode(const platform::NodePtr& node, int zOrder = 0);
    void addToFightLayer(const platform::NodePtr& node, int zOrder = 1);
    void updateBatch(int current, int total);
    void showUI();

    // A wave's entry (docs/battle-view.md); `move` needs the background.
    void move(double seconds, std::function<void()> done);
    void showBoss(std::function<void()> done);
    void hideBoss();
    void showBossWarning();
    void showStartAnim(std::function<void()> done);

    // The whole fight (named apart from the node's own pause and resume, which they build on).
    void pauseFight();
    void resumeFight();
    // The background and the view's delays only; fighters stand, then move again.
    void pauseMap();
    void resumeMap();
    void hidePauseBtn();
    void showPauseBtn();
    void showPass();
    void hideMap();
    void hideFightLayer();
    void showFightLayer();
    void unableAuto();
    void lockAutoBtn();
    void lockSpeed();
    void playAnimalShade(const std::string& unitId);
    void revertAnimalShade();

    // Tap handlers.
    void onPause();
    void onPass();
    void onAutoTap();
    void onChangeSpeed();
    void onX1Speed();
    void onX2Speed();
    void onX3Speed();
    void makeSpeed();
    void onFairySkillTap(long skillId);

    class Fighter {
    public:
        std::string id;
        platform::NodePtr node;
        fight::FighterNode* fighter = nullptr;
        bool isFairy = false;
        bool isBoss = false;
        std::shared_ptr<fight::FightEntryFighter> entry;
    };
    class FairySkill {
    public:
        long id = 0;
        bool lock = false;
        int energy = 0;
        platform::NodePtr txt;
        platform::NodePtr icon;
        platform::NodePtr holder;
        platform::NodePtr icon_vfx;
    };

    std::vector<Fighter> leftArmy;
    std::vector<Fighter> rightArmy;
    std::vector<FairySkill> fairy_skills;
    bool _pause = false;
    // Pet skills playing now: the shade and the slow motion hold while any plays.
    int is_animal_skilling = 0;
    platform::NodePtr shade;
    // The background views; null with `no_map`.
    std::shared_ptr<fight::FightMapView> mapView;
    std::shared_ptr<fight::FightMapJinView> mapJinView;
    // The driver; released once when the player quits.
    std::shared_ptr<Controller> fight_controller;

    void onNodeCleanup() override;

private:
    platform::NodePtr playIconVfx(platform::Node& holder, const std::string& key, bool loop);
    platform::NodePtr need(const std::string& outlet) const;
    // After its clean-up the flow's calls reach nothing (a flow not yet released still calls).
    bool cleanedUp() const { return !mapLayer1_; }
    void setUp();
    Fighter& place(std::vector<Fighter>& army, const fight::FightUnit& unit, bool enemy, const std::string& marker,
                   int zOrder);
    void applySpeed(int step);
    void applyTimeScale() const;
    double roleLevel() const;
    void onQuit();

    FighterFactory factory_;
    FightViewStage stage_{*this};
    fight::FightWaveEntry entry_{stage_};
    platform::NodePtr mapLayer1_;
    std::function<void(long)> doFairySkill_;
    platform::Size energyFull_;
    bool speedLocked_ = false;
};

}  // namespace qz

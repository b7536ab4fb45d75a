/*
 * Runs the battle screen: it puts fighters made by the factory on the layout's markers and shows
 * rounds, pet energy, speed and pause. Construction fills in defaults, loads the layout, then runs
 * setUp, which checks the outlets that later calls fetch by name. The flow adds units and pet
 * skills, energy changes light the skill icons, and a tap on one hands its id back to the flow.
 * Pausing acts on three layers and the shared skeleton clock, speed on the shared scheduler. Once
 * cleanup drops mapLayer1_, the guarded flow calls do nothing.
 */
#include "views/fight/screen/FightView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "data/TableMetaHelper.h"
#include "lib/Display.h"
#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeExt.h"
#include "models/ModelReply.h"
#include "models/RoleModels.h"
#include "platform/Scheduler.h"
#include "platform/scene/Label.h"
#include "platform/scene/LayerColor.h"
#include "platform/scene/Sprite.h"
#include "platform/skeleton/WorldClock.h"
#include "views/Tipsbox.h"
#include "views/common/ColorUtil.h"
#include "views/fight/FightController.h"
#include "views/fight/screen/FightPauseView.h"

namespace qz {

namespace {

constexpr const char* kTag = "FIGHT";

std::string format(const char* fmt, long value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, value);
    return buf;
}

// A null node or one that is not a label is passed over without an error.
void setText(const platform::NodePtr& node, const std::string& text) {
    if (auto label = std::dynamic_pointer_cast<platform::Label>(node)) label->setString(text);
}

}  // namespace

Json FightView::defaults() {
    return {{"scene_id", 1},
            {"rotation_angle", 30},
            {"rotation_time", 10},
            {"no_map", false},
            {"unit_ids", {1, 2, 3, 4}},
            {"fairy_ids", Json::array()},
            {"vfx_ids", Json::array()},
            {"is_pvp", false}};
}

std::pair<platform::ScenePtr, std::shared_ptr<FightView>> FightView::createScene(const Json& params) {
    auto made = ViewStatic::createScene(params);
    made.first->setTag(FIGHT_SCENE_TAG);
    return made;
}

// The hook is allocated once and not freed, so the reference stays valid even while other statics
// are destroyed at exit. The two factory accessors below work the same way.
FightView::PreloadHook& FightView::preloadHook() {
    static auto* hook = new PreloadHook();
    return *hook;
}

// An installed hook takes over done and decides when it runs. Without one, done runs before this
// call returns, so the caller must be ready for that.
void FightView::preload(const Json& params, std::function<void()> done) {
    if (preloadHook()) return preloadHook()(params, std::move(done));
    printLog(kTag, "FightPreLoad is not available yet");
    if (done) done();
}

FighterFactory& FightView::fighterFactory() {
    static auto* factory = new FighterFactory();
    return *factory;
}

fight::PlayerFactory& FightView::playerFactory() {
    static auto* factory = new fight::PlayerFactory();
    return *factory;
}

int& FightView::speedStep() {
    static int step = 1;
    return step;
}

// Step 1 already scales time by 1.2, and so does a step other than 2 or 3.
double FightView::stepScale(int step) {
    return step == 3 ? 1.7 : step == 2 ? 1.5 : 1.2;
}

// The view takes its own copy of the shared factory, so filling or changing the shared one later
// affects only views built afterwards.
FightView::FightView(const Json& options) : FightView(options, fighterFactory()) {}

FightView::FightView(const Json& options, FighterFactory factory) : ViewStatic(options), factory_(std::move(factory)) {
    if (!factory_.valid()) throw Error("FightView: no fighter factory (the battle's start-up fills it)");
    const Json base = defaults();
    for (const auto& [key, value] : base.items()) {
        // Only absent keys are filled: a scene_id of 7 stays 7, and a key present with a null
        // value stays null.
        if (!fields().contains(key)) fields()[key] = value;
    }
    loadCCB(kLayout);
    // Has to follow loadCCB, because setUp finds its nodes by outlet name in the loaded layout.
    setUp();
}

// Throws instead of returning null, so callers can use the result at once.
platform::NodePtr FightView::need(const std::string& outlet) const {
    auto node = getNode(outlet);
    if (!node) throw Error(std::string("FightView: outlet ") + outlet + " missing from " + kLayout);
    return node;
}

void FightView::setUp() {
    static const char* const required[] = {
        "map_layer1",   "map_layer2",      "fight_layer",      "left_fairy",     "right_fairy",    "left_center",
        "right_center", "round_sp",        "round_txt",        "team_sp",        "batch_txt",      "toolbar",
        "energy_bar",   "energy_rate_txt", "skill_info_layer", "skill_name_txt", "skill_cost_txt", "skill_intro_txt",
        "auto_sp_a",    "auto_sp_b",       "pause_btn",        "pass_btn",       "x1_btn",         "x2_btn",
        "x3_btn",       "iconlock",        "event_role",       "event_name"};
    // Checking the list here makes an incomplete layout fail at construction instead of in the
    // middle of a fight.
    for (const char* outlet : required) need(outlet);
    // Every delay of the fight goes through here: the layer is kept at hand.
    mapLayer1_ = need("map_layer1");
    for (int i = 1; i <= 6; ++i) {
        // The markers stay hidden; place hangs a fighter on the marker's parent, beside the marker
        // and not under it.
        need("hero_pos_" + std::to_string(i))->setVisible(false);
        need("npc_pos_" + std::to_string(i))->setVisible(false);
    }
    for (int i = 1; i <= 3; ++i) {
        need("skill_icon" + std::to_string(i));
        need("skill_lock" + std::to_string(i));
        need("skill_txt" + std::to_string(i))->setVisible(false);
    }
    need("round_sp")->setVisible(false);
    need("team_sp")->setVisible(false);
    need("iconlock")->setVisible(false);
    for (const char* centre : {"left_center", "right_center"}) {
        // Made transparent, yet still in use: getTeamCenterPosByUId reads the position of these
        // nodes.
        need(centre)->setOpacity(0);
        need(centre)->setLocalZOrder(40);
    }
    need("left_fairy")->setOpacity(0);
    need("right_fairy")->setOpacity(0);
    need("toolbar")->setLocalZOrder(100);
    need("skill_info_layer")->setVisible(false);

    // The flag lives outside the view, so a new battle opens with the auto choice it held before.
    need("auto_sp_b")->setVisible(fight::FightController::is_auto());
    NodeExt(need("auto_sp_a")).makeTap([this] { onAutoTap(); });
    setHandler("pause_btn", [](BaseClass& self, platform::Node&) { static_cast<FightView&>(self).onPause(); });
    setHandler("pass_btn", [](BaseClass& self, platform::Node&) { static_cast<FightView&>(self).onPass(); });
    for (const char* button : {"x1_btn", "x2_btn", "x3_btn"}) {
        // The three buttons share one handler, since a tap moves on from the current step
        // whichever button shows it.
        setHandler(button, [](BaseClass& self, platform::Node&) { static_cast<FightView&>(self).onChangeSpeed(); });
    }
    need("x1_btn")->setVisible(false);
    need("pass_btn")->setVisible(false);

    // With no_map both map views stay null, but the two layers remain, and map_layer1 still
    // carries the view's delays.
    if (!fields().value("no_map", false)) {
        mapView = fight::FightMapView::create(fields());
        mapJinView = fight::FightMapJinView::create(fields());
        need("map_layer1")->addChild(mapView);
        need("map_layer2")->addChild(mapJinView);
    }
    // Taken while the bar still has its layout size; onFairyEnergyChange computes its widths from
    // this, not from the already shrunken bar.
    energyFull_ = need("energy_bar")->getContentSize();
    // Hidden until showUI finds a pet in the left army.
    need("toolbar")->setVisible(false);
    makeSpeed();
}

// --- fighters ------------------------------------------------------------------------------------

FightView::Fighter& FightView::place(std::vector<Fighter>& army, const fight::FightUnit& unit, bool enemy,
                                     const std::string& marker, int zOrder) {
    auto slot = need(marker);
    FighterFactory::Made made = factory_.make(unit, enemy);
    if (!made.node || !made.fighter) throw Error("FightView: the fighter factory made nothing for " + unit.id);
    platform::Node& node = *made.node;
    display::copyNodeInfo2(node, *slot);
    // Set after the copy, so the fighter stands on the marker's point by the middle of its bottom
    // edge whatever anchor it had.
    node.setAnchorPoint({0.5, 0});
    double scale = 1;
    if (unit.row && unit.row->contains("scale")) scale = ModelReply::numberOr((*unit.row)["scale"], 1);
    if (factory_.setScale) {
        // Enemies are mirrored by a negative x scale: a row scale of 1.5 gives an enemy -1.5 by
        // 1.5 and one of ours 1.5 by 1.5.
        factory_.setScale(node, enemy ? -scale : scale, scale);
    } else {
        node.setScale(enemy ? -scale : scale, scale);
    }
    slot->getParent()->addChild(made.node, zOrder);
    // The reference returned points into the vector and may dangle once the army grows again, so
    // callers must use it at once and not keep it.
    Fighter& f = army.emplace_back();
    f.id = unit.id;
    f.node = made.node;
    f.fighter = made.fighter;
    f.isFairy = unit.isFairy;
    f.isBoss = unit[fight::FightUnit::is_boss] == 1;
    f.entry = std::make_shared<FightViewFighter>(made.node, *made.fighter, factory_, f.isBoss, unit.baseNpcId);
    return f;
}

// The position picks a marker by number. setUp vouches for 1 to 6; a number without a marker makes
// need throw.
void FightView::addLeftUnit(int position, const fight::FightUnit& unit) {
    if (cleanedUp()) return;
    // Even slots draw over odd ones: 1, 3, 5 and 5, 7, 9.
    place(leftArmy, unit, false, "hero_pos_" + std::to_string(position), position % 2 ? position : position + 3);
}

void FightView::addRightUnit(int position, const fight::FightUnit& unit) {
    if (cleanedUp()) return;
    place(rightArmy, unit, true, "npc_pos_" + std::to_string(position), position % 2 ? position : position + 3);
}

// The pet joins the same list as the heroes, so lookups, allPlay and removeAllUnits cover it too.
// Its z order of 10 is above the highest slot's 9.
void FightView::setLeftFairy(const fight::FightUnit& pet) {
    if (cleanedUp()) return;
    factory_.setBarsVisible(*place(leftArmy, pet, false, "left_fairy", 10).node, false);
}

void FightView::setRightFairy(const fight::FightUnit& pet) {
    if (cleanedUp()) return;
    factory_.setBarsVisible(*place(rightArmy, pet, true, "right_fairy", 10).node, false);
}

void FightView::removeAllUnits() {
    for (auto* army : {&leftArmy, &rightArmy}) {
        // Detached first, because the scene tree holds its own reference and would go on drawing a
        // fighter that only left the list.
        for (const Fighter& f : *army) f.node->removeFromParent();
        army->clear();
    }
}

// The left army is searched first, so it wins if both sides carry the id; an unknown id gives
// null. The raw pointer is good only while the fighter's node lives.
fight::FighterNode* FightView::getUnitById(const std::string& id) {
    for (const auto* army : {&leftArmy, &rightArmy}) {
        for (const Fighter& f : *army) {
            if (f.id == id) return f.fighter;
        }
    }
    return nullptr;
}

platform::NodePtr FightView::getUnitNodeById(const std::string& id) const {
    for (const auto* army : {&leftArmy, &rightArmy}) {
        for (const Fighter& f : *army) {
            if (f.id == id) return f.node;
        }
    }
    return nullptr;
}

std::optional<bool> FightView::isLeftByUId(const std::string& id) const {
    for (const Fighter& f : leftArmy) {
        if (f.id == id) return true;
    }
    for (const Fighter& f : rightArmy) {
        if (f.id == id) return false;
    }
    return std::nullopt;
}

platform::Vec2 FightView::getTeamCenterPosByUId(const std::string& id) const {
    // An id found in neither army gets the right centre, the same as an enemy's.
    return need(isLeftByUId(id).value_or(false) ? "left_center" : "right_center")->getPosition();
}

void FightView::allPlay(const std::string& animation) {
    for (const auto* army : {&leftArmy, &rightArmy}) {
        for (const Fighter& f : *army) f.fighter->play(animation, {});
    }
}

void FightView::addNode(const platform::NodePtr& node, int zOrder) {
    need("fight_layer")->addChild(node, zOrder);
}

void FightView::addToFightLayer(const platform::NodePtr& node, int zOrder) {
    need("fight_layer")->addChild(node, zOrder);
}

void FightView::performWithDelay(std::function<void()> fn, double seconds) {
    // A view already cleaned up runs nothing more.
    if (mapLayer1_) NodeExt(*mapLayer1_).performWithDelay(std::move(fn), seconds);
}

// --- counters and the pet skill bar ----------------------------------------------------------------

void FightView::updateRound(int roundIndex, int roundCount) {
    if (cleanedUp()) return;
    need("round_sp")->setVisible(true);
    setText(need("round_txt"), std::to_string(roundIndex) + "/" + std::to_string(roundCount));
}

void FightView::updateBatch(int current, int total) {
    need("team_sp")->setVisible(true);
    setText(need("batch_txt"), std::to_string(current) + "/" + std::to_string(total));
}

// Call it after setLeftFairy: it only ever shows the toolbar, and without a pet in the left army
// it changes nothing.
void FightView::showUI() {
    const bool pet = std::any_of(leftArmy.begin(), leftArmy.end(), [](const Fighter& f) { return f.isFairy; });
    if (pet) need("toolbar")->setVisible(true);
}

// This and the next four methods only forward; the wave entry acts back on this view through
// stage_.
void FightView::move(double seconds, std::function<void()> done) {
    entry_.move(seconds, std::move(done));
}

void FightView::showBoss(std::function<void()> done) {
    entry_.showBoss(std::move(done));
}
void FightView::hideBoss() {
    entry_.hideBoss();
}
void FightView::showBossWarning() {
    entry_.showBossWarning();
}
void FightView::showStartAnim(std::function<void()> done) {
    entry_.showStartAnim(std::move(done));
}

void FightView::loadLeftFairySkills(const Json& skills) {
    if (cleanedUp()) return;
    for (FairySkill& s : fairy_skills) {
        // The looping effect hangs on the holder and not on the icon, so removing the icon below
        // would leave it behind.
        if (s.icon_vfx) s.icon_vfx->removeFromParent();
    }
    fairy_skills.clear();
    for (int i = 1; i <= 3; ++i) {
        auto holder = need("skill_icon" + std::to_string(i));
        // Finds the icon by the name given to it further down, so loading skills again does not
        // stack a second one.
        holder->removeChildByName("icon");
        auto lock = need("skill_lock" + std::to_string(i));
        auto txt = need("skill_txt" + std::to_string(i));
        // Slot i shows skills[i - 1]; with two skills, slot 3 stops here, after its old icon has
        // gone.
        if (!skills.is_array() || skills.size() < static_cast<std::size_t>(i)) continue;
        const Json& skill = skills[i - 1];
        const long id = static_cast<long>(ModelReply::numberOr(skill.value("id", Json())));
        const auto row = TableMetaHelper::getRow("skill", id);
        if (!row) throw Error("FightView: table skill has no row " + std::to_string(id));
        // The sign of the row's anger is dropped: -50 is shown as 50 and needs 50 energy to light
        // the icon.
        const long cost = std::lround(std::fabs(ModelReply::numberOr(row->value("anger", Json()))));
        txt->setVisible(true);
        txt->setLocalZOrder(2);
        setText(txt, std::to_string(cost));
        lock->setLocalZOrder(3);
        auto icon = platform::Sprite::create(row->value("icon", std::string()) + ".png");
        icon->setName("icon");
        icon->setAnchorPoint({0.5, 0.5});
        icon->setPosition(holder->getContentSize().width / 2, holder->getContentSize().height / 2);
        holder->addChild(icon, -1);
        const Json unlock = skill.value("unlockLv", Json());
        if (!unlock.is_null()) setText(lock, format("Lv.%d\n开 启", std::lround(ModelReply::numberOr(unlock))));

        // The tooltip while the icon is held.
        const std::string name = row->value("name", std::string());
        const std::string intro = row->value("intro", std::string());
        // Set up before the lock test, so a locked skill can be held to read its text too. The
        // texts are captured as copies because the locals end with this pass of the loop.
        NodeExt(holder).listenHoldTap(
            [this, name, intro, cost] {
                need("skill_info_layer")->setVisible(true);
                setText(need("skill_name_txt"), name);
                setText(need("skill_cost_txt"), format("消耗%d怒气值", cost));
                setText(need("skill_intro_txt"), intro);
            },
            [this] { need("skill_info_layer")->setVisible(false); });
        // A missing lock key counts as unlocked. Only unlocked skills get a tap and an entry in
        // fairy_skills, and as onFairyEnergyChange walks that list alone, a locked icon stays gray
        // at any energy.
        if (skill.value("lock", false) == false) {
            lock->setVisible(false);
            NodeExt(holder).makeTap([this, id] { onFairySkillTap(id); });
            FairySkill& entry = fairy_skills.emplace_back();
            entry.id = id;
            entry.energy = static_cast<int>(cost);
            entry.txt = txt;
            entry.icon = icon;
            entry.holder = holder;
        }
        // Unlocked icons start gray as well; onFairyEnergyChange takes a gray icon as its sign
        // that the skill has yet to light up.
        ColorUtil::addGray(*icon);
    }
}

void FightView::onFairyEnergyChange(double energy) {
    if (cleanedUp()) return;
    auto bar = need("energy_bar");
    // The width stops growing at 100: with a full width of 200, energy 40 gives 80, and 100 and
    // 150 both give 200.
    bar->setContentSize(std::min(energy / 100, 1.0) * energyFull_.width, energyFull_.height);
    bar->setVisible(energy >= 5);
    // The fraction is cut off, not rounded, so 49.9 reads 49, just short of a cost of 50.
    setText(need("energy_rate_txt"), std::to_string(static_cast<long>(energy)));
    // The bar and the number follow even during a pause, but the icons wait for the first energy
    // change after it, since resuming does not refresh them.
    if (_pause) return;
    for (FairySkill& s : fairy_skills) {
        // With a cost of 50, going from 30 to 50 plays the burst, lights the icon and starts the
        // loop; 60 then changes nothing; 20 grays the icon and removes the loop.
        if (s.energy <= energy) {
            if (!ColorUtil::isGray(*s.icon)) continue;  // lit already: nothing replays
            playIconVfx(*s.holder, "ANIMAL_ANGRY_VFX", false);
            ColorUtil::removeGray(*s.icon);
            s.icon_vfx = playIconVfx(*s.holder, "ANIMAL_SKILL_VFX", true);
            Music::play("baobiao");
        } else {
            ColorUtil::addGray(*s.icon);
            if (s.icon_vfx) s.icon_vfx->removeFromParent();
            s.icon_vfx.reset();
        }
    }
}

platform::NodePtr FightView::playIconVfx(platform::Node& holder, const std::string& key, bool loop) {
    // A named mark stands for the effect until the frame effects are wired (one-shot ones go after
    // their time).
    auto mark = std::make_shared<platform::Node>();
    mark->setName(key);
    mark->setPosition(holder.getContentSize().width / 2, holder.getContentSize().height / 2);
    holder.addChild(mark, 1);
    if (!loop)
        NodeExt(mark).performWithDelay(
            [m = platform::NodeHandle(mark)] {
                // The mark may be gone before its time is up, for instance with its holder, so the
                // handle is locked and tested first.
                if (auto n = m.lock()) n->removeFromParent();
            },
            0.5);
    return mark;
}

// A new handler replaces the former one; listeners of the do_fairy_skill event are separate and
// are told as well.
void FightView::onDoFairySkill(std::function<void(long)> handler) {
    doFairySkill_ = std::move(handler);
}

void FightView::onFairySkillTap(long skillId) {
    // Taps are dropped while a pet skill plays. Otherwise they go out whether the icon is lit or
    // gray, and the receivers learn only the id.
    if (is_animal_skilling > 0) return;
    emit("do_fairy_skill", skillId);
    if (doFairySkill_) doFairySkill_(skillId);
}

// --- pause, map, buttons ---------------------------------------------------------------------------

void FightView::pauseFight() {
    _pause = true;
    emit("fight_pause");
    for (const char* layer : {"fight_layer", "map_layer1", "map_layer2"}) display::pauseNode(*need(layer));
    // This clock is one shared object, so stopping it reaches beyond this view and must be undone;
    // resumeFight and onQuit both start it again.
    platform::WorldClock::shared().stop();
}

void FightView::resumeFight() {
    _pause = false;
    emit("fight_resume");
    for (const char* layer : {"fight_layer", "map_layer1", "map_layer2"}) display::resumeNode(*need(layer));
    platform::WorldClock::shared().play();
}

// Leaves fight_layer and the skeleton clock running, so the fighters can still play their standing
// animation. It shares _pause with pauseFight, so the skill icons hold still here too.
void FightView::pauseMap() {
    _pause = true;
    display::pauseNode(*need("map_layer1"));
    display::pauseNode(*need("map_layer2"));
    allPlay("Stand");
}

void FightView::resumeMap() {
    _pause = false;
    display::resumeNode(*need("map_layer1"));
    display::resumeNode(*need("map_layer2"));
    allPlay("Move");
}

void FightView::hidePauseBtn() {
    need("pause_btn")->setVisible(false);
}
void FightView::showPauseBtn() {
    need("pause_btn")->setVisible(true);
}
void FightView::showPass() {
    need("pass_btn")->setVisible(true);
}

void FightView::hideMap() {
    need("map_layer1")->setVisible(false);
    need("map_layer2")->setVisible(false);
}

void FightView::hideFightLayer() {
    need("fight_layer")->setVisible(false);
}
void FightView::showFightLayer() {
    need("fight_layer")->setVisible(true);
}

void FightView::onPause() {
    auto dialog = FightPauseView::createView();
    // Weak, so that the dialog's callbacks do not keep the battle view alive.
    std::weak_ptr<FightView> self = std::static_pointer_cast<FightView>(shared_from_this());
    dialog->bind("continue", [self] {
        if (auto v = self.lock()) v->resumeFight();
    });
    dialog->bind("quit", [self] {
        if (auto v = self.lock()) v->onQuit();
    });
    // Comes last, so a dialog that throws while being built leaves the fight running.
    pauseFight();
}

void FightView::onQuit() {
    // Kept alive through the pop: the listeners below may drop the last outside reference.
    auto keep = shared_from_this();
    emit("quit");
    // Moved out after the quit event but before the pop: cleanup during the pop then finds
    // fight_controller empty, and the driver lives on to be released below. The test there skips a
    // driver that was released in the meantime.
    std::shared_ptr<Controller> driver = std::move(fight_controller);
    display::popScene();
    if (driver && !driver->released()) driver->release();
    // The pause stopped the shared clock, which does not go away with the scene; left stopped, it
    // would freeze skeletons on the screen that follows.
    platform::WorldClock::shared().play();
}

// The fight stays frozen after this; carrying on is left to the listeners of pass_fight.
void FightView::onPass() {
    pauseFight();
    emit("pass_fight");
}

// --- auto ----------------------------------------------------------------------------------------

void FightView::onAutoTap() {
    // A reference to the shared flag itself, so the flip below takes effect for its other readers
    // at once.
    bool& isAuto = fight::FightController::is_auto();
    isAuto = !isAuto;
    need("auto_sp_b")->setVisible(isAuto);
    emit("auto_change", isAuto);
}

void FightView::unableAuto() {
    fight::FightController::is_auto() = false;
    need("auto_sp_b")->setVisible(false);
    auto tap = need("auto_sp_a");
    ColorUtil::addGray(*tap);
    NodeExt(tap).removeTap();
}

// Shows the mark as on but leaves the is_auto flag as it was, while unableAuto clears it.
void FightView::lockAutoBtn() {
    auto mark = need("auto_sp_b");
    mark->setVisible(true);
    ColorUtil::addGray(*mark);
    NodeExt(need("auto_sp_a")).removeTap();
}

// --- speed ---------------------------------------------------------------------------------------

double FightView::roleLevel() const {
    const auto role = RoleModels::store() ? RoleModels::curRole() : nullptr;
    // Without a role the level counts as 0, which refuses both x2 and x3.
    return role ? ModelReply::numberOr(role->field("level")) : 0;
}

void FightView::applySpeed(int step) {
    speedStep() = step;
    // A locked speed still takes the step and its time scale when a step method is called
    // directly; only the buttons stay out of sight.
    if (!speedLocked_) {
        need("x1_btn")->setVisible(step == 1);
        need("x2_btn")->setVisible(step == 2);
        need("x3_btn")->setVisible(step == 3);
    }
    applyTimeScale();
}

void FightView::applyTimeScale() const {
    const double scale = stepScale(speedStep());
    // Computed from the step each time and not from the scale in force, so repeated calls do not
    // add up. During a pet skill step 1 runs at 0.84 and step 3 at 1.19.
    platform::Scheduler::shared().setTimeScale(is_animal_skilling > 0 ? scale * 0.7 : scale);
}

void FightView::onChangeSpeed() {
    if (speedLocked_) return;
    switch (speedStep()) {
        case 1:
            return onX2Speed();
        case 2:
            return onX3Speed();
        default:
            return onX1Speed();
    }
}

void FightView::onX1Speed() {
    applySpeed(1);
}

void FightView::onX2Speed() {
    if (roleLevel() < 5) {
        Tipsbox::show("Lv.5 开放二倍加速.");
        // The step in force is kept, so a tap at x1 stays at x1.
        return;
    }
    applySpeed(2);
}

void FightView::onX3Speed() {
    if (roleLevel() < 12) {
        Tipsbox::show("Lv.12 开放三倍加速.");
        // Goes back to x1 instead of staying at x2, so the button still cycles: at level 8 the
        // taps give x2, then the message and x1, then x2 again.
        return onX1Speed();
    }
    applySpeed(3);
}

// Even an unchanged step is applied again, because a new view has yet to show its button and set
// the scheduler.
void FightView::makeSpeed() {
    switch (speedStep()) {
        case 2:
            // A remembered x2 the role may not use falls back to x1, after its message.
            if (roleLevel() < 5) {
                Tipsbox::show("Lv.5 开放二倍加速.");
                // onX2Speed alone would return without applying a step, leaving this view's
                // buttons and time scale unset.
                return onX1Speed();
            }
            return onX2Speed();
        case 3:
            return onX3Speed();
        default:
            return onX1Speed();
    }
}

// Freezes the choice, not the effect: the time scale of the current step stays in force, and
// onChangeSpeed ignores taps from now on.
void FightView::lockSpeed() {
    speedLocked_ = true;
    for (const char* button : {"x1_btn", "x2_btn", "x3_btn"}) need(button)->setVisible(false);
}

// --- the pet shade -------------------------------------------------------------------------------

void FightView::playAnimalShade(const std::string& unitId) {
    // Only the first of several overlapping pet skills builds the shade; the others just raise the
    // count.
    if (!shade) {
        auto pet = getUnitNodeById(unitId);
        platform::Node* parent = pet && pet->getParent() ? pet->getParent() : need("fight_layer").get();
        const platform::Size size = display::size();
        // Made 100 wider than the display and moved 50 to the left below, so it overhangs both
        // sides: at a width of 960 it runs from -50 to 1010.
        shade = platform::LayerColor::create({0, 0, 0, 180}, size.width + 100, size.height);
        shade->ignoreAnchorPointForPosition(false);
        shade->setAnchorPoint({0, 0});
        shade->setPosition(-50, 0);
        // As a sibling of the pet at z order 0, it lies beneath the fighters there, whose orders
        // start at 1.
        parent->addChild(shade, 0);
    }
    ++is_animal_skilling;
    applyTimeScale();
}

void FightView::revertAnimalShade() {
    // Each playAnimalShade needs one call of this. With two skills playing, the first call keeps
    // the shade and the slow motion and the second ends both; a surplus call cannot push the count
    // below 0.
    if (is_animal_skilling > 0) --is_animal_skilling;
    if (is_animal_skilling > 0) return;
    if (shade) shade->removeFromParent();
    shade.reset();
    applyTimeScale();
}

void FightView::onNodeCleanup() {
    leftArmy.clear();
    rightArmy.clear();
    fairy_skills.clear();
    shade.reset();
    doFairySkill_ = nullptr;
    // Only lets go of the driver; releasing it is the work of onQuit, which has emptied this
    // pointer by then.
    fight_controller.reset();
    mapView.reset();
    mapJinView.reset();
    // This is what makes cleanedUp true: from here on guarded calls return at once and
    // performWithDelay drops its function.
    mapLayer1_.reset();
    ViewStatic::onNodeCleanup();
}

}  // namespace qz

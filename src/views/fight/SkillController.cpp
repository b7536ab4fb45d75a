/*
 * Shows on the battle screen an action whose outcome the fight controller has already worked out.
 * The factory wraps each SkillController in a Player, which passes its events to the controller's
 * callbacks and logs the action at the start. Damage and flags come from the action record and
 * energy from the unit models, while the base class sets the timing and calls the hooks here. The
 * running list owns the player during play, and finish reads that list to decide whether the whole
 * fight has finished showing.
 */
#include "views/fight/SkillController.h"

#include <any>

#include "lib/App.h"
#include "lib/RunningSkills.h"
#include "views/fight/FightController.h"
#include "views/fight/FightUnit.h"
#include "views/fight/FightUnitModels.h"
#include "views/fight/Hero.h"
#include "views/fight/RowValue.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"

namespace qz::fight {

namespace {

// What the fight controller owns of a screen player: the player itself lives in the class's
// running list. Dropping it (the controller is released) releases a player still running. Like the
// instant player, it writes the action to the controller's log when it starts.
class Player : public ActionPlayer {
public:
    // The handlers capture this, so they must not run after the Player is gone; its destructor
    // releases the skill for that reason.
    Player(std::shared_ptr<SkillController> skill, FightLog* log) : skill_(std::move(skill)), log_(log) {
        // Copies: the controller's callback may end the fight and drop this object.
        skill_->on("next_attack", [this] {
            if (auto fn = onNextAttack) fn();
        });
        skill_->on("end", [this] {
            if (auto fn = onEnd) fn();
        });
        skill_->on("all_end", [this] {
            if (auto fn = onAllEnd) fn();
        });
    }
    // A player that reached its end has released itself already; one still running is stopped here
    // and leaves the running list.
    ~Player() override {
        if (!skill_->released()) skill_->release();
    }
    void start() override {
        if (log_) {
            // Logged before the start, so the log keeps the order in which actions begin.
            FightLogEntry& entry = log_->emplace_back();
            entry.kind = FightLogEntry::Kind::Action;
            entry.action = skill_->data();
        }
        SkillController::addSkill(skill_);
    }

private:
    std::shared_ptr<SkillController> skill_;
    FightLog* log_;
};

long& counter() {
    static long n = 0;
    return n;
}

}  // namespace

// The base reads view and data before options is moved into options_, as bases are built before
// members. The body must use options_ from then on.
SkillController::SkillController(Options options, const SkillModels& skill)
    : SkillPlayback(*options.view, options.data.atker_id, options.data.skill_id, skill), options_(std::move(options)) {
    name = "skill_" + std::to_string(++counter());
    atk_model = options_.controller->getUnitModel(options_.data.atker_id);
    for (const HitRecord& h : options_.data.under_atkers) {
        Target& t = targets_.emplace_back();
        t.id = h.id;
        // An absent fighter leaves an empty handle, and the target stays in the list: the playback
        // skips it wherever it needs the node.
        t.node = unitById(h.id);
        t.damage = h.damage;
        t.miss = h.is_miss;
        t.crit = h.is_crit;
        t.block = h.is_block;
        t.god = h.is_god;
        t.dies = h.is_die;
    }
}

std::shared_ptr<SkillController> SkillController::create(Options options) {
    // enemy_team_models may be null, which finish allows for; the other three are used without a
    // further check.
    if (!options.controller || !options.team_models || !options.view)
        throw Error("SkillController: controller, team_models and view are required");
    const SkillModels* skill = options.team_models->context().skill(options.data.skill_id);
    if (!skill) throw Error("not skill_id:" + std::to_string(options.data.skill_id));
    return std::make_shared<SkillController>(std::move(options), *skill);
}

void SkillController::addSkill(const std::shared_ptr<SkillController>& player) {
    RunningSkills::of("SkillController")[player->name] = player;
    player->start();
}

PlayerFactory SkillController::factory() {
    return [](FightController& c, FightUnitModels& own, FightUnitModels& enemy, FightView& v, ActionRecord record) {
        // A headless view fails this cast, since playing needs the real screen's nodes and timers.
        auto* view = dynamic_cast<qz::FightView*>(&v);
        if (!view) throw Error("SkillController plays on the battle screen (qz::FightView) only");
        return std::make_unique<Player>(create(Options{&c, &own, &enemy, view, std::move(record)}), c.log());
    };
}

// A fairy may act even when its model counts as dead; another unit that is dead, or has no model,
// makes start skip the action but still hand on the turn.
bool SkillController::actorGone() const {
    return !atk_model || (atk_model->isDie() && !atk_model->isFairy);
}

bool SkillController::actorIsPet() const {
    return atk_model && atk_model->isFairy;
}

// The model's current value is shown as it stands, with no skill anger added here.
double SkillController::actorEnergy() const {
    return atk_model ? (*atk_model)[FightUnit::energy] : 0;
}

void SkillController::applyHit(const Target& target, Hero& node) {
    // The whole damage goes on in one step, however many hits the skill shows. Energy is then
    // copied from the model, or left alone when the unit has none.
    node.addHp(target.damage);
    if (const FightUnit* unit = options_.controller->getUnitModel(target.id))
        node.setEnergy((*unit)[FightUnit::energy]);
}

bool SkillController::godWord(const Target& target, const Hero&) const {
    return target.god;
}

// Runs from firstHit after the death delay. The id sent is the first that is not 0 of mercenary,
// animal and npc: 0, 0 and 12 send 12. A unit can cause both events, as one depends on its npc id
// and the other on its parent's class.
void SkillController::targetDown(const Target& target) {
    const FightUnit* unit = options_.controller->getUnitModel(target.id);
    const auto bus = App::current();
    if (!unit || !bus) return;
    const auto npc = static_cast<double>(unit->baseNpcId);
    auto configId = static_cast<double>(unit->baseMercenaryId);
    if (configId == 0) configId = static_cast<double>(unit->baseAnimalId);
    if (configId == 0) configId = npc;
    // The any holds a qz::FightView pointer, so a listener has to cast to exactly that type.
    const std::any view = options_.view;
    if (npc != 0) bus->trigger("npc_dead", Args{view, configId});
    if (unit->parent() && unit->parent()->className() == "HeroModels") bus->trigger("hero_dead", Args{view, configId});
}

void SkillController::showEffects() {
    // Removals come first: an id in both lists is taken off and then set again, where the other
    // order would leave it gone.
    for (const EffectInstance& gone : options_.data.less_effects) {
        if (auto node = unitById(gone.unit_id)) node->removeEffect(gone.id);
    }
    for (const EffectInstance& shown : options_.data.take_effects) {
        auto node = unitById(shown.unit_id);
        if (!node) continue;
        if (const FightUnit* unit = options_.controller->getUnitModel(shown.unit_id))
            node->setEnergy((*unit)[FightUnit::energy]);
        if (shown.hasImpact && shown.impact_attribute == "hp") {
            node->addHp(shown.impact_value);
            // A fighter this effect takes down shows nothing more of the action.
            if (node->isDie()) break;
        }
        if (shown.effect) {
            // A picture that cannot be made is reported and passed over; the effect's info still
            // shows.
            if (const long vfx = static_cast<long>(RowValue::number(shown.effect->row, "effect"))) {
                try {
                    node->setEffect(shown.id, shown.baseId(), VfxHelper::getVFXNode(vfx));
                } catch (const std::exception& e) {
                    reportOnce(e.what());
                }
            }
        }
        node->showEffectInfo(shown);
    }
}

void SkillController::finish() {
    trigger("end");
    // An "end" listener may have ended the fight and released this player, and then nothing more
    // may be sent.
    if (released()) return;
    const bool sideDown = (options_.team_models && options_.team_models->isAllDie()) ||
                          (options_.enemy_team_models && options_.enemy_team_models->isAllDie());
    // playEnd takes this player off the list before calling finish, so an empty list means that no
    // other action is still showing. With one running, its own finish makes this test later.
    if (sideDown && RunningSkills::of("SkillController").empty()) trigger("all_end");
}

}  // namespace qz::fight

/*
 * Plays a report's attack record with the fighter nodes as the only state: hit points and energy
 * are read from the nodes and written back to them. The constructor turns the record's hits into
 * targets, create finds the skill row first, and addSkill lists the player before it starts. A
 * record with hits runs the base class's timed queue, which calls back into the hooks here; one
 * without hits takes a short path of its own. Both paths end in playEnd, which calls finish.
 */
#include "views/fight/ReportSkillController.h"

#include "lib/Log.h"
#include "lib/Music.h"
#include "lib/NodeHelpers.h"
#include "lib/RunningSkills.h"
#include "views/fight/Hero.h"
#include "views/fight/RowValue.h"
#include "views/fight/StaticFightTables.h"
#include "views/fight/VfxHelper.h"
#include "views/fight/screen/FightView.h"

namespace qz::fight {

namespace {

// The number makes the name unique, and the name is the player's key in the running list: a
// repeated one would replace a player still running.
long& counter() {
    static long n = 0;
    return n;
}

// A missing key or a value that is no array reads as an empty list, so the loops need no checks.
// The result refers into data, which must outlive it.
const Json& list(const Json& data, const char* key) {
    static const Json empty = Json::array();
    const auto it = data.find(key);
    return it != data.end() && it->is_array() ? *it : empty;
}

constexpr int kInvincible = 6;

}  // namespace

// The base is built before data_, so attackerId is read while data still holds the record; the
// move comes after.
ReportSkillController::ReportSkillController(qz::FightView& view, Json data, const SkillModels& skill)
    : SkillPlayback(view, RowValue::text(data, "attackerId"), skill.id, skill), data_(std::move(data)) {
    name = "pvp_skill_" + std::to_string(++counter());
    for (const Json& entry : list(data_, "attackEffects")) {
        Target t;
        t.id = RowValue::text(entry, "fighterId");
        auto node = unitById(t.id);
        if (!node) {
            printLog("FIGHT", "%s: no fighter %s on the view, skipped", name, t.id);
            continue;
        }
        t.node = node;
        t.damage = RowValue::number(entry, "effectValue");
        const int type = static_cast<int>(RowValue::number(entry, "type"));
        t.miss = type == 1;
        t.crit = type == 2;
        t.block = type == 3;
        // effectValue is signed, a loss being negative: a node at 100 with -100 comes to 0 and
        // dies, with -99 it keeps 1. This is judged here, before applyHit changes the node.
        t.dies = node->hp() + t.damage <= 0;
        targets_.push_back(std::move(t));
    }
}

std::shared_ptr<ReportSkillController> ReportSkillController::create(qz::FightView& view, Json data) {
    const long skillId = static_cast<long>(RowValue::number(data, "baseSkillId"));
    const SkillModels skill = SkillModels::find(StaticFightTables{}, skillId);
    return std::make_shared<ReportSkillController>(view, std::move(data), skill);
}

// The list's hold keeps the player alive: its timers and queue steps have only weak references.
void ReportSkillController::addSkill(const std::shared_ptr<ReportSkillController>& player) {
    RunningSkills::of("ReportSkillController")[player->name] = player;
    player->startReport();
}

void ReportSkillController::startReport() {
    if (released() || !node()) return;
    // The raw list decides, not targets_: a record whose hit fighters are all absent from the view
    // still plays the full sequence, with no targets.
    if (!list(data_, "attackEffects").empty()) return start();
    // This path skips the queue, so it has to do what firstHit and beforeEnd would have done: show
    // the effects, then drop the ended marks.
    showEffects();
    removeMarks();
    waitWithNode(node(), kNoHitDelay, [weak = std::weak_ptr<SkillPlayback>(shared_from_this())] {
        auto self = std::static_pointer_cast<ReportSkillController>(weak.lock());
        if (!self || self->released()) return;
        self->handOn();
        self->playEnd();
    });
}

// No fight model stands behind a report, so the new energy is worked out from the node: 40 shown
// and an anger of 25 give 65. An is_nb skill empties the bar.
double ReportSkillController::actorEnergy() const {
    auto actor = atk_unit();
    if (skill_.is_nb || !actor) return 0;
    return actor->energy() + skill_.anger;
}

void ReportSkillController::noProjectile() {
    Music::play(RowValue::text(skill_.row, "atk_sound"));
}

void ReportSkillController::applyHit(const Target& target, Hero& node) {
    node.setHp(node.hp() + target.damage);
}

// The constructor sets no god flag on its targets, so the answer comes from the effects the node
// carries when the hit lands.
bool ReportSkillController::godWord(const Target&, const Hero& node) const {
    return node.hasEffectType(kInvincible);
}

// While is_animal_skilling is not 0 the turn is held; the pet's own queue step in start triggers
// "next_attack" itself.
bool ReportSkillController::mayHandOn() const {
    auto v = view();
    return !v || v->is_animal_skilling == 0;
}

// Each entry stands alone: an unknown fighter or effect id is logged and skipped, and the rest
// still show.
void ReportSkillController::showEffects() {
    for (const Json& entry : list(data_, "buffEffects")) {
        const std::string id = RowValue::text(entry, "fighterId");
        auto node = unitById(id);
        if (!node) {
            printLog("FIGHT", "%s: no fighter %s on the view, skipped", name, id);
            continue;
        }
        const long baseId = static_cast<long>(RowValue::number(entry, "baseEffectId"));
        SkillEffectModels effect;
        try {
            effect = SkillEffectModels::find(StaticFightTables{}, baseId);
        } catch (const std::exception& e) {
            reportOnce(e.what());
            continue;
        }
        const std::string& attribute = effect.attr_name;
        const double value = RowValue::number(entry, "effectValue");
        // Just these two attributes change the node; another one only reaches showEffectInfo.
        if (attribute == "hp") node->setHp(node->hp() + value);
        if (attribute == "energy") node->setEnergy(node->energy() + value);
        // An effect cell of 0 or none means no picture. If the picture fails to load, the value
        // stays applied and the info is still shown.
        if (const long vfx = static_cast<long>(RowValue::number(effect.row, "effect"))) {
            try {
                node->setEffect(RowValue::text(entry, "effectId"), baseId, VfxHelper::getVFXNode(vfx));
            } catch (const std::exception& e) {
                reportOnce(e.what());
            }
        }
        node->showEffectInfo(Json{{"impact_attribute", attribute}, {"impact_value", value}, {"baseId", baseId}});
    }
}

// Marks go by the effectId that showEffects passes to setEffect. With hits this runs from
// beforeEnd, so the marks stay up until the action has played out.
void ReportSkillController::removeMarks() {
    for (const Json& entry : list(data_, "lessEffects")) {
        if (auto node = unitById(RowValue::text(entry, "fighterId")))
            node->removeEffect(RowValue::text(entry, "effectId"));
    }
}

void ReportSkillController::finish() {
    trigger("play_end");
}

}  // namespace qz::fight

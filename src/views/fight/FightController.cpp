/*
 * Drives a fight as a chain of callbacks instead of one running loop. `start` opens a round, and
 * `nextAction` takes units off `shot_queue` until a team controller starts an action; `play` then
 * wraps that action in a player, whose hand-over asks for the next turn. Pet skills run beside
 * this chain, and `petsPlaying_` and `pending_` hold a turn back until they let go. Delays placed
 * on the view carry a token of `life_`, so they do nothing once `release` has run, and `finish`
 * reports the outcome once.
 */
#include "views/fight/FightController.h"

#include <algorithm>
#include <cmath>

namespace qz::fight {

bool& FightController::is_auto() {
    static bool flag = false;
    return flag;
}

// The order of setup matters: mark-up first, then the units on the view, then both team
// controllers, which must exist before they can be linked as enemies. The pet callbacks come after
// that, because they use `pHero` and `pNpc`.
FightController::FightController(BattleContext& ctx, FightView& view, FightEventSink& events, PlayerFactory players,
                                 FightLog* log)
    : ctx_(ctx), view_(&view), events_(events), players_(std::move(players)), log_(log) {
    FightUnitModels& hero = ctx_.HeroModels;
    FightUnitModels& npc = ctx_.NpcModels;
    // Mark-up: both at 1, then the stronger side (the enemy on a tie).
    hero.setMarkUp(1);
    npc.setMarkUp(1);
    // Both powers are taken with the mark-up at 1, so a factor from an earlier fight cannot tilt
    // the comparison. Powers of 12000 and 9500 differ by 2500, so the stronger side gets 1.08; a
    // gap of exactly 5000 also gives 1.08, since the limits are strict.
    const double h = hero.getFightPower();
    const double n = npc.getFightPower();
    const double gap = std::fabs(h - n);
    const double factor = gap > 5000 ? 1.1 : gap > 2000 ? 1.08 : gap > 1000 ? 1.05 : 1;
    (n < h ? hero : npc).setMarkUp(factor);

    // The cast drops any fraction. A missing setting reads 0, so the first `beginRound` already
    // ends the fight as out of rounds.
    roundCount = static_cast<int>(ctx_.config.FIGHT_MAX_BOUTS);
    for (FightUnit* u : hero.members()) view_->addLeftUnit(u->position, *u);
    for (FightUnit* u : npc.members()) view_->addRightUnit(u->position, *u);

    pHero = std::make_unique<TeamController>(*this, hero, view);
    pNpc = std::make_unique<TeamController>(*this, npc, view);
    pHero->enemyTeam = pNpc.get();
    pNpc->enemyTeam = pHero.get();

    if (FightUnit* pet = hero.getFairy()) {
        pet->onChange = [this](FightUnit& p) { ownPetChanged(p); };
        static const Json none = Json::array();
        view_->loadLeftFairySkills(pet->fairySkills ? *pet->fairySkills : none);
        view_->setLeftFairy(*pet);
        // The view may keep this callback longer than the controller lives, so the token is tested
        // before any member is read. The pet is looked up again at each tap instead of being
        // captured.
        view_->onDoFairySkill([this, alive = life_.token()](long skillId) {
            if (!alive.alive() || released_) return;
            if (FightUnit* p = ctx_.HeroModels.getFairy()) pHero->doSkill(*p, *pNpc, skillId);
        });
    }
    if (FightUnit* pet = npc.getFairy()) {
        pet->onChange = [this](FightUnit& p) { enemyPetChanged(p); };
        view_->setRightFairy(*pet);
    }
    roundIndex = 0;
    view_->updateRound(0, roundCount);
}

FightController::~FightController() {
    release();
}

void FightController::release() {
    if (released_) return;
    released_ = true;
    // From here on, every delay still waiting on the view finds its token dead and returns.
    life_.end();
    // The pets belong to the battle context and their callbacks hold a bare `this`, so they must
    // be cleared before the controller goes away.
    for (FightUnitModels* s : {&ctx_.HeroModels, &ctx_.NpcModels})
        if (FightUnit* pet = s->getFairy()) pet->onChange = nullptr;
    shot_queue.clear();
    onFightEnd = nullptr;
    onRoundOut = nullptr;
}

FightUnit* FightController::getUnitModel(std::string_view id) const {
    return ctx_.findUnit(id);
}

bool FightController::isOver() const {
    return ctx_.HeroModels.isAllDie() || ctx_.NpcModels.isAllDie();
}

void FightController::start() {
    if (beginRound()) nextAction();
}

// Returns true when a turn can be taken. False means that the rounds are used up, or that one side
// is already down once the round-start effects have been applied.
bool FightController::beginRound() {
    shot_queue.clear();
    std::vector<FightUnit*>& order = order_;
    order.clear();
    for (const FightUnitModels* side : {&ctx_.HeroModels, &ctx_.NpcModels})
        for (const auto& u : side->units())
            if (!u->isFairy) order.push_back(u.get());
    // Equal speeds keep HeroModels before NpcModels, each in store order.
    TeamController::sortUnits(
        order, [](const FightUnit* a, const FightUnit* b) { return (*a)[FightUnit::sp] > (*b)[FightUnit::sp]; });
    shot_queue.assign(order.begin(), order.end());
    ++roundIndex;
    // With 30 rounds allowed, the call that raises the index to 31 ends the fight, so round 30 is
    // still played in full.
    if (roundIndex > roundCount) {
        finish(true);
        return false;
    }
    if (log_) {
        FightLogEntry& entry = log_->emplace_back();
        entry.kind = FightLogEntry::Kind::Round;
        entry.round = roundIndex;
    }
    shown_.clear();
    pHero->refreshEffects(shown_);
    pNpc->refreshEffects(shown_);
    if (log_ && !shown_.empty()) {
        FightLogEntry& entry = log_->emplace_back();
        entry.kind = FightLogEntry::Kind::RoundEffects;
        entry.effects = std::move(shown_);
        // The list was just moved into the log entry, so a fresh one from the context takes its
        // place for the next round.
        shown_ = ctx_.takeEffectList();
    }
    view_->updateRound(roundIndex, roundCount);
    if (isOver()) {
        // Nothing will play, so no player ends the fight: end it at the next frame unless one still runs.
        view_->performWithDelay(
            [this, alive = life_.token()] {
                if (alive.alive() && running_ == 0) finish(false);
            },
            0);
        return false;
    }
    return true;
}

// Down and stunned units pass in this loop: nothing observable happens between them.
void FightController::nextAction() {
    // An action started below can call back into this method; the nested call returns at once, so
    // a single loop hands out turns.
    if (inNext_) return;
    inNext_ = true;
    while (!released_ && !ended_ && !isOver()) {
        if (shot_queue.empty()) {
            if (!beginRound()) break;
            continue;
        }
        FightUnit* unit = shot_queue.front();
        shot_queue.pop_front();
        // Counted before the attempt, so a unit that then has to pass still uses up a turn.
        unit->addAttackNum();
        TeamController& own = unit->parent() == &ctx_.HeroModels ? *pHero : *pNpc;
        // True means an action has started, and its player's hand-over will resume the queue.
        // False means the unit could not act, so the loop logs a pass and tries the next one.
        if (own.doAtk(*unit, *own.enemyTeam)) break;
        if (log_) {
            FightLogEntry& entry = log_->emplace_back();
            entry.kind = FightLogEntry::Kind::Pass;
            entry.unit_id = unit->id;
        }
    }
    inNext_ = false;
}

// Everything needed from `record` is read before it is moved into the player.
void FightController::play(TeamController& side, TeamController& enemy, ActionRecord&& record, const FightUnit* actor) {
    if (released_) return;
    if (!actor) actor = ctx_.findUnit(record.atker_id);
    const bool advance = record.advance_skill;
    const bool pet = actor && actor->isFairy;
    const bool ownPet = pet && actor->is_own_fairy;
    const bool boss = actor && (*actor)[FightUnit::is_boss] == 1 && advance;
    std::unique_ptr<ActionPlayer> player = players_(*this, side.models, enemy.models, *view_, std::move(record));
    ActionPlayer* raw = player.get();
    // The controller owns its players, so their callbacks never outlive it; each captures no more
    // than fits in the callback itself (no allocation per action).
    player->onNextAttack = [this, raw] { handOver(raw); };
    player->onAllEnd = [this] { finish(false); };
    player->onEnd = [this, raw] { playerEnded(raw); };
    if (pet && advance) events_.trigger(FightEvent{FightEvent::Kind::FairySkillBefore, ownPet, 0});
    if (boss) events_.trigger(FightEvent{FightEvent::Kind::BossSkillBefore, false, 0});
    // The counters and the `live_` entry are set before `start`, because a player may end inside
    // that call and `playerEnded` has to find it there.
    ++running_;
    if (pet) ++petsPlaying_;
    live_.push_back(Playing{std::move(player), pet, ownPet, advance, boss, pet});
    raw->start();
}

void FightController::playerEnded(ActionPlayer* raw) {
    auto it = live_.begin();
    while (it != live_.end() && it->player.get() != raw) ++it;
    if (it == live_.end()) return;  // ended twice
    // The flags are copied because the entry is moved to `done_` and erased before the last of
    // them is used.
    const Playing ended{nullptr, it->pet, it->ownPet, it->advance, it->boss, it->petHeld};
    --running_;
    if (ended.pet && ended.advance) events_.trigger(FightEvent{FightEvent::Kind::FairySkillAfter, ended.ownPet, 0});
    if (ended.boss) events_.trigger(FightEvent{FightEvent::Kind::BossSkillAfter, false, 0});
    // Taken before the push: only the first player to end since the last reap schedules one, and
    // later ones join it.
    const bool reapDue = done_.empty();
    it->petHeld = false;
    done_.push_back(std::move(*it));
    live_.erase(it);
    // Ended players go at the next frame (this one is still running); one reap takes them all.
    if (reapDue)
        view_->performWithDelay(
            [this, alive = life_.token()] {
                if (alive.alive()) reap();
            },
            0);
    // Comes last because it can start the next action, which adds to `live_` and would invalidate
    // the iterator used above.
    if (ended.petHeld) petEnded();
}

void FightController::reap() {
    done_.clear();
}

// One hand-over per turn: an ordinary player's hand-over that falls while a pet skill plays waits
// for that skill's own hand-over (or its end, whichever comes first); a pet player's hand-over is
// not a turn's.
void FightController::handOver(ActionPlayer* player) {
    if (released_) return;
    // `done_` is searched too, since a player can still hand over after it has ended. `petHeld` is
    // cleared on first use, so a pet skill that hands over and then ends lowers `petsPlaying_`
    // once.
    for (auto* list : {&live_, &done_}) {
        for (Playing& p : *list) {
            if (p.player.get() != player || !p.pet) continue;
            if (p.petHeld) {
                p.petHeld = false;
                petEnded();
            }
            return;
        }
    }
    if (petsPlaying_ > 0) {
        // For example, an attack hands over while one pet skill plays: the turn is only noted
        // here. When the pet lets go, the count falls from 1 to 0 and `petEnded` calls
        // `nextAction`.
        pending_ = true;
        return;
    }
    nextAction();
}

void FightController::petEnded() {
    --petsPlaying_;
    if (petsPlaying_ == 0 && pending_) {
        pending_ = false;
        nextAction();
    }
}

// The first call wins; later ones, such as a second player reporting the end, are ignored. `win`
// looks at the enemy side alone, so running out of rounds with an enemy standing logs false.
void FightController::finish(bool roundOut) {
    if (ended_ || released_) return;
    ended_ = true;
    if (log_) {
        FightLogEntry& entry = log_->emplace_back();
        entry.kind = FightLogEntry::Kind::End;
        entry.roundOut = roundOut;
        entry.win = ctx_.NpcModels.isAllDie();
    }
    // A copy is called because the handler may release this controller, which empties `onFightEnd`
    // and `onRoundOut` while the call is still running.
    const auto handler = roundOut ? onRoundOut : onFightEnd;
    if (handler) handler();
}

void FightController::ownPetChanged(FightUnit& pet) {
    if (released_) return;
    view_->onFairyEnergyChange(pet[FightUnit::energy]);
    const SkillModels* base = ctx_.skill(pet.base_skill);
    // `anger` is added, so a cost is a negative number: with -100, energy 80 gives -20 and the
    // skill waits, while energy 100 gives 0 and it is ready.
    if (!base || pet[FightUnit::energy] + base->anger < 0) return;
    if (is_auto()) {
        pHero->doSkill(pet, *pNpc, pet.base_skill);
        return;
    }
    const double energy = pet[FightUnit::energy];
    view_->performWithDelay(
        [this, alive = life_.token(), energy] {
            // Checked again after the delay, because a pet skill may have begun meanwhile. The
            // event carries the energy at the time of the change, not the current one.
            if (!alive.alive() || released_ || isAnimalSkilling()) return;
            events_.trigger(FightEvent{FightEvent::Kind::FairyCanSkill, false, energy});
        },
        0.15);
}

// The enemy pet has no button and no auto switch: it tries its base skill as soon as the energy
// suffices.
void FightController::enemyPetChanged(FightUnit& pet) {
    if (released_) return;
    const SkillModels* base = ctx_.skill(pet.base_skill);
    if (base && pet[FightUnit::energy] + base->anger >= 0) pNpc->doSkill(pet, *pHero, pet.base_skill);
}

void FightController::playAnimalAttrUpVfx(const Json* upInfo, std::function<void()> done) {
    if (!upInfo || !upInfo->is_object() || upInfo->empty()) {
        if (done) done();
        return;
    }
    for (FightUnit* u : ctx_.HeroModels.members()) {
        FighterNode* node = view_->getUnitById(u->id);
        if (!node) continue;
        node->playVfxBelow("ANIMAL_ATTR_VFX", 70);
        // The count restarts for each unit, so all units show the same attribute together. Three
        // attributes appear at 0, 0.3 and 0.6 s, and `done` follows at 0.9 s.
        int k = 0;
        for (const auto& [name, value] : upInfo->items()) {
            const double v = value.is_number() ? value.get<double>() : 0;
            view_->performWithDelay(
                [node, name = std::string(name), v, alive = life_.token()] {
                    if (alive.alive()) node->showState(name, v);
                },
                0.3 * k++);
        }
    }
    view_->performWithDelay(std::move(done), 0.3 * static_cast<double>(upInfo->size()));
}

}  // namespace qz::fight

#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "views/fight/ActionPlayer.h"
#include "views/fight/BattleContext.h"
#include "views/fight/FightEventSink.h"
#include "views/fight/FightLogEntry.h"
#include "views/fight/FightView.h"
#include "views/fight/LifeSlot.h"
#include "views/fight/TeamController.h"

namespace qz::fight {

// Runs one fight: the mark-up, the rounds and the turn order, the pets, and the hand-over between
// action players. It decides everything on the battle context's typed units; the view only plays.
class FightController {
public:
    // `log`, when given, receives one entry per round, round-start effects, action, pass and end.
    FightController(BattleContext& ctx, FightView& view, FightEventSink& events, PlayerFactory players,
                    FightLog* log = nullptr);
    ~FightController();
    FightController(const FightController&) = delete;
    FightController& operator=(const FightController&) = delete;

    // Auto mode, app-wide: false for a new application object, kept from fight to fight.
    static bool& is_auto();

    void start();
    void release();
    FightUnit* getUnitModel(std::string_view id) const;
    // The pet's bonuses (attribute name -> value) on every living member; null or empty: done at once.
    void playAnimalAttrUpVfx(const Json* upInfo, std::function<void()> done);

    std::function<void()> onFightEnd;
    std::function<void()> onRoundOut;

    int roundIndex = 0;
    int roundCount = 0;
    std::deque<FightUnit*> shot_queue;
    std::unique_ptr<TeamController> pHero;
    std::unique_ptr<TeamController> pNpc;

    // Used by the team controllers and the players.
    // `actor`, when the caller has it, saves finding the record's attacker by id.
    void play(TeamController& side, TeamController& enemy, ActionRecord&& record, const FightUnit* actor = nullptr);
    bool isOver() const;
    int runningPlayers() const { return running_; }
    bool isAnimalSkilling() const { return petsPlaying_ > 0; }
    bool released() const { return released_; }
    // Dead once the controller is released or gone: what a delay on the view checks before it
    // reaches in. Small enough that the delay's callback needs no allocation.
    LifeSlot::Token aliveToken() const { return life_.token(); }
    FightLog* log() const { return log_; }

private:
    void nextAction();
    bool beginRound();
    void handOver(ActionPlayer* player);
    void petEnded();
    void finish(bool roundOut);
    void ownPetChanged(FightUnit& pet);
    void enemyPetChanged(FightUnit& pet);
    void playerEnded(ActionPlayer* player);
    void reap();

    BattleContext& ctx_;
    FightView* view_;
    FightEventSink& events_;
    PlayerFactory players_;
    FightLog* log_;
    std::vector<EffectInstance> shown_;  // the round-start effects, kept for their capacity
    std::vector<FightUnit*> order_;      // a round's turn order, kept for its capacity
    class Playing {
    public:
        std::unique_ptr<ActionPlayer> player;
        bool pet = false;
        bool ownPet = false;
        bool advance = false;
        bool boss = false;
        bool petHeld = false;  // a pet skill still holding back the turn's hand-over
    };
    std::vector<Playing> live_;
    std::vector<Playing> done_;
    LifeSlot life_;
    int running_ = 0;
    int petsPlaying_ = 0;
    bool pending_ = false;
    bool ended_ = false;
    bool released_ = false;
    bool inNext_ = false;
};

}  // namespace qz::fight

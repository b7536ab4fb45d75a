/*
 * Stages the walk to the next enemy wave. The backgrounds scroll while the enemies wait off
 * screen, then walk in so as to arrive as the move ends. After that a boss, if there is one, plays
 * its entrance, and the start animation receives the caller's callback. The steps are chained
 * through callbacks and delays that hold `this`, so the object must outlive them.
 */
#include "views/fight/FightWaveEntry.h"

#include <algorithm>

#include "lib/Display.h"
#include "lib/NodeExt.h"
#include "platform/actions/MoveTo.h"
#include "views/fight/FightBossAnim.h"
#include "views/fight/FightMapJinView.h"
#include "views/fight/FightMapView.h"
#include "views/fight/FightStartAnim.h"

namespace qz::fight {

namespace {

// Where "npc_pos_1" stands while the enemies wait to walk in: off screen to the right.
platform::Vec2 offScreenSlot() {
    return {1.2 * display::width(), 0.22 * display::height()};
}

}  // namespace

void FightWaveEntry::delay(double seconds, std::function<void()> fn) {
    NodeExt(stage_.delayLayer()).performWithDelay(std::move(fn), seconds);
}

void FightWaveEntry::allPlay(const char* animation) {
    for (bool right : {false, true}) {
        for (FightEntryFighter* f : right ? stage_.rightArmy() : stage_.leftArmy()) f->play(animation);
    }
}

void FightWaveEntry::move(double seconds, std::function<void()> done) {
    stage_.fireAppEvent("fight_map_move_start");
    stage_.emptyEnergyBar();

    // Each step passes `done` on to the next. The end event fires once the start animation is
    // scheduled, so it comes before `done`.
    auto arrive = [this, done = std::move(done)]() mutable {
        allPlay("Stand");
        showBoss([this, done = std::move(done)]() mutable {
            showStartAnim(std::move(done));
            stage_.fireAppEvent("fight_map_move_end");
        });
    };
    if (FightMapView* map = stage_.mapView()) {
        map->move(seconds, std::move(arrive));
    } else {
        // No background to turn: the walk-in still takes its time.
        delay(seconds, std::move(arrive));
    }
    if (FightMapJinView* near = stage_.mapJinView()) near->move(seconds);

    // The formation waits off screen, kept whole, and walks back to its slots.
    const platform::Vec2 offset = offScreenSlot() - stage_.firstEnemySlot();
    // A fighter's node may be gone when the delay ends, so a handle is kept and locked at that
    // time.
    struct Walker {
        platform::NodeHandle node;
        platform::Vec2 slot;
    };
    std::vector<Walker> walkers;
    for (FightEntryFighter* f : stage_.rightArmy()) {
        platform::Node& node = f->node();
        // The slot must be read before the node is shifted, or the walk would end off screen. One
        // offset serves all: with (600, 10), a unit at (700, 200) waits at (1300, 210).
        walkers.push_back({node.handle(), node.getPosition()});
        node.setPosition(node.getPosition() + offset);
    }
    // For a 3-second move and a 1-second walk, the walk would start at 2 seconds. A move shorter
    // than the walk starts it at once.
    delay(std::max(0.0, seconds - kWalkSeconds), [this, walkers = std::move(walkers)] {
        stage_.fireAppEvent("fight_npc_show");
        for (const Walker& w : walkers) {
            if (auto node = w.node.lock()) node->runAction(platform::MoveTo::create(kWalkSeconds, w.slot));
        }
    });

    allPlay("Move");
    // A boss still walks with the others, but unseen; `showBoss` reveals it on arrival.
    hideBoss();
    showBossWarning();
    stage_.onFairyEnergyChange(0);
}

void FightWaveEntry::hideBoss() {
    for (FightEntryFighter* f : stage_.rightArmy()) {
        if (f->isBoss()) f->node().setVisible(false);
    }
}

// Without a boss, or when it has no "Stage" animation, `done` runs at once, so the chain never
// stalls here.
void FightWaveEntry::showBoss(std::function<void()> done) {
    const auto army = stage_.rightArmy();
    const auto boss = std::find_if(army.begin(), army.end(), [](FightEntryFighter* f) { return f->isBoss(); });
    if (boss == army.end()) {
        if (done) done();
        return;
    }
    FightEntryFighter* f = *boss;
    f->node().setVisible(true);
    const double stage = f->animationDuration("Stage");
    if (stage <= 0) {
        if (done) done();
        return;
    }
    if (f->npcId() == kDragonflyNpc) stage_.playSound("dragonfly");
    f->setBarsVisible(false);
    // Timed back from the animation's end, and at once if the animation is shorter than that lead.
    delay(std::max(0.0, stage - kShakeBeforeStageEnd), [this] { stage_.shakeScreen(); });
    // The fighter calls back only while it lives, so it may be named in its own callback.
    f->play("Stage", [f, done = std::move(done)] {
        f->setBarsVisible(true);
        f->play("Stand");
        if (done) done();
    });
}

void FightWaveEntry::showBossWarning() {
    const auto army = stage_.rightArmy();
    if (std::none_of(army.begin(), army.end(), [](FightEntryFighter* f) { return f->isBoss(); })) return;
    delay(kOverlayLead, [] { FightBossAnim(); });
}

void FightWaveEntry::showStartAnim(std::function<void()> done) {
    stage_.showUI();
    delay(kOverlayLead, [done = std::move(done)]() mutable { FightStartAnim(std::move(done)); });
}

}  // namespace qz::fight

#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/Controller.h"
#include "lib/Queue.h"
#include "platform/scene/Node.h"
#include "views/fight/SkillModels.h"

namespace qz {
class FightView;
}

namespace qz::fight {

class Hero;

// The timed steps both action players share: the actor steps up or casts, a projectile may fly, the
// hits land with their numbers and state words, and the turn is handed on at a fixed step. Every
// wait runs on the player's own node under the view's fight layer, so pausing that layer freezes
// the player and releasing it (the node goes) cancels whatever is left. Callbacks hold the player,
// the view and the fighters weakly: a released player raises nothing.
class SkillPlayback : public Controller, public std::enable_shared_from_this<SkillPlayback> {
    QZ_CLASS(SkillPlayback, Controller)

    class Target {
    public:
        std::string id;
        platform::NodeHandle node;
        double damage = 0;
        bool miss = false;
        bool crit = false;
        bool block = false;
        bool god = false;
        bool dies = false;
    };

    std::string name;
    long skill_id = 0;
    std::string atk_id;

    void start();
    void release() override;
    // The private node the waits run on (null once released).
    const platform::NodePtr& node() const { return node_; }
    std::shared_ptr<Hero> atk_unit() const;

    // A data error of a player: logged once per text; the player goes on without that effect.
    static void reportOnce(const std::string& message);

protected:
    SkillPlayback(qz::FightView& view, std::string actorId, long skillId, const SkillModels& skill);

    // Step 1: an actor that may not act any more hands on and ends at once.
    virtual bool actorGone() const { return false; }
    virtual bool actorIsPet() const;
    virtual double actorEnergy() const = 0;
    // Step 6 without a projectile.
    virtual void noProjectile() {}
    // The first hit's change of one target (its words and number are shown by the base).
    virtual void applyHit(const Target& target, Hero& node) = 0;
    virtual bool godWord(const Target& target, const Hero& node) const = 0;
    virtual void targetDown(const Target& target) = 0;
    // After the first hit's records: expired marks and applied effects.
    virtual void showEffects() = 0;
    virtual void beforeEnd() {}
    // Whether an ordinary actor's hand-over goes out now.
    virtual bool mayHandOn() const { return true; }
    // The end events; the player has left its class's running list.
    virtual void finish() = 0;
    // The class whose running list holds the player.
    virtual std::string_view listName() const = 0;

    // "next_attack", unless the actor is a pet (its own step hands on).
    void handOn();
    void playEnd();
    std::shared_ptr<qz::FightView> view() const { return view_.lock(); }
    static std::shared_ptr<Hero> hero(const platform::NodeHandle& handle);
    std::shared_ptr<Hero> unitById(const std::string& id) const;

    SkillModels skill_;
    std::vector<Target> targets_;

private:
    bool melee() const;
    void projectiles(Queue& queue);
    void firstHit(Queue& queue);
    void showStrikes();
    void comeBack(Queue& queue);
    std::weak_ptr<SkillPlayback> weakSelf();

    std::weak_ptr<qz::FightView> view_;
    platform::NodePtr node_;
    platform::NodeHandle actor_;
    bool ended_ = false;
};

}  // namespace qz::fight

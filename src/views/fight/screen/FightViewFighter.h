#pragma once

#include <functional>
#include <string>

#include "platform/scene/Node.h"
#include "views/fight/FightEntryFighter.h"
#include "views/fight/FighterNode.h"
#include "views/fight/screen/FighterFactory.h"

namespace qz {

// A fighter of the battle screen as a wave's entry sees it: its node, boss flag and npc id, and
// what the screen's fighter factory tells of its figure.
class FightViewFighter : public fight::FightEntryFighter {
public:
    FightViewFighter(platform::NodePtr node, fight::FighterNode& fighter, const FighterFactory& factory, bool boss,
                     long npcId)
        : node_(std::move(node)), fighter_(fighter), factory_(factory), boss_(boss), npcId_(npcId) {}

    platform::Node& node() override { return *node_; }
    bool isBoss() const override { return boss_; }
    long npcId() const override { return npcId_; }
    double animationDuration(const std::string& name) const override;
    void play(const std::string& name, std::function<void()> done = {}) override;
    void setBarsVisible(bool visible) override { factory_.setBarsVisible(*node_, visible); }

private:
    platform::NodePtr node_;
    fight::FighterNode& fighter_;    // owned by node_
    const FighterFactory& factory_;  // the view's, which owns this
    bool boss_;
    long npcId_;
};

}  // namespace qz

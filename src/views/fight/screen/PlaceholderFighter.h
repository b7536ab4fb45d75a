#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/scene/Node.h"
#include "views/fight/FighterNode.h"
#include "views/fight/screen/FighterFactory.h"

namespace qz {

// A plain fighter: a 100 x 140 box with an hp bar child, that keeps the animation it was asked to
// play and finishes every animation at the next frame. It stands in until the skeleton fighters
// are wired.
class PlaceholderFighter : public platform::Node, public fight::FighterNode {
public:
    PlaceholderFighter(std::string id, double hp);
    static FighterFactory factory();

    void showEffectInfo(const fight::EffectInstance& shown) override;
    void addHp(double value) override;
    bool isDie() const override { return hp_ <= 0; }
    void play(const std::string& animation, std::function<void()> done) override;
    void hide() override { setVisible(false); }
    void showState(const std::string& attribute, double value) override;
    void playVfxBelow(const std::string& vfx, double below) override;

    const std::string& id() const { return id_; }
    const std::string& animation() const { return animation_; }
    double hp() const { return hp_; }
    platform::Node& bar() const { return *bar_; }

private:
    std::string id_;
    double hp_;
    std::string animation_;
    platform::NodePtr bar_;
};

}  // namespace qz

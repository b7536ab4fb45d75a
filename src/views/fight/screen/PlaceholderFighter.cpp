#include "views/fight/screen/PlaceholderFighter.h"

#include "lib/NodeExt.h"

namespace qz {

PlaceholderFighter::PlaceholderFighter(std::string id, double hp) : id_(std::move(id)), hp_(hp) {
    setContentSize(100, 140);
    bar_ = std::make_shared<platform::Node>();
    bar_->setContentSize(100, 10);
    bar_->setPosition(0, 145);
    addChild(bar_);
}

FighterFactory PlaceholderFighter::factory() {
    FighterFactory f;
    f.make = [](const fight::FightUnit& unit, bool) {
        auto node = std::make_shared<PlaceholderFighter>(unit.id, unit[fight::FightUnit::hp]);
        return FighterFactory::Made{node, node.get()};
    };
    f.setBarsVisible = [](platform::Node& node, bool visible) {
        if (auto* p = dynamic_cast<PlaceholderFighter*>(&node)) p->bar().setVisible(visible);
    };
    // No figure, so no animation of any length: a boss enters without its "Stage".
    f.animationDuration = [](platform::Node&, const std::string&) { return 0.0; };
    return f;
}

void PlaceholderFighter::showEffectInfo(const fight::EffectInstance&) {}

void PlaceholderFighter::addHp(double value) {
    hp_ += value;
}

void PlaceholderFighter::play(const std::string& animation, std::function<void()> done) {
    // A dead fighter stands no more, as the real one refuses it.
    if (!(isDie() && animation == "Stand")) animation_ = animation;
    if (!done) return;
    // A timer of the node: it pauses with the fight and goes with the node.
    NodeExt(*this).performWithDelay(std::move(done), 0);
}

void PlaceholderFighter::showState(const std::string&, double) {}

void PlaceholderFighter::playVfxBelow(const std::string&, double) {}

}  // namespace qz

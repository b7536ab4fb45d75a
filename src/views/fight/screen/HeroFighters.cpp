/*
 * Fills a FighterFactory with callbacks that build Hero nodes and work on them later. The
 * callbacks capture nothing and find the hero again by casting the node they are given, so they
 * hold no fighter alive.
 */
#include "views/fight/screen/HeroFighters.h"

#include "views/fight/Hero.h"
#include "views/fight/HeroButton.h"

namespace qz {

FighterFactory HeroFighters::factory() {
    FighterFactory f;
    f.make = [](const fight::FightUnit& unit, bool enemy) {
        // A copy of the record; the keys below are written after it and so win over attributes of
        // the same name.
        Json options = unit.attributes();
        options["id"] = unit.id;
        options["enemy"] = enemy;
        options["isFairy"] = unit.isFairy;
        auto hero = fight::Hero::create(options);
        return FighterFactory::Made{hero, hero.get()};
    };
    f.setBarsVisible = [](platform::Node& node, bool visible) {
        if (auto* hero = dynamic_cast<fight::Hero*>(&node); hero && hero->button) hero->button->setVisible(visible);
    };
    f.animationDuration = [](platform::Node& node, const std::string& animation) {
        auto* hero = dynamic_cast<fight::Hero*>(&node);
        // A node that is no Hero has no animation to measure and counts as length 0.
        return hero ? hero->getActionTime(animation) : 0.0;
    };
    // The skeleton is scaled, never the bar above it.
    f.setScale = [](platform::Node& node, double sx, double sy) {
        if (auto* hero = dynamic_cast<fight::Hero*>(&node)) {
            hero->setScaleX(sx);
            hero->setScaleY(sy);
        } else {
            node.setScale(sx, sy);
        }
    };
    return f;
}

}  // namespace qz

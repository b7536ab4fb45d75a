#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "lib/Controller.h"

namespace qz {

// The class-level `_runing_skills` maps of the battle's two skill controller classes: a skill's
// name to the controller playing it. They live here so that the soft restart can release what a
// battle left running without knowing the battle's classes.
class RunningSkills {
public:
    using Map = std::map<std::string, std::shared_ptr<Controller>>;

    static constexpr std::array<std::string_view, 2> kClasses = {"SkillController", "ReportSkillController"};

    // The map of one of kClasses; any other class name is an Error.
    static Map& of(std::string_view className);

    // For each class: gives it a new empty map, then releases every controller of the old one.
    // A controller that takes itself out of the map while it is released finds the new map.
    static void releaseAll();
};

}  // namespace qz

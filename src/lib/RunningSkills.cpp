/*
 * Keeps one static map per class name, found by its position in kClasses, and empties them all on
 * request.
 */
#include "lib/RunningSkills.h"

#include <utility>

namespace qz {

namespace {

std::array<RunningSkills::Map, RunningSkills::kClasses.size()>& maps() {
    static std::array<RunningSkills::Map, RunningSkills::kClasses.size()> all;
    return all;
}

}  // namespace

RunningSkills::Map& RunningSkills::of(std::string_view className) {
    for (std::size_t i = 0; i < kClasses.size(); ++i) {
        if (kClasses[i] == className) return maps()[i];
    }
    throw Error("no running-skill map for the class " + std::string(className));
}

void RunningSkills::releaseAll() {
    for (Map& map : maps()) {
        // The old map keeps its own reference to each controller, so one that leaves the live map
        // during release disturbs neither this loop nor its own lifetime.
        Map old = std::exchange(map, Map{});
        for (auto& [name, controller] : old) {
            if (controller && !controller->released()) controller->release();
        }
    }
}

}  // namespace qz

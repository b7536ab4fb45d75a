/*
 * Holds the one set of dungeon hooks, created on first use.
 */
#include "views/dungeon/DungeonHooks.h"

namespace qz {

DungeonHooks& DungeonHooks::shared() {
    static DungeonHooks hooks;
    return hooks;
}

void DungeonHooks::clear() {
    shared() = DungeonHooks{};
}

}  // namespace qz

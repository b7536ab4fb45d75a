/*
 * Holds the one shared set of hooks, created on first use.
 */
#include "views/ScreenHooks.h"

namespace qz {

ScreenHooks& ScreenHooks::shared() {
    static ScreenHooks hooks;
    return hooks;
}

void ScreenHooks::clear() {
    shared() = ScreenHooks{};
}

}  // namespace qz

/*
 * Keeps one process-wide hook table, which clearing empties in place.
 */
#include "lib/AppHooks.h"

namespace qz {

AppHooks& AppHooks::shared() {
    static AppHooks hooks;
    return hooks;
}

void AppHooks::clear() {
    shared() = AppHooks{};
}

}  // namespace qz

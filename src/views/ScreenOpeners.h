#pragma once

#include <functional>
#include <string>

#include "lib/Error.h"

namespace qz {

// The screens that the main city and the other screens open by class name ("DungeonMapView",
// "ArenaView", ...). The layer that builds a screen sets its opener at start-up; a name with no
// opener logs "[MAIN] NAME is not available yet" and opens nothing.
class ScreenOpeners {
public:
    // What the opening screen passes (a chapter id, a tab); null when it passes nothing.
    using Opener = std::function<void(const Json& params)>;

    static void set(const std::string& name, Opener opener);
    static bool has(const std::string& name);
    // Opens the named screen; false, after the log line, when nothing opens it.
    static bool open(const std::string& name, const Json& params = Json());
    // Forgets every opener (tests).
    static void clear();
};

}  // namespace qz

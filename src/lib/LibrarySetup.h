#pragma once

#include <string>

namespace qz {

// The framework's set-up, run once per process by the application module: seeds the random
// generator from the wall clock and, when the build switches ask, logs the memory in use and the
// texture cache every 5 s. (The framework's classes themselves are compiled in.)
class LibrarySetup {
public:
    static constexpr double kDebugLogSeconds = 5;

    // Does its work the first time only; true when it ran.
    static bool run();

    // What the debug logs print.
    static std::string memoryLine();
    static std::string textureLine();

    // Lets a test run the set-up again.
    static void resetForTests();
};

}  // namespace qz

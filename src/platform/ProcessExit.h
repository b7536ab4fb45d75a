#pragma once

#include <functional>

namespace platform {

// Ends the process. The start-up and the Back key end the app through here, so that tests can put
// a hook in place of the real exit and see that it was asked for.
class ProcessExit {
public:
    using Hook = std::function<void(int code)>;

    // Runs the hook in force (std::exit unless one was set).
    static void exit(int code = 0);
    // Installs a hook (an empty one goes back to std::exit); returns the previous one.
    static Hook setHook(Hook hook);
};

}  // namespace platform

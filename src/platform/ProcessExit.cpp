/*
 * Logs the exit code, then either runs the installed hook and returns to the caller, or ends the
 * process through std::exit.
 */
#include "platform/ProcessExit.h"

#include <cstdlib>
#include <string>

#include "platform/Console.h"

namespace platform {

namespace {

// Built on first use, so it is ready even during static initialisation.
ProcessExit::Hook& hook() {
    static ProcessExit::Hook current;
    return current;
}

}  // namespace

void ProcessExit::exit(int code) {
    Console::shared().print("[INFO] exit " + std::to_string(code));
    if (hook()) {
        hook()(code);
        return;
    }
    std::exit(code);
}

ProcessExit::Hook ProcessExit::setHook(Hook next) {
    Hook previous = std::move(hook());
    hook() = std::move(next);
    return previous;
}

}  // namespace platform

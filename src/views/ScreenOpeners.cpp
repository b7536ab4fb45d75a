/*
 * Maps screen names to the functions that open them, in one table built on first use; open looks a
 * name up and runs its function with the caller's parameters.
 */
#include "views/ScreenOpeners.h"

#include <map>

#include "lib/Log.h"

namespace qz {

namespace {

std::map<std::string, ScreenOpeners::Opener, std::less<>>& openers() {
    static std::map<std::string, ScreenOpeners::Opener, std::less<>> table;
    return table;
}

}  // namespace

void ScreenOpeners::set(const std::string& name, Opener opener) {
    if (opener) {
        openers()[name] = std::move(opener);
    } else {
        // An empty function is never stored, so has is true only for names that open can call.
        openers().erase(name);
    }
}

bool ScreenOpeners::has(const std::string& name) {
    return openers().count(name) != 0;
}

bool ScreenOpeners::open(const std::string& name, const Json& params) {
    const auto found = openers().find(name);
    if (found == openers().end()) {
        printLog("MAIN", "%s is not available yet", name);
        return false;
    }
    // A copy: the opener may replace itself while it runs.
    const Opener opener = found->second;
    opener(params);
    return true;
}

void ScreenOpeners::clear() {
    openers().clear();
}

}  // namespace qz

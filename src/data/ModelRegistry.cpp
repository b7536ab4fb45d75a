/*
 * Keeps one process-wide map from kind name to callbacks, built on first use so that registration
 * may run during static initialisation; a pointer from find outlives changes to other kinds, but
 * not the unregistering of its own.
 */
#include "data/ModelRegistry.h"

#include <utility>

namespace qz {

std::map<std::string, ModelHooks>& ModelRegistry::kinds() {
    static std::map<std::string, ModelHooks> registered;
    return registered;
}

void ModelRegistry::registerKind(const std::string& kind, ModelHooks hooks) {
    kinds()[kind] = std::move(hooks);
}

void ModelRegistry::unregisterKind(const std::string& kind) {
    kinds().erase(kind);
}

const ModelHooks* ModelRegistry::find(const std::string& kind) {
    auto it = kinds().find(kind);
    return it == kinds().end() ? nullptr : &it->second;
}

const ModelHooks& ModelRegistry::get(const std::string& kind) {
    if (const ModelHooks* hooks = find(kind)) return *hooks;
    throw Error("no model registered for kind: " + kind);
}

}  // namespace qz

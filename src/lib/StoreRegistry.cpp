/*
 * Keeps one process-wide map from a store's name to the callback that empties it, and runs those
 * callbacks in the order of kResetOrder. Registration refuses names outside that order, so no
 * entry of the map can be missed by the walk.
 */
#include "lib/StoreRegistry.h"

#include <algorithm>
#include <map>
#include <utility>

namespace qz {

namespace {

std::map<std::string, StoreRegistry::DestroyAll, std::less<>>& registered() {
    // Built on the first call, so a registration made during static initialization finds it ready.
    // std::less<> lets find take a string_view without making a string.
    static std::map<std::string, StoreRegistry::DestroyAll, std::less<>> stores;
    return stores;
}

}  // namespace

void StoreRegistry::registerStore(std::string_view name, DestroyAll destroyAll) {
    if (std::find(kResetOrder.begin(), kResetOrder.end(), name) == kResetOrder.end()) {
        throw Error("the soft restart does not empty a store named \"" + std::string(name) + "\"");
    }
    if (!destroyAll) throw Error("the store " + std::string(name) + " registered no destroyAll");
    registered()[std::string(name)] = std::move(destroyAll);
}

void StoreRegistry::unregisterStore(std::string_view name) {
    if (const auto it = registered().find(name); it != registered().end()) registered().erase(it);
}

bool StoreRegistry::isRegistered(std::string_view name) {
    return registered().find(name) != registered().end();
}

void StoreRegistry::clear() {
    registered().clear();
}

std::vector<std::string> StoreRegistry::destroyAll() {
    std::vector<std::string> emptied;
    for (const std::string_view name : kResetOrder) {
        // Looked up afresh per name: a store that an earlier callback unregistered is skipped.
        const auto it = registered().find(name);
        if (it == registered().end()) continue;
        // A store's destroyAll may register or unregister stores; the call works on its own copy.
        const DestroyAll destroy = it->second;
        destroy();
        // Reached once the callback has returned; an exception from it ends the walk, and later
        // stores keep their records.
        emptied.emplace_back(name);
    }
    return emptied;
}

}  // namespace qz

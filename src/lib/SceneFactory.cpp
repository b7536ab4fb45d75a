/*
 * Keeps one table from scene name to maker, which make consults to build a scene. Empty makers are
 * refused at registration, so an entry that make finds can be called.
 */
#include "lib/SceneFactory.h"

#include <map>
#include <utility>

namespace qz {

namespace {

// Built on first use, so a registration made during static initialisation finds the table ready.
std::map<std::string, SceneFactory::Maker>& makers() {
    static std::map<std::string, SceneFactory::Maker> registered;
    return registered;
}

}  // namespace

void SceneFactory::registerScene(const std::string& name, Maker maker) {
    if (!maker) throw Error("the scene " + name + " registered no maker");
    makers()[name] = std::move(maker);
}

void SceneFactory::unregisterScene(const std::string& name) {
    makers().erase(name);
}

bool SceneFactory::has(const std::string& name) {
    return makers().count(name) != 0;
}

void SceneFactory::clear() {
    makers().clear();
}

platform::ScenePtr SceneFactory::make(const std::string& name, const Json& params) {
    // Uses find because indexing would insert an empty maker, which has would then report.
    const auto it = makers().find(name);
    if (it == makers().end()) throw Error("the scene module scenes." + name + " is not part of this build");
    // The maker may register scenes itself; it runs from a copy.
    const Maker maker = it->second;
    platform::ScenePtr scene = maker(params);
    if (!scene) throw Error("the scene module scenes." + name + " made no scene");
    return scene;
}

}  // namespace qz

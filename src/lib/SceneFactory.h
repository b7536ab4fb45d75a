#pragma once

#include <functional>
#include <string>

#include "lib/Error.h"
#include "platform/scene/Scene.h"

namespace qz {

// The scene classes that `App::enterScene` and `App::run` make by name ("LoginScene", "RoleScene",
// "MainScene", ...). Each scene class registers its maker when its library starts; the application
// object never names a scene class itself.
class SceneFactory {
public:
    // Makes the scene from the parameters the caller of enterScene passed.
    using Maker = std::function<platform::ScenePtr(const Json& params)>;

    // A later registration under the same name replaces the earlier one.
    static void registerScene(const std::string& name, Maker maker);
    static void unregisterScene(const std::string& name);
    static bool has(const std::string& name);
    // Forgets every registration (tests).
    static void clear();

    // A new scene of that name. An unknown name, or a maker that makes nothing, is an Error naming
    // the scene.
    static platform::ScenePtr make(const std::string& name, const Json& params = Json::object());
};

}  // namespace qz

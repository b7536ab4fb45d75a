#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "support/GameServerTest.h"

namespace testsupport {

// The product's own wiring over the test game server, which stands where the update server is
// (channel "desktop" with the test servlets' key, the shipped content on the search path). Every
// registry and hook the wiring filled is emptied afterwards.
class WiredGameTest : public GameServerTest {
protected:
    explicit WiredGameTest(const std::string& folderPrefix);
    ~WiredGameTest() override;

    void frame() { clock.advance(1.0 / 60); }
    // The server-list requests the update server received.
    std::vector<LoopbackHttpServer::Request> serverListRequests() const;
    // Frames until the running scene is a login scene other than the one running before; false when
    // none came.
    bool untilNewLogin();
    // The app stage, the login scene, the account typed and the login sent; false (after a test
    // failure) when no login scene came.
    bool logInAs(const std::string& uid);
    // The client's own road from the application stage through the login scene, as account
    // "u-42", to the main city (app().mainScene set); false, with a test failure, where it stopped.
    bool logInToTheCity();

    // Every node of the class on the running scene, depth first.
    template <class T>
    std::vector<std::shared_ptr<T>> shown() const {
        std::vector<std::shared_ptr<T>> found;
        if (auto* scene = platform::Director::shared().getRunningScene()) collect(*scene, found);
        return found;
    }
    template <class T>
    static void collect(const platform::Node& node, std::vector<std::shared_ptr<T>>& found) {
        for (const auto& child : node.getChildren()) {
            if (auto view = std::dynamic_pointer_cast<T>(child)) found.push_back(view);
            collect(*child, found);
        }
    }
    // The running scene as that class, or null.
    template <class T>
    static std::shared_ptr<T> running() {
        return std::dynamic_pointer_cast<T>(platform::Director::shared().getRunningScenePtr());
    }

    std::vector<std::string> previousPaths;

private:
    const platform::Scene* lastLogin_ = nullptr;
};

}  // namespace testsupport

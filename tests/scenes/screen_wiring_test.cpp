/*
 * Installs the screen wiring alone and checks that the session's message and lost-connection hooks
 * end in real views on the running scene. A test calls a hook as the session would, searches the
 * node tree for the view it opened and reads its text. The hooks are shared by the whole process,
 * so the fixture clears them and puts the search paths back afterwards.
 */
#include "scenes/ScreenWiring.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "controllers/SocketController.h"
#include "lib/App.h"
#include "lib/AppHooks.h"
#include "lib/Display.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "support/SceneTest.h"
#include "views/DialogView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/Tipsbox.h"

namespace {

using platform::Director;

class ScreenWiringTest : public testsupport::SceneTest {
protected:
    ScreenWiringTest() {
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        qz::ScreenWiring::install();
    }
    // The spinner is hidden while its instance still exists, then destroyed. Hooks left filled
    // would carry this wiring into the next test.
    ~ScreenWiringTest() override {
        if (auto spinner = qz::Loading::getInstance()) spinner->hide();
        qz::Loading::destroyInstance();
        qz::ScreenHooks::clear();
        qz::AppHooks::clear();
        qz::SocketController::hooks() = {};
        platform::FileUtils::shared().setSearchPaths(previousPaths);
    }

    // The views of kind T anywhere on the running scene (a masked popup stands inside its mask).
    template <class T>
    std::vector<std::shared_ptr<T>> shown() const {
        std::vector<std::shared_ptr<T>> found;
        collect(*scene, found);
        return found;
    }
    // Walks the tree depth first and takes a parent before its children, so views come out in
    // drawing-tree order. The starting node itself is not tested.
    template <class T>
    static void collect(const platform::Node& node, std::vector<std::shared_ptr<T>>& found) {
        for (const auto& child : node.getChildren()) {
            if (auto view = std::dynamic_pointer_cast<T>(child)) found.push_back(view);
            collect(*child, found);
        }
    }

    std::vector<std::string> previousPaths;
};

TEST_F(ScreenWiringTest, SessionCodesAndAlertsReachTheScreens) {
    // A reply code with a row in the "message" table shows its text; one without shows its digits.
    qz::SocketController::hooks().message(qz::Json(1001));
    qz::SocketController::hooks().message(qz::Json(4242));
    const auto toasts = shown<qz::Tipsbox>();
    ASSERT_EQ(toasts.size(), 2u);
    EXPECT_EQ(toasts[0]->getNode<platform::Label>("txt")->getString(), "体力不足");
    EXPECT_EQ(toasts[1]->getNode<platform::Label>("txt")->getString(), "4242");

    int retries = 0;
    qz::SocketController::hooks().netOffAlert("无法连接", [&] { ++retries; });
    const auto dialogs = shown<qz::DialogView>();
    ASSERT_EQ(dialogs.size(), 1u);
    EXPECT_EQ(dialogs[0]->getNode<platform::Label>("txt")->getString(), "无法连接");
    // Emitting the event stands for a tap on the button, and must run the callback handed to the
    // hook once.
    dialogs[0]->emit("confirm");
    EXPECT_EQ(retries, 1);
}

}  // namespace

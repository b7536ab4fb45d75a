/*
 * Checks what BaseView and BaseScene do around the life of a node: the events they raise, and the
 * listeners and controller they let go at cleanup. Both tests follow the same path, subscribing to
 * a Model, taking the node off the stage and then triggering the model, where the counter must not
 * move. The shared Director runs on the test clock, so a scene change needs a frame before it can
 * be checked.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Controller.h"
#include "lib/NodeExt.h"
#include "platform/scene/Director.h"
#include "platform/scene/Scene.h"
#include "support/ClientTest.h"
#include "views/BaseScene.h"
#include "views/BaseView.h"

namespace {

// BaseClass has to stay the first base: Events is handed a reference to it and is constructed
// after it.
class Model : public qz::BaseClass, public qz::Events {
public:
    Model() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

struct BaseViewTest : testsupport::ClientTest {
    BaseViewTest() {
        // The director is shared by the whole process, so it is reset on both sides of a test to
        // leave no scene behind.
        director.reset();
        director.attachTo(clock);
    }
    ~BaseViewTest() override { director.reset(); }
    platform::Director& director = platform::Director::shared();
};

TEST_F(BaseViewTest, BaseViewRaisesTheNodeEventsAndDropsItsListenersAtCleanup) {
    auto scene = platform::Scene::create();
    director.runWithScene(scene);
    // This frame makes the scene the running one, so that addChild and removeFromParent below
    // raise their events at once.
    clock.advance(1.0 / 60);
    auto view = qz::BaseView::create(qz::Json{{"count", 3}});
    EXPECT_EQ(view->fields()["count"], 3);
    EXPECT_TRUE(qz::NodeExt::isWrapped(*view));
    std::vector<std::string> events;
    for (const char* name : {"node_onEnter", "node_onEnterTransitionFinish", "node_onExitTransitionStart",
                             "node_onExit", "node_cleanup"}) {
        view->bind(name, [&events, name] { events.push_back(name); });
    }
    Model model;
    int heard = 0;
    view->listenTo(model, "changed", [&] { ++heard; });
    scene->addChild(view);
    view->removeFromParent();
    EXPECT_EQ(events, (std::vector<std::string>{"node_onEnter", "node_onEnterTransitionFinish",
                                                "node_onExitTransitionStart", "node_onExit", "node_cleanup"}));
    EXPECT_FALSE(view->hasListener("node_cleanup"));
    model.trigger("changed");
    EXPECT_EQ(heard, 0);
}

class TestController : public qz::Controller {
public:
    using Controller::Controller;
};

TEST_F(BaseViewTest, BaseSceneReleasesItsControllerAtCleanupAndCopesWithoutOne) {
    auto withController = qz::BaseScene::create(qz::Json{{"from", "login"}});
    EXPECT_EQ(withController->fields()["from"], "login");
    auto controller = std::make_shared<TestController>();
    Model model;
    int heard = 0;
    // The controller and the scene count into the same variable, so a final 0 shows that both have
    // stopped listening.
    controller->listenTo(model, "changed", [&] { ++heard; });
    withController->controller = controller;
    withController->listenTo(model, "changed", [&] { ++heard; });
    std::vector<std::string> events;
    withController->bind("node_onEnter", [&] { events.push_back("enter"); });

    director.runWithScene(withController);
    clock.advance(1.0 / 60);
    EXPECT_TRUE(events.empty());  // a scene raises no enter event
    auto plain = qz::BaseScene::create();
    director.replaceScene(plain);
    clock.advance(1.0 / 60);
    // The local pointer keeps the controller alive to be asked, while the scene has already
    // dropped its own.
    EXPECT_TRUE(controller->released());
    EXPECT_FALSE(withController->controller);
    model.trigger("changed");
    EXPECT_EQ(heard, 0);

    director.replaceScene(platform::Scene::create());  // the scene with no controller cleans up too
    clock.advance(1.0 / 60);
    EXPECT_FALSE(plain->controller);
    EXPECT_TRUE(errors.empty());
}

}  // namespace

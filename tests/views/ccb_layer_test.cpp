/*
 * Loads .ccbi documents through CCBLayer and checks what becomes of them: outlets bound by name,
 * the house style on labels and buttons, and nested documents either merged into the layer or
 * replaced by a widget from ccb_map. Further tests cover tap handlers, timelines and cleanup. The
 * fixture supplies a running scene, a silent audio engine that records the effects played, and the
 * FunctionBtns row in the map. Director, audio engine and map are shared by the process, so the
 * fixture puts them back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Error.h"
#include "lib/NodeExt.h"
#include "platform/AudioEngine.h"
#include "platform/SilentAudioEngine.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/Scene.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LayoutError.h"
#include "platform/ui/SubDocumentNode.h"
#include "support/ClientTest.h"
#include "views/CCBLayer.h"
#include "views/CCBView.h"
#include "views/CcbMap.h"
#include "views/MakeButtonTitle.h"

using platform::ControlButton;
using platform::ControlState;
using platform::Label;
using platform::NodePtr;

namespace {

// Loads its document in the constructor, so outlets, style and animations are ready as soon as
// create returns.
class DialogView : public qz::CCBView {
    QZ_CLASS(DialogView, CCBView)
    explicit DialogView(const qz::Json& options = qz::Json::object()) : CCBView(options) {
        loadCCB("ccb/views/DialogView.ccbi");
    }
};

// Stands in for the main city's widget, which its own screen code builds.
class FunctionBtns : public qz::CCBView {
    QZ_CLASS(FunctionBtns, CCBView)
    FunctionBtns() { loadCCB("tests/data/ccb/views/FunctionBtns.ccbi"); }
};

// A model a view listens to.
class Model : public qz::BaseClass, public qz::Events {
public:
    // The cast passes the BaseClass part of this same object, which is already constructed because
    // it is the first base.
    Model() : Events(static_cast<qz::BaseClass&>(*this)) {}
};

struct CCBLayerTest : testsupport::ClientTest {
    CCBLayerTest() {
        director.reset();
        director.attachTo(clock);
        director.runWithScene(scene);
        clock.advance(1.0 / 60);
        // The engine in use is remembered before the silent one takes its place, so the destructor
        // can hand it back.
        previousAudio = &platform::AudioEngine::shared();
        platform::AudioEngine::setShared(&audio);
        qz::ccb_map().add<FunctionBtns>("FunctionBtns");
    }
    ~CCBLayerTest() override {
        // A test may have removed the row itself, as the one without a mapped class does, so
        // removing a name that is not there has to be harmless.
        qz::ccb_map().remove("FunctionBtns");
        director.reset();
        // The shared engine still points at the member audio, which dies right after this body, so
        // it has to be changed back here.
        platform::AudioEngine::setShared(previousAudio);
    }
    // A missing button is reported by name but still returned as null, and the EXPECT does not
    // stop the caller.
    std::shared_ptr<ControlButton> button(qz::CCBLayer& layer, const std::string& name) {
        auto b = layer.getNode<ControlButton>(name);
        EXPECT_TRUE(b) << name;
        return b;
    }
    // The centre of a node on the screen.
    static platform::Vec2 centre(const platform::Node& node) {
        // Half the content size is the centre in the node's own space; the conversion adds
        // position, scale and parents to give the point a finger would touch.
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }

    platform::Director& director = platform::Director::shared();
    platform::ScenePtr scene = platform::Scene::create();
    platform::TouchInjector touch;
    platform::SilentAudioEngine audio;
    platform::AudioEngine* previousAudio = nullptr;
};

TEST_F(CCBLayerTest, LoadBindsOutletsOfTheDocumentAndOfUnmappedNestedOnes) {
    auto view = qz::CCBLayer::create<DialogView>(qz::Json{{"title", "hi"}});
    EXPECT_EQ(view->fields()["title"], "hi");
    EXPECT_EQ(view->pDocumentName, "DialogView");
    ASSERT_TRUE(view->pAnimManager);
    EXPECT_EQ(view->pAnimManager->getDocumentControllerName(), "DialogView");
    EXPECT_EQ(view->getContentSize(), (platform::Size{960, 640}));
    EXPECT_EQ(view->getCenter(), (platform::Vec2{480, 320}));
    EXPECT_EQ(view->pRootNode->getParent(), view.get());
    // The document does contain a nested one, but only those with a class in ccb_map count as
    // modules.
    EXPECT_TRUE(view->pModules.empty());

    // PopupTitle has no class behind it: its outlets join the dialog's.
    auto titleText = view->getNode<Label>("title_text");
    ASSERT_TRUE(titleText);
    EXPECT_EQ(titleText->getString(), "提示");
    auto icon = view->getNode("title_icon");
    ASSERT_TRUE(icon);
    EXPECT_EQ(qz::NodeExt::family(*icon), qz::NodeFamily::Sprite);
    EXPECT_TRUE(qz::NodeExt::isWrapped(*view->getNode("panel")));
    // An unknown name gives null and does not throw, so callers have to test the result.
    EXPECT_FALSE(view->getNode("nothing"));

    view->removeNode("content");
    EXPECT_FALSE(view->getNode("content"));
    view->removeNode("content");  // gone already: nothing happens
}

// Two rules are checked on one document: a shadow for system labels but not for num_label, and new
// fonts and colours for buttons whose title has the marker colour. btn_other is a single step of
// blue away from btn_blank's colour, so the match has to be exact.
TEST_F(CCBLayerTest, HouseStyleShadowsSystemLabelsAndRestylesOnlyMarkedButtonTitles) {
    auto view = qz::CCBLayer::create<DialogView>();
    auto content = view->getNode<Label>("content");
    EXPECT_TRUE(content->isShadowEnabled());
    EXPECT_EQ(content->getShadowColor(), (platform::Color4B{92, 63, 49, 255}));
    EXPECT_EQ(content->getShadowOffset(), (platform::Size{1, -1}));
    EXPECT_EQ(content->getShadowBlurRadius(), 0);
    EXPECT_FALSE(view->getNode<Label>("num_label")->isShadowEnabled());

    struct Case {
        const char* outlet;
        const char* font;          // after the style, every state
        platform::Color3B normal;  // title colours after the style
        platform::Color3B disabled;
    };
    const Case cases[] = {
        {"btn_ok", qz::kBlueButtonFont, {255, 255, 255}, {130, 130, 130}},
        {"btn_cancel", qz::kRedButtonFont, {255, 255, 255}, {130, 130, 130}},
        {"btn_blank", "", {4, 50, 255}, {4, 50, 255}},  // blank title: untouched whatever its colour
        {"btn_other", "", {4, 50, 254}, {4, 50, 254}},  // not the marker: untouched
    };
    for (const Case& c : cases) {
        auto b = button(*view, c.outlet);
        // An empty font name in the table means that no bitmap font was set in any of the three
        // states.
        for (auto state : {ControlState::Normal, ControlState::Highlighted, ControlState::Disabled}) {
            EXPECT_EQ(b->getTitleBMFontForState(state), c.font) << c.outlet;
        }
        EXPECT_EQ(b->getTitleColorForState(ControlState::Normal), c.normal) << c.outlet;
        EXPECT_EQ(b->getTitleColorForState(ControlState::Highlighted), c.normal) << c.outlet;
        EXPECT_EQ(b->getTitleColorForState(ControlState::Disabled), c.disabled) << c.outlet;
    }
    EXPECT_EQ(button(*view, "btn_ok")->getTitleForState(ControlState::Normal), "确定");

    // A second pass changes nothing.
    view->makeDefault();
    EXPECT_EQ(button(*view, "btn_ok")->getTitleColorForState(ControlState::Disabled),
              (platform::Color3B{130, 130, 130}));
}

// The widget takes over the placeholder's parent, z-order, scale, position and anchor. Whatever
// else the document sets on the placeholder is lost, so a property the layout relies on has to be
// among those copied.
TEST_F(CCBLayerTest, MappedSubDocumentIsReplacedByAFreshWidgetInPlace) {
    auto layer = qz::CCBLayer::create();
    layer->loadCCB("tests/data/ccb/scenes/MainScene.ccbi");
    auto widget = layer->getNode<FunctionBtns>("functionBtns");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getParent(), layer->pRootNode.get());
    EXPECT_EQ(widget->getLocalZOrder(), 3);
    EXPECT_DOUBLE_EQ(widget->getScaleX(), 0.8);
    EXPECT_DOUBLE_EQ(widget->getScaleY(), 0.9);
    EXPECT_EQ(widget->getPosition(), (platform::Vec2{480, 60}));
    EXPECT_EQ(widget->getAnchorPoint(), (platform::Vec2{0.5, 0}));
    EXPECT_FALSE(widget->isIgnoreAnchorPointForPosition());
    // Not carried over: visibility, rotation and tag.
    EXPECT_TRUE(widget->isVisible());
    EXPECT_EQ(widget->getRotation(), 0);
    EXPECT_NE(widget->getTag(), 7);
    // Looks for a leftover placeholder: if the widget were merely added beside it, both would be
    // drawn.
    for (const NodePtr& child : layer->pRootNode->getChildren()) {
        EXPECT_EQ(dynamic_cast<platform::SubDocumentNode*>(child.get()), nullptr);
    }
    // The widget's outlets are its own, and it styled its own buttons.
    EXPECT_FALSE(layer->getNode("btn_guard"));
    auto guard = widget->getNode<ControlButton>("btn_guard");
    ASSERT_TRUE(guard);
    EXPECT_EQ(guard->getTitleBMFontForState(ControlState::Normal), qz::kBlueButtonFont);
    EXPECT_EQ(qz::NodeExt::family(*layer->getNode("city")), qz::NodeFamily::ScrollView);
}

TEST_F(CCBLayerTest, EmbeddedOutletWithoutAMappedClassIsRefusedNamingTheDocument) {
    // Undoes the row the fixture added, which leaves the same document with an outlet that nothing
    // can build.
    qz::ccb_map().remove("FunctionBtns");
    auto layer = qz::CCBLayer::create();
    try {
        layer->loadCCB("tests/data/ccb/scenes/MainScene.ccbi");
        FAIL() << "loaded";
    } catch (const qz::Error& e) {
        // The search is case-sensitive, so the two checks look for different things: the quoted
        // document name and the outlet name with its small f.
        EXPECT_NE(std::string(e.what()).find("\"FunctionBtns\""), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("functionBtns"), std::string::npos) << e.what();
    }
    EXPECT_THROW(qz::ccb_map().create("FunctionBtns"), qz::Error);
}

// A missing file is logged and not thrown, unlike a missing class. The layer remains usable but
// empty, and runAnimation answers false although there is no animation manager.
TEST_F(CCBLayerTest, MissingFileLogsAndLeavesTheLayerEmpty) {
    auto layer = qz::CCBLayer::create();
    layer->loadCCB("ccb/views/Nowhere.ccbi");
    EXPECT_TRUE(console.contains("File not exsit [CCBLayer:loadCCB] ccb/views/Nowhere.ccbi"));
    EXPECT_EQ(layer->getChildrenCount(), 0u);
    EXPECT_TRUE(layer->pElements.empty());
    EXPECT_FALSE(layer->runAnimation("one"));
}

TEST_F(CCBLayerTest, SetHandlerPlaysTheClickBeforeTheHandlerOnEveryTapAndALaterOneReplacesIt) {
    auto view = qz::CCBLayer::create<DialogView>();
    scene->addChild(view);
    std::vector<std::string> log;
    view->setHandler("btn_ok", [&](qz::BaseClass& target, platform::Node& sender) {
        EXPECT_EQ(&target, static_cast<qz::BaseClass*>(view.get()));
        EXPECT_EQ(&sender, view->getNode("btn_ok").get());
        // The number of effects is read inside the handler, so "after 1 clicks" on the first tap
        // proves that the sound was started before the handler ran.
        log.push_back("ok after " + std::to_string(audio.effects().size()) + " clicks");
    });
    const auto ok = centre(*view->getNode("btn_ok"));
    touch.tap(ok);
    touch.tap(ok);
    EXPECT_EQ(log, (std::vector<std::string>{"ok after 1 clicks", "ok after 2 clicks"}));
    EXPECT_EQ(audio.effects(), (std::vector<std::string>{"res/music/btn.mp3", "res/music/btn.mp3"}));

    Model other;
    // The extra argument changes the object passed as target, which is the view itself by default.
    // The log grows from 2 to 3, so the old handler no longer runs beside the new one.
    view->setHandler(
        "btn_ok", [&](qz::BaseClass& target, platform::Node&) { log.push_back(&target == &other ? "other" : "?"); },
        &other);
    touch.tap(ok);
    EXPECT_EQ(log.back(), "other");
    EXPECT_EQ(log.size(), 3u);

    view->setHandler("menu_close", [&](qz::BaseClass&, platform::Node&) { log.push_back("close"); });
    touch.tap(centre(*view->getNode("menu_close")));
    EXPECT_EQ(log.back(), "close");
    // One click for each tap so far: two on the first handler, one on its replacement and one on
    // the menu item.
    EXPECT_EQ(audio.effects().size(), 4u);

    view->setHandler("nope", [&](qz::BaseClass&, platform::Node&) {});
    EXPECT_TRUE(console.contains("[setHandler] object {nope} is nil"));
}

TEST_F(CCBLayerTest, TimelineSequenceAndKeyframeCallbackRunOnTheClock) {
    auto view = qz::CCBLayer::create<DialogView>();
    scene->addChild(view);
    std::vector<qz::BaseClass*> calls;
    view->setKeyframeCallback("shown", [&](qz::BaseClass& target) { calls.push_back(&target); });
    ASSERT_TRUE(view->runAnimation("one"));
    // An unknown sequence is refused and leaves the running one alone, as the callback below still
    // arrives.
    EXPECT_FALSE(view->runAnimation("missing"));
    // The keyframe lies between 0.4 and 0.6 seconds. The clock stops short of it and then passes
    // it, so the callback can be neither early nor doubled.
    clock.advance(0.4, 1.0 / 60);
    EXPECT_TRUE(calls.empty());
    clock.advance(0.2, 1.0 / 60);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], static_cast<qz::BaseClass*>(view.get()));
    // By then the panel has come to rest at half of the 640 high document.
    EXPECT_NEAR(view->getNode("panel")->getPositionY(), 320, 1e-6);
}

TEST_F(CCBLayerTest, LifecycleEventsInOrderAndNothingLeftAfterCleanup) {
    auto view = qz::CCBLayer::create<DialogView>();
    std::vector<std::string> events;
    for (const char* name : {"node_onEnter", "node_onEnterTransitionFinish", "node_onExitTransitionStart",
                             "node_onExit", "node_cleanup"}) {
        view->bind(name, [&events, name] { events.push_back(name); });
    }
    Model model;
    int heard = 0;
    view->listenTo(model, "changed", [&] { ++heard; });
    // A handle does not keep its node alive, so it can tell at the end whether the view is really
    // gone.
    platform::NodeHandle handle = view->handle();

    scene->addChild(view);
    // Heard while the view is on the stage; the same trigger after its removal must leave the
    // count at 1.
    model.trigger("changed");
    view->removeFromParent();
    EXPECT_EQ(events, (std::vector<std::string>{"node_onEnter", "node_onEnterTransitionFinish",
                                                "node_onExitTransitionStart", "node_onExit", "node_cleanup"}));
    EXPECT_FALSE(view->hasListener("node_onEnter"));
    EXPECT_TRUE(view->pElements.empty());
    // Cleanup empties the view even though the test still holds it, so code that keeps a removed
    // view must not expect its outlets or animations.
    EXPECT_FALSE(view->pRootNode);
    EXPECT_FALSE(view->pAnimManager);
    model.trigger("changed");
    EXPECT_EQ(heard, 1);
    EXPECT_FALSE(model.hasListener("changed"));
    // This was the last owner. Were a listener or handler still holding the view, the handle would
    // not turn null.
    view.reset();
    EXPECT_TRUE(platform::isNull(handle));
}

TEST_F(CCBLayerTest, CcbMapRowsAreAddedReplacedAndRemoved) {
    auto& map = qz::ccb_map();
    EXPECT_TRUE(map.has("FunctionBtns"));
    int made = 0;
    // The factory counts its calls, which shows that it runs on create and not when it is added.
    map.add("Chain", [&made] {
        ++made;
        return qz::CCBLayer::create<qz::CCBView>();
    });
    map.create("Chain");
    EXPECT_EQ(made, 1);
    // Adding under an existing name replaces the row. The next create gives the new class and made
    // stays at 1.
    map.add<FunctionBtns>("Chain");
    EXPECT_EQ(map.create("Chain")->className(), "FunctionBtns");
    EXPECT_EQ(made, 1);
    map.remove("Chain");
    EXPECT_FALSE(map.has("Chain"));
    try {
        map.create("Chain");
        FAIL();
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("\"Chain\""), std::string::npos);
    }
    // An empty factory is refused on adding, so the error appears where the row is written and not
    // later when a document needs it.
    EXPECT_THROW(map.add("Empty", {}), qz::Error);
}

}  // namespace

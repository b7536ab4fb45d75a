/*
 * Drives tabbed frames and the red dots on their tabs, or beside plain nodes, through a test
 * scene, checking geometry, event order and timing. The fixture owns one Waiting record, and the
 * hooks of the test screen read it through a global pointer, so a screen needs a living fixture. A
 * test builds a frame or screen, taps it or calls change, advances the clock and then reads the
 * log, positions or dots. Setting a flag alone shows nothing: a dot is recomputed only when a
 * delay runs out, counted from its creation or from a model's "change".
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "platform/FileUtils.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/LayoutValidator.h"
#include "scenes/Wiring.h"
#include "support/SceneTest.h"
#include "views/FeatureBgView.h"
#include "views/common/ColorUtil.h"
#include "views/common/PromptHelper.h"
#include "views/common/TabView.h"

namespace {

using platform::Vec2;
using qz::Json;
using qz::PromptHelper;
using qz::TabView;

// Stands in for a model class, the emitter of "change".
class Models : public qz::BaseClass, public qz::Events {
public:
    // BaseClass stands first in the base list, so it is already constructed when Events receives
    // the reference to it.
    Models() : Events(static_cast<qz::BaseClass&>(*this)) {}
    void changed() { emit("change"); }
};

// What the test screen's red-dot hooks answer.
struct Waiting {
    Models models;
    // The answer for tab "a", and b the one for tab "b"; havePrompt is true when either is set.
    bool a = false;
    bool b = false;
    int asked = 0;  // promptState calls
};
// Static hooks have no instance to read from, so they reach the running test's state here. The
// hooks dereference it unchecked, and it is null outside a fixture's lifetime.
Waiting* waiting = nullptr;

// A tabbed screen as the features build one: its layout is the page, each tab fills it, it starts
// on its own tab and gives every red-dot hook.
class TestTabScreen : public qz::ViewStatic<TestTabScreen, TabView> {
    QZ_CLASS(TestTabScreen, TabView)

    explicit TestTabScreen(const Json& options) : ViewStatic(merge(options, {{"tabs", {"a", "b"}}})) {
        loadCCB("ccb/TestTabScreen.ccbi");
        // Both handlers must be bound before change("b"), which raises the "b" event at once;
        // bound later, they would miss it and the label would not read 页B. The layout comes first
        // because show looks up page_txt in it.
        bind("a", [this] { show("页A"); });
        bind("b", [this] { show("页B"); });
        change("b");
    }

    static bool havePrompt() { return waiting->a || waiting->b; }
    static std::vector<qz::EventSource*> promptModelsChange() { return {&waiting->models}; }
    // Any name other than "a" gets the flag of "b". The count lets a test tell one refresh, which
    // asks twice for two tabs, from several.
    bool promptState(const std::string& tab) {
        ++waiting->asked;
        return tab == "a" ? waiting->a : waiting->b;
    }
    // Names the concrete class for code that holds only a TabView, since classOf takes its class
    // as a template argument.
    PromptHelper::ScreenClass promptClass() const override { return PromptHelper::classOf<TestTabScreen>(); }

    void show(const std::string& text) { getNode<platform::Label>("page_txt")->setString(text); }
};

class TabViewTest : public testsupport::SceneTest {
protected:
    TabViewTest() {
        // FileUtils is shared by the whole process, so the old paths are kept and put back by the
        // destructor; otherwise the added folders would leak into later tests.
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res");
        platform::FileUtils::shared().addSearchPath("tests/data");
        // Members are constructed before this body runs, so the address is that of a complete
        // Waiting.
        waiting = &state;
    }
    ~TabViewTest() override {
        waiting = nullptr;
        platform::FileUtils::shared().setSearchPaths(paths);
    }

    // Listeners are bound after the build, so events raised while building never reach the log.
    // Each tab's own event is logged as its bare name, which makes the order against "on_change"
    // visible.
    std::shared_ptr<TabView> frame(const Json& tabs = {"a", "b"}) {
        auto view = TabView::build({{"tabs", tabs}});
        scene->addChild(view);
        view->bind("on_change", [this](qz::BaseClass&, const qz::Args& a) {
            log.push_back("on_change " + qz::arg<std::string>(a, 0));
        });
        for (const auto& tab : view->tabs_list) view->bind(tab.name, [this, name = tab.name] { log.push_back(name); });
        return view;
    }
    std::shared_ptr<TestTabScreen> screen(const Json& options = Json::object()) {
        auto view = TestTabScreen::build(options);
        scene->addChild(view);
        return view;
    }
    static const TabView::Tab& tab(const TabView& view, std::size_t i) { return view.tabs_list.at(i); }
    // Aims at the middle of the closed background, converted from its own space to world space, so
    // the tap finds the tab wherever it stands now. On an open tab this background is hidden.
    void tapTab(const TabView& view, std::size_t i) {
        const auto& background = *tab(view, i).close_bg_sp;
        touch.tap(background.convertToWorldSpace(
            {background.getContentSize().width / 2, background.getContentSize().height / 2}));
    }
    // Answers in the order of tabs_list. The lookup by at() throws for a tab without a dot, so
    // this suits only screens that have the prompt hooks.
    static std::vector<bool> dots(const TabView& view) {
        std::vector<bool> shown;
        for (const auto& t : view.tabs_list) shown.push_back(view.prompts.at(t.name)->isVisible());
        return shown;
    }

    std::vector<std::string> paths;
    Waiting state;
    platform::TouchInjector touch;
    std::vector<std::string> log;
};

// The open background is 110 x 88, so the second tab's top is 504 - (88 + 20).
TEST_F(TabViewTest, TheFrameLaysOutItsPageAreaAndTabColumn) {
    auto view = frame();
    EXPECT_EQ(view->getContentSize(), platform::Size(862, 564));
    EXPECT_EQ(view->content_node->getBoundingBox(), platform::Rect(0, 0, 762, 564));
    EXPECT_EQ(view->content_node->getLocalZOrder(), 2);
    EXPECT_EQ(view->getCurTab(), "a");
    for (std::size_t i = 0; i < 2; ++i) {
        const auto& t = tab(*view, i);
        const double top = 504 - 108.0 * static_cast<double>(i);
        EXPECT_EQ(t.node->getContentSize(), t.open_bg_sp->getContentSize());
        EXPECT_EQ(t.node->getAnchorPoint(), Vec2(0, 1));
        // The first tab is open and stands at 732; a closed one stands 25 further left, at 707.
        EXPECT_EQ(t.node->getPosition(), Vec2(i == 0 ? 732 : 707, top));
        // The tab's order of 1 is below the page area's 2, and left_bd_sp at 3 is above it.
        EXPECT_EQ(t.node->getLocalZOrder(), 1);
        EXPECT_EQ(t.left_bd_sp->getAnchorPoint(), Vec2(0, 1));
        EXPECT_EQ(t.left_bd_sp->getPosition(), Vec2(742, top + 9));
        EXPECT_EQ(t.left_bd_sp->getLocalZOrder(), 3);
        // Both backgrounds sit in the holder's bottom-right corner, the labels in its centre.
        EXPECT_EQ(t.close_bg_sp->getBoundingBox().getMaxX(), 110);
        EXPECT_EQ(t.close_bg_sp->getBoundingBox().getMinY(), 0);
        EXPECT_EQ(t.text1_sp->getPosition(), Vec2(55, 44));
        ASSERT_NE(t.text2_sp, nullptr);
    }
    EXPECT_TRUE(view->prompts.empty());
}

TEST_F(TabViewTest, ATabMayLackItsClosedLabelButAFrameNeedsTabNames) {
    auto view = frame({"a", "c"});
    EXPECT_EQ(tab(*view, 1).text2_sp, nullptr);
    // Opening "c" has to cope with its null closed label, while "a", which has one, must swap its
    // open label for it.
    view->change("c");
    EXPECT_TRUE(tab(*view, 0).text2_sp->isVisible());
    EXPECT_FALSE(tab(*view, 0).text1_sp->isVisible());
    // Both a missing list and an entry that is not a string are refused with an error.
    EXPECT_THROW(TabView::build(Json::object()), qz::Error);
    EXPECT_THROW(TabView::build({{"tabs", {"a", 2}}}), qz::Error);
}

TEST_F(TabViewTest, ChangeOpensOneTabAndRaisesOnChangeThenTheTabsEvent) {
    auto view = frame();
    // The frame helper binds only the names in tabs_list, so the event of an unknown name needs
    // its own listener to show up in the log.
    view->bind("nope", [this] { log.push_back("nope"); });
    struct Case {
        std::string name;
        std::vector<bool> open;
        std::vector<double> x;
    };
    // The cases run in order on one view, each starting from the state the last one left. The
    // frame begins on "a", so the first case is a real switch.
    const std::vector<Case> cases = {
        {"b", {false, true}, {707, 732}},
        {"a", {true, false}, {732, 707}},
        {"nope", {false, false}, {707, 707}},  // no such tab: every tab closes, both events still come
    };
    for (const Case& c : cases) {
        log.clear();
        view->change(c.name);
        EXPECT_EQ(log, (std::vector<std::string>{"on_change " + c.name, c.name}));
        EXPECT_EQ(view->getCurTab(), c.name);
        for (std::size_t i = 0; i < 2; ++i) {
            const auto& t = tab(*view, i);
            SCOPED_TRACE(c.name + " tab " + t.name);
            EXPECT_EQ(t.open_bg_sp->isVisible(), c.open[i]);
            EXPECT_EQ(t.text1_sp->isVisible(), c.open[i]);
            EXPECT_EQ(t.close_bg_sp->isVisible(), !c.open[i]);
            EXPECT_EQ(t.text2_sp->isVisible(), !c.open[i]);
            // Checked without advancing the clock: change puts the tabs in place at once, whereas
            // a tap slides them.
            EXPECT_EQ(t.node->getPositionX(), c.x[i]);
        }
    }
}

TEST_F(TabViewTest, ATappedTabOpensAfterATenthWithASlideWhileTheOpenAndGreyTabsDoNothing) {
    auto view = frame();
    log.clear();
    tapTab(*view, 1);
    clock.advance(0.09);
    EXPECT_TRUE(log.empty());
    // Now 0.11 s after the tap: the 0.1 s delay has passed and the events are out, but the slide
    // has only begun, so the tab is still between 707 and 732.
    clock.advance(0.02);
    EXPECT_EQ(log, (std::vector<std::string>{"on_change b", "b"}));
    const auto& b = *tab(*view, 1).node;
    EXPECT_GT(b.getPositionX(), 707);
    EXPECT_LT(b.getPositionX(), 732);
    // Brings the time since the tap to 0.26 s, by when the slide has ended.
    clock.advance(0.15);
    EXPECT_EQ(b.getPositionX(), 732);
    EXPECT_EQ(tab(*view, 0).node->getPositionX(), 707);

    // The open tab's closed background is hidden and claims no tap.
    log.clear();
    tapTab(*view, 1);
    clock.advance(0.5);
    EXPECT_TRUE(log.empty());

    view->setTabEnabled("a", false);
    EXPECT_TRUE(qz::ColorUtil::isGray(*tab(*view, 0).node));
    // The grey must reach the holder's children too, not just the holder itself.
    EXPECT_TRUE(qz::ColorUtil::isGray(*tab(*view, 0).text2_sp));
    tapTab(*view, 0);
    clock.advance(0.5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(view->getCurTab(), "b");

    view->setTabEnabled("a", true);
    EXPECT_FALSE(qz::ColorUtil::isGray(*tab(*view, 0).close_bg_sp));
    tapTab(*view, 0);
    clock.advance(0.5);
    EXPECT_EQ(view->getCurTab(), "a");
}

TEST_F(TabViewTest, AScreenDerivedFromTheFrameOpensAsItselfOnItsOwnFirstTab) {
    EXPECT_TRUE(platform::LayoutValidator::validate("ccb/TestTabScreen.ccbi").empty());
    qz::Wiring::install();  // the page container's currency bar
    auto view = TestTabScreen::createWithBg();
    // The factory has to return the derived type; a pointer to TabView would lose the screen's own
    // members.
    static_assert(std::is_same_v<decltype(view), std::shared_ptr<TestTabScreen>>);
    EXPECT_EQ(view->className(), "TestTabScreen");
    EXPECT_TRUE(view->isInstanceOf<TabView>());
    ASSERT_TRUE(qz::FeatureBgView::hasInstance());
    EXPECT_TRUE(qz::FeatureBgView::getInstance()->getNode("content_node")->isAncestorOf(view.get()));
    // The screen's constructor chose "b", so the frame's default of the first tab must not win.
    EXPECT_EQ(view->getCurTab(), "b");
    EXPECT_EQ(view->getNode<platform::Label>("page_txt")->getString(), "页B");
    // The layout is the page; the frame keeps its size.
    EXPECT_EQ(view->pRootNode->getParent(), view->content_node.get());
    EXPECT_EQ(view->getContentSize(), platform::Size(862, 564));

    tapTab(*view, 0);
    clock.advance(0.3);
    EXPECT_EQ(view->getNode<platform::Label>("page_txt")->getString(), "页A");
}

// The test page is 600 x 500.
TEST_F(TabViewTest, TheAlignmentPlacesThePageAndCenterTopMovesTheTabColumnToItsEdge) {
    // Without an alignment the page hangs by its top right corner in the corner of the 762 x 564
    // page area.
    auto right = screen();
    EXPECT_EQ(right->pRootNode->getAnchorPoint(), Vec2(1, 1));
    EXPECT_EQ(right->pRootNode->getPosition(), Vec2(762, 564));
    EXPECT_EQ(right->content_node->getPositionX(), 762);

    auto centre = screen({{"alignment", "CENTER_TOP"}});
    EXPECT_EQ(centre->pRootNode->getAnchorPoint(), Vec2(0.5, 1));
    EXPECT_EQ(centre->pRootNode->getPosition(), Vec2(381, 564));
    // 50 more than the default 762, which moves the left edge of the page area from 0 to 50.
    EXPECT_EQ(centre->content_node->getPositionX(), 812);
    // The page's right edge is at 50 + 381 + 300; the column stands 20 inside it.
    EXPECT_EQ(centre->tab_x, 711);
    EXPECT_EQ(tab(*centre, 0).left_bd_sp->getPositionX(), 711);
    // The tabs keep their distances from the column: in the plain frame 742 - 10 = 732 and 742 -
    // 35 = 707, here 711 - 10 = 701 for the open tab and 711 - 35 = 676 for the closed one.
    EXPECT_EQ(tab(*centre, 1).node->getPositionX(), 701);  // opened by the screen after the layout
    EXPECT_EQ(tab(*centre, 0).node->getPositionX(), 676);

    // An unknown alignment is only logged: the page is still attached, at the origin of the page
    // area.
    auto other = screen({{"alignment", "LEFT_TOP"}});
    EXPECT_TRUE(console.contains("the alignment is unsupport:LEFT_TOP"));
    EXPECT_EQ(other->pRootNode->getPosition(), Vec2(0, 0));
    EXPECT_EQ(other->pRootNode->getParent(), other->content_node.get());

    // A new page replaces the old one.
    auto page = platform::Node::create();
    page->setContentSize(200, 100);
    right->setView(page);
    EXPECT_EQ(right->content_node->getChildren(), std::vector<platform::NodePtr>{page});
    EXPECT_EQ(page->getLocalZOrder(), 2);
}

TEST_F(TabViewTest, AFrameWithoutPromptStateHasNoDotsAndListensToNothing) {
    auto view = frame();
    // Longer than both the 1 s before the first setting and the 3 s before a refresh, so a dot
    // wrongly made would have had time to act.
    clock.advance(5);
    state.models.changed();
    EXPECT_TRUE(view->prompts.empty());
    EXPECT_TRUE(view->listeningTo().empty());
    EXPECT_FALSE(state.models.hasListener("change"));
}

TEST_F(TabViewTest, TabDotsAreFirstSetAfterOneSecondAndChangesFoldIntoOneRefreshThreeSecondsOn) {
    state.a = true;
    auto view = screen();
    ASSERT_EQ(view->prompts.size(), 2u);
    const auto& dot = *view->prompts.at("a");
    EXPECT_EQ(dot.getParent(), tab(*view, 0).node.get());
    // In a holder of 110 x 88 this is 10 in from the right edge and 4 below the top.
    EXPECT_EQ(dot.getPosition(), Vec2(100, 84));
    // The steps of 0.95 and 0.1 bracket the 1 s mark: still hidden at 0.95, set at 1.05.
    clock.advance(0.95);
    EXPECT_EQ(dots(*view), (std::vector<bool>{false, false}));
    clock.advance(0.1);
    EXPECT_EQ(dots(*view), (std::vector<bool>{true, false}));

    // Ten changes within 3 s: one refresh, 3 s after the first.
    state.asked = 0;
    state.b = true;
    for (int i = 0; i < 10; ++i) {
        state.models.changed();
        // Ten steps make 2.9 s, with the last change at 2.61 s. If each change restarted the
        // delay, the refresh would come at 5.61 s instead of 3 s.
        clock.advance(0.29);
    }
    clock.advance(2.95 - 2.9);
    EXPECT_EQ(state.asked, 0);
    EXPECT_EQ(dots(*view), (std::vector<bool>{true, false}));
    clock.advance(0.1);
    EXPECT_EQ(state.asked, 2);  // one updatePrompts: each tab asked once
    EXPECT_EQ(dots(*view), (std::vector<bool>{true, true}));
    clock.advance(5);
    EXPECT_EQ(state.asked, 2);

    // A later change starts a new refresh; none comes after the frame's clean-up.
    state.a = false;
    state.models.changed();
    clock.advance(3.05);
    EXPECT_EQ(dots(*view), (std::vector<bool>{false, true}));
    // Leaves a refresh pending when the view goes. The final count of 4 is the two refreshes
    // before it at two questions each, so the pending one never ran.
    state.models.changed();
    view->removeFromParent();
    EXPECT_FALSE(state.models.hasListener("change"));
    clock.advance(5);
    EXPECT_EQ(state.asked, 4);
}

// Hook-less classes for the errors.
class NoHooks : public qz::BaseClass {
    QZ_CLASS(NoHooks, BaseClass)
};
// Has the first hook that is checked, so the error must name the second one.
class OnlyHavePrompt : public qz::BaseClass {
    QZ_CLASS(OnlyHavePrompt, BaseClass)
    static bool havePrompt() { return true; }
};

// Inherits the fixture for its Waiting state, which the hooks of TestTabScreen read; the button is
// a plain node for a dot to hang beside.
class PromptHelperTest : public TabViewTest {
protected:
    PromptHelperTest() {
        button = platform::Node::create();
        button->setContentSize(80, 60);
        button->setPosition(100, 100);
        scene->addChild(button);
    }
    platform::NodePtr button;
};

TEST_F(PromptHelperTest, TheDotHangsAtTheTopRightOfTheNodesBoxByItsAnchor) {
    struct Case {
        Vec2 anchor;
        Vec2 dot;
    };
    // Both results equal position plus anchor times size: 100 + 0.5 * 80 = 140 and 100 + 0.5 * 60
    // = 130 for the centred anchor, and 100 + 0 on both axes for the zero anchor.
    for (const Case& c : {Case{{0.5, 0.5}, {140, 130}}, Case{{0, 0}, {100, 100}}}) {
        auto node = platform::Node::create();
        node->setContentSize(80, 60);
        node->setPosition(100, 100);
        node->setAnchorPoint(c.anchor);
        scene->addChild(node);
        const auto dot = PromptHelper::magic<TestTabScreen>(node);
        // The dot is a sibling of the node, not its child, so its name carries the node's address
        // to keep dots under one parent apart.
        EXPECT_EQ(dot->getParent(), scene.get());
        EXPECT_EQ(scene->getChildByName(PromptHelper::promptName(*node)), dot);
        EXPECT_EQ(PromptHelper::promptName(*node),
                  std::to_string(reinterpret_cast<std::uintptr_t>(node.get())) + "_prompt");
        EXPECT_EQ(dot->getAnchorPoint(), Vec2(1, 1));
        EXPECT_EQ(dot->getPosition(), c.dot);
        EXPECT_FALSE(dot->isVisible());
    }
}

TEST_F(PromptHelperTest, TheDotFollowsHavePromptFromTwoSecondsOnAndTwoSecondsAfterChanges) {
    state.a = true;
    const auto dot = PromptHelper::magic<TestTabScreen>(button);
    clock.advance(1.95);
    EXPECT_FALSE(dot->isVisible());
    clock.advance(0.1);
    EXPECT_TRUE(dot->isVisible());

    state.a = false;
    state.models.changed();
    clock.advance(1);
    state.models.changed();
    clock.advance(0.95);
    EXPECT_TRUE(dot->isVisible());
    clock.advance(0.1);  // 2 s after the first change
    EXPECT_FALSE(dot->isVisible());
    // Set without a "change". A check owed to the second change would fall 3 s after the first,
    // inside the coming advance, and would show the dot.
    state.a = true;
    clock.advance(3);  // the second change was folded in: no check of its own
    EXPECT_FALSE(dot->isVisible());
}

TEST_F(PromptHelperTest, TheNodesCleanUpTakesTheDotAndTheModelListenersWithIt) {
    const auto dot = PromptHelper::magic<TestTabScreen>(button);
    EXPECT_TRUE(state.models.hasListener("change"));
    // Leaves a check pending at the removal; with the flag set afterwards, a check that survived
    // would make the dot visible.
    state.models.changed();
    button->removeFromParent();
    // The local pointer keeps the dot alive, so it can still be examined after it has left the
    // scene.
    EXPECT_EQ(dot->getParent(), nullptr);
    EXPECT_EQ(scene->getChildByName(PromptHelper::promptName(*button)), nullptr);
    EXPECT_FALSE(state.models.hasListener("change"));
    state.a = true;
    clock.advance(3);
    EXPECT_FALSE(dot->isVisible());

    // The whole screen going at once.
    auto holder = platform::Node::create();
    scene->addChild(holder);
    auto other = platform::Node::create();
    holder->addChild(other);
    PromptHelper::magic<TestTabScreen>(other);
    // Here the clean-up reaches the node through its parent, and the dot must leave that same
    // parent's child list while the node itself stays in it.
    holder->removeFromParent();
    EXPECT_FALSE(state.models.hasListener("change"));
    EXPECT_TRUE(holder->getChildren() == std::vector<platform::NodePtr>{other});
}

TEST_F(PromptHelperTest, AClassWithoutTheHooksOrANodeWithoutParentIsAnError) {
    struct Case {
        PromptHelper::ScreenClass cls;
        std::string error;
    };
    const std::vector<Case> cases = {
        {PromptHelper::classOf<NoHooks>(), "NoHooks:havePrompt() not implement"},
        {PromptHelper::classOf<OnlyHavePrompt>(), "OnlyHavePrompt:promptModelsChange() not implement"},
    };
    for (const Case& c : cases) {
        try {
            PromptHelper::magic(button, c.cls);
            // Records the failure without leaving the test, so the other case still runs.
            ADD_FAILURE() << c.error;
        } catch (const qz::Error& e) {
            EXPECT_EQ(std::string(e.what()), c.error);
        }
    }
    // The one child is the button, so the hooks are checked before a dot is attached.
    EXPECT_EQ(scene->getChildrenCount(), 1u);  // nothing was hung
    // The dot hangs in the node's parent, so a node without one has nowhere to put it.
    EXPECT_THROW(PromptHelper::magic<TestTabScreen>(platform::Node::create()), qz::Error);
}

}  // namespace

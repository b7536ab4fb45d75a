/*
 * Exercises the popups that can lie over a scene: passing toasts, question and alert dialogs, and
 * the busy spinner. The fixture puts a tap-counting layer under them, so reached tells whether a
 * popup let a tap through or swallowed it. Tests open a popup, advance the simulated clock until
 * it has settled, tap, and then check the events raised, the nodes left in the scene and the
 * timing. Reply codes end in the same popups or in a purchase hook. Hooks and spinner are shared
 * state, so the fixture resets them around a test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/AppHooks.h"
#include "lib/Display.h"
#include "data/TableMetaHelper.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "support/SceneTest.h"
#include "views/BaseView.h"
#include "views/DialogView.h"
#include "views/Loading.h"
#include "views/ScreenHooks.h"
#include "views/Tipsbox.h"
#include "views/YesOrNoTip.h"
#include "views/ZOrderConfig.h"

namespace {

using platform::Director;
using platform::Vec2;
using qz::ZOrderConfig;
using Log = std::vector<std::string>;

class DialogsTest : public testsupport::SceneTest {
protected:
    DialogsTest() {
        // The search paths belong to a process-wide object, so the old ones are kept for the
        // destructor to restore.
        previousPaths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().setSearchPaths({"", "res/"});
        qz::ScreenHooks::clear();
        qz::ScreenHooks::shared().messageDisplay = [](std::int64_t code) -> std::optional<std::string> {
            // An absent row yields nullopt, which lets the caller fall back to the shortage range
            // or to the bare number.
            auto row = qz::TableMetaHelper::getRow("message", qz::Json(code));
            if (!row) return std::nullopt;
            return (*row)["display"].get<std::string>();
        };
        // Something under every popup, counting the taps that get through.
        under = qz::BaseView::create();
        under->setContentSize(960, 640);
        qz::NodeExt(under).makeTap([this] { ++reached; });
        scene->addChild(under, 1);
    }
    ~DialogsTest() override {
        // The spinner is a singleton that outlives a scene; it is hidden and destroyed here so the
        // next test starts with a fresh one.
        qz::Loading::getInstance()->hide();
        qz::Loading::destroyInstance();
        qz::ScreenHooks::clear();
        qz::AppHooks::clear();
        under.reset();
        platform::FileUtils::shared().setSearchPaths(previousPaths);
    }
    // Small 5 ms steps keep checks just before and just after a deadline, such as 0.29 s and 0.31
    // s, on the right side of it.
    void hold(double seconds) { clock.advance(seconds, 0.005); }
    static Vec2 centre(const platform::Node& node) {
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }
    // Taps a button of the view once it has settled.
    void press(qz::CCBLayer& view, const std::string& outlet) {
        auto button = view.getNode(outlet);
        // ASSERT_TRUE returns from this helper alone, not from the calling test, and needs a void
        // return type.
        ASSERT_TRUE(button) << outlet;
        finger.tap(centre(*button));
    }
    std::vector<std::shared_ptr<qz::Tipsbox>> toasts() const {
        std::vector<std::shared_ptr<qz::Tipsbox>> found;
        for (const auto& child : scene->getChildren()) {
            if (auto t = std::dynamic_pointer_cast<qz::Tipsbox>(child)) found.push_back(t);
        }
        return found;
    }
    std::string toastText(const qz::Tipsbox& toast) const { return toast.getNode<platform::Label>("txt")->getString(); }
    // A dialog sits inside a mask layer that is itself a child of the scene, hence the search two
    // levels deep; null when no dialog is open.
    std::shared_ptr<qz::DialogView> openDialog() const {
        for (const auto& child : scene->getChildren()) {
            for (const auto& inner : child->getChildren()) {
                if (auto d = std::dynamic_pointer_cast<qz::DialogView>(inner)) return d;
            }
        }
        return nullptr;
    }

    std::vector<std::string> previousPaths;
    platform::NodePtr under;
    int reached = 0;
    platform::TouchInjector finger;
};

// --- Tipsbox ---------------------------------------------------------------------------------------

TEST_F(DialogsTest, ToastsCoexistLetTapsThroughAndGoAfterTheirTime) {
    auto first = qz::Tipsbox::show("一");
    hold(0.5);
    auto second = qz::Tipsbox::show("二");
    EXPECT_EQ(first->getLocalZOrder(), ZOrderConfig::Tipsbox);
    EXPECT_EQ(second->getPosition(), (Vec2{480, 320}));
    EXPECT_EQ(toasts().size(), 2u);
    finger.tap({480, 320});
    EXPECT_EQ(reached, 1);
    // The first toast is now 1.21 s old and gone, the second 0.71 s old and still there; the last
    // hold brings the second to 1.21 s.
    hold(0.71);
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toastText(*toasts()[0]), "二");
    hold(0.5);
    EXPECT_TRUE(toasts().empty());
}

TEST_F(DialogsTest, ToastHookOfTheApplicationObjectShowsAToast) {
    qz::Tipsbox::installHooks();
    qz::AppHooks::shared().tipsboxShow("hello");
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toastText(*toasts()[0]), "hello");
}

TEST_F(DialogsTest, ReplyCodesByTableRowThenShortageRange) {
    struct Bought {
        std::int64_t amount;
        int row;
        std::string question;
    };
    std::vector<Bought> bought;
    qz::ScreenHooks::shared().buyCoin = [&](std::int64_t amount, int row, const std::string& q) {
        bought.push_back({amount, row, q});
    };
    struct Case {
        std::optional<std::int64_t> code;
        std::string toast;   // "" for none
        std::string dialog;  // "" for none
        std::optional<std::int64_t> silver;
    };
    const std::string gold = "您的金币不足，";
    // Without a table row, a code above 100000000 and up to 200000000 asks about gold, and one
    // above that, tried up to 299999999, buys silver. The amount is the code modulo 100000000:
    // 200000123 gives 123, 150000000 gives 50000000, and 200000000 still counts as gold with an
    // amount of 0. 100000000 itself lies outside and is shown as a plain number, as are 5 and -7.
    const std::vector<Case> cases = {
        {std::nullopt, "", "", std::nullopt},
        {100000050, "金币不足，无法完成此操作", "", std::nullopt},  // a row wins over the range
        {1001, "体力不足", "", std::nullopt},
        {5, "5", "", std::nullopt},
        {-7, "-7", "", std::nullopt},
        {200000123, "", "", 123},
        {299999999, "", "", 99999999},
        {200000000, "", gold + "缺少(0)金币,是否前往充值？", std::nullopt},
        {100000001, "", gold + "缺少(1)金币,是否前往充值？", std::nullopt},
        {150000000, "", gold + "缺少(50000000)金币,是否前往充值？", std::nullopt},
        {100000000, "100000000", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code ? std::to_string(*c.code) : std::string("none"));
        bought.clear();
        qz::Tipsbox::message(c.code);
        const auto shown = toasts();
        ASSERT_EQ(shown.size(), c.toast.empty() ? 0u : 1u);
        if (!c.toast.empty()) {
            EXPECT_EQ(toastText(*shown[0]), c.toast);
        }
        auto dialog = openDialog();
        ASSERT_EQ(static_cast<bool>(dialog), !c.dialog.empty());
        if (dialog) {
            EXPECT_EQ(dialog->getNode<platform::Label>("txt")->getString(), c.dialog);
            EXPECT_EQ(dialog->fields()["two_btn"], true);
            EXPECT_EQ(dialog->getParent()->getLocalZOrder(), ZOrderConfig::Mask);
        }
        ASSERT_EQ(bought.size(), c.silver ? 1u : 0u);
        if (c.silver) {
            EXPECT_EQ(bought[0].amount, *c.silver);
            EXPECT_EQ(bought[0].row, 7);
            EXPECT_EQ(bought[0].question, "您的银币不足，是否购买银币包？");
        }
        // Clears the toast or dialog of this case along with under, which survives through the
        // fixture's pointer and is put back.
        scene->removeAllChildren();
        scene->addChild(under, 1);
        hold(0.02);
    }
}

TEST_F(DialogsTest, GoldShortageConfirmOpensTheRechargeAndCancelDoesNothing) {
    int recharges = 0;
    qz::ScreenHooks::shared().openVipRecharge = [&] { ++recharges; };
    for (const char* button : {"cancel_btn", "confirm_btn"}) {
        SCOPED_TRACE(button);
        qz::Tipsbox::message(100000010);
        auto dialog = openDialog();
        ASSERT_TRUE(dialog);
        // Waits for the slide-in to end, since press() aims at the button's current position.
        hold(1.0);
        press(*dialog, button);
        hold(0.35);
        EXPECT_FALSE(openDialog());
    }
    EXPECT_EQ(recharges, 1);
}

TEST_F(DialogsTest, MissingForwardPartsAreLoggedNotFatal) {
    // Removes the hooks the constructor set, so the silver purchase and the message lookup both
    // find nothing; code 3 then appears as a bare number.
    qz::ScreenHooks::clear();
    qz::Tipsbox::message(200000001);
    qz::Tipsbox::message(3);
    EXPECT_TRUE(console.contains("PropsMiss.buyCoin"));
    EXPECT_TRUE(console.contains("\"message\" is not available"));
    ASSERT_EQ(toasts().size(), 1u);
    EXPECT_EQ(toastText(*toasts()[0]), "3");
    EXPECT_TRUE(errors.empty());
}

// --- DialogView ------------------------------------------------------------------------------------

TEST_F(DialogsTest, AlertIgnoresOutsideTapsAndSlidesOutByItsButton) {
    auto dialog = qz::DialogView::alert("出错了");
    // The handlers own the log through the shared pointer, so it stays valid whichever of test and
    // dialog goes first.
    auto log = std::make_shared<Log>();
    for (const char* event : {"confirm", "cancel", "close"}) {
        dialog->bind(event, [log, event] { log->push_back(event); });
    }
    EXPECT_EQ(dialog->getNode<platform::Label>("txt")->getString(), "出错了");
    hold(1.0);
    EXPECT_TRUE(dialog->getNode("confirm_btn")->isVisible());
    EXPECT_FALSE(dialog->getNode("cancel_btn")->isVisible());
    EXPECT_NEAR(dialog->getPositionY(), 320, 1e-3);

    // Outside the dialog but on its mask: the tap neither closes the dialog nor reaches the layer
    // below.
    finger.tap({5, 5});
    EXPECT_TRUE(log->empty());
    EXPECT_EQ(reached, 0);
    ASSERT_NE(dialog->getParent(), nullptr);

    press(*dialog, "confirm_btn");
    EXPECT_EQ(*log, (Log{"confirm"}));
    // The slide-out takes about 0.3 s: still attached at 0.29 s, detached at 0.31 s. The confirm
    // event has fired at the tap, before the slide.
    hold(0.29);
    EXPECT_NE(dialog->getParent(), nullptr);
    hold(0.02);
    EXPECT_EQ(dialog->getParent(), nullptr);
    hold(0.02);
    EXPECT_EQ(scene->getChildrenCount(), 1u);  // only `under`
}

TEST_F(DialogsTest, ConfirmShowsTwoButtonsAndCancelRaisesCancel) {
    auto dialog = qz::DialogView::confirm("确定吗？", ZOrderConfig::NetOffDialog);
    EXPECT_EQ(dialog->getParent()->getLocalZOrder(), ZOrderConfig::NetOffDialog);
    auto log = std::make_shared<Log>();
    for (const char* event : {"confirm", "cancel", "close"}) {
        dialog->bind(event, [log, event] { log->push_back(event); });
    }
    hold(1.0);
    EXPECT_TRUE(dialog->getNode("cancel_btn")->isVisible());
    EXPECT_TRUE(dialog->getNode("confirm_btn")->isVisible());
    press(*dialog, "cancel_btn");
    hold(0.35);
    // "close" is bound as well but must stay silent: the dialog reports the button alone, unlike
    // the tip below.
    EXPECT_EQ(*log, (Log{"cancel"}));
    EXPECT_EQ(dialog->getParent(), nullptr);
}

// --- YesOrNoTip ------------------------------------------------------------------------------------

TEST_F(DialogsTest, YesOrNoTipRaisesCloseOnlyWhenNotConfirmed) {
    struct Case {
        const char* action;  // "outside", "confirm", "cancel"
        Log expected;
    };
    auto parent = qz::BaseView::create();
    // The "close" event stands for leaving without confirming, so cancel gives its handler's entry
    // and then "close", while an outside tap gives "close" with no handler run.
    const std::vector<Case> cases = {
        {"outside", {"close"}},
        {"confirm", {"confirm with parent"}},
        {"cancel", {"cancel with parent", "close"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        auto log = std::make_shared<Log>();
        // Builds a handler that also records whether the parent given to showWithParent() came
        // back as the very same node.
        auto noteWith = [log, parent](const char* what) {
            return [log, parent, what](const platform::NodePtr& p) {
                log->push_back(std::string(what) + (p == parent ? " with parent" : " without parent"));
            };
        };
        auto tip = qz::YesOrNoTip::showWithParent("要继续吗？", noteWith("confirm"), noteWith("cancel"), parent);
        tip->bind("close", [log] { log->push_back("close"); });
        EXPECT_EQ(tip->getNode<platform::Label>("tip")->getString(), "要继续吗？");
        hold(0.2);
        if (std::string(c.action) == "outside") {
            finger.tap({5, 5});
        } else {
            press(*tip, std::string(c.action) + "_btn");
        }
        hold(0.2);
        EXPECT_EQ(*log, c.expected);
        EXPECT_EQ(tip->getParent(), nullptr);
        EXPECT_EQ(reached, 0);
        hold(0.02);
        EXPECT_EQ(scene->getChildrenCount(), 1u);
    }
}

TEST_F(DialogsTest, YesOrNoTipBuiltDirectlyOnlyClosesAndASecondLoadInfoReplacesHandlers) {
    auto tip = qz::CCBLayer::create<qz::YesOrNoTip>();
    scene->addChild(tip, ZOrderConfig::Mask);
    EXPECT_EQ(tip->getNode<platform::Label>("tip")->getString(), "");
    Log log;
    // Handlers do not add up: after the second call the first must not run.
    tip->loadInfo("first", [&](const platform::NodePtr&) { log.push_back("first"); });
    tip->loadInfo("second", [&](const platform::NodePtr&) { log.push_back("second"); });
    press(*tip, "confirm_btn");
    EXPECT_EQ(log, (Log{"second"}));
    EXPECT_EQ(tip->getParent(), nullptr);  // no opener: the close is immediate
}

// --- Loading ---------------------------------------------------------------------------------------

TEST_F(DialogsTest, SpinnerHiddenWithinItsDelayNeverShowsYetBlocksTapsMeanwhile) {
    auto spinner = qz::Loading::getInstance();
    EXPECT_EQ(spinner, qz::Loading::getInstance());
    spinner->show();
    EXPECT_EQ(spinner->getParent(), scene.get());
    EXPECT_EQ(spinner->getLocalZOrder(), ZOrderConfig::LoadingView);
    EXPECT_FALSE(spinner->isVisible());
    // The spinner swallows taps from show() on, although it is not visible yet.
    finger.tap({100, 100});
    EXPECT_EQ(reached, 0);
    hold(0.5);
    spinner->hide();
    // 1.5 s after show(), well past the delay: hide() has cancelled the pending appearance, not
    // just postponed it.
    hold(1.0);
    EXPECT_FALSE(spinner->isVisible());
    finger.tap({100, 100});
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(spinner->getParent(), scene.get());  // stays attached
}

TEST_F(DialogsTest, SecondShowRestartsTheDelayAndTheGearsTurnAgainstEachOther) {
    auto spinner = qz::Loading::getInstance();
    spinner->show();
    hold(0.5);
    spinner->show();
    // 1.0 s after the first show() but 0.5 s after the second, so it is still hidden; at 0.61 s it
    // appears, which puts the delay between 0.5 and 0.61 s.
    hold(0.5);
    EXPECT_FALSE(spinner->isVisible());
    hold(0.11);
    EXPECT_TRUE(spinner->isVisible());
    // gear1 is the larger image: gear2 turns its turn faster, the other way.
    hold(0.25);
    // A quarter second is about half a turn, so gear1 makes a full turn in roughly 0.5 s; the 15
    // degrees allow for the moment at which it started.
    EXPECT_NEAR(spinner->gear1->getRotation(), -180, 15);
    EXPECT_GT(spinner->gear2->getRotation(), 180);
    const double w1 = spinner->gear1->getContentSize().width;
    EXPECT_NEAR(spinner->gear1->getPositionX(), 480 - w1 / 2, 1e-9);
    EXPECT_NEAR(spinner->gear2->getPositionX(), 480 + spinner->gear2->getContentSize().width / 2, 1e-9);
    spinner->hide();
    const double stopped = spinner->gear1->getRotation();
    hold(0.3);
    EXPECT_EQ(spinner->gear1->getRotation(), stopped);
}

TEST_F(DialogsTest, SpinnerFollowsSceneChangesOnceAndBlocksAtOnce) {
    auto spinner = qz::Loading::getInstance();
    qz::Loading::installHooks();
    qz::AppHooks::shared().loadingShow();
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        auto next = qz::display::newScene();
        auto floor = qz::BaseView::create();
        floor->setContentSize(960, 640);
        int taps = 0;
        qz::NodeExt(floor).makeTap([&taps] { ++taps; });
        next->addChild(floor);
        Director::shared().replaceScene(next);
        // The scene change needs a frame to take effect; scene is then switched so that the
        // fixture's helpers look at the new one.
        frame();
        scene = next;
        qz::AppHooks::shared().loadingShow();
        qz::AppHooks::shared().loadingShow();
        int named = 0;
        for (const auto& child : next->getChildren()) named += child->getName() == "LoadingView" ? 1 : 0;
        EXPECT_EQ(named, 1);
        EXPECT_EQ(spinner->getParent(), next.get());
        EXPECT_EQ(spinner->getLocalZOrder(), ZOrderConfig::LoadingView);
        finger.tap({300, 300});
        EXPECT_EQ(taps, 0);
        hold(0.61);
        EXPECT_TRUE(spinner->isVisible());
        qz::AppHooks::shared().loadingHide();
        finger.tap({300, 300});
        EXPECT_EQ(taps, 1);
        // Leaves the spinner showing, so the next scene change happens while it is attached to the
        // old scene.
        qz::AppHooks::shared().loadingShow();
    }
    qz::AppHooks::shared().loadingHide();
}

}  // namespace

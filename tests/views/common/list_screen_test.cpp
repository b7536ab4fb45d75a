/*
 * Plays through a whole feature screen: a layout is loaded, its scroll view is replaced by a table
 * list, and a tap on a row opens a quantity popup whose confirm reports the purchase. Results
 * travel by events and callbacks into one string log, which is cleared between the stages. Touches
 * are aimed at the world centre of real nodes, so layout, hit testing and event wiring are tested
 * together. The clock is advanced by hand to let the popup's opening and closing animations run.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/EventArgs.h"
#include "platform/FileUtils.h"
#include "platform/scene/Label.h"
#include "platform/touch/TouchInjector.h"
#include "platform/ui/ControlButton.h"
#include "platform/ui/LayoutValidator.h"
#include "support/SceneTest.h"
#include "views/ViewStatic.h"
#include "views/common/NumberSelectionBox.h"
#include "views/common/ScrollListPane.h"
#include "views/common/TableListView.h"

namespace {

using platform::Vec2;
using qz::Json;

// A screen of the kind the features build: a list in place of its layout's scroll view and an
// embedded list pane.
class TestListScreen : public qz::ViewStatic<TestListScreen> {
    // The outlets exist only once the layout has been loaded, so loadCCB has to come before the
    // lookups. `list` holds the node that replaceCCB returns, not the scroll view found under that
    // name.
    QZ_CLASS(TestListScreen, CCBView)

    explicit TestListScreen(const Json& options) : ViewStatic(options) {
        loadCCB("ccb/TestListScreen.ccbi");
        list = qz::TableListView::replaceCCB(getNode<platform::ScrollView>("list"));
        pane = getNode<qz::ScrollListPane>("pane");
    }

    std::shared_ptr<qz::TableListView> list;
    std::shared_ptr<qz::ScrollListPane> pane;
};

class ListScreenTest : public testsupport::SceneTest {
protected:
    // The search paths belong to a shared object and would leak into other tests, so they are
    // saved here before the additions and put back by the destructor. The pane class is registered
    // before a test creates the screen, whose layout contains one.
    ListScreenTest() {
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res");
        platform::FileUtils::shared().addSearchPath("tests/data");
        qz::ScrollListPane::registerClass();
    }
    ~ListScreenTest() override { platform::FileUtils::shared().setSearchPaths(paths); }

    static platform::NodePtr row(const Json& item) {
        auto label = platform::Label::createWithSystemFont(item["name"].get<std::string>(), "", 20);
        // Sets a known cell size in place of the text's own, so a tap at the centre does not
        // depend on font metrics.
        label->setContentSize({300, 50});
        return label;
    }
    static Vec2 centre(const platform::Node& node) {
        // The midpoint is given in the node's own space, from its lower left corner, and then
        // converted, so the positions of its parents are taken into account.
        return node.convertToWorldSpace({node.getContentSize().width / 2, node.getContentSize().height / 2});
    }
    void tapButton(const qz::CCBLayer& view, const char* outlet) { touch.tap(centre(*view.getNode(outlet))); }
    static std::string text(const qz::CCBLayer& view, const char* outlet) {
        return view.getNode<platform::Label>(outlet)->getString();
    }

    std::vector<std::string> paths;
    platform::TouchInjector touch;
    std::vector<std::string> log;
};

TEST_F(ListScreenTest, ARowOfTheListOpensTheQuantityPopupWhichBuysWhatWasChosen) {
    EXPECT_TRUE(platform::LayoutValidator::validate("ccb/TestListScreen.ccbi").empty());
    // createView also puts the screen into the running scene, which the touches below rely on.
    auto screen = TestListScreen::createView();
    ASSERT_EQ(screen->getParent(), scene.get());
    ASSERT_NE(screen->list, nullptr);
    ASSERT_NE(screen->pane, nullptr);

    const Json goods = {{{"name", "礼品A"}, {"price", 30}, {"max", 5}}, {{"name", "礼品B"}, {"price", 7}, {"max", 0}}};
    // Declared outside the handler so that the popup can be inspected after the tap; the second
    // row's tap replaces it.
    std::shared_ptr<qz::NumberSelectionBox> popup;
    screen->list->bind("tableCellTouched", [&](qz::BaseClass&, const qz::Args& a) {
        const Json item = qz::arg<Json>(a, 0);
        popup = qz::NumberSelectionBox::createWithMask(
            {{"unitPrice", item["price"]}, {"maxNum", item["max"]}, {"tip", "买几个？"}},
            [&, item](int n) { log.push_back("bought " + std::to_string(n) + " " + item["name"].get<std::string>()); });
    });
    screen->list->load(goods, [](const Json& item, int, platform::TableView&) { return row(item); });

    screen->pane->bind("on_select", [&](qz::BaseClass&, const qz::Args& a) {
        log.push_back("pane " + std::to_string(qz::arg<int>(a, 0)) + (qz::arg<bool>(a, 2) ? " tap" : ""));
    });
    // noEventOnload keeps the initial selection out of the log, so the entry checked next can come
    // from the tap alone.
    screen->pane->loadInfo({{"listData", goods}, {"noEventOnload", true}},
                           [](const Json& item, int) { return row(item); });
    // The pane counts from 1, so 2 is the second of the two goods; the table below counts its
    // cells from 0.
    touch.tap(centre(*screen->pane->getCellNode(2)));
    EXPECT_EQ(log, (std::vector<std::string>{"pane 2 tap"}));
    log.clear();

    touch.tap(centre(*screen->list->view->cellAtIndex(0)->getChildren()[0]));
    ASSERT_NE(popup, nullptr);
    clock.advance(0.2);  // the opening animation
    // The popup opens at a quantity of 1, so the price is 1 * 30. One step gives 2 * 30 = 60, and
    // the maximum of 5 gives 150.
    EXPECT_EQ(text(*popup, "price_txt"), "30");
    EXPECT_EQ(text(*popup, "tip_txt"), "买几个？");
    tapButton(*popup->number_box, "add_btn");
    EXPECT_EQ(text(*popup, "price_txt"), "60");
    tapButton(*popup, "max_btn");
    EXPECT_EQ(text(*popup, "price_txt"), "150");
    EXPECT_EQ(text(*popup->number_box, "number"), "5");
    tapButton(*popup, "confirm_btn");
    // The purchase is logged at the tap itself; only the removal of the popup waits for the
    // animation.
    EXPECT_EQ(log, (std::vector<std::string>{"bought 5 礼品A"}));
    clock.advance(0.3);
    EXPECT_EQ(popup->getParent(), nullptr);  // closed with its mask

    // A maximum of 0 starts at 0 with both steps off, and a confirm buys nothing.
    log.clear();
    touch.tap(centre(*screen->list->view->cellAtIndex(1)->getChildren()[0]));
    clock.advance(0.2);
    EXPECT_EQ(popup->number_box->getNum(), 0);
    EXPECT_EQ(text(*popup, "price_txt"), "0");
    EXPECT_FALSE(popup->number_box->getNode<platform::ControlButton>("add_btn")->isEnabled());
    EXPECT_FALSE(popup->number_box->getNode<platform::ControlButton>("minus_btn")->isEnabled());
    tapButton(*popup, "confirm_btn");
    clock.advance(0.3);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(popup->getParent(), nullptr);
}

}  // namespace

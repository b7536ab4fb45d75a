/*
 * Covers the speech bubble in three parts: breaking the dialogue into lines, laying out the bubble
 * around them, and moving or fading it. The wrapping tests call a static function and need no
 * scene. The layout and animation tests put real boxes on the running scene and advance the clock
 * before measuring. Expected sizes are worked out from the line height and the layout's own
 * figures, so a change to the layout's sizes has to be followed here.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Scale9Sprite.h"
#include "views/common/DialogBox.h"
#include "views/common/TreasureBox.h"
#include "views/common/WidgetFixture.h"

namespace {

using qz::DialogBox;
using qz::Json;

// Repeats a string rather than a char because one Chinese character takes several bytes in UTF-8.
std::string times(const std::string& c, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += c;
    return out;
}

const std::string kRed = "<color value=\"255,0,0\">";
const std::string kClose = "</color>";

TEST(DialogueWrapping, LinesOfNineteenWithoutCuttingColourRuns) {
    struct Case {
        const char* what;
        std::string dialogue, wrapped;
    };
    // Lines are counted in visible characters, with complete colour tags left out. In the case
    // with the moved run, 10 + 12 would be 22, so the run of 12 opens a new line, takes 7 more to
    // reach 19, and the other 23 split into 19 and 4. The unclosed tag is counted as text and
    // happens to be 19 characters long, so it fills a line by itself.
    const std::vector<Case> cases = {
        {"25 plain characters", times("字", 25), times("字", 19) + "\n" + times("字", 6)},
        {"19 and a break: the break is the 20th", times("a", 19) + "\nb", times("a", 19) + "\n\nb"},
        {"short lines stay", "你好\n再见", "你好\n再见"},
        {"a run crossing the 19th starts the next line", times("a", 17) + kRed + "红色的字" + kClose + "bc",
         times("a", 17) + "\n" + kRed + "红色的字" + kClose + "bc"},
        {"a run inside the first line keeps 19 visible characters", "ab" + kRed + "cd" + kClose + times("e", 20),
         "ab" + kRed + "cd" + kClose + times("e", 15) + "\n" + times("e", 5)},
        // Counting down the characters emitted, not 19, keeps every later line within 19.
        {"lines after a moved run stay within 19", times("a", 10) + kRed + times("r", 12) + kClose + times("b", 30),
         times("a", 10) + "\n" + kRed + times("r", 12) + kClose + times("b", 7) + "\n" + times("b", 19) + "\n" +
             times("b", 4)},
        // A run longer than a line that opens the piece is a line of its own.
        {"a long run opening the line", kRed + times("r", 25) + kClose + "xyz",
         kRed + times("r", 25) + kClose + "\nxyz"},
        {"a long run after text", "ab" + kRed + times("r", 25) + kClose, "ab\n" + kRed + times("r", 25) + kClose},
        {"quotes may be left out", times("a", 18) + "<color value=0,255,0>gg" + kClose,
         times("a", 18) + "\n<color value=0,255,0>gg" + kClose},
        {"an unclosed tag is text", "<color value=1,2,3>" + times("x", 10),
         std::string("<color value=1,2,3>\n") + times("x", 10)},
    };
    for (const auto& c : cases) EXPECT_EQ(DialogBox::wrapDialogue(c.dialogue), c.wrapped) << c.what;
}

class DialogBoxTest : public testsupport::WidgetFixture {};

TEST_F(DialogBoxTest, GrowsUpwardsForALongLineAndMirrorsTheSpeakerOnTheRight) {
    // 19 * 6 characters without a break wrap to exactly six full lines.
    const Json options = {
        {"name", "赵云"}, {"icon", "heads/head_180101"}, {"quality", 4}, {"dialogue", times("长", 19 * 6)}};
    auto left = add(qz::CCBLayer::create<DialogBox>(options, "style_1"));
    auto right = add(qz::CCBLayer::create<DialogBox>(options, "style_2"));
    advance(0.1);  // the style's sequence

    // Font size 22 with a line spacing of 1.25 makes 27.5 a line, so six lines take 165.
    const double lineHeight = 22 * 1.25;
    for (const auto& box : {left, right}) {
        const auto bg = box->getNode<platform::Scale9Sprite>("content_bg");
        // Six lines and two insets of 20: the background grows from 120 to 205, the bubble by 85.
        EXPECT_NEAR(bg->getContentSize().height, 6 * lineHeight + 40, 1e-9);
        // The bubble starts at 160 and grows by the same 85 as its background, to 245. The content
        // box moves up by that amount too, from 120 to 205, so the added height goes upwards.
        EXPECT_NEAR(box->getContentSize().height, 160 + 6 * lineHeight + 40 - 120, 1e-9);
        EXPECT_NEAR(box->getNode("content_box")->getPosition().y, 120 + 6 * lineHeight + 40 - 120, 1e-9);
        EXPECT_NEAR(bg->getPosition().y, box->getNode("content_box")->getPosition().y, 1e-9);
        // Half of the 165 of text plus the inset of 20 puts the text 102.5 below the top.
        EXPECT_NEAR(box->content->getPosition().y, -(6 * lineHeight / 2 + 20), 1e-9);
        EXPECT_EQ(text(*box, "name_txt"), "赵云");
    }
    const double textWidth = left->content->getContentSize().width;
    EXPECT_NEAR(left->content->getPosition().x, textWidth / 2, 1e-9);
    // The right-hand style sets the text against the edge at 440, where the left one sets it
    // against 0.
    EXPECT_NEAR(right->content->getPosition().x, 440 - textWidth / 2, 1e-9);

    auto iconOf = [](const DialogBox& box) {
        const auto& children = box.getNode("role_active_box")->getChildren();
        // An empty box and a first child of another type both give null, which the assertions
        // below catch before the icon is used.
        return children.empty() ? nullptr : std::dynamic_pointer_cast<qz::TreasureBox>(children.front());
    };
    ASSERT_TRUE(iconOf(*left));
    ASSERT_TRUE(iconOf(*right));
    EXPECT_EQ(iconOf(*left)->getScaleX(), 1);
    // A negative x scale flips the picture so that the speaker on the right faces the other way.
    EXPECT_EQ(iconOf(*right)->getScaleX(), -1);
    EXPECT_EQ(image(*iconOf(*right), "head_sp"), "heads/head_180101.png");
    EXPECT_GT(right->getNode("role_active_box")->getPosition().x, left->getNode("role_active_box")->getPosition().x);

    // A short line keeps the bubble's size; no icon, no speaker picture.
    auto shortLine = add(qz::CCBLayer::create<DialogBox>(Json{{"dialogue", "好"}}, "style_1"));
    // One line needs 27.5 + 40 = 67.5, less than the 120 the background already has, so nothing
    // grows.
    EXPECT_EQ(shortLine->getContentSize().height, 160);
    EXPECT_TRUE(shortLine->getNode("role_active_box")->getChildren().empty());
}

TEST_F(DialogBoxTest, SlidesAndFadesThenCallsDone) {
    auto box = add(qz::CCBLayer::create<DialogBox>(Json{{"dialogue", "好"}}, "style_1"));
    std::vector<std::string> log;
    box->moveBy(0.5, {0, 100}, [&] { log.push_back("moved"); });
    // The clock runs a little past the 0.5 s so that the last frame of the move and its callback
    // are both in.
    advance(0.6);
    EXPECT_EQ(box->getPosition(), platform::Vec2(0, 100));
    EXPECT_EQ(log, (std::vector<std::string>{"moved"}));
    box->fadeOut(0.5, {0, 50}, [&] { log.push_back("faded"); });
    advance(0.55);
    EXPECT_EQ(box->pRootNode->getOpacity(), 0);
    // At 0.55 s the fade is complete but the slide is not, and the callback waits for the longer
    // of the two.
    EXPECT_EQ(log.size(), 1u);  // the move lasts 0.1 s longer
    advance(0.1);
    EXPECT_EQ(log.back(), "faded");
    // The offset is relative: 50 on top of the 100 from the first move.
    EXPECT_NEAR(box->getPosition().y, 150, 1e-9);
    // With cascading on, a node hands its opacity down to its children, so what sits on the
    // background and the tail fades along with them.
    EXPECT_TRUE(box->getNode("content_bg")->isCascadeOpacityEnabled());
    EXPECT_TRUE(box->getNode("tail_sp")->isCascadeOpacityEnabled());
}

}  // namespace

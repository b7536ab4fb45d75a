/*
 * Checks label layout and drawing against numbers worked out by hand: at font size 20 a narrow
 * code point is 10 wide, a wide one 20, and a line is 25 high. The tests go from measuring a
 * string to wrapping it, fixing its box, and finally to the draw commands that reach a renderer.
 * The fixture resets the shared director around each test, because one of them runs a scene
 * through it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Director.h"
#include "platform/scene/Label.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/SceneError.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

struct LabelTest : testsupport::ClientTest {
    LabelTest() { Director::shared().reset(); }
    ~LabelTest() override { Director::shared().reset(); }
};

TEST_F(LabelTest, MetricsCountWideCodePointsDouble) {
    struct Case {
        std::string text;
        double width;  // at size 20
    };
    // Widths add up per code point: the mixed case has two wide and three narrow ones, 2 * 20 + 3
    // * 10 = 70. Replacement characters count as narrow, so two bad bytes give 20.
    const std::vector<Case> cases = {
        {"", 0},          {"abc", 30}, {"a b", 30}, {"战斗", 40},  // CJK ideographs
        {"攻击+10", 70},                                           // mixed
        {"カタカナ", 80},                                          // kana
        {"ＡＢ", 40},                                              // full-width forms
        {"é", 10},                                                 // Latin with a diacritic counts narrow
        {"a\tb\x7f", 20},                                          // control characters take no room
        {"\xff\xfe", 20},                                          // invalid UTF-8: one U+FFFD per bad byte
        {"\xe6\x88", 20},                                          // a cut-short sequence
        {"\xc0\xaf", 20},                                          // an overlong form
    };
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(Label::measureWidth(c.text, 20), c.width) << c.text;
    // Both lines come to 40, one from two wide code points and the other from four narrow ones.
    auto label = Label::createWithSystemFont("两行\nline", "SimHei", 20);
    EXPECT_EQ(label->getStringNumLines(), 2u);
    EXPECT_EQ(label->getContentSize(), Size(40, 50));  // widest line, 2 lines of 25
}

TEST_F(LabelTest, WrapsAtSpacesBetweenWideCodePointsAndInsideLongWords) {
    struct Case {
        std::string text;
        double width;
        std::vector<std::string> lines;
    };
    // A break comes before the code point that would pass the width. In the mixed case at width
    // 50, two letters and one ideograph take 40 and the next would make 60, so it starts the
    // second line. An empty line between two newlines is kept.
    const std::vector<Case> cases = {
        {"hello world", 60, {"hello", "world"}},  // 10 per letter at size 20
        {"hello world", 200, {"hello world"}},
        {"abcdefghij", 40, {"abcd", "efgh", "ij"}},  // a word longer than the width
        {"一二三四五", 40, {"一二", "三四", "五"}},
        {"ab一二三", 50, {"ab一", "二三"}},
        {"go  on", 20, {"go", "on"}},  // spaces at a break vanish
        {"a\n\nb", 100, {"a", "", "b"}},
    };
    for (const auto& c : cases) {
        auto label = Label::createWithSystemFont(c.text, "SimHei", 20, {c.width, 0});
        EXPECT_EQ(label->getLines(), c.lines) << c.text;
        // A given width becomes the content width even if the lines are shorter. The height was
        // given as 0, so it grows with the text: three lines make 75.
        EXPECT_EQ(label->getContentSize().width, c.width);
        EXPECT_EQ(label->getContentSize().height, 25.0 * static_cast<double>(c.lines.size()));
    }
}

TEST_F(LabelTest, FixedWidthLabelOfTwoAndAHalfWidthsGetsThreeLines) {
    // The fixed-width label recipe: measure unbounded, then fix the width and ceil(w / width) lines.
    auto label = Label::createWithSystemFont("", "SimHei", 20);
    // Zero means no limit in that direction, so the text is measured on a single line.
    label->setDimensions(0, 0);
    label->setString("一二三四五");  // 100 wide on one line
    const Size measured = label->getContentSize();
    EXPECT_EQ(measured, Size(100, 25));
    // 100 / 40 = 2.5, rounded up to 3 lines, and 3 * 25 = 75 high.
    label->setDimensions(40, measured.height * 3);
    EXPECT_EQ(label->getContentSize(), Size(40, 75));
    EXPECT_THROW(label->setSystemFontSize(0), SceneError);
    // A negative size is refused, while zero stays legal because it stands for unlimited.
    EXPECT_THROW(label->setDimensions(-1, 0), SceneError);
}

TEST_F(LabelTest, DrawsEachLineWithItsShadowFirst) {
    auto renderer = std::make_unique<NullRenderer>();
    NullRenderer* seen = renderer.get();
    Director::shared().setRenderer(std::move(renderer));
    auto scene = Scene::create();
    auto label = Label::createWithSystemFont("a\nb", "SimHei", 20, {}, TextHAlignment::Center);
    label->enableShadow({92, 63, 49, 255}, {1, -1});
    label->setTextColor({255, 234, 0, 255});
    scene->addChild(label);
    Director::shared().runWithScene(scene);
    // The loop is called directly, without a clock. This one pass both starts the waiting scene
    // and draws it.
    Director::shared().mainLoop(0.016);
    // Two lines, drawn once as shadow and once as text, make 4.
    EXPECT_EQ(seen->lastFrame().texts, 4u);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowOffset(), Size(1, -1));
}

TEST_F(LabelTest, OutlineAndGlowTravelWithEveryLine) {
    struct Recorder : NullRenderer {
        std::vector<DrawText> texts;
        // Copies the command, so that it can be examined after the visit has ended.
        void drawText(const DrawText& text) override { texts.push_back(text); }
    };
    auto label = Label::createWithSystemFont("a\nb", "", 20);
    label->enableOutline({10, 20, 30, 200}, 2);
    label->enableGlow({255, 0, 0, 255});
    EXPECT_TRUE(label->isOutlineEnabled());
    EXPECT_EQ(label->getOutlineSize(), 2);
    EXPECT_EQ(label->getOutlineColor(), (Color4B{10, 20, 30, 200}));
    EXPECT_EQ(label->getGlowColor(), (Color4B{255, 0, 0, 255}));
    Recorder recorder;
    // Identity transform, full opacity and white are neutral starting values, so what is recorded
    // comes from the label itself.
    label->visit(recorder, AffineTransform(), 255, Color3B::white());
    ASSERT_EQ(recorder.texts.size(), 2u);
    // Outline and glow have to be in the command of both lines, as a renderer gets them from
    // nowhere else here.
    for (const DrawText& text : recorder.texts) {
        EXPECT_EQ(text.outlineSize, 2);
        EXPECT_EQ(text.outlineColor, (Color4B{10, 20, 30, 200}));
        EXPECT_TRUE(text.glow);
        EXPECT_EQ(text.glowColor, (Color4B{255, 0, 0, 255}));
    }

    // A size not above 0 is no outline; both can be turned off again.
    label->enableOutline({0, 0, 0, 255}, -1);
    EXPECT_FALSE(label->isOutlineEnabled());
    label->disableGlow();
    // Without this, front() would still return a command from the first visit.
    recorder.texts.clear();
    label->visit(recorder, AffineTransform(), 255, Color3B::white());
    // In a draw command, an outline that is off shows as size 0.
    EXPECT_EQ(recorder.texts.front().outlineSize, 0);
    EXPECT_FALSE(recorder.texts.front().glow);
}

}  // namespace

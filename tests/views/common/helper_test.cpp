/*
 * Exercises the view helpers: house-style labels, time and number texts, coloured and rich text,
 * frame effects, sheet loading, role figures, number steppers and award words. Most tests call a
 * helper, let the fake clock or single frames run, then read the resulting nodes. Names, colours
 * and frame counts come from the configuration, which the fixture loads after putting "res/" on
 * the search path. Frames, animations, textures and skeletons sit in caches shared by the process,
 * so the fixture empties them after each test.
 */
#include "views/common/helper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/GameConfig.h"
#include "lib/Error.h"
#include "platform/FileUtils.h"
#include "platform/scene/AnimationCache.h"
#include "platform/scene/Director.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/WorldClock.h"
#include "platform/touch/TouchInjector.h"
#include "support/SceneTest.h"

namespace {

using platform::Label;
using platform::Size;
using qz::helper;
using qz::Json;

class HelperTest : public testsupport::SceneTest {
protected:
    HelperTest() {
        paths = platform::FileUtils::shared().getSearchPaths();
        platform::FileUtils::shared().addSearchPath("res/", true);
        qz::GameConfig::shared().load();
    }
    // The scene is emptied first, because a figure still in it would count as in use and keep its
    // skeleton data through removeAllUnUsedBone(). The search paths come back last.
    ~HelperTest() override {
        scene->removeAllChildren();
        qz::GameConfig::shared().reset();
        platform::AnimationCache::shared().removeAll();
        platform::SpriteFrameCache::shared().removeSpriteFrames();
        platform::TextureCache::shared().removeAllTextures();
        platform::WorldClock::shared().reset();
        qz::DragonBonesNode::removeAllUnUsedBone();
        platform::FileUtils::shared().setSearchPaths(paths);
    }
    void advance(double seconds) { clock.advance(seconds, 1.0 / 60); }

    // The casts here and in colorOf() are unchecked, so the holder may contain labels only.
    static std::vector<std::string> texts(const platform::Node& holder) {
        std::vector<std::string> out;
        for (const auto& child : holder.getChildren())
            out.push_back(std::static_pointer_cast<Label>(child)->getString());
        return out;
    }
    static platform::Color4B colorOf(const platform::NodePtr& node) {
        return std::static_pointer_cast<Label>(node)->getTextColor();
    }

    std::vector<std::string> paths;
};

constexpr platform::Color4B kWhite{255, 255, 255, 255};
constexpr platform::Color4B kRed{255, 0, 0, 255};

TEST_F(HelperTest, NewLabelKeepsTheHouseStyle) {
    // Sizes below 18 are raised to 18, so 12 gives 18. Without a size the label gets 20.
    EXPECT_EQ(helper::newLabel("a", 12)->getSystemFontSize(), 18);
    auto label = helper::newLabel("a");
    EXPECT_EQ(label->getSystemFontSize(), 20);
    EXPECT_EQ(label->getTextColor(), kWhite);
    EXPECT_TRUE(label->isShadowEnabled());
    EXPECT_EQ(label->getShadowColor(), (platform::Color4B{92, 63, 49, 255}));
    EXPECT_EQ(label->getShadowOffset(), Size(1, -1));
    EXPECT_EQ(helper::newLabel("a", 30, {}, "255,0,0")->getTextColor(), kRed);
    EXPECT_THROW(helper::newLabel("a", 30, {}, "255,0"), qz::Error);
}

TEST_F(HelperTest, TimeStringsAndChineseNumerals) {
    // Milliseconds are cut down to whole seconds: 999 shows zero and 3599999 shows 59:59. 36000000
    // ms are 10 hours. 100 hours no longer fit two digits and show as zeros, as does a negative
    // time.
    const std::vector<std::pair<double, const char*>> times = {{0, "00:00:00"},         {999, "00:00:00"},
                                                               {3599999, "00:59:59"},   {36000000, "10:00:00"},
                                                               {360000000, "00:00:00"}, {-5000, "00:00:00"}};
    auto label = helper::newLabel("");
    for (const auto& [ms, text] : times) {
        helper::setTimeString(*label, ms);
        EXPECT_EQ(label->getString(), text) << ms;
    }
    // The number is divided by ten and rounded up before it is written: 1 and 10 give 1, 11 gives
    // 2, 25 gives 3, and 990 gives 99.
    const std::vector<std::pair<int, const char*>> numerals = {
        {1, "一"},   {10, "一"},    {11, "二"},    {25, "三"},      {30, "三"},
        {100, "十"}, {101, "十一"}, {200, "二十"}, {230, "二十三"}, {990, "九十九"}};
    for (const auto& [n, text] : numerals) EXPECT_EQ(helper::numberToChinese(n), text) << n;
    // 991 would round up to 100, which is past the last numeral, and zero and negative numbers
    // have none.
    for (int n : {0, 991, -3}) EXPECT_THROW(helper::numberToChinese(n), qz::Error) << n;
}

TEST_F(HelperTest, ColorfulLabelsSplitAtConversions) {
    const Json conf = {{"tagColor", "255,0,0"}, {"defColor", "255,255,255"}};
    struct Case {
        const char* format;
        std::vector<qz::FormatValue> values;
        std::vector<std::string> parts;
    };
    // Each conversion becomes a label of its own between the text before and after it, and empty
    // text still gets a label. One conversion gives three labels and two give five, while a format
    // without any gives none. 2.25 is exact in binary, so "%.1f" rounds the tie to the even digit,
    // 2.2, and "%3d" pads 7 to three places.
    const std::vector<Case> cases = {
        {"%d级", {std::int64_t{5}}, {"", "5", "级"}},
        {"%d/10", {std::int64_t{3}}, {"", "3", "/10"}},
        {"攻击 %.1f 防御%3d", {2.25, std::int64_t{7}}, {"攻击 ", "2.2", " 防御", "  7", ""}},
        {"no conversion", {}, {}},
    };
    for (const Case& c : cases) {
        auto holder = helper::createColorfulLabel(conf, c.format, c.values);
        EXPECT_EQ(texts(*holder), c.parts) << c.format;
        // Index 1 is the converted value in tagColor and index 2 the plain text after it in
        // defColor. The format without conversions has neither, hence the size check.
        if (c.parts.size() >= 3) {
            EXPECT_EQ(colorOf(holder->getChildren()[1]), kRed) << c.format;
            EXPECT_EQ(colorOf(holder->getChildren()[2]), kWhite) << c.format;
        }
    }
    // Formats come from tables: a bad conversion or too few values makes nothing.
    EXPECT_THROW(helper::createColorfulLabel(conf, "%n", {std::int64_t{1}}), qz::Error);
    EXPECT_THROW(helper::createColorfulLabel(conf, "%d and %d", {std::int64_t{1}}), qz::Error);
    // The type of the value must suit the conversion, so text for "%d" is refused and not
    // converted.
    EXPECT_THROW(helper::createColorfulLabel(conf, "%d", {std::string("x")}), qz::Error);
}

TEST_F(HelperTest, CustomRichTextLinesAndRuns) {
    struct Case {
        const char* text;
        std::vector<std::string> runs;  // one label each, in text order
        std::size_t lines;
    };
    // "\r" and "\n" each end a line, so "\r\n" leaves an empty line between, held open by a label
    // with one blank. A break at the very end adds no line. A tag runs to the first closing tag,
    // so a nested opening tag stays as text. A colour with a component above 255, too few
    // components or no closing tag is not taken as a tag, and its text is shown as written.
    const std::vector<Case> cases = {
        {"a\nb", {"a", "b"}, 2},
        {"a\r\nb", {"a", " ", "b"}, 3},
        {"a\n\nb", {"a", " ", "b"}, 3},
        {"a\n", {"a"}, 1},
        {"", {}, 0},
        {"x<color value=255,0,0>red</color>y", {"x", "red", "y"}, 1},
        {"<color value=\"255,0,0\">red</color>", {"red"}, 1},
        {"<color value=1,2,3><color value=4,5,6>in</color>out", {"<color value=4,5,6>in", "out"}, 1},
        {"<color value=256,0,0>x</color>", {"<color value=256,0,0>x</color>"}, 1},
        {"<color value=255,0>x</color>", {"<color value=255,0>x</color>"}, 1},
        {"<color value=255,0,0>open", {"<color value=255,0,0>open"}, 1},
        {"<color value=1,2,3></color>", {""}, 1},
    };
    for (const Case& c : cases) {
        auto rich = helper::newCustomRichText(c.text, 400);
        std::vector<std::string> got;
        for (const auto& e : rich->getElements()) got.push_back(std::static_pointer_cast<Label>(e)->getString());
        EXPECT_EQ(got, c.runs) << c.text;
        EXPECT_EQ(rich->getRowSizes().size(), c.lines) << c.text;
    }
    auto coloured = helper::newCustomRichText("<color value=255,0,0>r</color><color value=\"255,0,0\">q</color>w");
    EXPECT_EQ(colorOf(coloured->getElements()[0]), kRed);
    EXPECT_EQ(colorOf(coloured->getElements()[1]), kRed);  // quoted or not, the same colour
    EXPECT_EQ(colorOf(coloured->getElements()[2]), kWhite);
}

TEST_F(HelperTest, CustomRichTextPadsTheLastLabelAndShrinksInAutoMode) {
    // Size 20: ASCII is 10 wide, a line 25 high.
    auto rich = helper::newCustomRichText("ab<color value=0,255,0>cd</color>\nxyz", 300);
    const auto& e = rich->getElements();
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(rich->getContentSize(), Size(300, 50));
    EXPECT_EQ(std::static_pointer_cast<Label>(e[1])->getDimensions().width, 300 - 20);  // box - the rest
    EXPECT_EQ(std::static_pointer_cast<Label>(e[2])->getDimensions().width, 300);
    EXPECT_EQ(rich->getRowSizes(), (std::vector<std::size_t>{2, 1}));

    // In "auto" mode the given width is only an upper limit: the widest line has 12 letters of 10,
    // so the box shrinks from 300 to 120.
    auto shrunk = helper::newCustomRichText(std::string(12, 'a') + "\nb", 300, 20, "255,255,255", "auto");
    EXPECT_EQ(shrunk->getContentSize(), Size(120, 50));
    EXPECT_EQ(helper::newCustomRichText("abc\nabcde")->getContentSize(), Size(50, 50));  // width 0: widest line
}

TEST_F(HelperTest, NameColoursComeFromTheConfiguration) {
    auto label = helper::newLabel("n");
    helper::updateNameColor(*label, 2);
    EXPECT_EQ(label->getColor(), (platform::Color3B{0, 255, 0}));
    try {
        helper::updateNameColor(*label, 9);
        FAIL();
    } catch (const qz::Error& e) {
        EXPECT_NE(std::string(e.what()).find("NAME_COLOR_9"), std::string::npos);
    }
    // The failed lookup has to leave the earlier colour in place.
    EXPECT_EQ(label->getColor(), (platform::Color3B{0, 255, 0}));
}

TEST_F(HelperTest, FrameEffectsTakeTheConfiguredCountAndSkipMissingFrames) {
    // fire-1 and fire-2 hold fire_01..04 and 06..08.
    auto fire = helper::getAnimation("vfx/", 8, "fire");
    // Eight frames are asked for, but 05 is in neither sheet. It is logged and left out, and the
    // remaining seven still make an animation.
    EXPECT_EQ(fire->getFrames().size(), 7u);
    EXPECT_TRUE(console.contains("not texture:fire_05.png"));
    EXPECT_TRUE(fire->getRestoreOriginalFrame());
    // Once "fire" is cached, the name alone decides. The other folder and the other count have no
    // effect and the same object comes back.
    EXPECT_EQ(helper::getAnimation("elsewhere/", 2, "fire", 1), fire);  // cached by name

    // "levelup:8" beats the caller's 3: frames 7 and 8 are asked for (the sheet has six).
    console.clear();
    auto holder = platform::Node::create();
    holder->setContentSize(200, 100);
    scene->addChild(holder);
    int done = 0;
    auto sprite = helper::playVfxOnCenter(*holder, "PROTAGONIST_LEVELUP_VFX", [&] { ++done; });
    EXPECT_TRUE(console.contains("not texture:levelup_08.png"));
    EXPECT_EQ(platform::AnimationCache::shared().getAnimation("levelup")->getFrames().size(), 6u);
    // Half of the holder's 200 by 100.
    EXPECT_EQ(sprite->getPosition(), platform::Vec2(100, 50));
    EXPECT_NE(sprite->getActionByTag(1), nullptr);
    // Six frames of 0.125 s last 0.75 s, and the extra 0.05 s gets past the end. By then the
    // callback has run once and the sprite has removed itself from the holder.
    advance(6 * 0.125 + 0.05);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(holder->getChildrenCount(), 0u);

    // "smoke" is no configured key and the call passes no count, so the number of frames is
    // unknown.
    EXPECT_THROW(helper::playVfxOn(*holder, "smoke"), qz::Error);  // no key, no count
    auto looping = helper::playVfxRepeatOn(*holder, "fire", 8);
    // A repeating effect has no end and must not remove itself.
    advance(3);
    EXPECT_EQ(looping->getParent(), holder.get());
}

TEST_F(HelperTest, AnAnimationWithoutFramesWaitsForItsSheets) {
    auto none = helper::getAnimation("vfx/", 2, "later");
    EXPECT_TRUE(none->getFrames().empty());
    // An empty animation is not cached. If it were, later calls would keep getting it even after
    // the sheets had been loaded.
    EXPECT_EQ(platform::AnimationCache::shared().getAnimation("later"), nullptr);
}

TEST_F(HelperTest, SheetsLoadInTurnAndMissingImagesAreSkipped) {
    struct Case {
        const char* image;
        const char* sheet;
    };
    // Only the last extension is replaced, so "a.b.c.png" keeps "a.b.c" minus nothing but its
    // ending in the folder-free part listed here; ".pvr.ccz" counts as one ending, and a dot in a
    // folder name is not an extension.
    for (const Case& c : std::vector<Case>{{"anims/a/a.png", "anims/a/a.plist"},
                                           {"x.pvr.ccz", "x.plist"},
                                           {"a.b.c.png", "a.b.plist"},
                                           {"dir.v2/file", "dir.v2/file.plist"}})
        EXPECT_EQ(helper::plistOfImage(c.image), c.sheet) << c.image;

    int done = 0;
    helper::asyncLoadPlist({"vfx/fire/fire-2.png", "vfx/none/none.png", "vfx/fire/fire-1.png"}, [&] { ++done; });
    // Loading needs frames to go by, so nothing may have been reported yet. The loop stops after
    // ten frames, so a callback that never comes fails the test and does not hang it.
    EXPECT_EQ(done, 0);
    for (int i = 0; i < 10 && !done; ++i) frame();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(console.contains("vfx/none/none.png"));
    // fire_01 comes from the sheet listed after the missing one, which shows that the failure did
    // not break the chain.
    EXPECT_TRUE(platform::SpriteFrameCache::shared().hasSpriteFrame("fire_01.png"));
    EXPECT_TRUE(platform::SpriteFrameCache::shared().hasSpriteFrame("fire_08.png"));
    int empty = 0;
    helper::asyncLoadTexture({}, [&] { ++empty; });
    // With nothing to load the callback runs inside the call, before any frame.
    EXPECT_EQ(empty, 1);
}

TEST_F(HelperTest, FadeOutTextIsGoneAfterOneAndAHalfSeconds) {
    auto text = helper::showFadeOutText("强化成功，等级提升<color value=\"255,0,0\">1</color>级!", 30, "0,255,0");
    // The helper itself attaches the text to the running scene, and the caller adds nothing.
    EXPECT_EQ(text->getParent(), scene.get());
    EXPECT_EQ(text->getLocalZOrder(), 999);
    // The two steps bracket the 1.5 s: the text is still there at 1.45 and gone at 1.55.
    advance(1.45);
    EXPECT_EQ(text->getParent(), scene.get());
    advance(0.1);
    EXPECT_EQ(text->getParent(), nullptr);
}

TEST_F(HelperTest, RoleFiguresAndFlashes) {
    auto role = helper::getAnimationOfRole(180101);
    EXPECT_EQ(role->armature()->getCurrentAnimationName(), "Stand");
    // The anchor is at the middle of the lower edge, so a position given to the figure is where
    // its feet stand.
    EXPECT_EQ(role->getAnchorPoint(), platform::Vec2(0.5, 0));
    scene->addChild(role);
    int done = 0;
    helper::flashNodePlay(*role, "Attack", [&] { ++done; });
    // The end of "Attack" falls between the two checks, at 0.55 s and 0.65 s, and must be reported
    // once.
    advance(0.55);
    EXPECT_EQ(done, 0);
    advance(0.1);
    EXPECT_EQ(done, 1);
    // Blanks around the numbers are accepted, but a single number is not a point.
    EXPECT_EQ(helper::getPoint(" 12, -3.5"), platform::Vec2(12, -3.5));
    EXPECT_THROW(helper::getPoint("1"), qz::Error);
}

TEST_F(HelperTest, HoldNumbersStartAtOneAndClamp) {
    auto minus = platform::Node::create();
    auto plus = platform::Node::create();
    // The two nodes lie apart, so a touch at x 25 meets only minus and one at x 125 only plus.
    for (auto& [node, x] : {std::pair{minus, 0.0}, std::pair{plus, 100.0}}) {
        node->setContentSize(50, 50);
        node->setPosition(x, 0);
        scene->addChild(node);
    }
    auto label = helper::newLabel("?");
    std::vector<int> seen;
    // The range is 5 to 9, yet counting starts from 1, outside it. A value is brought into the
    // range when it changes, not at the start.
    helper::makeHoldNum(5, 9, minus, plus, label, [&](int v) { seen.push_back(v); });
    EXPECT_EQ(label->getString(), "?");  // untouched until the first change
    platform::TouchInjector touches(platform::Director::shared().eventDispatcher());
    touches.tap({25, 25});  // 1 - 1 = 0, raised to 5
    EXPECT_EQ(label->getString(), "5");
    touches.down({125, 25});  // held: one step every 0.15 s, one more at the release
    // From 5, steps at 0.15 s and 0.30 s give 6 and 7, and the release adds the last one, 8.
    advance(0.35);
    touches.up();
    EXPECT_EQ(seen, (std::vector<int>{5, 6, 7, 8}));
    touches.down({125, 25});
    // One second holds enough steps to pass 9 from 8, so the label shows the upper limit at work.
    advance(1);
    touches.up();
    EXPECT_EQ(label->getString(), "9");
}

TEST_F(HelperTest, AwardWordsRiseThenFadeInTheNameColour) {
    auto words = helper::getAwardFlyWords({{"name", "铜钱"}, {"count", 3}, {"quality", 2}});
    EXPECT_EQ(texts(*words), (std::vector<std::string>{"获得 ", "铜钱 x3"}));
    EXPECT_EQ(colorOf(words->getChildren()[1]), (platform::Color4B{0, 255, 0, 255}));
    scene->addChild(words);
    // The words have climbed 100 after the first half second. At 1.55 s in all they have faded
    // out.
    advance(0.5);
    EXPECT_NEAR(words->getPositionY(), 100, 1e-9);
    advance(1.05);
    // The fade is read from the labels themselves and not from the node that holds them.
    for (const auto& label : words->getChildren()) EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_EQ(words->getParent(), scene.get());  // it stays where the caller put it
    // There is no name colour for quality 9, so no words are made at all.
    EXPECT_THROW(helper::getAwardFlyWords({{"name", "x"}, {"count", 1}, {"quality", 9}}), qz::Error);
}

}  // namespace

/*
 * Visits sprites directly with a recording renderer, no director involved, and checks how display
 * settings show up in the drawn quads: grey for one node or a whole subtree, repeat wrapping, and
 * the children of a batch node. The recorder notes the renderer's grey state at the moment of a
 * quad, so its lists show drawing order as well. Textures come from the shared cache, which is
 * emptied after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/NullRenderer.h"
#include "platform/scene/Sprite.h"
#include "platform/scene/SpriteBatchNode.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

// Which quads were drawn through the grey filter, and how.
struct Recorder : NullRenderer {
    // The texture pointer identifies the sprite that drew and is used for comparison alone.
    std::vector<std::pair<const Texture*, bool>> greys;
    std::vector<DrawQuad> quads;
    void drawQuad(const DrawQuad& q) override {
        // The state has to be read during the call, since the filter may be off again when the
        // visit returns.
        greys.emplace_back(q.texture, isGrey());
        quads.push_back(q);
    }
};

struct DisplayMarksTest : testsupport::ClientTest {
    ~DisplayMarksTest() override { TextureCache::shared().removeAllTextures(); }
};

TEST_F(DisplayMarksTest, GreyAloneGreysTheNodeButNotItsChildren) {
    auto parentTexture = TextureCache::shared().addTexture("parent.png", 8, 8);
    auto childTexture = TextureCache::shared().addTexture("child.png", 8, 8);
    auto parent = Sprite::createWithTexture(parentTexture);
    auto child = Sprite::createWithTexture(childTexture);
    auto below = Sprite::createWithTexture(childTexture);
    parent->addChild(child);
    // A negative z puts this child before the parent's own quad.
    parent->addChild(below, -1);
    Recorder r;

    parent->setGreyAlone(true);
    parent->visit(r, AffineTransform(), 255, Color3B::white());
    // Drawing order is below, parent, child, so the filter has to go on for the middle quad and
    // off again before the last. The two children share a texture and differ by position.
    const std::vector<std::pair<const Texture*, bool>> alone = {
        {childTexture.get(), false}, {parentTexture.get(), true}, {childTexture.get(), false}};
    EXPECT_EQ(r.greys, alone);
    EXPECT_FALSE(r.isGrey());

    // The subtree filter still greys everything under it, alone marks included.
    r.greys.clear();
    parent->setGrey(true);
    child->setGreyAlone(true);
    parent->visit(r, AffineTransform(), 255, Color3B::white());
    // The child's own mark ends inside the grey subtree and must not switch off the outer filter.
    for (const auto& [texture, grey] : r.greys) EXPECT_TRUE(grey);
    EXPECT_FALSE(r.isGrey());
}

TEST_F(DisplayMarksTest, RepeatWrapLetsTheRectRunPastTheImage) {
    auto sprite = Sprite::createWithTexture(TextureCache::shared().addTexture("line.png", 16, 32));
    sprite->setRepeatWrap(true);
    // The image is 16 wide, so 300 asks for 18.75 repeats, and the rect has to arrive unclipped.
    sprite->setTextureRect(Rect(0, 0, 300, 32));
    EXPECT_EQ(sprite->getContentSize(), Size(300, 32));
    Recorder r;
    sprite->visit(r, AffineTransform(), 255, Color3B::white());
    ASSERT_EQ(r.quads.size(), 1u);
    EXPECT_TRUE(r.quads[0].repeat);
    EXPECT_EQ(r.quads[0].textureRect, Rect(0, 0, 300, 32));
    EXPECT_EQ(r.quads[0].rect, Rect(0, 0, 300, 32));
}

TEST_F(DisplayMarksTest, BatchNodeKeepsTextureAndCapacityAndDrawsItsChildren) {
    auto texture = TextureCache::shared().addTexture("cells.png", 64, 64);
    auto batch = SpriteBatchNode::createWithTexture(texture, 12);
    EXPECT_EQ(batch->getTexture(), texture);
    EXPECT_EQ(batch->getCapacity(), 12u);
    EXPECT_STREQ(batch->kindName(), "SpriteBatchNode");
    for (int i = 0; i < 3; ++i) batch->addChild(Sprite::createWithTexture(texture));
    Recorder r;
    batch->visit(r, AffineTransform(), 255, Color3B::white());
    EXPECT_EQ(r.quads.size(), 3u);

    // A missing image still gives a usable node, with a null texture and a logged error.
    auto missing = SpriteBatchNode::create("none/cells.png", 5);
    EXPECT_EQ(missing->getTexture(), nullptr);
    EXPECT_TRUE(console.contains("[ERR] TextureCache: image not found: none/cells.png"));
}

}  // namespace

/*
 * Checks the small display helpers: the lookup from an attribute key to its word image, the
 * stacking of a box's children, the wrapping of over-wide labels and the tiling of an image by a
 * repeating sprite. The helpers work on whatever node or label they are handed, so a test builds
 * one, makes one call and reads back sizes and positions. A failed image lookup shows in two
 * places, an empty optional and a console line, and the two have to agree.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/Error.h"
#include "platform/scene/Label.h"
#include "platform/scene/TextureCache.h"
#include "support/ClientTest.h"
#include "views/common/AttrHelper.h"
#include "views/common/LayoutHelper.h"
#include "views/common/RepeatSprite.h"

namespace {

using platform::Label;
using platform::Node;
using platform::Size;
using qz::AttrHelper;
using qz::LayoutHelper;

using DisplayUtilsTest = testsupport::ClientTest;

TEST_F(DisplayUtilsTest, AttrImagesByKeyAndStyle) {
    struct Case {
        const char* key;
        const char* style;
        std::optional<std::string> image;
    };
    const std::vector<Case> cases = {
        {"exp", "style_1", "ui/word/jingyan.png"},
        {"exp", "style_2", std::nullopt},
        {"bloking", "style_2", "ui/word/xilian_gedanglv.png"},
        {"atk", "style_2", "ui/word/tuanduijiacheng_shanghai.png"},
        {"def_re", "style_1", "ui/words/info_physicalfree.png"},
        {"blocking", "style_1", std::nullopt},  // the table spells it "bloking"
        {"atk", "style_3", std::nullopt},
        {"atk", "", std::nullopt},
    };
    for (const Case& c : cases) {
        // Without the clear, a message left by an earlier case with the same key ("atk" comes
        // three times) would satisfy the check below. The message has to appear exactly when no
        // image is returned.
        console.clear();
        EXPECT_EQ(AttrHelper::getAttrImg(c.key, c.style), c.image) << c.key << " " << c.style;
        EXPECT_EQ(console.contains(std::string("image of attr not set in MAP:") + c.key), !c.image) << c.key;
    }
    EXPECT_EQ(AttrHelper::getAttrImg("hp"), "ui/word/shengming.png");
    // The file name is the prefix, an underscore and the attribute's word. An optional third
    // argument takes the place of the folder "ui/word".
    EXPECT_EQ(AttrHelper::getAttrImgWithPrefix("mdef", "tuanduijiacheng"), "ui/word/tuanduijiacheng_mokang.png");
    EXPECT_EQ(AttrHelper::getAttrImgWithPrefix("sp", "p", "x"), "x/p_minjie.png");
    EXPECT_EQ(AttrHelper::getAttrImgWithPrefix("crit", "p"), std::nullopt);
}

TEST_F(DisplayUtilsTest, ReLayoutTop2DownStacksFromTheTop) {
    auto box = Node::create();
    box->setContentSize(40, 7);
    std::vector<platform::NodePtr> rows;
    for (double h : {30.0, 50.0, 20.0}) {
        auto row = Node::create();
        row->setContentSize(10, h);
        row->setAnchorPoint({0.5, 0.5});
        row->setPositionX(5);
        box->addChild(row);
        rows.push_back(row);
    }
    // The box takes the summed height, 30 + 50 + 20 = 100, and keeps its width of 40. Each top
    // edge lies where the row before it ends: 100, then 100 - 30 = 70, then 70 - 50 = 20. With an
    // anchor of 0.5 the first row therefore sits at y 85, and x is not touched.
    LayoutHelper::reLayoutTop2Down(*box);
    EXPECT_EQ(box->getContentSize(), Size(40, 100));
    const std::vector<double> tops = {100, 70, 20};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_DOUBLE_EQ(rows[i]->getBoundingBox().getMaxY(), tops[i]);
        EXPECT_DOUBLE_EQ(rows[i]->getPositionX(), 5);
    }
}

TEST_F(DisplayUtilsTest, LabelDimensionsWrapsOnlyOverWideLabels) {
    auto wide = Label::createWithSystemFont(std::string(100, 'x'), "sans", 18);  // 900 wide
    const double h = wide->getContentSize().height;
    ASSERT_DOUBLE_EQ(wide->getContentSize().width, 900);
    // 900 / 370 is about 2.4, so the text needs three lines and the height becomes 3 * h.
    LayoutHelper::labelDimensions(*wide, 370);
    EXPECT_EQ(wide->getDimensions(), Size(370, 3 * h));

    auto narrow = Label::createWithSystemFont("xx", "sans", 18);
    LayoutHelper::labelDimensions(*narrow, 370);
    EXPECT_EQ(narrow->getDimensions(), Size(0, 0));
    // A width of zero or less is refused even for a label that would need no wrapping.
    EXPECT_THROW(LayoutHelper::labelDimensions(*narrow, 0), qz::Error);
    EXPECT_THROW(LayoutHelper::labelDimensions(*narrow, -5), qz::Error);
}

TEST_F(DisplayUtilsTest, RepeatSpriteTilesItsImageOverTheSize) {
    platform::TextureCache::shared().addTexture("line.png", 16, 32);
    auto line = qz::RepeatSprite::create("line.png", Size(300, 32));
    EXPECT_TRUE(line->isRepeatWrap());
    EXPECT_EQ(line->getContentSize(), Size(300, 32));
    // The rectangle is wider than the 16-wide image: 300 / 16 gives 18.75 repeats across and one
    // down. This relies on the repeat wrap mode checked above.
    EXPECT_EQ(line->getTextureRect(), platform::Rect(0, 0, 300, 32));
    EXPECT_NE(line->getExtension(), nullptr);
    platform::TextureCache::shared().removeAllTextures();
}

}  // namespace

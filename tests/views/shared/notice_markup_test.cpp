/*
 * Checks how announcement markup becomes pieces and how these become labels. NoticeMarkup::parse
 * cuts the text into a flat list of single characters, line feeds and pictures, each carrying the
 * style of its element; render wraps such a list at the settings' width and stacks the lines. The
 * settings supply what an element does not name itself. Faulty markup is dropped or given a
 * default, in several cases with a log line, so many tests look at both the pieces and the
 * console.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/scene/Label.h"
#include "support/ClientTest.h"
#include "views/shared/NoticeMarkup.h"

namespace {

using platform::Color3B;
using qz::Json;
using qz::NoticeMarkup;
using Piece = NoticeMarkup::Piece;

struct NoticeMarkupTest : testsupport::ClientTest {
    // Passed to each parse, so a test that needs other defaults changes them before its first
    // call.
    NoticeMarkup::Settings settings;

    std::vector<Piece> parse(const std::string& text) { return NoticeMarkup::parse(text, settings); }
    // The shown characters, a picture as "[src]" and a line feed as "|".
    std::string shown(const std::string& text) {
        // Flattens the pieces to one string, so nesting and dropped text can be compared at a
        // glance.
        std::string out;
        for (const Piece& p : parse(text)) {
            if (p.kind == Piece::Kind::Picture) {
                out += "[" + p.text + "]";
            } else if (p.kind == Piece::Kind::LineFeed) {
                out += "|";
            } else {
                out += p.text;
            }
        }
        return out;
    }
};

bool same(const Color3B& a, const Color3B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

TEST_F(NoticeMarkupTest, PlainTextIsOneDivWithTheViewsSettings) {
    const auto pieces = parse("维护a");
    // The text is seven bytes long, three for each Chinese character and one for the "a", so
    // cutting by bytes would give seven pieces.
    ASSERT_EQ(pieces.size(), 3u);  // one piece per UTF-8 character
    for (const Piece& p : pieces) {
        EXPECT_EQ(p.font, "Arial");
        EXPECT_EQ(p.fontSize, 20);
        EXPECT_TRUE(same(p.color, {255, 255, 255}));
        EXPECT_FALSE(p.shadow || p.outline || p.glow);
    }
    EXPECT_EQ(pieces[0].text, "维");
}

TEST_F(NoticeMarkupTest, FontColours) {
    struct Case {
        const char* value;
        Color3B color;
    };
    // An unquoted value is typed before it is read as a colour, so one that looks like a number
    // loses its leading zeros or its 0x. 65280 has five digits, one short of the six a colour
    // needs. White is the default here, so a white result means the value was not used.
    const Case cases[] = {
        {"#ff0000", {255, 0, 0}},        {"00ff00", {0, 255, 0}},  // digits and letters: read as hexadecimal
        {"000123", {255, 255, 255}},      // reads as the number 123: too few digits, the label's colour
        {"1234567", {0x23, 0x45, 0x67}},  // the last six of the decimal digits
        {"0x00ff00", {255, 255, 255}},    // 65280
        {"'#0000ff'", {0, 0, 255}},      {"blue", {255, 255, 255}},
    };
    for (const Case& c : cases) {
        const auto pieces = parse(std::string("<div fontcolor=") + c.value + ">x</div>");
        ASSERT_EQ(pieces.size(), 1u) << c.value;
        EXPECT_TRUE(same(pieces[0].color, c.color)) << c.value;
    }
}

TEST_F(NoticeMarkupTest, ElementsNestAndOutsideTextIsNotShown) {
    struct Case {
        const char* markup;
        const char* shown;
    };
    // Text outside the elements is dropped only when the markup has elements; otherwise the whole
    // text becomes one div. In the mismatched case "</span>" still closes the inner div, so "c"
    // belongs to the outer one and is shown.
    const Case cases[] = {
        {"<div>a</div>b<div>c</div>", "ac"},
        {"<div>a<div>b</div>c</div>", "abc"},
        {"<div>a</div><img src=ui/x.png /><div>b</div>", "a[ui/x.png]b"},
        {"<DIV>a\nb</Div>", "a|b"},
        {"a<img src=ui/x.png />b", "a[ui/x.png]b"},  // untagged text is wrapped as one div
        {"<div>a<b>bold</b>c</div>", "aboldc"},      // an unknown tag shows its text
        {"<div>a<div>b</span>c</div>", "ac"},        // a mismatched close drops that element's text
        {"<div>x < y</div>", "x "},                  // "< y</div>" is one tag: no closing tag is left
        {"<div><img/>a</div>", "a"},                 // img without src shows nothing
    };
    for (const Case& c : cases) EXPECT_EQ(shown(c.markup), c.shown) << c.markup;
    EXPECT_TRUE(console.contains("does not match"));
}

TEST_F(NoticeMarkupTest, TextAfterANestedElementTakesTheEnclosingStyle) {
    const auto pieces = parse("<div fontcolor=#ff0000 fontsize=30>a<div fontcolor=#00ff00>b</div>c</div>");
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_TRUE(same(pieces[0].color, {255, 0, 0}));
    EXPECT_EQ(pieces[0].fontSize, 30);
    EXPECT_TRUE(same(pieces[1].color, {0, 255, 0}));
    // The outer 30 is not inherited: a nested div starts again from the settings, whose size is
    // 20.
    EXPECT_EQ(pieces[1].fontSize, 20);  // a div's own attributes only
    EXPECT_TRUE(same(pieces[2].color, {255, 0, 0}));
    // An unknown tag is no div of its own, so its text keeps the enclosing colour.
    const auto unknown = parse("<div fontcolor=#0000ff><u>x</u></div>");
    ASSERT_EQ(unknown.size(), 1u);
    EXPECT_TRUE(same(unknown[0].color, {0, 0, 255}));
}

TEST_F(NoticeMarkupTest, ShadowOutlineAndGlow) {
    // The shadow's parts are x offset, y offset, blur and colour; the outline's are size and
    // colour.
    const auto p = parse("<div shadow=1,-2,x,#00ff00 outline=2,#0000ff glow=#ff0000 fontname=Hei>a</div>").at(0);
    ASSERT_TRUE(p.shadow && p.outline && p.glow);
    EXPECT_EQ(p.shadow->offset.width, 1);
    EXPECT_EQ(p.shadow->offset.height, -2);
    EXPECT_EQ(p.shadow->blur, 0);  // a part that is no number counts as 0
    EXPECT_TRUE(same(p.shadow->color, {0, 255, 0}));
    EXPECT_EQ(p.outline->size, 2);
    EXPECT_TRUE(same(p.outline->color, {0, 0, 255}));
    EXPECT_TRUE(same(*p.glow, {255, 0, 0}));
    EXPECT_EQ(p.font, "Hei");

    // A wrong number of parts drops the whole effect, whereas an unreadable glow colour keeps the
    // glow and falls back to white.
    const auto wrong = parse("<div shadow=1,2 outline=1,2,3 glow=nothing>a</div>").at(0);
    EXPECT_FALSE(wrong.shadow || wrong.outline);
    ASSERT_TRUE(wrong.glow);
    EXPECT_TRUE(same(*wrong.glow, {255, 255, 255}));  // unreadable: white
    EXPECT_TRUE(console.contains("shadow needs 4 parts"));
    EXPECT_TRUE(console.contains("outline needs 2 parts"));
}

TEST_F(NoticeMarkupTest, AttributeValues) {
    EXPECT_EQ(NoticeMarkup::attributeValue("\"a\""), Json("a"));
    // Quotes keep a value as text, even when it is all digits; unquoted, the same 12 is a number.
    // Booleans are read in any case.
    EXPECT_EQ(NoticeMarkup::attributeValue("'12'"), Json("12"));
    EXPECT_EQ(NoticeMarkup::attributeValue("TRUE"), Json(true));
    EXPECT_EQ(NoticeMarkup::attributeValue("False"), Json(false));
    EXPECT_EQ(NoticeMarkup::attributeValue("12"), Json(12));
    EXPECT_EQ(NoticeMarkup::attributeValue("1.5"), Json(1.5));
    EXPECT_EQ(NoticeMarkup::attributeValue("0x10"), Json(16));
    // The slash belongs to the value here, although one before ">" closes a tag; the picture below
    // puts a space in between.
    EXPECT_EQ(NoticeMarkup::attributeValue("a.png/"), Json("a.png/"));

    const auto picture = parse("<img SRC=ui/x.png scale=0.5 rotate=90 visible=FALSE />").at(0);
    EXPECT_EQ(picture.scale, 0.5);
    EXPECT_EQ(picture.rotation, 90);
    EXPECT_FALSE(picture.visible);
}

TEST_F(NoticeMarkupTest, PictureSourcesOffTheSearchPathAreRefused) {
    for (const char* src :
         {"../secret.png", "ui/../../x.png", "/etc/passwd", "http://host/x.png", "file:x.png", "ui\\x.png"}) {
        // Cleared for each source, so that every one has to produce its own log line. The text on
        // both sides must survive the refusal.
        console.clear();
        EXPECT_EQ(shown(std::string("<div>a</div><img src=") + src + " /><div>b</div>"), "ab") << src;
        EXPECT_TRUE(console.contains("img src refused")) << src;
    }
    // Two dots within a file name are accepted; it is ".." as a whole path part that is refused.
    EXPECT_TRUE(NoticeMarkup::isSafeSource("ui/icons/a..b.png"));
}

TEST_F(NoticeMarkupTest, LongTextIsCutWithALogLine) {
    // Five over the limit, so the cut is exact: 20000 pieces remain, and a text below the limit
    // logs nothing.
    const std::string text(NoticeMarkup::kMaxCharacters + 5, 'a');
    EXPECT_EQ(parse(text).size(), NoticeMarkup::kMaxCharacters);
    EXPECT_TRUE(console.contains("cut at 20000 characters"));
    console.clear();
    EXPECT_EQ(parse(std::string(100, 'a')).size(), 100u);
    EXPECT_FALSE(console.contains("cut at"));
}

TEST_F(NoticeMarkupTest, RenderWrapsAtTheWidthAndStacksLines) {
    // "abcd" fills the width exactly (4 x 10 = 40) and stays on one line; only "e" wraps.
    settings.maxWidth = 40;  // four half-width characters of 10
    const auto box = NoticeMarkup::render("abcde\nf", settings);
    const auto& labels = box->getChildren();
    // Six labels for seven characters: the line feed breaks the line but gets no label.
    ASSERT_EQ(labels.size(), 6u);
    // Lines of 25 (20 x 1.25) with 3 between them: "abcd", "e", "f".
    EXPECT_EQ(box->getContentSize().width, 40);
    // 3 x 25 + 2 x 3 = 81; the gap lies only between lines.
    EXPECT_EQ(box->getContentSize().height, 25 * 3 + 3 * 2);
    EXPECT_EQ(labels[0]->getPosition().x, 5);
    // Labels are placed by their centres and y grows upwards, so the first line sits half a line
    // below the top, at 68.5. The next is one line and one gap (28) lower, at 40.5, and the last
    // at 12.5.
    EXPECT_EQ(labels[0]->getPosition().y, 81 - 12.5);
    EXPECT_EQ(labels[3]->getPosition().x, 35);
    EXPECT_EQ(labels[4]->getPosition().x, 5);  // "e" starts the second line
    EXPECT_EQ(labels[4]->getPosition().y, 81 - 28 - 12.5);
    EXPECT_EQ(labels[5]->getPosition().y, 12.5);
    const auto red = NoticeMarkup::render("<div fontcolor=#ff0000>r</div>", settings);
    const auto label = std::dynamic_pointer_cast<platform::Label>(red->getChildren().at(0));
    ASSERT_TRUE(label);
    EXPECT_EQ(label->getTextColor().r, 255);
    EXPECT_EQ(label->getTextColor().g, 0);
}

}  // namespace

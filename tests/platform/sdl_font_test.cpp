/*
 * Tests the parser for text bitmap fonts and the search for a system font file. The parser is fed
 * strings held in memory: one good font whose metrics, pages and glyphs are read back, then
 * damaged ones that must yield null and a reason. The locator runs against a real temporary file
 * and the process environment, so its steps depend on order and clean up after themselves.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Console.h"
#include "platform/sdl/BitmapFont.h"
#include "platform/sdl/FontLocator.h"

namespace {

using platform::BitmapFont;
using platform::FontLocator;

// The text varies its layout on purpose: the second char line has extra spaces, no chnl field and
// a CRLF ending, and a kerning line closes the file. The size is -24, which the parser must report
// as 24.
constexpr const char* kFont =
    "info face=\"num\" size=-24 bold=0\n"
    "common lineHeight=30 base=24 scaleW=64 scaleH=32 pages=1\n"
    "page id=0 file=\"num.png\"\n"
    "chars count=2\n"
    "char id=48 x=0 y=0 width=12 height=20 xoffset=1 yoffset=4 xadvance=14 page=0 chnl=15\n"
    "char id=49   x=12 y=0 width=8 height=20 xoffset=2 yoffset=4 xadvance=10 page=0\r\n"
    "kerning first=48 second=49 amount=-1\n";

TEST(BitmapFontTest, ReadsWhatDrawingNeeds) {
    std::string why;
    const auto font = BitmapFont::parse(kFont, &why);
    ASSERT_NE(font, nullptr) << why;
    EXPECT_EQ(font->size(), 24);
    EXPECT_EQ(font->lineHeight(), 30);
    EXPECT_EQ(font->base(), 24);
    EXPECT_EQ(font->pages(), std::vector<std::string>{"num.png"});
    ASSERT_EQ(font->glyphCount(), 2u);
    const BitmapFont::Glyph* one = font->glyph(U'1');
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->x, 12);
    EXPECT_EQ(one->width, 8);
    EXPECT_EQ(one->xadvance, 10);
    EXPECT_EQ(font->glyph(U'2'), nullptr);
    font->resolvePages("res/fonts/");
    EXPECT_EQ(font->pages()[0], "res/fonts/num.png");
}

TEST(BitmapFontTest, RefusesDamagedFiles) {
    const std::string common = "common lineHeight=30 base=24\n";
    const std::string page = "page id=0 file=\"a.png\"\n";
    // Each text pairs a damaged font with a fragment of the reason expected. The shared common and
    // page lines are valid, so a row fails for its own defect: height=99999999999, for one, does
    // not fit a 32-bit int.
    const struct {
        std::string text;
        const char* why;
    } cases[] = {
        {"", "no common line"},
        {"not a font at all", "no common line"},
        {common, "no page"},
        {"common lineHeight=0\n" + page, "bad lineHeight"},
        {"common lineHeight=abc\n" + page, "bad lineHeight"},
        {common + "page id=1 file=\"b.png\"\n", "a page id is missing"},
        {common + "page id=0\n", "a page without a file"},
        {common + "page id=99999 file=\"a.png\"\n", "bad page id"},
        {common + page + "char id=65 x=0 y=0 width=4 height=99999999999 page=0\n", "bad char"},
        {common + page + "char id=65 x=-4 y=0 width=4 height=4\n", "negative"},
        {common + page + "char id=65 x=0 y=0 width=4 height=4 page=3\n", "page that does not exist"},
        {common + page + "char id=65 x=0 y=0 width=4\n", "bad char"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string why;
        EXPECT_EQ(BitmapFont::parse(c.text, &why), nullptr);
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}

TEST(BitmapFontTest, DecodesUtf8WithReplacementForBadBytes) {
    EXPECT_EQ(BitmapFont::decodeUtf8("a中"), (std::vector<char32_t>{U'a', U'中'}));
    // These are the first two of the three bytes E4 B8 AD that encode 中. Every bad byte gives its
    // own U+FFFD, so two bytes give two replacements.
    EXPECT_EQ(BitmapFont::decodeUtf8("\xE4\xB8"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));  // cut short
    EXPECT_EQ(BitmapFont::decodeUtf8("\xC0\x80"), (std::vector<char32_t>{0xFFFD, 0xFFFD}));  // overlong
}

TEST(FontLocatorTest, ConfiguredThenEnvironmentThenTheSystem) {
    const auto file = std::filesystem::temp_directory_path() / ("font_locator_" + std::to_string(::getpid()) + ".ttf");
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // first search. Its content is no font: locate accepts it as a readable file.
    std::ofstream(file) << "x";
    platform::ConsoleCapture console;
    ::unsetenv(FontLocator::kEnvVar);
    EXPECT_EQ(FontLocator::locate(file.string()).how, "configured");
    EXPECT_EQ(FontLocator::locate(file.string()).path, file.string());

    // A configured path that is not a file is logged and the search goes on.
    ::setenv(FontLocator::kEnvVar, file.c_str(), 1);
    const FontLocator::Found found = FontLocator::locate("/no/such/font.ttf");
    EXPECT_TRUE(console.contains("not a readable file: /no/such/font.ttf"));
    EXPECT_EQ(found.how, FontLocator::kEnvVar);
    EXPECT_EQ(found.path, file.string());

    ::setenv(FontLocator::kEnvVar, "/no/such/dir", 1);
    const FontLocator::Found system = FontLocator::locate();
    EXPECT_TRUE(console.contains("QZ_FONT is not a readable file"));
    ::unsetenv(FontLocator::kEnvVar);
    // The variable and the file are cleared before the skip below, because GTEST_SKIP returns from
    // the test at once.
    std::filesystem::remove(file);
    if (system.path.empty()) GTEST_SKIP() << "no CJK font on this machine (fonts-wqy-microhei)";
    EXPECT_TRUE(FontLocator::isReadableFile(system.path));
    EXPECT_TRUE(system.how == "fontconfig" || system.how == "known path") << system.how;
}

}  // namespace

/*
 * Checks that the content committed under res/ and the examples printed in the format docs are
 * accepted by the loaders. The fixture finds content by the end of its path and cuts examples out
 * of the docs; the tests hand these to the skeleton, sheet or particle reader and fail with the
 * file's name or the reader's own message. Sprite frames and textures land in caches shared by the
 * whole process, so the fixture's destructor empties both for the tests that follow.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/scene/ParticleDescription.h"
#include "platform/scene/SceneError.h"
#include "platform/scene/SpriteFrameCache.h"
#include "platform/scene/TextureCache.h"
#include "platform/skeleton/Armature.h"
#include "platform/skeleton/SkeletonError.h"
#include "platform/skeleton/SkeletonLoader.h"
#include "support/ClientTest.h"

using namespace platform;

namespace {

class SkeletonValidateTest : public testsupport::ClientTest {
protected:
    ~SkeletonValidateTest() override {
        SpriteFrameCache::shared().removeSpriteFrames();
        TextureCache::shared().removeAllTextures();
    }

    // Every committed file under res/ with that name or ending (the tests run in the repository's root).
    static std::vector<std::string> committed(const std::string& ending) {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("res")) {
            const std::string path = entry.path().generic_string();
            // The size check comes first because the sizes are unsigned: for a path shorter than
            // the ending the subtraction would wrap round and compare would throw. With
            // "/skeleton.xml" the last 13 characters are compared, and the leading slash keeps out
            // names that merely end in "skeleton.xml".
            if (entry.is_regular_file() && path.size() >= ending.size() &&
                path.compare(path.size() - ending.size(), ending.size(), ending) == 0) {
                files.push_back(path);
            }
        }
        return files;
    }

    // The fenced block of a doc that follows `marker`.
    static std::string example(const std::string& doc, const std::string& marker) {
        // A doc that cannot be opened gives an empty text, in which the marker is not found, so
        // the result is "" as for a missing example.
        std::ifstream in(doc);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto at = text.find(marker);
        const auto start = text.find("```json\n", at == std::string::npos ? 0 : at);
        // The opening fence, "```json" with its line break, is 8 characters long, so the search
        // for the closing fence starts behind it. If no opening fence was found the sum wraps to a
        // small number, which is harmless as the next line then returns "".
        const auto end = text.find("```", start + 8);
        if (at == std::string::npos || start == std::string::npos || end == std::string::npos) return "";
        return text.substr(start + 8, end - start - 8);
    }
};

// Each skeleton with its atlas beside it (F/N/skeleton.xml and F/N/N.plist): it reads, every frame
// it names is in the atlas, and every animation plays through.
TEST_F(SkeletonValidateTest, EveryCommittedSkeletonIsSound) {
    const auto files = committed("/skeleton.xml");
    // Without this the loop would pass on an empty list, for instance after the files were
    // renamed.
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        const std::filesystem::path folder = std::filesystem::path(file).parent_path();
        const std::string atlas = (folder / (folder.filename().string() + ".plist")).generic_string();
        EXPECT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile(atlas)) << console.text();
        try {
            auto armature = Armature::create(SkeletonLoader::load(file));
            for (const auto& anim : armature->getData()->animations) {
                armature->gotoAndPlay(anim.name);
                // Plays the animation to its end: a duration of 0.5 with a loop of 3 advances by
                // 1.5. A loop of 0 counts as one round, since the product would otherwise be 0 and
                // nothing would play.
                armature->advance(anim.duration * (anim.loop == 0 ? 1 : anim.loop));
                // The position itself is not looked at; the call only has to go through without an
                // exception or a logged error.
                armature->getBoneWorldPosition(armature->getData()->bones.back().name);
            }
        } catch (const SkeletonError& e) {
            // The exception becomes a failure of this one file, and the loop goes on with the
            // rest.
            ADD_FAILURE() << e.what();
        }
        // Catches trouble that is logged and not thrown. The console is then cleared so that one
        // skeleton's errors do not fail the next.
        EXPECT_FALSE(console.contains("[ERR]")) << console.text();
        console.clear();
    }
}

TEST_F(SkeletonValidateTest, EveryCommittedSheetIsSound) {
    const auto files = committed(".plist");
    ASSERT_FALSE(files.empty());
    for (const std::string& file : files) {
        // The .plist paths also hold particle files, which read as such, with their image there.
        const std::string bytes = FileUtils::shared().getStringFromFile(file);
        // The quoted format name anywhere in the bytes marks a particle file. It must not reach
        // the frame cache below, which takes sheets only.
        if (bytes.find("\"qz-particle\"") != std::string::npos) {
            try {
                const auto particles = ParticleDescription::parse(bytes, file);
                EXPECT_TRUE(std::filesystem::is_regular_file(particles.texture)) << particles.texture;
            } catch (const SceneError& e) {
                ADD_FAILURE() << e.what();
            }
            continue;
        }
        EXPECT_TRUE(SpriteFrameCache::shared().addSpriteFramesWithFile(file)) << console.text();
    }
}

TEST_F(SkeletonValidateTest, DocumentedExamplesAreSound) {
    const std::string skeleton = example("docs/skeleton-format.md", "## Example");
    ASSERT_FALSE(skeleton.empty());
    EXPECT_NO_THROW(SkeletonLoader::parse(skeleton, "docs/skeleton-format.md"));
    const std::string sheet = example("docs/sheet-format.md", "## Example");
    ASSERT_FALSE(sheet.empty());
    // A sheet is loaded together with its image, so the example is written beside a copy of a
    // committed one. The process id in the name keeps runs at the same time apart.
    const auto dir = std::filesystem::temp_directory_path() / ("qz_sheet_example_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // The unnamed stream closes at the end of the statement, so the file is complete before it is
    // read.
    std::ofstream(dir / "fire-1.plist") << sheet;
    std::filesystem::copy_file("res/vfx/fire/fire-1.png", dir / "fire-1.png");
    // The result is kept in a variable so that the directory can go before it is judged.
    const bool read = SpriteFrameCache::shared().addSpriteFramesWithFile((dir / "fire-1.plist").string());
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(read) << console.text();
    const std::string particles = example("docs/particle-format.md", "## Example");
    ASSERT_FALSE(particles.empty());
    EXPECT_NO_THROW(ParticleDescription::parse(particles, "docs/particle-format.md"));
}

}  // namespace

/*
 * Checks particle emitters by counting and inspecting their particles and by looking at the quads
 * they draw. The fixture limits the search path to its own folder and res/, and seeds the cosmetic
 * random stream, so that files and chance are fixed. A test builds a description or loads one from
 * a file, adds the system to the scene and advances the clock, which drives emission and ageing.
 * `drawn` then renders the scene through a recorder for checks on size, colour and place. A file
 * that cannot be used gives a logged error and an emitter that stays empty.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/CosmeticRandom.h"
#include "platform/FileUtils.h"
#include "platform/scene/Director.h"
#include "platform/scene/NullRenderer.h"
#include "platform/scene/ParticleSystem.h"
#include "platform/scene/TextureCache.h"
#include "support/SceneTest.h"

using namespace platform;

namespace {

// Keeps the particle quads of one draw.
class QuadRecorder : public NullRenderer {
public:
    // The base call comes first so that the null renderer still sees each quad. The list is not
    // emptied between frames, so a recorder serves for one draw and `drawn` makes a new one each
    // time.
    void drawQuad(const DrawQuad& quad) override {
        NullRenderer::drawQuad(quad);
        if (quad.particle) quads.push_back(quad);
    }
    std::vector<DrawQuad> quads;
};

std::vector<DrawQuad> drawn(Node& root) {
    QuadRecorder recorder;
    recorder.beginFrame({960, 640});
    root.visit(recorder, AffineTransform::identity(), 255, Color3B::white());
    recorder.endFrame();
    return recorder.quads;
}

Vec2 centre(const DrawQuad& q) {
    return q.transform.apply({q.rect.getMidX(), q.rect.getMidY()});
}

class ParticleSystemTest : public testsupport::SceneTest {
protected:
    ParticleSystemTest() {
        dir =
            std::filesystem::temp_directory_path() / ("qz_particle_" + std::to_string(::getpid()) + "_" +
                                                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir);
        saved = FileUtils::shared().getSearchPaths();
        FileUtils::shared().setSearchPaths({dir.string(), "res/"});
        CosmeticRandom::shared().seed(7);
    }
    ~ParticleSystemTest() override {
        FileUtils::shared().setSearchPaths(saved);
        TextureCache::shared().removeAllTextures();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
    // A still emitter: one direction, no spread, no gravity unless given.
    static ParticleDescription still(double rate, std::size_t cap, double life, double duration) {
        ParticleDescription d;
        d.texture = "vfx/drop_coin.png";
        d.rate = rate;
        d.maxParticles = cap;
        d.life = life;
        d.duration = duration;
        d.startSize = d.endSize = 10;
        return d;
    }
    ParticleSystemPtr add(const ParticleDescription& d, const NodePtr& parent = nullptr) {
        auto system = ParticleSystem::createWithDescription(d);
        (parent ? parent : NodePtr(scene))->addChild(system);
        return system;
    }

    std::filesystem::path dir;
    std::vector<std::string> saved;
};

TEST_F(ParticleSystemTest, CommittedCoinBurstLoadsEmitsForItsDurationAndIsCounted) {
    auto burst = ParticleSystem::create("vfx/drop_coin.plist");
    ASSERT_TRUE(burst->isActive()) << console.text();
    ASSERT_NE(burst->getTexture(), nullptr);
    EXPECT_EQ(burst->getDescription().texture, "vfx/drop_coin.png");
    scene->addChild(burst);
    clock.advance(0.2, 1.0 / 60);
    // 60 a second for 0.2 s (one frame's rounding either way).
    EXPECT_NEAR(double(burst->getParticleCount()), 12, 1);
    // 24 particles at 60 a second mean that emission lasted about 0.4 s. At 0.5 s it is over, but
    // the particles are still alive.
    clock.advance(0.3, 1.0 / 60);
    EXPECT_FALSE(burst->isActive());
    EXPECT_NEAR(double(burst->getParticleCount()), 24, 1);
    const auto& counts = static_cast<NullRenderer&>(Director::shared().renderer()).lastFrame();
    EXPECT_EQ(counts.particles, burst->getParticleCount());
    clock.advance(2, 1.0 / 60);  // every life is at most 1.5 s
    EXPECT_EQ(burst->getParticleCount(), 0u);
    EXPECT_EQ(console.text().find("[ERR]"), std::string::npos) << console.text();
}

TEST_F(ParticleSystemTest, RateCapLifeAndForever) {
    // Ten a second for ever, each living 0.55 s, at most 4 at once.
    auto forever = add(still(10, 4, 0.55, ParticleDescription::kForever));
    // A hundred a second, at most 7: the cap drops what it has no room for.
    auto capped = add(still(100, 7, 10, 1));
    // By 0.5 s the first emitter would have made about 5 particles and the second 50, so both
    // stand at their caps of 4 and 7. The tiny surplus keeps rounding from costing the tenth step
    // of 0.05 s.
    clock.advance(0.5 + 1e-9, 0.05);
    EXPECT_EQ(forever->getParticleCount(), 4u);
    EXPECT_EQ(capped->getParticleCount(), 7u);
    clock.advance(10, 0.05);
    EXPECT_TRUE(forever->isActive());
    EXPECT_GE(forever->getParticleCount(), 4u);
    EXPECT_LE(forever->getParticleCount(), 6u);
    EXPECT_FALSE(capped->isActive());
    EXPECT_EQ(capped->getParticleCount(), 0u);  // all lived their 10 s, none came after the duration
}

TEST_F(ParticleSystemTest, ParticlesMoveWithGravitySizeAndColourFollowTheirAge) {
    // At 1000 a second with room for one, the particle is born within the first steps, so its age
    // nearly equals the time on the clock.
    auto d = still(1000, 1, 2, ParticleDescription::kForever);
    d.speed = 100;
    d.angle = 90;
    d.gravity = {0, -100};
    d.startSize = 20;
    d.endSize = 0;
    d.startColour = {255, 0, 0, 255};
    d.endColour = {0, 0, 255, 55};
    auto system = add(d);
    system->setPosition({50, 60});
    clock.advance(1.0, 0.001);
    ASSERT_EQ(system->getParticleCount(), 1u);
    const auto& p = system->getParticles()[0];
    EXPECT_NEAR(p.age, 1.0, 2e-3);
    // y = 60 + 100 t - 50 t², up then pulled back.
    EXPECT_NEAR(p.position.x, 50, 1e-9);
    EXPECT_NEAR(p.position.y, 60 + 100 * p.age - 50 * p.age * p.age, 0.2);
    const auto quads = drawn(*scene);
    ASSERT_EQ(quads.size(), 1u);
    // At age 1 of a life of 2 each value is halfway: size 20 to 0 gives 10, red 255 to 0 and blue
    // 0 to 255 give 127.5, and opacity 255 to 55 gives 155.
    EXPECT_NEAR(quads[0].rect.size.width, 10, 0.05);
    EXPECT_NEAR(quads[0].color.r, 128, 1);
    EXPECT_NEAR(quads[0].color.b, 128, 1);
    EXPECT_NEAR(quads[0].opacity, 155, 1);
    EXPECT_EQ(quads[0].texture, system->getTexture().get());
}

TEST_F(ParticleSystemTest, TheGroupMovesWithTheParentNotWithTheEmitter) {
    auto group = Node::create();
    scene->addChild(group);
    // One particle with a life of 100 s and no speed, so each later draw shows the same one, and a
    // changed centre can only come from a moved node.
    auto d = still(1000, 1, 100, ParticleDescription::kForever);
    d.speed = 0;
    auto system = add(d, group);
    system->setPosition({10, 0});
    clock.advance(0.1, 0.05);
    ASSERT_EQ(system->getParticleCount(), 1u);
    EXPECT_EQ(centre(drawn(*scene).at(0)), Vec2(10, 0));
    group->setPosition({300, 200});
    // The particle is kept in the parent's coordinates at (10, 0), so moving the parent carries it
    // along: 10 + 300 and 0 + 200. The emitter's own position counted at its birth.
    EXPECT_EQ(centre(drawn(*scene).at(0)), Vec2(310, 200));
    system->setPosition({90, 0});  // where new ones start; the old one stays
    EXPECT_EQ(centre(drawn(*scene).at(0)), Vec2(310, 200));
    // Paused with its node: nothing ages.
    system->pause();
    const double age = system->getParticles()[0].age;
    clock.advance(1, 0.05);
    EXPECT_EQ(system->getParticles()[0].age, age);
}

TEST_F(ParticleSystemTest, SpreadDrawsFromTheCosmeticStreamWithinItsBounds) {
    auto d = still(1000, 50, 10, ParticleDescription::kForever);
    d.speed = 100;
    d.speedSpread = 20;
    d.angle = 90;
    d.angleSpread = 30;
    // Seeds before the system is made and removes the system afterwards, so that two runs draw the
    // same numbers. It returns velocities, which hold both speed and angle and, without gravity,
    // stay as they were at birth.
    auto positions = [&] {
        CosmeticRandom::shared().seed(42);
        auto system = add(d);
        clock.advance(1.0 / 60, 1.0 / 60);
        // The first frame makes about 16 particles (1000 / 60). The half second then fills up to
        // the cap of 50, and with a life of 10 s none has died.
        clock.advance(0.5, 0.5);
        std::vector<Vec2> out;
        for (const auto& p : system->getParticles()) out.push_back(p.velocity);
        system->removeFromParent();
        return out;
    };
    const auto first = positions();
    ASSERT_EQ(first.size(), 50u);
    for (const Vec2& v : first) {
        const double speed = std::hypot(v.x, v.y);
        const double angle = std::atan2(v.y, v.x) * 180 / 3.14159265358979;
        // The spread goes to both sides: 100 with 20 gives 80 up to but not including 120. The
        // 1e-9 allows for rounding when the speed is computed back from its parts.
        EXPECT_GE(speed, 80 - 1e-9);
        EXPECT_LT(speed, 120);
        EXPECT_GE(angle, 60 - 1e-9);
        EXPECT_LT(angle, 120);
    }
    EXPECT_NE(first.front(), first.back());
    EXPECT_EQ(positions(), first);  // the same seed, the same burst
}

TEST_F(ParticleSystemTest, ABadFileIsOneErrorNamingFileAndFaultAndAnEmptyEmitter) {
    // These are the fields a record needs, without the braces, so that a case can append one
    // faulty field and leave nothing else to complain of.
    const std::string good = R"("format": "qz-particle", "version": 1, "texture": "p.png", "duration": 1, "rate": 10, )"
                             R"("maxParticles": 10, "life": 1)";
    // Some rows also show the order of the checks: 70000 blanks are reported for their size and
    // not as bad JSON, and the deep list for its nesting and not for its unknown field "a".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "not JSON"},
        {"[1]", "not a JSON record"},
        {"{" + good + R"(, "colour": [1, 2, 3, 4]})", "unknown field \"colour\""},
        {R"({"format": "qz-sheet", "version": 1})", "\"format\" is not \"qz-particle\""},
        {R"({"format": "qz-particle", "version": 2})", "unsupported \"version\""},
        {R"({"format": "qz-particle", "version": 1, "texture": "p.png", "duration": 1, "life": 1, "maxParticles": 1})",
         "missing \"rate\""},
        {"{" + good + R"(, "startColor": [1, 2, 3]})", "\"startColor\": a list of four numbers"},
        {"{" + good + R"(, "endColor": [1, 2, 3, 256]})", "\"endColor\": out of range"},
        {"{" + good + R"(, "gravity": [0, "down"]})", "\"gravity\": not a number"},
        {"{" + good + R"(, "speed": 1e300})", "\"speed\": out of range"},
        {"{" + good + R"(, "angleSpread": -1})", "\"angleSpread\": out of range"},
        {R"({"format": "qz-particle", "version": 1, "texture": "p.png", "duration": "soon", "rate": 1,)"
         R"( "life": 1, "maxParticles": 1})",
         "\"duration\": seconds, or \"forever\""},
        {R"({"format": "qz-particle", "version": 1, "texture": "", "duration": 1, "rate": 1, "life": 1,)"
         R"( "maxParticles": 1})",
         "\"texture\": must name"},
        {R"({"format": "qz-particle", "version": 1, "texture": "p.png", "duration": 1, "rate": 1, "life": 1,)"
         R"( "maxParticles": 20000})",
         "\"maxParticles\": out of range"},
        {R"({"a": [[[[[1]]]]]})", "nested deeper than 4"},
        {std::string(70000, ' '), "larger than 65536 bytes"},
    };
    for (const auto& [bytes, fault] : cases) {
        write("bad.plist", bytes);
        console.clear();
        auto system = ParticleSystem::create("bad.plist");
        scene->addChild(system);
        clock.advance(0.5, 0.1);
        EXPECT_EQ(system->getParticleCount(), 0u) << fault;
        EXPECT_FALSE(system->isActive()) << fault;
        const std::string log = console.text();
        EXPECT_EQ(log.find("[ERR] ParticleSystem: bad.plist: "), 0u) << log;
        EXPECT_NE(log.find(fault), std::string::npos) << "want: " << fault << "\ngot: " << log;
        system->removeFromParent();
    }
    console.clear();
    auto missing = ParticleSystem::create("vfx/none.plist");
    EXPECT_NE(console.text().find("[ERR] ParticleSystem: vfx/none.plist: no such file"), std::string::npos);
    EXPECT_FALSE(missing->isActive());
}

TEST_F(ParticleSystemTest, AMissingTextureDrawsPlaceholderParticles) {
    write("lost.plist", R"({"format": "qz-particle", "version": 1, "texture": "gone.png", "duration": "forever",)"
                        R"( "rate": 1000, "maxParticles": 3, "life": 5, "startSize": 8})");
    auto system = ParticleSystem::create("lost.plist");
    scene->addChild(system);
    // In 0.1 s the rate would give about 100 particles, so the cap of 3 is reached. The missing
    // image does not stop emission; the quad carries a null texture and the name of the image
    // instead.
    clock.advance(0.1, 0.05);
    const auto quads = drawn(*scene);
    ASSERT_EQ(quads.size(), 3u);
    EXPECT_EQ(quads[0].texture, nullptr);
    EXPECT_EQ(quads[0].missingName, "gone.png");
}

}  // namespace

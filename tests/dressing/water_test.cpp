/*
 * Tests the WaterSplash ray and the WetEffect alpha in a runtime that is stepped frame by frame.
 * Each fixture's boot builds its scene inside startWith, keeps raw pointers to the objects and
 * components it made, and runs one frame so that their start work is done before the test looks. A
 * test then moves the hand or calls AddValueWet, steps frames where the effect needs them, and
 * reads back listener counters, transforms, the material's colour or the log. The raw pointers are
 * good only while that runtime and those objects live.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "dressing/m1/WaterSplash.hpp"
#include "dressing/m1/WetEffect.hpp"
#include "engine/physics.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"

using namespace engine;

namespace {

constexpr int kHandLayer = 8;
constexpr int kSinkLayer = 9;

struct Tap {
    float rayDistance = 10.0f;
    // A mask holds one bit per layer, so layer 8 is 1 << 8 = 256, not the number 8.
    int layers = 1 << kHandLayer;
    bool withParticles = true;
};

// A tap at (0, 2, 0) pouring down onto hands on layer 8; the splash target carries the
// particles, the stream object is shown while the water hits.
class Water : public support::EngineTest {
protected:
    WaterSplash* splash = nullptr;
    SceneObject* target = nullptr;
    SceneObject* stream = nullptr;
    ParticleSystem* particles = nullptr;
    SceneObject* hand = nullptr;
    int entered = 0, left = 0;

    void boot(Tap tap = {}) {
        startWith([this, tap](Scene& s) {
            target = s.createObject("Salpicadura");
            if (tap.withParticles) particles = s.createObject("Gotas", target)->addComponent<ParticleSystem>();
            // Playing them first gives the later check its meaning: particles that never played
            // would report false from isPlaying() even if the splash did not stop them.
            if (particles) particles->play();
            stream = s.createObject("Chorro");
            auto* tapObj = s.createObject("Grifo");
            tapObj->transform().setPosition(Vec3(0.0f, 2.0f, 0.0f));
            splash = tapObj->addComponent<WaterSplash>();
            splash->rayDistance = tap.rayDistance;
            splash->raycastLayers = tap.layers;
            splash->targetObject = Ref<Transform>(&target->transform());
            splash->activateObject = Ref<Transform>(&stream->transform());
            splash->onCollision.addListener([this] { ++entered; });
            splash->onCollisionExit.addListener([this] { ++left; });
            hand = s.createObject("Mano");
            hand->setLayer(kHandLayer);
            hand->addComponent<SphereCollider>()->radius = 0.1f;
            // Three units to the side, the 0.1 sphere is clear of the vertical ray, so boot ends
            // with no hit and entered still at 0.
            hand->transform().setPosition(Vec3(3.0f, 1.0f, 0.0f));
        });
        frames(1);
    }
};

TEST_F(Water, AHandUnderTheTapSplashesOnceAndTheTargetFollowsEveryFrame) {
    boot();
    EXPECT_FALSE(particles->isPlaying());  // stopped at start
    EXPECT_FALSE(stream->activeSelf());

    // The hand is lowered a little each frame: the target follows the top of the hand.
    float y = 1.0f;
    for (int i = 0; i < 10; ++i) {
        // The last pass, i = 9, gives y = 0.91 and a target at 1.01. The hand never leaves the ray
        // in these ten frames, so they count as one contact.
        y = 1.0f - 0.01f * static_cast<float>(i);
        hand->transform().setPosition(Vec3(0.0f, y, 0.0f));
        frames(1);
        EXPECT_NEAR(target->transform().position().y, y + 0.1f, 1e-5f) << i;
        EXPECT_NEAR(target->transform().position().x, 0.0f, 1e-6f) << "the ray falls straight down from the tap";
    }
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 0);
    EXPECT_TRUE(splash->isColliding());
    EXPECT_TRUE(particles->isPlaying());
    EXPECT_TRUE(stream->activeSelf());

    hand->transform().setPosition(Vec3(3.0f, 1.0f, 0.0f));
    // Three frames without a hit, not one, show that the exit is reported at the change and not on
    // each empty frame.
    frames(3);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
    EXPECT_FALSE(particles->isPlaying());
    EXPECT_FALSE(stream->activeSelf());
    EXPECT_NEAR(target->transform().position().y, y + 0.1f, 1e-5f) << "the target stays at the last hit";

    hand->transform().setPosition(Vec3(0.0f, 1.5f, 0.0f));
    frames(1);
    EXPECT_EQ(entered, 2);
}

// The tap is at y = 2 and the top of the hand at 1 + 0.1 = 1.1, so the hit lies 0.9 down: a reach
// of 10 finds it, 0.8 does not. The sink is a unit box around the origin, so its top is at 0.5.
TEST_F(Water, TheMaskAndTheDistanceDecideWhatTheRayHits) {
    struct Case {
        const char* name;
        Tap tap;
        int handLayer;
        bool sinkBelow;
        bool hits;
        float hitY;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<Case> table = {
        {"a hand on the mask", {}, kHandLayer, false, true, 1.1f},
        {"a hand off the mask lets the ray pass to the sink", {10.0f, (1 << kHandLayer) | (1 << kSinkLayer)}, 0, true, true, 0.5f},
        {"a hand off the mask, nothing below", {}, 0, false, false, 0.0f},
        {"too far", {0.8f}, kHandLayer, false, false, 0.0f},
        {"a distance of 0", {0.0f}, kHandLayer, false, false, 0.0f},
        {"a negative distance", {-1.0f}, kHandLayer, false, false, 0.0f},
        {"a distance that is not a number", {nan}, kHandLayer, false, false, 0.0f},
        {"the default mask hits nothing", {10.0f, 0}, kHandLayer, false, false, 0.0f},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        // The fixture's fields outlive the runtime that was just replaced. A count left over from
        // the previous case would spoil this one, and boot tests particles before calling play()
        // on it, so a stale pointer must not remain.
        entered = 0;
        particles = nullptr;
        boot(c.tap);
        if (c.sinkBelow) {
            auto* sink = rt().createObject("Lavabo");
            sink->setLayer(kSinkLayer);
            sink->addComponent<BoxCollider>()->size = Vec3(1.0f, 1.0f, 1.0f);
        }
        // Boot put the hand on layer 8. The case's own layer has to be set before frames run with
        // the hand in the ray, or a hand meant to be off the mask would be hit.
        hand->setLayer(c.handLayer);
        hand->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
        frames(2);
        EXPECT_EQ(entered, c.hits ? 1 : 0);
        if (c.hits) {
            EXPECT_NEAR(target->transform().position().y, c.hitY, 1e-5f);
        }
    }
}

TEST_F(Water, WithoutParticlesOrObjectsTheSplashStillReports) {
    boot({10.0f, 1 << kHandLayer, false});
    hand->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
    frames(2);
    EXPECT_EQ(entered, 1);
    // The references are cleared while the hand is still in the ray, so the exit is then handled
    // with no target to move and no object to hide.
    splash->targetObject = {};
    splash->activateObject = {};
    frames(2);
    hand->transform().setPosition(Vec3(3.0f, 1.0f, 0.0f));
    frames(2);
    EXPECT_EQ(left, 1);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

TEST_F(Water, ListenersMayDestroyTheTapAndItsObjects) {
    boot();
    // Destroys the splash's own object while its event is still being delivered. The hand stays
    // under the tap for three frames, so entered would rise if anything kept casting and reporting
    // anew.
    splash->onCollision.addListener([this] {
        rt().destroy(target);
        rt().destroy(stream);
        rt().destroy(&splash->sceneObject());
    });
    hand->transform().setPosition(Vec3(0.0f, 1.0f, 0.0f));
    frames(3);
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(rt().find("Grifo"), nullptr);
}

// ---- wet skin ---------------------------------------------------------------------------------

class Wet : public support::EngineTest {
protected:
    WetEffect* wet = nullptr;
    // The fixture holds the asset itself, so alpha() works even when the component was given no
    // material.
    Asset<Material> skin = std::make_shared<Material>("Piel");

    void boot(bool withMaterial = true, float initialAlpha = 0.0f) {
        skin->setColor(Color{0.8f, 0.6f, 0.5f, 0.7f});
        startWith([this, withMaterial, initialAlpha](Scene& s) {
            wet = s.createObject("Piel")->addComponent<WetEffect>();
            if (withMaterial) wet->material = skin;
            wet->initialAlpha = initialAlpha;
        });
        frames(1);
    }
    float alpha() const { return skin->color().a; }
};

TEST_F(Wet, TheAlphaRisesStepByStepAndComesBackWhenDisabled) {
    boot();
    EXPECT_EQ(alpha(), 0.0f);  // set at start
    EXPECT_EQ(skin->color().r, 0.8f);
    // An argument of 0 adds summonFactor, 0.05 here, while another value is added as it is. The
    // expected sums repeat the same float additions in the same order, because an exact comparison
    // with a literal 0.15f could differ in the last bit.
    for (int i = 0; i < 3; ++i) wet->AddValueWet(0.0f);
    EXPECT_EQ(alpha(), 0.05f + 0.05f + 0.05f);
    wet->AddValueWet(-0.1f);
    EXPECT_EQ(alpha(), 0.05f + 0.05f + 0.05f - 0.1f);
    wet->AddValueWet(2.0f);
    EXPECT_GT(alpha(), 1.0f) << "not clamped";
    EXPECT_EQ(skin->color().g, 0.6f);

    wet->setEnabled(false);
    EXPECT_EQ(alpha(), 0.0f);
    wet->setEnabled(true);
    wet->summonFactor = 0.25f;
    wet->AddValueWet(0.0f);
    EXPECT_EQ(alpha(), 0.25f);
    wet->sceneObject().setActive(false);  // as when its scene unloads
    EXPECT_EQ(alpha(), 0.0f);
}

TEST_F(Wet, OverTimeByName) {
    boot(true, 0.1f);
    EXPECT_EQ(alpha(), 0.1f);
    const OperationInfo* add = WetEffect::staticType().findOperation("AddValueWet");
    ASSERT_NE(add, nullptr);
    float expected = 0.1f;
    for (int i = 0; i < 8; ++i) {
        add->call(*wet, Arg::of(0.0f));
        // Summed in step with the component for the same rounding. The eight frames between calls
        // show that the alpha moves only when the operation is called.
        expected += 0.05f;
        frames(8);
        EXPECT_EQ(alpha(), expected) << i;
    }
}

TEST_F(Wet, WithoutAMaterialItWarnsAtStartAndAtEachDisabling) {
    boot(false);
    EXPECT_EQ(countLog("Material no asignado.", log::Level::Warning), 1);
    wet->AddValueWet(0.5f);
    EXPECT_EQ(countLog("Material no asignado.", log::Level::Warning), 1);
    // Two disablings add one warning each to the one from start, which makes 3; enabling and
    // AddValueWet add none. The skin was never handed over, so it keeps its 0.7.
    wet->setEnabled(false);
    wet->setEnabled(true);
    wet->setEnabled(false);
    EXPECT_EQ(countLog("Material no asignado.", log::Level::Warning), 3);
    EXPECT_EQ(alpha(), 0.7f);
}

}  // namespace

/*
 * Checks how AudioVelocityControl turns a cart's speed into the pitch and volume of its sound
 * sources, and how it switches a separate lift sound. The fixture builds a cart, its child sources
 * and the per-source arrays; the tests then advance whole frames and compare the sources with
 * values worked out by hand. Each physics step moves pitch and volume 4% of the remaining way to
 * targets set by the speed, so an expected value depends on how many frames ran before it.
 */
#include "coaster/AudioVelocityControl.hpp"

#include <cmath>
#include <memory>
#include <vector>

#include "coaster_support.hpp"
#include "fixture.hpp"

namespace {

using engine::AudioSource;
using engine::SceneObject;

// Runs a physics step's work on demand, as a step of whatever duration the frame has.
class SoundsProbe : public AudioVelocityControl {
    ENGINE_COMPONENT(SoundsProbe, AudioVelocityControl)
public:
    void stepNow() { fixedUpdate(); }
};
void SoundsProbe::describe(engine::TypeBuilder<SoundsProbe>&) {}

class CartSoundsTest : public support::EngineTest {
protected:
    SceneObject* cartObj = nullptr;
    SoundsProbe* sounds = nullptr;
    std::vector<AudioSource*> sources;
    AudioSource* lift = nullptr;

    // A cart moving `unitsPerSecond` along its clip (none: standing), with one physics step per
    // frame, and sources starting at pitch 1 and volume `volume`.
    void build(float unitsPerSecond, int sourceCount = 2, float volume = 0.0f) {
        // A step of 1/64 s is a power of two, so the per-step distance is exact: 20 units a second
        // is 0.3125 units a step.
        rt().setFixedDeltaTime(1.0f / 64.0f);
        startWith([&](engine::Scene& s) {
            cartObj = s.createObject("Cart");
            if (unitsPerSecond > 0.0f)
                cartObj->addComponent<engine::ClipAnimation>()->clip = coastertest::trackClip(unitsPerSecond);
            sounds = cartObj->addComponent<SoundsProbe>();
            for (int i = 0; i < sourceCount; ++i) {
                auto* src = s.createObject("Sound" + std::to_string(i), cartObj)->addComponent<AudioSource>();
                src->setClip(std::make_shared<engine::AudioClip>("rumble", 2.0f));
                src->loop = true;
                src->setVolume(volume);
                sources.push_back(src);
                // Sources go in by index because entry i of min_pitch, min_volume and
                // pitch_per_velocity applies to source i.
                sounds->a_sources.emplace_back(src);
            }
            auto* liftSrc = s.createObject("Lift", cartObj)->addComponent<AudioSource>();
            liftSrc->setClip(std::make_shared<engine::AudioClip>("chain", 3.0f));
            liftSrc->loop = true;
            // Disabled while the scene is built, so that it stays silent until EnableLift()
            // enables it.
            liftSrc->setEnabled(false);
            lift = liftSrc;
            sounds->lift_sound = liftSrc;
            sounds->min_pitch = {0.5f, 1.0f};
            sounds->min_volume = {0.0f, 0.1f};
            sounds->pitch_per_velocity = {0.1f, 0.02f};
        });
    }
};

TEST_F(CartSoundsTest, AStandingCartMovesPitchAndVolumeFourPerCentOfTheWayEachStep) {
    build(0.0f, 2, 1.0f);
    frames(1);  // start, then the first physics step
    // 1 + (0.5 - 1) x 0.04 = 0.98. Source 1 already has its standstill pitch of 1, so only its
    // volume moves: 1 + (0.1 - 1) x 0.04 = 0.964.
    EXPECT_FLOAT_EQ(sources[0]->pitch, 0.98f);
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.96f);
    EXPECT_FLOAT_EQ(sources[1]->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sources[1]->volume(), 0.964f);
    frames(1);
    EXPECT_FLOAT_EQ(sources[0]->pitch, 0.9608f);
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.9216f);
    // After 202 steps 0.96^202, about 0.0003, of the starting distance is left, well inside the
    // tolerance.
    frames(200);
    EXPECT_NEAR(sources[0]->pitch, 0.5f, 1e-3f);
    EXPECT_NEAR(sources[1]->volume(), 0.1f, 1e-3f);
}

TEST_F(CartSoundsTest, TheSpeedComesFromTheClipsMotionAndSetsTheTargets) {
    build(20.0f);
    frames(3);  // the clip has moved the cart for two frames at 20 units a second
    // Reading the values just before one more step lets the checks below follow that single step,
    // whatever the earlier frames added up to.
    const float pitch0 = sources[0]->pitch, volume0 = sources[0]->volume();
    const float pitch1 = sources[1]->pitch, volume1 = sources[1]->volume();
    frames(1);
    // 0.1 x 20: pitch target 0.5 + 2, volume target 0 + 7 (read back within what a source plays).
    EXPECT_NEAR(sources[0]->pitch, pitch0 + (2.5f - pitch0) * 0.04f, 1e-5f);
    EXPECT_NEAR(sources[0]->volume(), std::min(1.0f, volume0 + (7.0f - volume0) * 0.04f), 1e-5f);
    // 0.02 x 20 = 0.4: pitch target 1.4, volume target 0.1 + 2.8.
    EXPECT_NEAR(sources[1]->pitch, pitch1 + (1.4f - pitch1) * 0.04f, 1e-5f);
    EXPECT_NEAR(sources[1]->volume(), std::min(1.0f, volume1 + (2.9f - volume1) * 0.04f), 1e-5f);
}

TEST_F(CartSoundsTest, TheFirstStepMeasuresAgainstTheStartPosition) {
    build(20.0f);
    frames(1);  // no motion yet: the clip first samples after the physics step
    EXPECT_FLOAT_EQ(sources[0]->pitch, 0.98f);
    EXPECT_FLOAT_EQ(sources[0]->volume(), 0.0f);
    frames(1);  // 20/64 units in 1/64 s
    EXPECT_NEAR(sources[0]->pitch, 0.98f + (2.5f - 0.98f) * 0.04f, 1e-5f);
    // From 0 toward the target of 7: 7 x 0.04 = 0.28.
    EXPECT_NEAR(sources[0]->volume(), 0.28f, 1e-5f);
}

TEST_F(CartSoundsTest, ArraysShorterThanTheSourcesLeaveTheRestAloneWithOneWarning) {
    build(0.0f, 3, 1.0f);
    // This array now has one entry while the other two have two. The shortest one decides, so only
    // source 0 is driven, and five frames still log a single warning.
    sounds->min_volume = {0.0f};
    frames(5);
    EXPECT_LT(sources[0]->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sources[1]->pitch, 1.0f);
    EXPECT_FLOAT_EQ(sources[2]->volume(), 1.0f);
    EXPECT_EQ(countLog("AudioVelocityControl on 'Cart': the pitch and volume arrays cover 1 of 3 sources; the others "
                       "are left alone",
                       engine::log::Level::Warning),
              1);
}

TEST_F(CartSoundsTest, AStepOfNoDurationMeasuresNoSpeed) {
    build(0.0f, 2, 1.0f);
    frames(1);
    rt().setTimeScale(0.0f);
    frames(1);
    // A jump of 50 units over a step of zero length would divide by zero; the step has to treat it
    // as speed 0 and keep moving toward the standstill values.
    cartObj->transform().setPosition(engine::Vec3(50.0f, 0.0f, 0.0f));
    const float before = sources[0]->pitch;
    sounds->stepNow();
    EXPECT_TRUE(std::isfinite(sources[0]->pitch));
    EXPECT_FLOAT_EQ(sources[0]->pitch, before + (0.5f - before) * 0.04f) << "toward the standstill pitch";
    EXPECT_TRUE(std::isfinite(sources[0]->volume()));
}

TEST_F(CartSoundsTest, TheLiftSwitchesItsSourceOnAndOff) {
    build(0.0f);
    frames(1);
    EXPECT_FALSE(lift->isPlaying());
    sounds->EnableLift();
    EXPECT_TRUE(lift->isPlaying()) << "plays on enable";
    frames(10);
    sounds->EnableLift();
    EXPECT_TRUE(lift->enabled());
    EXPECT_TRUE(lift->isPlaying());
    // The history grows with each start of the sound, so a second entry would mean that the loop
    // had been restarted.
    EXPECT_EQ(lift->history().size(), 1u) << "the second call changes nothing";
    sounds->DisableLift();
    EXPECT_FALSE(lift->isPlaying()) << "silenced at once";
    sounds->lift_sound = nullptr;
    sounds->EnableLift();
    EXPECT_EQ(countLog("AudioVelocityControl: no lift sound to switch", engine::log::Level::Debug), 1);
}

}  // namespace

#include "shell/PostExposureAdjuster.hpp"

#include <cmath>
#include <limits>

#include "engine/render.hpp"
#include "fixture.hpp"

namespace {

using engine::SceneObject;

class FadeTest : public support::EngineTest {
protected:
    PostExposureAdjuster* adjuster = nullptr;
    engine::ColorAdjustments* colour = nullptr;

    // The adjuster and its volume on one object, as the persistent hub holds them.
    PostExposureAdjuster* make(engine::Scene& s, bool withOverride, const char* name = "Fade") {
        SceneObject* o = s.createObject(name);
        auto* volume = o->addComponent<engine::Volume>();
        if (withOverride) colour = volume->profile.add<engine::ColorAdjustments>();
        auto* a = o->addComponent<PostExposureAdjuster>();
        a->globalVolume = volume;
        return a;
    }
    void build(bool withOverride = true) {
        startWith([&](engine::Scene& s) { adjuster = make(s, withOverride); });
    }
};

TEST_F(FadeTest, StartDipsToDarkAndBackAlongALinearCurve) {
    build();
    EXPECT_FLOAT_EQ(colour->postExposure, 0.0f);
    frames(1);  // the first value is already one frame into the fade
    EXPECT_FLOAT_EQ(colour->postExposure, -10.0f / 128.0f);
    frames(63);
    EXPECT_FLOAT_EQ(colour->postExposure, -5.0f);
    frames(64);
    EXPECT_FLOAT_EQ(colour->postExposure, -10.0f);
    frames(1);  // the target once more, and the way back starts in the same frame
    EXPECT_FLOAT_EQ(colour->postExposure, -10.0f + 10.0f / 128.0f);
    frames(127);
    EXPECT_FLOAT_EQ(colour->postExposure, 0.0f);
    frames(64);
    EXPECT_FLOAT_EQ(colour->postExposure, 0.0f);
}

TEST_F(FadeTest, OverlappingFadesEachSetTheirTargetAndTheLastToEndWins) {
    build();
    runFor(5.0);  // past the start dip
    adjuster->FadeIn();
    runFor(1.0);
    adjuster->FadeOut();
    runFor(1.5);
    // The fade-in has ended; the fade-out, one frame ahead from its call, goes on.
    EXPECT_FLOAT_EQ(adjuster->postExposure(), -10.0f + 10.0f * 97.0f / 128.0f);
    runFor(1.0);
    EXPECT_FLOAT_EQ(adjuster->postExposure(), 0.0f);
    adjuster->maxExposure = -4.0f;
    adjuster->AdjustPostExposure();
    runFor(2.0);  // dark reached a frame early, then the way back begins
    EXPECT_FLOAT_EQ(adjuster->postExposure(), -4.0f + 4.0f / 128.0f);
    runFor(2.1);
    EXPECT_FLOAT_EQ(adjuster->postExposure(), 0.0f);
}

TEST_F(FadeTest, DegenerateDurationsAndTimeScale) {
    build();
    runFor(5.0);
    for (float duration : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        adjuster->adjustmentDuration = duration;
        adjuster->FadeIn();
        EXPECT_FLOAT_EQ(colour->postExposure, -10.0f) << duration;  // at once
        adjuster->FadeOut();
        EXPECT_FLOAT_EQ(colour->postExposure, 0.0f) << duration;
    }
    adjuster->adjustmentDuration = 2.0f;
    rt().setTimeScale(0.0f);
    adjuster->FadeIn();
    const float first = colour->postExposure;  // a stopped clock: no delta, no progress
    runFor(3.0);
    EXPECT_FLOAT_EQ(colour->postExposure, first);
    rt().setTimeScale(0.5f);
    runFor(3.9);
    EXPECT_GT(colour->postExposure, -10.0f);  // half speed: not there yet after 3.9 s
    runFor(0.2);
    EXPECT_FLOAT_EQ(colour->postExposure, -10.0f);
}

TEST_F(FadeTest, WithoutAnOverrideNothingFadesAndTheOperationsAreSkipped) {
    build(false);
    runFor(1.0);
    adjuster->FadeIn();
    adjuster->AdjustPostExposure();
    runFor(1.0);
    EXPECT_TRUE(std::isnan(adjuster->postExposure()));
    EXPECT_EQ(countLogContaining("no colour adjustment", engine::log::Level::Debug), 2);
    // A volume that goes away mid-fade ends the fade quietly.
    colour = adjuster->globalVolume->profile.add<engine::ColorAdjustments>();
    adjuster->FadeIn();
    runFor(0.5);
    rt().destroy(adjuster->globalVolume.get());
    runFor(0.5);
    EXPECT_TRUE(logged("PostExposureAdjuster: the colour adjustment is gone; the fade ends"));
}

TEST_F(FadeTest, FirstAdjusterSurvivesSceneChangesAndALaterCopyGoes) {
    PostExposureAdjuster* second = nullptr;
    scene("First", [&](engine::Scene& s) { adjuster = make(s, true); });
    scene("Second", [&](engine::Scene& s) { second = make(s, true, "Fade2"); });
    start("First");
    engine::Ref<PostExposureAdjuster> first(adjuster);
    rt().loadScene("Second");
    frames(2);
    ASSERT_TRUE(first);
    EXPECT_EQ(PostExposureAdjuster::Instance(), first.get());
    EXPECT_EQ(rt().find("Fade2"), nullptr);
    EXPECT_TRUE(first->sceneObject().persistent());
    (void)second;
}

}  // namespace

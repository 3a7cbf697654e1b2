/*
 * Checks how ObjectAnimator shows an object when it is enabled and hides it through
 * AnimateAndDisable. Each test configures the component on an inactive object, enables it, then
 * advances the runtime by a set time and compares the pose with exact values. Time moves in fixed
 * frames, so a test can stop one frame before an expected end, see the object still active, and
 * find it gone a frame later. Later tests interrupt an exit, repeat it, or replace the recorded
 * pose.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/ObjectAnimator.hpp"
#include "blocks_support.hpp"

using namespace engine;
using A = ObjectAnimator;

namespace {

class ShowHide : public support::EngineTest {
protected:
    ObjectAnimator* anim = nullptr;
    SceneObject* obj = nullptr;

    // The object is inactive while configure runs, so the first enable already sees the chosen
    // settings. Its scale of 2 differs from the default target of 1, which lets a test tell a
    // recorded scale from a default one. Pass false for active to do something before that first
    // enable.
    template <class F>
    void boot(F configure, bool active = true) {
        startWith([&](Scene& s) {
            obj = s.createObject("Option");
            obj->transform().setLocalScale(Vec3(2.0f));
            obj->setActive(false);
            anim = obj->addComponent<ObjectAnimator>();
            configure(*anim);
            if (active) obj->setActive(true);
        });
    }
    Vec3 scale() const { return obj->transform().localScale(); }
    Vec3 position() const { return obj->transform().localPosition(); }
};

TEST_F(ShowHide, WithDefaultsTheShowChangesNothingAndTheExitWaitsOneSecond) {
    boot([](A&) {});
    frames(2);
    EXPECT_EQ(scale(), Vec3(2.0f));
    anim->AnimateAndDisable();  // at 2/64 s
    // Stops one frame short of the default duration of one second, so the two checks around the
    // next frame pin the end to that exact frame.
    runFor(1.0 - kFrame);
    EXPECT_TRUE(obj->activeSelf());
    frames(1);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(scale(), Vec3(2.0f));
}

// An exit whose duration is not a number ends at once with a tween, and so without one.
TEST_F(ShowHide, AnExitWithoutAnimationWhoseDurationIsNotANumberStillHidesTheObject) {
    // Comparisons with a value that is not a number are false, so a wait for elapsed time to reach
    // such a duration could go on for ever.
    boot([](A& a) { a.animationDuration = std::nanf(""); });
    frames(1);
    anim->AnimateAndDisable();
    frames(2);
    EXPECT_FALSE(obj->activeSelf());
}

TEST_F(ShowHide, AScaleShowGrowsFromStartScaleAlongAnInOutQuad) {
    boot([](A& a) {
        a.animationType = A::Scale;
        a.startScale = Vec3(0.0f);
    });
    EXPECT_EQ(scale(), Vec3(0.0f));
    runFor(0.25);
    EXPECT_FLOAT_EQ(scale().x, 0.125f);  // in-out quad at a quarter: 2 t^2
    runFor(0.75);
    EXPECT_EQ(scale(), Vec3(1.0f));
}

TEST_F(ShowHide, RotationTargetsAreWrappedIntoAWholeTurn) {
    // Whole turns are added or taken away: -90 + 360 = 270, 360 becomes 0 and 450 - 360 = 90.
    EXPECT_EQ(A::wrapAngles(Vec3(-90.0f, 360.0f, 450.0f)), Vec3(270.0f, 0.0f, 90.0f));
    boot([](A& a) {
        a.animationType = A::Rotation;
        a.targetRotation = Vec3(-90.0f, 0.0f, 450.0f);
    });
    runFor(1.0);
    // (270, 0, 90) sits at the pitch pole, so the pose is compared, not its Euler read-back.
    EXPECT_LT(math::angle(obj->transform().localRotation(), math::fromEuler(Vec3(270.0f, 0.0f, 90.0f))), 0.05f);
}

TEST_F(ShowHide, UseDefaultScaleReturnsToTheFirstRecordedScaleOnEveryEnable) {
    boot([](A& a) {
        a.animationType = A::Scale | A::Position;
        a.useDefaultScale = true;
        a.startScale = Vec3(0.5f);
        a.startPosition = Vec3(0, 5, 0);  // not applied: its own switch is clear
        a.targetPosition = Vec3(1, 0, 0);
    });
    EXPECT_EQ(scale(), Vec3(0.5f));
    EXPECT_EQ(position(), Vec3(0.0f));
    runFor(1.0);
    EXPECT_EQ(scale(), Vec3(2.0f));
    EXPECT_EQ(position(), Vec3(1, 0, 0));
    obj->setActive(false);
    // Changed while hidden, to show that the second enable neither records the pose again nor aims
    // for 7: it still ends at the 2 recorded first.
    obj->transform().setLocalScale(Vec3(7.0f));
    obj->setActive(true);
    EXPECT_EQ(scale(), Vec3(0.5f));
    runFor(1.0);
    EXPECT_EQ(scale(), Vec3(2.0f));
}

TEST_F(ShowHide, AnExitShrinksAndMovesThenDeactivatesWhenBothEnd) {
    boot([](A& a) {
        a.deactivationAnimationType = A::Scale | A::Position;
        a.targetPosition = Vec3(0, 0, 3);
        a.animationDuration = 0.5f;
    });
    frames(1);
    anim->AnimateAndDisable();
    // Halfway through the 0.5 s exit both parts must have moved, which shows that scale and
    // position run together and not one after the other.
    runFor(0.25);
    EXPECT_TRUE(obj->activeSelf());
    EXPECT_GT(position().z, 0.0f);
    EXPECT_LT(scale().x, 2.0f);
    runFor(0.25);
    EXPECT_FALSE(obj->activeSelf());
    EXPECT_EQ(scale(), Vec3(0.0f));
    EXPECT_EQ(position(), Vec3(0, 0, 3));
}

TEST_F(ShowHide, ASecondExitRestartsFromTheCurrentPoseWithAFullDuration) {
    boot([](A& a) { a.deactivationAnimationType = A::Scale; });
    frames(1);
    anim->AnimateAndDisable();
    runFor(0.5);
    const float halfway = scale().x;
    EXPECT_GT(halfway, 0.0f);
    EXPECT_LT(halfway, 2.0f);
    anim->AnimateAndDisable();
    // Counted from the second call, this is one frame less than a full second, so an exit that
    // kept the first call's timing would fail here.
    runFor(1.0 - kFrame);
    EXPECT_TRUE(obj->activeSelf());  // the first exit's end would have come half a second ago
    frames(1);
    EXPECT_FALSE(obj->activeSelf());
}

TEST_F(ShowHide, AnEnableDuringAnExitCancelsItAndShowsAgain) {
    for (bool byComponent : {true, false}) {
        SCOPED_TRACE(byComponent ? "component switched" : "object switched");
        boot([](A& a) {
            a.animationType = A::Scale;
            a.startScale = Vec3(0.0f);
            a.deactivationAnimationType = A::Scale;
        });
        runFor(1.0);
        anim->AnimateAndDisable();
        runFor(0.5);
        if (byComponent) {
            anim->setEnabled(false);
            anim->setEnabled(true);
        } else {
            obj->setActive(false);
            obj->setActive(true);
        }
        EXPECT_EQ(scale(), Vec3(0.0f));
        // Only half a second of the exit was left, so two seconds are enough for one that was not
        // cancelled to hide the object.
        runFor(2.0);
        EXPECT_TRUE(obj->activeSelf());
        EXPECT_EQ(scale(), Vec3(1.0f));
        RuntimeConfig config;
        config.frameDelta = kFrame;
        // The second pass boots its own scene and needs a fresh runtime. The old one is destroyed
        // first, so that two never exist at once; obj and anim are stale until boot sets them
        // again.
        rt_.reset();
        rt_ = std::make_unique<Runtime>(config);
    }
}

TEST_F(ShowHide, InjectedPropertiesReplaceTheRecordedPoseOnlyAfterTheFirstEnable) {
    SceneObject* pose = nullptr;
    boot(
        [&](A& a) {
            a.animationType = A::Scale;
            a.useDefaultScale = true;
            a.startScale = Vec3(0.0f);
            pose = a.sceneObject().scene()->createObject("Pose");
            pose->transform().setLocalScale(Vec3(3.0f));
        },
        false);
    // Injected before any enable, the pose's scale of 3 is overwritten when the first enable
    // records the object's own 2. The same call after that enable holds, and the next show ends at
    // 3.
    anim->InjectCustomProperties(&pose->transform());
    anim->InjectCustomProperties(nullptr);  // a missing transform is a quiet skip
    obj->setActive(true);
    runFor(1.0);
    EXPECT_EQ(scale(), Vec3(2.0f));  // recorded at the first enable, over the injection
    anim->InjectCustomProperties(&pose->transform());
    obj->setActive(false);
    obj->setActive(true);
    runFor(1.0);
    EXPECT_EQ(scale(), Vec3(3.0f));
}

}  // namespace

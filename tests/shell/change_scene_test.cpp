/*
 * Checks that a scene change asked of ChangeScene plays the fade-out at once and swaps the scene
 * after a fixed delay, independent of the fade's length. The fixture builds scene A with the
 * fading object and counts how often scene B is built, which is how a change is noticed. Tests
 * call LoadScene, step the clock up to the due time and compare the count. The remaining cases
 * vary what can upset the wait: a second call, a persistent object, an unknown index and a missing
 * animator.
 */
#include <gtest/gtest.h>

#include "engine/animation.hpp"
#include "fixture.hpp"
#include "shell/ChangeScene.hpp"

using namespace engine;

namespace {

// The state names have to match those the tests look for. Only the length of the fade-out varies,
// since that is the one that might wrongly set the delay.
Animator* fadeAnimator(SceneObject* obj, float fadeLength) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorLayer& base = ctrl->addLayer("Base Layer");
    base.addState("fadeIn", 1.0f);
    base.addState("fadeOut", fadeLength);
    auto* animator = obj->addComponent<Animator>();
    animator->controller = ctrl;
    return animator;
}

class ChangeSceneTest : public support::EngineTest {
protected:
    // Build index 0 "A" holds the fade; 1 "B" counts how often it is built.
    void build(float fadeLength = 1.0f, bool persistent = false, bool withAnimator = true) {
        // The values are captured by copy, so the scene's builder does not depend on the arguments
        // of build still being alive when it runs.
        scene("A", [=](Scene& s) {
            SceneObject* o = s.createObject("Fade");
            Animator* a = withAnimator ? fadeAnimator(o, fadeLength) : nullptr;
            o->addComponent<ChangeScene>()->animatorFade = a;
            if (persistent) s.runtime().markPersistent(*o);
        });
        scene("B", [this](Scene&) { ++builtB; });
        start("A");
        frames(3);
    }
    // Looked up on each use, since tests replace the runtime and its objects. It may be called
    // only while Fade exists: once B has replaced A, that holds only for a persistent one.
    ChangeScene* change() { return rt().findByPath("Fade")->getComponent<ChangeScene>(); }
    Animator* fade() { return rt().findByPath("Fade")->getComponent<Animator>(); }
    // Steps to the frame that reaches `due`, checking that B has not come before it.
    void runUntilJustBefore(double due, int expectedBuilds) {
        // Half a frame of slack keeps rounding in the clock from adding a step. The count is
        // checked before each step, so the result of the last one, which reaches the due time, is
        // left to the caller.
        while (rt().time() < due - kFrame / 2) {
            ASSERT_EQ(builtB, expectedBuilds) << rt().time();
            frames(1);
        }
    }
    int builtB = 0;
};

TEST_F(ChangeSceneTest, FadesInOnWakeUp) {
    build();
    EXPECT_TRUE(fade()->currentStateInfo(0).isName("fadeIn"));
}

TEST_F(ChangeSceneTest, ChangesFiveSecondsAfterTheCallWhateverTheFadeLength) {
    // The fades are shorter than, equal to and longer than the delay. Each gets a new runtime, and
    // the old one is destroyed first so that two never exist together.
    for (float length : {0.25f, 5.0f, 12.0f}) {
        SCOPED_TRACE(length);
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        builtB = 0;
        build(length);
        const double called = rt().time();
        change()->LoadScene(1);
        EXPECT_TRUE(fade()->currentStateInfo(0).isName("fadeOut"));
        runUntilJustBefore(called + ChangeScene::kDelay, 0);  // and the frame that reaches it changes
        EXPECT_EQ(builtB, 1);
        EXPECT_EQ(rt().activeScene()->name(), "B");
        EXPECT_EQ(rt().sceneCount(), 1);  // every loaded scene replaced
    }
}

TEST_F(ChangeSceneTest, ASecondCallWhileTheFirstWaitsEndsWithTheScene) {
    build();
    const double first = rt().time();
    change()->LoadScene(1);
    runFor(2.0);
    change()->LoadScene(1);
    EXPECT_TRUE(fade()->currentStateInfo(0).isName("fadeOut"));
    // Two seconds after the first call a fade of one second would be long past its start, so a
    // value near 0 means it was restarted.
    EXPECT_LT(fade()->currentStateInfo(0).normalizedTime, 0.01f);  // played again
    runUntilJustBefore(first + ChangeScene::kDelay, 0);
    // The second request would be due 7 s after the first call, and this runs to 11 s. B is still
    // built once, because the waiting object went away with scene A.
    runFor(6.0);
    EXPECT_EQ(builtB, 1);
}

// Here the object outlives scene A, so both waits finish: B is built 5 s and again 7 s after the
// first call.
TEST_F(ChangeSceneTest, ASurvivingFadeChangesTwice) {
    build(1.0f, true);
    const double first = rt().time();
    change()->LoadScene(1);
    runFor(2.0);
    const double second = rt().time();
    change()->LoadScene(1);
    runUntilJustBefore(first + ChangeScene::kDelay, 0);
    EXPECT_EQ(builtB, 1);
    runUntilJustBefore(second + ChangeScene::kDelay, 1);
    EXPECT_EQ(builtB, 2);
}

TEST_F(ChangeSceneTest, ABuildIndexNoSceneHasChangesNothing) {
    build();
    // Only 0 and 1 are valid, so 2 is the first index past the end. The run below outlasts the
    // delay, to catch a change that was merely postponed.
    for (int index : {2, -1, 1000}) {
        change()->LoadScene(index);
        EXPECT_LOG("ChangeScene: no scene has build index " + std::to_string(index));
    }
    EXPECT_TRUE(fade()->currentStateInfo(0).isName("fadeIn"));
    runFor(6.0);
    EXPECT_EQ(builtB, 0);
    EXPECT_EQ(rt().activeScene()->name(), "A");
}

TEST_F(ChangeSceneTest, WithoutAFadeTheSceneStillChanges) {
    build(1.0f, false, false);
    change()->LoadScene(1);
    runFor(5.0);
    EXPECT_EQ(builtB, 1);
    EXPECT_EQ(countLogContaining("ChangeScene: no fade animator", log::Level::Debug), 2);
}

}  // namespace

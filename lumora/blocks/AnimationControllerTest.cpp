/*
 * Polls three keys each frame and turns them into writes on the Animator that start finds on the
 * same object. Pausing is done through the animator's speed, and isPaused records which speed was
 * written last, so both key actions must keep the two in step.
 */
#include "blocks/AnimationControllerTest.hpp"

#include <algorithm>
#include <cmath>

#include "engine/input.hpp"

void AnimationControllerTest::describe(engine::TypeBuilder<AnimationControllerTest>& b) {
    using A = AnimationControllerTest;
    b.privateField("animator", &A::animator)
        .privateField("isPaused", &A::isPaused)
        .field("animationStep", &A::animationStep);
}

void AnimationControllerTest::start() {
    animator = engine::Ref<engine::Animator>(getComponent<engine::Animator>());
    if (!animator) engine::log::error("No se encontró un componente Animator en este objeto.", this);
}

void AnimationControllerTest::update() {
    if (!animator) return;
    const engine::Input& input = engine::Input::current();
    if (input.getKeyDown(engine::KeyCode::P)) TogglePause();
    if (input.getKeyDown(engine::KeyCode::A)) AdjustAnimationTime(-animationStep);
    if (input.getKeyDown(engine::KeyCode::D)) AdjustAnimationTime(animationStep);
}

void AnimationControllerTest::TogglePause() {
    animator->speed = isPaused ? 1.0f : 0.0f;
    isPaused = !isPaused;
}

void AnimationControllerTest::AdjustAnimationTime(float step) {
    const engine::AnimatorStateInfo info = animator->currentStateInfo(0);
    // fmod drops the completed loops and the clamp stops at the ends instead of wrapping: 2.95
    // with a step of 0.1 becomes 0.95 + 0.1, held at 1.0.
    const float t = std::clamp(std::fmod(info.normalizedTime, 1.0f) + step, 0.0f, 1.0f);
    animator->play(info.fullPathHash, -1, t);
    animator->speed = 0.0f;
    // Without this the next P would write speed 0 again instead of resuming.
    isPaused = true;
}

/*
 * Starts a named animator state and judges its progress by asking the animator at the moment of
 * each call. initialize() must come first: without an animator Play is skipped, and IsPlaying and
 * CheckIfFinished find nothing to report.
 */
#include "dressing/m1/AnimationController.hpp"

void AnimationController::describe(engine::TypeBuilder<AnimationController>& b) {
    // The animator and the state name come with initialize(), not from scene data.
    using S = AnimationController;
    b.op("Play", &S::Play).op("CheckIfFinished", &S::CheckIfFinished);
}

void AnimationController::initialize(engine::Animator* a, std::string animationName) {
    animator = engine::Ref<engine::Animator>(a);
    animationName_ = std::move(animationName);
}

void AnimationController::Play() {
    if (!animator) {
        engine::log::debug("AnimationController.Play skipped: no animator", this);
        return;
    }
    animator->play(animationName_);
}

bool AnimationController::currentIsOurs(float& out) const {
    if (!animator) return false;
    engine::AnimatorStateInfo info = animator->currentStateInfo(0);
    out = info.normalizedTime;
    return info.isName(animationName_);
}

bool AnimationController::IsPlaying() const {
    float t = 0.0f;
    return currentIsOurs(t) && t < 1.0f;
}

// Has to be polled: at a normalized time of 0.9 it does nothing, at 1.2 it raises the end list,
// and again on each further call while the state stays there.
void AnimationController::CheckIfFinished() {
    float t = 0.0f;
    if (currentIsOurs(t) && t >= 1.0f) onAnimationEnd_.raise();
}

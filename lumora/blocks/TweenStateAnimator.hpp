#pragma once
// Three animated states for a scene object: an enable sequence from a start pose back to the rest
// pose, an optional idle loop around the rest pose, and a disable sequence to an end pose that
// ends with the object deactivated. The steps are delayed calls by name, so that a later request
// can cancel them by name.
#include <vector>

#include "engine/engine.hpp"
#include "engine/tween.hpp"

class TweenStateAnimator : public engine::Behaviour {
    ENGINE_COMPONENT(TweenStateAnimator, engine::Behaviour)
public:
    // Activación
    float enableStartDelay = 0.0f;
    bool goToStartBeforeAnim = false;
    float goToStartWait = 0.0f;
    bool animatePositionOnEnable = true;
    engine::Vec3 enableStartPos{0.0f};
    float enablePosDuration = 0.5f;
    engine::Ease enablePosEase = engine::Ease::OutQuad;
    bool animateRotationOnEnable = true;
    engine::Vec3 enableStartRot{0.0f};
    float enableRotDuration = 0.5f;
    engine::Ease enableRotEase = engine::Ease::OutQuad;
    bool animateScaleOnEnable = true;
    engine::Vec3 enableStartScale{0.5f};
    float enableScaleDuration = 0.5f;
    engine::Ease enableScaleEase = engine::Ease::OutBack;

    // Desactivación
    bool canBeDisabled = true;
    float disableStartDelay = 0.0f;
    bool goToStartBeforeDisable = false;
    float goToStartDisableWait = 0.0f;
    bool animatePositionOnDisable = true;
    engine::Vec3 disableEndPos{0.0f};
    float disablePosDuration = 0.5f;
    engine::Ease disablePosEase = engine::Ease::InQuad;
    bool animateRotationOnDisable = true;
    engine::Vec3 disableEndRot{0.0f};
    float disableRotDuration = 0.5f;
    engine::Ease disableRotEase = engine::Ease::InQuad;
    bool animateScaleOnDisable = true;
    engine::Vec3 disableEndScale{0.0f};
    float disableScaleDuration = 0.5f;
    engine::Ease disableScaleEase = engine::Ease::InBack;

    // Idle (opcional)
    bool useIdle = false;
    engine::Vec3 idleOffsetPos{0.0f};
    engine::Vec3 idleOffsetRot{0.0f};
    engine::Vec3 idleOffsetScale{0.05f};
    float idleDuration = 1.0f;
    engine::Ease idleEase = engine::Ease::InOutSine;

    // Eventos
    engine::EventList<> OnEnableAnimationComplete;
    engine::EventList<> OnDisableAnimationComplete;
    engine::EventList<> OnIdleAnimationStart;
    engine::EventList<> OnIdleAnimationStop;

    // Child Animators
    bool cascadeDisable = false;
    std::vector<engine::Ref<TweenStateAnimator>> childAnimators;

    bool isDisabledOnStart = false;

    // Below this squared length an idle offset counts as zero.
    static constexpr float kZeroOffsetSqr = 9.99999944e-11f;

    void AnimateDisable();

    // The rest pose recorded at wake-up.
    engine::Vec3 restPosition() const { return originalPos; }
    engine::Vec3 restRotation() const { return originalRot; }
    engine::Vec3 restScale() const { return originalScale; }

protected:
    void awake() override;
    void onEnabled() override;

private:
    void StopIdleTweens();
    void BeginActivationSequence();
    void StartEnableAnimations();
    void InvokeEnableComplete();
    void StartIdle();
    void BeginDisableSequence();
    void StartDisableAnimations();
    void DeactivateObject();

    int idlePosTweenId = -1;
    int idleRotTweenId = -1;
    int idleScaleTweenId = -1;
    engine::Vec3 originalPos{0.0f};
    engine::Vec3 originalRot{0.0f};
    engine::Vec3 originalScale{1.0f};
    // Set while this animator's AnimateDisable reaches its children: a child list that leads back
    // here ends the cascade instead of calling round for ever.
    bool cascading_ = false;
    bool stoppingIdle_ = false;  // raising OnIdleAnimationStop
};

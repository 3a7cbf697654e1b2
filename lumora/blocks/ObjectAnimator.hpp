#pragma once
// A tweened appearance each time the object is enabled and an animated exit that ends with the
// object deactivated; one duration for every tween, channels chosen by flags.
#include "engine/engine.hpp"
#include "engine/tween.hpp"

class ObjectAnimator : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectAnimator, engine::Behaviour)
public:
    enum AnimationType : int { None = 0, Scale = 1, Position = 2, Rotation = 4 };

    // Animation Settings
    AnimationType animationType = None;
    float animationDuration = 1.0f;
    bool useDefaultPosition = false;
    bool useDefaultRotation = false;
    bool useDefaultScale = false;
    // Scale Animation
    engine::Vec3 startScale{1.0f, 1.0f, 1.0f};
    engine::Vec3 targetScale{1.0f, 1.0f, 1.0f};
    engine::Ease scaleEaseType = engine::Ease::InOutQuad;
    // Position Animation
    engine::Vec3 startPosition{0.0f};
    engine::Vec3 targetPosition{0.0f};
    engine::Ease positionEaseType = engine::Ease::InOutQuad;
    // Rotation Animation
    engine::Vec3 startRotation{0.0f};
    engine::Vec3 targetRotation{0.0f};
    engine::Ease rotationEaseType = engine::Ease::InOutQuad;
    // Deactivation Settings
    AnimationType deactivationAnimationType = None;
    engine::Vec3 finalScale{0.0f};
    engine::Ease deactivationEaseType = engine::Ease::InOutQuad;

    void PlayAnimation();
    void AnimateAndDisable();
    void InjectCustomProperties(engine::Transform* parameter);

    // Each angle into [0, 360]: -90 -> 270, 450 -> 90, 360 -> 0.
    static engine::Vec3 wrapAngles(engine::Vec3 angles);

protected:
    void onEnabled() override;

private:
    void DeactivateObject();

    bool isDeactivating = false;
    engine::Vec3 defaultPosition{0.0f};
    engine::Vec3 defaultRotation{0.0f};
    engine::Vec3 defaultScale{0.0f};
    bool isFirstActivate = false;
};

constexpr ObjectAnimator::AnimationType operator|(ObjectAnimator::AnimationType a, ObjectAnimator::AnimationType b) {
    return static_cast<ObjectAnimator::AnimationType>(static_cast<int>(a) | static_cast<int>(b));
}

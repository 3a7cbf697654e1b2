#pragma once
// A bubble-shaped button with two states: touching it pops, raises `OnTouch` and shows the hover
// object; releasing raises `OnRelease` and hides the hover object, animated when it carries a
// tweened state animator.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class BubbleBehaviour : public engine::Behaviour {
    ENGINE_COMPONENT(BubbleBehaviour, engine::Behaviour)
public:
    engine::EventList<> OnTouch;
    engine::EventList<> OnRelease;
    engine::Ref<engine::Image> bubbleImage;
    engine::Ref<engine::SceneObject> Hover;
    engine::Ref<engine::AudioSource> bubbleSound;
    engine::Asset<engine::AudioClip> popSound;
    bool isTouched = false;

    // The hover object's animator kind and its animated hide.
    static constexpr const char* kStateAnimator = "TweenStateAnimator";
    static constexpr const char* kAnimatedHide = "AnimateDisable";

    void Touch();
    void Release();
    void Toggle();

protected:
    void onDisabled() override;

private:
    void hideHover(engine::SceneObject& hover);
};

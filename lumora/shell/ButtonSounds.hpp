#pragma once
// Hover and click sounds of buttons: the scene's player of both, and the element side that asks
// it for them on pointer enter and click.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/ui.hpp"

class ButtonSoundsManager : public engine::Behaviour {
    ENGINE_COMPONENT(ButtonSoundsManager, engine::Behaviour)
public:
    engine::Asset<engine::AudioClip> hoverSound;
    engine::Asset<engine::AudioClip> clickSound;
    engine::Ref<engine::AudioSource> audioSource;  // replaced at wake-up by the one on this object
    // The manager that woke last.
    static engine::Static<engine::Ref<ButtonSoundsManager>> Instance;

    void PlayHoverSound();
    void PlayClickSound();

protected:
    void awake() override;

private:
    void playOnce(const engine::Asset<engine::AudioClip>& clip, const char* what);
};

class ButtonSounds : public engine::Behaviour,
                     public engine::PointerEnterHandler,
                     public engine::PointerClickHandler {
    ENGINE_COMPONENT(ButtonSounds, engine::Behaviour)
public:
    void onPointerEnter(const engine::PointerEventData& data) override;
    void onPointerClick(const engine::PointerEventData& data) override;
};

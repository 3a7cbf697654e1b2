#pragma once
// The pop-in and pop-out window: grows to its authored scale when it opens, shrinks to nothing
// and hides when it closes, with an optional sound for each.
#include "engine/audio.hpp"
#include "engine/engine.hpp"
#include "engine/tween.hpp"

class SettingsWindowsAnimation : public engine::Behaviour {
    ENGINE_COMPONENT(SettingsWindowsAnimation, engine::Behaviour)
public:
    bool playOnAwake = false;
    engine::Vec3 startScale{0.0f};
    engine::Asset<engine::AudioClip> openSound;
    engine::Asset<engine::AudioClip> closeSound;
    engine::Ref<engine::AudioSource> audioSource;

    static constexpr float kOpenDuration = 0.8f;
    static constexpr float kCloseDuration = 1.0f;
    static constexpr double kCloseDelay = 1.0;

    void Open();
    void Close();
    void Close(engine::SceneObject* popup);
    void CloseAndOpenWindow(engine::SceneObject* _window);
    void CloseWindowWithoutOpeningAnother();
    void OpenPopup(engine::SceneObject* popup);
    void SetInteractuableButtons(bool _state);

protected:
    void awake() override;
    void start() override;

private:
    void PlaySound(const engine::Asset<engine::AudioClip>& clip);
    engine::TweenHandle shrink();
    engine::Routine CloseWindowAfterDelay();
};

#pragma once
// Changes the whole scene by build index behind a fade: the fade-in plays on wake-up; a change
// plays the fade-out and replaces every loaded scene 5 s of game time later.
#include "engine/animation.hpp"
#include "engine/engine.hpp"

class ChangeScene : public engine::Behaviour {
    ENGINE_COMPONENT(ChangeScene, engine::Behaviour)
public:
    engine::Ref<engine::Animator> animatorFade;

    static constexpr const char* kFadeIn = "fadeIn";
    static constexpr const char* kFadeOut = "fadeOut";
    static constexpr double kDelay = 5.0;

    // Starts an independent DelayLoadScene; a build index that no scene has changes nothing.
    void LoadScene(int _indexScene);

protected:
    void awake() override;

private:
    engine::Routine DelayLoadScene(int _indexScene);
    void playFade(const char* state);
};

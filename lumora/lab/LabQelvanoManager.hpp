#pragma once
// The lab tour: puts the player at the origin shortly after the scene starts, plays narration
// clips with start and end event lists, and shows or hides the information bubbles.
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

class LabQelvanoManager : public engine::Behaviour {
    ENGINE_COMPONENT(LabQelvanoManager, engine::Behaviour)
public:
    engine::Ref<engine::AudioSource> audioSource;
    engine::Asset<engine::AudioClip> clipToPlay;
    engine::EventList<> onClipStart;
    engine::EventList<> onClipEnd;
    std::vector<engine::Ref<engine::SceneObject>> bubbles;
    engine::Ref<engine::Transform> player;
    engine::Ref<engine::Transform> origin;

    static constexpr double kOriginDelay = 0.5;

    void SetOrigin();
    void SetClipAndPlay(engine::Asset<engine::AudioClip> newClip);
    void PlayClip(engine::Asset<engine::AudioClip> audioClip);
    void SetBubbleState(bool state);

protected:
    void start() override;

private:
    engine::Routine WaitForAudioClipEnd(float seconds);
    bool raisingStart_ = false;  // a start listener that starts a clip does not re-raise the start
};

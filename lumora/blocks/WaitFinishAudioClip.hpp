#pragma once
// Raises an event list when enabled and another in every frame in which its audio source is
// silent, optionally switching its object off after the first.
#include "engine/audio.hpp"
#include "engine/engine.hpp"

class WaitFinishAudioClip : public engine::Behaviour {
    ENGINE_COMPONENT(WaitFinishAudioClip, engine::Behaviour)
public:
    bool turnOffWhenFinished = false;
    engine::EventList<> onEnable;
    engine::EventList<> onFinishClip;

protected:
    void awake() override;
    void onEnabled() override;
    void update() override;

private:
    void FinishClip();
    engine::Ref<engine::AudioSource> audioSource;
};

#pragma once
// Plays a given clip once on its object's audio source, overlapping whatever the source plays.
#include "engine/audio.hpp"
#include "engine/engine.hpp"

class PlayAudioClip : public engine::Behaviour {
    ENGINE_COMPONENT(PlayAudioClip, engine::Behaviour)
public:
    void PlayClip(engine::Asset<engine::AudioClip> audioClip);

protected:
    void start() override;

private:
    engine::Ref<engine::AudioSource> audioSource;
};

/*
 * The object's audio source is looked up once in start and given each clip as a one-shot; without
 * a source, PlayClip only logs.
 */
#include "therapy/PlayAudioClip.hpp"

void PlayAudioClip::describe(engine::TypeBuilder<PlayAudioClip>& b) {
    b.op("PlayClip", &PlayAudioClip::PlayClip);
}

void PlayAudioClip::start() { audioSource = getComponent<engine::AudioSource>(); }

void PlayAudioClip::PlayClip(engine::Asset<engine::AudioClip> audioClip) {
    engine::AudioSource* source = audioSource.get();
    if (!source) {
        engine::log::debug("PlayClip skipped: no audio source", this);
        return;
    }
    source->playOneShot(std::move(audioClip));
}

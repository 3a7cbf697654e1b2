/*
 * Polls instead of waiting: awake looks the audio source up once, and each update asks it whether
 * it is still playing.
 */
#include "blocks/WaitFinishAudioClip.hpp"

void WaitFinishAudioClip::describe(engine::TypeBuilder<WaitFinishAudioClip>& b) {
    using W = WaitFinishAudioClip;
    b.field("turnOffWhenFinished", &W::turnOffWhenFinished)
        .privateField("audioSource", &W::audioSource)
        .field("onEnable", &W::onEnable)
        .field("onFinishClip", &W::onFinishClip);
}

void WaitFinishAudioClip::awake() {
    audioSource = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>());
    if (!audioSource) engine::log::debug("WaitFinishAudioClip: no audio source on the object; it stays idle", this);
}

void WaitFinishAudioClip::onEnabled() { onEnable.raise(); }

void WaitFinishAudioClip::update() {
    engine::AudioSource* source = audioSource.get();
    // A source that has not started yet also counts as silent, so the clip must be playing by the
    // first update if the event is to mark its end.
    if (source && !source->isPlaying()) FinishClip();
}

void WaitFinishAudioClip::FinishClip() {
    onFinishClip.raise();
    if (turnOffWhenFinished) sceneObject().setActive(false);
}

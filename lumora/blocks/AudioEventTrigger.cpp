/*
 * Checks a play request, then hands it to a routine that starts the clip, waits and raises the end
 * list. At most one routine is current, and the launch number lets a finishing routine tell
 * whether currentRoutine still refers to it.
 */
#include "blocks/AudioEventTrigger.hpp"

void AudioEventTrigger::describe(engine::TypeBuilder<AudioEventTrigger>& b) {
    using A = AudioEventTrigger;
    b.field("audioEvents", &A::audioEvents)
        .privateField("audioSource", &A::audioSource)
        .op("PlayAudioClip", &A::PlayAudioClip);
}

void AudioEventTrigger::awake() { audioSource = engine::Ref<engine::AudioSource>(getComponent<engine::AudioSource>()); }

void AudioEventTrigger::PlayAudioClip(int index) {
    if (index < 0 || index >= static_cast<int>(audioEvents.size())) return;
    const AudioEvent& entry = audioEvents[static_cast<std::size_t>(index)];
    if (!entry.clip) return;
    if (!audioSource) {
        engine::log::debug("AudioEventTrigger: no audio source on the object; skipped", this);
        return;
    }
    if (currentRoutine) stopRoutine(currentRoutine);
    currentRoutine = startRoutine(PlayClipRoutine(entry, ++launches_), "PlayClipRoutine");
}

// The entry is taken by value so that it lives in the routine itself; a reference could dangle if
// audioEvents changed during the wait.
engine::Routine AudioEventTrigger::PlayClipRoutine(AudioEvent entry, std::uint64_t launch) {
    audioSource->setClip(entry.clip);
    audioSource->play();
    // The wait follows the clip's length, not the source's playback state.
    co_await engine::waitSeconds(entry.clip->length);
    entry.onClipEnd.raise();
    // A listener may have chained another clip: that newer routine stays the current one.
    if (launch == launches_) currentRoutine.reset();
}

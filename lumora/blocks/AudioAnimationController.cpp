#include "blocks/AudioAnimationController.hpp"

void AudioAnimationController::describe(engine::TypeBuilder<AudioAnimationController>& b) {
    using A = AudioAnimationController;
    b.privateField("audioClip", &A::audioClip)
        .privateField("pauseEvents", &A::pauseEvents)
        .privateField("audioSource", &A::audioSource)
        .field("currentPauseIndex", &A::currentPauseIndex)
        .field("isOnPause", &A::isOnPause)
        .op("Play", &A::Play)
        .op("Resume", &A::Resume);
}

void AudioAnimationController::Play() {
    engine::AudioSource* source = audioSource.get();
    if (!audioClip || !source) {
        engine::log::warning("AudioClip o AudioSource no asignado.", this);
        return;
    }
    currentPauseIndex = 0;
    source->setClip(audioClip);
    source->play();
    launchWatch();
}

void AudioAnimationController::Resume() {
    engine::AudioSource* source = audioSource.get();
    if (!source || !audioClip) return;
    isOnPause = true;
    if (source->isPlaying()) {
        source->stop();
        if (!pointLeft()) return;
        source->setTime(pauseEvents[static_cast<std::size_t>(currentPauseIndex)].pauseTime);
    }
    source->play();
    launchWatch();
}

// Every watch reads the same shared index, so a newer one does all an older one would: only
// the newest is kept, and repeated requests never pile watches up.
void AudioAnimationController::launchWatch() {
    stopRoutines("CheckPauseEvents");
    startRoutine(CheckPauseEvents(), "CheckPauseEvents");
}

engine::Routine AudioAnimationController::CheckPauseEvents() {
    if (!audioSource || !audioSource->isPlaying() || !pointLeft()) co_return;
    for (;;) {
        engine::AudioSource* source = audioSource.get();
        if (!source || !pointLeft()) co_return;
        const auto index = static_cast<std::size_t>(currentPauseIndex);
        // With isOnPause cleared by the scene data a due point waits, checked once per frame,
        // until a Resume sets it again.
        if (source->time() < pauseEvents[index].pauseTime || !isOnPause) {
            co_await engine::nextFrame();
            continue;
        }
        source->pause();
        // The index moves on before the listeners run: one that resumes at once then waits
        // for the next point instead of honouring this one again.
        ++currentPauseIndex;
        const float pauseTime = pauseEvents[index].pauseTime;
        pauseEvents[index].onPauseEvent.raise();
        engine::log::info("Pausado en el segundo " + engine::text::general(pauseTime), this);
        co_return;
    }
}

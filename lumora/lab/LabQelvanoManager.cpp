/*
 * Places the player, runs narration clips with a start and an end event, and switches the bubbles.
 * SetClipAndPlay() raises the start event, plays the clip and starts a timed wait that raises the
 * end event; a newer clip replaces that wait. PlayClip() uses the same audio source without any of
 * the events.
 */
#include "lab/LabQelvanoManager.hpp"

#include <string>

#include "engine/dispatch.hpp"

#include "blocks/TweenStateAnimator.hpp"

void LabQelvanoManager::describe(engine::TypeBuilder<LabQelvanoManager>& b) {
    using L = LabQelvanoManager;
    b.field("audioSource", &L::audioSource)
        .field("clipToPlay", &L::clipToPlay)
        .field("onClipStart", &L::onClipStart)
        .field("onClipEnd", &L::onClipEnd)
        .field("bubbles", &L::bubbles)
        .field("player", &L::player)
        .field("origin", &L::origin)
        .op("SetOrigin", &L::SetOrigin)
        .op("SetClipAndPlay", &L::SetClipAndPlay)
        .op("PlayClip", &L::PlayClip)
        .op("SetBubbleState", &L::SetBubbleState);
}

// The player is moved half a second after start, and the string must match the operation
// registered above.
void LabQelvanoManager::start() { invoke("SetOrigin", kOriginDelay); }

void LabQelvanoManager::SetOrigin() {
    player->setPosition(origin->position());
    player->setRotation(origin->rotation());
}

void LabQelvanoManager::SetClipAndPlay(engine::Asset<engine::AudioClip> newClip) {
    // Without a clip there is nothing to narrate or to wait for: the current narration and its
    // end wait go on untouched.
    if (!newClip) {
        engine::log::debug("SetClipAndPlay skipped: no clip", this);
        return;
    }
    // A start listener may call SetClipAndPlay() itself. The inner call skips the event, which
    // prevents endless recursion, and the outer call then goes on and puts its own clip in place.
    if (!raisingStart_) {
        raisingStart_ = true;
        engine::guarded("clip start event", this, [&] { onClipStart.raise(); });
        raisingStart_ = false;
    }
    clipToPlay = newClip;
    audioSource->setClip(newClip);
    audioSource->play();
    // Without this, replacing a 20 second clip after 4 seconds with a 5 second one would raise the
    // end event at 9 seconds and again at 20.
    stopRoutines("WaitForAudioClipEnd");
    startRoutine(WaitForAudioClipEnd(newClip->length), "WaitForAudioClipEnd");
}

engine::Routine LabQelvanoManager::WaitForAudioClipEnd(float seconds) {
    // Counts the clip's length and does not ask the audio source whether it is still playing.
    co_await engine::waitSeconds(seconds);
    onClipEnd.raise();
}

void LabQelvanoManager::PlayClip(engine::Asset<engine::AudioClip> audioClip) {
    audioSource->setClip(std::move(audioClip));
    audioSource->play();
}

void LabQelvanoManager::SetBubbleState(bool state) {
    const auto list = bubbles;  // a listener may change the list
    for (std::size_t i = 0; i < list.size(); ++i) {
        engine::SceneObject* bubble = list[i].get();
        if (!bubble) {
            engine::log::debug("SetBubbleState: bubble " + std::to_string(i) + " is missing", this);
            continue;
        }
        // Showing is immediate, but hiding goes through the bubble's animator.
        if (state) {
            bubble->setActive(true);
            continue;
        }
        TweenStateAnimator* animator = bubble->getComponent<TweenStateAnimator>();
        if (!animator) {
            engine::log::debug("SetBubbleState: '" + bubble->name() + "' has no TweenStateAnimator; left as it is",
                               this);
            continue;
        }
        animator->AnimateDisable();
    }
}

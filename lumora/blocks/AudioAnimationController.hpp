#pragma once
// A narration clip that stops itself at marked seconds (pause points), raising each point's
// event list; Resume goes on, or skips ahead to the next point while the narration runs.
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

class AudioAnimationController : public engine::Behaviour {
    ENGINE_COMPONENT(AudioAnimationController, engine::Behaviour)
public:
    struct PauseEvent {
        float pauseTime = 0.0f;           // seconds from the start of the clip
        engine::EventList<> onPauseEvent;  // may be absent

        void remapRefs(const engine::Remap& remap) { engine::remapRefs(onPauseEvent, remap); }
    };

    // Designer-set, registered private.
    engine::Asset<engine::AudioClip> audioClip;
    std::vector<PauseEvent> pauseEvents;
    engine::Ref<engine::AudioSource> audioSource;

    int currentPauseIndex = 0;
    bool isOnPause = true;

    void Play();
    void Resume();

private:
    void launchWatch();
    engine::Routine CheckPauseEvents();
    bool pointLeft() const {
        return currentPauseIndex >= 0 && currentPauseIndex < static_cast<int>(pauseEvents.size());
    }
};

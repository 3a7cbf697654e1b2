#pragma once
// Plays one clip of an indexed list and raises that entry's event list once the clip's length
// has elapsed; a new request cancels the end event of the previous one.
#include <cstdint>
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

class AudioEventTrigger : public engine::Behaviour {
    ENGINE_COMPONENT(AudioEventTrigger, engine::Behaviour)
public:
    struct AudioEvent {
        engine::Asset<engine::AudioClip> clip;
        engine::EventList<> onClipEnd;  // may be absent

        void remapRefs(const engine::Remap& remap) { engine::remapRefs(onClipEnd, remap); }
    };

    std::vector<AudioEvent> audioEvents;

    void PlayAudioClip(int index);
    bool clipPending() const { return currentRoutine.running(); }

protected:
    void awake() override;

private:
    engine::Routine PlayClipRoutine(AudioEvent entry, std::uint64_t launch);

    engine::Ref<engine::AudioSource> audioSource;
    engine::RoutineHandle currentRoutine;
    std::uint64_t launches_ = 0;  // which launch currentRoutine names
};

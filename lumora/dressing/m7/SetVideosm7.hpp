#pragma once
// Moment 7's video: sets a player's clip and plays it, and sets its looping; for designer wiring.
#include "engine/audio.hpp"
#include "engine/engine.hpp"

class SetVideosm7 : public engine::Behaviour {
    ENGINE_COMPONENT(SetVideosm7, engine::Behaviour)
public:
    // Scene data (registered as private).
    engine::Ref<engine::VideoPlayer> player;

    void SetVideo(engine::Asset<engine::VideoClip> videoClip);
    void SetLoopVideoPlayer(bool loop);
};

#pragma once
// Raises an event list each time a video player reaches the end of its clip.
#include "engine/audio.hpp"
#include "engine/engine.hpp"

class VideoEndEvent : public engine::Behaviour {
    ENGINE_COMPONENT(VideoEndEvent, engine::Behaviour)
public:
    engine::Ref<engine::VideoPlayer> videoPlayer;
    engine::EventList<> onVideoEnd;

protected:
    void start() override;
    void onDestroyed() override;

private:
    void OnVideoFinished(engine::VideoPlayer* vp);
    engine::Ref<engine::VideoPlayer> subscribed_;  // the player the handler was added to
};

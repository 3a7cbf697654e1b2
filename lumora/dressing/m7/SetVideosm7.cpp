/*
 * Forwards clip and loop requests to the referenced video player; each operation looks the player
 * up itself and, when there is none, logs and changes nothing.
 */
#include "dressing/m7/SetVideosm7.hpp"

void SetVideosm7::describe(engine::TypeBuilder<SetVideosm7>& b) {
    b.privateField("player", &SetVideosm7::player)
        .op("SetVideo", &SetVideosm7::SetVideo)
        .op("SetLoopVideoPlayer", &SetVideosm7::SetLoopVideoPlayer);
}

void SetVideosm7::SetVideo(engine::Asset<engine::VideoClip> videoClip) {
    engine::VideoPlayer* p = player.get();
    if (!p) {
        engine::log::debug("SetVideo skipped: no video player", this);
        return;
    }
    // The clip is set before play, so playback starts on the new one.
    p->setClip(std::move(videoClip));
    p->play();
}

void SetVideosm7::SetLoopVideoPlayer(bool loop) {
    engine::VideoPlayer* p = player.get();
    if (!p) {
        engine::log::debug("SetLoopVideoPlayer skipped: no video player", this);
        return;
    }
    // Only the flag changes; playback is neither started nor stopped here.
    p->loop = loop;
}

/*
 * Forwards a video player's loop-point signal to onVideoEnd, using the player on its own object
 * when none is assigned; with neither, it logs an error and stays unsubscribed.
 */
#include "lab/VideoEndEvent.hpp"

void VideoEndEvent::describe(engine::TypeBuilder<VideoEndEvent>& b) {
    b.field("videoPlayer", &VideoEndEvent::videoPlayer).field("onVideoEnd", &VideoEndEvent::onVideoEnd);
}

void VideoEndEvent::start() {
    if (!videoPlayer) videoPlayer = engine::Ref<engine::VideoPlayer>(getComponent<engine::VideoPlayer>());
    if (!videoPlayer) {
        engine::log::error("⚠️ No se encontró un componente VideoPlayer en este objeto.", this);
        return;
    }
    videoPlayer->loopPointReached.add(this, &VideoEndEvent::OnVideoFinished);
    // Remembered separately so that the handler is removed from this player even if videoPlayer is
    // reassigned later.
    subscribed_ = videoPlayer;
}

void VideoEndEvent::onDestroyed() {
    if (subscribed_) subscribed_->loopPointReached.remove(this, &VideoEndEvent::OnVideoFinished);
}

void VideoEndEvent::OnVideoFinished(engine::VideoPlayer*) {
    engine::log::info("✅ El video ha terminado.", this);
    onVideoEnd.raise();
}

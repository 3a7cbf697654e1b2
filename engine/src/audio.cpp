/*
 * Keeps the playback clocks of audio sources and video players. A component adds itself to the
 * Media service when it is woken, and Media's step then moves its clock by the unscaled frame
 * time. The control methods change only flags, times and lists, so a call made between steps shows
 * its effect on the clock at the next step. Audio plays a main clip plus any number of overlapping
 * one-shots, while video plays one clip and tells listeners when it reaches the end.
 */
#include "engine/audio.hpp"

#include <cmath>

namespace engine {

namespace {
// Slack in seconds for clocks summed from float steps. Ten steps of 0.1 may add up to just under
// 1.0, and a clip of length 1 must still end on the tenth step, not one frame later.
constexpr double kDueEpsilon = 1e-6;
}

// ---- AudioSource ---------------------------------------------------------------------------------

void AudioSource::describe(TypeBuilder<AudioSource>& b) {
    b.field("clip", &AudioSource::clip_)
        .field("volume", &AudioSource::volume_)
        .field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("playOnAwake", &AudioSource::playOnAwake)
        .op("Play", &AudioSource::play)
        .op("Stop", &AudioSource::stop)
        .op("Pause", &AudioSource::pause)
        .op("UnPause", &AudioSource::unPause)
        .op("PlayOneShot", &AudioSource::playOneShot);
}

// There is no matching removal: Media holds a Ref and drops it once it no longer points to a
// source.
void AudioSource::awake() { runtime().service<Media>().add(*this); }

// Nothing limits this to the first enabling. Since onDisabled stops the source and rewinds it, a
// later enabling starts the clip from the beginning.
void AudioSource::onEnabled() {
    if (playOnAwake && clip_) play();
}

void AudioSource::onDisabled() { stop(); }

// A source that is switched off, or whose object is inactive (or was never woken, as a
// template's), plays nothing; the request is dropped, not kept for later.
bool AudioSource::canPlay(const char* what) const {
    if (awoken() && isActiveAndEnabled()) return true;
    log::engineWrite(log::Level::Debug,
                     std::string("AudioSource.") + what + " ignored: the source is disabled or its object inactive",
                     this);
    return false;
}

// Resets the main clip's state only. Running one-shots hold their own clip and go on, and clearing
// paused_ keeps a later unPause from starting the new clip.
void AudioSource::setClip(Asset<AudioClip> clip) {
    clip_ = std::move(clip);
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
}

// The negated test also sends NaN to 0, which a plain v < 0 would let through.
void AudioSource::setVolume(float v) { volume_ = !(v > 0.0f) ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Clamps to the clip: with a length of 3, 5 becomes 3, while -1 and NaN become 0.
void AudioSource::setTime(float t) {
    float len = length();
    time_ = !(t > 0.0f) ? 0.0 : static_cast<double>(t > len ? len : t);
}

void AudioSource::play() {
    if (!canPlay("play")) return;
    if (!clip_) {
        log::engineWrite(log::Level::Debug, "AudioSource.play ignored: no clip", this);
        return;
    }
    // A paused source resumes where it was and a playing one restarts from 0. A stopped one keeps
    // time_, so a setTime made before play chooses the starting point.
    if (paused_) paused_ = false;
    else if (playing_) time_ = 0.0;
    playing_ = true;
    record(clip_->name, false);
}

// Pausing a stopped source does nothing, so unPause can't start it. One-shots are not held by a
// pause.
void AudioSource::pause() {
    if (!playing_) return;
    playing_ = false;
    paused_ = true;
}

void AudioSource::unPause() {
    if (!canPlay("unPause")) return;
    if (!paused_) return;
    paused_ = false;
    playing_ = true;
}

void AudioSource::stop() {
    playing_ = false;
    paused_ = false;
    time_ = 0.0;
    oneShots_.clear();
}

void AudioSource::record(const std::string& clip, bool oneShot) {
    // Dropped in halves, so each play costs O(1) on average.
    if (history_.size() >= 2 * kHistoryKept) {
        // With K kept entries, the 2K-th is followed by a trim to K and the push below makes K +
        // 1. Adding the dropped count to historyStart_ keeps historyStart_ plus an entry's index
        // the same across the trim.
        history_.erase(history_.begin(), history_.begin() + static_cast<std::ptrdiff_t>(kHistoryKept));
        historyStart_ += kHistoryKept;
    }
    history_.push_back({clip, runtime().time(), oneShot});
}

void AudioSource::playOneShot(Asset<AudioClip> clip) {
    if (!canPlay("playOneShot")) return;
    if (!clip) {
        log::engineWrite(log::Level::Debug, "AudioSource.playOneShot ignored: no clip", this);
        return;
    }
    // The name must be read before the clip is moved into the voice on the next line.
    record(clip->name, true);
    oneShots_.push_back({std::move(clip), 0.0});
}

void AudioSource::advance(float unscaledDelta) {
    // A pitch of NaN or infinity would leave the clock on NaN for good: it plays at 1.
    const bool badPitch = !std::isfinite(pitch);
    // Logs on the change to a bad pitch, not on each step; a return to a finite pitch arms the
    // warning again.
    if (badPitch != reportedPitch_) {
        reportedPitch_ = badPitch;
        if (badPitch)
            log::engineWrite(log::Level::Warning,
                             "AudioSource on '" + objectName() + "': pitch is not finite; it plays at 1", this);
    }
    const double step = static_cast<double>(unscaledDelta) * (badPitch ? 1.0 : static_cast<double>(pitch));
    if (playing_) {
        const double len = static_cast<double>(length());
        time_ += step;
        if (loop) {
            // fmod by a zero length would give NaN, so an empty loop stays at 0 and still counts
            // as playing.
            if (!(len > 0.0)) {
                time_ = 0.0;
            } else if (time_ >= len - kDueEpsilon || time_ < 0.0) {
                // With a length of 2, a time of 5 wraps to 1. A negative pitch that reaches -0.5
                // keeps -0.5 after fmod, and adding the length gives 1.5.
                time_ = std::fmod(time_, len);
                if (time_ < 0.0) time_ += len;
                if (len - time_ <= kDueEpsilon) time_ = 0.0;
            }
        } else if (time_ >= len - kDueEpsilon || time_ < 0.0) {
            // Running backwards past 0 ends the clip just as passing its end does.
            time_ = 0.0;
            playing_ = false;
        }
    }
    // One-shots last their clip's length at this pitch, whichever way it runs.
    for (auto& v : oneShots_) v.elapsed += std::fabs(step);
    std::erase_if(oneShots_, [](const Voice& v) {
        return v.elapsed >= static_cast<double>(v.clip->length) - kDueEpsilon;
    });
}

// ---- VideoPlayer ---------------------------------------------------------------------------------

void VideoPlayer::describe(TypeBuilder<VideoPlayer>& b) {
    b.field("clip", &VideoPlayer::clip_).field("loop", &VideoPlayer::loop).op("Play", &VideoPlayer::play).op(
        "Stop", &VideoPlayer::stop);
}

void VideoPlayer::awake() { runtime().service<Media>().add(*this); }

void VideoPlayer::onDisabled() { stop(); }

void VideoPlayer::setClip(Asset<VideoClip> clip) {
    clip_ = std::move(clip);
    playing_ = false;
    time_ = 0.0;
}

// Leaves time_ alone, so calling it on a player that is already playing changes nothing.
void VideoPlayer::play() {
    if (!awoken() || !isActiveAndEnabled()) {
        log::engineWrite(log::Level::Debug, "VideoPlayer.play ignored: the player is disabled or its object inactive",
                         this);
        return;
    }
    if (!clip_) {
        log::engineWrite(log::Level::Debug, "VideoPlayer.play ignored: no clip", this);
        return;
    }
    playing_ = true;
}

void VideoPlayer::stop() {
    playing_ = false;
    time_ = 0.0;
}

void VideoPlayer::advance(float unscaledDelta) {
    if (!playing_ || !clip_) return;
    time_ += static_cast<double>(unscaledDelta);
    // Listeners may stop the player, restart it or give it another clip; the loop re-reads
    // its state after each notification.
    while (playing_ && clip_ && time_ >= clip_->length - kDueEpsilon) {
        const double len = clip_->length;
        if (!loop || !(len > 0.0)) {
            // State is settled before listeners are told, so a play() made by a listener is not
            // overwritten afterwards.
            time_ = 0.0;
            playing_ = false;
        } else if (len <= kDueEpsilon) {
            // Too short to play a step of: one wrap per frame, never a loop inside the step.
            time_ = 0.0;
            loopPointReached.raise(this);
            break;
        } else {
            // One long step can pass the end several times: at a length of 1, a time of 2.5 raises
            // the event twice and leaves 0.5.
            time_ -= len;
            if (time_ < kDueEpsilon) time_ = 0.0;
        }
        loopPointReached.raise(this);
    }
}

// ---- Media ---------------------------------------------------------------------------------------

void Media::add(AudioSource& source) { sources_.emplace_back(&source); }
void Media::add(VideoPlayer& player) { players_.emplace_back(&player); }

void Media::onMediaStep(float unscaledDelta) {
    std::erase_if(sources_, [](const Ref<AudioSource>& r) { return !r; });
    std::erase_if(players_, [](const Ref<VideoPlayer>& r) { return !r; });
    // The passes run on copies because a callback may wake a new component, and add() would then
    // grow the list being walked. The newcomer starts at the next step. Each reference is read
    // again at its turn, as an earlier callback may have destroyed its target.
    auto sources = sources_;
    for (auto& r : sources)
        if (AudioSource* s = r.get()) guarded("audio", s, [&] { s->advance(unscaledDelta); });
    auto players = players_;
    for (auto& r : players)
        if (VideoPlayer* p = r.get()) guarded("video", p, [&] { p->advance(unscaledDelta); });
}

}  // namespace engine

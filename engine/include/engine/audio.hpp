#pragma once
// Audio sources and video players: headless playback clocks that run in real (unscaled) time,
// advanced at step 10 of the frame.
#include <string>
#include <utility>
#include <vector>

#include "engine/core.hpp"
#include "engine/events.hpp"
#include "engine/runtime.hpp"

namespace engine {

struct AudioClip {
    AudioClip() = default;
    AudioClip(std::string n, float len) : name(std::move(n)), length(len) {}
    std::string name;
    float length = 0.0f;  // seconds
};

struct VideoClip {
    VideoClip() = default;
    VideoClip(std::string n, double len) : name(std::move(n)), length(len) {}
    std::string name;
    double length = 0.0;  // seconds
};

class AudioSource : public Behaviour {
    ENGINE_COMPONENT(AudioSource, Behaviour)
public:
    // One entry per accepted play() (fresh start, restart or resume) and per playOneShot().
    struct PlayRecord {
        std::string clip;
        double time = 0.0;  // game time of the call
        bool oneShot = false;
    };

    float pitch = 1.0f;  // not clamped; scales how fast playback time runs
    bool loop = false;
    bool playOnAwake = true;  // plays each time the source is enabled

    const Asset<AudioClip>& clip() const { return clip_; }
    // Stops the source and rewinds it, even when the clip is the same.
    void setClip(Asset<AudioClip> clip);
    float volume() const { return volume_; }
    void setVolume(float v);  // stored clamped to [0, 1]
    float time() const { return static_cast<float>(time_); }
    void setTime(float t);  // stored clamped to [0, clip length]

    // Resumes a paused source, restarts a playing one from 0, otherwise plays from time().
    void play();
    void pause();
    void unPause();
    // Rewinds to 0 and silences the source, one-shots included.
    void stop();
    bool isPlaying() const { return playing_; }
    // Overlaps whatever the source plays and leaves isPlaying() alone.
    void playOneShot(Asset<AudioClip> clip);
    int playingOneShots() const { return static_cast<int>(oneShots_.size()); }

    // What the source was asked to play, oldest first. Only the latest plays are kept (at least
    // kHistoryKept of them), so a source that plays all session long holds a bounded record;
    // playCount() counts every play and played(i) finds the i-th while it is kept.
    static constexpr std::size_t kHistoryKept = 256;
    const std::vector<PlayRecord>& history() const { return history_; }
    std::size_t playCount() const { return historyStart_ + history_.size(); }
    const PlayRecord* played(std::size_t index) const {
        return index >= historyStart_ && index < playCount() ? &history_[index - historyStart_] : nullptr;
    }

    // Playback of one frame (the media step).
    void advance(float unscaledDelta);

protected:
    void awake() override;
    void onEnabled() override;
    void onDisabled() override;

private:
    struct Voice {
        Asset<AudioClip> clip;
        double elapsed = 0.0;
    };
    bool canPlay(const char* what) const;
    float length() const { return clip_ ? clip_->length : 0.0f; }

    Asset<AudioClip> clip_;
    float volume_ = 1.0f;
    double time_ = 0.0;  // kept in double so that long plays do not drift
    bool playing_ = false;
    bool paused_ = false;
    std::vector<Voice> oneShots_;
    std::vector<PlayRecord> history_;
    std::size_t historyStart_ = 0;  // plays dropped from the front of history_
    bool reportedPitch_ = false;    // a pitch that is not finite was reported (once until it is again)
    void record(const std::string& clip, bool oneShot);
};

class VideoPlayer : public Behaviour {
    ENGINE_COMPONENT(VideoPlayer, Behaviour)
public:
    bool loop = false;

    const Asset<VideoClip>& clip() const { return clip_; }
    // Stops the player and rewinds it.
    void setClip(Asset<VideoClip> clip);

    // Starts from time(), or goes on when already playing.
    void play();
    void stop();
    bool isPlaying() const { return playing_; }
    double time() const { return time_; }

    // Raised at the end of the clip and at each wrap of a looping clip, after the player has
    // wrapped or stopped.
    Signal<VideoPlayer*> loopPointReached;

    void advance(float unscaledDelta);

protected:
    void awake() override;
    void onDisabled() override;

private:
    Asset<VideoClip> clip_;
    double time_ = 0.0;
    bool playing_ = false;
};

// Advances every audio source and video player at step 10 by the unscaled frame time.
class Media : public Service {
public:
    explicit Media(Runtime& rt) : Service(rt, Slot::Media) {}
    void add(AudioSource& source);
    void add(VideoPlayer& player);
    void onMediaStep(float unscaledDelta) override;

private:
    std::vector<Ref<AudioSource>> sources_;
    std::vector<Ref<VideoPlayer>> players_;
};

}  // namespace engine

/*
 * Checks how audio sources and video players keep time, stop, rewind and report, on a clock that
 * moves in steps of 1/64 s, so expected times are exact binary fractions. Each fixture builds a
 * small scene through startWith, and the tests then make requests, run frames and read the state
 * back. A check right after a call shows its immediate effect, and a check after frames shows what
 * the clock did. The audio tests share one speaker whose source stays silent until asked. The
 * video tests share a player and a watcher on the same object, which notes the frame of every end
 * event.
 */
#include "engine/audio.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"

using engine::AudioClip;
using engine::AudioSource;
using engine::VideoClip;
using engine::VideoPlayer;

namespace {

class AudioTest : public support::EngineTest {
protected:
    // playOnAwake goes off before the clip is set, so a test starts with a silent source and an
    // empty history, which the history checks index from 0.
    void SetUp() override {
        startWith([this](engine::Scene& s) {
            speaker = s.createObject("Speaker");
            source = speaker->addComponent<AudioSource>();
            source->playOnAwake = false;
            source->setClip(song);
        });
        // Leaves the clock at 1/64 s when a test body begins; the history test relies on that
        // number.
        frames(1);
    }

    // In frames of 1/64 s the lengths are 64 for song, 16 for pop and 32 for ding, so each ends
    // exactly on a frame.
    std::shared_ptr<AudioClip> song = std::make_shared<AudioClip>("song", 1.0f);
    std::shared_ptr<AudioClip> pop = std::make_shared<AudioClip>("pop", 0.25f);
    std::shared_ptr<AudioClip> ding = std::make_shared<AudioClip>("ding", 0.5f);
    // Set by the scene builder in SetUp and never deleted here.
    engine::SceneObject* speaker = nullptr;
    AudioSource* source = nullptr;
};

// expected is 16/64 times pitch; timeScale does not enter into it. Pitch 2 gives 0.25 * 2 = 0.5.
struct ClockCase {
    float pitch;
    float timeScale;
    float expected;  // after 16 frames of 1/64 s
};

class AudioClockTest : public AudioTest, public ::testing::WithParamInterface<ClockCase> {};

// Playback runs in real time times pitch: a paused game does not hold it.
TEST_P(AudioClockTest, PlaybackTimeIsUnscaledFrameTimeTimesPitch) {
    source->pitch = GetParam().pitch;
    rt().setTimeScale(GetParam().timeScale);
    source->play();
    EXPECT_TRUE(source->isPlaying());
    frames(16);
    EXPECT_FLOAT_EQ(source->time(), GetParam().expected);
}

// No case reaches the 1 s length of the clip, so none is disturbed by an end or a rewind. The
// fourth case has time scale 0 and must match the first. Pitch 0 holds the clock at 0.
INSTANTIATE_TEST_SUITE_P(Pitches, AudioClockTest,
                         ::testing::Values(ClockCase{1.0f, 1.0f, 0.25f}, ClockCase{2.0f, 1.0f, 0.5f},
                                           ClockCase{0.5f, 1.0f, 0.125f}, ClockCase{1.0f, 0.0f, 0.25f},
                                           ClockCase{0.0f, 1.0f, 0.0f}));

TEST_F(AudioTest, NonLoopingClipEndsAtItsLengthAndRewinds) {
    source->play();
    // One frame short of the end: 63/64 s. The 64th frame reaches 1.0 exactly, and the stop and
    // the rewind must show in that same frame.
    frames(63);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 63.0f / 64.0f);
    frames(1);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);

    source->pitch = 2.0f;  // the end comes at half the length in real time
    // Starts from 0 because the end above rewound the source. 32 frames at pitch 2 are 32/64 * 2 =
    // 1 s of clip.
    source->play();
    frames(32);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, LoopingClipWrapsAndPlaysOn) {
    source->loop = true;
    source->play();
    // 80 frames are 1.25 s, so the clip wraps once and the 0.25 s left over is kept instead of
    // starting again from 0.
    frames(80);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 16.0f / 64.0f);
}

// play() depends on the state it finds: a paused source resumes, a playing one starts over at 0,
// and a stopped one starts at its stored time. The steps below visit these states in that order.
TEST_F(AudioTest, PlayPauseStopAndClipChanges) {
    source->play();
    frames(16);
    source->pause();
    EXPECT_FALSE(source->isPlaying());
    frames(16);
    EXPECT_FLOAT_EQ(source->time(), 0.25f);  // pause keeps the time

    source->play();  // resumes
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
    frames(16);
    EXPECT_FLOAT_EQ(source->time(), 0.5f);

    source->play();  // restarts a playing source
    EXPECT_EQ(source->time(), 0.0f);
    frames(8);
    // No frame runs between the two calls, so the time must still be the 8/64 s played since the
    // restart.
    source->pause();
    source->unPause();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.125f);

    source->stop();
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    source->unPause();  // nothing was paused
    EXPECT_FALSE(source->isPlaying());

    source->setTime(0.75f);
    source->play();  // a stopped source plays from its time
    EXPECT_FLOAT_EQ(source->time(), 0.75f);
    source->setClip(song);  // even the same clip stops and rewinds
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioTest, VolumeAndTimeAreStoredClamped) {
    // NaN fails every ordered comparison, so a plain clamp could let it through; it has to land on
    // 0. The value within range must come back unchanged, hence the exact comparison.
    const std::pair<float, float> volumes[] = {{-0.5f, 0.0f}, {0.3f, 0.3f}, {1.7f, 1.0f}, {NAN, 0.0f}};
    for (auto [in, out] : volumes) {
        source->setVolume(in);
        EXPECT_EQ(source->volume(), out) << in;
    }
    // The upper bound is the length of the clip, here 1 s, so 5 becomes 1.
    const std::pair<float, float> times[] = {{-1.0f, 0.0f}, {0.3f, 0.3f}, {5.0f, 1.0f}, {NAN, 0.0f}};
    for (auto [in, out] : times) {
        source->setTime(in);
        EXPECT_EQ(source->time(), out) << in;
    }
    // Without a clip there is no length to seek in, and any time becomes 0.
    source->setClip(nullptr);
    source->setTime(0.5f);
    EXPECT_EQ(source->time(), 0.0f);
}

TEST_F(AudioTest, OneShotsOverlapAndLeaveIsPlayingAlone) {
    // One-shots have their own count and clock. They neither set isPlaying nor move time(), even
    // when the main clip runs beside them.
    source->playOneShot(pop);
    source->playOneShot(ding);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->playingOneShots(), 2);
    source->play();
    source->playOneShot(pop);
    EXPECT_EQ(source->playingOneShots(), 3);
    frames(16);  // both pops end at 0.25 s
    EXPECT_EQ(source->playingOneShots(), 1);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 0.25f);
    // Frame 32 in total, which is the 0.5 s of ding.
    frames(16);
    EXPECT_EQ(source->playingOneShots(), 0);

    // Both kinds of play share one history in the order of the calls, and entries stay after the
    // sound has ended. The time is that of the play call: just the one frame of SetUp had run by
    // then.
    const auto& h = source->history();
    ASSERT_EQ(h.size(), 4u);
    EXPECT_EQ(h[0].clip, "pop");
    EXPECT_TRUE(h[0].oneShot);
    EXPECT_EQ(h[1].clip, "ding");
    EXPECT_EQ(h[2].clip, "song");
    EXPECT_FALSE(h[2].oneShot);
    EXPECT_DOUBLE_EQ(h[2].time, 1.0 / 64.0);

    source->playOneShot(nullptr);  // nothing to play
    EXPECT_EQ(source->history().size(), 4u);
}

// A source that plays all session long keeps only its latest plays, and still counts them all.
TEST_F(AudioTest, TheHistoryOfASourceThatPlaysForEverStaysBounded) {
    // The 3 extra plays keep the total off a multiple of kHistoryKept and make it odd, so the last
    // index is even.
    const std::size_t plays = 10 * engine::AudioSource::kHistoryKept + 3;
    // No frame runs in this loop, so the bound has to hold from the play calls alone.
    for (std::size_t i = 0; i < plays; ++i) source->playOneShot(i % 2 ? pop : ding);
    EXPECT_EQ(source->playCount(), plays);
    // The size may lie anywhere between one and two times kHistoryKept, which leaves room for
    // dropping old entries in batches.
    EXPECT_LE(source->history().size(), 2 * engine::AudioSource::kHistoryKept);
    EXPECT_GE(source->history().size(), engine::AudioSource::kHistoryKept);
    // played() takes the number of the play counted from 0 over the whole session, not an index
    // into history(). Null means dropped already (0) or not yet played (plays).
    EXPECT_EQ(source->played(0), nullptr);
    EXPECT_EQ(source->played(plays), nullptr);
    ASSERT_NE(source->played(plays - 1), nullptr);
    EXPECT_EQ(source->played(plays - 1)->clip, "ding");  // plays - 1 is even
    EXPECT_EQ(source->played(plays - 1), &source->history().back());
}

enum class Silenced { SourceDisabled, ObjectInactive, ParentInactive };

class AudioSilencedTest : public AudioTest, public ::testing::WithParamInterface<Silenced> {};

// Requests on a silenced source are dropped, not kept for when it comes back.
TEST_P(AudioSilencedTest, PlayRequestsAreIgnoredNotDeferred) {
    // The parent is there in all three cases, so they differ in nothing but the switch used.
    engine::SceneObject* parent = rt().createObject("Parent");
    speaker->transform().setParent(&parent->transform());
    // Leaves a paused clip behind. Without it the unPause below would have nothing to resume and
    // would prove nothing.
    source->play();
    source->pause();
    auto silence = [&](bool off) {
        switch (GetParam()) {
            case Silenced::SourceDisabled: source->setEnabled(!off); break;
            case Silenced::ObjectInactive: speaker->setActive(!off); break;
            case Silenced::ParentInactive: parent->setActive(!off); break;
        }
    };
    silence(true);
    source->play();
    source->unPause();
    source->playOneShot(pop);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->playingOneShots(), 0);
    silence(false);
    // Gives a request that had been kept back two frames in which to show itself.
    frames(2);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->playingOneShots(), 0);
    EXPECT_EQ(source->history().size(), 1u);  // the play before the silence
}

INSTANTIATE_TEST_SUITE_P(Ways, AudioSilencedTest,
                         ::testing::Values(Silenced::SourceDisabled, Silenced::ObjectInactive,
                                           Silenced::ParentInactive));

TEST_F(AudioTest, SwitchingTheSourceOffStopsEverything) {
    source->play();
    source->playOneShot(pop);
    // 8 frames are 0.125 s, half of pop, so the one-shot is still sounding and its count can drop
    // to 0 by the switch alone.
    frames(8);
    source->setEnabled(false);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(source->time(), 0.0f);
    EXPECT_EQ(source->playingOneShots(), 0);

    source->setEnabled(true);
    source->play();
    speaker->setActive(false);
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(AudioTest, PlayOnAwakePlaysAtEachEnable) {
    AudioSource* autoSource = nullptr;
    engine::SceneObject* obj = rt().createObject("Auto");
    // Inactive before the component is added, so the source does not wake until setActive(true).
    // playOnAwake is left alone here, so this also relies on it being on by default.
    obj->setActive(false);
    autoSource = obj->addComponent<AudioSource>();
    autoSource->setClip(pop);
    EXPECT_FALSE(autoSource->isPlaying());  // never woken yet
    obj->setActive(true);
    EXPECT_TRUE(autoSource->isPlaying());
    // Disabling stops the clip and enabling starts it again, which makes the second history entry.
    autoSource->setEnabled(false);
    autoSource->setEnabled(true);
    EXPECT_TRUE(autoSource->isPlaying());
    EXPECT_EQ(autoSource->history().size(), 2u);

    auto* noClip = rt().createObject("Silent")->addComponent<AudioSource>();
    EXPECT_FALSE(noClip->isPlaying());
}

TEST_F(AudioTest, DesignerOperationsReachTheSource) {
    const engine::TypeInfo& t = source->type();
    t.findOperation("Play", engine::ArgKind::None)->call(*source, {});
    EXPECT_TRUE(source->isPlaying());
    t.findOperation("Pause", engine::ArgKind::None)->call(*source, {});
    EXPECT_FALSE(source->isPlaying());
    // A one-shot sounds although the source is paused at this point.
    t.findOperation("PlayOneShot", engine::ArgKind::Asset)->call(*source, engine::Arg::ofAsset(ding));
    EXPECT_EQ(source->playingOneShots(), 1);
    // Stop ends one-shots too, not just the main clip.
    t.findOperation("Stop", engine::ArgKind::None)->call(*source, {});
    EXPECT_EQ(source->playingOneShots(), 0);
}

// ---- video -------------------------------------------------------------------------------------

class EndWatcher : public engine::Behaviour {
    ENGINE_COMPONENT(EndWatcher, engine::Behaviour)
public:
    // The player that raised the event and the frame it happened in, so tests can check when an
    // end came and not just how often.
    std::vector<std::pair<VideoPlayer*, std::int64_t>> ends;
    bool stopOnEnd = false;
    void onEnd(VideoPlayer* vp) {
        ends.emplace_back(vp, runtime().frameCount());
        // Runs while the player is still raising its event, so this stops it from inside its own
        // update.
        if (stopOnEnd) vp->stop();
    }
};
void EndWatcher::describe(engine::TypeBuilder<EndWatcher>&) {}

class VideoTest : public support::EngineTest {
protected:
    void SetUp() override {
        startWith([this](engine::Scene& s) {
            auto* o = s.createObject("Screen");
            player = o->addComponent<VideoPlayer>();
            watcher = o->addComponent<EndWatcher>();
        });
        // Unlike the audio fixture, no extra frame is run here: frame numbers in the tests count
        // from the start.
        player->loopPointReached.add(watcher, &EndWatcher::onEnd);
    }
    VideoPlayer* player = nullptr;
    EndWatcher* watcher = nullptr;
};

TEST_F(VideoTest, EndOfAClipIsRaisedOnceAndStopsThePlayer) {
    player->setClip(std::make_shared<VideoClip>("intro", 0.5));
    player->play();
    rt().setTimeScale(0.0f);  // video runs in real time
    // The clip lasts 32 frames; after 31 nothing may have been raised.
    frames(31);
    EXPECT_TRUE(watcher->ends.empty());
    EXPECT_DOUBLE_EQ(player->time(), 31.0 / 64.0);
    frames(1);
    ASSERT_EQ(watcher->ends.size(), 1u);
    EXPECT_EQ(watcher->ends[0].first, player);
    EXPECT_EQ(watcher->ends[0].second, 32);
    EXPECT_FALSE(player->isPlaying());
    // Longer than the whole clip, so a player that had gone on would raise again.
    frames(40);
    EXPECT_EQ(watcher->ends.size(), 1u);
}

TEST_F(VideoTest, LoopingClipRaisesAtEveryWrap) {
    player->setClip(std::make_shared<VideoClip>("loop", 0.25));
    player->loop = true;
    player->play();
    // 64 frames with a wrap every 16: ends at 16, 32, 48 and 64. The last falls on the final frame
    // with nothing left over, so the time is exactly 0.
    runFor(1.0);
    ASSERT_EQ(watcher->ends.size(), 4u);
    EXPECT_EQ(watcher->ends[3].second, 64);
    EXPECT_TRUE(player->isPlaying());
    EXPECT_DOUBLE_EQ(player->time(), 0.0);

    watcher->stopOnEnd = true;  // a listener may stop it at the wrap
    runFor(0.25);
    EXPECT_EQ(watcher->ends.size(), 5u);
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(VideoTest, AZeroOrTinyLoopingClipEndsOrWrapsOncePerFrame) {
    struct Case {
        double length;
        std::size_t ends;  // after three frames
        bool playing;
    };
    // A frame covers 1e-9 s about 15.6 million times, yet raises one end, so three frames give
    // three. Length 0 ends at the first frame even with loop set, since there is nothing to wrap
    // around.
    for (Case c : {Case{0.0, 1, false}, Case{1e-9, 3, true}, Case{1e-6, 3, true}}) {
        watcher->ends.clear();
        player->setClip(std::make_shared<VideoClip>("blip", c.length));
        player->loop = true;
        player->play();
        frames(3);
        EXPECT_EQ(watcher->ends.size(), c.ends) << c.length;
        EXPECT_EQ(player->isPlaying(), c.playing) << c.length;
    }
}

TEST_F(VideoTest, NothingPlaysWithoutAClipOrWhileSwitchedOff) {
    player->play();
    EXPECT_FALSE(player->isPlaying());
    player->setClip(std::make_shared<VideoClip>("intro", 0.5));
    player->setEnabled(false);
    player->play();
    EXPECT_FALSE(player->isPlaying());
    player->setEnabled(true);
    player->play();
    // Moves the time off 0, so that the rewind can be seen.
    frames(8);
    player->sceneObject().setActive(false);  // switching off stops and rewinds
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->time(), 0.0);
}

}  // namespace

// A pitch that is not a number would leave the clock on NaN: a clip that never ends and
// one-shots that never leave. It plays at pitch 1 instead, with a warning.
TEST_F(AudioTest, APitchThatIsNotFinitePlaysAtOne) {
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()}) {
        // A stop and one frame at a valid pitch separate the values, and the log is cleared after
        // them, so the warning counted below belongs to this value.
        source->stop();
        source->pitch = 1.0f;
        frames(1);
        clearLog();
        source->pitch = bad;
        source->loop = false;
        source->play();
        for (int i = 0; i < 8; ++i) source->playOneShot(pop);
        // At pitch 1, 16 frames are the 0.25 s of pop; 48 more complete the 64 frames of song.
        frames(16);
        EXPECT_FLOAT_EQ(source->time(), 0.25f) << bad;
        EXPECT_EQ(source->playingOneShots(), 0) << bad;
        frames(48);
        EXPECT_FALSE(source->isPlaying()) << bad;
        EXPECT_GT(countLogContaining("pitch", engine::log::Level::Warning), 0) << bad;
    }
}

/*
 * Checks the timing of three audio blocks by stepping the engine frame by frame and comparing the
 * notes their events leave in a trace. The tests build and start a scene, call the component
 * directly, then let frames pass, since playback advances with them. The narration tests steer
 * playback with Play and Resume and read the position back from the source. The clip tests stamp
 * each end with the engine time, so a late or uncancelled end shows as a wrong entry.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "blocks/AudioAnimationController.hpp"
#include "blocks/AudioEventTrigger.hpp"
#include "blocks/WaitFinishAudioClip.hpp"
#include "blocks_support.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;

namespace {

class Narration : public support::EngineTest {
protected:
    Trace trace;
    AudioAnimationController* narration = nullptr;
    AudioSource* source = nullptr;

    // Leaves the source silent after one frame: playOnAwake is off, so playback waits for the
    // test's own calls. The default 20 s clip outlasts points at 5 s and 12 s, which leaves room
    // for a natural end after the last pause.
    void boot(std::vector<float> points, float length = 20.0f) {
        startWith([&](Scene& s) {
            auto* o = s.createObject("Narrator");
            source = o->addComponent<AudioSource>();
            source->playOnAwake = false;
            narration = o->addComponent<AudioAnimationController>();
            narration->audioClip = std::make_shared<AudioClip>("narracion", length);
            narration->audioSource = Ref<AudioSource>(source);
            for (std::size_t i = 0; i < points.size(); ++i) {
                AudioAnimationController::PauseEvent p;
                p.pauseTime = points[i];
                narration->pauseEvents.push_back(p);
            }
            // Listeners are added in a second loop because push_back may move the elements while
            // the vector grows; here each entry has its final place.
            for (std::size_t i = 0; i < points.size(); ++i)
                trace.on(narration->pauseEvents[i].onPauseEvent, "point " + std::to_string(i));
        });
        frames(1);
    }
    // Runs until the narration pauses (or the time is up); returns the audio time reached.
    float untilPaused(double seconds) {
        // The state is read between frames. A source already stopped on entry returns its time
        // with no frame run, and a stop undone within the same frame goes unnoticed.
        for (double t = 0; t < seconds && source->isPlaying(); t += kFrame) frames(1);
        return source->time();
    }
};

TEST_F(Narration, PausesAtEachPointAndResumeGoesOnToTheNextAndThenTheEnd) {
    boot({5.0f, 12.0f});
    narration->Play();
    EXPECT_FLOAT_EQ(untilPaused(30), 5.0f);
    EXPECT_EQ(blocks_test::systemLog().back(), "Pausado en el segundo 5");
    narration->Resume();
    EXPECT_FLOAT_EQ(untilPaused(30), 12.0f);
    EXPECT_EQ(blocks_test::systemLog().back(), "Pausado en el segundo 12");
    narration->Resume();
    EXPECT_FLOAT_EQ(untilPaused(30), 0.0f);  // played to its end and rewound
    EXPECT_EQ(trace.items, (Strings{"point 0", "point 1"}));
    // With both points passed, the index equals the list size and names no further point.
    EXPECT_EQ(narration->currentPauseIndex, 2);
}

TEST_F(Narration, ResumeWhileRunningSkipsToTheNextPointAndPausesThereAtOnce) {
    boot({5.0f, 12.0f});
    narration->Play();
    runFor(3.0);
    narration->Resume();  // at 3 s of the clip
    frames(1);
    EXPECT_FALSE(source->isPlaying());
    // Only 3 s and one frame have been played, so the source must have been moved to 5 s rather
    // than have played its way there.
    EXPECT_FLOAT_EQ(source->time(), 5.0f);
    EXPECT_EQ(trace.items, (Strings{"point 0"}));
    narration->Resume();
    runFor(3.0);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_FLOAT_EQ(source->time(), 8.0f);  // went on from 5 s
    EXPECT_FLOAT_EQ(untilPaused(30), 12.0f);
    narration->Resume();
    runFor(1.0);
    narration->Resume();  // playing after the last point: stops and stays stopped
    frames(2);
    EXPECT_FALSE(source->isPlaying());
    // The two entries belong to the points at 5 s and 12 s; the final stop is not reported as a
    // pause.
    EXPECT_EQ(countLogContaining("Pausado en el segundo"), 2);
}

TEST_F(Narration, OutOfOrderAndZeroPointsPauseAtOnce) {
    boot({0.0f, 12.0f, 5.0f});
    narration->Play();  // the 0 s point pauses within the call
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(trace.items, (Strings{"point 0"}));
    narration->Resume();
    EXPECT_FLOAT_EQ(untilPaused(30), 12.0f);
    // The points are taken in list order, not sorted. The third one, 5 s, already lies behind the
    // 12 s reached, so it is due at once and a single frame is enough.
    narration->Resume();
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"point 0", "point 1", "point 2"}));
    EXPECT_FALSE(source->isPlaying());
}

TEST_F(Narration, AListenerThatResumesAtOnceWaitsForTheFollowingPoint) {
    boot({5.0f, 12.0f});
    // Resume runs inside the pause's own event, so the source is playing again when untilPaused
    // next looks, and the first stop it sees is the one at 12 s.
    narration->pauseEvents[0].onPauseEvent.bind(narration, "Resume");
    narration->Play();
    EXPECT_FLOAT_EQ(untilPaused(30), 12.0f);
    EXPECT_EQ(trace.items, (Strings{"point 0", "point 1"}));
}

TEST_F(Narration, RepeatedRequestsKeepOneWatchAndAPointPastTheEndNeverFires) {
    boot({30.0f}, 2.0f);
    for (int i = 0; i < 50; ++i) {
        narration->Play();
        frames(1);
    }
    // 5 s outlast the 2 s clip even if the last Play had started it over, so the source ends by
    // itself well short of the point at 30 s.
    runFor(5.0);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_TRUE(trace.items.empty());
    EXPECT_EQ(narration->currentPauseIndex, 0);
}

TEST_F(Narration, MissingPiecesWarnInPlayAndAreSilentInResume) {
    boot({5.0f});
    narration->audioClip = nullptr;
    narration->Play();
    narration->Resume();
    EXPECT_EQ(countLog("AudioClip o AudioSource no asignado.", log::Level::Warning), 1);
    EXPECT_TRUE(source->history().empty());
}

// Three entries: 0 lasts 2 s, 1 lasts 1.5 s, and 2 has no clip, giving a valid index with nothing
// to play. The first two note their end with the engine time.
class ClipEvents : public support::EngineTest {
protected:
    Trace trace;
    AudioEventTrigger* trigger = nullptr;
    AudioSource* source = nullptr;
    std::vector<double> endedAt;
    void boot() {
        startWith([&](Scene& s) {
            auto* o = s.createObject("Clips");
            source = o->addComponent<AudioSource>();
            source->playOnAwake = false;
            trigger = o->addComponent<AudioEventTrigger>();
            for (auto [name, len] : {std::pair{"uno", 2.0f}, {"dos", 1.5f}, {"", 0.0f}}) {
                AudioEventTrigger::AudioEvent e;
                if (*name) e.clip = std::make_shared<AudioClip>(name, len);
                trigger->audioEvents.push_back(e);
            }
            for (int i = 0; i < 2; ++i)
                trigger->audioEvents[static_cast<std::size_t>(i)].onClipEnd.addListener(
                    [this, i] { trace.items.push_back("end " + std::to_string(i) + " @" + text::general(Time::time())); });
        });
        frames(1);
    }
};

TEST_F(ClipEvents, ANewRequestCancelsTheEndOfThePreviousOne) {
    boot();
    const double t0 = rt().time();
    trigger->PlayAudioClip(0);
    runFor(1.0);
    trigger->PlayAudioClip(1);
    trigger->PlayAudioClip(2);   // no clip: ignored, the pending end stays
    trigger->PlayAudioClip(-1);  // out of range: ignored
    // 3 is the size of the list, so the first index past its end.
    trigger->PlayAudioClip(3);
    runFor(3.0);
    // Clip 1 starts at t0 + 1 and lasts 1.5 s, hence t0 + 2.5. Clip 0 would have ended at t0 + 2,
    // inside the 4 s run, so a missing cancel would add an entry.
    EXPECT_EQ(trace.items, (Strings{"end 1 @" + text::general(t0 + 2.5)}));
    EXPECT_EQ(source->clip()->name, "dos");
}

TEST_F(ClipEvents, AClipWhoseLengthIsNotANumberEndsAtTheNextFrame) {
    boot();
    trigger->audioEvents[0].clip = std::make_shared<AudioClip>("roto", std::nanf(""));
    trigger->PlayAudioClip(0);
    frames(1);
    EXPECT_EQ(trace.items.size(), 1u);
    trigger->PlayAudioClip(1);  // a later clip still ends on its own time
    runFor(1.5);
    // Stops the test here when the second end is missing, because the next line indexes it.
    ASSERT_EQ(trace.items.size(), 2u);
    EXPECT_EQ(trace.items[1].substr(0, 5), "end 1");
}

TEST_F(ClipEvents, AClipChainedFromAnEndEventStaysCancellable) {
    boot();
    trigger->audioEvents[0].onClipEnd.bind(trigger, "PlayAudioClip", Arg::of(1));
    trigger->PlayAudioClip(0);
    runFor(2.5);  // clip 0 ended at 2 s and chained clip 1
    EXPECT_TRUE(trigger->clipPending());
    // At 2.5 s the chained clip 1 is due at 2 + 1.5 = 3.5 s. The new request replaces that with
    // 2.5 + 2 = 4.5 s, so at 4 s there is still one entry and at 5 s there are two.
    trigger->PlayAudioClip(0);  // must cancel the chained clip's end
    runFor(1.5);
    EXPECT_EQ(trace.items.size(), 1u);  // only clip 0's first end so far
    runFor(1.0);
    EXPECT_EQ(trace.items.size(), 2u);
    EXPECT_EQ(trace.items[1].substr(0, 5), "end 0");
    EXPECT_TRUE(trigger->clipPending());  // chained again
}

TEST_F(Narration, WaitFinishRaisesOnEnableAndThenEveryFrameTheSourceIsSilent) {
    WaitFinishAudioClip* waiter = nullptr;
    AudioSource* voice = nullptr;
    startWith([&](Scene& s) {
        auto* o = s.createObject("Waiter");
        voice = o->addComponent<AudioSource>();
        voice->setClip(std::make_shared<AudioClip>("voz", 0.5f));
        waiter = o->addComponent<WaitFinishAudioClip>();
        trace.on(waiter->onEnable, "enabled");
        trace.on(waiter->onFinishClip, "finished");
    });
    runFor(0.5 - kFrame);
    EXPECT_EQ(trace.items, (Strings{"enabled"}));
    frames(1);  // the clip ended at this frame's audio step
    frames(1);
    voice->play();
    voice->pause();
    frames(2);  // paused counts as silent
    // One frame after the clip's end plus two paused frames make 3. The frame in which the clip
    // ended adds none.
    EXPECT_EQ(trace.count("finished"), 3);

    waiter->turnOffWhenFinished = true;
    frames(1);
    EXPECT_FALSE(waiter->sceneObject().activeSelf());
    waiter->sceneObject().setActive(true);
    // Checked without running a frame: setActive raises the enable event within the call, while
    // the finish event, still at 4, needs a frame.
    EXPECT_EQ(trace.count("enabled"), 2);
    EXPECT_EQ(trace.count("finished"), 4);
}

}  // namespace

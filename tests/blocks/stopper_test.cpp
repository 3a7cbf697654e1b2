/*
 * Tests a component that plays one animator state against its own clock and raises timed entries,
 * some of which pause it, and a key-driven helper that steps and freezes an animator. The stopper
 * starts paused, so a test has to call ResumeAnimation before the clock moves; SetAnimationTime
 * jumps without resuming. The hasExecuted flag on each entry ties these paths together: it decides
 * whether the frame update or a resume still has that entry to raise.
 */
#include <gtest/gtest.h>

#include "blocks/AnimationControllerTest.hpp"
#include "blocks/AnimationStopper.hpp"
#include "blocks_support.hpp"
#include "engine/input.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;

namespace {

Asset<AnimatorController> demoController(bool loop = false) {
    auto ctrl = std::make_shared<AnimatorController>();
    auto& layer = ctrl->addLayer("Base Layer");
    layer.addState("Idle", 1.0f);
    // At 100 s long, one hundredth of normalized time is one second, which is what stateTime
    // relies on. Idle is added first, so Demo has to be asked for by name.
    layer.addState("Demo", 100.0f, loop);
    return ctrl;
}

class Stopper : public support::EngineTest {
protected:
    Trace trace;
    AnimationStopper* stopper = nullptr;
    Animator* animator = nullptr;

    // Entries as (time, automatic pause).
    void boot(std::vector<std::pair<float, bool>> entries) {
        startWith([&](Scene& s) {
            auto* o = s.createObject("Demo");
            animator = o->addComponent<Animator>();
            animator->controller = demoController();
            stopper = o->addComponent<AnimationStopper>();
            stopper->animator = Ref<Animator>(animator);
            stopper->animationName = "Demo";
            for (auto [t, pause] : entries) {
                AnimationStopper::TimedPauseEvent e;
                e.pauseTime = t;
                e.automaticPause = pause;
                stopper->animationEvents.push_back(e);
            }
            // A second loop, because push_back may relocate the entries already stored; the trace
            // is attached once the vector has its final size.
            for (std::size_t i = 0; i < entries.size(); ++i)
                trace.on(stopper->animationEvents[i].onPauseEvent, "entry " + std::to_string(i));
        });
        frames(1);
    }
    float stateTime() const { return animator->currentStateInfo(0).normalizedTime * 100.0f; }
};

TEST_F(Stopper, StartsFrozenThenFiresAndFreezesAtAnAutomaticPause) {
    boot({{2.0f, true}, {5.0f, false}});
    runFor(1.0);
    EXPECT_TRUE(stopper->paused());
    EXPECT_FLOAT_EQ(stateTime(), 0.0f);
    EXPECT_EQ(stopper->clock(), 0.0f);
    // One line from the frame in boot and 64 from the second above: the length is logged while
    // paused too.
    EXPECT_EQ(countLog("100", log::Level::Info), 65);  // the state's length, every frame
    stopper->ResumeAnimation();
    runFor(2.0);
    EXPECT_EQ(trace.items, (Strings{"entry 0"}));
    EXPECT_TRUE(stopper->paused());
    EXPECT_EQ(animator->speed, 0.0f);
    EXPECT_FLOAT_EQ(stopper->clock(), 2.0f);
    stopper->ResumeAnimation();
    runFor(3.0);
    EXPECT_EQ(trace.items, (Strings{"entry 0", "entry 1"}));
    EXPECT_FALSE(stopper->paused());
}

TEST_F(Stopper, EntriesDueInOneLongFrameFireInConsecutiveFramesEarliestFirst) {
    boot({{3.01f, false}, {3.0f, false}, {1.0f, false}});
    stopper->ResumeAnimation();
    // A single 4 s frame makes all three entries due at once. Each frame raises one, ordered by
    // pauseTime and not by array position: 1.0, 3.0, then 3.01.
    rt().setFrameDelta(4.0);
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"entry 2"}));
    rt().setFrameDelta(kFrame);
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"entry 2", "entry 1"}));
    frames(1);
    EXPECT_EQ(trace.items, (Strings{"entry 2", "entry 1", "entry 0"}));
}

TEST_F(Stopper, ResumeFiresTheEntriesDueWhilePausedInArrayOrderUntilAnAutomaticPause) {
    boot({{1.0f, false}, {0.5f, true}, {0.2f, false}});
    stopper->SetAnimationTime(0.9f);  // marks 0.5 and 0.2 done, raises nothing
    // Clearing the flags makes both entries due again while the clock stands at 0.9. Resume walks
    // the array, not the times: entry 0 at 1.0 is not due, entry 1 fires and pauses, and entry 2
    // waits for the next resume although its time is earlier.
    stopper->animationEvents[1].hasExecuted = false;
    stopper->animationEvents[2].hasExecuted = false;
    stopper->ResumeAnimation();
    EXPECT_EQ(trace.items, (Strings{"entry 1"}));  // stopped at the automatic pause
    stopper->ResumeAnimation();
    EXPECT_EQ(trace.items, (Strings{"entry 1", "entry 2"}));
}

TEST_F(Stopper, JumpsMarkEarlierEntriesAndRaiseAnExactHit) {
    boot({{2.0f, true}, {4.0f, false}});
    // Entry 0 lies before the target, so it is marked done without being raised; entry 1 lies
    // exactly on it and is raised.
    stopper->SetAnimationTime(4.0f);
    EXPECT_EQ(trace.items, (Strings{"entry 1"}));
    EXPECT_TRUE(stopper->animationEvents[0].hasExecuted);
    EXPECT_NEAR(stateTime(), 4.0f + 1.1f, 1e-3f);  // time / 100 + 0.011 of a 100 s state
    EXPECT_TRUE(stopper->paused());
    stopper->SetAnimationTime(1.0f);  // backwards: raises nothing, re-arms nothing
    EXPECT_EQ(trace.items.size(), 1u);
    // Entry 0 has been marked done since the first jump, so an exact hit raises its list whatever
    // the flag says.
    stopper->SetAnimationTime(2.0f);  // exactly on an entry: raised again, no automatic pause applied
    EXPECT_EQ(trace.items, (Strings{"entry 1", "entry 0"}));
    EXPECT_TRUE(stopper->paused());
}

TEST_F(Stopper, AJumpThenResumeRaisesOnlyWhatIsDue) {
    boot({{2.0f, false}, {4.0f, false}});
    stopper->SetAnimationTime(2.0f);
    // The jump has already raised entry 0 and marked it done, so neither the resume nor the next
    // frame raises it again.
    stopper->ResumeAnimation();
    EXPECT_EQ(trace.items, (Strings{"entry 0"}));
    frames(1);
    EXPECT_EQ(trace.items.size(), 1u);
}

TEST_F(Stopper, SharedEventIndexesAndBadIndexesRaiseSafely) {
    boot({{0.5f, false}, {1.0f, false}});
    stopper->animationEvents[1].eventIndex = 0;  // shares entry 0's list
    // Neither 7 nor -1 names an entry, and the trace below shows that these calls raise nothing.
    stopper->LaunchCustomEvents(7);
    stopper->LaunchCustomEvents(-1);
    stopper->ResumeAnimation();
    runFor(1.1);
    EXPECT_EQ(trace.items, (Strings{"entry 0", "entry 0"}));
    // From here on entry 0's list calls back into ResumeAnimation while it is being raised. The
    // new entry at 1.2 has to count as done before its list runs, or the nested resume would find
    // it due and raise it again; the count goes from 2 to 3 only.
    stopper->animationEvents[0].onPauseEvent.bind(stopper, "ResumeAnimation");
    stopper->animationEvents.push_back({});
    stopper->animationEvents.back().pauseTime = 1.2f;
    stopper->animationEvents.back().eventIndex = 0;
    runFor(0.5);  // a listener that resumes from inside its own entry fires it once
    EXPECT_EQ(trace.count("entry 0"), 3);
}

class DevKeys : public support::EngineTest {};

TEST_F(DevKeys, StepsWrapTheLoopClampAndFreeze) {
    struct Case {
        bool loop;
        float at;
        KeyCode key;
        float expected;
    };
    // A key step is 0.1 of the state. Without a loop 0.95 + 0.1 is cut to 1 and 0.05 - 0.1 to 0;
    // with a loop 1.3 first drops its whole turn, giving 0.3 + 0.1 = 0.4.
    for (Case c : {Case{false, 0.95f, KeyCode::D, 1.0f}, Case{false, 0.05f, KeyCode::A, 0.0f},
                   Case{true, 1.3f, KeyCode::D, 0.4f}}) {
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_.reset();
        rt_ = std::make_unique<Runtime>(config);
        Animator* animator = nullptr;
        startWith([&](Scene& s) {
            auto* o = s.createObject("Dev");
            animator = o->addComponent<Animator>();
            animator->controller = demoController(c.loop);
            o->addComponent<AnimationControllerTest>();
        });
        frames(1);
        animator->play("Demo", 0, c.at);
        Input::current().queueKey(c.key, true);
        frames(1);
        EXPECT_NEAR(animator->currentStateInfo(0).normalizedTime, c.expected, 1e-5f) << c.at;
        // The step also stops playback, which keeps the state at the stepped time.
        EXPECT_EQ(animator->speed, 0.0f);
    }
}

TEST_F(DevKeys, PTogglesTheSpeedAndAMissingAnimatorIsReportedOnce) {
    Animator* animator = nullptr;
    startWith([&](Scene& s) {
        auto* o = s.createObject("Dev");
        animator = o->addComponent<Animator>();
        animator->controller = demoController();
        o->addComponent<AnimationControllerTest>();
        s.createObject("Bare")->addComponent<AnimationControllerTest>();
    });
    frames(1);
    Input::current().queueKey(KeyCode::P, true);
    frames(1);
    EXPECT_EQ(animator->speed, 0.0f);
    // The key has to go up and a frame has to pass before the second press counts as a new one and
    // toggles the speed back.
    Input::current().queueKey(KeyCode::P, false);
    frames(1);
    Input::current().queueKey(KeyCode::P, true);
    frames(1);
    EXPECT_EQ(animator->speed, 1.0f);
    // The bare object lived through all four frames, yet the error was logged once.
    EXPECT_EQ(countLog("No se encontró un componente Animator en este objeto.", log::Level::Error), 1);
}

}  // namespace

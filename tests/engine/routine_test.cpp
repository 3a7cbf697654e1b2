/*
 * Runs coroutine routines on a Runner behaviour against a stepped frame clock and checks when, and
 * whether, their bodies resume. The bodies append words to the runner's log, some with the frame
 * number, so comparing the log proves order and timing at once. A test starts a routine through
 * startRoutine, steps time with frames or runFor, and then reads the log or the returned handle.
 * The later tests turn to lifetime: conditions that end their own routine, and routines started on
 * a behaviour whose destruction has already run.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;

namespace {

class Runner : public Behaviour {
    ENGINE_COMPONENT(Runner, Behaviour)
public:
    std::vector<std::string> log;
    // Filled in by a test once startRoutine has returned, so that a wait condition can stop the
    // very routine it belongs to. This works because the condition is first checked in a later
    // frame, not inside the starting call.
    RoutineHandle handle;

    // The tag is taken by value because the body outlives the call that made it: the coroutine
    // frame keeps its own copy, while a reference to a caller's temporary would dangle after the
    // first wait.
    Routine waitThen(double s, std::string tag) {
        log.push_back(tag + ".begin");
        co_await waitSeconds(s);
        log.push_back(tag + ".end@" + std::to_string(runtime().frameCount()));
    }
    Routine inner() {
        log.push_back("inner.begin");
        co_await waitSeconds(0.5);
        log.push_back("inner.end");
    }
    Routine outer() {
        log.push_back("outer.begin");
        // Awaiting another routine runs it as part of this one, so outer() goes on only after
        // inner() has run to its end.
        co_await inner();
        log.push_back("outer.after@" + std::to_string(runtime().frameCount()));
    }
    Routine selfStopping() {
        log.push_back("a");
        stopAllRoutines();
        log.push_back("b");  // runs on to its next wait
        co_await nextFrame();
        log.push_back("never");
    }
    Routine throwing() {
        co_await nextFrame();
        throw MissingReference("gone");
    }
    // The condition is owned by the coroutine frame and then moved into the wait, so a lambda
    // passed as a temporary stays alive for as long as it is being checked.
    Routine untilThenLog(std::function<bool()> pred) {
        co_await waitUntil(std::move(pred));
        log.push_back("until");
    }
    Routine quick() {
        ++quicks;
        co_return;
    }
    // Each quick() ends without waiting, so the whole loop runs in one go. If every finished inner
    // routine resumed this one through a nested call, the stack would deepen with n.
    Routine chain(int n) {
        for (int i = 0; i < n; ++i) co_await quick();
        log.push_back("chain.done");
    }
    Routine stopThenAwait() {
        log.push_back("stopping");
        stopAllRoutines();
        co_await inner();  // a co_await like any other: the body ends here
        log.push_back("never");
    }
    // waitFirst decides where the stop happens: false stops while startRoutine is still on the
    // stack, true stops from a frame's own resumption one frame later.
    Routine innerStopsItsTask(bool waitFirst) {
        if (waitFirst) co_await nextFrame();
        log.push_back("inner.stops");
        stopAllRoutines();
    }
    Routine outerOfStopper(bool waitFirst) {
        co_await innerStopsItsTask(waitFirst);
        log.push_back("outer.never");
    }
    Routine untilThrows() {
        // The return type has to be written out: a lambda that only throws is deduced to return
        // void and would not convert to a condition returning bool.
        co_await waitUntil([]() -> bool { throw MissingReference("condition gone"); });
        log.push_back("after.until");
    }
    int quicks = 0;
    std::function<void(Runner&)> onUpdate;

protected:
    void update() override {
        if (onUpdate) onUpdate(*this);
    }

public:
    Routine realtime() {
        co_await waitRealtime(0.25);
        log.push_back("real");
    }
};
void Runner::describe(TypeBuilder<Runner>&) {}

class Routines : public support::EngineTest {
protected:
    Runner* r = nullptr;
    SceneObject* o = nullptr;
    // The object and its runner belong to the scene; r and o merely point at them and must not be
    // used after a test has destroyed them and run a frame.
    void SetUp() override {
        startWith([&](Scene& s) {
            o = s.createObject("R");
            r = o->addComponent<Runner>();
        });
    }
};

TEST_F(Routines, FirstSegmentRunsInsideTheCall) {
    // No frame is stepped here, so the entry can only have come from the part of the body before
    // its first wait.
    r->startRoutine(r->waitThen(1.0, "w"));
    EXPECT_EQ(r->log, (std::vector<std::string>{"w.begin"}));
}

TEST_F(Routines, WaitsEndOnTheExactFrameInGameTime) {
    struct Case { double wait; std::int64_t frame; };
    // Frames last 1/64 s, so 1.0 s gives 64 frames and 2.5 s gives 160. Zero, a negative wait and
    // a wait of exactly one frame share the smallest result: the next frame.
    for (Case c : {Case{1.0, 64}, Case{2.5, 160}, Case{0.0, 1}, Case{-1.0, 1}, Case{kFrame, 1}}) {
        r->log.clear();
        // The frame count keeps rising from case to case, so the expected end is counted from the
        // frame in which this wait began.
        std::int64_t base = rt().frameCount();
        r->startRoutine(r->waitThen(c.wait, "w"));
        // The two spare frames let a wait that ends late still write its entry, so the failure
        // then shows the wrong frame number and not just a missing line.
        frames(static_cast<int>(c.frame) + 2);
        ASSERT_EQ(r->log.size(), 2u) << c.wait;
        EXPECT_EQ(r->log[1], "w.end@" + std::to_string(base + c.frame)) << c.wait;
    }
}

TEST_F(Routines, TimeScaleZeroHoldsGameWaitsButNotRealtimeWaits) {
    r->startRoutine(r->waitThen(0.25, "g"));
    r->startRoutine(r->realtime());
    // The scale is changed after both waits have begun, which shows that a wait follows the
    // running game clock and does not fix a wall-clock end when it starts.
    rt().setTimeScale(0.0f);
    runFor(1.0);
    EXPECT_EQ(r->log, (std::vector<std::string>{"g.begin", "real"}));
    rt().setTimeScale(1.0f);
    // The held wait has its full 0.25 s still to go, because no game time passed during the second
    // spent at scale zero.
    runFor(0.25);
    EXPECT_EQ(r->log.size(), 3u);
}

TEST_F(Routines, DeactivationStopsThemForGoodDisablingDoesNot) {
    r->startRoutine(r->waitThen(0.5, "a"));
    r->setEnabled(false);
    runFor(0.5);
    EXPECT_EQ(r->log.size(), 2u);  // disabled: still ran

    r->log.clear();
    auto h = r->startRoutine(r->waitThen(0.5, "b"));
    EXPECT_TRUE(h.running());
    o->setActive(false);
    EXPECT_FALSE(h.running());
    // The two questions differ: the handle's truth value says that a routine was once started,
    // running() says that it has not ended yet.
    EXPECT_TRUE(static_cast<bool>(h));  // the handle stays set
    o->setActive(true);
    runFor(1.0);
    EXPECT_EQ(r->log, (std::vector<std::string>{"b.begin"}));
}

TEST_F(Routines, StartingOnAnInactiveObjectIsRefused) {
    o->setActive(false);
    // The Routine object is created before startRoutine can refuse it, so the empty log also shows
    // that making one executes none of its body.
    auto h = r->startRoutine(r->waitThen(0.1, "x"), "X");
    EXPECT_FALSE(static_cast<bool>(h));
    EXPECT_TRUE(r->log.empty());
    EXPECT_EQ(countLogContaining("couldn't be started", log::Level::Error), 1);
}

TEST_F(Routines, NestedAwaitResumesTheCallerInTheSameFrame) {
    r->startRoutine(r->outer());
    runFor(0.5);
    ASSERT_EQ(r->log.size(), 4u);
    EXPECT_EQ(r->log[2], "inner.end");
    // The inner wait of 0.5 s ends at frame 0.5 * 64 = 32, and the caller goes on in that same
    // frame without losing one to the hand-over.
    EXPECT_EQ(r->log[3], "outer.after@32");
}

TEST_F(Routines, StopByNameHandleAndSelfStop) {
    r->startRoutine(r->waitThen(0.5, "a"), "A");
    r->startRoutine(r->waitThen(0.5, "b"), "B");
    auto hc = r->startRoutine(r->waitThen(0.5, "c"));
    r->stopRoutines("A");
    r->stopRoutine(hc);
    r->stopRoutine(hc);  // already ended: nothing
    runFor(1.0);
    // All three first segments ran at their start, so only the ends tell them apart: A was stopped
    // by name, c by handle, and B ran out its 32 frames.
    EXPECT_EQ(r->log, (std::vector<std::string>{"a.begin", "b.begin", "c.begin", "b.end@32"}));

    r->log.clear();
    r->startRoutine(r->selfStopping());
    runFor(0.1);
    EXPECT_EQ(r->log, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Routines, AStoppedRoutineStartsNoInnerRoutineAndAStoppingInnerOneResumesNoCaller) {
    auto h = r->startRoutine(r->stopThenAwait());
    EXPECT_FALSE(h.running());
    for (bool waitFirst : {false, true}) {
        auto g = r->startRoutine(r->outerOfStopper(waitFirst));
        frames(3);
        EXPECT_FALSE(g.running());
    }
    // Forty frames outlast the 32 of inner()'s wait, so an inner routine started by mistake would
    // have written both of its entries by now.
    frames(40);
    EXPECT_EQ(r->log, (std::vector<std::string>{"stopping", "inner.stops", "inner.stops"}));
}

TEST_F(Routines, ALongChainOfRoutinesThatEndAtOnceDoesNotGrowTheStack) {
    r->startRoutine(r->chain(200000));
    // Checked without stepping a frame: all 200000 inner routines began and ended inside the
    // single startRoutine call.
    EXPECT_EQ(r->quicks, 200000);
    EXPECT_EQ(r->log, (std::vector<std::string>{"chain.done"}));
}

TEST_F(Routines, AConditionThatThrowsEndsTheRoutineLoggedOnce) {
    auto h = r->startRoutine(r->untilThrows());
    r->startRoutine(r->waitThen(0.1, "ok"));
    runFor(0.25);
    EXPECT_FALSE(h.running());
    // The healthy routine beside it is untouched: 0.1 s is 6.4 frames, so it ends at frame 7.
    EXPECT_EQ(r->log, (std::vector<std::string>{"ok.begin", "ok.end@7"}));
    EXPECT_EQ(countLogContaining("condition gone", log::Level::Debug), 1);
}

TEST_F(Routines, AWaitStartedInsideUpdateNeverEndsInThatFrame) {
    frames(2);
    r->onUpdate = [](Runner& self) {
        self.startRoutine(self.waitThen(0.0, "zero"));
        self.startRoutine(self.waitThen(-1.0, "negative"));
        // Clearing the hook keeps later frames from starting the two waits again. They begin in
        // frame 3 and are due at once, yet end in frame 4.
        self.onUpdate = nullptr;
    };
    frames(3);
    EXPECT_EQ(r->log, (std::vector<std::string>{"zero.begin", "negative.begin", "zero.end@4", "negative.end@4"}));
}

TEST_F(Routines, AnExceptionEndsTheRoutineAndIsLoggedAtDebug) {
    r->startRoutine(r->throwing());
    r->startRoutine(r->waitThen(0.1, "ok"));
    runFor(0.25);
    EXPECT_EQ(r->log.size(), 2u);
    EXPECT_EQ(countLogContaining("gone", log::Level::Debug), 1);
}

TEST_F(Routines, AConditionMayStartRoutinesWhileTheWaitsAreChecked) {
    int checks = 0;
    // Many waiting routines, so that the list grows past its capacity inside the check.
    for (int i = 0; i < 64; ++i) r->startRoutine(r->waitThen(10.0, "w"));
    r->startRoutine(r->untilThenLog([&] {
        // The condition adds 64 waits on each of its two checks, 128 in all, while the list
        // holding it is being walked. Their 0.1 s is 7 frames, and the first 64 waits of 10 s stay
        // pending throughout.
        for (int i = 0; i < 64; ++i) r->startRoutine(r->waitThen(0.1, "n"));
        return ++checks == 2;
    }));
    frames(3);
    EXPECT_EQ(checks, 2);
    EXPECT_EQ(std::count(r->log.begin(), r->log.end(), "until"), 1);
    runFor(0.2);
    // rfind with position 0 can match at the very start only, so this counts entries that begin
    // with "n.end" and skips the "n.begin" ones.
    EXPECT_EQ(std::count_if(r->log.begin(), r->log.end(), [](const std::string& s) { return s.rfind("n.end", 0) == 0; }), 128);
}

TEST_F(Routines, DestroyingTheOwnerEndsThem) {
    r->startRoutine(r->waitThen(0.5, "a"));
    rt().destroy(o);
    runFor(1.0);  // the frame is gone with the runner; nothing resumes into freed memory
    EXPECT_EQ(rt().find("R"), nullptr);
}

}  // namespace

namespace {

// The condition itself ends its routine (the whole routine, or by deactivating the object), then
// goes on using what it holds: nothing of the task may be freed under it.
TEST_F(Routines, AConditionThatEndsItsOwnRoutineRunsToItsEnd) {
    struct Case {
        const char* name;
        std::function<void(Runner&)> end;
    };
    const std::vector<Case> cases = {
        {"stop all", [](Runner& self) { self.stopAllRoutines(); }},
        {"stop by handle", [](Runner& self) { self.stopRoutine(self.handle); }},
        {"deactivate", [](Runner& self) { self.sceneObject().setActive(false); }},
    };
    for (const Case& c : cases) {
        SceneObject* obj = rt().createObject(c.name);
        auto* runner = obj->addComponent<Runner>();
        const std::string held(64, 'h');  // beyond any small-buffer storage: it lives with the condition
        std::vector<std::string> seen;
        auto end = c.end;
        // The string is read after end() has stopped the routine, which is the moment a task freed
        // too early would have taken the captures with it. Returning true afterwards must not
        // resume the body.
        runner->handle = runner->startRoutine(runner->untilThenLog([runner, held, end, &seen] {
            end(*runner);
            seen.push_back(held);
            return true;
        }));
        // The second frame would check a surviving condition again and put a second entry into
        // seen.
        frames(2);
        EXPECT_EQ(seen, std::vector<std::string>{held}) << c.name;
        EXPECT_TRUE(runner->log.empty()) << c.name;  // ended: never resumed
        EXPECT_FALSE(runner->handle.running()) << c.name;
        rt().destroy(obj);
    }
    frames(1);
}

// A free function, so its body depends on no behaviour: whatever startRoutine does with it can be
// told from the marks alone. An accepted start would write "began" before the call returned.
Routine markInto(std::vector<std::string>* marks) {
    marks->push_back("began");
    co_await nextFrame();
    marks->push_back("resumed");
}

// Its onDestroyed starts a routine on another behaviour.
class Mourner : public Behaviour {
    ENGINE_COMPONENT(Mourner, Behaviour)
public:
    Runner* target = nullptr;
    std::vector<std::string>* marks = nullptr;

protected:
    void onDestroyed() override { target->startRoutine(markInto(marks)); }
};
void Mourner::describe(TypeBuilder<Mourner>&) {}

TEST_F(Routines, ABehaviourWhoseDestructionRanStartsNoRoutine) {
    std::vector<std::string> marks;
    auto* mourner = o->addComponent<Mourner>();
    mourner->target = r;
    mourner->marks = &marks;
    rt().destroy(r);  // gone first in the batch, still in memory while the batch runs
    // The order of the two destroy calls is the point: the mourner's onDestroyed has to run once
    // the target's destruction is over.
    rt().destroy(mourner);
    frames(2);
    EXPECT_TRUE(marks.empty());
}

}  // namespace

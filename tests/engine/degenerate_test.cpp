// Hostile orders and degenerate numbers: batches of destructions seen from inside, frames asked
// for from inside a frame, time settings of 0, NaN and huge, calls cancelled and made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

// Writes what it sees of its siblings (and of the first, "K0") while it is destroyed.
class SiblingWatcher : public Behaviour {
    ENGINE_COMPONENT(SiblingWatcher, Behaviour)
public:
    std::vector<std::string>* seen = nullptr;
    std::vector<Ref<SceneObject>> others;

protected:
    void onDestroyed() override {
        int alive = 0;
        for (auto& o : others) alive += o ? 1 : 0;
        int listed = 0;
        if (SceneObject* p = sceneObject().parentObject()) listed = static_cast<int>(p->childObjects().size());
        seen->push_back(objectName() + " alive=" + std::to_string(alive) + " listed=" + std::to_string(listed) +
                        " found=" + (runtime().find("K0") ? "yes" : "no"));
    }
};
void SiblingWatcher::describe(TypeBuilder<SiblingWatcher>&) {}

class Degenerate : public support::EngineTest {
protected:
    Probe* a = nullptr;
    void SetUp() override {
        trace().clear();
        startWith([&](Scene& s) { a = probe::addProbe(s.createObject("A"), "a"); });
        frames(1);
        trace().clear();
    }
};

TEST_F(Degenerate, SiblingsDestroyedTogetherAreGoneForThoseThatFollow) {
    SceneObject* parent = rt().createObject("P");
    std::vector<std::string> seen;
    std::vector<SiblingWatcher*> kids;
    for (int i = 0; i < 3; ++i) {
        SceneObject* k = rt().createObject("K" + std::to_string(i), parent);
        auto* w = k->addComponent<SiblingWatcher>();
        w->seen = &seen;
        kids.push_back(w);
    }
    for (auto* w : kids)
        for (auto* o : kids)
            if (o != w) w->others.emplace_back(&o->sceneObject());
    for (auto* w : kids) rt().destroy(&w->sceneObject());
    frames(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"K0 alive=2 listed=3 found=yes", "K1 alive=1 listed=2 found=no",
                                               "K2 alive=0 listed=1 found=no"}));
    EXPECT_TRUE(parent->childObjects().empty());
    EXPECT_EQ(parent->transform().childCount(), 0);
}

TEST_F(Degenerate, FramesAskedForFromInsideAFrameAreRefused) {
    int updates = 0;
    a->onUpdate = [&](Probe&) {
        ++updates;
        rt().step();
        rt().runFor(1e9);
    };
    std::int64_t before = rt().frameCount();
    frames(2);
    EXPECT_EQ(rt().frameCount(), before + 2);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(countLogContaining("from inside a frame", log::Level::Error), 4);
}

TEST_F(Degenerate, TimeSettingsThatCannotWorkAreRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const float fnan = std::numeric_limits<float>::quiet_NaN();
    rt().setFixedDeltaTime(0.0f);
    rt().setFixedDeltaTime(-1.0f);
    rt().setFixedDeltaTime(fnan);
    rt().setFrameDelta(0.0);
    rt().setFrameDelta(std::numeric_limits<double>::infinity());
    rt().setFrameDelta(nan);
    rt().setTimeScale(fnan);
    EXPECT_EQ(countLogContaining("refused", log::Level::Error), 7);
    EXPECT_FLOAT_EQ(rt().fixedDeltaTime(), 0.02f);
    EXPECT_DOUBLE_EQ(rt().frameDelta(), kFrame);
    EXPECT_FLOAT_EQ(rt().timeScale(), 1.0f);
    double t = rt().time();
    frames(1);
    EXPECT_DOUBLE_EQ(rt().time(), t + kFrame);
}

TEST_F(Degenerate, RunningForATimeWithoutAWholeNumberOfFramesIsRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double seconds;
        bool refused;  // else simply no frame
    };
    const std::vector<Case> cases = {
        {std::numeric_limits<double>::quiet_NaN(), true}, {inf, true}, {1e300, true},
        {-inf, false}, {-1e300, false}, {0.0, false},
    };
    for (const Case& c : cases) {
        clearLog();
        const std::int64_t before = rt().frameCount();
        runFor(c.seconds);
        EXPECT_EQ(rt().frameCount(), before) << c.seconds;
        EXPECT_EQ(countLogContaining("Frames refused", log::Level::Error), c.refused ? 1 : 0) << c.seconds;
    }
    runFor(2 * kFrame);
    EXPECT_EQ(countLogContaining("Frames refused"), 0);
}

TEST_F(Degenerate, AHugeTimeScaleCapsTheFixedStepsOfAFrame) {
    rt().setTimeScale(1e6f);
    frames(1);  // 15 625 s of game time: far more fixed steps than one frame may take
    EXPECT_EQ(countLogContaining("fixed steps skipped", log::Level::Warning), 1);
    rt().setTimeScale(1.0f);
    clearLog();
    frames(3);
    EXPECT_EQ(countLogContaining("fixed steps skipped"), 0);
}

TEST_F(Degenerate, DelayedCallsWithDegenerateTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    a->invoke("Count", nan);
    a->invokeRepeating("Count", 0.0, nan);
    a->invokeRepeating("Count", 0.0, std::numeric_limits<double>::infinity());
    EXPECT_EQ(countLog("A delayed call of 'Count' needs a finite delay", log::Level::Error), 1);
    EXPECT_EQ(countLogContaining("needs a period above 0", log::Level::Error), 2);
    EXPECT_FALSE(a->isInvoking());

    // A period far below the frame: it catches up, but the frame ends.
    a->invokeRepeating("Count", 0.0, 1e-9);
    frames(1);
    EXPECT_GT(a->counter, 100);
    EXPECT_LE(a->counter, 10000);
    EXPECT_EQ(countLogContaining("fell too far behind", log::Level::Warning), 1);
    a->cancelInvoke();
    trace().clear();
}

// A period below the spacing of numbers at the call's time does not move its due time: each
// frame's catch-up still ends, and the call keeps coming in the frames after.
TEST_F(Degenerate, RepeatingCallsWhosePeriodCannotMoveTheirDueTimeStillEndEachFrame) {
    struct Case {
        const char* name;
        double startAt;  // game time when the call is made
        double period;
        float timeScale;
    };
    const std::vector<Case> cases = {
        {"tiny period", 1.0, 1e-300, 1.0f},
        {"smallest period", 1.0, std::numeric_limits<double>::denorm_min(), 1.0f},
        {"huge time", 0.0, 1.0, 1e20f},  // time passes 1e18 s: a second is below its spacing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (rt().time() < c.startAt) runFor(c.startAt - rt().time());
        clearLog();
        a->counter = 0;
        a->invokeRepeating("Count", 0.0, c.period);
        rt().setTimeScale(c.timeScale);
        for (int f = 1; f <= 3; ++f) {
            frames(1);
            EXPECT_GT(a->counter, 0);
            EXPECT_LE(a->counter, f * 10000);
        }
        EXPECT_EQ(countLog("Repeating call of 'Count' fell too far behind: periods skipped", log::Level::Warning), 3);
        a->cancelInvoke();
        rt().setTimeScale(1.0f);
    }
    trace().clear();
}

// Asking again for a destruction already asked for adds nothing: the earliest wins, and requests
// made every frame with a delay longer than the session do not pile up.
TEST_F(Degenerate, ADestructionAskedForEveryFrameStaysFlatAndTheEarliestWins) {
    SceneObject* o = rt().createObject("O");
    Ref<SceneObject> kept = o;
    SceneObject* other = rt().createObject("Other");
    rt().destroy(o, 20.0);
    std::size_t most = 0;
    for (int f = 0; f < 64 * 19; ++f) {
        rt().destroy(o, 1e9);
        rt().destroy(o, std::numeric_limits<double>::infinity());
        rt().destroy(other, 1e9);
        frames(1);
        most = std::max(most, rt().destructionsPending());
    }
    EXPECT_LE(most, 2u * 2u + 64u + 3u);
    EXPECT_TRUE(kept);
    runFor(1.0 + 1e-3);
    EXPECT_FALSE(kept);
}

namespace {
Routine waitThenMark(double seconds, std::vector<std::string>* marks, std::string name) {
    co_await waitSeconds(seconds);
    marks->push_back(std::move(name));
}
Routine waitRealtimeThenMark(double seconds, std::vector<std::string>* marks, std::string name) {
    co_await waitRealtime(seconds);
    marks->push_back(std::move(name));
}
}  // namespace

// A NaN due time would sit among the others and hold back every wait behind it.
TEST_F(Degenerate, AWaitOfNaNEndsAtTheNextFrameAndHoldsNoOtherWait) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<std::string> marks;
    a->startRoutine(waitThenMark(0.5, &marks, "half"));
    a->startRoutine(waitThenMark(nan, &marks, "nan"));
    a->startRoutine(waitRealtimeThenMark(nan, &marks, "real nan"));
    a->startRoutine(waitThenMark(1.0, &marks, "one"));
    EXPECT_EQ(countLog("A wait whose length is not a number ends at the next frame", log::Level::Warning), 2);
    frames(1);
    EXPECT_EQ(marks, (std::vector<std::string>{"nan", "real nan"}));
    runFor(1.0);
    EXPECT_EQ(marks, (std::vector<std::string>{"nan", "real nan", "half", "one"}));
}

TEST_F(Degenerate, ADestructionWithANaNDelayIsRefused) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    SceneObject* o = rt().createObject("O");
    Ref<Probe> p = probe::addProbe(o, "o");
    Ref<SceneObject> kept = o;
    rt().destroy(p.get(), nan);
    rt().destroy(o, nan);
    EXPECT_EQ(countLog("A destruction needs a delay that is a number", log::Level::Error), 2);
    frames(2);
    EXPECT_TRUE(kept);
    EXPECT_TRUE(p);
    rt().destroy(o, 0.0);  // a number still works
    frames(1);
    EXPECT_FALSE(p);
}

TEST_F(Degenerate, CallsCancelledAndMadeAgainRunOnlyAsLastScheduled) {
    for (int i = 0; i < 1000; ++i) {
        a->invoke("Count", 0.25);
        a->cancelInvoke("Count");
    }
    a->invoke("Count", 0.5);
    runFor(0.25);
    EXPECT_EQ(a->counter, 0);
    EXPECT_TRUE(a->isInvoking("Count"));
    runFor(0.25);
    EXPECT_EQ(a->counter, 1);
    EXPECT_FALSE(a->isInvoking());

    // A call that cancels itself and schedules itself again from inside.
    a->onHook = [](Probe& p) {
        p.cancelInvoke("Hook");
        if (p.counter++ < 3) p.invoke("Hook", 0.0);
    };
    a->counter = 0;
    a->invokeRepeating("Hook", 0.0, 1.0);
    frames(6);
    EXPECT_EQ(a->counter, 4);
    EXPECT_FALSE(a->isInvoking());
}

}  // namespace

namespace {

class OnlyLate : public Behaviour {
    ENGINE_COMPONENT(OnlyLate, Behaviour)
public:
    int lates = 0;

protected:
    void lateUpdate() override { ++lates; }
};
void OnlyLate::describe(TypeBuilder<OnlyLate>&) {}

// Inherits its parent's override and adds none of its own.
class LateChild : public OnlyLate {
    ENGINE_COMPONENT(LateChild, OnlyLate)
};
void LateChild::describe(TypeBuilder<LateChild>&) {}

// Frame callbacks go to the classes that override them, also through a base class.
TEST(FrameCallbacks, InheritedOverridesAreCalled) {
    Runtime rt;
    OnlyLate* late = nullptr;
    LateChild* child = nullptr;
    probe::DerivedProbe* derived = nullptr;
    rt.registerScene("S", [&](Scene& s) {
        late = s.createObject("L")->addComponent<OnlyLate>();
        child = s.createObject("C")->addComponent<LateChild>();
        derived = s.createObject("D")->addComponent<probe::DerivedProbe>();
    });
    rt.start();
    for (int i = 0; i < 3; ++i) rt.step();
    EXPECT_EQ(late->lates, 3);
    EXPECT_EQ(child->lates, 3);
    EXPECT_EQ(derived->updates, 3);
}

}  // namespace

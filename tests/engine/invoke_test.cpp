/*
 * Checks calls scheduled by operation name, single and repeating: the frame they run in, their
 * order, and what holds, cancels or ends them. Tests schedule calls on one or both of the
 * fixture's probes, advance by frames or by time, and then read the shared trace or a probe's
 * counter. The trace is cleared after a first frame, so what the probes record on starting does
 * not mix with the calls under test.
 */
#include <gtest/gtest.h>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

// On destruction either adds another of itself (torn down in a later round) or gives target a call.
class LastWord : public Behaviour {
    ENGINE_COMPONENT(LastWord, Behaviour)
public:
    Probe* target = nullptr;
    bool addAnother = false;
    void onDestroyed() override {
        // The one added below keeps addAnother false, so the chain ends with it: the first
        // teardown adds a component, and the second schedules the call.
        if (!addAnother) {
            target->invoke("Count", 0.0);
            return;
        }
        auto* next = sceneObject().addComponent<LastWord>();
        // Tolerates an add that is refused during teardown. The target is set only after the add,
        // and the new component needs it when it is destroyed in its turn.
        if (next) next->target = target;
    }
};
void LastWord::describe(TypeBuilder<LastWord>&) {}

class Invokes : public support::EngineTest {
protected:
    Probe* a = nullptr;
    Probe* b = nullptr;
    void SetUp() override {
        trace().clear();
        startWith([&](Scene& s) {
            a = probe::addProbe(s.createObject("A"), "a");
            b = probe::addProbe(s.createObject("B"), "b");
        });
        frames(1);
        trace().clear();
    }
    int count(const std::string& entry) const { return static_cast<int>(std::count(trace().begin(), trace().end(), entry)); }
};

TEST_F(Invokes, DelayZeroRunsAtTheNextProcessingNeverInsideTheCall) {
    a->invoke("Count", 0.0);
    EXPECT_EQ(a->counter, 0);
    EXPECT_TRUE(a->isInvoking("Count"));
    frames(1);
    EXPECT_EQ(a->counter, 1);
    EXPECT_FALSE(a->isInvoking("Count"));
}

TEST_F(Invokes, CallsDueTogetherRunInSchedulingOrder) {
    // All three are due at the same moment and b is scheduled first, so grouping by component or
    // sorting by name would give a different order.
    b->invoke("Count", 0.5);
    a->invoke("Count", 0.5);
    b->invoke("Hook", 0.5);
    runFor(0.5);
    EXPECT_EQ(trace(), (std::vector<std::string>{"b.Count", "a.Count", "b.Hook"}));
}

namespace {
Routine waitThenTrace(double s) {
    co_await waitSeconds(s);
    trace().push_back("routine");
}
}  // namespace

TEST_F(Invokes, ADelayedCallRunsBeforeARoutineWaitDueInTheSameFrame) {
    a->startRoutine(waitThenTrace(0.5));  // begun first, yet step 6 comes after step 5
    a->invoke("Count", 0.5);
    runFor(0.5);
    EXPECT_EQ(trace(), (std::vector<std::string>{"a.Count", "routine"}));
}

TEST_F(Invokes, RepeatingCatchesUpOncePerPeriod) {
    rt().setFrameDelta(0.25);
    a->invokeRepeating("Count", 0.0, 0.1);
    frames(1);  // due at 0, 0.1, 0.2
    EXPECT_EQ(a->counter, 3);
    frames(1);  // 0.3, 0.4, 0.5
    EXPECT_EQ(a->counter, 6);
}

TEST_F(Invokes, RefusedWithAnError) {
    struct Case { const char* op; double period; const char* fragment; };
    // The unknown name comes with a valid period, so the name alone can cause that refusal. Each
    // case must log its error once and leave nothing scheduled.
    for (Case c : {Case{"Count", 0.0, "period above 0"}, Case{"Count", -1.0, "period above 0"},
                   Case{"Nope", 1.0, "no such operation"}}) {
        clearLog();
        a->invokeRepeating(c.op, 0.0, c.period);
        EXPECT_EQ(countLogContaining(c.fragment, log::Level::Error), 1) << c.op << " " << c.period;
        EXPECT_FALSE(a->isInvoking());
    }
}

TEST_F(Invokes, SurviveDisablingAndDeactivationEndWithTheComponent) {
    a->invokeRepeating("Count", 0.0, 0.25);
    a->setEnabled(false);
    a->sceneObject().setActive(false);
    runFor(1.0);
    EXPECT_EQ(a->counter, 5);  // 0, .25, .5, .75, 1.0
    rt().destroy(a);
    // Taken after destroy but before the frame that carries it out, while the component still
    // exists; it must read as empty afterwards.
    Ref<Probe> ref(a);
    frames(1);
    EXPECT_FALSE(ref);
    runFor(1.0);  // nothing fires into the destroyed component
}

TEST_F(Invokes, ACallGivenDuringTeardownDiesWithItsOwner) {
    auto* w = a->sceneObject().addComponent<LastWord>();
    // The target sits on the same object that is destroyed, so the late call is given to a
    // component that is itself going away.
    w->target = a;
    w->addAnother = true;
    rt().destroy(&a->sceneObject());
    frames(3);  // the owner is freed; its call must neither run nor be touched
    EXPECT_EQ(count("a.Count"), 0);
}

TEST_F(Invokes, CancelByNameAndAll) {
    a->invoke("Count", 0.5);
    a->invoke("Hook", 0.5);
    a->cancelInvoke("Count");
    EXPECT_FALSE(a->isInvoking("Count"));
    EXPECT_TRUE(a->isInvoking("Hook"));
    b->invoke("Count", 0.5);
    runFor(0.5);
    // Cancelling by name drops a's Count alone: its Hook still runs, and so does the Count of b,
    // since a cancel reaches only the component's own calls.
    EXPECT_EQ(trace(), (std::vector<std::string>{"a.Hook", "b.Count"}));
    a->invoke("Count", 0.5);
    a->invokeRepeating("Hook", 0.1, 0.1);
    // Without a name, both the single call and the repeating one are dropped.
    a->cancelInvoke();
    runFor(1.0);
    EXPECT_EQ(a->counter, 0);
}

TEST_F(Invokes, CallsScheduledWhileProcessingWaitForTheNextFrame) {
    // The new call has no delay and is due at once, but still waits a frame. Otherwise an
    // operation that schedules itself this way could keep one frame from ending.
    a->onHook = [](Probe& self) { self.invoke("Count", 0.0); };
    a->invoke("Hook", 0.0);
    frames(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"a.Hook"}));
    frames(1);
    EXPECT_EQ(trace(), (std::vector<std::string>{"a.Hook", "a.Count"}));
}

TEST_F(Invokes, VirtualOverridesAreHonouredByName) {
    auto* d = a->sceneObject().addComponent<probe::DerivedProbe>();
    d->label = "d";
    trace().clear();
    d->invoke("Hook", 0.0);
    frames(1);
    // The component is added after the fixture's first frame, so its start entry appears here,
    // ahead of the call. The name resolves to the derived override.
    EXPECT_EQ(trace(), (std::vector<std::string>{"d.start", "d.DerivedHook"}));
}

TEST_F(Invokes, HeldByTimeScaleZero) {
    a->invoke("Count", 0.1);
    rt().setTimeScale(0.0f);
    // At scale zero this second does not count towards the delay, so once the scale is back the
    // call still needs its full 0.1.
    runFor(1.0);
    EXPECT_EQ(a->counter, 0);
    rt().setTimeScale(1.0f);
    runFor(0.1);
    EXPECT_EQ(a->counter, 1);
}

}  // namespace

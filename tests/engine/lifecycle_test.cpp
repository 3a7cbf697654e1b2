/*
 * Runs a small runtime frame by frame and checks which component callbacks arrive, and in what
 * order, as objects are created, activated, switched off and destroyed. Scenes are built in the
 * lambda given to startWith, after which frames or runFor moves time on. Probes write entries such
 * as "a1.awake" to one shared trace, and take() reads and empties it, so an expectation covers
 * what happened since the previous take(). Several tests hang a hook on a probe to change other
 * objects from inside a callback, where the order is easiest to break.
 */
#include <gtest/gtest.h>

#include <map>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

class Lifecycle : public support::EngineTest {
protected:
    // The trace lives outside the fixture and outlasts a test, so it is emptied here; otherwise
    // entries left by one test would turn up in the first take() of the next.
    Lifecycle() { trace().clear(); }
    // Copies the entries before clearing, so the caller keeps its list while the shared trace
    // starts again from empty.
    std::vector<std::string> take() {
        auto t = trace();
        trace().clear();
        return t;
    }
};

using V = std::vector<std::string>;

TEST_F(Lifecycle, SceneLoadWakesEverythingBeforeAnyStart) {
    startWith([](Scene& s) {
        auto* a = s.createObject("A");
        probe::addProbe(a, "a1");
        probe::addProbe(a, "a2");
        auto* b = s.createObject("B", a);
        probe::addProbe(b, "b");
        auto* c = s.createObject("C");
        // C is switched off before its probe is added, so the probe stays silent during loading.
        c->setActive(false);
        probe::addProbe(c, "c");
    });
    // Awake and enable come as a pair for one component before the next is touched, the parent's
    // components before the child's. No start shows up until a frame runs.
    EXPECT_EQ(take(), (V{"a1.awake", "a1.enable", "a2.awake", "a2.enable", "b.awake", "b.enable"}));
    frames(1);
    EXPECT_EQ(take(), (V{"a1.start", "a2.start", "b.start"}));
    rt().find("A");  // inactive C is not found
    EXPECT_EQ(rt().find("C"), nullptr);
}

TEST_F(Lifecycle, InactiveObjectWakesAtFirstActivation) {
    SceneObject* c = nullptr;
    startWith([&](Scene& s) {
        c = s.createObject("C");
        c->setActive(false);
        probe::addProbe(c, "c");
    });
    frames(2);
    EXPECT_TRUE(take().empty());
    c->setActive(true);
    EXPECT_EQ(take(), (V{"c.awake", "c.enable"}));  // synchronous
    frames(1);
    EXPECT_EQ(take(), (V{"c.start"}));
    // A second activation brings just disable and enable: awake and start are not repeated for a
    // component that already had them.
    c->setActive(false);
    c->setActive(true);
    EXPECT_EQ(take(), (V{"c.disable", "c.enable"}));
}

TEST_F(Lifecycle, ActivationInsideCallbackWakesSubtreeBeforeReturning) {
    SceneObject* hidden = nullptr;
    startWith([&](Scene& s) {
        hidden = s.createObject("Hidden");
        hidden->setActive(false);
        probe::addProbe(s.createObject("Child", hidden), "child");
        auto* p = probe::addProbe(s.createObject("Activator"), "act");
        // The hook runs in a later frame, after startWith has returned, so what it captures by
        // reference has to be a local of the test and not of the scene lambda.
        p->onStart = [&](Probe&) {
            hidden->setActive(true);
            trace().push_back("after");
        };
    });
    take();
    frames(1);
    // "after" comes last, which shows that setActive returned only once the child had been woken
    // and enabled. The child's start is left for the next frame, although this activation happened
    // while starts were being given out.
    EXPECT_EQ(take(), (V{"act.start", "child.awake", "child.enable", "after"}));
    frames(1);
    EXPECT_EQ(take(), (V{"child.start"}));
}

TEST_F(Lifecycle, DeactivationInsideAwakeCancelsOnEnableAndDefersLaterComponents) {
    SceneObject* o = nullptr;
    startWith([&](Scene& s) {
        o = s.createObject("O");
        auto* first = probe::addProbe(o, "first");
        // Switching the object off in the first awake withholds the enable that would follow, and
        // the second component is not woken at all.
        first->onAwake = [](Probe& p) { p.sceneObject().setActive(false); };
        probe::addProbe(o, "second");
    });
    EXPECT_EQ(take(), (V{"first.awake"}));
    frames(1);
    EXPECT_TRUE(take().empty());
    o->setActive(true);
    // The first component was already awake and now gets the enable it missed, while the second
    // goes through awake and enable from the beginning.
    EXPECT_EQ(take(), (V{"first.enable", "second.awake", "second.enable"}));
}

TEST_F(Lifecycle, DestructionInsideAwakeMeansNoStartAndDestroyAtEndOfFrame) {
    startWith([&](Scene& s) {
        auto* o = s.createObject("Dup");
        auto* p = probe::addProbe(o, "dup");
        // The destruction is put off, so loading carries on as usual and "dup.enable" still
        // follows; what the request takes away is the start.
        p->onAwake = [](Probe& self) { engine::destroy(&self.sceneObject()); };
        probe::addProbe(s.createObject("Other"), "other");
    });
    EXPECT_EQ(take(), (V{"dup.awake", "dup.enable", "other.awake", "other.enable"}));
    frames(1);
    // The disable and destroy come after the other object's start, since the teardown waits for
    // the end of the frame.
    EXPECT_EQ(take(), (V{"other.start", "dup.disable", "dup.destroy"}));
    EXPECT_EQ(rt().find("Dup"), nullptr);
}

TEST_F(Lifecycle, DelayedDestroyKeepsWorkingUntilDueAndEarliestWins) {
    Probe* p = nullptr;
    startWith([&](Scene& s) { p = probe::addProbe(s.createObject("O"), "o"); });
    // The Ref turns false once the probe is destroyed, so the test can ask whether it is alive
    // without reading through p, which dangles from then on.
    Ref<Probe> ref(p);
    frames(1);
    // Three requests of 1.0, 0.5 and 2.0 seconds are pending together. The middle one wins, so
    // neither an earlier nor a later request with a longer delay can postpone it.
    rt().destroy(&p->sceneObject(), 1.0);
    rt().destroy(&p->sceneObject(), 0.5);
    rt().destroy(&p->sceneObject(), 2.0);
    int before = p->updates;
    // Stops one frame short of the due time. The 31 updates expected here plus the frame that
    // destroys the object make 32 frames in half a second, or 64 frames a second.
    runFor(0.5 - kFrame);
    EXPECT_TRUE(ref);
    EXPECT_EQ(p->updates, before + 31);  // still updating fully
    frames(1);
    EXPECT_FALSE(ref);
    runFor(2.0);  // the later requests are harmless
}

TEST_F(Lifecycle, DisabledBehaviourGetsStartAfterItIsEnabled) {
    Probe* p = nullptr;
    startWith([&](Scene& s) {
        p = probe::addProbe(s.createObject("O"), "o");
        // The probe disables itself while being enabled, so "o.disable" is recorded during loading
        // and the start stays owed.
        p->onEnable = [](Probe& self) { self.setEnabled(false); };
    });
    EXPECT_EQ(take(), (V{"o.awake", "o.enable", "o.disable"}));
    frames(3);
    EXPECT_TRUE(take().empty());
    EXPECT_EQ(p->updates, 0);
    // The hook has to go first, or setEnabled(true) would run it and switch the probe off again.
    p->onEnable = nullptr;
    p->setEnabled(true);
    frames(1);
    EXPECT_EQ(take(), (V{"o.enable", "o.start"}));
    // The owed start and the first update fall in the same frame.
    EXPECT_EQ(p->updates, 1);
}

TEST_F(Lifecycle, ComponentAddedAtRunTimeWakesAtOnceAndStartsNextFrame) {
    SceneObject* o = nullptr;
    startWith([&](Scene& s) { o = s.createObject("O"); });
    frames(1);
    Probe* p = probe::addProbe(o, "late");  // label is set after awake ran
    (void)p;
    // The object is already active, so both callbacks run inside addProbe, while the probe still
    // carries the label "p".
    EXPECT_EQ(take(), (V{"p.awake", "p.enable"}));
    frames(1);
    EXPECT_EQ(take(), (V{"late.start"}));
}

// Activates an object during step 1, as scripted input does.
class InputActivator : public Service {
public:
    explicit InputActivator(Runtime& rt) : Service(rt) {}
    SceneObject* target = nullptr;
    void onInputStep() override {
        if (target) target->setActive(true);
        // Clearing the target makes the activation a one-off, so later input steps leave the
        // object alone.
        target = nullptr;
    }
};

TEST_F(Lifecycle, ABehaviourEnabledDuringInputStartsInTheNextFrame) {
    SceneObject* o = nullptr;
    startWith([&](Scene& s) {
        o = s.createObject("O");
        o->setActive(false);
        probe::addProbe(o, "o");
    });
    // The target is set after loading, so the activation falls inside the input step of the coming
    // frame and not between frames.
    rt().service<InputActivator>().target = o;
    frames(1);
    // Being enabled early in a frame does not earn a start in that same frame; the start comes in
    // the next one.
    EXPECT_EQ(take(), (V{"o.awake", "o.enable"}));
    frames(1);
    EXPECT_EQ(take(), (V{"o.start"}));
}

// Starts a routine in awake that ticks every frame, and records its callbacks.
class Ticker : public Behaviour {
    ENGINE_COMPONENT(Ticker, Behaviour)
public:
    int ticks = 0;

protected:
    void awake() override {
        trace().push_back("ticker.awake");
        // The routine is begun in awake, so a ticker added during a teardown already has one
        // waiting when it is torn down itself.
        startRoutine(tick());
    }
    void onEnabled() override { trace().push_back("ticker.enable"); }
    void onDisabled() override { trace().push_back("ticker.disable"); }
    void onDestroyed() override { trace().push_back("ticker.destroy"); }

private:
    // The loop has no exit, so the routine lives until its owner drops it. It waits before
    // counting, so awake itself adds no tick.
    Routine tick() {
        for (;;) {
            co_await nextFrame();
            ++ticks;
        }
    }
};
// The class body shows no declaration of describe, so that comes from ENGINE_COMPONENT; the empty
// body adds nothing to the builder.
void Ticker::describe(TypeBuilder<Ticker>&) {}

// Adds a ticker to its own object from inside its object's destruction.
class TeardownAdder : public Behaviour {
    ENGINE_COMPONENT(TeardownAdder, Behaviour)
public:
    // Chooses the callback that adds the ticker: onDisabled when true, onDestroyed when false. The
    // test sets it before asking for the destruction.
    bool inDisable = true;

protected:
    void onDisabled() override {
        if (inDisable) sceneObject().addComponent<Ticker>();
    }
    void onDestroyed() override {
        if (!inDisable) sceneObject().addComponent<Ticker>();
    }
};
void TeardownAdder::describe(TypeBuilder<TeardownAdder>&) {}

TEST_F(Lifecycle, AComponentAddedDuringItsObjectsDestructionIsTornDownWithIt) {
    for (bool inDisable : {true, false}) {
        SceneObject* o = nullptr;
        TeardownAdder* adder = nullptr;
        // The old runtime is torn down before its successor is built. Assigning alone would
        // construct the new one first, and the two would exist side by side for a moment.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        startWith([&](Scene& s) {
            o = s.createObject("O");
            adder = o->addComponent<TeardownAdder>();
        });
        adder->inDisable = inDisable;
        frames(1);
        take();
        rt().destroy(o);
        frames(3);  // the ticker's routine must never resume into freed memory
        // The ticker passes through its whole life within one destruction, whichever callback
        // added it. The streamed flag tells which round failed.
        EXPECT_EQ(take(), (V{"ticker.awake", "ticker.enable", "ticker.disable", "ticker.destroy"})) << inDisable;
        EXPECT_EQ(rt().find("O"), nullptr);
    }
}

// Trees and objects larger than the usual few components: every callback still runs once.
TEST_F(Lifecycle, ABigTreeWithManyComponentsWakesAndIsTornDownOnceEach) {
    SceneObject* root = nullptr;
    startWith([&](Scene& s) {
        root = s.createObject("Root");
        root->setActive(false);
        for (int i = 0; i < 40; ++i) probe::addProbe(root, "r");
        for (int i = 0; i < 100; ++i) probe::addProbe(s.createObject("Kid", root), "k");
    });
    take();
    root->setActive(true);
    // Counting by entry leaves the order open but still catches a callback that is missing or runs
    // twice, and an unexpected kind of callback would add a fifth key.
    std::map<std::string, int> counts;
    for (auto& e : take()) ++counts[e];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"k.awake", 100}, {"k.enable", 100}, {"r.awake", 40}, {"r.enable", 40}}));
    frames(1);
    take();
    rt().destroy(root);
    frames(1);
    counts.clear();
    for (auto& e : take()) ++counts[e];
    EXPECT_EQ(counts, (std::map<std::string, int>{{"k.destroy", 100}, {"k.disable", 100}, {"r.destroy", 40}, {"r.disable", 40}}));
}

// Records its start and fixed steps.
class FixedProbe : public Behaviour {
    ENGINE_COMPONENT(FixedProbe, Behaviour)
protected:
    void start() override { trace().push_back("fixed.start"); }
    void fixedUpdate() override { trace().push_back("fixed.step"); }
};
void FixedProbe::describe(TypeBuilder<FixedProbe>&) {}

TEST_F(Lifecycle, ABehaviourMadeDuringAFrameStartsBeforeThePhysicsOfItsFirstFrame) {
    Probe* maker = nullptr;
    startWith([&](Scene& s) { maker = probe::addProbe(s.createObject("Maker"), "maker"); });
    // With a fixed step as long as a frame, the expected trace holds exactly one "fixed.step".
    rt().setFixedDeltaTime(static_cast<float>(kFrame));  // every frame holds one fixed step
    frames(2);
    maker->onUpdate = [](Probe& self) {
        self.runtime().createObject("Late")->addComponent<FixedProbe>();
        self.onUpdate = nullptr;
    };
    frames(1);
    // Drops what the frame that created the object recorded; the claim is about the frame after
    // it.
    take();
    frames(1);
    EXPECT_EQ(take(), (V{"fixed.start", "fixed.step"}));
}

TEST_F(Lifecycle, UpdateOrderFollowsCreationDepthFirstAndCallbacksMayDestroyOthers) {
    std::vector<std::string> order;
    Probe* killer = nullptr;
    SceneObject* victim = nullptr;
    startWith([&](Scene& s) {
        auto* a = s.createObject("A");
        auto* b = s.createObject("B");
        auto* a1 = s.createObject("A1", a);
        // B is created before A1, but A1 is a child of A and updates ahead of B. K hangs below A1,
        // so it also runs before B and can still switch it off in time.
        for (auto [o, l] : {std::pair{a, "a"}, {a1, "a1"}, {b, "b"}}) {
            auto* p = probe::addProbe(o, l);
            p->onUpdate = [&order](Probe& self) { order.push_back(self.label); };
        }
        victim = b;
        killer = probe::addProbe(s.createObject("K", a1), "k");
    });
    killer->onUpdate = [&](Probe&) {
        order.push_back("k");
        victim->setActive(false);
    };
    frames(1);
    EXPECT_EQ(order, (V{"a", "a1", "k"}));  // b deactivated during dispatch: skipped
}

// One callback switches off, destroys, re-enables and adds others during the update pass, and
// asks for the behaviour list (a rebuild while the pass runs); later frames reuse the places of
// the destroyed ones.
TEST_F(Lifecycle, AnUpdateThatChangesOthersMidPassIsSeenByTheRestOfThePass) {
    std::vector<std::string> order;
    // The map keeps raw pointers. The entries for c, d and y dangle once their frame has ended, so
    // the later steps touch just a, b and e.
    std::map<std::string, Probe*> p;
    SceneObject* parent = nullptr;
    SceneObject* cObject = nullptr;
    Scene* scene = nullptr;
    startWith([&](Scene& s) {
        scene = &s;
        for (const char* l : {"a", "b", "c", "d", "e"}) p[l] = probe::addProbe(s.createObject(l), l);
        parent = s.createObject("P");
        p["y"] = probe::addProbe(s.createObject("Y", parent), "y");
        cObject = &p["c"]->sceneObject();
    });
    auto record = [&](Probe& self) { order.push_back(self.label); };
    for (auto& [l, probe] : p) probe->onUpdate = record;
    frames(2);
    // Switched off beforehand so that a can switch it on during the pass, ahead of its turn.
    p["e"]->setEnabled(false);
    order.clear();
    int frame = 0;
    p["a"]->onUpdate = [&](Probe& self) {
        record(self);
        ++frame;
        if (frame == 1) {
            p["b"]->setEnabled(false);
            runtime().destroy(cObject);
            runtime().destroy(p["d"]);
            p["e"]->setEnabled(true);
            runtime().destroy(parent);
            probe::addProbe(scene->createObject("F"), "f")->onUpdate = record;
            // The seven are a to e, y and the new f: disabled behaviours and those awaiting
            // destruction are still listed.
            EXPECT_EQ(runtime().behaviours().size(), 7u);  // c, d and y go only at the end of the frame
        } else if (frame == 3) {
            for (const char* l : {"g", "h"}) probe::addProbe(scene->createObject(l), l)->onUpdate = record;
        }
    };
    frames(1);
    // The disabled b and the doomed c, d and y are skipped at once, while e, enabled before its
    // turn, is still reached. The new f has to wait for the next frame.
    EXPECT_EQ(order, (V{"a", "e"}));
    order.clear();
    frames(1);
    EXPECT_EQ(order, (V{"a", "e", "f"}));
    order.clear();
    frames(2);
    // The first of these two frames adds g and h, which are not updated until the second.
    EXPECT_EQ(order, (V{"a", "e", "f", "a", "e", "f", "g", "h"}));
    EXPECT_EQ(p["b"]->updates, 2);
    p["b"]->setEnabled(true);
    order.clear();
    frames(1);
    // Once enabled again, b returns to its old place between a and e instead of joining at the
    // end.
    EXPECT_EQ(order, (V{"a", "b", "e", "f", "g", "h"}));
}

TEST_F(Lifecycle, UniqueAndRequiredComponents) {
    SceneObject* o = nullptr;
    startWith([&](Scene& s) { o = s.createObject("O"); });
    take();
    auto* solo = o->addComponent<probe::Solo>();
    ASSERT_NE(solo, nullptr);
    // The companion comes first and wakes first.
    ASSERT_EQ(o->components().size(), 3u);
    EXPECT_NE(dynamic_cast<Probe*>(o->components()[1].get()), nullptr);
    EXPECT_EQ(take(), (V{"p.awake", "p.enable"}));
    EXPECT_EQ(o->addComponent<probe::Solo>(), nullptr);
    EXPECT_TRUE(logged("The component Solo can't be added because 'O' already contains one and it allows only one."));
    // The refused call adds nothing, not even a second companion.
    EXPECT_EQ(o->components().size(), 3u);
}

TEST_F(Lifecycle, SetParentRefusesCyclesWithAnError) {
    SceneObject *a = nullptr, *b = nullptr;
    startWith([&](Scene& s) {
        a = s.createObject("A");
        b = s.createObject("B", a);
    });
    // B is a child of A, so hanging A below B would close a loop; an object as its own parent is
    // the shortest such loop. Both attempts log an error and leave the tree as it was.
    EXPECT_FALSE(a->transform().setParent(&b->transform()));
    EXPECT_FALSE(a->transform().setParent(&a->transform()));
    EXPECT_EQ(countLogContaining("child of itself", log::Level::Error), 2);
    EXPECT_EQ(b->transform().parent(), &a->transform());
}

}  // namespace

/*
 * Exercises two ways of notifying listeners against a running scene: signals, which hold pairs of
 * an object and a method, and event lists, which hold callables and operations bound by name. The
 * Events fixture builds two listeners and a probe, and the listeners write to one shared vector,
 * so a test compares both which calls ran and their order. The later EventNesting tests raise
 * lists from inside their own listeners and check where that recursion is cut and how often it is
 * logged.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"
#include "probe.hpp"

using namespace engine;
using probe::Probe;
using probe::trace;

namespace {

// Each handler appends the listener's name with a suffix, so one vector tells who was called and
// in what order. The out pointer starts null and is dereferenced unchecked, so it must be set
// before a handler runs.
class Listener : public Behaviour {
    ENGINE_COMPONENT(Listener, Behaviour)
public:
    std::vector<std::string>* out = nullptr;
    std::string name;
    Signal<>* selfRemoveFrom = nullptr;
    void onA() { out->push_back(name + ".A"); }
    void onB() { out->push_back(name + ".B"); }
    void removing() {
        out->push_back(name + ".R");
        // Unsubscribes while the signal is still calling its listeners, which changes the list in
        // the middle of a raise.
        if (selfRemoveFrom) selfRemoveFrom->remove(this, &Listener::removing);
    }
    void value(int v) { out->push_back(name + "=" + std::to_string(v)); }
};
void Listener::describe(TypeBuilder<Listener>&) {}

class Events : public support::EngineTest {
protected:
    std::vector<std::string> out;
    Listener* x = nullptr;
    Listener* y = nullptr;
    Probe* p = nullptr;
    // The probe trace outlives a single test, so it is cleared first. Each component sits on an
    // object of its own, so that a test can destroy one and leave the others alive.
    void SetUp() override {
        trace().clear();
        startWith([&](Scene& s) {
            auto* o = s.createObject("O");
            x = o->addComponent<Listener>();
            y = s.createObject("P")->addComponent<Listener>();
            p = probe::addProbe(s.createObject("Q"), "q");
        });
        // Relies on startWith having run the scene callback before it returns; until then x and y
        // are null.
        x->out = y->out = &out;
        x->name = "x";
        y->name = "y";
    }
};

TEST_F(Events, RemoveTakesTheMostRecentEqualPair) {
    Signal<> s;
    s.add(x, &Listener::onA);
    s.add(y, &Listener::onA);
    s.add(x, &Listener::onA);
    s.add(x, &Listener::onB);
    // The pairs are x.A, y.A, x.A, x.B, and the third one goes. Dropping the first instead would
    // raise y.A, x.A, x.B, so the expected order tells the two apart.
    s.remove(x, &Listener::onA);
    s.remove(y, &Listener::onB);  // no such pair: nothing
    s.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"x.A", "y.A", "x.B"}));
}

TEST_F(Events, RaiseCallsASnapshotAndSkipsDestroyedListeners) {
    Signal<> s;
    x->selfRemoveFrom = &s;
    s.add(x, &Listener::removing);
    s.add(y, &Listener::onA);
    s.raise();
    // The first raise gives x.R and y.A, as x leaving does not make the signal skip y. By the
    // second raise x is no longer in the list, which adds just y.A.
    s.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"x.R", "y.A", "y.A"}));
    out.clear();
    s.add(x, &Listener::onA);
    rt().destroy(&y->sceneObject());
    // Lets the destruction be carried out before the raise. The signal was never told to remove y,
    // so it has to notice by itself that the listener is gone.
    frames(1);
    s.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"x.A"}));
    Signal<int> empty;
    empty.raise(3);  // nothing, no crash
}

// Listeners destroyed without removing themselves are skipped, and do not pile up in a signal
// that outlives them; the live ones keep their order.
TEST_F(Events, ASignalOutlivingListenersThatComeAndGoStaysFlat) {
    Signal<> s;
    s.add(x, &Listener::onA);
    std::size_t most = 0;
    for (int i = 0; i < 2000; ++i) {
        auto* l = rt().createObject("L")->addComponent<Listener>();
        l->out = &out;
        l->name = "l";
        s.add(l, &Listener::onB);
        rt().destroy(&l->sceneObject());
        frames(1);
        // Sampled after each round's listener is destroyed, so this is the highest number of
        // entries ever left behind rather than the final one.
        most = std::max(most, s.count());
    }
    s.add(y, &Listener::onA);
    // The bound lets some dead entries linger until a later clean-up, yet is far below the 2000
    // that would be left if none were dropped.
    EXPECT_LE(most, 64u);
    out.clear();
    s.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"x.A", "y.A"}));
}

TEST_F(Events, MissingReferenceIsLoggedAndSkippedAndTheNextListenerRuns) {
    EventList<> list;
    // A reference that was never assigned. The exception it causes must stay inside the raise, and
    // it is logged at Debug level with nothing at Error.
    Ref<Probe> gone;
    list.addListener([&] { gone->Count(); });  // throws MissingReference
    list.addListener([&] { out.push_back("second"); });
    list.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"second"}));
    EXPECT_EQ(countLogContaining("missing reference", log::Level::Debug), 1);
    EXPECT_EQ(logTexts(log::Level::Error).size(), 0u);
}

TEST_F(Events, BindingsByNameWithConstantsAndDynamicValues) {
    EventList<int> list;
    EXPECT_TRUE(list.bind(p, "Count"));
    EXPECT_TRUE(list.bind(p, "Add", Arg::of(10)));
    EXPECT_TRUE(list.bind(p, "Add"));  // takes the raised value
    EXPECT_TRUE(list.bind(&x->sceneObject(), "SetActive", Arg::of(false)));
    list.raise(5);
    // Count adds 1, the constant binding adds 10 and the dynamic one adds the raised 5, which
    // makes 16.
    EXPECT_EQ(p->counter, 16);
    EXPECT_FALSE(x->sceneObject().activeSelf());
}

TEST_F(Events, BadBindingsAreRefusedWhenBuilt) {
    EventList<> list;
    EXPECT_FALSE(list.bind(p, "NoSuchOp"));
    EXPECT_FALSE(list.bind(p, "Add", Arg::of(std::string("text"))));
    // The cast gives the null a component type. As with the unknown name and the argument of the
    // wrong type, bind returns false, logs one error and stores nothing.
    EXPECT_FALSE(list.bind(static_cast<Component*>(nullptr), "Count"));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(countLogContaining("Event binding refused", log::Level::Error), 3);
}

TEST_F(Events, BindingWhoseTargetIsGoneIsSkipped) {
    EventList<> list;
    list.bind(p, "Count");
    list.addListener([&] { out.push_back("after"); });
    // The binding was valid when made and its target goes afterwards, so the check has to happen
    // at raise time. The listener behind it must still run.
    rt().destroy(&p->sceneObject());
    frames(1);
    list.raise();
    EXPECT_EQ(out, (std::vector<std::string>{"after"}));
}

}  // namespace

namespace {

class EventNesting : public support::EngineTest {};

// Bound twice to an operation that raises it again, a list doubles its calls at each level:
// the nesting cut alone would let it run for ever.
TEST_F(EventNesting, AListThatFansOutIntoItselfStopsAtTheChainsBudget) {
    Probe* p = nullptr;
    startWith([&](Scene& s) { p = probe::addProbe(s.createObject("Q"), "q"); });
    EventList<> list;
    list.bind(p, "Hook");
    list.bind(p, "Hook");
    EventList<> other;  // raised by the same chain: shares its budget
    other.bind(p, "Count");
    long hooks = 0;
    p->onHook = [&](Probe&) {
        ++hooks;
        other.raise();
        list.raise();
    };
    list.raise();
    // Calls made through both lists count towards one limit: hooks holds those of list, and the
    // probe's counter those of other.
    EXPECT_LE(hooks + p->counter, EventList<>::kMaxCallsPerChain);
    // Each hook also causes one Count, so hooks should take about half the budget. The lower bound
    // shows that the chain ran until the budget was spent and was not cut much earlier.
    EXPECT_GT(hooks, EventList<>::kMaxCallsPerChain / 4);
    EXPECT_EQ(countLog("Event lists raised inside each other too often in one raise; the rest of it is skipped",
                       log::Level::Error),
              1);

    // The next raise has a budget of its own.
    clearLog();
    // This hook raises nothing, so the two bindings give exactly two calls, provided the budget
    // spent above does not carry over.
    p->onHook = [&](Probe&) { ++hooks; };
    hooks = 0;
    list.raise();
    EXPECT_EQ(hooks, 2);
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
    probe::trace().clear();
}

TEST_F(EventNesting, AListRaisedInsideItselfIsCutWithOneErrorAndMayBeDestroyedWhileRaised) {
    Probe* p = nullptr;
    startWith([&](Scene& s) { p = probe::addProbe(s.createObject("Q"), "q"); });
    // The list lives behind a pointer so that a listener can destroy it in the second half of the
    // test.
    auto lists = std::make_unique<std::vector<EventList<>>>(1);
    lists->at(0).bind(p, "Hook");
    int hooks = 0;
    p->onHook = [&](Probe&) {
        ++hooks;
        if (lists) lists->at(0).raise();
    };
    lists->at(0).raise();
    // With a single binding each level makes one call, so the number of hooks equals the depth
    // reached.
    EXPECT_EQ(hooks, EventList<>::kMaxNesting);
    EXPECT_EQ(logTexts(log::Level::Error).size(), 1u);

    // A listener that destroys the list it is raised from; the raise finishes on its snapshot.
    hooks = 0;
    // The first call destroys the list and the second still has to run, which gives 2. The second
    // reset acts on an empty pointer and does nothing.
    p->onHook = [&](Probe&) {
        ++hooks;
        lists.reset();
    };
    auto copy = std::make_unique<std::vector<EventList<>>>(1);
    copy->at(0).bind(p, "Hook");
    copy->at(0).bind(p, "Hook");
    // Destroys the earlier list and puts the one with two bindings in its place. The hook captures
    // lists by reference, so it sees the new one.
    lists = std::move(copy);
    lists->at(0).raise();
    EXPECT_EQ(hooks, 2);
    EXPECT_FALSE(lists);
}

}  // namespace

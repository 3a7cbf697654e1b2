/*
 * Checks the blocks that pass one event on to others: on enabling, by name, or after a wait. The
 * tests attach listeners while the scene is built, then trigger the block and compare what was
 * raised with the trace, the log or the recorded times. The log matters as much as the trace for
 * launching by name, since each traced note is logged too and so shows its place among the
 * component's own messages.
 */
#include <gtest/gtest.h>

#include "blocks/EnableEvents.hpp"
#include "blocks/LaunchCustomEvents.hpp"
#include "blocks/onDelayFinished.hpp"
#include "blocks_support.hpp"

using namespace engine;
using blocks_test::Trace;
using Strings = std::vector<std::string>;

namespace {

class Relays : public support::EngineTest {
protected:
    Trace trace;
};

TEST_F(Relays, EnableEventsFollowsEveryTransitionOfObjectAndComponent) {
    EnableEvents* relay = nullptr;
    startWith([&](Scene& s) {
        relay = s.createObject("Relay")->addComponent<EnableEvents>();
        trace.on(relay->onEnable, "on");
        trace.on(relay->onDisable, "off");
    });
    relay->sceneObject().setActive(false);
    relay->sceneObject().setActive(true);
    relay->setEnabled(false);
    relay->setEnabled(true);
    destroy(&relay->sceneObject());
    frames(1);
    // In order: the start, the object off and on, the component off and on, then the destruction,
    // which counts as a last disable.
    EXPECT_EQ(trace.items, (Strings{"on", "off", "on", "off", "on", "off"}));
}

TEST_F(Relays, LaunchRaisesTheFirstExactNameAndLogsAfterItsListeners) {
    LaunchCustomEvents* launcher = nullptr;
    startWith([&](Scene& s) {
        launcher = s.createObject("Launcher")->addComponent<LaunchCustomEvents>();
        launcher->customEventsList.resize(4);
        launcher->customEventsList[0].eventName = "Abrir";
        launcher->customEventsList[1].eventName = "Abrir";
        launcher->customEventsList[2].eventName = "Cerrar";  // found, with no list
        launcher->customEventsList[3].eventName = "";
        trace.on(launcher->customEventsList[0].customEvents, "first");
        trace.on(launcher->customEventsList[1].customEvents, "second");
        trace.on(launcher->customEventsList[3].customEvents, "unnamed");
    });
    // The comparison below covers the whole log, so entries left by the start have to go first.
    clearLog();
    launcher->LaunchCustomEvent("Abrir");
    launcher->LaunchCustomEvent("abrir");
    launcher->LaunchCustomEvent("Cerrar");
    launcher->LaunchCustomEvent("");
    EXPECT_EQ(blocks_test::systemLog(),
              (Strings{"first", "Evento encontrado y ejecutado: Abrir", "No se encuentra el evento: abrir",
                       "Evento encontrado y ejecutado: Cerrar", "unnamed", "Evento encontrado y ejecutado: "}));
    // The entry must also be a warning; systemLog returns texts without their level.
    EXPECT_EQ(countLog("No se encuentra el evento: abrir", log::Level::Warning), 1);

    launcher->customEventsList.clear();
    launcher->LaunchCustomEvent("Abrir");
    // The capital A sets this text apart from the earlier warning, so the count of 1 belongs to
    // the emptied list.
    EXPECT_EQ(countLog("No se encuentra el evento: Abrir", log::Level::Warning), 1);
}

TEST_F(Relays, AnEntryThatLaunchesItselfIsCutInsteadOfOverflowing) {
    LaunchCustomEvents* launcher = nullptr;
    startWith([&](Scene& s) {
        launcher = s.createObject("Launcher")->addComponent<LaunchCustomEvents>();
        launcher->customEventsList.resize(1);
        launcher->customEventsList[0].eventName = "Loop";
        launcher->customEventsList[0].customEvents.bind(launcher, "LaunchCustomEvent", Arg::of("Loop"));
    });
    launcher->LaunchCustomEvent("Loop");
    // Every launch finds its entry; the innermost raise is the one refused.
    EXPECT_EQ(countLog("Evento encontrado y ejecutado: Loop"), EventList<>::kMaxNesting + 1);
    EXPECT_EQ(logTexts(log::Level::Error).size(), 1u);
}

TEST_F(Relays, EachDelayRequestRaisesOnceTwoAndAHalfSecondsLaterUnlessTheObjectGoesInactive) {
    onDelayFinished* delay = nullptr;
    std::vector<double> raisedAt;
    startWith([&](Scene& s) {
        delay = s.createObject("Delay")->addComponent<onDelayFinished>();
        delay->onDelayFinishedEvent.addListener([&] { raisedAt.push_back(Time::time()); });
    });
    delay->DelayFinished();
    runFor(1.0);
    delay->DelayFinished();
    delay->setEnabled(false);  // a switched-off component keeps its waits
    runFor(3.0);
    // Requests at 0 s and 1 s give 2.5 s and 3.5 s: the second neither replaces nor delays the
    // first. The run ends at 4 s, past both.
    EXPECT_EQ(raisedAt, (std::vector<double>{2.5, 3.5}));

    delay->setEnabled(true);
    delay->DelayFinished();
    runFor(2.0);
    // The third request, made at 4 s, is due at 6.5 s. Going inactive at 6 s drops it, and coming
    // back does not restore it, so the run to 8 s adds nothing.
    delay->sceneObject().setActive(false);
    delay->sceneObject().setActive(true);
    runFor(2.0);
    EXPECT_EQ(raisedAt.size(), 2u);
}

}  // namespace

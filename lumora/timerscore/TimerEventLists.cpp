/*
 * Passes the notifications of the clock on the same object to event lists. Enabling looks the
 * clock up and subscribes to all five; each handler hands its list and a slot number to relay, and
 * disabling removes the same five handlers.
 */
#include "timerscore/TimerEventLists.hpp"

namespace Lumora::TimerScore {

void TimerEventLists::describe(engine::TypeBuilder<TimerEventLists>& b) {
    b.requires_<Timer>()
        .privateField("timer", &TimerEventLists::timer)
        .field("OnPlayStart", &TimerEventLists::OnPlayStart)
        .field("OnPaused", &TimerEventLists::OnPaused)
        .field("OnReleased", &TimerEventLists::OnReleased)
        .field("OnStop", &TimerEventLists::OnStop)
        .field("OnEndTimer", &TimerEventLists::OnEndTimer);
}

void TimerEventLists::onEnabled() {
    timer = engine::Ref<Timer>(sceneObject().getComponent<Timer>());
    Timer* t = timer.get();
    if (!t) return engine::log::debug("TimerEventLists: no clock on this object", this);
    t->OnPlay.add(this, &TimerEventLists::Timer_OnPlay);
    t->OnPaused.add(this, &TimerEventLists::Timer_OnPaused);
    t->OnRelease.add(this, &TimerEventLists::Timer_OnRelease);
    t->OnStop.add(this, &TimerEventLists::Timer_OnStop);
    t->OnEnd.add(this, &TimerEventLists::Timer_OnEnd);
}

void TimerEventLists::relay(engine::EventList<>& list, int which) {
    // One flag per list: Stop called from the OnPaused list still reaches OnStop, and only a
    // repeat of the list now running is dropped.
    bool& busy = relaying_[which];
    if (busy) return engine::log::debug("TimerEventLists: a clock notification from inside its own list; not relayed", this);
    busy = true;
    // Clearing in a destructor resets the flag even when a listener throws; otherwise that list
    // would stay blocked.
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{busy};
    list.raise();
}

void TimerEventLists::onDisabled() {
    Timer* t = timer.get();
    if (!t) return;
    t->OnPlay.remove(this, &TimerEventLists::Timer_OnPlay);
    t->OnPaused.remove(this, &TimerEventLists::Timer_OnPaused);
    t->OnRelease.remove(this, &TimerEventLists::Timer_OnRelease);
    t->OnStop.remove(this, &TimerEventLists::Timer_OnStop);
    t->OnEnd.remove(this, &TimerEventLists::Timer_OnEnd);
}

}  // namespace Lumora::TimerScore

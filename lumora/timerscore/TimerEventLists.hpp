#pragma once
// The clock's five notifications as designer event lists, while the component is enabled.
#include "engine/engine.hpp"
#include "timerscore/Timer.hpp"

namespace Lumora::TimerScore {

class TimerEventLists : public engine::Behaviour {
    ENGINE_COMPONENT(TimerEventLists, engine::Behaviour)
private:
    engine::Ref<Timer> timer;

public:
    engine::EventList<> OnPlayStart;
    engine::EventList<> OnPaused;
    engine::EventList<> OnReleased;
    engine::EventList<> OnStop;
    engine::EventList<> OnEndTimer;

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    void Timer_OnPlay() { relay(OnPlayStart, 0); }
    void Timer_OnPaused() { relay(OnPaused, 1); }
    void Timer_OnRelease() { relay(OnReleased, 2); }
    void Timer_OnStop() { relay(OnStop, 3); }
    void Timer_OnEnd() { relay(OnEndTimer, 4); }

    // A list that works the clock again (Play from OnPlayStart, Pause from OnPaused) would raise
    // itself without end: a notification that comes while its own list runs is not relayed again.
    void relay(engine::EventList<>& list, int which);
    bool relaying_[5] = {};
};

}  // namespace Lumora::TimerScore

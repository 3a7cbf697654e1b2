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
    void Timer_OnPlay() { OnPlayStart.raise(); }
    void Timer_OnPaused() { OnPaused.raise(); }
    void Timer_OnRelease() { OnReleased.raise(); }
    void Timer_OnStop() { OnStop.raise(); }
    void Timer_OnEnd() { OnEndTimer.raise(); }
};

}  // namespace Lumora::TimerScore

#pragma once
// The treatment in fast motion: counts simulated days from the start of its scene, sweeps a
// directional light through a day and a night for each, writes the day into a label and raises
// event lists at each day boundary and once at the end.
#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

class TimeLapse : public engine::Behaviour {
    ENGINE_COMPONENT(TimeLapse, engine::Behaviour)
public:
    engine::Ref<engine::Light> directionalLight;  // may be unset
    float dayDuration = 10.0f;                    // seconds of game time per day
    int maxDays = 5;
    engine::Ref<engine::Text> dayCounterText;  // may be unset
    engine::EventList<> onTimeLapseStart;      // at every day boundary
    engine::EventList<> onTimeLapseEnd;        // once, when the last day is over

protected:
    void start() override;
    void update() override;

private:
    float timeOfDay = 0.0f;  // fraction of the current day
    int currentDay = 1;
    bool isRunning = true;
    engine::Quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

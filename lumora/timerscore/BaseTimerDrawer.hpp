#pragma once
// Clock displays: a base that hands the clock's text and fill to a drawing operation every frame,
// and the ready-made drawer with a label and a fill image.
#include <string>

#include "engine/engine.hpp"
#include "engine/ui.hpp"
#include "timerscore/Timer.hpp"

namespace Lumora::TimerScore {

class BaseTimerDrawer : public engine::Behaviour {
    ENGINE_COMPONENT(BaseTimerDrawer, engine::Behaviour)
public:
    engine::Ref<Timer> timer;

    // The clock's text and its time as a fraction of its full time, in [0, 1].
    virtual void DrawTimer(std::string timeString, float fillAmount) {
        (void)timeString;
        (void)fillAmount;
    }

protected:
    void update() override;
};

}  // namespace Lumora::TimerScore

namespace Lumora::Examples {

// A countdown fills the image as its time runs out; a stopwatch empties it as it counts up.
class TimerFillUI : public Lumora::TimerScore::BaseTimerDrawer {
    ENGINE_COMPONENT(TimerFillUI, Lumora::TimerScore::BaseTimerDrawer)
public:
    engine::Ref<engine::Text> timeText;
    engine::Ref<engine::Image> fillImage;

    void DrawTimer(std::string timeString, float fillAmount) override;

private:
    bool reported_ = false;
};

}  // namespace Lumora::Examples

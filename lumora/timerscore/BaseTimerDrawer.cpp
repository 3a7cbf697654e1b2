#include "timerscore/BaseTimerDrawer.hpp"

namespace Lumora::TimerScore {

void BaseTimerDrawer::describe(engine::TypeBuilder<BaseTimerDrawer>& b) { b.field("timer", &BaseTimerDrawer::timer); }

void BaseTimerDrawer::update() {
    Timer* clock = timer.get();
    if (!clock) return;
    DrawTimer(clock->GetTimeText(false), clock->GetFill());
}

}  // namespace Lumora::TimerScore

namespace Lumora::Examples {

void TimerFillUI::describe(engine::TypeBuilder<TimerFillUI>& b) {
    b.field("timeText", &TimerFillUI::timeText).field("fillImage", &TimerFillUI::fillImage);
}

void TimerFillUI::DrawTimer(std::string timeString, float fillAmount) {
    // Each piece that is there is drawn; a missing one is noted once, not every frame.
    engine::Text* label = timeText.get();
    engine::Image* image = fillImage.get();
    if (label) label->text = std::move(timeString);
    if (image) image->setFillAmount(1.0f - fillAmount);
    if ((!label || !image) && !reported_) engine::log::debug("TimerFillUI: no time label or fill image to draw into", this);
    reported_ = !label || !image;
}

}  // namespace Lumora::Examples

/*
 * Each frame adds its share of dayDuration to timeOfDay; reaching 1 starts the next day, and
 * passing maxDays ends the run for good, since nothing here sets isRunning again. The light's
 * angle and the label are derived from timeOfDay and currentDay.
 */
#include "therapy/TimeLapse.hpp"

#include <algorithm>
#include <cmath>
#include <string>

void TimeLapse::describe(engine::TypeBuilder<TimeLapse>& b) {
    using S = TimeLapse;
    b.field("directionalLight", &S::directionalLight)
        .field("dayDuration", &S::dayDuration)
        .field("maxDays", &S::maxDays)
        .field("dayCounterText", &S::dayCounterText)
        .field("onTimeLapseStart", &S::onTimeLapseStart)
        .field("onTimeLapseEnd", &S::onTimeLapseEnd);
}

void TimeLapse::start() {
    if (engine::Light* light = directionalLight.get()) initialRotation = light->transform().rotation();
    // The negated comparison also catches NaN, which a plain test for zero or less would let
    // through.
    if (!(dayDuration > 0.0f))
        engine::log::warning("TimeLapse: dayDuration " + engine::text::general(dayDuration) +
                                 " is not above 0; every frame counts as a whole day",
                             this);
}

void TimeLapse::update() {
    if (!isRunning) return;
    const float passed = engine::Time::deltaTime() / dayDuration;
    // A day of no length (or one so short that the frame's share overflows) would put NaN
    // into the light's rotation; such a frame completes the day instead.
    if (!(dayDuration > 0.0f) || !std::isfinite(passed))
        timeOfDay = std::max(timeOfDay, 1.0f);
    else
        timeOfDay += passed;
    if (timeOfDay >= 1.0f) {
        currentDay += 1;
        // Subtracting 1 keeps the surplus: 1.003 becomes 0.003, so days do not drift longer.
        timeOfDay -= 1.0f;
        onTimeLapseStart.raise();
        // With maxDays at 5, the fifth boundary makes currentDay 6: the start list has already
        // been raised, then the end list follows and the count returns to 5.
        if (currentDay > maxDays) {
            currentDay = maxDays;
            isRunning = false;
            onTimeLapseEnd.raise();
            if (engine::Light* light = directionalLight.get()) light->transform().setRotation(initialRotation);
            return;
        }
    }
    // The pitch runs from -90 degrees at 0 through 0 at 0.25 and 90 at 0.5.
    if (engine::Light* light = directionalLight.get())
        light->transform().setRotation(engine::math::fromEuler(engine::Vec3(timeOfDay * 360.0f - 90.0f, 170.0f, 0.0f)));
    if (engine::Text* label = dayCounterText.get())
        label->text = "Tiempo de tratamiento " + std::to_string(currentDay) + " días";
}

/*
 * Fades a volume's post-exposure linearly between two values over a set duration. The public
 * requests check that the volume has a colour adjustment and then start a routine; the routines
 * all await AdjustExposure(), which writes one interpolated value per frame. start() plays the dip
 * once without being asked.
 */
#include "shell/PostExposureAdjuster.hpp"

#include <algorithm>
#include <limits>
#include <string>

#include "shell/Singleton.hpp"

engine::Static<engine::Ref<PostExposureAdjuster>> PostExposureAdjuster::instance_;

void PostExposureAdjuster::describe(engine::TypeBuilder<PostExposureAdjuster>& b) {
    using P = PostExposureAdjuster;
    b.field("globalVolume", &P::globalVolume)
        .field("minExposure", &P::minExposure)
        .field("maxExposure", &P::maxExposure)
        .field("adjustmentDuration", &P::adjustmentDuration)
        .op("FadeIn", &P::FadeIn)
        .op("FadeOut", &P::FadeOut)
        .op("AdjustPostExposure", &P::AdjustPostExposure);
}

void PostExposureAdjuster::awake() { shell::claimPersistentSingleton(*this, instance_.get()); }

void PostExposureAdjuster::start() {
    engine::Volume* volume = globalVolume.get();
    colorAdjustments = volume ? volume->profile.tryGet<engine::ColorAdjustments>() : nullptr;
    // Without an adjustment the opening dip is left out silently, unlike the requests, which log
    // through ready().
    if (!colorAdjustments) return;
    startRoutine(AdjustPostExposureOnce(), "AdjustPostExposureOnce");
}

engine::ColorAdjustments* PostExposureAdjuster::adjustments() const {
    engine::Volume* volume = globalVolume.get();
    return volume ? volume->profile.tryGet<engine::ColorAdjustments>() : nullptr;
}

float PostExposureAdjuster::postExposure() const {
    engine::ColorAdjustments* c = adjustments();
    // NaN compares unequal even to itself, so callers have to test for it with std::isnan.
    return c ? c->postExposure : std::numeric_limits<float>::quiet_NaN();
}

// Guards only the start of a fade; the adjustment can still vanish midway, which AdjustExposure()
// checks for itself.
bool PostExposureAdjuster::ready(const char* what) {
    if (adjustments()) return true;
    engine::log::debug(std::string("PostExposureAdjuster: no colour adjustment in the volume; ") + what + " skipped",
                       this);
    return false;
}

void PostExposureAdjuster::FadeIn() {
    if (ready("FadeIn")) startRoutine(AdjustPostExposureIn(), "AdjustPostExposureIn");
}

void PostExposureAdjuster::FadeOut() {
    if (ready("FadeOut")) startRoutine(AdjustPostExposureOut(), "AdjustPostExposureOut");
}

void PostExposureAdjuster::AdjustPostExposure() {
    if (ready("AdjustPostExposure")) startRoutine(AdjustPostExposureOnce(), "AdjustPostExposureOnce");
}

// With the defaults this runs from 0 down to -10 stops: maxExposure is the lower number, despite
// its name.
engine::Routine PostExposureAdjuster::AdjustPostExposureIn() { co_await AdjustExposure(minExposure, maxExposure); }

engine::Routine PostExposureAdjuster::AdjustPostExposureOut() { co_await AdjustExposure(maxExposure, minExposure); }

engine::Routine PostExposureAdjuster::AdjustPostExposureOnce() {
    // The second half begins only when the first has ended, so a dip takes twice
    // adjustmentDuration, about 4 s with the default 2.
    co_await AdjustExposure(minExposure, maxExposure);
    co_await AdjustExposure(maxExposure, minExposure);
}

engine::Routine PostExposureAdjuster::AdjustExposure(float startExposure, float targetExposure) {
    float elapsed = 0.0f;
    while (true) {
        // The volume is looked up each frame: one that went away ends the fade.
        engine::ColorAdjustments* c = adjustments();
        if (!c) {
            engine::log::debug("PostExposureAdjuster: the colour adjustment is gone; the fade ends", this);
            co_return;
        }
        // A duration that is not above zero (NaN included) sets the target at once.
        if (!(elapsed < adjustmentDuration)) {
            // A normal fade ends here too, one frame after t reaches 1, so the last value written
            // is exactly the target.
            c->postExposure = targetExposure;
            co_return;
        }
        // Time is added before the value is computed, so the first frame already moves. At 0.5 s
        // of a 2 s fade from 0 to -10, t is 0.25 and the exposure -2.5; the clamp stops a long
        // last frame from overshooting the target.
        elapsed += engine::Time::deltaTime();
        const float t = std::clamp(elapsed / adjustmentDuration, 0.0f, 1.0f);
        c->postExposure = startExposure + (targetExposure - startExposure) * t;
        co_await engine::nextFrame();
    }
}

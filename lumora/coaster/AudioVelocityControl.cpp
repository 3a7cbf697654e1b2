/*
 * Turns a cart's movement into pitch and volume for its sounds. start() takes the first position,
 * and each fixedUpdate() divides the distance moved since the last one by the step time, then
 * moves every paired source a small share of the way toward the pitch and volume for that speed.
 * The lift sound stands apart from this: it is only switched on or off through setLift().
 */
#include "coaster/AudioVelocityControl.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace {
// Each step closes 4% of what is left, so sounds glide: from pitch 1.0 toward 2.0 the first step
// gives 1.04, the second 1.0784.
constexpr float kApproach = 0.04f;  // of the remaining gap per physics step
constexpr float kVolumeRise = 7.0f;
}  // namespace

void AudioVelocityControl::describe(engine::TypeBuilder<AudioVelocityControl>& b) {
    using A = AudioVelocityControl;
    b.field("a_sources", &A::a_sources)
        .field("min_pitch", &A::min_pitch)
        .field("min_volume", &A::min_volume)
        .field("pitch_per_velocity", &A::pitch_per_velocity)
        .field("lift_sound", &A::lift_sound)
        .privateField("lastpos", &A::lastpos)
        .op("EnableLift", &A::EnableLift)
        .op("DisableLift", &A::DisableLift);
}

// Without this the first step would measure from the origin: a cart at x = 100 with a 0.02 s step
// would read 5000 units per second.
void AudioVelocityControl::start() { lastpos = transform().position(); }

void AudioVelocityControl::fixedUpdate() {
    const engine::Vec3 p = transform().position();
    const float dt = engine::Time::deltaTime();
    // A step of no duration measures no speed.
    float v = dt > 0.0f ? glm::length(p - lastpos) / dt : 0.0f;
    // Pitch and volume are computed from their own last values, so one NaN speed would stay in
    // them for good.
    if (!std::isfinite(v)) v = 0.0f;
    lastpos = p;

    // The shortest array sets the limit, so no index below runs past an end.
    const std::size_t paired = std::min({a_sources.size(), min_pitch.size(), min_volume.size(), pitch_per_velocity.size()});
    if (paired < a_sources.size() && !shortArraysReported_) {
        shortArraysReported_ = true;
        engine::log::warning("AudioVelocityControl on '" + objectName() + "': the pitch and volume arrays cover " +
                                 std::to_string(paired) + " of " + std::to_string(a_sources.size()) +
                                 " sources; the others are left alone",
                             this);
    }
    for (std::size_t i = 0; i < paired; ++i) {
        engine::AudioSource* source = a_sources[i].get();
        if (!source) {
            engine::log::debug("AudioVelocityControl: source " + std::to_string(i) + " is missing", this);
            continue;
        }
        const float targetPitch = min_pitch[i] + v * pitch_per_velocity[i];
        source->pitch = source->pitch + (targetPitch - source->pitch) * kApproach;
        // The product is clamped, so volume stops rising where pitch goes on: with minimum 0.1,
        // speed 2 and gain 0.025 the target is 0.1 + 7 * 0.05 = 0.45.
        const float targetVolume = min_volume[i] + kVolumeRise * std::clamp(v * pitch_per_velocity[i], 0.0f, 1.0f);
        source->setVolume(source->volume() + (targetVolume - source->volume()) * kApproach);
    }
}

void AudioVelocityControl::EnableLift() { setLift(true); }
void AudioVelocityControl::DisableLift() { setLift(false); }

void AudioVelocityControl::setLift(bool on) {
    if (engine::AudioSource* lift = lift_sound.get()) lift->setEnabled(on);
    else engine::log::debug("AudioVelocityControl: no lift sound to switch", this);
}

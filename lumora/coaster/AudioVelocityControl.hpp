#pragma once
// A cart's looping sounds follow its speed, measured from its change of position at every
// physics step (the cart is moved by its clip, not by physics): faster sounds higher and louder.
// The lift sound is switched on and off by the track's wiring.
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

class AudioVelocityControl : public engine::Behaviour {
    ENGINE_COMPONENT(AudioVelocityControl, engine::Behaviour)
public:
    std::vector<engine::Ref<engine::AudioSource>> a_sources;
    // Parallel to a_sources: at standstill, and gained per unit of speed (world units per second).
    std::vector<float> min_pitch;
    std::vector<float> min_volume;
    std::vector<float> pitch_per_velocity;
    engine::Ref<engine::AudioSource> lift_sound;

    void EnableLift();
    void DisableLift();

protected:
    void start() override;
    void fixedUpdate() override;

private:
    void setLift(bool on);

    engine::Vec3 lastpos{0.0f};
    bool shortArraysReported_ = false;
};

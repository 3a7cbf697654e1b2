#pragma once
// Carts on a straight test track: the clip moves its cart along +X at a fixed rate, so a cart's
// place tells its clip time.
#include <memory>
#include <string>

#include "coaster/CoasterControllerOrvask.hpp"
#include "engine/animation.hpp"
#include "fixture.hpp"

namespace coastertest {

constexpr float kTrackLength = 100.0f;  // seconds of clip

// A looping clip that moves its cart `unitsPerSecond` along +X.
inline engine::Asset<engine::AnimationClip> trackClip(float unitsPerSecond = 1.0f, const char* name = "Track") {
    auto clip = std::make_shared<engine::AnimationClip>();
    clip->name = name;
    clip->length = kTrackLength;
    clip->wrapMode = engine::WrapMode::Loop;
    clip->position = {{0.0f, engine::Vec3(0.0f)}, {kTrackLength, engine::Vec3(kTrackLength * unitsPerSecond, 0.0f, 0.0f)}};
    return clip;
}

inline engine::SceneObject* cart(engine::Scene& s, const std::string& name, engine::SceneObject* parent,
                                 const engine::Asset<engine::AnimationClip>& clip, bool withDelay = true,
                                 float delay = 30.0f) {
    engine::SceneObject* obj = s.createObject(name, parent);
    if (clip) obj->addComponent<engine::ClipAnimation>()->clip = clip;
    if (withDelay) obj->addComponent<AnimationDelay>()->delay = delay;
    return obj;
}

// The clip time of a cart's default state.
inline float clipTime(const engine::ClipAnimation& anim) {
    auto& a = const_cast<engine::ClipAnimation&>(anim);
    return a.state(a.clip->name)->time();
}

}  // namespace coastertest

#pragma once
// The player-rig singleton: puts the user at a moment's start point. It lives with its scene, so
// the rig of a scene loaded later takes over once the earlier one is gone.
#include "engine/engine.hpp"

class GlobalPlayerCustomProperties : public engine::Behaviour {
    ENGINE_COMPONENT(GlobalPlayerCustomProperties, engine::Behaviour)
public:
    static engine::Static<engine::Ref<GlobalPlayerCustomProperties>> Instance;

    // World position, then world rotation of the rig from `reference`; scale and children untouched.
    void PlayerSetPosition(engine::Transform* reference);

protected:
    void awake() override;
};

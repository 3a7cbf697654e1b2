#pragma once
// Keeps its object at a fixed world offset from the player (found by name when not set).
#include <string>

#include "engine/engine.hpp"

class ObjectPositionPlayer : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectPositionPlayer, engine::Behaviour)
public:
    // Designer-set, registered private.
    engine::Ref<engine::Transform> player;
    std::string playerObjectName;
    float distanceFromPlayerX = 0.0f;
    float distanceFromPlayerY = 0.0f;
    float distanceFromPlayerZ = 0.0f;
    bool followPlayer = false;

    void SetPosition();

protected:
    void start() override;
    void update() override;
};

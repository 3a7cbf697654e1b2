#pragma once
// Returns a fallen object to its start pose, at rest, once it drops below a height.
#include "engine/engine.hpp"

class ResetPosition : public engine::Behaviour {
    ENGINE_COMPONENT(ResetPosition, engine::Behaviour)
public:
    float minHeight = -10.0f;  // Altura mínima antes de reiniciar
    engine::EventList<> onReset;

protected:
    void start() override;
    void update() override;

private:
    void ResetToStart();
    engine::Vec3 startPosition{0.0f};
    engine::Quat startRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

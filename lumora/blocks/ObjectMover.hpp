#pragma once
// Moves its object up and down between two heights; it passes a limit by up to one frame's step
// before it turns.
#include "engine/engine.hpp"

class ObjectMover : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectMover, engine::Behaviour)
public:
    // Configuración de movimiento
    float moveSpeed = 5.0f;    // Velocidad de movimiento en unidades por segundo
    float upperLimit = 10.0f;  // Límite superior del movimiento en Y
    float lowerLimit = 0.0f;   // Límite inferior del movimiento en Y

    bool goingUp() const { return movingUp; }

protected:
    void update() override;

private:
    bool movingUp = true;
};

#pragma once
// Spins its object; switched off, it snaps back to the rotation it had at start.
#include "engine/engine.hpp"

class ObjectRotator : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectRotator, engine::Behaviour)
public:
    // Configuración de rotación
    engine::Vec3 rotationAxis{0.0f, 1.0f, 0.0f};  // Eje de rotación (ejemplo: (1,0,0) para X)
    float rotationSpeed = 50.0f;                   // Velocidad de rotación en grados por segundo
    bool useLocalRotation = true;                  // Usar rotación local (true) o global (false)

protected:
    void start() override;
    void update() override;
    void onDisabled() override;

private:
    engine::Quat initialRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

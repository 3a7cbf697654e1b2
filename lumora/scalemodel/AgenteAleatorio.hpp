#pragma once
// Keeps a navigation agent wandering: a new random reachable point around it whenever it arrives
// or a fixed time has passed.
#include "engine/engine.hpp"
#include "engine/navigation.hpp"

class AgenteAleatorio : public engine::Behaviour {
    ENGINE_COMPONENT(AgenteAleatorio, engine::Behaviour)
public:
    float rangoMovimiento = 10.0f;
    float tiempoEntreMovimientos = 3.0f;

    // Closer than this to its point, an agent with its path ready gets the next one.
    static constexpr float kArrivalDistance = 0.5f;

protected:
    void start() override;
    void update() override;

private:
    void MoverAUnPuntoAleatorio();
    engine::Vec3 RandomNavmeshLocation(float radius);

    engine::Ref<engine::NavAgent> agente;
    float temporizador = 0.0f;
};

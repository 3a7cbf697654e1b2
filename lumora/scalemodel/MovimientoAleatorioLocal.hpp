#pragma once
// Wanders without a navigation mesh: straight glides between random goals inside a rectangle of
// the parent's space, turning toward the way it goes, with a 1-second rest at each goal.
#include "engine/engine.hpp"

class MovimientoAleatorioLocal : public engine::Behaviour {
    ENGINE_COMPONENT(MovimientoAleatorioLocal, engine::Behaviour)
public:
    float rangoX = 5.0f;
    float rangoZ = 5.0f;
    float velocidadMovimiento = 2.0f;
    float velocidadRotacion = 5.0f;
    float distanciaMinima = 0.1f;

    static constexpr double kRestSeconds = 1.0;

    void GenerarNuevoDestino();

protected:
    void start() override;
    void update() override;

private:
    engine::Vec3 destinoLocal{0.0f};
    bool enMovimiento = false;
};

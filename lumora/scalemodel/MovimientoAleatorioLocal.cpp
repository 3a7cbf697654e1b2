#include "scalemodel/MovimientoAleatorioLocal.hpp"

#include <cmath>

namespace {
// A half-width or speed that is not a number counts as 0, so the wanderer never leaves for
// non-finite coordinates.
float finiteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }
}  // namespace

void MovimientoAleatorioLocal::describe(engine::TypeBuilder<MovimientoAleatorioLocal>& b) {
    using M = MovimientoAleatorioLocal;
    b.field("rangoX", &M::rangoX)
        .field("rangoZ", &M::rangoZ)
        .field("velocidadMovimiento", &M::velocidadMovimiento)
        .field("velocidadRotacion", &M::velocidadRotacion)
        .field("distanciaMinima", &M::distanciaMinima)
        .privateField("destinoLocal", &M::destinoLocal)
        .privateField("enMovimiento", &M::enMovimiento)
        .op("GenerarNuevoDestino", &M::GenerarNuevoDestino);
}

void MovimientoAleatorioLocal::start() { GenerarNuevoDestino(); }

void MovimientoAleatorioLocal::GenerarNuevoDestino() {
    engine::Random& random = runtime().random();
    const float x = finiteOrZero(rangoX);
    const float z = finiteOrZero(rangoZ);
    const float gx = random.range(-x, x);
    const float gz = random.range(-z, z);
    destinoLocal = engine::Vec3(gx, transform().localPosition().y, gz);
    enMovimiento = true;
}

void MovimientoAleatorioLocal::update() {
    if (!enMovimiento) return;
    const float dt = engine::Time::deltaTime();
    // A negative speed would walk away from the goal for ever.
    const float speed = std::max(0.0f, finiteOrZero(velocidadMovimiento));
    const engine::Vec3 local = engine::math::moveTowards(transform().localPosition(), destinoLocal, speed * dt);
    transform().setLocalPosition(local);

    engine::Vec3 heading = destinoLocal - local;
    heading.y = 0.0f;
    if (glm::dot(heading, heading) >= 1e-10f) {
        // The heading is in the parent's space, so the turn is too: the wanderer faces the way it
        // moves under a rotated parent as well.
        const float fraction = std::min(1.0f, std::max(0.0f, finiteOrZero(velocidadRotacion) * dt));
        const engine::Quat target = engine::math::lookRotation(heading, engine::Vec3(0.0f, 1.0f, 0.0f));
        transform().setLocalRotation(engine::math::slerp(transform().localRotation(), target, fraction));
    }

    // On the goal counts as arrived too: moveTowards lands exactly, so an arrival distance of 0
    // would otherwise hold the wanderer there for ever.
    const float left = glm::distance(local, destinoLocal);
    if (left < distanciaMinima || left == 0.0f) {
        enMovimiento = false;
        invoke("GenerarNuevoDestino", kRestSeconds);
    }
}

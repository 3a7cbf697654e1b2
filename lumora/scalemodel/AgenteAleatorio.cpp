/*
 * Sends a navigation agent to one random point after another. update() asks for the next point on
 * arrival or when the countdown runs out, and either case restarts the countdown.
 */
#include "scalemodel/AgenteAleatorio.hpp"

void AgenteAleatorio::describe(engine::TypeBuilder<AgenteAleatorio>& b) {
    b.field("rangoMovimiento", &AgenteAleatorio::rangoMovimiento)
        .field("tiempoEntreMovimientos", &AgenteAleatorio::tiempoEntreMovimientos)
        .privateField("agente", &AgenteAleatorio::agente)
        .privateField("temporizador", &AgenteAleatorio::temporizador);
}

void AgenteAleatorio::start() {
    agente = engine::Ref<engine::NavAgent>(getComponent<engine::NavAgent>());
    if (!agente) engine::log::debug("AgenteAleatorio: no navigation agent on this object; it stays idle", this);
    temporizador = tiempoEntreMovimientos;
    MoverAUnPuntoAleatorio();
}

void AgenteAleatorio::update() {
    if (!agente) return;
    temporizador -= engine::Time::deltaTime();
    // The remaining distance is consulted only once the path is ready. The timer covers points the
    // agent cannot reach: with the default of 3 seconds it gives up on them and picks another.
    if ((!agente->pathPending() && agente->remainingDistance() < kArrivalDistance) || temporizador <= 0.0f) {
        MoverAUnPuntoAleatorio();
        temporizador = tiempoEntreMovimientos;
    }
}

void AgenteAleatorio::MoverAUnPuntoAleatorio() {
    if (!agente) return;
    agente->setDestination(RandomNavmeshLocation(rangoMovimiento));
}

// The offset is random in three dimensions, so the candidate may lie above or below the mesh and
// is snapped to it. If no mesh point is found, the current position is returned and the timer
// brings the next try.
engine::Vec3 AgenteAleatorio::RandomNavmeshLocation(float radius) {
    const engine::Vec3 here = transform().position();
    const engine::Vec3 candidate = here + runtime().random().insideUnitSphere() * radius;
    engine::NavMeshHit hit;
    if (engine::NavMesh::samplePosition(candidate, hit, radius, engine::NavMesh::kAllAreas)) return hit.position;
    return here;
}

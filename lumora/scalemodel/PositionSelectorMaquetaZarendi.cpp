/*
 * Moves the player to a numbered viewpoint after a delay. MoverA() raises its event at once and
 * starts a routine, which checks the request and sets the position but not the rotation.
 */
#include "scalemodel/PositionSelectorMaquetaZarendi.hpp"

#include <string>

void PositionSelectorMaquetaZarendi::describe(engine::TypeBuilder<PositionSelectorMaquetaZarendi>& b) {
    using P = PositionSelectorMaquetaZarendi;
    b.field("player", &P::player)
        .field("posiciones", &P::posiciones)
        .field("onPositionSelected", &P::onPositionSelected)
        .op("MoverA", &P::MoverA);
}

void PositionSelectorMaquetaZarendi::MoverA(int index) {
    // Raised before the index is checked, so listeners also hear of requests that move nobody.
    onPositionSelected.raise();
    // Each request has its own wait; earlier ones are not cancelled.
    startRoutine(MoveAfterDelay(index), "MoveAfterDelay");
}

engine::Routine PositionSelectorMaquetaZarendi::MoveAfterDelay(int index) {
    co_await engine::waitSeconds(kMoveDelay);
    // Checked after the wait, against the list as it is at that moment: with 4 viewpoints, 0 to 3
    // pass.
    if (index < 0 || index >= static_cast<int>(posiciones.size())) {
        engine::log::warning("Índice fuera de rango.", this);
        co_return;
    }
    if (!player) {
        engine::log::warning("No se ha asignado el objeto player.", this);
        co_return;
    }
    const engine::Ref<engine::Transform>& point = posiciones.at(static_cast<std::size_t>(index));
    if (!point) {
        engine::log::debug("MoverA skipped: viewpoint " + std::to_string(index) + " is missing", this);
        co_return;
    }
    player->transform().setPosition(point->position());
    engine::log::info("Jugador movido a posición: " + std::to_string(index), this);
}

/*
 * Copies the destination's position once per call; a null destination is logged and leaves the
 * object in place.
 */
#include "blocks/ObjectTeleporter.hpp"

void ObjectTeleporter::describe(engine::TypeBuilder<ObjectTeleporter>& b) {
    b.op("Teleport", &ObjectTeleporter::Teleport);
}

void ObjectTeleporter::Teleport(engine::Transform* tp) {
    if (!tp) {
        engine::log::debug("ObjectTeleporter: no destination; skipped", this);
        return;
    }
    transform().setPosition(tp->position());
}

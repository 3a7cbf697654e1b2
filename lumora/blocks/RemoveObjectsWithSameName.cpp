/*
 * Scans the active objects on each enable and skips its own, which may carry the same name.
 */
#include "blocks/RemoveObjectsWithSameName.hpp"

void RemoveObjectsWithSameName::describe(engine::TypeBuilder<RemoveObjectsWithSameName>& b) {
    b.field("objectName", &RemoveObjectsWithSameName::objectName);
}

void RemoveObjectsWithSameName::onEnabled() {
    for (engine::SceneObject* o : runtime().allActiveObjects())
        if (o != &sceneObject() && o->name() == objectName) engine::destroy(o);
}

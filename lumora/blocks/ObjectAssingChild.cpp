/*
 * Looks up a father by name on enable, rejects one that would form a loop, then attaches the
 * object and optionally clears its local pose. Once a father is stored, later enables do nothing.
 */
#include "blocks/ObjectAssingChild.hpp"

void ObjectAssingChild::describe(engine::TypeBuilder<ObjectAssingChild>& b) {
    using O = ObjectAssingChild;
    b.privateField("father", &O::father)
        .privateField("fatherName", &O::fatherName)
        .privateField("resetPosition", &O::resetPosition)
        .privateField("resetRotation", &O::resetRotation);
}

void ObjectAssingChild::onEnabled() {
    if (father) return;
    engine::SceneObject* found = runtime().find(fatherName);
    // The father stays unset, so the next enable searches again.
    if (!found) return;
    // The object itself, or one of its own children, can never be its father.
    if (found->transform().isChildOf(transform())) {
        engine::log::error("ObjectAssingChild: '" + fatherName + "' is this object or one of its children; not re-parented",
                           this);
        return;
    }
    father = engine::Ref<engine::SceneObject>(found);
    transform().setParent(&found->transform(), true);
    // Local values are relative to the parent, so these resets must follow setParent to put the
    // object at the father's origin and orientation.
    if (resetPosition) transform().setLocalPosition(engine::Vec3(0.0f));
    if (resetRotation) transform().setLocalRotation(engine::Quat(1.0f, 0.0f, 0.0f, 0.0f));
}

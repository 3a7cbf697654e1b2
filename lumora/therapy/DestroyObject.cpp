/*
 * Raises onDestroy first and then schedules the removal, with raising_ blocking calls that
 * listeners make back into DestroyThisObject during the raise.
 */
#include "therapy/DestroyObject.hpp"

void DestroyObject::describe(engine::TypeBuilder<DestroyObject>& b) {
    b.privateField("onDestroy", &DestroyObject::onDestroy).op("DestroyThisObject", &DestroyObject::DestroyThisObject);
}

void DestroyObject::DestroyThisObject() {
    if (raising_) {
        engine::log::warning("DestroyThisObject ignored: called again from its own event list", this);
        return;
    }
    raising_ = true;
    onDestroy.raise();
    raising_ = false;
    runtime().destroy(&sceneObject(), kDelay);
}

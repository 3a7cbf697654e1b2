/*
 * FollowNow does the copying, called from update while perFrame is set or through its registered
 * operation at other times. Scale is left alone.
 */
#include "therapy/ObjectFollow.hpp"

void ObjectFollow::describe(engine::TypeBuilder<ObjectFollow>& b) {
    using S = ObjectFollow;
    b.privateField("targetObject", &S::targetObject)
        .privateField("referenceObject", &S::referenceObject)
        .privateField("perFrame", &S::perFrame)
        .op("FollowNow", &S::FollowNow);
}

void ObjectFollow::update() {
    if (perFrame) FollowNow();
}

void ObjectFollow::FollowNow() {
    engine::Transform* moved = targetObject.get();
    engine::Transform* followed = referenceObject.get();
    if (!moved || !followed) {
        engine::log::debug("ObjectFollow skipped: no target or no reference", this);
        return;
    }
    // Both values are in world space, so the two objects may have different parents.
    moved->setPosition(followed->position());
    moved->setRotation(followed->rotation());
}

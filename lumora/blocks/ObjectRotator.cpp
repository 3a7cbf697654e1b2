#include "blocks/ObjectRotator.hpp"

void ObjectRotator::describe(engine::TypeBuilder<ObjectRotator>& b) {
    using O = ObjectRotator;
    b.field("rotationAxis", &O::rotationAxis)
        .field("rotationSpeed", &O::rotationSpeed)
        .field("useLocalRotation", &O::useLocalRotation)
        .privateField("initialRotation", &O::initialRotation);
}

void ObjectRotator::start() { initialRotation = transform().rotation(); }

void ObjectRotator::update() {
    transform().rotate(rotationAxis * rotationSpeed * engine::Time::deltaTime(),
                       useLocalRotation ? engine::Space::Self : engine::Space::World);
}

// Only once the start rotation is known: switched off before its start, the object keeps its pose.
void ObjectRotator::onDisabled() {
    if (started()) transform().setRotation(initialRotation);
}

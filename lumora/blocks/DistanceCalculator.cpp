/*
 * Measures the distance between two objects every frame and writes it to a label, coloured by
 * whether it lies within a range. CalculateDistance does all the work and can also be called as an
 * operation.
 */
#include "blocks/DistanceCalculator.hpp"

void DistanceCalculator::describe(engine::TypeBuilder<DistanceCalculator>& b) {
    using D = DistanceCalculator;
    b.privateField("objectOne", &D::objectOne)
        .privateField("objectTwo", &D::objectTwo)
        .privateField("maxDistance", &D::maxDistance)
        .privateField("minDistance", &D::minDistance)
        .privateField("distanceMultiplier", &D::distanceMultiplier)
        .privateField("textDistance", &D::textDistance)
        .privateField("metricSystem", &D::metricSystem)
        .op("CalculateDistance", &D::CalculateDistance)
        .op("SetTargetPosition", &D::SetTargetPosition);
}

void DistanceCalculator::update() { CalculateDistance(); }

void DistanceCalculator::CalculateDistance() {
    engine::SceneObject* one = objectOne.get();
    engine::SceneObject* two = objectTwo.get();
    engine::Text* label = textDistance.get();
    // The label keeps its previous text in this case, and the warning repeats each frame because
    // update calls this method.
    if (!one || !two || !label) {
        engine::log::warning("Uno de los objetos o el texto no está asignado.", this);
        return;
    }
    // Scaled before the comparison, so the limits are in displayed units: 2.5 apart with a
    // multiplier of 100 is tested as 250.
    const float m = glm::distance(one->transform().position(), two->transform().position()) * distanceMultiplier;
    // Both limits count as within range. The test uses the unrounded value, so with a maximum of 2
    // a distance of 2.004 shows as 2.00 in red.
    const char* colour = (m < minDistance || m > maxDistance) ? "#FF0000" : "#00FF00";
    label->text = std::string("Distancia: <color=") + colour + ">" + engine::text::fixed(m, 2) + "</color> " + metricSystem;
}

// Replaces only the second object; the label follows at the next calculation.
void DistanceCalculator::SetTargetPosition(engine::SceneObject* target) { objectTwo = engine::Ref<engine::SceneObject>(target); }

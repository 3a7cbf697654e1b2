/*
 * Decides at each update whether a label is shown and applies that to its canvas, line and marker
 * together. The target's bounds must touch the camera's view volume and a ray from the camera to
 * their centre must meet no other object. A missing camera or target hides the label.
 */
#include "scalemodel/ObjectVisibilityHandler.hpp"

#include "engine/physics.hpp"

void ObjectVisibilityHandler::describe(engine::TypeBuilder<ObjectVisibilityHandler>& b) {
    using O = ObjectVisibilityHandler;
    b.field("mainCamera", &O::mainCamera)
        .field("targetRenderer", &O::targetRenderer)
        .field("obstructionMask", &O::obstructionMask)
        .field("worldCanvas", &O::worldCanvas)
        .field("lineRenderer", &O::lineRenderer)
        .field("lineStartPoint", &O::lineStartPoint)
        .field("lineEndPoint", &O::lineEndPoint)
        .field("Bubble", &O::Bubble);
}

// The line needs two points before show() will write its ends.
void ObjectVisibilityHandler::start() {
    if (!lineRenderer) return;
    lineRenderer->setPositionCount(2);
    lineRenderer->startWidth = kLineWidth;
    lineRenderer->endWidth = kLineWidth;
}

void ObjectVisibilityHandler::update() {
    engine::Camera* camera = mainCamera.get();
    engine::Renderer* target = targetRenderer.get();
    if (!camera || !target) {
        // Nothing to test against: the label stays hidden.
        if (!reportedMissing_)
            engine::log::debug("ObjectVisibilityHandler: no camera or target renderer; the label stays hidden", this);
        // Logs once per gap instead of at every frame; the flag is cleared when both references
        // are back.
        reportedMissing_ = true;
        show(false);
        return;
    }
    reportedMissing_ = false;
    const bool visible = IsVisibleFrom(*target, *camera);
    const bool obstructed = IsObstructed();
    show(visible && !obstructed);
}

bool ObjectVisibilityHandler::IsVisibleFrom(engine::Renderer& renderer, engine::Camera& camera) const {
    return engine::testPlanesAABB(engine::calculateFrustumPlanes(camera), renderer.bounds());
}

// Relies on update() having checked the camera and the target, since it uses both without a test.
bool ObjectVisibilityHandler::IsObstructed() const {
    const engine::Vec3 from = mainCamera->transform().position();
    const engine::Vec3 centre = targetRenderer->bounds().center;
    const engine::Vec3 toCentre = centre - from;
    const float distance = glm::length(toCentre);
    // With the camera practically at the centre, dividing by the distance would give a direction
    // that is not a number.
    const engine::Vec3 direction = distance > 1e-5f ? toCentre / distance : engine::Vec3(0.0f);
    auto hit = runtime().service<engine::Physics>().raycast(from, direction, distance, obstructionMask);
    // The ray ends at the centre, so things further behind do not count. A hit on the target's own
    // transform is no obstruction, but one on a child object's transform is.
    return hit && hit->transform != &targetRenderer->transform();
}

void ObjectVisibilityHandler::show(bool shown) {
    if (engine::Canvas* canvas = worldCanvas.get()) {
        engine::SceneObject& o = canvas->sceneObject();
        if (o.activeSelf() != shown) o.setActive(shown);
    }
    if (engine::LineRenderer* line = lineRenderer.get()) {
        line->setEnabled(shown);
        // The ends are refreshed while shown, so the line follows moving points; if either is
        // missing it keeps its last positions.
        if (shown && lineStartPoint && lineEndPoint && line->positionCount() >= 2) {
            line->setPosition(0, lineStartPoint->position());
            line->setPosition(1, lineEndPoint->position());
        }
    }
    if (engine::SceneObject* marker = Bubble.get()) marker->setActive(shown);
}

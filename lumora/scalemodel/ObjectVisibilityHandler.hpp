#pragma once
// A label (world canvas, leader line and marker) shown only while its part of the model is in
// the viewer's view and nothing on the obstruction layers stands in front of it.
#include "engine/engine.hpp"
#include "engine/render.hpp"
#include "engine/ui.hpp"

class ObjectVisibilityHandler : public engine::Behaviour {
    ENGINE_COMPONENT(ObjectVisibilityHandler, engine::Behaviour)
public:
    engine::Ref<engine::Camera> mainCamera;
    engine::Ref<engine::Renderer> targetRenderer;
    int obstructionMask = 0;  // layer mask
    engine::Ref<engine::Canvas> worldCanvas;
    engine::Ref<engine::LineRenderer> lineRenderer;
    engine::Ref<engine::Transform> lineStartPoint;
    engine::Ref<engine::Transform> lineEndPoint;
    engine::Ref<engine::SceneObject> Bubble;

    static constexpr float kLineWidth = 0.02f;

protected:
    void start() override;
    void update() override;

private:
    bool IsVisibleFrom(engine::Renderer& renderer, engine::Camera& camera) const;
    bool IsObstructed() const;
    void show(bool shown);
    bool reportedMissing_ = false;
};

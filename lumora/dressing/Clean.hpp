#pragma once
// A desktop test of wiping dirt off a surface: holding the primary mouse button over the surface
// paints a working copy of the dirt mask clean with a brush (green channel: 1 dirty, 0 clean).
// The designer's mask itself is never changed.
#include "engine/engine.hpp"
#include "engine/render.hpp"

class Clean : public engine::Behaviour {
    ENGINE_COMPONENT(Clean, engine::Behaviour)
public:
    static constexpr const char* kMaskProperty = "DirtTexture";

    // Scene data (registered as private).
    engine::Ref<engine::Camera> _camera;
    engine::Asset<engine::Texture2D> _dirtMaskBase;
    engine::Asset<engine::Texture2D> _brush;
    engine::Asset<engine::Material> _material;

    // The working mask, made at start.
    const engine::Asset<engine::Texture2D>& workingMask() const { return _templateDirtMask; }

protected:
    void start() override;
    void update() override;

private:
    // Paints the brush with its corner at the mask texel under the texture coordinate.
    void paintAt(engine::Vec2 textureCoord);
    engine::Asset<engine::Texture2D> _templateDirtMask;
};

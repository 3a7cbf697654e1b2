/*
 * Wipes a dirt mask with the mouse. At start the designer's mask is copied and the copy is handed
 * to the material; while the button is held, each frame casts a ray from the camera and multiplies
 * the brush into the copy at the texture coordinate that was hit. Without a source mask there is
 * no copy, and painting is skipped.
 */
#include "dressing/Clean.hpp"

#include <cmath>

#include "engine/input.hpp"
#include "engine/physics.hpp"

void Clean::describe(engine::TypeBuilder<Clean>& b) {
    b.privateField("_camera", &Clean::_camera)
        .privateField("_dirtMaskBase", &Clean::_dirtMaskBase)
        .privateField("_brush", &Clean::_brush)
        .privateField("_material", &Clean::_material);
}

void Clean::start() {
    if (!_dirtMaskBase) {
        engine::log::debug("Clean: no dirt mask to copy", this);
        return;
    }
    // The copy keeps the designer's wrap mode, so that a stroke past the edge follows the mask.
    auto mask = std::make_shared<engine::Texture2D>(_dirtMaskBase->width(), _dirtMaskBase->height(),
                                                    engine::TextureFormat::RGBA32, true);
    mask->name = _dirtMaskBase->name;
    mask->wrapMode = _dirtMaskBase->wrapMode;
    mask->setPixels32(_dirtMaskBase->getPixels32());
    mask->apply();
    _templateDirtMask = mask;
    if (_material) _material->setTexture(kMaskProperty, _templateDirtMask);
    else engine::log::debug("Clean: no material to show the mask", this);
}

void Clean::update() {
    if (!engine::Input::current().getMouseButton(0)) return;
    engine::Camera* camera = _camera.get();
    if (!camera) {
        engine::log::debug("Clean: no camera to cast from", this);
        return;
    }
    engine::Ray ray = camera->screenPointToRay(engine::Input::current().mousePosition());
    auto hit = runtime().service<engine::Physics>().raycast(ray.origin, ray.direction);
    if (!hit) return;
    paintAt(hit->textureCoord);
}

void Clean::paintAt(engine::Vec2 textureCoord) {
    engine::Texture2D* mask = _templateDirtMask.get();
    engine::Texture2D* brush = _brush.get();
    if (!mask || !brush) {
        engine::log::debug("Clean: painting skipped, no working mask or no brush", this);
        return;
    }
    // Mesh data may hold any number: a texel that is not a number, or lies beyond any wrap a
    // brush could reach, is not painted.
    constexpr double kFar = 1 << 30;
    // For example, 0.5 on a mask 1024 texels wide gives 512, and a 64-texel brush then covers 512
    // to 575.
    const double fx = std::trunc(static_cast<double>(textureCoord.x * static_cast<float>(mask->width())));
    const double fy = std::trunc(static_cast<double>(textureCoord.y * static_cast<float>(mask->height())));
    // Written as a negated "less than" because comparisons with NaN are false, so NaN is rejected
    // too. Converting such values to int would be undefined.
    if (!(std::fabs(fx) < kFar) || !(std::fabs(fy) < kFar)) {
        engine::log::debug("Clean: texture coordinate out of reach", this);
        return;
    }
    const int ox = static_cast<int>(fx);
    const int oy = static_cast<int>(fy);
    for (int i = 0; i < brush->width(); ++i) {
        for (int j = 0; j < brush->height(); ++j) {
            const float b = brush->getPixel(i, j).g;
            const float m = mask->getPixel(ox + i, oy + j).g;
            // Multiplying means strokes add up and dirt never comes back with brush values up to
            // 1: a brush value of 0.5 takes 1 to 0.5, then 0.25. Brush green 0 cleans fully and 1
            // changes nothing.
            mask->setPixel(ox + i, oy + j, engine::Color{0.0f, b * m, 0.0f, 1.0f});
        }
    }
    // Applied once after both loops, as doing it per texel would repeat the work for the whole
    // texture.
    mask->apply();
}

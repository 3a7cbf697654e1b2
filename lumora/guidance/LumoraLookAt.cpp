#include "guidance/LumoraLookAt.hpp"

#include "engine/render.hpp"

namespace Lumora::Utilidades {

void LumoraLookAt::describe(engine::TypeBuilder<LumoraLookAt>& b) {
    b.field("target", &LumoraLookAt::target)
        .field("loockX", &LumoraLookAt::loockX)
        .field("loockY", &LumoraLookAt::loockY)
        .field("loockZ", &LumoraLookAt::loockZ)
        .op("FindMainCamera", &LumoraLookAt::FindMainCamera);
}

void LumoraLookAt::start() { invokeRepeating("FindMainCamera", 0.0, kCameraSearchPeriod); }

void LumoraLookAt::FindMainCamera() {
    if (engine::Camera* cam = engine::Camera::main()) target = engine::Ref<engine::Transform>(&cam->transform());
}

void LumoraLookAt::update() {
    engine::Camera* cam = engine::Camera::main();
    if (!cam) return;
    if (!target) target = engine::Ref<engine::Transform>(&cam->transform());
    engine::Vec3 t = target->position();
    engine::Vec3 o = transform().position();
    engine::Vec3 p(loockX ? t.x : o.x, loockY ? t.y : o.y, loockZ ? t.z : o.z);
    // Looking at the mirrored point turns the forward axis away from the viewer, which is the
    // facing that makes world-space text read correctly from the viewer's side.
    transform().lookAt(2.0f * o - p, engine::Vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace Lumora::Utilidades

/*
 * Keeps one flag, isPassthroughEnabled, and brings the headset switch, the environments and the
 * camera into line with it. Start applies the flag's initial value; TogglePassthrough flips it and
 * applies it again. Each piece is optional, and a missing one does not stop the others.
 */
#include "guidance/LumoraTogglePassthrough.hpp"

using engine::log::debug;

void LumoraTogglePassthrough::describe(engine::TypeBuilder<LumoraTogglePassthrough>& b) {
    b.field("virtualEnvironment", &LumoraTogglePassthrough::virtualEnvironment)
        .field("virtualEnvironmentMini", &LumoraTogglePassthrough::virtualEnvironmentMini)
        .field("mainCamera", &LumoraTogglePassthrough::mainCamera)
        .field("passthroughBackgroundColor", &LumoraTogglePassthrough::passthroughBackgroundColor)
        .privateField("isPassthroughEnabled", &LumoraTogglePassthrough::isPassthroughEnabled)
        .field("passthroughManager", &LumoraTogglePassthrough::passthroughManager)
        .op("TogglePassthrough", &LumoraTogglePassthrough::TogglePassthrough);
}

void LumoraTogglePassthrough::start() {
    // A camera assigned in the scene takes precedence; the main camera is only a fallback, looked
    // up once here.
    if (!mainCamera) mainCamera = engine::Ref<engine::Camera>(engine::Camera::main());
    setSwitch();
    // Start leaves the small environment and post-processing as the scene set them; only a toggle
    // changes those.
    if (engine::SceneObject* env = virtualEnvironment.get()) env->setActive(!isPassthroughEnabled);
    UpdateCameraClearFlags();
}

void LumoraTogglePassthrough::setSwitch() {
    if (engine::PassthroughManager* manager = passthroughManager.get()) {
        manager->isPassthroughEnabled = isPassthroughEnabled;
        return;
    }
    debug("LumoraTogglePassthrough: no passthrough manager, switch skipped", this);
}

void LumoraTogglePassthrough::UpdateCameraClearFlags() {
    engine::Camera* camera = mainCamera.get();
    if (!camera) {
        debug("LumoraTogglePassthrough: no camera, background skipped", this);
        return;
    }
    if (isPassthroughEnabled) {
        camera->clearFlags = engine::CameraClearFlags::SolidColor;
        camera->backgroundColor = passthroughBackgroundColor;
    } else {
        // The background colour is left alone, since a skybox clear does not show it.
        camera->clearFlags = engine::CameraClearFlags::Skybox;
    }
}

void LumoraTogglePassthrough::TogglePassthrough() {
    // The flag flips first because every step below reads the new value.
    isPassthroughEnabled = !isPassthroughEnabled;
    setSwitch();
    if (engine::SceneObject* env = virtualEnvironment.get()) {
        env->setActive(!isPassthroughEnabled);
        // The small environment is the inverse of the full one: passthrough on hides the full one
        // and shows this. It is switched only when a full environment is present.
        if (engine::SceneObject* mini = virtualEnvironmentMini.get()) mini->setActive(isPassthroughEnabled);
        else debug("LumoraTogglePassthrough: no small environment, skipped", this);
    }
    UpdateCameraClearFlags();
    // Post-processing runs only in the virtual view; a camera without render data is passed over
    // without a log.
    if (engine::Camera* camera = mainCamera.get())
        if (auto* data = camera->sceneObject().getComponent<engine::CameraRenderData>())
            data->renderPostProcessing = !isPassthroughEnabled;
    engine::log::info("Passthrough activado: " + engine::text::boolean(isPassthroughEnabled), this);
}

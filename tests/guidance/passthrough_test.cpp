/*
 * Checks a toggle between mixed reality, with the passthrough feed on and a black background, and
 * the virtual environment with a skybox. The fixture builds a camera, both environments, a
 * passthrough manager and the toggle, and a small set of switches decides which of them the toggle
 * gets a reference to. One frame runs start, which already sets the mixed reality view, and each
 * later toggle call is checked directly, without another frame.
 */
#include <gtest/gtest.h>

#include "engine/input.hpp"
#include "engine/render.hpp"
#include "fixture.hpp"
#include "guidance/LumoraTogglePassthrough.hpp"

using namespace engine;

namespace {

// Says which references the toggle receives. The objects are created either way, so a cleared
// switch means a missing reference and not a missing object. The defaults wire everything.
struct Rig {
    bool environment = true;
    bool camera = true;       // the toggle's own reference
    bool manager = true;
};

class Passthrough : public support::EngineTest {
protected:
    void build(Rig r = {}) {
        startWith([r](Scene& s) {
            SceneObject* cam = s.createObject("Main Camera");
            cam->setTag("MainCamera");
            auto* camera = cam->addComponent<Camera>();
            // On from the beginning, so that a start that switched it off would be noticed.
            cam->addComponent<CameraRenderData>()->renderPostProcessing = true;
            SceneObject* env = s.createObject("Environment");
            SceneObject* mini = s.createObject("EnvironmentMini");
            auto* manager = s.createObject("Headset")->addComponent<PassthroughManager>();
            auto* t = s.createObject("Toggle")->addComponent<LumoraTogglePassthrough>();
            if (r.environment) t->virtualEnvironment = env;
            t->virtualEnvironmentMini = mini;
            if (r.camera) t->mainCamera = camera;
            if (r.manager) t->passthroughManager = manager;
        });
        frames(1);
    }
    // Looked up by path on each call, so it stays right after a test has replaced the runtime.
    LumoraTogglePassthrough* toggle() { return rt().findByPath("Toggle")->getComponent<LumoraTogglePassthrough>(); }
    Camera* camera() { return rt().findByPath("Main Camera")->getComponent<Camera>(); }
    bool postProcessing() { return rt().findByPath("Main Camera")->getComponent<CameraRenderData>()->renderPostProcessing; }
    bool feed() { return rt().findByPath("Headset")->getComponent<PassthroughManager>()->isPassthroughEnabled; }
    bool active(const char* path) { return rt().findByPath(path)->activeSelf(); }
};

TEST_F(Passthrough, StartsInMixedRealityOnAnOpaqueBlackBackground) {
    for (bool ownCamera : {true, false}) {  // unset, it takes the main camera
        SCOPED_TRACE(ownCamera);
        // The old runtime is destroyed before the next is created, so that two never exist at
        // once.
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<Runtime>(config);
        // Without this, messages from the previous round would count toward the check at the end
        // of this one.
        clearLog();
        build({.camera = ownCamera});
        EXPECT_TRUE(feed());
        EXPECT_FALSE(active("Environment"));
        EXPECT_TRUE(active("EnvironmentMini"));  // left as the scene set it
        EXPECT_EQ(camera()->clearFlags, CameraClearFlags::SolidColor);
        EXPECT_EQ(camera()->backgroundColor, (Color{0.0f, 0.0f, 0.0f, 1.0f}));
        EXPECT_TRUE(postProcessing());  // untouched until the first toggle
        // Start sets the mode without logging it. Only a toggle writes the message.
        EXPECT_EQ(countLogContaining("Passthrough activado"), 0);
    }
}

TEST_F(Passthrough, EachToggleFlipsTheWholeView) {
    build();
    toggle()->TogglePassthrough();
    EXPECT_FALSE(feed());
    EXPECT_TRUE(active("Environment"));
    EXPECT_FALSE(active("EnvironmentMini"));
    EXPECT_EQ(camera()->clearFlags, CameraClearFlags::Skybox);
    EXPECT_TRUE(postProcessing());
    EXPECT_EQ(logTexts(log::Level::Info), std::vector<std::string>{"Passthrough activado: False"});

    toggle()->TogglePassthrough();
    EXPECT_TRUE(feed());
    EXPECT_FALSE(active("Environment"));
    EXPECT_TRUE(active("EnvironmentMini"));
    EXPECT_EQ(camera()->clearFlags, CameraClearFlags::SolidColor);
    // Mixed reality reached by a toggle differs from the one at start, where post-processing was
    // left on.
    EXPECT_FALSE(postProcessing());
    EXPECT_EQ(logTexts(log::Level::Info),
              (std::vector<std::string>{"Passthrough activado: False", "Passthrough activado: True"}));
}

TEST_F(Passthrough, WithoutTheEnvironmentOnlyTheSwitchAndCameraChange) {
    build({.environment = false});
    rt().findByPath("EnvironmentMini")->setActive(false);
    toggle()->TogglePassthrough();
    EXPECT_FALSE(feed());
    EXPECT_EQ(camera()->clearFlags, CameraClearFlags::Skybox);
    EXPECT_TRUE(postProcessing());
    // Still active because the toggle holds no reference to it, so neither start nor the toggle
    // could hide it.
    EXPECT_TRUE(active("Environment"));
    EXPECT_FALSE(active("EnvironmentMini"));
}

TEST_F(Passthrough, WithoutManagerOrCameraTheToggleStillLogsItsMode) {
    // There is no camera in this scene at all, so falling back to the main camera finds nothing
    // either.
    startWith([](Scene& s) { s.createObject("Toggle")->addComponent<LumoraTogglePassthrough>(); });
    frames(1);
    toggle()->TogglePassthrough();
    EXPECT_LOG("Passthrough activado: False");
    EXPECT_TRUE(logTexts(log::Level::Error).empty());
}

}  // namespace

#pragma once
// Small scenes for the showcase's components: animators with named states, a fresh runtime on
// demand (the preferences go with it unless a file keeps them), and pose checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/animation.hpp"
#include "engine/engine.hpp"
#include "engine/prefs.hpp"
#include "fixture.hpp"
#include "temp_folder.hpp"

namespace showcase_test {

using namespace engine;

inline Animator* animatorWith(SceneObject* obj, const std::vector<std::string>& states, float length = 1.0f) {
    auto ctrl = std::make_shared<AnimatorController>();
    AnimatorLayer& base = ctrl->addLayer("Base Layer");
    base.addState("Idle", 1.0f, true);
    for (const std::string& s : states) base.addState(s, length);
    auto* animator = obj->addComponent<Animator>();
    animator->controller = ctrl;
    return animator;
}

inline bool playing(const Animator* animator, const std::string& state) {
    return animator && animator->currentStateInfo(0).isName(state);
}

inline ::testing::AssertionResult near(Vec3 actual, Vec3 expected, float tol = 1e-5f) {
    if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), Vec3(tol)))) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text::vec(actual) << " is not " << text::vec(expected);
}

class ShowcaseTest : public support::EngineTest {
protected:
    ShowcaseTest() { rt().declareTag("UIGame"); }
    // The runtime writes its unsaved preferences as it ends, while the folder is still there.
    ~ShowcaseTest() override { rt_.reset(); }
    // A fresh runtime: what was not saved to a file is gone, as after a restart.
    void restart() {
        rt_.reset();
        RuntimeConfig config;
        config.frameDelta = kFrame;
        config.tags = {"UIGame"};
        rt_ = std::make_unique<Runtime>(config);
        engine::log::clear();
    }
    Preferences& prefs() { return engine::preferences(rt()); }
    template <class T>
    T* component(const std::string& path) {
        SceneObject* o = rt().findByPath(path);
        return o ? o->getComponent<T>() : nullptr;
    }
    SceneObject* object(const std::string& path) { return rt().findByPath(path); }

    support::TempFolder dir;
};

}  // namespace showcase_test

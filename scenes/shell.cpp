// Experience "shell": a hub with the persistent loader and the next-scene selector, and two
// small moment scenes entered, switched and left through them.
#include "experience.hpp"
#include "shell_parts.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace {

using namespace engine;

void buildHub(Scene& s) { scenes::buildShellObjects(s, {"ShellMomentA", "ShellMomentB"}); }

void buildMoment(Scene& s, const char* root, int current, int next) {
    auto* obj = s.createObject(root);
    auto* custom = obj->addComponent<CustomNextScene>();
    custom->currentSceneNameCustom = current;
    custom->nextSceneNameCustom = next;
}

const char* kSession = R"(# Enter moment A, open the selection window, continue to moment B, then leave it.
at 1.0 call Loader SceneAsynLoader.LoadSceneIndex 0
at 6.0 call MomentA CustomNextScene.OpenSelection
at 8.0 click Selector/SelectionWindow/Continue
at 17.0 call MomentB CustomNextScene.OpenSelection
at 19.0 click Selector/SelectionWindow/Exit
)";

const bool registered = scenes::registerExperience({
    "shell",
    "scene loader, next-scene selector and windows on two small moments",
    [](Runtime& rt) {
        rt.registerScene("ShellHub", buildHub);
        rt.registerScene("ShellMomentA", [](Scene& s) { buildMoment(s, "MomentA", 0, 1); });
        rt.registerScene("ShellMomentB", [](Scene& s) { buildMoment(s, "MomentB", 1, 0); });
    },
    kSession,
    24.0,
    {},
});

}  // namespace

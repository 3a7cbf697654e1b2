// Experience "shell": a hub with the persistent loader and the next-scene selector, and two
// small moment scenes entered, switched and left through them.
#include "engine/ui.hpp"
#include "experience.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace {

using namespace engine;

void buildHub(Scene& s) {
    auto* loaderObj = s.createObject("Loader");
    auto* loader = loaderObj->addComponent<SceneAsynLoader>();
    loader->sceneNames = {"ShellMomentA", "ShellMomentB"};

    auto* selectorObj = s.createObject("Selector");
    auto* selector = selectorObj->addComponent<UnLoadAndLoadNextScene>();
    auto* windowObj = s.createObject("SelectionWindow", selectorObj, true);
    windowObj->addComponent<Canvas>();
    auto* window = windowObj->addComponent<SettingsWindowsAnimation>();
    window->openSound = std::make_shared<AudioClip>("window_open", 0.4f);
    window->closeSound = std::make_shared<AudioClip>("window_close", 0.4f);
    selector->windowsAnimation = Ref<SettingsWindowsAnimation>(window);

    auto* cont = s.createObject("Continue", windowObj, true)->addComponent<Button>();
    cont->onClick.bind(selector, "LoadScenes");
    cont->onClick.bind(window, "Close");
    auto* exit = s.createObject("Exit", windowObj, true)->addComponent<Button>();
    exit->onClick.bind(selector, "ExitMomentCustom");
    exit->onClick.bind(window, "Close");
    windowObj->setActive(false);

    s.createObject("EventSystem")->addComponent<EventSystem>();
}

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

/*
 * Creates the loader, the selector with its window and two buttons, and the event system, wires
 * them together, and returns the loader and selector so that the caller can bind more to them.
 */
#include "shell_parts.hpp"

#include "engine/audio.hpp"
#include "engine/ui.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace scenes {

using namespace engine;

ShellObjects buildShellObjects(Scene& s, std::vector<std::string> sceneNames) {
    ShellObjects out;
    out.loader = s.createObject("Loader")->addComponent<SceneAsynLoader>();
    out.loader->sceneNames = std::move(sceneNames);

    auto* selectorObj = s.createObject("Selector");
    out.selector = selectorObj->addComponent<UnLoadAndLoadNextScene>();
    // Object names form the paths, such as Selector/SelectionWindow/Exit, by which the shell
    // experience and its session find these objects.
    auto* windowObj = s.createObject("SelectionWindow", selectorObj, true);
    windowObj->addComponent<Canvas>();
    auto* window = windowObj->addComponent<SettingsWindowsAnimation>();
    window->openSound = std::make_shared<AudioClip>("window_open", 0.4f);
    window->closeSound = std::make_shared<AudioClip>("window_close", 0.4f);
    out.selector->windowsAnimation = Ref<SettingsWindowsAnimation>(window);

    auto* cont = s.createObject("Continue", windowObj, true)->addComponent<Button>();
    // Each button has two bindings, one telling the selector what was chosen and one closing the
    // window.
    cont->onClick.bind(out.selector, "LoadScenes");
    cont->onClick.bind(window, "Close");
    auto* exit = s.createObject("Exit", windowObj, true)->addComponent<Button>();
    exit->onClick.bind(out.selector, "ExitMomentCustom");
    exit->onClick.bind(window, "Close");
    // The window starts closed and is hidden only after its children and bindings are in place.
    windowObj->setActive(false);

    s.createObject("EventSystem")->addComponent<EventSystem>();
    return out;
}

}  // namespace scenes

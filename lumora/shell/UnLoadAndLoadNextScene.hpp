#pragma once
// The persistent next-scene selector behind the end-of-moment selection window.
#include "engine/engine.hpp"
#include "shell/SettingsWindowsAnimation.hpp"

class UnLoadAndLoadNextScene : public engine::Behaviour {
    ENGINE_COMPONENT(UnLoadAndLoadNextScene, engine::Behaviour)
public:
    static UnLoadAndLoadNextScene* Instance();  // public getter, private setter

    int currentSceneName = 0;  // scene indices, despite the names
    int nextSceneName = 0;
    engine::Ref<SettingsWindowsAnimation> windowsAnimation;

    void SelectScenes(int sceneunload, int sceneload);
    void OpenInterfaceSelect();
    void LoadScenes();
    void ExitMomentCustom();

protected:
    void awake() override;

private:
    static engine::Static<engine::Ref<UnLoadAndLoadNextScene>> instance_;
};

// Hands its scene's pair of indices to the selector at start.
class CustomNextScene : public engine::Behaviour {
    ENGINE_COMPONENT(CustomNextScene, engine::Behaviour)
public:
    int currentSceneNameCustom = 0;
    int nextSceneNameCustom = 0;
    void OpenSelection();

protected:
    void start() override;
};

// Loads its main scene additively each time it is enabled.
class MainSceneLoader : public engine::Behaviour {
    ENGINE_COMPONENT(MainSceneLoader, engine::Behaviour)
public:
    std::string mainSceneName;
    void LoadSceneMain(std::string sceneName);
    void UnLoadSceneMain(std::string sceneName);

protected:
    void onEnabled() override;
};

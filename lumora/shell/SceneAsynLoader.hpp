#pragma once
// The persistent scene loader: loads, unloads and switches scenes by index into its list of
// scene names, each request after a 3-second lead-in, logging progress every frame.
#include <string>
#include <vector>

#include "engine/engine.hpp"

class SceneAsynLoader : public engine::Behaviour {
    ENGINE_COMPONENT(SceneAsynLoader, engine::Behaviour)
public:
    static SceneAsynLoader* Instance();  // public getter, private setter

    std::vector<std::string> sceneNames;
    engine::EventList<> OnStartLoadScene;
    engine::EventList<> OnLoadScene;
    engine::EventList<> OnStartUnloadScene;
    engine::EventList<> OnUnloadScene;
    engine::EventList<> OnStartLoadSceneChange;
    engine::EventList<> OnUnloadSceneChange;

    static constexpr double kLeadIn = 3.0;
    static constexpr float kReadyPoint = 0.9f;

    void LoadSceneIndex(int index);
    void UnloadSceneIndex(int index);
    void SwitchScene(int unloadIndex, int loadIndex);

protected:
    void awake() override;

private:
    static engine::Static<engine::Ref<SceneAsynLoader>> instance_;
    bool inRange(int index) const;
    engine::Routine LoadScene(std::string nameScene);
    engine::Routine UnloadScene(std::string name);
    engine::Routine SwitchSceneRoutine(std::string unloadScene, std::string loadScene);
};

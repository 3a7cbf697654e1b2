#pragma once
// A small dressing hub for the moment tests: the scene loader over a given list of names, the
// next-scene selector with its window, the document holder, the character roster and the rig.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dressing/m0/DocDesactive.hpp"
#include "dressing/m0/ManagerMoment0APCaredon2.hpp"
#include "engine/ui.hpp"
#include "fixture.hpp"
#include "guidance/GlobalPlayerCustomProperties.hpp"
#include "shell/SceneAsynLoader.hpp"
#include "shell/SettingsWindowsAnimation.hpp"
#include "shell/UnLoadAndLoadNextScene.hpp"

namespace hubtest {

class HubTest : public support::EngineTest {
protected:
    // Registers the hub (first in the build list) and starts it.
    void bootHub(std::vector<std::string> names) {
        scene("Hub", [names](engine::Scene& s) {
            s.createObject("Loader")->addComponent<SceneAsynLoader>()->sceneNames = names;
            auto* selector = s.createObject("Selector")->addComponent<UnLoadAndLoadNextScene>();
            auto* window = s.createObject("Window", &selector->sceneObject(), true);
            selector->windowsAnimation = engine::Ref<SettingsWindowsAnimation>(window->addComponent<SettingsWindowsAnimation>());
            window->setActive(false);
            auto* holder = s.createObject("DocHolder");
            holder->addComponent<DocDesactive>()->doc = engine::Ref<engine::SceneObject>(s.createObject("Documento", holder));
            auto* rosterObj = s.createObject("Roster");
            auto* roster = rosterObj->addComponent<ManagerMoment0APCaredon2>();
            for (const char* n : {"Enfermera", "Paciente", "Medico"}) {
                auto* h = s.createObject(n, rosterObj);
                h->setActive(false);
                roster->humans.emplace_back(h);
            }
            auto* rig = s.createObject("Rig");
            rig->addComponent<GlobalPlayerCustomProperties>();
            roster->player = engine::Ref<engine::Transform>(&rig->transform());
        });
        start("Hub");
    }
    // A fresh runtime, for the next case of a table.
    void restart() {
        rt_.reset();
        engine::RuntimeConfig config;
        config.frameDelta = kFrame;
        rt_ = std::make_unique<engine::Runtime>(config);
    }
    // Loads a scene additively and lets its components start.
    void enter(const std::string& name) {
        rt().loadScene(name, engine::LoadMode::Additive);
        frames(2);
    }

    engine::SceneObject* doc() { return DocDesactive::Instance.get()->doc.get(); }
    engine::Transform& rig() { return GlobalPlayerCustomProperties::Instance.get()->transform(); }
    SceneAsynLoader* loader() { return SceneAsynLoader::Instance(); }
    UnLoadAndLoadNextScene* selector() { return UnLoadAndLoadNextScene::Instance(); }
    std::vector<bool> humans() {
        std::vector<bool> out;
        for (auto& h : ManagerMoment0APCaredon2::Instance.get()->humans) out.push_back(h->activeSelf());
        return out;
    }
    // A start point of the moment scene being built.
    static engine::Transform* startPoint(engine::Scene& s, const char* name, engine::Vec3 at, float heading) {
        engine::Transform& t = s.createObject(name)->transform();
        t.setPosition(at);
        t.setEulerAngles(engine::Vec3(0.0f, heading, 0.0f));
        return &t;
    }
    // Calls an operation by name, as an event-list binding would.
    static void call(engine::Component& target, const std::string& op, engine::Arg arg = {}) {
        const engine::OperationInfo* info = target.type().findOperation(op, arg.kind);
        ASSERT_NE(info, nullptr) << target.type().name << "." << op;
        info->call(target, arg);
    }
};

}  // namespace hubtest

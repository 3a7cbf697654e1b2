/*
 * Runs additive scene loads and unloads as routines, requested by an index into sceneNames. The
 * index is checked and turned into a name first; the routine then raises its start list, waits out
 * the lead-in, asks the runtime whether the operation is possible, and polls it once a frame until
 * it is done. A switch finishes its unload before it begins its load. A refused operation logs an
 * error and ends the routine, so the lists that would have followed are not raised.
 */
#include "shell/SceneAsynLoader.hpp"

#include "shell/Singleton.hpp"

using engine::log::info;

engine::Static<engine::Ref<SceneAsynLoader>> SceneAsynLoader::instance_;

void SceneAsynLoader::describe(engine::TypeBuilder<SceneAsynLoader>& b) {
    b.field("sceneNames", &SceneAsynLoader::sceneNames)
        .field("OnStartLoadScene", &SceneAsynLoader::OnStartLoadScene)
        .field("OnLoadScene", &SceneAsynLoader::OnLoadScene)
        .field("OnStartUnloadScene", &SceneAsynLoader::OnStartUnloadScene)
        .field("OnUnloadScene", &SceneAsynLoader::OnUnloadScene)
        .field("OnStartLoadSceneChange", &SceneAsynLoader::OnStartLoadSceneChange)
        .field("OnUnloadSceneChange", &SceneAsynLoader::OnUnloadSceneChange)
        .op("LoadSceneIndex", &SceneAsynLoader::LoadSceneIndex)
        .op("UnloadSceneIndex", &SceneAsynLoader::UnloadSceneIndex);
}

SceneAsynLoader* SceneAsynLoader::Instance() { return instance_.get().get(); }

void SceneAsynLoader::awake() { shell::claimPersistentSingleton(*this, instance_.get()); }

bool SceneAsynLoader::inRange(int index) const {
    // The size is cast so that both sides of the comparison are signed. An empty list accepts no
    // index, since 0 < 0 is false.
    return index >= 0 && index < static_cast<int>(sceneNames.size());
}

void SceneAsynLoader::LoadSceneIndex(int index) {
    if (!inRange(index)) {
        engine::log::error("Índice de escena fuera de rango.", this);
        return;
    }
    // The routine takes the name by value and keeps its own copy, so a change to sceneNames during
    // the lead-in does not affect a request already made.
    startRoutine(LoadScene(sceneNames.at(static_cast<std::size_t>(index))), "LoadScene");
}

void SceneAsynLoader::UnloadSceneIndex(int index) {
    if (!inRange(index)) {
        engine::log::error("Índice de escena fuera de rango.", this);
        return;
    }
    startRoutine(UnloadScene(sceneNames.at(static_cast<std::size_t>(index))), "UnloadScene");
}

void SceneAsynLoader::SwitchScene(int unloadIndex, int loadIndex) {
    // Both indices are checked before anything starts, so a bad load index does not cost the scene
    // that was to be unloaded.
    if (!inRange(unloadIndex) || !inRange(loadIndex)) {
        engine::log::error("Índices de escena fuera de rango.", this);
        return;
    }
    startRoutine(SwitchSceneRoutine(sceneNames.at(static_cast<std::size_t>(unloadIndex)),
                                    sceneNames.at(static_cast<std::size_t>(loadIndex))),
                 "SwitchSceneRoutine");
}

namespace {
std::string percent(float progress) { return engine::text::general(progress * 100.0f); }
}  // namespace

engine::Routine SceneAsynLoader::LoadScene(std::string nameScene) {
    OnStartLoadScene.raise();
    co_await engine::waitSeconds(kLeadIn);
    // Checked first, so the failure is reported once: by this message, not the engine's too.
    auto op = runtime().canLoadScene(nameScene) ? runtime().loadSceneAsync(nameScene, engine::LoadMode::Additive)
                                                : nullptr;
    if (!op) {
        // The engine started nothing to watch: end here, raising nothing more.
        engine::log::error("No se pudo iniciar la carga de la escena '" + nameScene + "'.", this);
        co_return;
    }
    // Holds the scene back from activation until the loop below has raised OnLoadScene and sets
    // the flag again.
    op->allowSceneActivation = false;
    for (;;) {
        if (op->isDone()) co_return;
        info("Progreso de carga: " + percent(op->progress()) + "%", this);
        if (op->progress() >= kReadyPoint) {
            info("La escena está completamente cargada.", this);
            OnLoadScene.raise();
            op->allowSceneActivation = true;
        }
        co_await engine::nextFrame();
    }
}

engine::Routine SceneAsynLoader::UnloadScene(std::string name) {
    OnStartUnloadScene.raise();
    co_await engine::waitSeconds(kLeadIn);
    // Asked first for the same reason as in LoadScene(): a refusal is then reported only by the
    // message below.
    auto op = runtime().canUnloadScene(name) ? runtime().unloadSceneAsync(name) : nullptr;
    if (!op) {
        engine::log::error("No se pudo iniciar la descarga de la escena '" + name + "'.", this);
        co_return;
    }
    for (;;) {
        // Tested before the progress message, so an unload that is already finished raises
        // OnUnloadScene without waiting another frame.
        if (op->isDone()) {
            info("La escena está completamente descargada.", this);
            OnUnloadScene.raise();
            co_return;
        }
        info("Progreso de descarga: " + percent(op->progress()) + "%", this);
        co_await engine::nextFrame();
    }
}

// Chains an unload and a load, each with its own lead-in, so a full switch takes at least 2 x 3 =
// 6 s. It raises OnStartUnloadScene, OnUnloadSceneChange, OnStartLoadSceneChange and OnLoadScene,
// in that order. The two Change lists stand in for OnUnloadScene and OnStartLoadScene, whose
// listeners a switch does not call.
engine::Routine SceneAsynLoader::SwitchSceneRoutine(std::string unloadScene, std::string loadScene) {
    OnStartUnloadScene.raise();
    co_await engine::waitSeconds(kLeadIn);
    auto unload = runtime().canUnloadScene(unloadScene) ? runtime().unloadSceneAsync(unloadScene) : nullptr;
    if (!unload) {
        engine::log::error("No se pudo iniciar la descarga de la escena '" + unloadScene + "'.", this);
        // Ends the whole switch: if the first scene cannot be unloaded, the second is not loaded
        // either.
        co_return;
    }
    while (!unload->isDone()) {
        info("Descargando escena '" + unloadScene + "'... " + percent(unload->progress()) + "%", this);
        co_await engine::nextFrame();
    }
    info("Escena '" + unloadScene + "' descargada.", this);
    OnUnloadSceneChange.raise();
    OnStartLoadSceneChange.raise();
    co_await engine::waitSeconds(kLeadIn);
    auto load = runtime().canLoadScene(loadScene) ? runtime().loadSceneAsync(loadScene, engine::LoadMode::Additive)
                                                  : nullptr;
    // The unload is already complete here, and a refused load does not bring that scene back.
    if (!load) {
        engine::log::error("No se pudo iniciar la carga de la escena '" + loadScene + "'.", this);
        co_return;
    }
    load->allowSceneActivation = false;
    for (;;) {
        if (load->isDone()) co_return;
        info("Cargando escena '" + loadScene + "'... " + percent(load->progress()) + "%", this);
        if (load->progress() >= kReadyPoint) {
            info("Escena '" + loadScene + "' completamente cargada.", this);
            OnLoadScene.raise();
            load->allowSceneActivation = true;
        }
        co_await engine::nextFrame();
    }
}

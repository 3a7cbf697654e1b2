/*
 * Remembers which scene to unload and which to load next, and passes the pair to the scene loader
 * on request. A CustomNextScene stores the pair in its start(), and its OpenSelection() opens the
 * selector's window; LoadScenes() then switches, while ExitMomentCustom() only unloads the current
 * scene. MainSceneLoader stands apart from this: it calls the runtime directly with a scene name.
 */
#include "shell/UnLoadAndLoadNextScene.hpp"

#include "shell/SceneAsynLoader.hpp"
#include "shell/Singleton.hpp"

engine::Static<engine::Ref<UnLoadAndLoadNextScene>> UnLoadAndLoadNextScene::instance_;

void UnLoadAndLoadNextScene::describe(engine::TypeBuilder<UnLoadAndLoadNextScene>& b) {
    using S = UnLoadAndLoadNextScene;
    b.field("currentSceneName", &S::currentSceneName)
        .field("nextSceneName", &S::nextSceneName)
        .field("windowsAnimation", &S::windowsAnimation)
        .op("OpenInterfaceSelect", &S::OpenInterfaceSelect)
        .op("LoadScenes", &S::LoadScenes)
        .op("ExitMomentCustom", &S::ExitMomentCustom);
}

UnLoadAndLoadNextScene* UnLoadAndLoadNextScene::Instance() { return instance_.get().get(); }

void UnLoadAndLoadNextScene::awake() { shell::claimPersistentSingleton(*this, instance_.get()); }

// Only stores the pair. The selector outlives scene changes, so the values stay in force until the
// next call replaces them.
void UnLoadAndLoadNextScene::SelectScenes(int sceneunload, int sceneload) {
    currentSceneName = sceneunload;
    nextSceneName = sceneload;
}

void UnLoadAndLoadNextScene::OpenInterfaceSelect() {
    // The selector persists across scene changes but its window may not, so the reference is
    // tested at each request.
    if (!windowsAnimation) {
        engine::log::debug("OpenInterfaceSelect skipped: the selection window is missing", this);
        return;
    }
    windowsAnimation->Open();
}

void UnLoadAndLoadNextScene::LoadScenes() {
    SceneAsynLoader* loader = SceneAsynLoader::Instance();
    if (!loader) {
        engine::log::debug("LoadScenes skipped: there is no scene loader", this);
        return;
    }
    // The pair was stored unchecked: both numbers are positions in the loader's sceneNames, and
    // SwitchScene() refuses the request if either is out of range.
    loader->SwitchScene(currentSceneName, nextSceneName);
}

void UnLoadAndLoadNextScene::ExitMomentCustom() {
    SceneAsynLoader* loader = SceneAsynLoader::Instance();
    if (!loader) {
        engine::log::debug("ExitMomentCustom skipped: there is no scene loader", this);
        return;
    }
    // Leaves the stored pair as it is and loads nothing in place of the scene.
    loader->UnloadSceneIndex(currentSceneName);
}

void CustomNextScene::describe(engine::TypeBuilder<CustomNextScene>& b) {
    b.field("currentSceneNameCustom", &CustomNextScene::currentSceneNameCustom)
        .field("nextSceneNameCustom", &CustomNextScene::nextSceneNameCustom)
        .op("OpenSelection", &CustomNextScene::OpenSelection);
}

// Done in start() because the selector claims its slot in awake(), and this call needs the slot
// filled. Without a selector the pair is dropped and not retried.
void CustomNextScene::start() {
    UnLoadAndLoadNextScene* selector = UnLoadAndLoadNextScene::Instance();
    if (!selector) {
        engine::log::debug("CustomNextScene: there is no next-scene selector", this);
        return;
    }
    selector->SelectScenes(currentSceneNameCustom, nextSceneNameCustom);
}

void CustomNextScene::OpenSelection() {
    UnLoadAndLoadNextScene* selector = UnLoadAndLoadNextScene::Instance();
    if (!selector) {
        engine::log::debug("OpenSelection skipped: there is no next-scene selector", this);
        return;
    }
    selector->OpenInterfaceSelect();
}

void MainSceneLoader::describe(engine::TypeBuilder<MainSceneLoader>& b) {
    b.field("mainSceneName", &MainSceneLoader::mainSceneName)
        .op("LoadSceneMain", &MainSceneLoader::LoadSceneMain)
        .op("UnLoadSceneMain", &MainSceneLoader::UnLoadSceneMain);
}

void MainSceneLoader::onEnabled() { LoadSceneMain(mainSceneName); }

// Loads the name it is given, which need not be mainSceneName; only onEnabled() reads that field.
void MainSceneLoader::LoadSceneMain(std::string sceneName) {
    runtime().loadScene(sceneName, engine::LoadMode::Additive);
}

// The returned operation is not kept, so nothing here learns when the unload ends.
void MainSceneLoader::UnLoadSceneMain(std::string sceneName) { runtime().unloadSceneAsync(sceneName); }

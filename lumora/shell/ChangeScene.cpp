/*
 * Checks a build index, then runs a routine that starts the fade-out, waits and loads the scene. A
 * missing animator drops only the fade; the wait and the change still happen.
 */
#include "shell/ChangeScene.hpp"

#include <string>

void ChangeScene::describe(engine::TypeBuilder<ChangeScene>& b) {
    b.field("animatorFade", &ChangeScene::animatorFade).op("LoadScene", &ChangeScene::LoadScene);
}

void ChangeScene::awake() { playFade(kFadeIn); }

void ChangeScene::playFade(const char* state) {
    if (engine::Animator* fade = animatorFade.get()) {
        fade->play(state);
        return;
    }
    engine::log::debug(std::string("ChangeScene: no fade animator, \"") + state + "\" skipped", this);
}

void ChangeScene::LoadScene(int _indexScene) {
    const auto count = runtime().buildList().size();
    // The last valid index is count - 1: with 3 scenes in the list, 2 passes and 3 is refused
    // before any fade starts.
    if (_indexScene < 0 || static_cast<std::size_t>(_indexScene) >= count) {
        engine::log::error("ChangeScene: no scene has build index " + std::to_string(_indexScene), this);
        return;
    }
    startRoutine(DelayLoadScene(_indexScene), "DelayLoadScene");
}

engine::Routine ChangeScene::DelayLoadScene(int _indexScene) {
    playFade(kFadeOut);
    co_await engine::waitSeconds(kDelay);
    runtime().loadScene(_indexScene, engine::LoadMode::Single);
}

#pragma once
// Moment 7's continue logic: hands the scene that follows the chosen branch to the next-scene
// selector at start, and on OpenSelection opens the selection window, or, with no branch chosen,
// unloads its own scene directly. The three fields are scene indices despite their names.
#include "engine/engine.hpp"

class M7CaredonContinue : public engine::Behaviour {
    ENGINE_COMPONENT(M7CaredonContinue, engine::Behaviour)
public:
    // Scene data (registered as private).
    int currentSceneNameCustom = 0;
    int nextSceneNameCustomM6_1 = 0;
    int nextSceneNameCustomM6_2 = 0;

    void OpenSelection();

protected:
    void start() override;
};

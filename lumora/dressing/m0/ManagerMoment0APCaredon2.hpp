#pragma once
// The persistent holder of the character roster (one character shown at a time) and of the
// player rig.
#include <vector>

#include "engine/engine.hpp"

class ManagerMoment0APCaredon2 : public engine::Behaviour {
    ENGINE_COMPONENT(ManagerMoment0APCaredon2, engine::Behaviour)
public:
    static engine::Static<engine::Ref<ManagerMoment0APCaredon2>> Instance;

    // Scene data (registered as private).
    engine::Ref<engine::Transform> player;
    std::vector<engine::Ref<engine::SceneObject>> humans;

    // Hides every character, then shows the one at `index` (none when out of range).
    void SelectHuman(int index);
    void DesactHumans();
    void SetPlayerPosition(engine::Transform* transform);

protected:
    void awake() override;
};

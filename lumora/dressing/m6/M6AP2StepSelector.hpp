#pragma once
// Shows the content of the branch chosen in moment 6 (neither without a choice) and the third
// character of the roster.
#include "engine/engine.hpp"

class M6AP2StepSelector : public engine::Behaviour {
    ENGINE_COMPONENT(M6AP2StepSelector, engine::Behaviour)
public:
    static constexpr int kOwnSceneIndex = 7;
    static constexpr int kCharacter = 2;

    // Scene data (registered as private): the content of each branch.
    engine::Ref<engine::SceneObject> M6_1;
    engine::Ref<engine::SceneObject> M6_2;

    void ExitMoment();
    void EnterMomentCustom(int index);
    void SelectCharacter(int index);

protected:
    void start() override;

private:
    void setShown(const engine::Ref<engine::SceneObject>& content, bool shown, const char* which);
};

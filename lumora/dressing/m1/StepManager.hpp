#pragma once
// Moment 1's hand-washing sequence: completing a step advances the index, starting the next step
// switches its objects on (and, where asked, the previous step's off). A jump does both, only while
// the narration is silent and at most once per cooldown. Leaves the moment by unloading scene
// index 0.
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

class AnimationManager;

struct Step {
    std::vector<engine::Ref<engine::SceneObject>> elementsToActivate;
    // Read from the step before the one that starts: its objects are switched off first.
    bool shouldDeactivatePreviousStep = false;

    void remapRefs(const engine::Remap& remap) { engine::remapRefs(elementsToActivate, remap); }
};

class StepManager : public engine::Behaviour {
    ENGINE_COMPONENT(StepManager, engine::Behaviour)
public:
    static constexpr int kOwnSceneIndex = 0;

    static StepManager* Instance();  // public getter, private setter

    // Scene data; the event lists, animation manager, steps, narration source and cooldown are
    // registered as private.
    engine::EventList<> onStartForMoment1;
    engine::EventList<> onStepComplete;
    engine::EventList<> onFinishedMoment;
    engine::Ref<engine::Transform> playerStartPosition;
    engine::Ref<AnimationManager> animationManager;
    std::vector<Step> steps;
    engine::Ref<engine::AudioSource> audioSource;
    int currentStepIndex = 0;
    float jumpStepCooldown = 6.0f;

    void JumpStep();
    void OnCompleteStep();
    void StartStepNext();
    void ExitMoment();

protected:
    void awake() override;
    void onEnabled() override;
    void start() override;
    void update() override;

private:
    static engine::Static<engine::Ref<StepManager>> instance_;
    bool canJumpStep = true;
    engine::Routine ResetJumpStepCooldown();
    void finish();
    void setStepActive(std::size_t index, bool active);
};

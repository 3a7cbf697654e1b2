#pragma once
// Reveals medical criteria (cards, labels, models) one after another: each starts hidden and is
// switched on in list order with its own event list, by hand through the public operations or
// by a timed reveal that plays a sound at each criterion.
#include <vector>

#include "engine/audio.hpp"
#include "engine/engine.hpp"

struct MedicalStep {
    engine::Ref<engine::SceneObject> stepObject;  // may be unset
    engine::EventList<> onActivate;               // may be empty

    void remapRefs(const engine::Remap& remap) {
        engine::remapRefs(stepObject, remap);
        engine::remapRefs(onActivate, remap);
    }
};

class MedicalCriteriesBehaviour : public engine::Behaviour {
    ENGINE_COMPONENT(MedicalCriteriesBehaviour, engine::Behaviour)
public:
    std::vector<MedicalStep> steps;
    bool autoStart = false;
    float delayBetweenSteps = 1.0f;

    // Scene data (registered as private).
    engine::Ref<engine::AudioSource> audioSource;

    // Criterion lists that reveal further criteria nest; chains deeper than this are refused.
    static constexpr std::size_t kMaxNesting = 64;

    void ActivateNext();
    void DeactivatePrevious();
    void ResetAll();
    void StartAutoActivate(float initilaDelay);
    void StopAutoActivate();

    // The last revealed criterion, -1 when none; whether a timed reveal holds its handle.
    int revealedIndex() const { return currentIndex; }
    bool autoRevealHeld() const { return static_cast<bool>(autoRoutine); }

protected:
    void start() override;

private:
    engine::Routine AutoActivate(float initilaDelay);

    int currentIndex = -1;
    engine::RoutineHandle autoRoutine;
    // Criteria whose onActivate is being raised: revealing one of them again from inside its
    // own list would never end.
    std::vector<int> raising_;
};
